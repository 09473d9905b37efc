/*
 * Turns a standard property sheet into a painted window with picture buttons in place of tabs.
 * Once the sheet window exists, OnSheetInitialized loads the pictures, takes over OK and Cancel,
 * fixes the geometry and creates the side buttons. A side button turns mouse messages into a
 * state, has its parent draw it through WM_DRAWITEM and reports a click through WM_COMMAND; the
 * sheet then activates and places that page. Page index, button id and picture number are computed
 * from one another, so their orders must stay in step.
 */
#include "dlg/optiondlg/optionsheet.h"

#include "ctrl/dlgfontscaler.h"

#include "uitheme/uitheme.h"

#include <gdiplus.h>

namespace {

constexpr UINT IDS_OK = 132;
constexpr UINT IDS_CANCEL = 133;
constexpr UINT kBackgroundId = 701;
// Page index i uses 702 + 2 * i and the number after it: the network page, index 3, has 708 and
// 709, kept in m_imgButtons[6] and [7].
constexpr UINT kFirstButtonPictureId = 702;  // normal and current picture of each button in turn
const SIZE kSheetSize = {450, 389};
const RECT kPageRect = {11, 79, 11 + 423, 79 + 233};
// The pages' templates, in dialog units: 1.5 pixels a unit fill the page area exactly, as 9-point
// MS UI Gothic gives at 96 dots per inch.
constexpr SIZE kPageUnits = {282, 155};
constexpr int kButtonTop = 10;
constexpr int kButtonLeft = 10;
constexpr int kButtonStep = 70;
constexpr SIZE kButtonSize = {60, 66};
constexpr SIZE kOkCancelSize = {75, 22};
constexpr int kOkFromRight = 167;
constexpr int kCancelFromRight = 84;
constexpr int kOkCancelFromBottom = 32;
constexpr DWORD kAltDown = 0x20000000;   // key data: context code, Alt held
constexpr DWORD kKeyUp = 0x80000000;     // key data: transition state, released
constexpr WORD kDlgTemplateExSignature = 0xFFFF;

// The sheet's hook; process-wide, since the system calls the procedure without an object.
HHOOK g_hKeyboardHook = NULL;

Gdiplus::Color Rgb(BYTE r, BYTE g, BYTE b)
{
    return Gdiplus::Color(r, g, b);
}

// A vertical gradient over the rectangle with three stops at the given positions.
void FillGradient(Gdiplus::Graphics& graphics, const RECT& rc, const Gdiplus::Color (&colors)[3],
                  const Gdiplus::REAL (&positions)[3])
{
    const Gdiplus::Rect rect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    if (rect.Width <= 0 || rect.Height <= 0)
        return;
    // The brush starts one pixel above the area and ends one below it, because GDI+ repeats a
    // gradient at its edges and could leave a line of the opposite end colour.
    Gdiplus::LinearGradientBrush brush(Gdiplus::Rect(rect.X, rect.Y - 1, rect.Width, rect.Height + 2), colors[0],
                                       colors[2], Gdiplus::LinearGradientModeVertical);
    brush.SetInterpolationColors(colors, positions, 3);
    graphics.FillRectangle(&brush, rect);
}

void MoveTo(HWND hWnd, const RECT& rc)
{
    if (::IsWindow(hWnd))
        ::SetWindowPos(hWnd, NULL, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// ---- Side button ----

void COwnerDrawStateWnd::RedrawNow()
{
    RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void COwnerDrawStateWnd::DoPaint(HDC hDC)
{
    // The struct can live on the stack because SendMessage returns after the parent has drawn into
    // the DC.
    DRAWITEMSTRUCT dis = {};
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
    dis.itemState = static_cast<UINT>(m_nState);
    dis.hwndItem = m_hWnd;
    dis.hDC = hDC;
    GetClientRect(&dis.rcItem);
    GetParent().SendMessage(WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

LRESULT COwnerDrawStateWnd::OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    if (m_nState == kDisabled)
        return 0;
    // A leave request is used up by the WM_MOUSELEAVE it produces, so it is renewed on every move.
    TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
    m_bTracked = ::TrackMouseEvent(&tme);
    RECT rc = {};
    GetClientRect(&rc);
    // While the button holds the capture, the pointer may be left of or above it. The cast keeps
    // the sign: a low word of 0xFFFB becomes -5, not 65531.
    const POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (::PtInRect(&rc, pt)) {
        // With the capture held, dragging off the button makes it hot and dragging back makes it
        // pressed again. OnLButtonUp counts a click only in the pressed state, so releasing
        // outside cancels it.
        if (::GetCapture() == m_hWnd)
            m_nState = kPressed;
        else if (m_nState != kPressed)
            m_nState = kHot;
    } else {
        m_nState = kHot;
    }
    RedrawNow();
    return 0;
}

LRESULT COwnerDrawStateWnd::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_nState == kDisabled)
        return 0;
    m_nState = m_nState == kPressed ? kHot : kNormal;
    RedrawNow();
    m_bTracked = FALSE;
    return 0;
}

LRESULT COwnerDrawStateWnd::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_nState == kDisabled)
        return 0;
    SetCapture();
    m_nState = kPressed;
    RedrawNow();
    return 0;
}

LRESULT COwnerDrawStateWnd::OnLButtonUp(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_nState == kDisabled)
        return 0;
    ::ReleaseCapture();
    // The state is reset and painted before the command goes out, since the parent handles it,
    // page change included, before SendMessage returns.
    if (m_nState == kPressed) {
        m_nState = kHot;
        RedrawNow();
        const int nId = GetDlgCtrlID();
        GetParent().SendMessage(WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), reinterpret_cast<LPARAM>(m_hWnd));
    }
    return 0;
}

