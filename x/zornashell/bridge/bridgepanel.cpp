/*
 * Stacks the sync, command and user panels in one vertically scrolled column, and puts that column
 * beside a collapse button in a window that outlives the Explorer window holding it. Size messages
 * drive the layout: CBridgePanel::OnSize hides or sizes the controller, whose own OnSize resets
 * the scroll bar and places the three panels. Engine states reach the sync and user panels through
 * the dispatcher, which is given their addresses, so they are taken off it before they go.
 * Commands travel the other way, from the command panel through the controller to the main window.
 */
#include "bridge/bridgepanel.h"

#include "bridge/tabposition.h"
#include "zornahelper/zornastatedispatch.h"

#include <memory>

namespace {

constexpr COLORREF kBridgeBk = RGB(238, 247, 253);
// Must equal the trait value in the header: CBridgePanel::Create names its base class through this
// constant, and another value would name a different template instance that is not a base.
constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

}  // namespace

// ---- The panel stack ----

CControllerPanel::CControllerPanel(IPanelEngine& engine) : m_SyncPanel(engine), m_UserPanel(engine) {}

void CControllerPanel::SetMainWnd(HWND hMainWnd)
{
    m_hMainWnd = hMainWnd;
    m_SyncPanel.SetMainWnd(hMainWnd);
}

void CControllerPanel::SetStateDispatcher(CZornaStateDispatch* pDispatch)
{
    // The old dispatcher must drop both panels while its pointer is still known. Setting the same
    // dispatcher again therefore does not register them twice.
    if (m_pDispatch != nullptr) {
        m_pDispatch->RemoveReciver(&m_SyncPanel);
        m_pDispatch->RemoveReciver(&m_UserPanel);
    }
    m_pDispatch = pDispatch;
    if (pDispatch == nullptr)
        return;
    // The record is large: never on the stack.
    std::unique_ptr<ZornaState> pLast(new ZornaState);
    // The sync panel is given the whole last state, the user panel a fresh record that carries
    // only the last state type. Both catch up before they are registered for later states.
    pDispatch->GetLastState(pLast.get());
    m_SyncPanel.OnStateChanged(pLast.get());
    std::unique_ptr<ZornaState> pType(new ZornaState);
    pType->eType = pDispatch->GetLastStateType();
    m_UserPanel.OnStateChanged(pType.get());
    pDispatch->AddReciver(&m_SyncPanel);
    pDispatch->AddReciver(&m_UserPanel);
}

int CControllerPanel::GetTotalHeight() const
{
    return m_SyncPanel.GetRequiredHeight() + m_CommandPanel.GetRequiredHeight() + m_UserPanel.GetDesiredHeight() +
           kExtraHeight;
}

LRESULT CControllerPanel::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    // The panels start empty; the first WM_SIZE gives them their places.
    RECT rcEmpty = {};
    m_SyncPanel.Create(m_hWnd, rcEmpty);
    m_CommandPanel.Create(m_hWnd, rcEmpty, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN);
    m_UserPanel.Create(m_hWnd, rcEmpty);
    return 1;
}

LRESULT CControllerPanel::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    LayoutPanels(static_cast<short>(HIWORD(lParam)));
    return 0;
}

void CControllerPanel::LayoutPanels(int nClientHeight)
{
    // Comes before GetClientRect, because showing or removing the bar changes the client width
    // that W is read from.
    UpdateScrollBar(nClientHeight);
    RECT rc = {};
    GetClientRect(&rc);
    const int W = rc.right;
    const int T = GetTotalHeight();
    const int s = m_SyncPanel.GetRequiredHeight();
    const int u = m_UserPanel.GetDesiredHeight();
    // The command panel takes what the other two leave. With s = 100, u = 80 and a command panel
    // that needs 190, T is 436: a client height of 500 gives it 320, a height of 300 gives it 256,
    // its own 190 plus the extra 66.
    const int m = (nClientHeight > T ? nClientHeight : T) - s - u;
    if (m_SyncPanel.IsWindow())
        m_SyncPanel.MoveWindow(0, 0, W, s, TRUE);
    if (m_CommandPanel.IsWindow())
        m_CommandPanel.MoveWindow(0, s, W, m, TRUE);
    if (m_UserPanel.IsWindow())
        m_UserPanel.MoveWindow(0, s + m, W, u, TRUE);
}

