/*
 * Shows the sync engine's state as two bars with texts, a status line, a pause button and a link.
 * A state report enters through OnStateChanged, which sets the label's modes and texts and the
 * other controls; the label then repaints from those values while its timer moves the highlight.
 * Clicks go the other way: OnCommand reads the link's and the status line's current texts to
 * choose a target, so those texts double as state. A clicked pause button stays disabled until
 * EnablePause is reached through a report, a failed reply or a timer. Layout works from the
 * children's current sizes, so OnCreate sizes them first.
 */
#include "bridge/syncpanel.h"

#include "bridge/bridgestrings.h"
#include "bridge/panelpaint.h"
#include "dlg/mainwndmsg.h"
#include "uitheme/uitheme.h"
#include "zornahelper/zornahelper.h"
#include "zornashell_hlp.h"

using namespace bridgeres;

namespace {

// Share of the label's width that the highlight moves per tick: a full crossing takes about twenty
// ticks.
constexpr float kPhaseStep = 0.05f;
constexpr int kPauseSize = 20;
constexpr COLORREF kPauseBk = RGB(240, 248, 254);
constexpr COLORREF kFallbackBrush = RGB(253, 254, 255);
// The status line is sized once, for this many wide characters, and not again for each text; a
// longer text does not fit.
constexpr int kStatusWidthChars = 11;

HBRUSH NullBrush()
{
    // A stock object belongs to the system and needs no deleting, so one handle can serve for
    // good.
    static const HBRUSH s_hBrush = static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    return s_hBrush;
}

// Wraps to exactly 0, which OnTimer relies on to see the end of a sweep: 0.98 becomes 1.03 and so
// 0.
float StepForward(float f)
{
    f += kPhaseStep;
    return f > 1.0f ? 0.0f : f;
}

// The mirror of StepForward: 0.03 becomes -0.02 and so exactly 1.
float StepBackward(float f)
{
    f -= kPhaseStep;
    return f < 0.0f ? 1.0f : f;
}

COLORREF ToColorRef(const Gdiplus::Color& color) { return RGB(color.GetR(), color.GetG(), color.GetB()); }

}  // namespace

// ---- The label ----

void CSyncLabel::InvalidateNoErase()
{
    // The setters may run before the window exists. The value is then just kept, and the first
    // paint uses it.
    if (IsWindow())
        Invalidate(FALSE);
}

// Erases and paints before it returns, where InvalidateNoErase leaves the painting to a later
// WM_PAINT. It serves the setters that show or hide the picture or shift the bars and texts.
void CSyncLabel::RedrawNow()
{
    if (IsWindow())
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CSyncLabel::SetUploadText(LPCWSTR szText)
{
    // State reports can repeat the same text; an unchanged one costs no repaint.
    if (m_strUpload == szText)
        return;
    m_strUpload = szText;
    InvalidateNoErase();
}

void CSyncLabel::SetDownloadText(LPCWSTR szText)
{
    if (m_strDownload == szText)
        return;
    m_strDownload = szText;
    InvalidateNoErase();
}

void CSyncLabel::SetUploadMode(int nMode)
{
    if (m_nUploadMode == nMode)
        return;
    m_nUploadMode = nMode;
    // Must follow the assignment, because the timer's need is worked out from both stored modes.
    UpdateAnimationTimer();
    InvalidateNoErase();
}

void CSyncLabel::SetDownloadMode(int nMode)
{
    if (m_nDownloadMode == nMode)
        return;
    m_nDownloadMode = nMode;
    UpdateAnimationTimer();
    InvalidateNoErase();
}

void CSyncLabel::SetWarning(BOOL bWarning)
{
    if (m_bWarning == bWarning)
        return;
    m_bWarning = bWarning;
    RedrawNow();
}

void CSyncLabel::SetSideInset(int nPixels)
{
    m_nSideInset = nPixels;
    RedrawNow();
}

void CSyncLabel::SetOuterInset(int nPixels)
{
    m_nOuterInset = nPixels;
    RedrawNow();
}

void CSyncLabel::SetGap(int nPixels)
{
    m_nGap = nPixels;
    RedrawNow();
}

void CSyncLabel::LoadWarningImage(UINT nId, LPCWSTR pszType)
{
    m_WarningImage.LoadByName(MAKEINTRESOURCEW(nId), pszType);
}

LRESULT CSyncLabel::OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    bHandled = FALSE;
    m_bAnimationTimer = FALSE;
    // A mode set before the window existed could not start the timer, so that is made up for here.
    UpdateAnimationTimer();
    return 0;
}

