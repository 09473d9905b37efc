#include "ctrl/blendctrl.h"

#include "errorcheck/errorcheck.h"
#include "skingui/paintdc.h"

#include <atlgdi.h>


namespace WTL {
namespace Blend {

HWND CMsgTipCtrl::Create(HWND hWndOwner)
{
    HWND hWnd = CWindowImpl::Create(hWndOwner, nullptr, nullptr, WS_POPUP, WS_EX_TOOLWINDOW);
    if (hWnd == nullptr)
        return nullptr;
    if (m_hCursor == nullptr)
        m_hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    if (!m_strText.IsEmpty())
        SizeToText();
    return hWnd;
}

int CMsgTipCtrl::SetMargin(int margin)
{
    ASSERT(margin>=0);
    m_nMargin = margin;
    return 0;
}

BOOL CMsgTipCtrl::SetText(LPCWSTR szMarkup)
{
    m_strText = szMarkup != nullptr ? szMarkup : L"";
    if (!IsWindow())
        return FALSE;
    SizeToText();
    return RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CMsgTipCtrl::SizeToText()
{
    if (!IsWindow())
        return;
    WTL::CClientDC dc(m_hWnd);
    const SIZE size = m_drawer.MeasureMarkup(dc, m_strText);
    // Never activated: the tip must not take the focus from the window it explains.
    SetWindowPos(nullptr, 0, 0, size.cx + 2 * m_nMargin, size.cy + 2 * m_nMargin,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CMsgTipCtrl::OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    SKINGUI::CWParamPaintDC hDC(m_hWnd, wParam);
    RECT rc = {};
    GetClientRect(&rc);
    {
        Gdiplus::Graphics graphics(hDC);
        Gdiplus::SolidBrush brush{Gdiplus::Color(m_crBk)};
        graphics.FillRectangle(&brush, static_cast<INT>(rc.left), static_cast<INT>(rc.top),
                               static_cast<INT>(rc.right - rc.left), static_cast<INT>(rc.bottom - rc.top));
        Gdiplus::Pen pen(Gdiplus::Color(m_crFrame), 1.0f);
        graphics.DrawRectangle(&pen, static_cast<INT>(rc.left), static_cast<INT>(rc.top),
                               static_cast<INT>(rc.right - rc.left - 1), static_cast<INT>(rc.bottom - rc.top - 1));
    }
    m_drawer.DrawMarkup(hDC, m_strText, {m_nMargin, m_nMargin});
    return 0;
}

namespace {

// The client point of a mouse message (signed coordinates).
POINT PointOf(LPARAM lParam) { return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

}  // namespace

LRESULT CMsgTipCtrl::OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    const POINT pt = PointOf(lParam);
    const int nLink = m_drawer.HitTestLink(pt);
    ::SetCursor(nLink < 0 ? m_hCursor : m_drawer.GetLinkCursor());
    if (m_drawer.SetHoverLink(nLink)) {
        Invalidate(FALSE);
        if (nLink >= 0) {
            TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
            ::TrackMouseEvent(&tme);
        }
    }
    bHandled = FALSE;
    return 0;
}

LRESULT CMsgTipCtrl::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    if (m_drawer.SetHoverLink(-1))
        Invalidate(FALSE);
    bHandled = FALSE;
    return 0;
}

LRESULT CMsgTipCtrl::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // The link's message may make the owner destroy the tip: nothing is touched afterwards.
    m_drawer.OpenLinkAt(PointOf(lParam));
    return 0;
}

}  // namespace Blend
}  // namespace WTL
