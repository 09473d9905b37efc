// The shutdown countdown dialog and the system version tests of the options and maintenance
// sources, declared with what the state handlers use of them.
#pragma once

#include <windows.h>

// Called when the user cancels the countdown, with the context given to Show.
typedef void (*ForceShutDownCallback)(LPVOID pContext);

class CForceShutDownDlg {
public:
    // Creates the dialog when it has no window, centres it over the owner, brings it to the front,
    // shows it and starts its one-second countdown. 1.
    int Show(HWND hWndOwner, ForceShutDownCallback pfnCallback, LPVOID pContext);
    // TRUE while the dialog's window exists.
    BOOL IsWindow() const;
    // Stops the countdown (the shutdown does not happen) and closes the dialog.
    void Cancel();
    // Closes the dialog as its close box does.
    void Close();
};

// Non-zero on Windows 7 (6.1) and Windows Vista (6.0); 0 otherwise or when the version query
// fails (logged).
BOOL IsWindows7();
BOOL IsWindowsVista();
