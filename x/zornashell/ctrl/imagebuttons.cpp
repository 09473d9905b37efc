/*
 * Sets up and paints four picture buttons on top of CImageButtonT. Each Init runs the base set-up,
 * fills the image list and then tells the base by list position which pictures stand for the
 * button's states, so the order of the id tables matters. The two switches and the account button
 * paint themselves in DoPaint: background first, then pictures and text, with the picture for the
 * current state looked up through GetStateImageIndex. The setters ignore an unchanged value and
 * may be called before the window exists, since redrawing is skipped until then.
 */
#include "ctrl/imagebuttons.h"

#include "common/filehlper.h"

#include <algorithm>

namespace {

constexpr UINT kSplitterImages[] = {647, 676, 648, 645, 675, 646};
constexpr UINT kSlideImages[] = {682, 685, 683, 684};
constexpr UINT kSlideLeftLabel = 748;   // "同期"
constexpr UINT kSlideRightLabel = 747;  // "一時停止"
// Room on either side of a label inside the knob: the knob's rounded ends.
constexpr int kSlideLabelPadding = 6;
constexpr UINT kCheckBoxFirstImage = 686;
constexpr UINT kCheckBoxLastImage = 692;
constexpr UINT kCheckBoxOnText = 749;
constexpr UINT kCheckBoxOffText = 750;
constexpr UINT kUserInfoImages[] = {667, 679, 680};
const wchar_t kHidePanelText[] = L"クリックしてパネルを非表示";
const wchar_t kShowPanelText[] = L"クリックしてパネルを表示";

template <class TButton, size_t N>
void AddImages(TButton& button, const UINT (&ids)[N])
{
    for (UINT nId : ids)
        button.AddImage(nId, RT_RCDATA);
}

SIZE ImageSize(const WTL::Blend::CGdiplusImageList& images, int nIndex)
{
    const CGdiPlusBitmapResource* pImage = images.GetImage(nIndex);
    // A picture that is missing or did not load counts as 0 by 0, so callers need no check of
    // their own.
    if (pImage == nullptr || pImage->GetBitmap() == nullptr)
        return SIZE{0, 0};
    return SIZE{static_cast<LONG>(pImage->GetBitmap()->GetWidth()), static_cast<LONG>(pImage->GetBitmap()->GetHeight())};
}

HCURSOR HandCursor() { return ::LoadCursorW(nullptr, IDC_HAND); }

}  // namespace

void CSplitterButton2::Init()
{
    CImageButtonT::Init();
    // A second Init must not append the pictures again; the tooltip below is guarded in the same
    // way.
    if (m_ImageList.GetImageCount() == 0)
        AddImages(*this, kSplitterImages);
    SetBkColor(RGB(241, 249, 255));
    if (!m_ToolTip.IsWindow())
        m_ToolTip.Create(m_hWnd);
    UpdateState();
}

void CSplitterButton2::SetCollapsed(int nState)
{
    if (nState == m_nState)
        return;
    m_nState = nState;
    if (IsWindow()) {
        UpdateState();
        Invalidate(FALSE);
    }
}

void CSplitterButton2::UpdateState()
{
    const BOOL bExpanded = IsExpanded();
    if (m_ToolTip.IsWindow()) {
        m_ToolTip.Activate(TRUE);
        const LPCWSTR szText = bExpanded ? kHidePanelText : kShowPanelText;
        RECT rc = {};
        GetClientRect(&rc);
        // The tool is registered once, with the client rectangle of that moment; later calls
        // replace the text and leave the rectangle as it was.
        if (m_ToolTip.GetToolCount() == 0)
            m_ToolTip.AddTool(m_hWnd, szText, &rc);
        else
            m_ToolTip.UpdateTipText(szText, m_hWnd);
    }
    if (bExpanded)
        SetImages(0, 1, 2, 0);
    else
        SetImages(3, 4, 5, 3);
}

LRESULT CSplitterButton2::OnMouseMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
{
    if (m_ToolTip.IsWindow()) {
        // The tooltip learns of the mouse through these relayed messages. Only the fields filled
        // here are passed on; time and cursor position stay zero.
        MSG msg = {m_hWnd, uMsg, wParam, lParam, 0, {0, 0}};
        m_ToolTip.RelayEvent(&msg);
    }
    // Leaving the message unhandled lets the map go on to the base button, which still has to see
    // the clicks and moves.
    bHandled = FALSE;
    return 0;
}

