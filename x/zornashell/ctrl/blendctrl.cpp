/*
 * Implements the message tip, the picture list, and the click, radio-group and panel-painting
 * helpers that the control templates call. In the tip, SetText stores the mark-up, SizeToText
 * measures it and resizes the window, and OnPaint draws it inside the same margin; the mouse
 * handlers then ask m_drawer which link lies under the pointer. The button helpers work through
 * window handles and messages, not C++ objects, because a parent may destroy the button while it
 * handles a click.
 */
#include "ctrl/blendctrl.h"

#include "errorcheck/errorcheck.h"
#include "skingui/gdiplushlp.h"
#include "skingui/paintdc.h"

#include <atlgdi.h>

#include <algorithm>


namespace WTL {
namespace Blend {

HWND CMsgTipCtrl::Create(HWND hWndOwner)
{
    HWND hWnd = CWindowImpl::Create(hWndOwner, nullptr, nullptr, WS_POPUP, WS_EX_TOOLWINDOW);
    if (hWnd == nullptr)
        return nullptr;
    if (m_hCursor == nullptr)
        m_hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // Measuring needs a window's device context, so text set before this point was just stored and
    // is sized now.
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

void CMsgTipCtrl::PlaceInCorner(HWND hWnd, int nRight, int nBottom)
{
    RECT rcClient = {};
    ::GetClientRect(hWnd, &rcClient);
    ::MapWindowPoints(hWnd, nullptr, reinterpret_cast<POINT*>(&rcClient), 2);
    RECT rcTip = {};
    GetWindowRect(&rcTip);
    // Both rectangles are in screen coordinates, as a popup's position must be. With the client
    // area ending at 800, 600, a tip of 200 by 50 and offsets of 10, the tip goes to 590, 540.
    SetWindowPos(nullptr, rcClient.right - (rcTip.right - rcTip.left) - nRight,
                 rcClient.bottom - (rcTip.bottom - rcTip.top) - nBottom, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMsgTipCtrl::SizeToText()
{
    if (!IsWindow())
        return;
    WTL::CClientDC dc(m_hWnd);
    // The popup has no border or caption, so its window size is its client size: text of 100 by 20
    // with a margin of 8 needs 116 by 36.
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
        // The inner block destroys the Graphics object before the drawer uses the same device
        // context, since GDI+ may hold back output until then.
        Gdiplus::Graphics graphics(hDC);
        Gdiplus::SolidBrush brush{Gdiplus::Color(m_crBk)};
        graphics.FillRectangle(&brush, static_cast<INT>(rc.left), static_cast<INT>(rc.top),
                               static_cast<INT>(rc.right - rc.left), static_cast<INT>(rc.bottom - rc.top));
        Gdiplus::Pen pen(Gdiplus::Color(m_crFrame), 1.0f);
        // DrawRectangle also draws the far edges: in a client area 116 wide, a width of 115 puts
        // the right line on column 115, the last visible one.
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
            // A tracking request is used up by one WM_MOUSELEAVE, so it is made again when the
            // pointer comes onto a link.
            TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
            ::TrackMouseEvent(&tme);
        }
    }
    // Lets the message go on to default processing.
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


int CGdiplusImageList::Add(LPCWSTR pszName, LPCWSTR pszType, HMODULE hModule)
{
    // Deleted here if loading fails; once appended it belongs to the list, and RemoveAll deletes
    // it.
    auto* pImage = new CGdiPlusBitmapResource;
    if (!pImage->LoadByName(pszName, pszType, hModule)) {
        delete pImage;
        return 0;
    }
    m_vecImages.push_back(pImage);
    return static_cast<int>(m_vecImages.size()) - 1;
}

CGdiPlusBitmapResource* CGdiplusImageList::GetImage(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetImageCount() ? m_vecImages[nIndex] : nullptr;
}

void CGdiplusImageList::RemoveAll()
{
    // Pointers handed out earlier by GetImage are invalid after this.
    for (CGdiPlusBitmapResource* pImage : m_vecImages)
        delete pImage;
    m_vecImages.clear();
}

int ChooseStateIndex(int nNormal, int nPressed, int nHot, int nDisabled, BOOL bHot, BOOL bFocus, BOOL bPressed,
                     BOOL bDisabled)
{
    int nIndex = -1;
    if (bDisabled)
        nIndex = nDisabled;
    else if (bPressed)
        nIndex = nPressed;
    else if (bHot || bFocus)
        nIndex = nHot;
    // The fallback goes straight to the normal picture, not to the next state. With normal 0,
    // pressed -1 and hot 2, a button both pressed and hot shows 0.
    return nIndex == -1 ? nNormal : nIndex;
}

namespace detail {

// SendMessageW returns after the parent's handler has run, so hWnd may no longer be a window by
// then.
void NotifyClicked(HWND hWnd)
{
    ::SendMessageW(::GetParent(hWnd), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(hWnd), BN_CLICKED),
                   reinterpret_cast<LPARAM>(hWnd));
}

void CustomButtonClick(HWND hWnd, LPARAM lParam)
{
    RECT rc = {};
    ::GetClientRect(hWnd, &rc);
    // With the mouse captured, the release can lie left of or above the button: a low word of
    // 0xFFFB has to be read as -5.
    const POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (!::PtInRect(&rc, pt))
        return;
    // The check state changes before the parent is notified, so a handler that asks for it gets
    // the new value.
    const LRESULT lCheck = ::SendMessageW(hWnd, BM_GETCHECK, 0, 0);
    ::SendMessageW(hWnd, BM_SETCHECK, lCheck == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED, 0);
    NotifyClicked(hWnd);
}

void CustomButtonUncheckGroup(HWND hWnd)
{
    const HWND hwndParent = ::GetParent(hWnd);
    ASSERT(hwndParent);
    if (hwndParent == nullptr)
        return;
    // The walk stops where it began; a control met a second time (a group that does not lead back
    // to this button, such as one whose hidden or disabled items the iteration skips) stops it too.
    std::vector<HWND> vecSeen;
    for (HWND hNext = ::GetNextDlgGroupItem(hwndParent, hWnd, FALSE); hNext != nullptr && hNext != hWnd;
         hNext = ::GetNextDlgGroupItem(hwndParent, hNext, FALSE)) {
        if (std::find(vecSeen.begin(), vecSeen.end(), hNext) != vecSeen.end())
            break;
        // Sending BST_UNCHECKED does not start another group walk in a button that uses
        // OnSetCheck, because that handler walks the group just for BST_CHECKED.
        vecSeen.push_back(hNext);
        ::SendMessageW(hNext, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

}  // namespace detail

void PaintPanel(HDC hDC, const RECT& rc, BOOL bRounded, Gdiplus::REAL fRadius, BOOL bFill, COLORREF crFill, BOOL bBorder,
                COLORREF crBorder)
{
    Gdiplus::Graphics graphics(hDC);
    // Fill and frame use this one path, so both follow the same outline.
    Gdiplus::GraphicsPath path;
    if (bRounded)
        AddRoundRectToPath(path, rc, fRadius);
    else
        path.AddRectangle(Gdiplus::Rect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top));
    if (bFill) {
        Gdiplus::Color color;
        // A COLORREF keeps red in its lowest byte and has no alpha: RGB(255, 0, 0) is 0x000000FF
        // and becomes the opaque 0xFFFF0000.
        color.SetFromCOLORREF(crFill);
        Gdiplus::SolidBrush brush(color);
        graphics.FillPath(&brush, &path);
    }
    // The frame is drawn after the fill, which would otherwise cover its inner part.
    if (bBorder) {
        Gdiplus::Color color;
        color.SetFromCOLORREF(crBorder);
        Gdiplus::Pen pen(color, 1.0f);
        graphics.DrawPath(&pen, &path);
    }
}

}  // namespace Blend
}  // namespace WTL
