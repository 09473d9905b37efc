/*
 * Draws a soft black ring around a parent window in a separate layered popup and keeps it in step
 * by subclassing the parent. Initialize fills a process-wide record with the system functions.
 * Create then makes the popup, draws it and puts ParentProc in front of the parent's own
 * procedure, with a map from window handle to object to find the way back. ParentProc turns the
 * parent's messages into moves, redraws and status bits and passes them on. A redraw goes through
 * Update, which has MakeShadow fill a bitmap and hands it to UpdateLayeredWindow.
 */
#include "skingui/wndshadow.h"

#include "common/filehlper.h"
#include "skingui/gdiplushlp.h"
#include "skingui/layeredwnd.h"

#include <atlgdi.h>

#include <gdiplus.h>

#include <cstring>
#include <map>

#ifndef WM_DWMCOMPOSITIONCHANGED
#define WM_DWMCOMPOSITIONCHANGED 0x031E
#endif

namespace {

typedef HRESULT(WINAPI* PFN_DwmIsCompositionEnabled)(BOOL*);

const wchar_t kShadowClassName[] = L"QuorlShadowWnd";
constexpr Gdiplus::REAL kCornerRadius = 8.0f;
constexpr Gdiplus::REAL kOpaqueFrom = 0.15f;  // share of the way from the outer edge to the centre

// A parent's entry: its shadow (NULL once the object is gone while the parent lives on under a
// later subclass) and the procedure it had before.
struct ParentEntry {
    CWndShadow* pShadow;
    WNDPROC pfnPrevProc;
};

// pfnUpdateLayeredWindow doubles as the sign that Initialize succeeded. An entry in parents stays
// as long as ParentProc may still be called for that window, which can be longer than the shadow
// object lives.
struct ShadowProcess {
    PFN_UpdateLayeredWindow pfnUpdateLayeredWindow = nullptr;
    PFN_DwmIsCompositionEnabled pfnDwmIsCompositionEnabled = nullptr;
    HINSTANCE hInstance = nullptr;
    std::map<HWND, ParentEntry> parents;
};

// Built on the first call, so it exists whatever the order in which static objects are
// constructed.
ShadowProcess& Process()
{
    static ShadowProcess process;
    return process;
}

// The bound also keeps size and offsets within the signed char members that store them.
bool InRange(int n) { return n >= -CWndShadow::kMaxSize && n <= CWndShadow::kMaxSize; }

}  // namespace

BOOL CWndShadow::Initialize(HINSTANCE hInstance)
{
    ShadowProcess& process = Process();
    if (process.pfnUpdateLayeredWindow != nullptr)
        return FALSE;
    const PFN_UpdateLayeredWindow pfnUpdate = GetUpdateLayeredWindow();
    if (pfnUpdate == nullptr)
        return FALSE;

    // dwmapi.dll exists from Windows Vista on; it stays loaded for the process.
    const HMODULE hDwm = ::LoadLibraryW(GetSystemLibraryPath(L"dwmapi.dll"));
    // Without the library or the function the pointer stays null, and ParentProc then takes
    // composition as off.
    if (hDwm != nullptr) {
        process.pfnDwmIsCompositionEnabled = reinterpret_cast<PFN_DwmIsCompositionEnabled>(
            reinterpret_cast<void*>(::GetProcAddress(hDwm, "DwmIsCompositionEnabled")));
    }
    process.hInstance = hInstance;

    WNDCLASSEXW wcex = {};
    wcex.cbSize = sizeof(WNDCLASSEXW);
    wcex.style = CS_HREDRAW | CS_VREDRAW;
    // The default procedure is enough: the pixels come from UpdateLayeredWindow, not from
    // painting, and the parent is followed in ParentProc.
    wcex.lpfnWndProc = ::DefWindowProcW;
    wcex.hInstance = hInstance;
    wcex.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wcex.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wcex.lpszClassName = kShadowClassName;
    ::RegisterClassExW(&wcex);
    // Set after the rest is in place: from here on Create goes ahead and a second Initialize
    // returns FALSE.
    process.pfnUpdateLayeredWindow = pfnUpdate;
    return TRUE;
}