LRESULT CSplitterButton2::OnNcDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    if (m_ToolTip.IsWindow())
        m_ToolTip.DestroyWindow();
    // Also covers a tooltip window that is already gone: a stale handle could later match an
    // unrelated window, and a new Init creates a tooltip only when this one is not a window.
    m_ToolTip.m_hWnd = nullptr;
    bHandled = FALSE;
    return 0;
}

void CImageSlideBtn::Init()
{
    CImageButtonT::Init();
    AddImages(*this, kSlideImages);
    SetImages(1, 2, 3, 1);
    // Position 1 is the first knob picture, after the track at 0. If it is not there the size
    // stays zero, and KnobWidth falls back to half of the switch.
    m_sizeThumb = m_ImageList.GetImageCount() >= 2 ? ImageSize(m_ImageList, 1) : SIZE{0, 0};
    if (m_hHandCursor == nullptr)
        m_hHandCursor = HandCursor();
}

CImageSlideBtn::CImageSlideBtn()
{
    m_strLeftLabel.LoadString(kSlideLeftLabel);
    m_strRightLabel.LoadString(kSlideRightLabel);
}

void CImageSlideBtn::SetSlideState(int nState)
{
    if (nState == m_nSlideState)
        return;
    m_nSlideState = nState;
    RedrawNow();
}

void CImageSlideBtn::SetLabelFont(HFONT hFont)
{
    m_hLabelFont = hFont;
    RedrawNow();
}

void CImageSlideBtn::RedrawNow()
{
    // RDW_UPDATENOW paints before the call returns, so whatever DoPaint reads must be stored
    // before this is called.
    if (IsWindow())
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CImageSlideBtn::DoPaint(HDC hDC)
{
    RECT rcArea = {};
    GetClientRect(&rcArea);
    const BOOL bPressed = (GetState() & BST_PUSHED) != 0;
    const BOOL bDisabled = (GetStyle() & WS_DISABLED) != 0;
    {
        // The block ends the GDI+ object's life before DrawLabels writes on the same device
        // context with plain GDI.
        Gdiplus::Graphics graphics(hDC);
        WTL::CBrush brush(::CreateSolidBrush(m_crBk));
        ::FillRect(hDC, &rcArea, brush);
        DrawImage(graphics, 0, rcArea);
        RECT rcKnob = rcArea;
        // With an area from 0 to 200 and an 80 wide picture the knob is 100 wide: it covers 0 to
        // 100 for a non-zero state and 100 to 200 for state 0.
        if (m_nSlideState != 0)
            rcKnob.right = rcArea.left + KnobWidth(rcArea);
        else
            rcKnob.left = rcArea.right - KnobWidth(rcArea);
        // Focus is passed as FALSE, so a focused switch looks no different.
        DrawImage(graphics, GetStateImageIndex(m_bHover, FALSE, bPressed, bDisabled), rcKnob);
    }
    DrawLabels(hDC, rcArea);
}

int CImageSlideBtn::KnobWidth(const RECT& rcArea) const
{
    return std::max<int>(m_sizeThumb.cx, (rcArea.right - rcArea.left) / 2);
}

int CImageSlideBtn::GetWidthForLabels()
{
    // Has to be the same choice of font as in DrawLabels, or the measured width would not fit the
    // drawn text.
    const HFONT hFont = m_hLabelFont != nullptr ? m_hLabelFont : GetFont();
    WTL::CClientDC dc(m_hWnd);
    const HGDIOBJ hOldFont = hFont != nullptr ? dc.SelectFont(hFont) : nullptr;
    int nWidest = 0;
    for (const CString* pLabel : {&m_strLeftLabel, &m_strRightLabel}) {
        SIZE size = {};
        if (dc.GetTextExtent(*pLabel, pLabel->GetLength(), &size))
            nWidest = std::max<int>(nWidest, size.cx);
    }
    if (hOldFont != nullptr)
        dc.SelectFont(static_cast<HFONT>(hOldFont));
    // With an 80 wide picture and a widest label of 90, one side needs max(80, 90 + 12) = 102 and
    // the switch 204. KnobWidth then gives 102 again for that width, so the two formulas have to
    // change together.
    return 2 * std::max<int>(m_sizeThumb.cx, nWidest + 2 * kSlideLabelPadding);
}

void CImageSlideBtn::DrawLabels(HDC hDC, const RECT& rcArea)
{
    const int nOldMode = ::SetBkMode(hDC, TRANSPARENT);
    const HFONT hFont = m_hLabelFont != nullptr ? m_hLabelFont : GetFont();
    const HGDIOBJ hOldFont = hFont != nullptr ? ::SelectObject(hDC, hFont) : nullptr;
    const COLORREF crLeft = (m_nSlideState == 1 ? m_crActive : m_crInactive).ToCOLORREF();
    const COLORREF crRight = (m_nSlideState == 1 ? m_crInactive : m_crActive).ToCOLORREF();
    const COLORREF crOldText = ::GetTextColor(hDC);
    const UINT nFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    // Each label is centred where the knob would lie on its side, so it sits in the middle of the
    // knob when the knob is there.
    const int nKnob = KnobWidth(rcArea);
    RECT rcLeft = {rcArea.left, rcArea.top, rcArea.left + nKnob, rcArea.bottom};
    ::SetTextColor(hDC, crLeft);
    ::DrawTextW(hDC, m_strLeftLabel, -1, &rcLeft, nFormat);
    RECT rcRight = {rcArea.right - nKnob, rcArea.top, rcArea.right, rcArea.bottom};
    ::SetTextColor(hDC, crRight);
    ::DrawTextW(hDC, m_strRightLabel, -1, &rcRight, nFormat);
    ::SetTextColor(hDC, crOldText);
    if (hOldFont != nullptr)
        ::SelectObject(hDC, hOldFont);
    ::SetBkMode(hDC, nOldMode);
}

LRESULT CImageSlideBtn::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    // DoPaint fills the whole client area itself, so erasing first would only add flicker. The
    // whole area is marked for painting and 1 reports the background as done.
    Invalidate(FALSE);
    return 1;
}

