#include "threadmanage/asynccaller.h"

int PumpMessages(HWND hWnd, int nCount)
{
    int nHandled = 0;
    MSG msg;
    while (nHandled < nCount && ::PeekMessageW(&msg, hWnd, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Taken off while an owner waits: the program's own loop must still see it and end.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
        ++nHandled;
    }
    return nHandled;
}