CWndShadow::~CWndShadow()
{
    ShadowProcess& process = Process();
    // m_hParent is null when no shadow was made or when the parent has gone through WM_NCDESTROY;
    // then there is no procedure to put back.
    if (m_hParent != nullptr) {
        auto it = process.parents.find(m_hParent);
        if (it != process.parents.end() && it->second.pShadow == this) {
            // Our procedure on top: the parent gets its own back. Under a later subclass the entry
            // stays as a plain forwarder.
            if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(m_hParent, GWLP_WNDPROC)) == ParentProc) {
                ::SetWindowLongPtrW(m_hParent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.pfnPrevProc));
                process.parents.erase(it);
            } else {
                // The later subclass may still call ParentProc as its previous procedure, so the
                // entry has to stay until WM_NCDESTROY erases it.
                it->second.pShadow = nullptr;
            }
        }
    }
    Destroy();
}

void CWndShadow::Create(HWND hParentWnd)
{
    ShadowProcess& process = Process();
    // A handle already in the map is refused, even if its entry is a plain forwarder. Subclassing
    // it again would store a previous procedure that leads back to ParentProc, and forwarding
    // would recurse without end.
    if (process.pfnUpdateLayeredWindow == nullptr || m_hParent != nullptr || !::IsWindow(hParentWnd) ||
        process.parents.count(hParentWnd) != 0)
        return;

    // The window is a popup, so hParentWnd becomes its owner. It starts hidden and without a size;
    // Show and Update supply both.
    m_hWnd = ::CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT, kShadowClassName, nullptr, WS_POPUPWINDOW,
                               CW_USEDEFAULT, 0, 0, 0, hParentWnd, nullptr, process.hInstance, nullptr);
    if (m_hWnd == nullptr) {
        // Back to the value the other methods test for. m_hParent is still null, so Create may be
        // tried again.
        m_hWnd = static_cast<HWND>(INVALID_HANDLE_VALUE);
        return;
    }
    m_hParent = hParentWnd;
    m_Status = SS_ENABLED;
    // Drawn from the parent's present style before the subclass is in place. A parent that is
    // still hidden gets its shadow at WM_SHOWWINDOW.
    Show(hParentWnd);

    const auto pfnPrev = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hParentWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ParentProc)));
    // pfnPrev is what ParentProc forwards to and what the destructor restores.
    process.parents[hParentWnd] = ParentEntry{this, pfnPrev};
}

// May run twice, at the parent's WM_DESTROY and again from the destructor; the reset handle makes
// the second call do nothing.
void CWndShadow::Destroy()
{
    if (m_hWnd != static_cast<HWND>(INVALID_HANDLE_VALUE) && m_hWnd != nullptr)
        ::DestroyWindow(m_hWnd);
    m_hWnd = static_cast<HWND>(INVALID_HANDLE_VALUE);
}

BOOL CWndShadow::SetSize(int nSize)
{
    if (!InRange(nSize))
        return FALSE;
    m_nSize = static_cast<signed char>(nSize);
    // A hidden shadow just keeps the value, which the next Update uses.
    if (m_Status & SS_VISIBLE)
        Update(m_hParent);
    return TRUE;
}

BOOL CWndShadow::SetPosition(int nX, int nY)
{
    if (!InRange(nX) || !InRange(nY))
        return FALSE;
    m_nxOffset = static_cast<signed char>(nX);
    m_nyOffset = static_cast<signed char>(nY);
    // A full redraw, not a move: the hole cut for the parent sits at size - offset inside the
    // bitmap, so the old pixels in a new place would cover part of the parent.
    if (m_Status & SS_VISIBLE)
        Update(m_hParent);
    return TRUE;
}

