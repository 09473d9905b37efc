/*
 * Runs a modal message box whose setters store texts and modes that are read when the dialog opens
 * and paints. OnInitDialog loads the picture, subclasses the two buttons and sizes the window with
 * CalcWindowSize. PaintAll then measures the same texts again and places text, picture and
 * buttons, for both the erase and the paint message. The size calculation and the painting share
 * no layout result, so a change to spacing or fonts in one usually needs a matching change in the
 * other. Each way out goes through End, which leaves the object ready for another DoModal.
 */
#include "ctrl/messagedlg.h"

#include "errorcheck/errorcheck.h"
#include "skingui/paintdc.h"
#include "uitheme/uitheme.h"

#include <atlgdi.h>

#include <gdiplus.h>

namespace {

// Indexed by m_nIconKind, so the order must follow the IconKind values 0 to 3.
constexpr UINT kIconImages[] = {545, 493, 697, 712};  // question, error, information, success
constexpr UINT kProgramIcon = 128;
constexpr UINT kOkText = 132;
constexpr UINT kCancelText = 133;
constexpr double kTemplateDpi = 96.0;

constexpr int kMessageFont = 0;
constexpr int kDetailMessageFont = 1;
constexpr int kButtonFont = 2;

constexpr int kMeasureBottom = 999;  // "unbounded" height of the word-wrapped measure
constexpr int kDetailExtraWidth = 40;
// The gradient covers rows 0 to 90 and the white body starts at row 90, so the two overlap by one
// row and leave no seam.
constexpr int kTopBandHeight = 91;
constexpr int kBodyTop = 90;
constexpr int kButtonWidth = 75;
constexpr int kButtonCaptionPadding = 8;
constexpr int kButtonHeight = 22;
constexpr int kButtonTopFromBottom = 30;
constexpr int kButtonGap = 8;
constexpr COLORREF kSeparator = RGB(214, 223, 228);
constexpr COLORREF kButtonBand = RGB(239, 244, 250);

// A theme font selected into a DC for the life of the object.
class CThemeFontSelection : public SKINGUI::CSelectedFont {
public:
    CThemeFontSelection(HDC hDC, int nFontId) : CSelectedFont(hDC, CUITheme::Instance().GetFont(nFontId)) {}
};

// Measures the text as one unbroken line, so cy is the height of a single line even when the
// message will wrap.
SIZE TextExtent(HDC hDC, const CString& str)
{
    SIZE size = {};
    ::GetTextExtentPoint32W(hDC, str, str.GetLength(), &size);
    return size;
}

// The height the text needs word-wrapped in rc's width; rc's bottom becomes its end.
int MeasureWrapped(HDC hDC, const CString& str, RECT& rc)
{
    ::DrawTextW(hDC, str, str.GetLength(), &rc, DT_CALCRECT | DT_WORDBREAK);
    return rc.bottom - rc.top;
}

void FillSolid(HDC hDC, const RECT& rc, COLORREF cr)
{
    WTL::CBrush brush(::CreateSolidBrush(cr));
    ::FillRect(hDC, &rc, brush);
}

// Moves a button only when it is not there yet, so that painting never causes more painting.
void PlaceButton(CNormalBtn& button, int x, int y, int cx, int cy)
{
    RECT rc = {};
    // Comes in screen coordinates, while a child is placed in its parent's client coordinates; the
    // mapping below makes the two comparable.
    button.GetWindowRect(&rc);
    ::MapWindowPoints(nullptr, button.GetParent(), reinterpret_cast<LPPOINT>(&rc), 2);
    if (rc.left != x || rc.top != y || rc.right - rc.left != cx || rc.bottom - rc.top != cy)
        button.SetWindowPos(nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

int ButtonWidth(CNormalBtn& button)
{
    // The padding applies when the caption is wider than the standard button: 70 pixels give 75,
    // 80 give 88.
    const SIZE size = button.GetTextExtent();
    return size.cx > kButtonWidth ? size.cx + kButtonCaptionPadding : kButtonWidth;
}

}  // namespace

CMessageDlg::CMessageDlg()
{
    m_strFirstCaption.LoadString(kOkText);
    m_strSecondCaption.LoadString(kCancelText);
}

void CMessageDlg::SetMessage(LPCWSTR szMessage, LPCWSTR szTitle, int nIconKind, int nButtonMode)
{
    m_strMessage = szMessage;
    m_strTitle = szTitle;
    m_nIconKind = nIconKind;
    m_nButtonMode = nButtonMode;
    // m_strExtraText is kept, so a reused box goes on showing it until SetExtraText changes it.
    m_vecLines.clear();
}

void CMessageDlg::SetMessageWithLines(LPCWSTR szMessage, LPCWSTR szTitle, const std::vector<CString>& vecLines,
                                      int nIconKind, int nButtonMode)
{
    SetMessage(szMessage, szTitle, nIconKind, nButtonMode);
    // Copied after SetMessage, which empties the lines.
    m_vecLines = vecLines;
}

void CMessageDlg::SetMessageWithDetail(LPCWSTR szMessage, LPCWSTR szTitle, LPCWSTR szDetail, int nIconKind,
                                       int nButtonMode)
{
    m_strMessage = szMessage;
    m_strTitle = szTitle;
    m_nIconKind = nIconKind;
    m_nButtonMode = nButtonMode;
    const CString strDetail(szDetail);
    // An empty or null detail leaves the lines of an earlier call in place, unlike SetMessage.
    if (strDetail.IsEmpty())
        return;
    m_vecLines.clear();
    int nStart = 0;
    // Each piece ends before its line feed, and empty pieces count as lines. "a\n\nb" gives "a",
    // "" and "b"; "a\n" gives just "a", because nStart then equals the length.
    for (int nEnd = strDetail.Find(L'\n'); nEnd >= 0; nEnd = strDetail.Find(L'\n', nStart)) {
        m_vecLines.push_back(strDetail.Mid(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    if (nStart < strDetail.GetLength())
        m_vecLines.push_back(strDetail.Mid(nStart));
}

void CMessageDlg::SetButtonTexts(LPCWSTR szFirst, LPCWSTR szSecond)
{
    m_strFirstCaption = szFirst;
    m_strSecondCaption = szSecond;
}

std::vector<CString> CMessageDlg::LinesUnderMessage() const
{
    std::vector<CString> vecLines = m_vecLines;
    // An empty extra text adds no entry, so the line count in CalcWindowSize agrees with what
    // PaintAll draws.
    if (!m_strExtraText.IsEmpty())
        vecLines.push_back(m_strExtraText);
    return vecLines;
}

SIZE CMessageDlg::IconSize() const
{
    Gdiplus::Bitmap* pImage = m_Icon.GetBitmap();
    // Without a picture the layout goes on with a zero size, so callers need no special case for
    // positions.
    if (pImage == nullptr)
        return SIZE{0, 0};
    return SIZE{static_cast<LONG>(pImage->GetWidth()), static_cast<LONG>(pImage->GetHeight())};
}

LRESULT CMessageDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_FontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, kTemplateDpi);

    // A kind outside the table takes the other branch, so the array is not read out of bounds.
    if (m_nIconKind >= 0 && m_nIconKind < static_cast<int>(sizeof(kIconImages) / sizeof(kIconImages[0]))) {
        m_Icon.Load(kIconImages[m_nIconKind], RT_RCDATA);
    } else {
        ASSERT(0);
        m_Icon.Empty();
    }

    const HFONT hButtonFont = CUITheme::Instance().GetFont(kButtonFont);
    // Subclassing comes before SetText because it overwrites the button's caption with the
    // control's window text.
    m_btnFirst.SubclassWindow(GetDlgItem(kFirstButtonId));
    m_btnFirst.SetFont(hButtonFont);
    m_btnFirst.SetText(m_strFirstCaption);
    m_btnSecond.SubclassWindow(GetDlgItem(kSecondButtonId));
    m_btnSecond.SetFont(hButtonFont);
    m_btnSecond.SetText(m_strSecondCaption);

    m_BigIcon.LoadIcon(kProgramIcon, ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON));
    m_SmallIcon.LoadIcon(kProgramIcon, ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON));
    // The window does not own these icons; the members keep the handles alive while it shows them.
    SetIcon(m_BigIcon, TRUE);
    SetIcon(m_SmallIcon, FALSE);

    // Done after the picture is loaded, as its height enters the result, and before CenterWindow,
    // which needs the final size.
    const SIZE size = CalcWindowSize();
    SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow();
    return 0;
}

// Starts from the base size and adds the height of wrapped text and extra lines, all measured in
// kMessageFont.
SIZE CMessageDlg::CalcWindowSize()
{
    WTL::CClientDC dc(m_hWnd);
    CThemeFontSelection font(dc, kMessageFont);
    const int nOneLine = TextExtent(dc, m_strMessage).cy;
    const int nIconHeight = IconSize().cy;
    // Centres the first text line on the picture. A 32-pixel picture, a 16-pixel line and the top
    // of 30 give 8 + 30 = 38; without a picture it is 22.
    const int nTop = (nIconHeight - nOneLine) / 2 + m_nIconTop;
    // With the default margins the measuring rectangle runs from 60 to 250, so the message wraps
    // at 190 pixels.
    RECT rc = {m_nIconLeft, nTop, m_nBaseWidth - m_nIconLeft - m_nRightMargin, kMeasureBottom};
    const int nText = MeasureWrapped(dc, m_strMessage, rc);

    const int nBaseHeight = ::GetSystemMetrics(SM_CYCAPTION) + m_nBaseHeight + 2 * ::GetSystemMetrics(SM_CYEDGE);
    SIZE size = {m_nBaseWidth + 2 * ::GetSystemMetrics(SM_CXEDGE), nBaseHeight};
    const auto nLines = static_cast<int>(LinesUnderMessage().size());
    if (nLines > 0) {
        size.cx += kDetailExtraWidth;
        // The base height already holds one line of the message, so just the surplus is added. Two
        // lines under a 48-pixel message, with 16-pixel lines and a gap of 1, add 2 * 17 + 32 =
        // 66.
        size.cy += nLines * (nOneLine + m_nLineGap) + (nText - nOneLine);
    } else if (nText > nOneLine) {
        // For a 48-pixel text, a 32-pixel picture, 16-pixel lines and a top of 30, this adds 32.
        // The first line ends at 54, above the picture's bottom at 62, so the step below takes 8
        // back and 24 remain.
        size.cy += nText - nOneLine;
        // A text that starts above the picture's bottom takes back what it does not use.
        if (nTop + nOneLine < nIconHeight + m_nIconTop)
            size.cy += nTop + nOneLine - nIconHeight - m_nIconTop;
    }
    return size;
}

LRESULT CMessageDlg::OnEraseBkgnd(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // The whole content is drawn here too, and the result 1 keeps the system from erasing over it.
    PaintAll(reinterpret_cast<HDC>(wParam));
    return 1;
}

LRESULT CMessageDlg::OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    SKINGUI::CWParamPaintDC dc(m_hWnd, wParam);
    PaintAll(dc);
    return 0;
}

