// Painting helpers of the sync activity window (see syncpaint.h).
#include "dlg/sync/syncpaint.h"

namespace syncpaint {

namespace {

Gdiplus::Color ToColor(COLORREF cr) { return Gdiplus::Color(255, GetRValue(cr), GetGValue(cr), GetBValue(cr)); }

}  // namespace

void FillGradient(Gdiplus::Graphics& graphics, const RECT& rc, COLORREF crTop, COLORREF crBottom)
{
    const INT nWidth = rc.right - rc.left;
    const INT nHeight = rc.bottom - rc.top;
    if (nWidth <= 0 || nHeight <= 0)
        return;
    // The brush spans one pixel more at each end: GDI+ wraps a gradient at its own edges, which would
    // otherwise tint the first and last rows with the opposite colour.
    const Gdiplus::Rect rcBrush(rc.left, rc.top - 1, nWidth, nHeight + 2);
    Gdiplus::LinearGradientBrush brush(rcBrush, ToColor(crTop), ToColor(crBottom), Gdiplus::LinearGradientModeVertical);
    graphics.FillRectangle(&brush, Gdiplus::Rect(rc.left, rc.top, nWidth, nHeight));
}

void FillGradient(HDC hDC, const RECT& rc, COLORREF crTop, COLORREF crBottom)
{
    Gdiplus::Graphics graphics(hDC);
    FillGradient(graphics, rc, crTop, crBottom);
}

void FillSolid(HDC hDC, const RECT& rc, COLORREF crColor)
{
    const HBRUSH hBrush = ::CreateSolidBrush(crColor);
    if (hBrush == NULL)
        return;
    ::FillRect(hDC, &rc, hBrush);
    ::DeleteObject(hBrush);
}

void DrawCentred(HDC hDC, Gdiplus::Bitmap* pBitmap, const RECT& rcCell)
{
    if (pBitmap == nullptr)
        return;
    const INT nWidth = static_cast<INT>(pBitmap->GetWidth());
    const INT nHeight = static_cast<INT>(pBitmap->GetHeight());
    const INT x = rcCell.left + (rcCell.right - rcCell.left - nWidth) / 2;
    const INT y = rcCell.top + (rcCell.bottom - rcCell.top - nHeight) / 2;
    Gdiplus::Graphics graphics(hDC);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    graphics.DrawImage(pBitmap, x, y, nWidth, nHeight);
}

void DrawTextIn(HDC hDC, LPCWSTR szText, const RECT& rc, HFONT hFont, UINT nFormat)
{
    const int nOldMode = ::SetBkMode(hDC, TRANSPARENT);
    const HGDIOBJ hOldFont = hFont != NULL ? ::SelectObject(hDC, hFont) : NULL;
    RECT rcText = rc;
    ::DrawTextW(hDC, szText, -1, &rcText, nFormat);
    if (hOldFont != NULL)
        ::SelectObject(hDC, hOldFont);
    ::SetBkMode(hDC, nOldMode);
}

}  // namespace syncpaint
