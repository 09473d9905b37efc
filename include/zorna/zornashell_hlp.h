// Window helpers of the tray program.
#pragma once

#include <windows.h>

// Brings the window to the front, also from a background process (an Alt key press around the
// request makes the system grant it; not needed, and not made, while a window of this process is
// in front). A window that no longer exists is left alone.
void ForceForegroundWindow(HWND hWnd);
