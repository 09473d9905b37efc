#include "zorna/zornashell_hlp.h"

#include "errorcheck/errorcheck.h"

void ForceForegroundWindow(HWND hWnd)
{
    ASSERT(hWnd);
    if (!::IsWindow(hWnd))
        return;
    BYTE keyState[256] = {};
    // The system lets a process bring a window forward while it has had the last input event: a
    // synthetic Alt press (extended key) makes that so. Not while the user holds Alt down, and not
    // when a window of this process is in front already: the request is granted anyway, and the
    // press and release would both reach this process and put the window into the menu's keyboard
    // mode, which takes the user's next key.
    DWORD dwForegroundProcess = 0;
    const HWND hForeground = ::GetForegroundWindow();
    if (hForeground)
        ::GetWindowThreadProcessId(hForeground, &dwForegroundProcess);
    const bool bOursInFront = hForeground && dwForegroundProcess == ::GetCurrentProcessId();
    if (!bOursInFront && ::GetKeyboardState(keyState) && !(keyState[VK_MENU] & 0x80)) {
        ::keybd_event(VK_MENU, 0, KEYEVENTF_EXTENDEDKEY, 0);
        ::SetForegroundWindow(hWnd);
        ::keybd_event(VK_MENU, 0, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
    } else {
        ::SetForegroundWindow(hWnd);
    }
}
