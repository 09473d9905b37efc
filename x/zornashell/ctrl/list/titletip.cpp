/*
 * Shows one line of text over a gradient or flat background and hands its mouse clicks to the list
 * behind it. Create must run first: it settles the look and colours, then makes the window, the
 * tool tip and the font that painting needs. The text is the window text, read afresh at each
 * paint. WM_DESTROY takes the tool tip down with the popup, and the destructor destroys a window
 * that is still there.
 */
#include "ctrl/list/titletip.h"

#include "ctrl/list/listeditors.h"
#include "ctrl/list/listimpl.h"

CTitleTip::~CTitleTip()
{
    // The window must go before the object, because its window procedure calls into the object.
    // Here the members are still alive, so OnDestroy can use m_wndToolTip.
    if (IsWindow())
        DestroyWindow();
}

BOOL CTitleTip::IsThemeLibraryPresent()
{
    // Loaded from the system folder and let go at once; the answer holds for the process.
    static const BOOL bPresent = [] {
        WCHAR szPath[MAX_PATH] = {};
        const UINT cch = ::GetSystemDirectoryW(szPath, MAX_PATH);
        // The name appended below has 12 characters and a terminator, hence 13. A 19-character
        // folder gives 32 and passes; 247 gives 260 and is refused.
        if (cch == 0 || cch + 13 >= MAX_PATH)
            return FALSE;
        lstrcatW(szPath, L"\\uxtheme.dll");
        const HMODULE hModule = ::LoadLibraryW(szPath);
        if (hModule == NULL)
            return FALSE;
        ::FreeLibrary(hModule);
        return TRUE;
    }();
    return bPresent;
}

BOOL CTitleTip::Create(HWND hWndParent, BOOL bGradientLook)
{
    m_hWndParent = hWndParent;
    // Set before the colours are chosen, because IsGradientLook reads it.
    m_bGradientLook = bGradientLook;
    m_crBackground = ::GetSysColor(COLOR_INFOBK);
    m_crText = ::GetSysColor(IsGradientLook() ? COLOR_WINDOWTEXT : COLOR_INFOTEXT);
    const CRect rcDefault(CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);
    // The style given here replaces the class's default traits, so WS_VISIBLE is absent and the
    // popup starts hidden.
    if (CWindowImpl::Create(hWndParent, rcDefault, NULL, WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST) == NULL)
        return FALSE;
    if (m_wndToolTip.Create(m_hWnd) == NULL)
        return FALSE;
    m_wndToolTip.SetMaxTipWidth(32767);
    return listimpl::CreateMessageFont(m_fntTip);
}

void CTitleTip::Hide()
{
    if (!IsWindow())
        return;
    // Capture held by another window is left alone.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    ShowWindow(SW_HIDE);
}

LRESULT CTitleTip::OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    if (wParam != 0) {
        Draw(reinterpret_cast<HDC>(wParam));
    } else {
        WTL::CPaintDC dc(m_hWnd);
        Draw(dc);
    }
    return 0;
}

void CTitleTip::Draw(HDC hDC)
{
    WTL::CDCHandle dc(hDC);
    CRect rc;
    GetClientRect(rc);
    if (IsGradientLook()) {
        WTL::CPen penOuter, penInner;
        penOuter.CreatePen(PS_SOLID, 1, kOuterFrame);
        penInner.CreatePen(PS_SOLID, 1, kInnerFrame);
        const HBRUSH hOldBrush = dc.SelectBrush(static_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH)));
        const HPEN hOldPen = dc.SelectPen(penOuter);
        dc.RoundRect(rc.left, rc.top, rc.right, rc.bottom, 5, 5);
        rc.DeflateRect(1, 1);
        dc.SelectPen(penInner);
        dc.RoundRect(rc.left, rc.top, rc.right, rc.bottom, 2, 2);
        rc.DeflateRect(1, 1);
        // The old pen and brush go back before the block ends, since a pen still selected into a
        // DC cannot be deleted.
        dc.SelectPen(hOldPen);
        dc.SelectBrush(hOldBrush);
        listimpl::DrawGradient(dc, rc, kGradientTop, kGradientBottom);
    } else {
        listimpl::FillSolid(dc, rc, m_crBackground);
        WTL::CBrush brush;
        brush.CreateSolidBrush(m_crText);
        dc.FrameRect(rc, brush);
    }
    CString strText;
    GetWindowText(strText);
    CRect rcText;
    // Taken anew because the gradient branch has shrunk rc by 2 on each side.
    GetClientRect(rcText);
    rcText.OffsetRect(4, 0);
    const HFONT hOldFont = dc.SelectFont(m_fntTip);
    dc.SetTextColor(m_crText);
    dc.SetBkMode(TRANSPARENT);
    dc.DrawText(strText, strText.GetLength(), rcText, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    dc.SelectFont(hOldFont);
}

// Clicks go on to the list: in its client area as the same message at the list's coordinates,
// elsewhere (its frame, its bars) as the matching non-client button message.
LRESULT CTitleTip::OnMouseRange(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
{
    // Left unhandled so that default processing still follows.
    bHandled = FALSE;
    if (m_wndToolTip.IsWindow()) {
        MSG msg = {m_hWnd, uMsg, wParam, lParam, 0, {0, 0}};
        m_wndToolTip.RelayEvent(&msg);
    }
    CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    ClientToScreen(&pt);
    if (uMsg == WM_MOUSEMOVE) {
        CRect rcWindow;
        GetWindowRect(rcWindow);
        if (!rcWindow.PtInRect(pt))
            Hide();
        return 0;
    }
    if (!::IsWindow(m_hWndParent))
        return 0;
    // Sent, not posted, because the answer picks the message. In the frame case WM_RBUTTONUP
    // (0x0205) becomes 0x0205 - 0x0201 + 0x00A1 = 0x00A5, WM_NCRBUTTONUP, with screen coordinates.
    const LRESULT nHit = ::SendMessage(m_hWndParent, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    if (nHit == HTCLIENT) {
        ::ScreenToClient(m_hWndParent, &pt);
        ::PostMessage(m_hWndParent, uMsg, wParam, MAKELPARAM(pt.x, pt.y));
    } else if (uMsg >= WM_LBUTTONDOWN && uMsg <= WM_MBUTTONDBLCLK) {
        ::PostMessage(m_hWndParent, uMsg - WM_LBUTTONDOWN + WM_NCLBUTTONDOWN, static_cast<WPARAM>(nHit),
                      MAKELPARAM(pt.x, pt.y));
    }
    return 0;
}

LRESULT CTitleTip::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    if (m_wndToolTip.IsWindow())
        m_wndToolTip.DestroyWindow();
    // Also clears a handle whose window had already gone, when the call above is skipped.
    m_wndToolTip.m_hWnd = NULL;
    bHandled = FALSE;
    return 0;
}
