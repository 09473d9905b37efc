/*
 * Shows a picture-shaped bubble beside one of the program's desktop icons and starts velta.exe
 * when the bubble is clicked outside its close box. _ShowAdvTips runs the dialog modally. During
 * initialisation the dialog loads its pictures, asks the desktop's list view, which lives in
 * another process, for the icon's rectangle, and lets the free room around the icon choose one of
 * four variants. The variant decides position, picture and close box together. After that the
 * mouse handlers only switch between the normal and the hover picture or end the dialog, whose
 * result decides about the start.
 */
#include "ctrl/irregularshapedlg.h"

#include "common/systemfunction.h"
#include "errorcheck/errorcheck.h"
#include "oneshotswitch.h"
#include "skingui/paintdc.h"
#include "skingui/layeredwnd.h"
#include "zorna/zorna_hlp.h"

#include <atlgdi.h>
#include <atlpath.h>

#include <commctrl.h>
#include <shlwapi.h>

#include <gdiplus.h>

#include <cstddef>
#include <cstdint>
#include <cwchar>

namespace {

// Both tables are indexed by variant. The bubble's picture and the close box below differ by
// variant, so the entries must keep the order used in ChooseBubblePlacement.
constexpr UINT kNormalImages[CIrregularShapeDlg::kVariants] = {714, 715, 726, 727};
constexpr UINT kHoverImages[CIrregularShapeDlg::kVariants] = {716, 717, 728, 729};
constexpr RECT kCloseRight = {111, 29, 125, 43};  // variants 0 and 1
constexpr RECT kCloseLeft = {45, 37, 59, 51};     // variants 2 and 3
constexpr UINT kShortcutName = 204;               // "Tessaly"
constexpr UINT kOfficeShortcutName = 10117;       // "Tessaly ＆ BRENMOOR Office"

// Placement around the icon.
constexpr int kAboveLimit = 70;   // an icon this close to the top gets the bubble below it
constexpr int kRightRoom = 143;   // room the bubble needs right of the icon
constexpr int kAboveRightDx = -40, kAboveDy = -70;
constexpr int kBelowRightDx = -30, kBelowDy = 20;
constexpr int kAboveLeftDx = -133;
constexpr int kBelowLeftDx = -143;

constexpr int kTextChars = 260;
constexpr DWORD kListViewTimeoutMs = 5000;  // a hung Explorer makes the tip give up, not hang
// The VM rights serve allocating, reading and writing the remote blocks; the query right serves
// IsWow64Process.
constexpr DWORD kRemoteAccess = PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION;

// LVITEMW as a 32-bit and as a 64-bit list view reads it from its own process's memory.
struct RemoteLvItem32 {
    uint32_t mask;
    int32_t iItem;
    int32_t iSubItem;
    uint32_t state;
    uint32_t stateMask;
    // An address in the list view's process, not in this one. Fixed-width fields keep both layouts
    // independent of how this program itself is built.
    uint32_t pszText;
    int32_t cchTextMax;
    int32_t iImage;
    uint32_t lParam;
    int32_t iIndent;
    int32_t iGroupId;
    uint32_t cColumns;
    uint32_t puColumns;
};
static_assert(sizeof(RemoteLvItem32) == 52, "32-bit LVITEMW");
static_assert(offsetof(RemoteLvItem32, pszText) == 20 && offsetof(RemoteLvItem32, cchTextMax) == 24, "32-bit LVITEMW");

struct RemoteLvItem64 {
    uint32_t mask;
    int32_t iItem;
    int32_t iSubItem;
    uint32_t state;
    uint32_t stateMask;
    // Five 4-byte fields end at offset 20; the 8-byte pointer has to start at 24.
    uint32_t padding1;
    uint64_t pszText;
    int32_t cchTextMax;
    int32_t iImage;
    uint64_t lParam;
    int32_t iIndent;
    int32_t iGroupId;
    uint32_t cColumns;
    // cColumns ends at offset 60, and the pointer after it has to start at 64.
    uint32_t padding2;
    uint64_t puColumns;
};
static_assert(sizeof(RemoteLvItem64) == 72, "64-bit LVITEMW");
static_assert(offsetof(RemoteLvItem64, pszText) == 24 && offsetof(RemoteLvItem64, cchTextMax) == 32 &&
                  offsetof(RemoteLvItem64, lParam) == 40 && offsetof(RemoteLvItem64, puColumns) == 64,
              "64-bit LVITEMW");

// Owns a process handle and closes it once. NULL, which OpenProcess returns on failure, is
// accepted and left alone.
class CProcessHandle {
public:
    explicit CProcessHandle(HANDLE h) : m_h(h) {}
    ~CProcessHandle()
    {
        if (m_h != nullptr)
            ::CloseHandle(m_h);
    }
    CProcessHandle(const CProcessHandle&) = delete;
    CProcessHandle& operator=(const CProcessHandle&) = delete;
    HANDLE Get() const { return m_h; }

private:
    HANDLE m_h;
};

// A block of memory in another process, freed when the object goes.
class CRemoteBlock {
public:
    // A failed allocation leaves a null pointer, so Get has to be checked before the block is
    // used.
    CRemoteBlock(HANDLE hProcess, SIZE_T cb)
        : m_hProcess(hProcess), m_p(::VirtualAllocEx(hProcess, nullptr, cb, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))
    {
    }
    ~CRemoteBlock()
    {
        // MEM_RELEASE requires a size of 0 and gives back the whole reservation.
        if (m_p != nullptr)
            ::VirtualFreeEx(m_hProcess, m_p, 0, MEM_RELEASE);
    }
    CRemoteBlock(const CRemoteBlock&) = delete;
    CRemoteBlock& operator=(const CRemoteBlock&) = delete;

