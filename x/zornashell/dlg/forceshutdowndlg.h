// CForceShutDownDlg: the countdown before the shutdown after sync. A small modeless window counts
// 30 seconds down once a second and then starts the system's shutdown command; the user can shut
// down at once, or cancel (button, close box, Escape anywhere in the program's thread, or the main
// window through Cancel), which calls the owner's callback.
//
// The shutdown command is started through the maintenance host (maintenancehost.h): the program's
// host runs the system folder's shutdown.exe by its full path; a test's host only records it.
//
// User-interface thread only; one countdown at a time (the Escape hook is process-wide).
#pragma once

#include "ctrl/normalbtn.h"
#include "dlg/dlgmsgmap.h"
#include "skingui/gdiplusbitmap.h"

#include <atlframe.h>
#include <atlstr.h>
#include <atluser.h>
#include <atlwin.h>

#include <windows.h>

// Called when the user cancels the countdown, with the context given to Show.
typedef void (*ForceShutDownCallback)(LPVOID pContext);

class CForceShutDownDlg : public ATL::CDialogImpl<CForceShutDownDlg>,
                          public WTL::CDoubleBufferImpl<CForceShutDownDlg> {
public:
    enum { IDD = 408 };
    static constexpr int kShutDownNowId = 1259;
    static constexpr int kCancelId = 1258;
    static constexpr UINT_PTR kTimerId = 1;
    static constexpr int kStartSeconds = 30;

    CForceShutDownDlg();
    ~CForceShutDownDlg() override;

    // Creates the dialog when it has no window, centres it over the owner, brings it to the front,
    // shows it and starts its one-second countdown (a window that exists goes on from the seconds
    // it has). TRUE.
    int Show(HWND hWndOwner, ForceShutDownCallback pfnCallback, LPVOID pContext);
    // TRUE while the dialog's window exists.
    BOOL IsWindow() const;
    // Stops the countdown (the shutdown does not happen), calls the callback and closes the dialog.
    void Cancel();
    // Closes the dialog as its close box does.
    void Close();

    int GetSecondsLeft() const { return m_nSecondsLeft; }
    // Tests: the timer's period (1000 ms unless set before Show).
    void SetTickPeriod(UINT uPeriod) { m_uTickPeriod = uPeriod; }

    DECLARE_MSG_MAP()

    void DoPaint(WTL::CDCHandle dc);

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnShutDownNow(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);

    void Stop();

    int m_nSecondsLeft = kStartSeconds;
    ForceShutDownCallback m_pfnCallback = nullptr;
    LPVOID m_pContext = nullptr;
    CGdiPlusBitmapResource m_Background;
    CGdiPlusBitmapResource m_Icon;
    CNormalBtn m_ShutDownButton;
    CNormalBtn m_CancelButton;
    WTL::CIcon m_BigIcon;
    WTL::CIcon m_SmallIcon;
    UINT m_uTickPeriod = 1000;
};

// Starts "shutdown.exe /s /t 1" from the system folder; a failure is only logged. 0.
int RunShutdownCommand();

// Non-zero on Windows 7 (6.1) and Windows Vista (6.0); 0 otherwise or when the version query
// fails (logged).
BOOL IsWindows7();
BOOL IsWindowsVista();
