/*
 * Draws a rounded push button itself and turns a mouse press and release into a BN_CLICKED command
 * for its parent. An existing control enters through SubclassWindow and a new one through
 * OnCreate; both reset the state and take over the window text as caption. The mouse handlers
 * change m_nPaintState and two flags and then invalidate, while DoPaint turns that state, the
 * focus and the enabled flag into a picture. Setters may be called before there is a window, since
 * they store the value and redraw if they can.
 */
#include "ctrl/normalbtn.h"

#include "errorcheck/errorcheck.h"
#include "skingui/gdiplushlp.h"
#include "skingui/paintdc.h"

#include <atlgdi.h>

namespace {

constexpr DWORD kHoverTimeMs = 30;
constexpr Gdiplus::REAL kThinPen = 1.0f;
constexpr Gdiplus::REAL kThickPen = 2.0f;

Gdiplus::Color SystemColor(int nIndex)
{
    Gdiplus::Color color;
    // Converts the byte order, as COLORREF and GDI+ store red and blue in opposite places, and
    // makes the colour opaque.
    color.SetFromCOLORREF(::GetSysColor(nIndex));
    return color;
}

}  // namespace

CNormalBtn::CNormalBtn()
    : m_crText(255, 0, 0, 0),
      m_crDisabledText(SystemColor(COLOR_GRAYTEXT)),
      m_crBorder(255, 168, 194, 224),
      m_crHotBorder(255, 140, 216, 105),
      m_crFace(255, 209, 237, 253),
      m_crDisabledFace(SystemColor(COLOR_BTNFACE)),
      m_crBk(255, 223, 239, 252)
{
}

void CNormalBtn::ResetState()
{
    ModifyStyle(0, BS_OWNERDRAW);
    ModifyStyleEx(0, WS_EX_WINDOWEDGE);
    // Cleared for each new window, because one object can serve several windows in turn, as the
    // buttons of a reused CMessageDlg do.
    m_nPaintState = kNormal;
    m_bMouseDown = FALSE;
    m_bTracking = FALSE;
}

BOOL CNormalBtn::SubclassWindow(HWND hWnd)
{
    if (!CWindowImpl::SubclassWindow(hWnd))
        return FALSE;
    ResetState();
    // Replaces a caption set earlier. From here on SetText changes the drawn caption and leaves
    // the control's window text as it is.
    GetWindowText(m_strCaption);
    return TRUE;
}

HWND CNormalBtn::Create(HWND hWndParent, const RECT& rect, UINT nId)
{
    return CWindowImpl::Create(hWndParent, rect, nullptr, 0, 0, nId);
}

LRESULT CNormalBtn::OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    ResetState();
    GetWindowText(m_strCaption);
    // The system button sets itself up as well.
    bHandled = FALSE;
    return 0;
}

void CNormalBtn::Redraw()
{
    // RDW_UPDATENOW paints before the call returns, so a setter's effect shows at once.
    if (IsWindow())
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CNormalBtn::SetFont(HFONT hFont)
{
    // Just the handle is stored, so the font must stay alive as long as the button draws with it.
    m_hFont = hFont;
    Redraw();
}

void CNormalBtn::SetText(LPCWSTR szText)
{
    m_strCaption = szText;
    Redraw();
}

void CNormalBtn::SetBkColor(Gdiplus::ARGB crBk)
{
    m_crBk = Gdiplus::Color(crBk);
    Redraw();
}

HFONT CNormalBtn::CaptionFont()
{
    // Asks the control for its font when none was set and remembers the answer for later paints
    // and measurements.
    if (m_hFont == nullptr && IsWindow())
        m_hFont = GetFont();
    return m_hFont;
}

BOOL CNormalBtn::GetTextExtent(SIZE* pSize)
{
    *pSize = SIZE{0, 0};
    ASSERT(IsWindow());
    if (!IsWindow())
        return FALSE;
    // Uses the same font as DoPaint, so a width derived from this extent fits the drawn caption.
    WTL::CClientDC dc(m_hWnd);
    SKINGUI::CSelectedFont font(dc, CaptionFont());
    return ::GetTextExtentPoint32W(dc, m_strCaption, m_strCaption.GetLength(), pSize);
}

SIZE CNormalBtn::GetTextExtent()
{
    SIZE size = {};
    GetTextExtent(&size);
    return size;
}

LRESULT CNormalBtn::OnMouseMove(UINT, WPARAM, LPARAM, BOOL&)
{
    // Acts on the first move after entry. Later moves find m_bTracking set and neither repaint nor
    // ask for tracking again, and a held button keeps its pressed look.
    if (!m_bMouseDown && !m_bTracking) {
        m_bTracking = TRUE;
        m_nPaintState = kHot;
        Invalidate();
        TRACKMOUSEEVENT tme = {sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, m_hWnd, kHoverTimeMs};
        ::TrackMouseEvent(&tme);
    }
    return 1;
}

LRESULT CNormalBtn::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
{
    m_nPaintState = kNormal;
    m_bMouseDown = FALSE;
    // The leave request is used up once it has fired; clearing the flag lets the next move ask for
    // it again.
    m_bTracking = FALSE;
    Invalidate();
    return 1;
}

LRESULT CNormalBtn::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&)
{
    SetFocus();
    // With the capture, the release arrives here even when the pointer has left the button.
    SetCapture();
    m_nPaintState = kPressed;
    m_bMouseDown = TRUE;
    Invalidate();
    return 1;
}