    void* Get() const { return m_p; }
    bool Write(const void* pData, SIZE_T cb) const
    {
        SIZE_T cbDone = 0;
        // A partial transfer counts as failure, so a half-written record is not handed to the list
        // view.
        return ::WriteProcessMemory(m_hProcess, m_p, pData, cb, &cbDone) && cbDone == cb;
    }
    bool Read(void* pData, SIZE_T cb) const
    {
        SIZE_T cbDone = 0;
        return ::ReadProcessMemory(m_hProcess, m_p, pData, cb, &cbDone) && cbDone == cb;
    }

private:
    // Borrowed: the handle must stay open until the destructor has freed the memory.
    HANDLE m_hProcess;
    void* m_p;
};

// Whether hProcess runs 64-bit code: only on a 64-bit system, and then unless it runs under WOW64.
bool Is64BitProcess(HANDLE hProcess)
{
    typedef BOOL(WINAPI * PFN_IsWow64Process)(HANDLE, PBOOL);
    // Looked up at run time, so a system without the function is handled as well; a 32-bit build
    // then takes the system to be 32-bit.
    const auto pfnIsWow64Process = GetSystemFunction<PFN_IsWow64Process>(L"kernel32.dll", "IsWow64Process");
    BOOL bWow64 = FALSE;
#ifdef _WIN64
    const bool bSystem64 = true;
#else
    // A 32-bit program runs under WOW64 exactly when the system is 64-bit, so asking about this
    // process answers for the system.
    const bool bSystem64 = pfnIsWow64Process != nullptr && pfnIsWow64Process(::GetCurrentProcess(), &bWow64) && bWow64;
#endif
    if (!bSystem64)
        return false;
    bWow64 = FALSE;
    if (pfnIsWow64Process == nullptr || !pfnIsWow64Process(hProcess, &bWow64))
        return true;  // a 64-bit system: its Explorer is 64-bit unless it says otherwise
    return !bWow64;
}

// The return value tells whether the window answered in time; the message's own result goes to
// *plResult, which is left untouched on failure. A result of 0 is therefore not mistaken for a
// timeout.
bool SendListView(HWND hListView, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* plResult)
{
    DWORD_PTR dwResult = 0;
    if (!::SendMessageTimeoutW(hListView, uMsg, wParam, lParam, SMTO_ABORTIFHUNG | SMTO_BLOCK, kListViewTimeoutMs,
                               &dwResult))
        return false;
    *plResult = static_cast<LRESULT>(dwResult);
    return true;
}

CString LoadText(UINT nId)
{
    CString str;
    str.LoadString(nId);
    return str;
}

}  // namespace

// Prefers above and to the right, then below right, above left and below left. On a screen 1920
// wide, an icon with top 0 and right edge 75 has room only on the right (75 + 143 = 218) and gets
// variant 1 at (45, 20). One at left 1800, right 1875, top 500 has room only above and gets
// variant 2 at (1667, 430).
BubblePlacement ChooseBubblePlacement(const RECT& rcIcon, int nScreenWidth)
{
    // The limit equals the upward shift, so a bubble placed above starts at least one pixel below
    // the screen's top edge.
    const bool bRoomAbove = rcIcon.top > kAboveLimit;
    const bool bRoomRight = rcIcon.right + kRightRoom < nScreenWidth;
    if (bRoomAbove && bRoomRight)
        return {0, {rcIcon.right + kAboveRightDx, rcIcon.top + kAboveDy}};
    if (bRoomRight)
        return {1, {rcIcon.right + kBelowRightDx, rcIcon.top + kBelowDy}};
    if (bRoomAbove)
        return {2, {rcIcon.left + kAboveLeftDx, rcIcon.top + kAboveDy}};
    return {3, {rcIcon.left + kBelowLeftDx, rcIcon.top + kBelowDy}};
}

