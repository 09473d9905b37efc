/*
 * Turns mouse messages into one of three hover states and paints the button from that state. The
 * mouse handlers change m_nHoverState and m_bPressed and then invalidate; DoPaint later reads the
 * state, together with the enabled flag of the window, to choose the shape, icon and title colour.
 * TrackMouseEvent supplies the leave message that ends a hover, and the mouse capture brings the
 * release back even when it happens outside the button. Setters may run before the window exists,
 * since they then only store their values.
 */
#include "ctrl/coolbutton.h"

#include "skingui/gdiplushlp.h"

#include <windowsx.h>

namespace {

// The hover time asked of TrackMouseEvent.
constexpr DWORD kHoverMs = 30;
// A description wider than the room for it: wrapped at words, and inside words where a word is
// wider than the room (as an edit control does).
constexpr UINT kWrapFormat = DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;

// Loaded once and kept. It is a shared system cursor, so it must not be destroyed.
HCURSOR HandCursor()
{
    static const HCURSOR s_hCursor = ::LoadCursorW(nullptr, IDC_HAND);
    return s_hCursor;
}

// A COLORREF has no alpha, so the alpha of a background or text colour has no effect.
COLORREF ToColorRef(const Gdiplus::Color& color)
{
    return RGB(color.GetR(), color.GetG(), color.GetB());
}

Gdiplus::Bitmap* Loaded(const CGdiPlusBitmapResource& image)
{
    return image.GetBitmap();
}

}  // namespace

CCoolButton::CCoolButton()
{
    m_crBk.SetFromCOLORREF(::GetSysColor(COLOR_BTNFACE));
}

// Does not repaint: new pictures show at the next paint. With a disabled id of 0, a disabled
// picture loaded earlier stays.
void CCoolButton::SetImages(UINT nImageId, UINT nDisabledImageId)
{
    m_Image.LoadByName(MAKEINTRESOURCEW(nImageId), RT_RCDATA);
    if (nDisabledImageId != 0)
        m_DisabledImage.LoadByName(MAKEINTRESOURCEW(nDisabledImageId), RT_RCDATA);
}

// Both texts are copied, and a null pointer gives an empty text.
void CCoolButton::SetText(LPCWSTR szTitle, LPCWSTR szDescription)
{
    m_strTitle = szTitle;
    m_strDescription = szDescription;
    Redraw();
}

// Only the handles are kept, so the fonts must live as long as the button paints with them. A null
// handle falls back to the window's own font.
void CCoolButton::SetFonts(HFONT hTitleFont, HFONT hDescriptionFont)
{
    m_hTitleFont = hTitleFont;
    m_hDescriptionFont = hDescriptionFont;
    Redraw();
}

void CCoolButton::SetBkColor(Gdiplus::Color color)
{
    m_crBk = color;
    Redraw();
}

void CCoolButton::SetCornerRadius(float fRadius)
{
    m_fRadius = fRadius;
    Redraw();
}

void CCoolButton::SetTitleColors(Gdiplus::Color title, Gdiplus::Color description)
{
    m_crTitle = title;
    m_crDescription = description;
    Redraw();
}

void CCoolButton::SetHoverColors(Gdiplus::Color hover1, Gdiplus::Color hover2)
{
    m_crHover1 = hover1;
    m_crHover2 = hover2;
    Redraw();
}

CCoolButton& CCoolButton::SetImageMargin(int nMargin)
{
    m_nImageMargin = nMargin;
    return *this;
}

// Stores the distances without a repaint; they count from the next paint on.
void CCoolButton::SetTextGaps(int nTextGap, int nLineGap)
{
    m_nTextGap = nTextGap;
    m_nLineGap = nLineGap;
}

// Paints before returning, unlike InvalidateErase, which leaves the work to the next WM_PAINT so
// that several mouse moves can share one paint.
void CCoolButton::Redraw()
{
    if (IsWindow())
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CCoolButton::InvalidateErase()
{
    Invalidate(TRUE);
}

LRESULT CCoolButton::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    // A button created disabled becomes enabled here, so an owner that wants it disabled must do
    // that after creation.
    ModifyStyle(WS_DISABLED, 0);
    ModifyStyleEx(0, WS_EX_WINDOWEDGE);
    return 1;
}

LRESULT CCoolButton::OnMouseMove(UINT, WPARAM, LPARAM, BOOL&)
{
    // A move during a press must not turn the pressed look back into the hot one.
    if (m_bPressed)
        return 0;
    // One request yields one leave message, so tracking is asked for once per visit and again
    // after OnMouseLeave clears the flag. If the request fails, the flag stays FALSE and the next
    // move tries again.
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme = {sizeof(tme), TME_HOVER | TME_LEAVE, m_hWnd, kHoverMs};
        m_bTracking = ::TrackMouseEvent(&tme);
    }
    m_nHoverState = kHot;
    InvalidateErase();
    return 0;
}