LRESULT COwnerDrawStateWnd::OnForward(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    return GetParent().SendMessage(uMsg, wParam, lParam);
}

// ---- Sheet ----

COptionSheet::COptionSheet() : COptionSheet(CZornahelper::Instance()) {}

COptionSheet::COptionSheet(CZornahelper& gateway)
    : CPropertySheetImpl(nullptr), m_pageProxy(gateway), m_pageSync(gateway), m_pageDisk(gateway), m_pageAccount(gateway)
{
    m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_NOCONTEXTHELP;
}

COptionSheet::~COptionSheet()
{
    RemoveKeyboardHook();
}

void COptionSheet::SetMessageSink(const OptionMessageSink& fnSink)
{
    m_pageGeneral.SetMessageSink(fnSink);
    m_pageProxy.SetMessageSink(fnSink);
    m_pageSync.SetMessageSink(fnSink);
    m_pageDisk.SetMessageSink(fnSink);
    m_pageAccount.SetMessageSink(fnSink);
    m_pageTrans.SetMessageSink(fnSink);
}

// The window handle is given by address and is NULL until the sheet has made that page. Run adds
// the pages through this function too, so m_bVirtualDrive must be set before that and stay
// unchanged during a run, or index 4 would name a page that was not added.
COptionSheet::PageSlot COptionSheet::Slot(int nIndex)
{
    switch (nIndex) {
    case kGeneralPage:
        return {m_pageGeneral, &m_pageGeneral.m_hWnd};
    case kAccountPage:
        return {m_pageAccount, &m_pageAccount.m_hWnd};
    case kTransferPage:
        return {m_pageTrans, &m_pageTrans.m_hWnd};
    case kNetworkPage:
        return {m_pageProxy, &m_pageProxy.m_hWnd};
    default:
        // The sync folder's page, or the virtual drive's when the folder is a virtual disk.
        if (m_bVirtualDrive)
            return {m_pageDisk, &m_pageDisk.m_hWnd};
        return {m_pageSync, &m_pageSync.m_hWnd};
    }
}

HWND COptionSheet::GetSideButton(int nIndex) const
{
    return nIndex >= 0 && nIndex < kPageCount ? m_btnSide[nIndex].m_hWnd : NULL;
}

