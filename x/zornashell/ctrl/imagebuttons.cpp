#include "ctrl/imagebuttons.h"

namespace {

constexpr UINT kSplitterImages[] = {647, 676, 648, 645, 675, 646};
constexpr UINT kSlideImages[] = {682, 685, 683, 684};
constexpr UINT kCheckBoxFirstImage = 686;
constexpr UINT kCheckBoxLastImage = 692;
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
    if (pImage == nullptr || pImage->GetBitmap() == nullptr)
        return SIZE{0, 0};
    return SIZE{static_cast<LONG>(pImage->GetBitmap()->GetWidth()), static_cast<LONG>(pImage->GetBitmap()->GetHeight())};
}

HCURSOR HandCursor() { return ::LoadCursorW(nullptr, IDC_HAND); }

}  // namespace

void CSplitterButton2::Init()
{
    CImageButtonT::Init();
    if (m_ImageList.GetImageCount() == 0)
        AddImages(*this, kSplitterImages);
    SetBkColor(RGB(241, 249, 255));
    if (!m_ToolTip.IsWindow())
        m_ToolTip.Create(m_hWnd);
    UpdateState();
}

void CSplitterButton2::SetPanelHidden(BOOL bHidden)
{
    m_bPanelHidden = bHidden;
    UpdateState();
}

void CSplitterButton2::UpdateState()
{
    if (m_bPanelHidden)
        SetImages(3, 4, 5, 3);
    else
        SetImages(0, 1, 2, 0);
    if (!m_ToolTip.IsWindow())
        return;
    const LPCWSTR szText = m_bPanelHidden ? kShowPanelText : kHidePanelText;
    if (m_ToolTip.GetToolCount() == 0)
        m_ToolTip.AddTool(m_hWnd, szText);
    else
        m_ToolTip.UpdateTipText(szText, m_hWnd);
}

void CImageSlideBtn::Init()
{
    CImageButtonT::Init();
    AddImages(*this, kSlideImages);
    SetImages(1, 2, 3, 1);
    m_sizeThumb = m_ImageList.GetImageCount() >= 2 ? ImageSize(m_ImageList, 1) : SIZE{0, 0};
    if (m_hHandCursor == nullptr)
        m_hHandCursor = HandCursor();
}

void CImageCheckBox::Init()
{
    CImageButtonT::Init();
    for (UINT nId = kCheckBoxFirstImage; nId <= kCheckBoxLastImage; ++nId)
        AddImage(nId, RT_RCDATA);
    SetOn(m_bOn);
    m_sizeImage = m_ImageList.GetImageCount() >= 2 ? ImageSize(m_ImageList, 1) : SIZE{0, 0};
    if (m_hHandCursor == nullptr)
        m_hHandCursor = HandCursor();
}

void CImageCheckBox::SetOn(BOOL bOn)
{
    m_bOn = bOn;
    if (bOn)
        SetImages(1, 2, 3, 1);
    else
        SetImages(4, 5, 6, 4);
}

void CUserInfoButton::Init()
{
    CImageButtonT::Init();
    AddImages(*this, kUserInfoImages);
    SetBkColor(RGB(238, 247, 253));
    SetImages(0, 2, 1, 0);
    m_sizeImage = ImageSize(m_ImageList, 0);
}
