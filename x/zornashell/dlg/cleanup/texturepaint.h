// What the maintenance dialogs share of their look: the background picture tiled from the top
// left over a band, and the program's icon as the window's big and small icon.
#pragma once

#include "skingui/gdiplusbitmap.h"

#include <atluser.h>

#include <windows.h>

// Fills (0, 0, nWidth, nHeight) of the DC with the picture as a texture brush, anti-aliased. Nothing
// when the picture is not loaded.
void FillWithTexture(HDC hDC, const CGdiPlusBitmap& picture, int nWidth, int nHeight);

// The window's client area in the dialog colour, then the picture tiled over its top nHeight pixels.
void PaintTextureBand(HWND hWnd, HDC hDC, const CGdiPlusBitmap& picture, int nHeight);

// Moves the window to (0, 0) with a client area of cx x cy (the frame it has added around it).
void SetClientSizeAtOrigin(HWND hWnd, int cx, int cy);

// Icon resource 128 at the system's big and small icon sizes, set as the window's icons; the icons
// hold them until the window goes.
void SetProgramIcons(HWND hWnd, WTL::CIcon& bigIcon, WTL::CIcon& smallIcon);