// The timer runs only while a bar moves: still bars would wake the idle program ten times a second
// for nothing.
void CSyncLabel::UpdateAnimationTimer()
{
    if (!IsWindow())
        return;
    const BOOL bMoving = m_nUploadMode != kStill || m_nDownloadMode != kStill;
    // The flag takes SetTimer's outcome: after a failure it stays FALSE and the next mode change
    // tries again.
    if (bMoving && !m_bAnimationTimer)
        m_bAnimationTimer = SetTimer(kAnimationTimer, kAnimationMs) != 0;
    else if (!bMoving && m_bAnimationTimer) {
        KillTimer(kAnimationTimer);
        m_bAnimationTimer = FALSE;
    }
}

LRESULT CSyncLabel::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    KillTimer(kAnimationTimer);
    m_bAnimationTimer = FALSE;
    bHandled = FALSE;
    return 0;
}

LRESULT CSyncLabel::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    if (wParam != kAnimationTimer)
        return 0;
    // Arrows win over a sweep. Both phases move even if only one bar has arrows, because FillBar
    // ignores the phase of a still bar. The upper highlight runs to the right and the lower one to
    // the left.
    if (m_nUploadMode == kArrows || m_nDownloadMode == kArrows) {
        m_fUploadPhase = StepForward(m_fUploadPhase);
        m_fDownloadPhase = StepBackward(m_fDownloadPhase);
        InvalidateNoErase();
    } else if (m_nUploadMode == kSweep || m_nDownloadMode == kSweep) {
        // Once along the upper bar, then once back along the lower one.
        if (m_bySweepUp) {
            m_fUploadPhase = StepForward(m_fUploadPhase);
            InvalidateNoErase();
            // The exact comparison works because StepForward gives 0 only when it wraps. From the
            // next tick on the lower phase moves instead.
            if (m_fUploadPhase == 0.0f)
                m_bySweepUp = 0;
        } else {
            m_fDownloadPhase = StepBackward(m_fDownloadPhase);
            InvalidateNoErase();
            // StepBackward likewise gives exactly 1 only on wrapping, which hands the highlight
            // back to the upper bar.
            if (m_fDownloadPhase == 1.0f)
                m_bySweepUp = 1;
        }
    }
    return 0;
}

// Builds the outline of one bar, then fills it with a flat colour when still or with a gradient
// whose light spot sits at fPhase. m_fFill is the share of the height left free beside the bar's
// body, so a larger value makes a thinner body.
void CSyncLabel::FillBar(Gdiplus::Graphics& graphics, const Gdiplus::RectF& box, bool bUpper, int nMode, float fPhase,
                         int nLabelWidth)
{
    const float b = box.Height;
    const float f = m_fFill;
    const float x0 = box.X;
    const float x1 = box.X + box.Width;
    const float top = box.Y;
    const float bottom = box.Y + b;
    Gdiplus::GraphicsPath path;
    if (nMode == kArrows) {
        if (bUpper) {
            // Half an arrow pointing right, flat along the bottom. With x from 0 to 100, top 0,
            // height 10 and a fill of 0.4, the corners are (0,10), (100,10), (85,0), (85,4) and
            // (0,4): a body 6 high and a head 15 long.
            path.AddLine(x0, bottom, x1, bottom);
            path.AddLine(x1, bottom, x1 - 1.5f * b, top);
            path.AddLine(x1 - 1.5f * b, top, x1 - 1.5f * b, top + f * b);
            path.AddLine(x1 - 1.5f * b, top + f * b, x0, top + f * b);
        } else {
            // The same shape turned by half a circle, pointing left. With the same numbers y is 6
            // and the corners are (100,0), (0,0), (15,10), (15,6) and (100,6).
            const float y = top + (1 - f) * b;
            path.AddLine(x1, top, x0, top);
            path.AddLine(x0, top, x0 + 1.5f * b, bottom);
            path.AddLine(x0 + 1.5f * b, bottom, x0 + 1.5f * b, y);
            path.AddLine(x0 + 1.5f * b, y, x1, y);
        }
        path.CloseFigure();
    } else if (bUpper) {
        // The same strip that the arrow's body covers, so a change of mode does not make the bar
        // jump.
        path.AddRectangle(Gdiplus::RectF(x0, top + f * b, box.Width, b - f * b));
    } else {
        path.AddRectangle(Gdiplus::RectF(x0, top, box.Width, (1 - f) * b));
    }
    if (nMode == kStill) {
        Gdiplus::SolidBrush brush(bUpper ? m_crUploadStill : m_crDownloadStill);
        graphics.FillPath(&brush, &path);
        return;
    }
    const Gdiplus::Color base = bUpper ? m_crUploadBase : m_crDownloadBase;
    const Gdiplus::Color light = bUpper ? m_crUploadHighlight : m_crDownloadHighlight;
    // The gradient spans the label from x = 0, not the bar's box, so equal phases light both bars
    // at the same x: phase 0.5 in a label 200 wide is x = 100. The width is kept at 1 or more
    // because a gradient needs two distinct points.
    Gdiplus::LinearGradientBrush brush(Gdiplus::PointF(0, 0), Gdiplus::PointF(static_cast<float>(nLabelWidth > 0 ? nLabelWidth : 1), 0),
                                       base, base);
    // Positions must rise from 0 to 1: the highlight's neighbours are kept inside.
    float before = fPhase - 0.2f;
    float after = fPhase + 0.2f;
    before = before < 0.0f ? 0.0f : before;
    after = after > 1.0f ? 1.0f : after;
    Gdiplus::Color colors[] = {base, base, light, base, base};
    // A phase of 0.95 gives the positions 0, 0.75, 0.95, 1 and 1. The first and last must be
    // exactly 0 and 1 for GDI+ to accept them.
    Gdiplus::REAL positions[] = {0.0f, before, fPhase, after, 1.0f};
    brush.SetInterpolationColors(colors, positions, 5);
    graphics.FillPath(&brush, &path);
}