void COptionSheet::OnSheetPreCreate(DLGTEMPLATE* pTemplate)
{
    // The sheet may be minimised. An extended template keeps its style after the signature, the
    // help id and the extended style.
    auto* pWords = reinterpret_cast<WORD*>(pTemplate);
    DWORD* pStyle = reinterpret_cast<DWORD*>(pTemplate);
    // The extended style field lies at offset 12, after two words and two DWORDs. A plain template
    // begins with its style, at offset 0.
    if (pWords[1] == kDlgTemplateExSignature)
        pStyle = reinterpret_cast<DWORD*>(reinterpret_cast<BYTE*>(pTemplate) + 3 * sizeof(DWORD));
    *pStyle |= WS_MINIMIZEBOX;
}

void COptionSheet::ApplyGeometry()
{
    const HWND hTab = GetTabControl();
    ::ShowWindow(hTab, SW_HIDE);
    MoveTo(hTab, kPageRect);
    SetWindowPos(NULL, 0, 0, kSheetSize.cx, kSheetSize.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (int i = 0; i < kPageCount; ++i)
        PlacePage(i);
}

void COptionSheet::PlacePage(int nIndex)
{
    const HWND hPage = *Slot(nIndex).phWnd;
    // Fitting is remembered by window handle, so placing the same window again moves it without
    // scaling its controls twice.
    if (hPage && m_hFittedPages[nIndex] != hPage) {
        FitControlsIntoArea(hPage, kPageUnits, {kPageRect.right - kPageRect.left, kPageRect.bottom - kPageRect.top});
        m_hFittedPages[nIndex] = hPage;
    }
    MoveTo(hPage, kPageRect);
}

void COptionSheet::CreateSideButtons()
{
    for (int i = 0; i < kPageCount; ++i) {
        if (m_nPageMode == kNetworkOnly && i != kNetworkPage)
            continue;
        // The lone network button takes the first place but keeps id 10004, so OnSideButton still
        // works out index 3. With all pages it stands at 10 + 3 * 70 = 220.
        const int nSlot = m_nPageMode == kNetworkOnly ? 0 : i;
        SIZE size = kButtonSize;
        // The size comes from the normal picture, so the pictures must be loaded first; without
        // one it is 60 by 66.
        if (Gdiplus::Bitmap* pPicture = m_imgButtons[2 * i].GetBitmap())
            size = {static_cast<LONG>(pPicture->GetWidth()), static_cast<LONG>(pPicture->GetHeight())};
        RECT rc = {kButtonLeft + nSlot * kButtonStep, kButtonTop, kButtonLeft + nSlot * kButtonStep + size.cx,
                   kButtonTop + size.cy};
        m_btnSide[i].Create(m_hWnd, rc, NULL, 0, 0, static_cast<UINT>(kFirstButtonId + i));
    }
}

void COptionSheet::OnSheetInitialized()
{
    SetProgramIcons(m_hWnd);
    m_imgBackground.Load(kBackgroundId, RT_RCDATA);
    for (int i = 0; i < kPageCount; ++i) {
        for (int nPicture = 0; nPicture < 2; ++nPicture) {
            CGdiPlusBitmapResource& image = m_imgButtons[2 * i + nPicture];
            if (m_nPageMode == kAllPages || i == kNetworkPage)
                image.Load(kFirstButtonPictureId + 2 * i + nPicture, RT_RCDATA);
            else
                image.Empty();
        }
    }

    const HFONT hFont = CUITheme::Instance().GetFont(2);
    const struct {
        CNormalBtn* pButton;
        int nId;
        UINT nText;
    } buttons[] = {{&m_btnOk, IDOK, IDS_OK}, {&m_btnCancel, IDCANCEL, IDS_CANCEL}};
    for (const auto& button : buttons) {
        // This comes before ApplyGeometry, whose resize sends WM_SIZE: OnSize leaves OK and Cancel
        // where they are until m_btnOk has a window.
        button.pButton->SubclassWindow(GetDlgItem(button.nId));
        button.pButton->SetText(LoadText(button.nText));
        button.pButton->SetBkColor(Gdiplus::Color(255, 255, 255, 255).GetValue());
        button.pButton->SetTransparent(TRUE);
        button.pButton->SetFont(hFont);
    }
    ApplyGeometry();
    CreateSideButtons();
    // In network-only mode the property sheet counts its single page as 0, while this class keeps
    // index 3 for it. Otherwise the start page chosen by Run is current.
    m_nCurrent = m_nPageMode == kNetworkOnly ? kNetworkPage : static_cast<int>(m_psh.nStartPage);
    m_nLastDrawn = m_nCurrent;
}

// Covers the whole client area, because WM_ERASEBKGND is answered without erasing. If the picture
// is missing, the gradient alone remains.
void COptionSheet::Paint(HDC hDC)
{
    RECT rc = {};
    GetClientRect(&rc);
    Gdiplus::Graphics graphics(hDC);
    const Gdiplus::Color colors[3] = {Rgb(175, 216, 245), Rgb(237, 247, 253), Rgb(241, 249, 255)};
    const Gdiplus::REAL positions[3] = {0.0f, 0.3f, 1.0f};
    FillGradient(graphics, rc, colors, positions);
    if (Gdiplus::Bitmap* pPicture = m_imgBackground.GetBitmap())
        graphics.DrawImage(pPicture, 0, 0, static_cast<INT>(pPicture->GetWidth()), static_cast<INT>(pPicture->GetHeight()));
}

LRESULT COptionSheet::OnPaint(UINT uMsg, WPARAM wParam, LPARAM, BOOL&)
{
    // A DC passed in wParam belongs to the sender and is just drawn into. The other path needs
    // BeginPaint, which validates the update region; otherwise WM_PAINT would keep coming.
    if (uMsg == WM_PRINTCLIENT || wParam != 0) {
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    }
    PAINTSTRUCT ps = {};
    HDC hDC = BeginPaint(&ps);
    Paint(hDC);
    EndPaint(&ps);
    return 0;
}

LRESULT COptionSheet::OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const DRAWITEMSTRUCT* pDis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (pDis == nullptr)
        return TRUE;
    Gdiplus::Graphics graphics(pDis->hDC);
    const Gdiplus::Color colors[3] = {Rgb(146, 200, 235), Rgb(205, 230, 246), Rgb(238, 246, 252)};
    const Gdiplus::REAL positions[3] = {0.0f, 0.6f, 1.0f};
    FillGradient(graphics, pDis->rcItem, colors, positions);
    const int nIndex = static_cast<int>(pDis->CtlID) - kFirstButtonId;
    if (nIndex >= 0 && nIndex < kPageCount) {
        const bool bCurrent = pDis->itemState != 0 || nIndex == m_nCurrent;
        if (Gdiplus::Bitmap* pPicture = m_imgButtons[2 * nIndex + (bCurrent ? 1 : 0)].GetBitmap()) {
            const RECT& rc = pDis->rcItem;
            graphics.DrawImage(pPicture, Gdiplus::Rect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top));
        }
    }
    return TRUE;
}