void CWndShadow::ShowShadowWindow(int nCmdShow)
{
    if (m_hWnd != static_cast<HWND>(INVALID_HANDLE_VALUE))
        ::ShowWindow(m_hWnd, nCmdShow);
}

void CWndShadow::Show(HWND hParent)
{
    // Visibility is worked out afresh, so both visible bits go first. From 0x7, a maximised parent
    // ends at 0x5 and a hidden one at 0x1.
    m_Status &= SS_ENABLED | SS_DISABLEDBYAERO;
    if (IsActive()) {
        const LONG lStyle = ::GetWindowLongW(hParent, GWL_STYLE);
        if (lStyle & WS_VISIBLE) {
            m_Status |= SS_PARENTVISIBLE;
            if (!(lStyle & (WS_MAXIMIZE | WS_MINIMIZE)))
                m_Status |= SS_VISIBLE;
        }
    }
    if (m_Status & SS_VISIBLE) {
        ShowShadowWindow(SW_SHOWNA);
        Update(hParent);
    } else {
        ShowShadowWindow(SW_HIDE);
    }
}

void CWndShadow::Update(HWND hParent)
{
    const ShadowProcess& process = Process();
    if (m_hWnd == static_cast<HWND>(INVALID_HANDLE_VALUE) || process.pfnUpdateLayeredWindow == nullptr)
        return;
    RECT rcParent = {};
    ::GetWindowRect(hParent, &rcParent);
    // Size 8 around a 300 x 200 parent gives 316 x 216. A negative size makes the shadow smaller
    // than the parent; if nothing is left of it, the old picture stays.
    const int nWidth = rcParent.right - rcParent.left + 2 * m_nSize;
    const int nHeight = rcParent.bottom - rcParent.top + 2 * m_nSize;
    if (nWidth <= 0 || nHeight <= 0)
        return;

    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = nWidth;
    bmi.bmiHeader.biHeight = nHeight;  // bottom-up
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    bmi.bmiHeader.biSizeImage = nWidth * nHeight * 4;
    void* pBits = nullptr;
    WTL::CBitmap bitmap(::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0));
    if (bitmap.IsNull() || pBits == nullptr)
        return;
    std::memset(pBits, 0, bmi.bmiHeader.biSizeImage);
    WTL::CDC dcMem;
    dcMem.CreateCompatibleDC(nullptr);
    if (dcMem.IsNull())
        return;
    const HBITMAP hOldBitmap = dcMem.SelectBitmap(bitmap);

    MakeShadow(static_cast<DWORD*>(pBits), hParent, rcParent);

    // With size 8, offsets 5 and the parent at (100, 100) the shadow starts at (97, 97). WM_MOVE
    // uses the same sum and MakeShadow places its hole to match, so the three must change
    // together.
    POINT ptDst = {rcParent.left + m_nxOffset - m_nSize, rcParent.top + m_nyOffset - m_nSize};
    SIZE size = {nWidth, nHeight};
    POINT ptSrc = {0, 0};
    // Constant alpha 255 leaves transparency entirely to the alpha of the bitmap's pixels.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ::SetWindowPos(m_hWnd, nullptr, ptDst.x, ptDst.y, nWidth, nHeight,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    process.pfnUpdateLayeredWindow(m_hWnd, nullptr, &ptDst, &size, dcMem, &ptSrc, 0, &blend, ULW_ALPHA);
    dcMem.SelectBitmap(hOldBitmap);
}