void CSyncLabel::DoPaint(HDC hDC)
{
    RECT rc = {};
    GetClientRect(&rc);
    const int X = rc.left, Y = rc.top, W = rc.right - rc.left, H = rc.bottom - rc.top;
    const int s = m_nSideInset, o = m_nOuterInset, g = m_nGap, b = m_nBarHeight;
    ::SetBkMode(hDC, TRANSPARENT);
    {
        // Lives only inside this block: GDI+ has to be finished with the DC before the GDI text
        // calls below draw on it.
        Gdiplus::Graphics graphics(hDC);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        // The bars lie on either side of the middle, g apart. With H = 60, g = 6 and b = 10 the
        // upper one covers 17 to 27 and the lower one 33 to 43. Halves are whole numbers, so an
        // odd gap comes out one pixel smaller.
        const Gdiplus::RectF upper(static_cast<float>(X + s), static_cast<float>(Y + H / 2 - g / 2 - b),
                                   static_cast<float>(W - 2 * s), static_cast<float>(b));
        const Gdiplus::RectF lower(static_cast<float>(X + s), static_cast<float>(Y + H / 2 + g / 2),
                                   static_cast<float>(W - 2 * s), static_cast<float>(b));
        FillBar(graphics, upper, true, m_nUploadMode, m_fUploadPhase, W);
        FillBar(graphics, lower, false, m_nDownloadMode, m_fDownloadPhase, W);
        if (m_bWarning && m_WarningImage.GetBitmap() != nullptr) {
            Gdiplus::Bitmap* pImage = m_WarningImage.GetBitmap();
            int cx = static_cast<int>(pImage->GetWidth());
            int cy = static_cast<int>(pImage->GetHeight());
            int x = X + (W - cx) / 2;
            int y = Y + (H - cy) / 2;
            // A picture larger than the label is squeezed to fit, each direction on its own, so
            // its proportions can change.
            if (W < cx) {
                x = X;
                cx = W;
            }
            if (H < cy) {
                y = Y;
                cy = H;
            }
            graphics.DrawImage(pImage, x, y, cx, cy);
        }
    }
    if (m_strUpload.IsEmpty() && m_strDownload.IsEmpty())
        return;
    // A font set on the label goes before the window's own; with neither, the DC's current font is
    // used.
    const HFONT hFont = m_hFont != nullptr ? m_hFont : GetFont();
    const HGDIOBJ hOld = hFont != nullptr ? ::SelectObject(hDC, hFont) : nullptr;
    // The upper text gets the space between the outer inset and the upper bar. With H = 60, o = 2,
    // g = 6 and b = 10 that is 2 to 17.
    RECT rcUp = {X + s, Y + o, X + W - s, Y + H / 2 - g / 2 - b};
    ::SetTextColor(hDC, ToColorRef(m_crUploadText));
    ::DrawTextW(hDC, m_strUpload, m_strUpload.GetLength(), &rcUp, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    // As high as the upper text's space, but measured from the bottom edge: with the same numbers
    // it is 15 high, from 43 to 58, and so starts where the lower bar ends.
    RECT rcDown = {X + s, Y + H - o - (H / 2 - o - g / 2 - b), X + W - s, Y + H - o};
    ::SetTextColor(hDC, ToColorRef(m_crDownloadText));
    ::DrawTextW(hDC, m_strDownload, m_strDownload.GetLength(), &rcDown, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    if (hOld != nullptr)
        ::SelectObject(hDC, hOld);
}

// ---- The panel ----

SIZE CSyncPanel::ImageSize(const CGdiPlusBitmapResource& image) const
{
    // A picture that is not loaded counts as empty, so the layout closes up instead of failing.
    if (image.GetBitmap() == nullptr)
        return SIZE{0, 0};
    return SIZE{static_cast<LONG>(image.GetBitmap()->GetWidth()), static_cast<LONG>(image.GetBitmap()->GetHeight())};
}

int CSyncPanel::GetRequiredHeight() const
{
    RECT rc = {};
    if (m_PauseButton.IsWindow())
        m_PauseButton.GetClientRect(&rc);
    // The 4 is the gap Layout leaves between the two rows, and the two places must agree. Pictures
    // 60 high, margins of 5 above and below and a button of 20 give 94.
    return ImageSize(m_LeftImage).cy + m_rcMargins.top + m_rcMargins.bottom + rc.bottom + 4;
}

SIZE CSyncPanel::MeasureText(LPCWSTR szText, HFONT hFont) const
{
    SIZE size = {0, 0};
    const HDC hDC = ::GetDC(m_hWnd);
    // The font must be selected for the measurement to apply to it, and the old one goes back
    // before the DC is released.
    const HGDIOBJ hOld = ::SelectObject(hDC, hFont);
    ::GetTextExtentPoint32W(hDC, szText, static_cast<int>(wcslen(szText)), &size);
    ::SelectObject(hDC, hOld);
    ::ReleaseDC(m_hWnd, hDC);
    return size;
}

CString CSyncPanel::GetStatusText() const
{
    CString strText;
    if (m_hStatus != nullptr) {
        // The length leaves out the closing null, while the count given to GetWindowTextW includes
        // it, hence n + 1.
        const int n = ::GetWindowTextLengthW(m_hStatus);
        ::GetWindowTextW(m_hStatus, strText.GetBuffer(n + 1), n + 1);
        strText.ReleaseBuffer();
    }
    return strText;
}

CString CSyncPanel::GetLinkText() const
{
    CString strText;
    m_Link.GetLabel(strText);
    return strText;
}

LRESULT CSyncPanel::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    CUITheme& theme = CUITheme::Instance();
    m_LeftImage.LoadByName(MAKEINTRESOURCEW(IDR_SYNC_LEFT), RT_RCDATA);
    m_RightImage.LoadByName(MAKEINTRESOURCEW(IDR_SYNC_RIGHT), RT_RCDATA);

    RECT rcEmpty = {};
    // Created without a size; Layout gives the label its place from the left picture's size.
    m_Label.Create(m_hWnd, rcEmpty);
    m_Label.SetGap(6);
    m_Label.SetSideInset(12);
    m_Label.SetOuterInset(2);
    m_Label.SetFont(theme.GetFont(5));
    m_Label.LoadWarningImage(IDR_SYNC_WARNING, RT_RCDATA);

    RECT rcPause = {0, 0, kPauseSize, kPauseSize};
    m_PauseButton.Create(m_hWnd, rcPause, nullptr, 0, 0, kPauseButtonId);
    m_PauseButton.SendMessage(BM_SETSTYLE, BS_OWNERDRAW, TRUE);
    for (UINT nId : IDR_PAUSE_IMAGES)
        m_PauseButton.AddImage(nId, RT_RCDATA);
    // Checked with pictures 0 and 1 is the running look, which ZNST_Restart sets again; ZNST_Pause
    // unchecks the button and takes pictures 2 and 3.
    m_PauseButton.SendMessage(BM_SETCHECK, BST_CHECKED);
    m_PauseButton.SetImages(0, -1, 1, -1);
    m_PauseButton.SetBkColor(kPauseBk);
    // The pictures are larger than the button: they are drawn stretched over it.
    m_PauseButton.SetWindowPos(nullptr, 0, 0, kPauseSize, kPauseSize, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    m_hStatus = ::CreateWindowExW(0, L"STATIC", LoadResString(IDS_UPDATING), WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, m_hWnd,
                                  nullptr, ATL::_AtlBaseModule.GetModuleInstance(), nullptr);
    const HFONT hFont0 = theme.GetFont(0);
    ::SendMessageW(m_hStatus, WM_SETFONT, reinterpret_cast<WPARAM>(hFont0), FALSE);
    // One full-width character serves as the unit: if it is 12 pixels wide, the status line
    // becomes 132 wide. Its height is that of a single line.
    const SIZE sizeChar = MeasureText(L"正", hFont0);
    ::SetWindowPos(m_hStatus, nullptr, 0, 0, sizeChar.cx * kStatusWidthChars, sizeChar.cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    // As a command button the link sends WM_COMMAND with kLinkId to the panel instead of opening
    // an address; OnCommand depends on that.
    m_Link.SetHyperLinkExtendedStyle(HLINK_NOTUNDERLINED | HLINK_COMMANDBUTTON);
    const CString strDetails = LoadResString(IDS_DETAILS);
    m_Link.Create(m_hWnd, rcEmpty, strDetails, 0, 0, kLinkId);
    m_Link.SetLabel(strDetails);
    const Gdiplus::Color link = theme.GetColor(2);
    m_Link.m_clrLink = m_Link.m_clrVisited = RGB(link.GetR(), link.GetG(), link.GetB());
    m_Link.SetLinkFont(hFont0);
    m_Link.SetFont(hFont0);
    // The link is made exactly as large as its text, since Layout places it from its right edge by
    // its own width.
    const SIZE sizeLink = MeasureText(strDetails, hFont0);
    m_Link.SetWindowPos(nullptr, 0, 0, sizeLink.cx, sizeLink.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    // Without child clipping DoPaint's gradient also runs beneath the children, so it is there
    // behind a child that leaves part of its area unpainted.
    ModifyStyle(WS_CLIPCHILDREN, 0);
    if (m_hFallbackBrush == nullptr)
        m_hFallbackBrush = ::CreateSolidBrush(kFallbackBrush);
    m_bPauseShown = TRUE;
    return 0;
}

LRESULT CSyncPanel::OnSize(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // Other kinds of resizing, such as minimizing, leave the children where they are.
    if (wParam == SIZE_RESTORED)
        Layout();
    return 0;
}

// Places the children in two rows: the label between the side pictures, and below it the button,
// the status line and the link. The lower three keep their sizes and are only moved.
void CSyncPanel::Layout()
{
    RECT rcClient = {};
    GetClientRect(&rcClient);
    const RECT R = {rcClient.left + m_rcMargins.left, rcClient.top + m_rcMargins.top,
                    rcClient.right - m_rcMargins.right, rcClient.bottom - m_rcMargins.bottom};
    const SIZE image = ImageSize(m_LeftImage);
    const UINT uFlags = SWP_NOZORDER | SWP_NOACTIVATE;
    // The left picture's width is taken off twice, so the right one is assumed to be as wide. With
    // a client width of 300, margins of 10 and pictures of 40, the label starts at 50 and is 200
    // wide.
    if (m_Label.IsWindow())
        m_Label.SetWindowPos(nullptr, R.left + image.cx, R.top, (R.right - R.left) - 2 * image.cx, image.cy, uFlags);
    RECT rcPause = {}, rcLink = {};
    if (m_PauseButton.IsWindow())
        m_PauseButton.GetClientRect(&rcPause);
    if (m_Link.IsWindow())
        m_Link.GetClientRect(&rcLink);
    const int y0 = R.top + image.cy + 4;
    // The taller of button and link sets the row's height and the other is centred in it: a link
    // of 14 beside a button of 20 moves down by 3.
    const int nRow = rcPause.bottom > rcLink.bottom ? rcPause.bottom : rcLink.bottom;
    if (m_PauseButton.IsWindow())
        m_PauseButton.SetWindowPos(nullptr, m_rcMargins.left, y0 + (nRow - rcPause.bottom) / 2, 0, 0, uFlags | SWP_NOSIZE);
    if (m_hStatus != nullptr) {
        // While the button is hidden the status line moves into its place. It is centred by the
        // link's height, which fits because both use the same font.
        const int x = m_bPauseShown ? R.left + rcPause.right + 2 : R.left;
        ::SetWindowPos(m_hStatus, nullptr, x, y0 + (nRow - rcLink.bottom) / 2, 0, 0, uFlags | SWP_NOSIZE);
    }
    if (m_Link.IsWindow())
        m_Link.SetWindowPos(nullptr, R.right - rcLink.right - m_rcMargins.right, y0 + (nRow - rcLink.bottom) / 2, 0, 0,
                            uFlags | SWP_NOSIZE);
}

void CSyncPanel::ShowPauseButton(BOOL bShow)
{
    // Brought to TRUE or FALSE first, so that another non-zero value does not look like a change
    // in the comparison below.
    bShow = bShow ? TRUE : FALSE;
    if (bShow == m_bPauseShown)
        return;
    if (m_PauseButton.IsWindow())
        m_PauseButton.ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    // Set before Layout, which reads it to place the status line.
    m_bPauseShown = bShow;
    Layout();
}

void CSyncPanel::SetLinkText(LPCWSTR szText)
{
    // The same text, apart from case, needs no new size or redraw.
    if (GetLinkText().CompareNoCase(szText) == 0)
        return;
    m_Link.SetLabel(szText);
    if (!m_Link.IsWindow() || !IsWindow())
        return;
    const SIZE size = MeasureText(szText, CUITheme::Instance().GetFont(0));
    RECT rcClient = {};
    GetClientRect(&rcClient);
    RECT rcLink = {};
    // Only the top is kept from the old rectangle; the left edge follows from the new text's
    // width, so the link grows and shrinks towards the left.
    m_Link.GetWindowRect(&rcLink);
    ScreenToClient(&rcLink);
    m_Link.SetWindowPos(nullptr, rcClient.right - size.cx - m_rcMargins.right, rcLink.top, size.cx, size.cy,
                        SWP_NOZORDER | SWP_NOACTIVATE);
    m_Link.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CSyncPanel::SetStatus(UINT nId)
{
    // OnCommand later compares the shown text with the same string resources, so the text has to
    // go in unaltered.
    if (m_hStatus != nullptr)
        ::SetWindowTextW(m_hStatus, LoadResString(nId));
}

// Brings both bars to rest without texts. The setters skip what is unchanged, so repeating this
// for the same state causes no redraw.
void CSyncPanel::ResetLabel(BOOL bWarning)
{
    m_Label.SetDownloadMode(CSyncLabel::kStill);
    m_Label.SetDownloadText(L"");
    m_Label.SetUploadMode(CSyncLabel::kStill);
    m_Label.SetUploadText(L"");
    m_Label.SetWarning(bWarning);
}

// Ends the wait that a click on the button began in OnCommand. Stopping the timer here keeps an
// answered click from firing it later, and makes the timer a one-shot when it does fire.
void CSyncPanel::EnablePause()
{
    if (IsWindow())
        KillTimer(kPauseReplyTimer);
    if (m_PauseButton.IsWindow())
        m_PauseButton.EnableWindow(TRUE);
}

// Brings the controls into line with the reported state. States differ in what they touch:
// whatever a case does not set keeps the look of the state before it.
void CSyncPanel::OnStateChanged(const ZornaState* pState)
{
    if (pState == nullptr)
        return;
    switch (pState->eType) {
    case ZNST_Sync: {
        const float fSpeed = CZornahelper::GetTotalSpeed(pState);
        CString strStatus;
        // Below 5 no figure is shown. The larger unit begins at 1000 although the divisor is 1024,
        // so 999 stays in the smaller unit while 1000 becomes about 0.98 of the larger one.
        if (fSpeed < 5.0f)
            strStatus = LoadResString(IDS_SYNCING);
        else if (fSpeed >= 1000.0f)
            strStatus.Format(LoadResString(IDS_SPEED_MB), fSpeed / 1024.0f);
        else
            strStatus.Format(LoadResString(IDS_SPEED_KB), fSpeed);
        if (m_hStatus != nullptr)
            ::SetWindowTextW(m_hStatus, strStatus);
        // Emptied first, so that a count of zero leaves an empty text, which below also means a
        // still bar.
        m_strUpload.Empty();
        m_strDownload.Empty();
        if (pState->Sync.nUploadCount > 0)
            m_strUpload.Format(LoadResString(IDS_FILE_COUNT), pState->Sync.nUploadCount);
        if (pState->Sync.nDownloadCount > 0)
            m_strDownload.Format(LoadResString(IDS_FILE_COUNT), pState->Sync.nDownloadCount);
        m_Label.SetUploadText(m_strUpload);
        m_Label.SetUploadMode(m_strUpload.IsEmpty() ? CSyncLabel::kStill : CSyncLabel::kArrows);
        m_Label.SetDownloadText(m_strDownload);
        m_Label.SetDownloadMode(m_strDownload.IsEmpty() ? CSyncLabel::kStill : CSyncLabel::kArrows);
        m_Label.SetWarning(FALSE);
        SetLinkText(LoadResString(IDS_DETAILS));
        ShowPauseButton(TRUE);
        break;
    }
    case ZNST_Logining:
    case ZNST_AllFileHasSync:
    case ZNST_Idle:
        ResetLabel(FALSE);
        SetStatus(IDS_SYNC_DONE);
        ShowPauseButton(FALSE);
        SetLinkText(LoadResString(IDS_DETAILS));
        break;
    case ZNST_UnBind:
        // The status line and the pause button are left as the previous state set them.
        ResetLabel(FALSE);
        SetLinkText(LoadResString(IDS_DETAILS));
        break;
    case ZNST_IndexingFile:
        // Both bars need this mode, because OnTimer carries one highlight along the upper bar and
        // back along the lower one.
        m_Label.SetDownloadMode(CSyncLabel::kSweep);
        m_Label.SetDownloadText(L"");
        m_Label.SetUploadMode(CSyncLabel::kSweep);
        m_Label.SetUploadText(L"");
        m_Label.SetWarning(FALSE);
        SetStatus(IDS_UPDATING);
        ShowPauseButton(FALSE);
        SetLinkText(LoadResString(IDS_DETAILS));
        break;
    case ZNST_Pause:
        ResetLabel(FALSE);
        SetStatus(IDS_PAUSED);
        // The button gets its paused look before it is enabled and shown, so it never appears
        // usable with the old picture.
        m_PauseButton.SendMessage(BM_SETCHECK, BST_UNCHECKED);
        m_PauseButton.SetImages(2, -1, 3, -1);
        EnablePause();
        ShowPauseButton(TRUE);
        SetLinkText(LoadResString(IDS_DETAILS));
        break;
    case ZNST_Restart:
        m_Label.SetWarning(FALSE);
        // The running look is set although the button is hidden just below: ZNST_Sync shows it
        // again without touching its pictures.
        m_PauseButton.SendMessage(BM_SETCHECK, BST_CHECKED);
        m_PauseButton.SetImages(0, -1, 1, -1);
        EnablePause();
        ShowPauseButton(FALSE);
        SetLinkText(LoadResString(IDS_DETAILS));
        SetStatus(IDS_RESUMING);
        break;
    case ZNST_TaskFailed: {
        ResetLabel(TRUE);
        ShowPauseButton(FALSE);
        WCHAR szError[kZornaTextLength] = {};
        ::lstrcpynW(szError, pState->TaskFailed.Files[0].szReason, kZornaTextLength);  // the engine's may be unterminated
        // Only the first file's reason is looked at, and it is compared as text without regard to
        // case. The two cases of missing space set statuses that OnCommand recognises; any other
        // reason offers a retry and is the only one reported as a usage event.
        if (LoadResString(IDS_ERR_SPACE_FULL).CompareNoCase(szError) == 0) {
            SetStatus(IDS_SPACE_FULL);
            SetLinkText(LoadResString(IDS_FREE_SPACE));
        } else if (LoadResString(IDS_ERR_DISK_FULL).CompareNoCase(szError) == 0) {
            SetStatus(IDS_DISK_FULL);
            SetLinkText(LoadResString(IDS_FREE_SPACE));
        } else {
            SetStatus(IDS_SYNC_ERROR);
            SetLinkText(LoadResString(IDS_RETRY));
            m_engine.ReportSyncFailed();
        }
        break;
    }
    case ZNST_DisConnect:
        ResetLabel(TRUE);
        SetStatus(IDS_NETWORK_ERROR);
        ShowPauseButton(FALSE);
        SetLinkText(LoadResString(IDS_DETAILS));
        break;
    case ZNST_FullSpace:
    case ZNST_FullDisk:
        ResetLabel(TRUE);
        // These are the same status texts that a failed task sets, so a click on the link takes
        // the same way in OnCommand.
        SetStatus(pState->eType == ZNST_FullSpace ? IDS_SPACE_FULL : IDS_DISK_FULL);
        ShowPauseButton(FALSE);
        SetLinkText(LoadResString(IDS_FREE_SPACE));
        break;
    // A state not listed here changes nothing on the panel.
    default:
        break;
    }
}

LRESULT CSyncPanel::OnCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    const WORD wId = LOWORD(wParam);
    if (wId == kLinkId) {
        if (m_hStatus != nullptr)
            ::SetFocus(m_hStatus);
        // The link's own text marks a retry, which is turned into the sync command; the
        // notification code is passed along unchanged.
        if (GetLinkText() == LoadResString(IDS_RETRY))
            return GetParent().SendMessage(WM_COMMAND, MAKEWPARAM(kCmdSyncNow, HIWORD(wParam)), lParam);
        // One link text serves both cases of missing space, so the status line has to tell them
        // apart. With any other status the click falls through and goes to the parent as it came.
        const CString strStatus = GetStatusText();
        if (strStatus == LoadResString(IDS_SPACE_FULL))
            return ::SendMessageW(m_hMainWnd, WM_MAIN_SPACEFULL, 0, 0);
        if (strStatus == LoadResString(IDS_DISK_FULL))
            return ::SendMessageW(m_hMainWnd, WM_MAIN_DISKFULL, 0, 0);
    } else if (wId == kPauseButtonId) {
        // Disabled until the engine reports the change; a refused request or no report at all
        // gives the button back.
        m_PauseButton.EnableWindow(FALSE);
        // Started before the request is sent, because the parent may cause the state report within
        // that call; EnablePause then finds the timer and stops it.
        SetTimer(kPauseReplyTimer, kPauseReplyMs);
        const LRESULT lResult = GetParent().SendMessage(uMsg, wParam, lParam);
        // The parent's answer is read as an HRESULT. A success code, 0 included, leaves the button
        // disabled until the report or the timer.
        if (FAILED(static_cast<HRESULT>(lResult)))
            EnablePause();
        return lResult;
    }
    return GetParent().SendMessage(uMsg, wParam, lParam);
}

LRESULT CSyncPanel::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // No report came in time, so the button becomes usable again with whatever look it has.
    if (wParam == kPauseReplyTimer)
        EnablePause();
    return 0;
}

LRESULT CSyncPanel::OnNotify(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    return GetParent().SendMessage(uMsg, wParam, lParam);
}

LRESULT CSyncPanel::OnCtlColorStatic(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    const HDC hDC = reinterpret_cast<HDC>(wParam);
    const HWND hControl = reinterpret_cast<HWND>(lParam);
    // Without a DC or a control there is nothing to paint on, so a plain brush is returned for the
    // background.
    if (hDC == nullptr || hControl == nullptr)
        return reinterpret_cast<LRESULT>(m_hFallbackBrush);
    ::SetBkMode(hDC, TRANSPARENT);
    RECT rc = {};
    ::GetClientRect(hControl, &rc);
    // The background is painted here, before the control writes its text. The hollow brush
    // returned below keeps the control from filling over it, and the transparent mode keeps the
    // text from bringing its own box.
    Gdiplus::Graphics graphics(hDC);
    Gdiplus::LinearGradientBrush brush(Gdiplus::Point(0, 0), Gdiplus::Point(0, rc.bottom > 0 ? rc.bottom : 1),
                                       Gdiplus::Color(255, 240, 248, 254), Gdiplus::Color(255, 241, 249, 255));
    graphics.FillRectangle(&brush, 0, 0, rc.right, rc.bottom);
    return reinterpret_cast<LRESULT>(NullBrush());
}

LRESULT CSyncPanel::OnUpdateUiState(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_hStatus != nullptr)
        ::InvalidateRect(m_hStatus, nullptr, FALSE);
    return 0;
}

LRESULT CSyncPanel::OnNcDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // Windows destroys child windows before the parent gets WM_NCDESTROY, so most often nothing is
    // left to destroy; hence the checks. The handles are cleared in either case, so that the
    // wrappers do not hold on to dead windows.
    if (m_Link.IsWindow())
        m_Link.DestroyWindow();
    m_Link.m_hWnd = nullptr;
    if (m_Link.m_tip.IsWindow())
        m_Link.m_tip.DestroyWindow();
    m_Link.m_tip.m_hWnd = nullptr;
    if (m_hStatus != nullptr && ::IsWindow(m_hStatus))
        ::DestroyWindow(m_hStatus);
    m_hStatus = nullptr;
    if (m_hFallbackBrush != nullptr) {
        ::DeleteObject(m_hFallbackBrush);
        // Cleared so that OnCreate makes a new brush if the panel's window is created again.
        m_hFallbackBrush = nullptr;
    }
    // Left unhandled so that the window's normal final processing still takes place.
    bHandled = FALSE;
    return 0;
}

void CSyncPanel::DoPaint(WTL::CDCHandle dc)
{
    RECT rc = {};
    GetClientRect(&rc);
    Gdiplus::Graphics graphics(dc);
    Gdiplus::LinearGradientBrush brush(Gdiplus::Point(0, 0), Gdiplus::Point(0, rc.bottom > 0 ? rc.bottom : 1),
                                       Gdiplus::Color(255, 175, 216, 245), Gdiplus::Color(255, 241, 249, 255));
    Gdiplus::Color colors[] = {Gdiplus::Color(255, 175, 216, 245), Gdiplus::Color(255, 237, 247, 253),
                               Gdiplus::Color(255, 241, 249, 255)};
    // Most of the fading happens in the top 30 percent: in a panel 100 high the colour turns pale
    // by row 30 and hardly changes below it.
    Gdiplus::REAL positions[] = {0.0f, 0.3f, 1.0f};
    brush.SetInterpolationColors(colors, positions, 3);
    graphics.FillRectangle(&brush, 0, 0, rc.right, rc.bottom);
    if (Gdiplus::Bitmap* pLeft = m_LeftImage.GetBitmap())
        graphics.DrawImage(pLeft, static_cast<INT>(m_rcMargins.left), static_cast<INT>(m_rcMargins.top),
                           static_cast<INT>(pLeft->GetWidth()), static_cast<INT>(pLeft->GetHeight()));
    // Aligned to the right margin: with a width of 300, a margin of 10 and a picture of 40 it
    // starts at 250, where Layout ends the label if both pictures are equally wide.
    if (Gdiplus::Bitmap* pRight = m_RightImage.GetBitmap())
        graphics.DrawImage(pRight, static_cast<INT>(rc.right - m_rcMargins.right - pRight->GetWidth()),
                           static_cast<INT>(m_rcMargins.top), static_cast<INT>(pRight->GetWidth()),
                           static_cast<INT>(pRight->GetHeight()));
    // Drawn last, since the gradient and the pictures would otherwise cover the lines.
    panelpaint::DrawPanelEdges(graphics, rc);
}