// Walks down from the Program Manager window, each step searching inside the window found before.
// NULL when a step finds nothing.
HWND FindDesktopListView()
{
    const HWND hProgman = ::FindWindowW(L"Progman", L"Program Manager");
    const HWND hView = hProgman != nullptr ? ::FindWindowExW(hProgman, nullptr, L"SHELLDLL_DefView", L"") : nullptr;
    return hView != nullptr ? ::FindWindowExW(hView, nullptr, L"SysListView32", L"FolderView") : nullptr;
}

// Returns S_OK with the rectangle of the first item whose text equals one of the names, S_FALSE
// when no item matches, and a failure code otherwise; *pRect is written only for S_OK. Windows
// does not translate pointers in list view messages between processes, so the records have to lie
// in the list view's own memory and are copied there and back.
HRESULT FindListViewItemRect(HWND hListView, const std::vector<CString>& vecNames, RECT* pRect)
{
    // The checks leave through Exit0, and C++ allows no jump past an initialisation in the same
    // scope, so these come first. Objects with destructors live in the inner blocks: leaving those
    // frees the remote memory first and closes the process handle last.
    HRESULT hr = E_FAIL;
    DWORD dwProcessId = 0;
    LRESULT lCount = 0;
    ERROR_CHECK_BOOL(::IsWindow(hListView));
    ::GetWindowThreadProcessId(hListView, &dwProcessId);
    {
        // Only what reading and writing the request records needs.
        CProcessHandle process(::OpenProcess(kRemoteAccess, FALSE, dwProcessId));
        ERROR_CHECK_BOOL(process.Get() != nullptr);
        ERROR_CHECK_BOOL(SendListView(hListView, LVM_GETITEMCOUNT, 0, 0, &lCount));
        {
            const bool b64 = Is64BitProcess(process.Get());
            const SIZE_T cbItem = b64 ? sizeof(RemoteLvItem64) : sizeof(RemoteLvItem32);
            CRemoteBlock item(process.Get(), cbItem);
            CRemoteBlock text(process.Get(), kTextChars * sizeof(WCHAR));
            CRemoteBlock rect(process.Get(), sizeof(RECT));
            ERROR_CHECK_BOOL(item.Get() != nullptr && text.Get() != nullptr && rect.Get() != nullptr);

            RemoteLvItem32 item32 = {};
            RemoteLvItem64 item64 = {};
            // The cut to 32 bits loses nothing for a 32-bit target, whose addresses fit. For a
            // 64-bit target this record is filled but not sent.
            item32.pszText = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text.Get()));
            item32.cchTextMax = kTextChars;
            item64.pszText = reinterpret_cast<uintptr_t>(text.Get());
            item64.cchTextMax = kTextChars;
            const void* pItem = b64 ? static_cast<const void*>(&item64) : static_cast<const void*>(&item32);

            // From here on running out of items means "not found". Since hr now holds a success
            // code, the checks in the loop name E_FAIL themselves.
            hr = S_FALSE;
            for (LRESULT i = 0; i < lCount; ++i) {
                WCHAR szText[kTextChars] = {};
                LRESULT lResult = 0;
                // Written anew for each item, so nothing the list view stored in the record for
                // the previous one carries over. The item index travels in wParam, and subitem 0
                // is the label.
                ERROR_CHECK_BOOLEX(item.Write(pItem, cbItem), E_FAIL);
                ERROR_CHECK_BOOLEX(SendListView(hListView, LVM_GETITEMTEXTW, static_cast<WPARAM>(i),
                                                reinterpret_cast<LPARAM>(item.Get()), &lResult),
                                   E_FAIL);
                ERROR_CHECK_BOOLEX(text.Read(szText, sizeof(szText)), E_FAIL);
                // Ends the text even when the remote buffer came back full.
                szText[kTextChars - 1] = L'\0';
                bool bMatch = false;
                // The whole label has to match, apart from upper and lower case.
                for (const CString& strName : vecNames)
                    bMatch = bMatch || _wcsicmp(szText, strName) == 0;
                if (!bMatch)
                    continue;

                // LVM_GETITEMRECT reads the wanted part from the left member and then overwrites
                // the record with the answer. LVIR_BOUNDS asks for icon and label together.
                RECT rc = {LVIR_BOUNDS, 0, 0, 0};
                ERROR_CHECK_BOOLEX(rect.Write(&rc, sizeof(rc)), E_FAIL);
                ERROR_CHECK_BOOLEX(SendListView(hListView, LVM_GETITEMRECT, static_cast<WPARAM>(i),
                                                reinterpret_cast<LPARAM>(rect.Get()), &lResult) &&
                                       lResult != 0,
                                   E_FAIL);
                ERROR_CHECK_BOOLEX(rect.Read(&rc, sizeof(rc)), E_FAIL);
                *pRect = rc;
                hr = S_OK;
                break;
            }
        }
    }