void CWndShadow::MakeShadow(DWORD* pBits, HWND hParent, const RECT& rcParent) const
{
    const int w = rcParent.right - rcParent.left;
    const int h = rcParent.bottom - rcParent.top;
    const int s = m_nSize;
    const int nWidth = w + 2 * s;
    const int nHeight = h + 2 * s;
    if (w <= 0 || h <= 0 || nWidth <= 0 || nHeight <= 0)
        return;

    // The buffer is bottom-up: GDI+ writes it top-down through a negative stride from its last row.
    // Premultiplied ARGB is what UpdateLayeredWindow takes, so the alpha lands in the buffer as is.
    const INT nStride = nWidth * 4;
    Gdiplus::Bitmap surface(nWidth, nHeight, -nStride, PixelFormat32bppPARGB,
                            reinterpret_cast<BYTE*>(pBits) + static_cast<size_t>(nHeight - 1) * nStride);
    Gdiplus::Graphics graphics(&surface);

    // The parent's shape: its window region when it has one (the skinned frame's rounded corners).
    WTL::CRgn rgnParent(::CreateRectRgn(0, 0, w, h));
    WTL::CRgn rgnWindow(::CreateRectRgn(0, 0, 0, 0));
    // GetWindowRgn fills in a copy, or returns ERROR when the window has no region, and then the
    // plain rectangle stays. Attach frees that rectangle before it takes the copy.
    if (::GetWindowRgn(hParent, rgnWindow) != ERROR)
        rgnParent.Attach(rgnWindow.Detach());

    // The outer shape is the parent's, stretched to the whole bitmap, for example by 316/300
    // across.
    Gdiplus::Region outer(rgnParent);
    Gdiplus::Matrix scale;
    scale.Scale(static_cast<Gdiplus::REAL>(nWidth) / w, static_cast<Gdiplus::REAL>(nHeight) / h);
    outer.Transform(&scale);
    Gdiplus::Region inner(rgnParent);
    // Update puts the shadow at parent + offset - size, so inside the bitmap the parent starts at
    // size - offset: 8 - 5 = 3 pixels in. Excluding this shape keeps the parent uncovered.
    inner.Translate(s - m_nxOffset, s - m_nyOffset);
    outer.Exclude(&inner);

    Gdiplus::GraphicsPath path;
    AddRoundRectToPath(path, 0, 0, static_cast<Gdiplus::REAL>(nWidth - 1), static_cast<Gdiplus::REAL>(nHeight - 1),
                       kCornerRadius);
    // The brush paints nothing outside its path, so the corners beyond the rounded edge stay
    // transparent.
    Gdiplus::PathGradientBrush brush(&path);
    const Gdiplus::Color colors[] = {Gdiplus::Color(0, 0, 0, 0), Gdiplus::Color(255, 0, 0, 0),
                                     Gdiplus::Color(255, 0, 0, 0)};
    // Position 0 is the edge of the path, 1 its centre. In a 316 wide shadow with size 8 and no
    // offset, the parent's left edge lies 8 of 158 pixels in, about 5% of the way, so halfway down
    // that side the alpha has reached about a third of 255.
    Gdiplus::REAL positions[] = {0.0f, kOpaqueFrom, 1.0f};
    brush.SetInterpolationColors(colors, positions, 3);
    graphics.FillRegion(&brush, &outer);
}