LRESULT CNormalBtn::OnLButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // A release without the capture belongs to a press made elsewhere or one that lost the
    // capture, so it is no click.
    if (::GetCapture() != m_hWnd)
        return 1;
    ::ReleaseCapture();
    m_nPaintState = kNormal;
    m_bMouseDown = FALSE;
    Invalidate();
    RECT rcClient = {};
    GetClientRect(&rcClient);
    // Signed, because a release left of or above the button has negative coordinates.
    const POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (::PtInRect(&rcClient, pt)) {
        // The parent may destroy the button while it handles the command: nothing of the object
        // is touched afterwards.
        ::SendMessageW(GetParent(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED),
                       reinterpret_cast<LPARAM>(m_hWnd));
    } else {
        // Lets the next move turn the button hot again. After a click inside, the flag keeps its
        // value, so a tracked button stays in its normal look until the pointer leaves.
        m_bTracking = FALSE;
    }
    return 1;
}

LRESULT CNormalBtn::OnSetCursor(UINT, WPARAM, LPARAM, BOOL&)
{
    static const HCURSOR hHand = ::LoadCursorW(nullptr, IDC_HAND);
    ::SetCursor(hHand);
    // A nonzero result stops further processing that would set the cursor again.
    return 1;
}

LRESULT CNormalBtn::OnInvalidate(UINT, WPARAM, LPARAM, BOOL&)
{
    Invalidate();
    return 1;
}

LRESULT CNormalBtn::OnSetFocus(UINT, WPARAM, LPARAM, BOOL&)
{
    Invalidate();
    return 0;
}

void CNormalBtn::DoPaint(HDC hDC)
{
    RECT rc = {};
    GetClientRect(&rc);
    ::SetBkMode(hDC, TRANSPARENT);
    if (!IsTransparent()) {
        WTL::CBrush brush(::CreateSolidBrush(m_crBk.ToCOLORREF()));
        ::FillRect(hDC, &rc, brush);
    }
    const auto x = static_cast<Gdiplus::REAL>(rc.left);
    const auto y = static_cast<Gdiplus::REAL>(rc.top);
    const auto w = static_cast<Gdiplus::REAL>(rc.right - rc.left);
    const auto h = static_cast<Gdiplus::REAL>(rc.bottom - rc.top);
    const bool bDisabled = !IsWindowEnabled();
    {
        Gdiplus::Graphics graphics(hDC);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);

        Gdiplus::GraphicsPath outline;
        const Gdiplus::Color* pBorder = &m_crBorder;
        Gdiplus::REAL fPen = kThinPen;
        // The order decides which look wins: disabled, hot, pressed, focused, then plain. So a hot
        // button shows the hot border even when it has the focus.
        if (bDisabled) {
            AddInnerRoundRectToPath(outline, x, y, w, h, m_fRadius);
        } else if (m_nPaintState == kHot) {
            pBorder = &m_crHotBorder;
            fPen = kThickPen;
            AddInnerRoundRectToPath(outline, x + 1, y + 1, w - 2, h - 2, m_fRadius);
        } else if (m_nPaintState == kPressed) {
            pBorder = &m_crHotBorder;
            fPen = kThickPen;
            // For a 75 by 22 button this passes 2, 2, 72, 19, against 1, 1, 73, 20 when hot: the
            // left and top edges move in by one while right and bottom stay at 74 and 21.
            AddInnerRoundRectToPath(outline, x + 2, y + 2, w - 3, h - 3, m_fRadius);
        } else if (::GetFocus() == m_hWnd) {
            fPen = kThickPen;
            AddInnerRoundRectToPath(outline, x + 1, y + 1, w - 2, h - 2, m_fRadius);
        } else {
            AddInnerRoundRectToPath(outline, x, y, w, h, m_fRadius);
        }
        Gdiplus::Pen pen(*pBorder, fPen);
        graphics.DrawPath(&pen, &outline);

        Gdiplus::GraphicsPath face;
        // Filled after the border is drawn and inset by 2 on each side, 71 by 18 for a 75 by 22
        // button.
        AddInnerRoundRectToPath(face, x + 2, y + 2, w - 4, h - 4, m_fRadius);
        if (bDisabled) {
            Gdiplus::SolidBrush brush(m_crDisabledFace);
            graphics.FillPath(&brush, &face);
        } else if (m_nPaintState == kPressed) {
            // The flat colour in place of the gradient sets the pressed look apart from the hot
            // one.
            Gdiplus::SolidBrush brush(m_crFace);
            graphics.FillPath(&brush, &face);
        } else {
            Gdiplus::LinearGradientBrush brush(Gdiplus::RectF(x, y, w, h), Gdiplus::Color(255, 255, 255, 255), m_crFace,
                                               Gdiplus::LinearGradientModeVertical);
            graphics.FillPath(&brush, &face);
        }
    }
    // The caption comes last, with plain GDI, after the block above has ended the GDI+ object on
    // this DC.
    SKINGUI::CSelectedFont font(hDC, CaptionFont());
    ::SetTextColor(hDC, (bDisabled ? m_crDisabledText : m_crText).ToCOLORREF());
    ::DrawTextW(hDC, m_strCaption, m_strCaption.GetLength(), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}