void CControllerPanel::UpdateScrollBar(int nClientHeight)
{
    const int T = GetTotalHeight();
    const BOOL bHasBar = (GetStyle() & WS_VSCROLL) != 0;
    if (nClientHeight < T) {
        // With a bar already there the stack may be scrolled, so the children are moved back down
        // by the old offset to match the position 0 set below.
        if (!bHasBar)
            ModifyStyle(DWORD(0), WS_VSCROLL, SWP_FRAMECHANGED);
        else
            ScrollWindow(0, m_nScrollOffset);
        SCROLLINFO si = {sizeof(si), SIF_RANGE | SIF_POS | SIF_PAGE, 0, 0, 0, 0, 0};
        si.nMin = 0;
        si.nMax = T / kScrollUnit;
        si.nPos = 0;
        // Positions count in units of 3 pixels, and a range of 0 to nMax holds nMax + 1 of them,
        // hence the + 1 on both counts. For T = 436 and a client height of 300, nMax is 145, the
        // page 101 and the remainder 1.
        const int nPage = nClientHeight / kScrollUnit + 1;
        const int nAll = T / kScrollUnit + 1;
        si.nPage = static_cast<UINT>(nPage < nAll ? nPage : nAll);
        m_nRemainder = T % kScrollUnit;
        SetScrollInfo(SB_VERT, &si, TRUE);
    } else if (bHasBar) {
        ::LockWindowUpdate(m_hWnd);
        SetScrollPos(SB_VERT, 0, TRUE);
        ModifyStyle(WS_VSCROLL, DWORD(0), SWP_FRAMECHANGED);
        ::LockWindowUpdate(nullptr);
    }
    // LayoutPanels places the panels from y = 0, so each layout returns the stack to the top and
    // the offset has to follow in both branches.
    m_nScrollOffset = 0;
}

LRESULT CControllerPanel::OnVScroll(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    SCROLLINFO si = {sizeof(si), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(SB_VERT, &si);
    const int nOld = si.nPos;
    int nPos = si.nPos;
    switch (LOWORD(wParam)) {
    case SB_LINEUP: nPos -= 1; break;
    case SB_LINEDOWN: nPos += 1; break;
    case SB_PAGEUP: nPos -= static_cast<int>(si.nPage); break;
    case SB_PAGEDOWN: nPos += static_cast<int>(si.nPage); break;
    // The message carries only 16 bits of the position, which is enough up to 32767 units, a stack
    // of about 98,000 pixels.
    case SB_THUMBTRACK: nPos = static_cast<short>(HIWORD(wParam)); break;
    case SB_TOP: nPos = si.nMin; break;
    case SB_BOTTOM: nPos = si.nMax; break;
    // The position stays as it is: SB_THUMBTRACK has already moved the stack during the drag.
    case SB_THUMBPOSITION: break;
    case SB_ENDSCROLL: return 0;
    default: break;
    }
    nPos = nPos > si.nMin ? nPos : si.nMin;
    // The highest position at which a full page still fits: nMax 145 with a page of 101 gives 45.
    const int nLast = si.nMax - static_cast<int>(si.nPage) + 1;
    nPos = nPos < nLast ? nPos : nLast;
    si.fMask = SIF_POS;
    si.nPos = nPos;
    SetScrollInfo(SB_VERT, &si, TRUE);
    si.fMask = SIF_ALL;
    // The position is read back, so the offset and the movement follow what the scroll bar really
    // took and not what was asked for.
    GetScrollInfo(SB_VERT, &si);
    m_nScrollOffset = (si.nPos - si.nMin) * kScrollUnit;
    int nDelta = (si.nPos - nOld) * kScrollUnit;
    // The last unit is only the remainder of the height: arriving at the end moves less.
    const int E = si.nMax - static_cast<int>(si.nPage);
    if (nOld != E && si.nPos == E) {
        nDelta += m_nRemainder - kScrollUnit;
        m_nScrollOffset += m_nRemainder - kScrollUnit;
    } else if (nOld == E && si.nPos != E) {
        nDelta += kScrollUnit - m_nRemainder;
        m_nScrollOffset += kScrollUnit - m_nRemainder;
    }
    ::LockWindowUpdate(m_hWnd);
    // Scrolls the child windows along with the client area; a move towards the end shifts them up,
    // hence the minus sign.
    ScrollWindow(0, -nDelta);
    ::LockWindowUpdate(nullptr);
    return 0;
}

LRESULT CControllerPanel::OnCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // The main window's result goes back to the sender. SetMainWnd has to run first, as there is
    // no target until then.
    return ::SendMessageW(m_hMainWnd, uMsg, wParam, lParam);
}