// While the shadow is active, size and show messages go to the previous procedure first, so that
// the shadow follows the parent's state after its own handling. The other messages are dealt with
// here before they are forwarded.
LRESULT CALLBACK CWndShadow::ParentProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    ShadowProcess& process = Process();
    auto it = process.parents.find(hWnd);
    if (it == process.parents.end())
        return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
    // Copied out of the entry, because WM_NCDESTROY erases it before forwarding.
    const WNDPROC pfnPrev = it->second.pfnPrevProc;
    CWndShadow* pThis = it->second.pShadow;
    auto forward = [&]() { return ::CallWindowProcW(pfnPrev, hWnd, uMsg, wParam, lParam); };
    if (uMsg == WM_NCDESTROY) {
        // The entry goes with the window, since the system may give the same handle to a new one.
        // With m_hParent cleared the object can shadow another window.
        process.parents.erase(it);
        if (pThis != nullptr)
            pThis->m_hParent = nullptr;
        return forward();
    }
    if (pThis == nullptr)
        return forward();

    switch (uMsg) {
    case WM_MOVE:
        // Moving leaves the pixels as they are, so a new place is enough.
        if (pThis->m_Status & SS_VISIBLE) {
            RECT rc = {};
            ::GetWindowRect(hWnd, &rc);
            ::SetWindowPos(pThis->m_hWnd, nullptr, rc.left + pThis->m_nxOffset - pThis->m_nSize,
                           rc.top + pThis->m_nyOffset - pThis->m_nSize, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return forward();
    case WM_SIZE: {
        if (!pThis->IsActive())
            return forward();
        const LRESULT lResult = forward();
        // SS_PARENTVISIBLE stays set. Restoring later arrives as a plain size with SS_VISIBLE off
        // and takes the branch that redraws and shows.
        if (wParam == SIZE_MAXIMIZED || wParam == SIZE_MINIMIZED) {
            pThis->ShowShadowWindow(SW_HIDE);
            pThis->m_Status &= ~SS_VISIBLE;
        } else if (::GetWindowLongW(hWnd, GWL_STYLE) & WS_VISIBLE) {
            pThis->m_Status |= SS_PARENTVISIBLE;
            // Drawn before it is shown, so the popup appears at the current size.
            if (!(pThis->m_Status & SS_VISIBLE)) {
                pThis->m_Status |= SS_VISIBLE;
                pThis->Update(hWnd);
                pThis->ShowShadowWindow(SW_SHOWNA);
                pThis->m_bUpdate = true;
            } else if (LOWORD(lParam) > LOWORD(pThis->m_WndSize) || HIWORD(lParam) > HIWORD(pThis->m_WndSize)) {
                // Growing: once at the next paint rather than at every step of a drag.
                pThis->m_bUpdate = true;
            } else {
                // Shrinking: at once, so that no stale shadow shows outside the smaller window.
                pThis->Update(hWnd);
            }
        }
        // The low word is the width, the high word the height. Growth in one is enough: 300 x 200
        // to 310 x 190 waits for the paint, while an equal size redraws at once.
        pThis->m_WndSize = lParam;
        return lResult;
    }
    case WM_PAINT:
        if (pThis->m_bUpdate) {
            pThis->Update(hWnd);
            pThis->m_bUpdate = false;
        }
        return forward();
    case WM_EXITSIZEMOVE:
        // The drag is over, so the final size is drawn without waiting for a paint.
        if (pThis->m_Status & SS_VISIBLE)
            pThis->Update(hWnd);
        return forward();
    case WM_SHOWWINDOW: {
        // Visibility is not tracked while inactive; Show reads the parent's style anew when
        // composition goes off.
        if (!pThis->IsActive())
            return forward();
        const LRESULT lResult = forward();
        // wParam tells what is about to happen; the window style may not show it yet.
        if (wParam) {
            pThis->m_Status |= SS_VISIBLE | SS_PARENTVISIBLE;
            pThis->ShowShadowWindow(SW_SHOWNA);
            pThis->Update(hWnd);
        } else {
            pThis->ShowShadowWindow(SW_HIDE);
            pThis->m_Status &= ~(SS_VISIBLE | SS_PARENTVISIBLE);
        }
        return lResult;
    }
    case WM_DWMCOMPOSITIONCHANGED: {
        BOOL bEnabled = FALSE;
        if (process.pfnDwmIsCompositionEnabled != nullptr)
            process.pfnDwmIsCompositionEnabled(&bEnabled);
        if (bEnabled)
            pThis->m_Status |= SS_DISABLEDBYAERO;
        else
            pThis->m_Status &= ~SS_DISABLEDBYAERO;
        pThis->Show(hWnd);
        return forward();
    }
    case WM_DESTROY:
        // ParentProc stays installed, as messages up to WM_NCDESTROY must still reach the previous
        // procedure.
        pThis->Destroy();
        return forward();
    default:
        return forward();
    }
}