LRESULT COptionSheet::OnSideButton(WORD wNotifyCode, WORD wId, HWND, BOOL& bHandled)
{
    if (wNotifyCode != BN_CLICKED) {
        bHandled = FALSE;
        return 0;
    }
    const int nIndex = wId - kFirstButtonId;
    // In network-only mode the network page is the only page: nothing to select.
    if (m_nPageMode == kAllPages) {
        // Activating a page may create its window, so PlacePage has to follow; before that it
        // could find a NULL handle.
        SetActivePageByIndex(nIndex);
        PlacePage(nIndex);
    }
    // This changes before the redraw below: RDW_UPDATENOW draws the old button at once, and
    // OnDrawItem compares with m_nCurrent to choose its picture.
    m_nCurrent = nIndex;
    if (m_nLastDrawn != m_nCurrent) {
        if (m_btnSide[m_nLastDrawn].IsWindow())
            m_btnSide[m_nLastDrawn].RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        m_nLastDrawn = m_nCurrent;
    }
    return 0;
}

LRESULT COptionSheet::OnSize(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    const int cx = LOWORD(lParam);
    const int cy = HIWORD(lParam);
    // Minimising reports a size of 0 by 0, which would give the buttons negative positions.
    if (!m_btnOk.IsWindow() || cx == 0 || cy == 0) {
        bHandled = FALSE;
        return 0;
    }
    // In a client area 440 wide, OK runs from 273 to 348 and Cancel from 356 to 431, which leaves
    // 8 pixels between them.
    m_btnOk.SetWindowPos(NULL, cx - kOkFromRight, cy - kOkCancelFromBottom, kOkCancelSize.cx, kOkCancelSize.cy,
                         SWP_NOZORDER | SWP_NOACTIVATE);
    m_btnCancel.SetWindowPos(NULL, cx - kCancelFromRight, cy - kOkCancelFromBottom, kOkCancelSize.cx, kOkCancelSize.cy,
                             SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

LRESULT COptionSheet::OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    ApplyGeometry();
    // Centring happens once per run, after ApplyGeometry has set the size; Run clears the flag
    // afterwards.
    if (wParam != 0 && !m_bCentred) {
        CenterWindow(m_psh.hwndParent);
        m_bCentred = TRUE;
    }
    InstallKeyboardHook();
    bHandled = FALSE;
    return 0;
}

LRESULT COptionSheet::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    RemoveKeyboardHook();
    // TRUE puts the former window procedure back even if another subclass came later, which frees
    // both members for the next run's SubclassWindow.
    m_btnOk.UnsubclassWindow(TRUE);
    m_btnCancel.UnsubclassWindow(TRUE);
    bHandled = FALSE;
    return 0;
}

