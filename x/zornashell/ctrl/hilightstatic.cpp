/*
 * Lights a static panel while the mouse is over it and sends its parent a command when it is
 * clicked. m_nState steers the painting: the mouse handlers move it between kNone and kHot and
 * leave kSelected alone, and each change is followed by an immediate redraw in which DoPaint picks
 * the fill. A created window and a subclassed one both pass through Init.
 */
#include "ctrl/hilightstatic.h"

#include "skingui/gdiplushlp.h"

namespace {

constexpr Gdiplus::REAL kCornerRadius = 8.0f;
const Gdiplus::ARGB kBorder = Gdiplus::Color::MakeARGB(255, 119, 177, 249);

}  // namespace

BOOL CHilightStatic::SubclassWindow(HWND hWnd)
{
    if (!CWindowImpl::SubclassWindow(hWnd))
        return FALSE;
    Init();
    return TRUE;
}

void CHilightStatic::Init()
{
    // Without SS_NOTIFY a static answers hit tests as transparent, and the mouse messages would go
    // to the parent.
    SetWindowLong(GWL_STYLE, static_cast<LONG>((GetStyle() & ~(WS_DISABLED | WS_GROUP)) | SS_NOTIFY));
}

void CHilightStatic::SetState(int nState)
{
    if (nState == m_nState)
        return;
    m_nState = nState;
    Redraw();
}

void CHilightStatic::Redraw()
{
    if (IsWindow())
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

LRESULT CHilightStatic::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    Init();
    return 1;
}

LRESULT CHilightStatic::OnForward(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // The parent's result has to go back: for the colour messages it is the background brush.
    return ::SendMessageW(GetParent(), uMsg, wParam, lParam);
}

LRESULT CHilightStatic::OnLButtonUp(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_nCommandId != -1)
        ::SendMessageW(GetParent(), WM_COMMAND, MAKEWPARAM(m_nCommandId, 0), 0);
    return 1;
}

LRESULT CHilightStatic::OnMouseMove(UINT, WPARAM, LPARAM, BOOL&)
{
    // A leave request is used up by one WM_MOUSELEAVE, so OnMouseLeave clears the flag and the
    // next move asks again.
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme = {sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, HOVER_DEFAULT};
        m_bTracking = ::TrackMouseEvent(&tme);
    }
    if (m_nState != kHot && m_nState != kSelected) {
        m_nState = kHot;
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    return DefWindowProc();
}

LRESULT CHilightStatic::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
{
    m_bTracking = FALSE;
    if (m_nState != kHot)
        return 1;
    // Passing onto a control lying on the panel sends a leave too: the panel stays lit while the
    // cursor is still over it.
    POINT pt = {};
    ::GetCursorPos(&pt);
    RECT rc = {};
    GetClientRect(&rc);
    ClientToScreen(&rc);
    const bool bStrictlyInside = pt.x > rc.left && pt.x < rc.right && pt.y > rc.top && pt.y < rc.bottom;
    if (!bStrictlyInside || GetParent() == nullptr) {
        m_nState = kNone;
        Redraw();
    }
    return 1;
}

void CHilightStatic::DoPaint(HDC hDC)
{
    ::SetBkMode(hDC, TRANSPARENT);
    if (m_nState == kNone)
        return;
    RECT rc = {};
    GetClientRect(&rc);
    Gdiplus::Graphics graphics(hDC);
    Gdiplus::GraphicsPath path;
    // Inset by one pixel to keep the border inside: a 100 by 40 client gives a 98 by 38 shape at
    // (1, 1).
    AddRoundRectToPath(path, static_cast<Gdiplus::REAL>(rc.left + 1), static_cast<Gdiplus::REAL>(rc.top + 1),
                       static_cast<Gdiplus::REAL>(rc.right - rc.left - 2),
                       static_cast<Gdiplus::REAL>(rc.bottom - rc.top - 2), kCornerRadius);
    Gdiplus::SolidBrush brush{Gdiplus::Color(m_nState == kSelected ? m_crSelected : m_crHot)};
    graphics.FillPath(&brush, &path);
    Gdiplus::Pen pen(Gdiplus::Color(kBorder), 1.0f);
    graphics.DrawPath(&pen, &path);
}
