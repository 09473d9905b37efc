#include "balloon/balloon.h"

namespace {

constexpr UINT kCloseImages[] = {782, 783, 784};
constexpr UINT kMinimizeImages[] = {785, 786, 787};

}  // namespace

CImageCaptionButton::CImageCaptionButton()
{
    for (int i = 0; i < 3; ++i) {
        m_imgClose[i].Load(kCloseImages[i], RT_RCDATA);
        m_imgMinimize[i].Load(kMinimizeImages[i], RT_RCDATA);
    }
}

CImageCaptionButton::~CImageCaptionButton() = default;

bool CImageCaptionButton::ModifyState(DWORD dwRemove, DWORD dwAdd)
{
    const DWORD dwState = dwAdd | (m_dwState & ~dwRemove);
    if (dwState == m_dwState)
        return false;
    m_dwState = dwState;
    m_bDirty = true;
    return true;
}

void CImageCaptionButton::LoadImages(UINT nNormal, UINT nPressed, UINT nHot)
{
    m_imgClose[0].Load(nNormal, RT_RCDATA);
    m_imgClose[1].Load(nPressed, RT_RCDATA);
    m_imgClose[2].Load(nHot, RT_RCDATA);
}

void CImageCaptionButton::DoPaint(HDC hDC)
{
    CGdiPlusBitmapResource* pImages = m_nHitCode == HTCLOSE       ? m_imgClose
                                      : m_nHitCode == HTMINBUTTON ? m_imgMinimize
                                                                  : nullptr;
    if (pImages) {
        CGdiPlusBitmapResource& image = (m_dwState & kPressed) ? pImages[1] : (m_dwState & kHot) ? pImages[2] : pImages[0];
        if (Gdiplus::Bitmap* pBitmap = image.GetBitmap()) {
            const INT nSide = static_cast<INT>(pBitmap->GetWidth());
            Gdiplus::Graphics graphics(hDC);
            graphics.DrawImage(pBitmap, Gdiplus::Rect(m_rcButton.left, m_rcButton.top, nSide, nSide));
        }
    }
    m_bDirty = false;
}