LRESULT CControllerPanel::OnNcDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // Unhooked first, so that no state is sent to a panel whose window is going.
    if (m_pDispatch != nullptr) {
        m_pDispatch->RemoveReciver(&m_SyncPanel);
        m_pDispatch->RemoveReciver(&m_UserPanel);
        m_pDispatch = nullptr;
    }
    // Windows destroys child windows before their parent gets WM_NCDESTROY; the IsWindow tests
    // skip those already gone.
    if (m_SyncPanel.IsWindow())
        m_SyncPanel.DestroyWindow();
    if (m_CommandPanel.IsWindow())
        m_CommandPanel.DestroyWindow();
    if (m_UserPanel.IsWindow())
        m_UserPanel.DestroyWindow();
    bHandled = FALSE;
    return 0;
}

// ---- The side window ----

HWND CBridgePanel::Create(HWND hParent)
{
    RECT rcEmpty = {};
    // Hidden until the watcher puts it into an Explorer window.
    return ATL::CWindowImpl<CBridgePanel, ATL::CWindow, ATL::CWinTraits<kChildStyle>>::Create(
        hParent, rcEmpty, nullptr, kChildStyle & ~WS_VISIBLE);
}

void CBridgePanel::SetTabPosition(CTabPosition* pTabPosition)
{
    m_pTabPosition = pTabPosition;
    if (pTabPosition != nullptr)
        m_Splitter.SetCollapsed(pTabPosition->IsExpanded() ? 0 : 1);
}

void CBridgePanel::SetMainWnd(HWND hMainWnd)
{
    m_Controller.SetMainWnd(hMainWnd);
}

BOOL CBridgePanel::AddUpdateUIContainer(WTL::CUpdateUIBase* pUpdateUI)
{
    if (!IsWindow() || !m_Controller.GetCommandPanel().IsWindow() || pUpdateUI == nullptr)
        return FALSE;
    return pUpdateUI->UIAddChildWindowContainer(m_Controller.GetCommandPanel());
}

void CBridgePanel::Destroy()
{
    // Set before DestroyWindow, because OnDestroy runs inside that call and reads it to choose
    // between the real end and hiding under the desktop.
    m_bClosing = TRUE;
    if (IsWindow())
        DestroyWindow();
}

void CBridgePanel::UpdateSplitterButton()
{
    m_Splitter.UpdateState();
}

