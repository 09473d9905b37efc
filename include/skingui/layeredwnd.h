// USER32's UpdateLayeredWindow, reached through a run-time lookup so that the program loads where
// it is missing.
#pragma once

#include <windows.h>

typedef BOOL(WINAPI* PFN_UpdateLayeredWindow)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);

// Looked up by name once per process; NULL where USER32 has no such function.
PFN_UpdateLayeredWindow GetUpdateLayeredWindow();