CImageCheckBox::CImageCheckBox()
{
    m_strOnLabel.LoadString(kCheckBoxOnText);
    m_strOffLabel.LoadString(kCheckBoxOffText);
}

void CImageCheckBox::Init()
{
    CImageButtonT::Init();
    if (m_ImageList.GetImageCount() == 0) {
        // The last id is included: 686 to 692 are seven pictures at positions 0 to 6, with the
        // track at 0, the knob for on at 1 to 3 and the knob for off at 4 to 6. SelectKnobImages
        // relies on these positions.
        for (UINT nId = kCheckBoxFirstImage; nId <= kCheckBoxLastImage; ++nId)
            AddImage(nId, RT_RCDATA);
    }
    SelectKnobImages();
    // Taken from the first knob picture for on, and used by KnobRect for both states.
    m_sizeKnob = ImageSize(m_ImageList, 1);
}

void CImageCheckBox::SetCheck(int nState)
{
    if (nState == m_nState)
        return;
    m_nState = nState;
    // Must come before the redraw, which paints at once and would otherwise still show the knob of
    // the old state.
    SelectKnobImages();
    RedrawNow();
}

void CImageCheckBox::SetLabelFont(HFONT hFont)
{
    m_hLabelFont = hFont;
    RedrawNow();
}

void CImageCheckBox::SelectKnobImages()
{
    if (m_nState != 0)
        SetImages(1, 2, 3, 1);
    else
        SetImages(4, 5, 6, 4);
}