LRESULT CBridgePanel::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT rcSplitter = {0, 0, kSplitterWidth, kSplitterHeight};
    m_Splitter.Create(m_hWnd, rcSplitter, nullptr, 0, 0, kSplitterId);
    // Its pictures are drawn stretched over the button, which keeps its own size.
    m_Splitter.SetWindowPos(nullptr, 0, 0, kSplitterWidth, kSplitterHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_Splitter.SetCollapsed(0);
    RECT rcClient = {};
    GetClientRect(&rcClient);
    m_Controller.Create(m_hWnd, rcClient);
    ModifyStyle(WS_SYSMENU, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    m_bClosing = FALSE;
    return 1;
}

LRESULT CBridgePanel::OnSize(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    if (wParam != SIZE_RESTORED)
        return 1;
    const int cx = static_cast<short>(LOWORD(lParam));
    const int cy = static_cast<short>(HIWORD(lParam));
    RECT rcSplitter = {};
    if (m_Splitter.IsWindow()) {
        m_Splitter.GetClientRect(&rcSplitter);
        // Centres the button: a height of 500 puts the 80 pixel button at 210. In a window lower
        // than the button it stays at the top.
        const int y = (cy - rcSplitter.bottom) / 2;
        m_Splitter.SetWindowPos(nullptr, 0, y > 0 ? y : 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Narrower than two button widths counts as collapsed. With the 16 pixel button the limit is
    // 32, so the collapsed width of 8 hides the controller and the expanded 218 shows it. The
    // splitter follows the width here, whoever changed it.
    if (cx < 2 * rcSplitter.right) {
        if (m_Controller.IsWindow())
            m_Controller.ShowWindow(SW_HIDE);
        if (m_Splitter.IsExpanded())
            m_Splitter.SetCollapsed(1);
    } else {
        if (m_Controller.IsWindow() && !m_Controller.IsWindowVisible())
            m_Controller.ShowWindow(SW_SHOW);
        if (m_Splitter.IsCollapsed())
            m_Splitter.SetCollapsed(0);
        if (m_Controller.IsWindow())
            m_Controller.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return 1;
}

LRESULT CBridgePanel::OnSplitter(WORD, WORD, HWND, BOOL&)
{
    // Read once before SetExpandState, so that the tab and the button both toggle from the same
    // value even if the call resizes this window and OnSize sets the splitter.
    const BOOL bExpanded = m_Splitter.IsExpanded();
    if (m_pTabPosition != nullptr)
        m_pTabPosition->SetExpandState(!bExpanded, TRUE);
    m_Splitter.SetCollapsed(bExpanded ? 1 : 0);
    return 0;
}

LRESULT CBridgePanel::OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // The controller hides with the window but comes back only while expanded, or a collapsed
    // window would show it again.
    if (m_Controller.IsWindow()) {
        if (wParam == 0)
            m_Controller.ShowWindow(SW_HIDE);
        else if (m_Splitter.IsExpanded())
            m_Controller.ShowWindow(SW_SHOW);
    }
    return 0;
}

LRESULT CBridgePanel::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    if (!m_bClosing) {
        // The Explorer window that held it is going: wait under the desktop for the next one.
        ShowWindow(SW_HIDE);
        ::SetParent(m_hWnd, ::GetDesktopWindow());
        return 0;
    }
    if (m_Splitter.IsWindow())
        m_Splitter.DestroyWindow();
    if (m_Controller.IsWindow())
        m_Controller.DestroyWindow();
    bHandled = FALSE;
    return 0;
}

LRESULT CBridgePanel::OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    PAINTSTRUCT ps = {};
    // WM_PRINTCLIENT arrives here too and brings its own DC in wParam; BeginPaint and EndPaint
    // belong only to a paint without one.
    const HDC hDC = wParam != 0 ? reinterpret_cast<HDC>(wParam) : BeginPaint(&ps);
    RECT rc = {};
    GetClientRect(&rc);
    WTL::CBrush brush(::CreateSolidBrush(kBridgeBk));
    ::FillRect(hDC, &rc, brush);
    if (wParam == 0)
        EndPaint(&ps);
    return 0;
}