LRESULT CCoolButton::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
{
    // With the press dropped here, a later release is not a click.
    m_bPressed = FALSE;
    m_bTracking = FALSE;
    m_nHoverState = kNormal;
    InvalidateErase();
    return 0;
}

LRESULT CCoolButton::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&)
{
    m_nHoverState = kPressed;
    m_bPressed = TRUE;
    SetCapture();
    InvalidateErase();
    return 0;
}

LRESULT CCoolButton::OnLButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // Read before the flag is cleared. The flag must be FALSE before ReleaseCapture, which sends
    // WM_CAPTURECHANGED at once: OnCaptureChanged then finds no press to cancel.
    const BOOL bClick = m_bPressed;
    m_bPressed = FALSE;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    RECT rc = {};
    GetClientRect(&rc);
    const POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // PtInRect leaves out the right and bottom edges: in a button 200 pixels wide, x = 199 is
    // inside and x = 200 is not.
    const BOOL bInside = ::PtInRect(&rc, pt);
    m_nHoverState = bInside ? kHot : kNormal;
    InvalidateErase();
    // Only a press that started here and ends here is a click.
    if (bClick && bInside)
        GetParent().SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), reinterpret_cast<LPARAM>(m_hWnd));
    return 0;
}

LRESULT CCoolButton::OnCaptureChanged(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // Another window took the capture during a press, so the release may not arrive here; the
    // press ends without a click.
    if (reinterpret_cast<HWND>(lParam) != m_hWnd && m_bPressed) {
        m_bPressed = FALSE;
        m_nHoverState = kNormal;
        InvalidateErase();
    }
    return 0;
}

LRESULT CCoolButton::OnSetCursor(UINT, WPARAM, LPARAM, BOOL&)
{
    const HCURSOR hCursor = HandCursor();
    if (hCursor == nullptr)
        return 0;
    ::SetCursor(hCursor);
    return 1;
}

LRESULT CCoolButton::OnEnable(UINT, WPARAM, LPARAM, BOOL&)
{
    // DoPaint asks IsWindowEnabled, which already gives the new state when WM_ENABLE arrives.
    InvalidateErase();
    return 0;
}

// An empty text measures 0 x 0, so a missing description adds no height of its own. The font is
// chosen as in DoPaint's drawText, so that the measured size fits what is drawn.
SIZE CCoolButton::MeasureText(HDC hDC, const CString& strText, HFONT hFont, int nWrapWidth) const
{
    SIZE size = {0, 0};
    if (strText.IsEmpty())
        return size;
    const HFONT hUse = hFont != nullptr ? hFont : reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
    const HGDIOBJ hOld = hUse != nullptr ? ::SelectObject(hDC, hUse) : nullptr;
    if (nWrapWidth > 0) {
        // DT_CALCRECT draws nothing and adjusts the rectangle; as it starts at 0, 0, its right and
        // bottom are the size.
        RECT rc = {0, 0, nWrapWidth, 0};
        ::DrawTextW(hDC, strText, strText.GetLength(), &rc, kWrapFormat | DT_CALCRECT);
        size = SIZE{rc.right, rc.bottom};
    } else {
        ::GetTextExtentPoint32W(hDC, strText, strText.GetLength(), &size);
    }
    if (hOld != nullptr)
        ::SelectObject(hDC, hOld);
    return size;
}

