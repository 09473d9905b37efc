// CBalloonTrack: where the program's notification icon is on the screen, and placing a window next
// to it: above a bottom taskbar, below a top one, beside a vertical one.
//
// Windows has no call that tells where a notification icon is. The icon's rectangle is read from
// Explorer's notification-area toolbar ("Shell_TrayWnd" > "TrayNotifyWnd" > "SysPager" >
// "ToolbarWindow32"): each button's data points to Explorer's record of the icon, which begins with
// the owning window's handle. The button records are read from Explorer's memory through a buffer
// allocated there, laid out for Explorer's bitness (32-bit or 64-bit), whatever the program's own.
// When the icon cannot be found (no such toolbar, as under Wine, access denied, the icon hidden),
// placement falls back to a point the caller gave, then to a strip just left of the notification
// area, then to the bottom-right corner of the screen.
//
// Main thread only. A lookup sends synchronous messages to Explorer's toolbar.
#pragma once

#include <windows.h>

class CBalloonTrack {
public:
    // Where the lookup starts: the taskbar window. The program's is FindWindowW("Shell_TrayWnd");
    // tests give a window tree of their own. Null: the program's.
    typedef HWND (*TaskbarFinder)();
    static void SetTaskbarFinder(TaskbarFinder pfnFind);

    CBalloonTrack();

    // The window that owns the tray icon, its id, and a point to fall back on ((0, 0): none).
    void Init(HWND hTrayWnd, UINT nIconId, int xFallback, int yFallback);
    // The icon's rectangle in screen coordinates; FALSE when it cannot be found.
    BOOL GetTrayIconRect(HWND hOwner, UINT nIconId, RECT* pRect);
    // Sizes the window (unless both are 0) and moves it next to the tray icon, without changing
    // its Z-order or activating it. Returns 1.
    int Place(HWND hWnd, int cx, int cy);

    // What placement works from.
    struct Layout {
        SIZE screen;         // the screen's size
        RECT window;         // the window's rectangle, with the size it is to have
        BOOL bIconFound;     // icon: the icon's (or its stand-in's) rectangle
        RECT icon;
        BOOL bTaskbarFound;  // taskbar: the taskbar's rectangle
        RECT taskbar;
        POINT ptFallback;    // (0, 0): none
    };
    // The window's top-left corner. A found icon needs a found taskbar; without an icon, the
    // fallback point, else the bottom-right corner of the screen.
    static POINT CalcPosition(const Layout& layout);

    HWND m_hTrayWnd = nullptr;
    UINT m_nIconId = 0;
    POINT m_ptFallback = {};
    HWND m_hTaskbar = nullptr;  // found again on every lookup
    HWND m_hToolbar = nullptr;

private:
    void FindTrayWindows();
};
