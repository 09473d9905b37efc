// Painting helpers of the sync activity window's strip, pages and lists.
#pragma once

#include <windows.h>

#include <gdiplus.h>

namespace syncpaint {

// A vertical linear gradient from crTop on the first row to crBottom on the last, drawn with GDI+;
// nothing for an empty rectangle.
void FillGradient(Gdiplus::Graphics& graphics, const RECT& rc, COLORREF crTop, COLORREF crBottom);
void FillGradient(HDC hDC, const RECT& rc, COLORREF crTop, COLORREF crBottom);
// A solid fill with GDI.
void FillSolid(HDC hDC, const RECT& rc, COLORREF crColor);
// The picture at its own size, centred in the cell (integer halves), drawn with GDI+ and smoothing;
// nothing without a picture.
void DrawCentred(HDC hDC, Gdiplus::Bitmap* pBitmap, const RECT& rcCell);
// The text in the font (the DC's own when NULL), one line, with the format's alignment; the DC's
// font and background mode are restored.
void DrawTextIn(HDC hDC, LPCWSTR szText, const RECT& rc, HFONT hFont, UINT nFormat);

}  // namespace syncpaint
