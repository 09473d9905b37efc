/*
 * Draws the busy animation and the progress label, each scaled to or measured from its current
 * client area. The label's setters store values and invalidate an existing window, and its DoPaint
 * then layers background, bar and text in that order.
 */
#include "dlg/photobackup/photowidgets.h"

#include <cmath>

void CImageTurner::DoPaint(HDC hDC)
{
    RECT rc = {};
    GetClientRect(&rc);
    Gdiplus::Graphics graphics(hDC);
    if (m_bPlaying || m_imgStill.GetBitmap() == nullptr) {
        // The index check covers an empty frame list; without a usable frame nothing is drawn, not
        // even the still picture.
        CGdiPlusBitmapResource* pFrame = m_nCurrent < m_Frames.GetImageCount() ? m_Frames.GetImage(m_nCurrent) : nullptr;
        if (pFrame != nullptr && pFrame->GetBitmap() != nullptr)
            graphics.DrawImage(pFrame->GetBitmap(), 0, 0, rc.right, rc.bottom);
        return;
    }
    graphics.DrawImage(m_imgStill.GetBitmap(), 0, 0, rc.right, rc.bottom);
}

void CImageProgressLabel::SetProgress(float fProgress)
{
    m_fProgress = fProgress;
    if (IsWindow())
        Invalidate(TRUE);
}

void CImageProgressLabel::SetBarImage(UINT nId)
{
    // A failed load leaves the bar height as it was, 10 until a first picture loads.
    if (m_imgBar.Load(nId, RT_RCDATA))
        m_nBarHeight = static_cast<int>(m_imgBar.GetBitmap()->GetHeight());
    if (IsWindow())
        Invalidate(TRUE);
}

LRESULT CImageProgressLabel::OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // Loads over any bar picture set before creation, so a different one must be set afterwards.
    SetBarImage(kBarImage);
    // Lets the chained message map see WM_CREATE too.
    bHandled = FALSE;
    return 0;
}

void CImageProgressLabel::DoPaint(HDC hDC)
{
    RECT rc = {};
    GetClientRect(&rc);
    ::SetBkMode(hDC, TRANSPARENT);
    if (!IsTransparent()) {
        const HBRUSH hBrush = ::CreateSolidBrush(m_crBk);
        ::FillRect(hDC, &rc, hBrush);
        ::DeleteObject(hBrush);
    }
    Gdiplus::Bitmap* pBar = m_imgBar.GetBitmap();
    // Rounds down: a 200 pixel width at 0.25 fills columns 0 to 49. A single column is not drawn.
    const int nFilled = static_cast<int>(std::floor((rc.right - rc.left) * m_fProgress));
    if (pBar != nullptr && nFilled > 1) {
        Gdiplus::Graphics graphics(hDC);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        const INT nSourceWidth = static_cast<INT>(pBar->GetWidth());
        const INT nSourceHeight = static_cast<INT>(pBar->GetHeight());
        for (int x = 0; x < nFilled; ++x)
            graphics.DrawImage(pBar, Gdiplus::Rect(rc.left + x, rc.top, 1, m_nBarHeight), 0, 0, nSourceWidth,
                               nSourceHeight, Gdiplus::UnitPixel);
    }
    const HFONT hFont = m_hFont != nullptr ? m_hFont : GetFont();
    const HGDIOBJ hOld = hFont != nullptr ? ::SelectObject(hDC, hFont) : nullptr;
    ::SetTextColor(hDC, m_crText);
    ::DrawTextW(hDC, m_strText, m_strText.GetLength(), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The DC belongs to the caller, so its font is put back.
    if (hOld != nullptr)
        ::SelectObject(hDC, hOld);
}