// ---- Keyboard hook ----

HHOOK COptionSheet::KeyboardHook()
{
    return g_hKeyboardHook;
}

bool COptionSheet::SwallowsKey(WPARAM wVirtualKey, LPARAM lKeyData, bool bCtrlDown)
{
    const DWORD dwData = static_cast<DWORD>(lKeyData);
    // The press of Ctrl+Tab is held back, while its release passes unless Alt is down. Key data
    // 0x20000001 has the Alt bit set and is swallowed for any key.
    if (wVirtualKey == VK_TAB && bCtrlDown && (dwData & kKeyUp) == 0)
        return true;
    return (dwData & kAltDown) != 0;
}

LRESULT CALLBACK COptionSheet::KeyboardProc(int nCode, WPARAM wParam, LPARAM lParam)
{
    // A negative code must go on to the next hook unexamined. Returning 1 keeps the key from the
    // window.
    if (nCode >= 0 && SwallowsKey(wParam, lParam, ::GetAsyncKeyState(VK_CONTROL) < 0))
        return 1;
    return ::CallNextHookEx(g_hKeyboardHook, nCode, wParam, lParam);
}

HRESULT COptionSheet::InstallKeyboardHook()
{
    if (g_hKeyboardHook != NULL)
        return S_OK;
    // The thread id limits the hook to the calling thread; a procedure in the same process then
    // needs no module handle.
    g_hKeyboardHook = ::SetWindowsHookExW(WH_KEYBOARD, KeyboardProc, NULL, ::GetCurrentThreadId());
    return g_hKeyboardHook != NULL ? S_OK : E_UNEXPECTED;
}

HRESULT COptionSheet::RemoveKeyboardHook()
{
    if (g_hKeyboardHook == NULL)
        return S_OK;
    // On failure the handle is kept, so a later call tries again. OnDestroy, Run and the
    // destructor all call this, and a call that finds NULL reports success.
    if (!::UnhookWindowsHookEx(g_hKeyboardHook))
        return HRESULT_FROM_WIN32(::GetLastError());
    g_hKeyboardHook = NULL;
    return S_OK;
}
