// The look the side window's panels share: a flat background with a pale blue line along the
// bottom row and one along the left column.
#pragma once

#include <atlgdi.h>

#include <gdiplus.h>
#include <windows.h>

namespace panelpaint {

inline void DrawPanelEdges(Gdiplus::Graphics& graphics, const RECT& rc)
{
    Gdiplus::Pen pen(Gdiplus::Color(255, 214, 229, 245), 1);
    graphics.DrawLine(&pen, 0, rc.bottom - 1, rc.right, rc.bottom - 1);
    graphics.DrawLine(&pen, 0, 0, 0, rc.bottom);
}

// WM_PAINT (wParam: a DC or 0) and WM_PRINTCLIENT: the background and the two edges.
inline LRESULT PaintFlatPanel(HWND hWnd, WPARAM wParam, COLORREF crBk)
{
    PAINTSTRUCT ps = {};
    const HDC hDC = wParam != 0 ? reinterpret_cast<HDC>(wParam) : ::BeginPaint(hWnd, &ps);
    RECT rc = {};
    ::GetClientRect(hWnd, &rc);
    {
        WTL::CBrush brush(::CreateSolidBrush(crBk));
        ::FillRect(hDC, &rc, brush);
        Gdiplus::Graphics graphics(hDC);
        DrawPanelEdges(graphics, rc);
    }
    if (wParam == 0)
        ::EndPaint(hWnd, &ps);
    return 0;
}

}  // namespace panelpaint
