#include "zorna/zornashell_hlp.h"

#include "errorcheck/errorcheck.h"

void ForceForegroundWindow(HWND hWnd)
{
    ASSERT(hWnd);
    if (!::IsWindow(hWnd))
        return;
    BYTE keyState[256] = {};
    // The system lets a process bring a window forward while it has had the last input event: a
    // synthetic Alt press (extended key) makes that so. Not while the user holds Alt down.
    if (::GetKeyboardState(keyState) && !(keyState[VK_MENU] & 0x80)) {
        ::keybd_event(VK_MENU, 0, KEYEVENTF_EXTENDEDKEY, 0);
        ::SetForegroundWindow(hWnd);
        ::keybd_event(VK_MENU, 0, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
    } else {
        ::SetForegroundWindow(hWnd);
    }
}