Exit0:
    return hr;
}

CIrregularShapeDlg::CIrregularShapeDlg() : m_rcClose(kCloseRight) {}

// Picture index and close box have to change together; otherwise clicks would be tested against
// the box of another picture.
void CIrregularShapeDlg::SetVariant(int nVariant)
{
    m_nVariant = nVariant;
    m_rcClose = nVariant == 2 || nVariant == 3 ? kCloseLeft : kCloseRight;
}

LRESULT CIrregularShapeDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // Normal pictures go to the first kVariants entries and hover pictures behind them. Loading
    // comes before placing, because PlaceAtDesktopIcon takes the window size from a picture.
    for (int i = 0; i < kVariants; ++i) {
        BOOL bRet = m_Images[i].Load(kNormalImages[i], RT_RCDATA);
        ASSERT(bRet);
    }
    for (int i = 0; i < kVariants; ++i) {
        BOOL bRet = m_Images[kVariants + i].Load(kHoverImages[i], RT_RCDATA);
        ASSERT(bRet);
    }
    // UpdateLayeredWindow works only on a window with WS_EX_LAYERED; the tool window style keeps
    // the bubble off the taskbar.
    ModifyStyleEx(WS_EX_DLGMODALFRAME, WS_EX_LAYERED | WS_EX_TOOLWINDOW);
    ModifyStyle(WS_CAPTION, 0);
    // A tip that cannot point at the icon would point at nothing: it is not shown at all.
    if (!PlaceAtDesktopIcon())
        EndDialog(IDCANCEL);
    return 0;
}

BOOL CIrregularShapeDlg::PlaceAtDesktopIcon()
{
    HRESULT hr = E_FAIL;
    RECT rcIcon = {};
    HWND hListView = m_pfnFindListView != nullptr ? m_pfnFindListView() : nullptr;
    BubblePlacement placement = {};
    Gdiplus::Bitmap* pImage = nullptr;
    int cx = 0;
    int cy = 0;
    ERROR_CHECK_BOOL(hListView != nullptr);
    hr = FindListViewItemRect(hListView, {LoadText(kShortcutName), LoadText(kOfficeShortcutName)}, &rcIcon);
    ERROR_CHECK_COM(hr);
    // S_FALSE passes the check above as a success. Without this line an icon that was not found
    // would be treated as one at (0, 0).
    ERROR_CHECK_BOOLEX(hr == S_OK, E_FAIL);
    // The list view's client coordinates are the desktop's.
    placement = ChooseBubblePlacement(rcIcon, ::GetSystemMetrics(SM_CXSCREEN));
    // Has to precede the size lookup, which reads the picture of m_nVariant.
    SetVariant(placement.nVariant);
    pImage = m_Images[m_nVariant].GetBitmap();
    if (pImage != nullptr) {
        cx = static_cast<int>(pImage->GetWidth());
        cy = static_cast<int>(pImage->GetHeight());
    }
    MoveWindow(placement.ptTopLeft.x, placement.ptTopLeft.y, cx, cy, TRUE);
Exit0:
    return SUCCEEDED(hr) ? TRUE : FALSE;
}