void CImageCheckBox::RedrawNow()
{
    if (IsWindow())
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

RECT CImageCheckBox::KnobRect(const RECT& rcClient) const
{
    RECT rc = rcClient;
    // Only the width comes from the picture; the height is the client's. In a client from 0 to 120
    // a 50 wide knob lies at 0 to 50 while on and at 70 to 120 while off.
    if (m_nState != 0)
        rc.right = rc.left + m_sizeKnob.cx;
    else
        rc.left = rc.right - m_sizeKnob.cx;
    return rc;
}

void CImageCheckBox::DoPaint(HDC hDC)
{
    RECT rc = {};
    GetClientRect(&rc);
    {
        WTL::CBrush brush(::CreateSolidBrush(m_crBk));
        ::FillRect(hDC, &rc, brush);
    }
    const BOOL bDisabled = (GetStyle() & WS_DISABLED) != 0;
    const BOOL bPressed = (GetState() & BST_PUSHED) != 0;
    const RECT rcKnob = KnobRect(rc);
    {
        // Scoped so that GDI+ is finished with the device context before the GDI text calls below.
        Gdiplus::Graphics graphics(hDC);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        DrawImage(graphics, 0, rc);
        DrawImage(graphics, GetStateImageIndex(m_bHover, FALSE, bPressed, bDisabled), rcKnob);
    }
    const HFONT hFont = m_hLabelFont != nullptr ? m_hLabelFont : GetFont();
    const HGDIOBJ hOldFont = hFont != nullptr ? ::SelectObject(hDC, hFont) : nullptr;
    const int nOldMode = ::SetBkMode(hDC, TRANSPARENT);
    const COLORREF crOld = ::SetTextColor(hDC, m_nState != 0 ? m_crOnLabel : m_crOffLabel);
    RECT rcText = rcKnob;
    const CString& strLabel = m_nState != 0 ? m_strOnLabel : m_strOffLabel;
    ::DrawTextW(hDC, strLabel, strLabel.GetLength(), &rcText, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SetTextColor(hDC, crOld);
    ::SetBkMode(hDC, nOldMode);
    if (hOldFont != nullptr)
        ::SelectObject(hDC, hOldFont);
}

LRESULT CImageCheckBox::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    Invalidate(FALSE);
    return 1;
}

void CUserInfoButton::Init()
{
    CImageButtonT::Init();
    AddImages(*this, kUserInfoImages);
    // DoPaint fills with the same colour written out again, so a change here is needed there too.
    SetBkColor(RGB(238, 247, 253));
    SetImages(0, 2, 1, 0);
    m_sizeImage = ImageSize(m_ImageList, 0);
}

void CUserInfoButton::SetName(LPCWSTR szName)
{
    if (m_strName == szName)
        return;
    m_strName = szName;
    if (IsWindow())
        Invalidate(FALSE);
}

void CUserInfoButton::DoPaint(HDC hDC)
{
    constexpr int kMaxName = 20;
    constexpr int kNameHead = 5;
    RECT rc = {};
    GetClientRect(&rc);
    {
        WTL::CBrush brush(::CreateSolidBrush(RGB(238, 247, 253)));
        ::FillRect(hDC, &rc, brush);
    }
    ::InflateRect(&rc, -1, -1);
    RECT rcImage = rc;
    // The picture keeps its own width at the right edge and the name gets the rest. In a client
    // 200 wide, a 30 wide picture takes 169 to 199 and the name 1 to 169.
    rcImage.left = rc.right - m_sizeImage.cx;
    RECT rcText = rc;
    rcText.right = rcImage.left;
    CString strName = m_strName;
    const HFONT hFont = GetFont();
    // Selected before measuring, because the extent below depends on the font in the device
    // context.
    const HGDIOBJ hOld = hFont != nullptr ? ::SelectObject(hDC, hFont) : nullptr;
    SIZE size = {};
    ::GetTextExtentPoint32W(hDC, strName, strName.GetLength(), &size);
    // Works on a local copy and starts from the full m_strName at each paint, so a wider button
    // shows the whole name again.
    if (size.cx > rcText.right - rcText.left)
        strName = CompactFileName(m_strName, kMaxName, kNameHead);
    ::SetBkMode(hDC, TRANSPARENT);
    ::SetTextColor(hDC, m_bHover ? RGB(4, 126, 203) : RGB(54, 54, 70));
    ::DrawTextW(hDC, strName, strName.GetLength(), &rcText, DT_SINGLELINE | DT_VCENTER);
    if (hOld != nullptr)
        ::SelectObject(hDC, hOld);
    const BOOL bPressed = (GetState() & BST_PUSHED) != 0;
    const BOOL bDisabled = (GetStyle() & WS_DISABLED) != 0;
    // Unlike the two switches, this button passes its focus on to the choice of picture.
    const BOOL bFocus = ::GetFocus() == m_hWnd;
    Gdiplus::Graphics graphics(hDC);
    DrawImage(graphics, GetStateImageIndex(m_bHover, bFocus, bPressed, bDisabled), rcImage);
}
