// Small GDI+ drawing helpers shared by the skinned windows.
#pragma once

#include <windows.h>

#include <gdiplus.h>

// Appends the outline of a rounded rectangle (x, y, width, height, corner radius r) to the path:
// top edge, top-right arc, right edge, bottom-right arc, bottom edge, bottom-left arc, left edge,
// top-left arc, in this order; GDI+ joins consecutive pieces with lines. The figure is left open:
// the caller closes it when it needs a closed outline.
void AddRoundRectToPath(Gdiplus::GraphicsPath& path, Gdiplus::REAL x, Gdiplus::REAL y, Gdiplus::REAL width,
                        Gdiplus::REAL height, Gdiplus::REAL r);
// The same over an integer rectangle (left, top, right - left, bottom - top).
void AddRoundRectToPath(Gdiplus::GraphicsPath& path, const RECT& rect, Gdiplus::REAL r);

// The rounded outline that stays inside the pixels x .. x + width - 1 and y .. y + height - 1 (the
// buttons' shape): top edge (x + r, y) to (x + width - r - 1, y), the top-right arc in the box
// (x + width - 2r - 1, y, 2r, 2r), and so on round to the top-left arc in (x, y, 2r, 2r). With
// r <= 0 it is the plain rectangle over those pixels.
void AddInnerRoundRectToPath(Gdiplus::GraphicsPath& path, Gdiplus::REAL x, Gdiplus::REAL y, Gdiplus::REAL width,
                             Gdiplus::REAL height, Gdiplus::REAL r);

// Draws the image stretched over the rectangle (left, top, width, height).
void DrawImageStretched(Gdiplus::Graphics& graphics, Gdiplus::Image* pImage, const RECT& rect);
