/*
 * Keeps the state of a caption button and draws the picture that matches it. The constructor and
 * LoadImages only note resource numbers; DoPaint decodes a slot the first time it needs it and
 * then zeroes its number. ModifyState raises the dirty flag when the state really changes, and
 * DoPaint clears it.
 */
#include "balloon/balloon.h"

namespace {

constexpr UINT kCloseImages[] = {782, 783, 784};
constexpr UINT kMinimizeImages[] = {785, 786, 787};

}  // namespace

CImageCaptionButton::CImageCaptionButton()
{
    for (int i = 0; i < 3; ++i) {
        m_nPendingClose[i] = kCloseImages[i];
        m_nPendingMinimize[i] = kMinimizeImages[i];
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
    const UINT nIds[] = {nNormal, nPressed, nHot};
    for (int i = 0; i < 3; ++i) {
        // The old picture goes too, so DoPaint cannot draw it if the new one fails to decode.
        m_imgClose[i].Empty();
        m_nPendingClose[i] = nIds[i];
    }
}

void CImageCaptionButton::DoPaint(HDC hDC)
{
    const bool bClose = m_nHitCode == HTCLOSE;
    if (bClose || m_nHitCode == HTMINBUTTON) {
        // Pressed wins over hot: state 0x204 has both bits and gives slot 1, 0x200 alone gives
        // slot 2.
        const int nSlot = (m_dwState & kPressed) ? 1 : (m_dwState & kHot) ? 2 : 0;
        CGdiPlusBitmapResource& image = (bClose ? m_imgClose : m_imgMinimize)[nSlot];
        UINT& nPending = (bClose ? m_nPendingClose : m_nPendingMinimize)[nSlot];
        if (nPending != 0) {
            image.Load(nPending, RT_RCDATA);  // tried once: a picture that does not decode is not drawn
            nPending = 0;
        }
        if (Gdiplus::Bitmap* pBitmap = image.GetBitmap()) {
            const INT nSide = static_cast<INT>(pBitmap->GetWidth());
            Gdiplus::Graphics graphics(hDC);
            graphics.DrawImage(pBitmap, Gdiplus::Rect(m_rcButton.left, m_rcButton.top, nSide, nSide));
        }
    }
    m_bDirty = false;
}