void CIrregularShapeDlg::ShowPicture(HDC hdcTarget, BOOL bHover)
{
    // Variant 2 while hovered is entry kVariants + 2, loaded from picture 728.
    Gdiplus::Bitmap* pImage = m_Images[(bHover ? kVariants : 0) + m_nVariant].GetBitmap();
    const PFN_UpdateLayeredWindow pfnUpdate = GetUpdateLayeredWindow();
    if (pImage == nullptr || pfnUpdate == nullptr)
        return;
    SIZE size = {static_cast<LONG>(pImage->GetWidth()), static_cast<LONG>(pImage->GetHeight())};
    HBITMAP hBitmap = nullptr;
    if (pImage->GetHBITMAP(Gdiplus::Color(255, 0, 0, 0), &hBitmap) != Gdiplus::Ok)
        return;
    // Takes over the bitmap, so the returns below delete it too.
    WTL::CBitmap bitmap(hBitmap);
    WTL::CDC dcMem;
    dcMem.CreateCompatibleDC(hdcTarget);
    if (dcMem.IsNull())
        return;
    const HBITMAP hOld = dcMem.SelectBitmap(bitmap);
    {
        // The block makes GDI+ finish drawing before the layered update reads the memory device
        // context.
        Gdiplus::Graphics graphics(dcMem);
        graphics.DrawImage(pImage, 0, 0, size.cx, size.cy);
    }
    POINT ptSrc = {0, 0};
    // The constant alpha of 255 leaves the transparency to the picture's own alpha channel.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // The null position keeps the place set by MoveWindow, while the size makes the window as
    // large as the picture.
    pfnUpdate(m_hWnd, hdcTarget, nullptr, &size, dcMem, &ptSrc, 0, &blend, ULW_ALPHA);
    // A bitmap still selected into a device context cannot be deleted, so the old one goes back
    // first.
    dcMem.SelectBitmap(hOld);
}

LRESULT CIrregularShapeDlg::OnShowWindow(UINT, WPARAM, LPARAM, BOOL&)
{
    WTL::CClientDC dc(m_hWnd);
    // A layered window that is drawn this way stays invisible until its first update, so the
    // picture is supplied as the window is shown.
    ShowPicture(dc, FALSE);
    return 0;
}

LRESULT CIrregularShapeDlg::OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    SKINGUI::CWParamPaintDC dc(m_hWnd, wParam);
    ShowPicture(dc, m_bHover);
    return 0;
}

LRESULT CIrregularShapeDlg::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // The halves are signed: without the casts a coordinate of -1 would read as 65535.
    const POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    // PtInRect leaves out the right and bottom edges, so kCloseRight covers x from 111 to 124. A
    // click elsewhere on the bubble counts as consent to start the program.
    SendMessage(WM_COMMAND, ::PtInRect(&m_rcClose, pt) ? IDCANCEL : IDOK, 0);
    return 1;
}

LRESULT CIrregularShapeDlg::OnSetCursor(UINT, WPARAM, LPARAM, BOOL&)
{
    // A system cursor is shared, so it is loaded once and not destroyed.
    static const HCURSOR hHand = ::LoadCursorW(nullptr, IDC_HAND);
    ::SetCursor(hHand);
    return 1;
}

LRESULT CIrregularShapeDlg::OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    m_bHover = ::PtInRect(&m_rcClose, pt);
    Invalidate();
    return 1;
}

LRESULT CIrregularShapeDlg::OnEnd(WORD, WORD wID, HWND, BOOL&)
{
    // The command id becomes the result of DoModal, which _ShowAdvTips compares with IDOK.
    EndDialog(wID);
    return 0;
}

namespace {

// Starts velta.exe from the "BinPath" folder with no arguments, without waiting for it.
HRESULT StartProgramFromBinPath()
{
    HRESULT hr = E_FAIL;
    const CString strFolder = GetBinPath();
    CPath pathExe(strFolder);
    CString strCommandLine;
    STARTUPINFOW si = {};
    PROCESS_INFORMATION pi = {};
    // A setting names what is run: only a program file of that name in an absolute folder.
    si.cb = sizeof(si);
    ERROR_CHECK_BOOL(!strFolder.IsEmpty() && !::PathIsRelativeW(strFolder));
    pathExe.Append(L"velta.exe");
    ERROR_CHECK_BOOL(pathExe.FileExists());
    // The quotes keep a path with spaces, such as one under Program Files, together as the first
    // argument.
    strCommandLine.Format(L"\"%s\"", static_cast<LPCWSTR>(pathExe));
    // CreateProcessW may write into the command line, hence the modifiable buffer. The program's
    // folder also becomes its working directory.
    ERROR_CHECK_BOOL(::CreateProcessW(pathExe, strCommandLine.GetBuffer(), nullptr, nullptr, FALSE, 0, nullptr,
                                      strFolder, &si, &pi));
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    hr = S_OK;
Exit0:
    return hr;
}

}  // namespace

void _ShowAdvTips()
{
    CIrregularShapeDlg dlg;
    // Blocks until the bubble closes. The close box and a bubble that could not be placed both
    // give IDCANCEL, so neither starts the program.
    if (dlg.DoModal(::GetActiveWindow()) == IDOK)
        StartProgramFromBinPath();
}