void CMessageDlg::PaintAll(HDC hDC)
{
    RECT rcClient = {};
    GetClientRect(&rcClient);
    const int W = rcClient.right;
    const int H = rcClient.bottom;
    ::SetBkMode(hDC, TRANSPARENT);
    CString strCaption;
    GetWindowText(strCaption);
    // Compared first, so that a repaint does not set the title again each time.
    if (strCaption != m_strTitle)
        SetWindowText(m_strTitle);

    Gdiplus::Bitmap* pImage = m_Icon.GetBitmap();
    const SIZE icon = IconSize();
    {
        // The block ends the GDI+ object before plain GDI draws on the same DC again.
        Gdiplus::Graphics graphics(hDC);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        Gdiplus::LinearGradientBrush band(Gdiplus::Rect(0, 0, W, kTopBandHeight), Gdiplus::Color(255, 205, 230, 246),
                                          Gdiplus::Color(255, 255, 255, 255), Gdiplus::LinearGradientModeVertical);
        const Gdiplus::Color colors[] = {Gdiplus::Color(255, 205, 230, 246), Gdiplus::Color(255, 244, 249, 253),
                                         Gdiplus::Color(255, 255, 255, 255)};
        const Gdiplus::REAL positions[] = {0.0f, 0.6f, 1.0f};
        // Replaces the brush's two end colours with three stops; the middle one lies at 0.6 of the
        // band, near row 54.
        band.SetInterpolationColors(colors, positions, 3);
        graphics.FillRectangle(&band, 0, 0, W, kTopBandHeight);
    }
    // The three fills meet without gaps. With a client height of 160 and a button band of 40,
    // white covers rows 90 to 119, the separator row 120, and the band rows 121 to 159.
    FillSolid(hDC, RECT{0, kBodyTop, W, H - m_nButtonBand}, RGB(255, 255, 255));
    FillSolid(hDC, RECT{0, H - m_nButtonBand, W, H - m_nButtonBand + 1}, kSeparator);
    FillSolid(hDC, RECT{0, H - m_nButtonBand + 1, W, H}, kButtonBand);

    auto drawIcon = [&](int x, int y) {
        if (pImage == nullptr)
            return;
        Gdiplus::Graphics graphics(hDC);
        graphics.DrawImage(pImage, x, y, icon.cx, icon.cy);
    };
    const std::vector<CString> vecLines = LinesUnderMessage();
    if (!vecLines.empty()) {
        // Declared outside the inner block because the lines below take their left edge and
        // starting height from it.
        RECT rc = {};
        {
            // The message has its own font when lines follow. The block ends this selection before
            // kMessageFont is selected for the lines.
            CThemeFontSelection font(hDC, kDetailMessageFont);
            const int nOneLine = TextExtent(hDC, m_strMessage).cy;
            drawIcon(m_nIconLeft, m_nIconTop);
            rc = {m_nIconLeft + icon.cx + m_nIconGap, (icon.cy - nOneLine) / 2 + m_nIconTop, W - m_nRightMargin,
                  kMeasureBottom};
            MeasureWrapped(hDC, m_strMessage, rc);
            ::DrawTextW(hDC, m_strMessage, m_strMessage.GetLength(), &rc, DT_WORDBREAK);
        }
        CThemeFontSelection font(hDC, kMessageFont);
        int y = rc.bottom + m_nDetailGap;
        for (const CString& strLine : vecLines) {
            const SIZE size = TextExtent(hDC, strLine);
            // Each line gets its own measured width and is not wrapped. A 16-pixel line at y 200
            // puts the next one at 217.
            RECT rcLine = {rc.left, y, rc.left + size.cx, y + size.cy};
            ::DrawTextW(hDC, strLine, strLine.GetLength(), &rcLine, DT_VCENTER | DT_SINGLELINE);
            y = rcLine.bottom + m_nLineGap;
        }
    } else {
        CThemeFontSelection font(hDC, kMessageFont);
        const SIZE oneLine = TextExtent(hDC, m_strMessage);
        RECT rc = {m_nIconLeft + icon.cx, (icon.cy - oneLine.cy) / 2 + m_nIconTop, W - m_nRightMargin, kMeasureBottom};
        if (MeasureWrapped(hDC, m_strMessage, rc) == oneLine.cy) {
            // One line: picture and message centred as a group above the button band.
            drawIcon((W - icon.cx - m_nIconGap - oneLine.cx) / 2, (H - m_nButtonBand - icon.cy) / 2);
            // Equals the picture's left edge plus its width and the gap. With W 340, a 32-pixel
            // picture, a gap of 10 and 98 pixels of text, the picture starts at 100 and the text
            // at 142.
            const int nLeft = (W + icon.cx + m_nIconGap - oneLine.cx) / 2;
            const int nTop = (H - m_nButtonBand - oneLine.cy) / 2;
            RECT rcLine = {nLeft, nTop, nLeft + oneLine.cx, nTop + oneLine.cy};
            ::DrawTextW(hDC, m_strMessage, m_strMessage.GetLength(), &rcLine, DT_VCENTER | DT_SINGLELINE);
        } else {
            drawIcon(m_nIconLeft, m_nIconTop);
            ::DrawTextW(hDC, m_strMessage, m_strMessage.GetLength(), &rc, DT_WORDBREAK);
        }
    }

    // Painting can happen before OnInitDialog has subclassed the buttons or after End has released
    // them; the texts are drawn then, but no button is moved.
    if (!m_btnFirst.IsWindow() || !m_btnSecond.IsWindow())
        return;
    const int nTop = H - kButtonTopFromBottom;
    const int nFirst = ButtonWidth(m_btnFirst);
    PlaceButton(m_btnFirst, W - nFirst - kButtonGap, nTop, nFirst, kButtonHeight);
    // By style: the dialog itself may not be showing yet.
    const bool bSecondShown = (m_btnSecond.GetStyle() & WS_VISIBLE) != 0;
    if (m_nButtonMode == kOk) {
        if (bSecondShown)
            m_btnSecond.ShowWindow(SW_HIDE);
    } else {
        const int nSecond = ButtonWidth(m_btnSecond);
        // Counts back from the right edge past the first button. With W 340 and two 75-pixel
        // buttons, the first starts at 257 and this one at 174, which leaves 8 pixels between
        // them.
        PlaceButton(m_btnSecond, W - nFirst - nSecond - 2 * kButtonGap, nTop, nSecond, kButtonHeight);
        if (!bSecondShown)
            m_btnSecond.ShowWindow(SW_SHOWNA);
    }
}

void CMessageDlg::End(int nResult)
{
    // Released while the controls still exist, so the same objects can subclass the new controls
    // of a later DoModal.
    m_btnFirst.UnsubclassWindow();
    m_btnSecond.UnsubclassWindow();
    m_FontScaler.Detach();
    EndDialog(nResult);
}

LRESULT CMessageDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    End(IDCANCEL);
    return 0;
}

LRESULT CMessageDlg::OnFirstButton(WORD, WORD, HWND, BOOL&)
{
    End(m_nButtonMode == kYesNo ? IDYES : IDOK);
    return 0;
}

LRESULT CMessageDlg::OnSecondButton(WORD, WORD, HWND, BOOL&)
{
    End(m_nButtonMode == kYesNo ? IDNO : IDCANCEL);
    return 0;
}

LRESULT CMessageDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    // The second button has its own id, 3, so Escape arrives here and gives IDCANCEL even in
    // kYesNo mode, where that button gives IDNO.
    End(IDCANCEL);
    return 0;
}
