// The resolution every window of the program is laid out at, and the font of that layout. A
// dialog takes its template's layout at 96 dots per inch through the font scaler, whatever the
// screen's resolution, and the texts a window draws itself must be made at the same resolution: a
// font sized from points with the screen's resolution (LOGPIXELSY) is half as large again on a
// screen of 144 dots per inch, while the place it is drawn into keeps its 96-dot size, and its
// last line is cut.
#pragma once

#include <windows.h>

namespace SKINGUI {

constexpr int kLayoutDpi = 96;

// A font size in points as pixels at the layout's resolution, rounded half up as the font scaler
// rounds (8 points are 11 pixels, 9 points 12, 10 points 13).
constexpr int LayoutPixelsFromPoints(double dPoints)
{
    return static_cast<int>(dPoints * kLayoutDpi / 72 + 0.5);
}

// The font scaler keeps the font it laid a dialog out with on the dialog as this window property
// while it is attached. The dialog itself goes on answering WM_GETFONT with the font the dialog
// manager made from its template at the screen's resolution: the font scaler's WM_SETFONT reaches
// its controls, not that answer.
constexpr wchar_t kLayoutFontProp[] = L"Tessaly.LayoutFont";

// The font a control that draws in its parent's font draws in: the font the parent was laid out
// with, else the parent's own (WM_GETFONT).
inline HFONT ParentLayoutFont(HWND hParent)
{
    if (HANDLE hFont = ::GetPropW(hParent, kLayoutFontProp))
        return static_cast<HFONT>(hFont);
    return reinterpret_cast<HFONT>(::SendMessageW(hParent, WM_GETFONT, 0, 0));
}

}  // namespace SKINGUI
