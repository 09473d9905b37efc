/*
 * Builds rounded outlines clockwise from the top edge out of alternating lines and quarter arcs,
 * and draws stretched images. The RECT overload only converts its corners to a position and size
 * for the floating-point one. The two outline shapes differ in extent: one reaches x + width and y
 * + height, the inner one stops a unit earlier.
 */
#include "skingui/gdiplushlp.h"

void AddRoundRectToPath(Gdiplus::GraphicsPath& path, Gdiplus::REAL x, Gdiplus::REAL y, Gdiplus::REAL width,
                        Gdiplus::REAL height, Gdiplus::REAL r)
{
    const Gdiplus::REAL d = 2 * r;
    // With x 0, width 100 and r 10 this line runs from 10 to 80; the arc's box spans 80 to 100 and
    // the arc starts at 90, so GDI+ bridges the gap.
    path.AddLine(x + r, y, x + width - d, y);
    path.AddArc(x + width - d, y, d, d, 270, 90);
    path.AddLine(x + width, y + r, x + width, y + height - d);
    path.AddArc(x + width - d, y + height - d, d, d, 0, 90);
    path.AddLine(x + width - d, y + height, x + r, y + height);
    path.AddArc(x, y + height - d, d, d, 90, 90);
    path.AddLine(x, y + height - d, x, y + r);
    path.AddArc(x, y, d, d, 180, 90);
}

void AddRoundRectToPath(Gdiplus::GraphicsPath& path, const RECT& rect, Gdiplus::REAL r)
{
    AddRoundRectToPath(path, static_cast<Gdiplus::REAL>(rect.left), static_cast<Gdiplus::REAL>(rect.top),
                       static_cast<Gdiplus::REAL>(rect.right - rect.left),
                       static_cast<Gdiplus::REAL>(rect.bottom - rect.top), r);
}

void AddInnerRoundRectToPath(Gdiplus::GraphicsPath& path, Gdiplus::REAL x, Gdiplus::REAL y, Gdiplus::REAL width,
                             Gdiplus::REAL height, Gdiplus::REAL r)
{
    // With x 0, width 100 and r 10, right is 99, the top line runs from 10 to 89 and the arc's box
    // starts at 79.
    const Gdiplus::REAL right = x + width - 1;
    const Gdiplus::REAL bottom = y + height - 1;
    // An arc needs a box of positive size, so square corners take four lines that end at the
    // starting point.
    if (r <= 0) {
        path.AddLine(x, y, right, y);
        path.AddLine(right, y, right, bottom);
        path.AddLine(right, bottom, x, bottom);
        path.AddLine(x, bottom, x, y);
        return;
    }
    const Gdiplus::REAL d = 2 * r;
    path.AddLine(x + r, y, right - r, y);
    path.AddArc(right - d, y, d, d, 270, 90);
    path.AddLine(right, y + r, right, bottom - r);
    path.AddArc(right - d, bottom - d, d, d, 0, 90);
    path.AddLine(right - r, bottom, x + r, bottom);
    path.AddArc(x, bottom - d, d, d, 90, 90);
    path.AddLine(x, bottom - r, x, y + r);
    path.AddArc(x, y, d, d, 180, 90);
}

void DrawImageStretched(Gdiplus::Graphics& graphics, Gdiplus::Image* pImage, const RECT& rect)
{
    graphics.DrawImage(pImage, static_cast<INT>(rect.left), static_cast<INT>(rect.top),
                       static_cast<INT>(rect.right - rect.left), static_cast<INT>(rect.bottom - rect.top));
}
