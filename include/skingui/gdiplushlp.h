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