void CCoolButton::DoPaint(HDC hDC)
{
    RECT rc = {};
    GetClientRect(&rc);
    const int cx = rc.right - rc.left;
    const int cy = rc.bottom - rc.top;
    {
        WTL::CBrush brush(::CreateSolidBrush(ToColorRef(m_crBk)));
        ::FillRect(hDC, &rc, brush);
    }
    ::SetBkMode(hDC, TRANSPARENT);
    const BOOL bEnabled = IsWindowEnabled();
    {
        // The block ends the Graphics object before GDI draws the texts on the same DC.
        Gdiplus::Graphics graphics(hDC);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        if (bEnabled && m_nHoverState == kHot) {
            Gdiplus::GraphicsPath path;
            AddInnerRoundRectToPath(path, 0, 0, static_cast<Gdiplus::REAL>(cx), static_cast<Gdiplus::REAL>(cy), m_fRadius);
            Gdiplus::Pen pen(m_crBorder, 1);
            graphics.DrawPath(&pen, &path);
            // A gradient needs two different points, hence at least 1 for the height.
            // SetInterpolationColors replaces both colours given here: m_crHover1 at top and
            // bottom, m_crHover2 in the middle.
            Gdiplus::LinearGradientBrush brush(Gdiplus::Point(0, 0), Gdiplus::Point(0, cy > 0 ? cy : 1), m_crHover1,
                                               m_crHover1);
            Gdiplus::Color colors[] = {m_crHover1, m_crHover2, m_crHover1};
            Gdiplus::REAL positions[] = {0.0f, 0.5f, 1.0f};
            brush.SetInterpolationColors(colors, positions, 3);
            graphics.FillPath(&brush, &path);
        } else if (bEnabled && m_nHoverState == kPressed) {
            Gdiplus::GraphicsPath path;
            // One pixel in from each side, to leave room for the 2 pixel pen: 200 x 60 becomes 198
            // x 58 at (1, 1).
            AddInnerRoundRectToPath(path, 1, 1, static_cast<Gdiplus::REAL>(cx - 2), static_cast<Gdiplus::REAL>(cy - 2),
                                    m_fRadius);
            Gdiplus::Pen pen(m_crBorder, 2);
            graphics.DrawPath(&pen, &path);
            Gdiplus::LinearGradientBrush brush(Gdiplus::Point(0, 0), Gdiplus::Point(0, cy > 0 ? cy : 1), m_crBorder,
                                               m_crHover2);
            graphics.FillPath(&brush, &path);
        }
        // Without a disabled picture, a disabled button keeps the normal one.
        Gdiplus::Bitmap* pIcon = !bEnabled && Loaded(m_DisabledImage) ? Loaded(m_DisabledImage) : Loaded(m_Image);
        if (pIcon != nullptr) {
            const INT h = static_cast<INT>(pIcon->GetHeight());
            graphics.DrawImage(pIcon, m_nImageMargin, (cy - h) / 2, static_cast<INT>(pIcon->GetWidth()), h);
        }
    }
    // The normal picture sets the width even while the button is disabled, so the texts do not
    // shift when it is enabled or disabled.
    Gdiplus::Bitmap* pWidthImage = Loaded(m_Image) ? Loaded(m_Image) : Loaded(m_DisabledImage);
    const int nIconWidth = pWidthImage != nullptr ? static_cast<int>(pWidthImage->GetWidth()) : 0;
    const SIZE sizeTitle = MeasureText(hDC, m_strTitle, m_hTitleFont);
    SIZE sizeDescription = MeasureText(hDC, m_strDescription, m_hDescriptionFont);
    // An icon 48 wide with margin and gap of 10 puts the texts at x = 68.
    const int x = nIconWidth + m_nImageMargin + m_nTextGap;
    // A description too long for the room right of the icon is wrapped there (between characters
    // too: Japanese has no spaces), and its lines are centred with the title as one block.
    UINT uDescriptionFormat = DT_SINGLELINE | DT_VCENTER;
    const int cxRoom = cx - x;
    if (cxRoom > 0 && sizeDescription.cx > cxRoom) {
        uDescriptionFormat = kWrapFormat;
        sizeDescription = MeasureText(hDC, m_strDescription, m_hDescriptionFont, cxRoom);
    }
    // With cy = 80, a title 20 high, a description 15 high and a gap of 5, y is 20 and the
    // description starts at 45, leaving 20 below it.
    const int y = (cy - sizeTitle.cy - sizeDescription.cy - m_nLineGap) / 2;
    const HFONT hWindowFont = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
    auto drawText = [&](const CString& strText, HFONT hFont, const Gdiplus::Color& color, RECT rcText, UINT uFormat) {
        const HFONT hUse = hFont != nullptr ? hFont : hWindowFont;
        const HGDIOBJ hOld = hUse != nullptr ? ::SelectObject(hDC, hUse) : nullptr;
        ::SetTextColor(hDC, ToColorRef(color));
        ::DrawTextW(hDC, strText, strText.GetLength(), &rcText, uFormat);
        // The DC belongs to the caller, so its font is put back.
        if (hOld != nullptr)
            ::SelectObject(hDC, hOld);
    };
    drawText(m_strTitle, m_hTitleFont, bEnabled ? m_crTitle : m_crDisabledTitle,
             RECT{x, y, x + sizeTitle.cx, y + sizeTitle.cy}, DT_SINGLELINE | DT_VCENTER);
    if (!m_strDescription.IsEmpty()) {
        const int y2 = y + sizeTitle.cy + m_nLineGap;
        drawText(m_strDescription, m_hDescriptionFont, m_crDescription,
                 RECT{x, y2, x + sizeDescription.cx, y2 + sizeDescription.cy}, uDescriptionFormat);
    }
}
