// The start of the program, step by step (the entry point calls them in this order):
//   1. _WaitForOldInstance   "-Restart": wait for the old instance to end, end it when it does not
//   2. _DoOneShotSwitch      at most one one-shot switch (oneshotswitch.h)
//   3. _CreateInstanceMutex  the single-instance mutex; whether another instance runs
//   4. _ForwardToFirstInstance  in a second instance: hand the switches to the first one
// Everything runs on the main thread, before the configuration set-up.
#pragma once

#include "commandlineoption.h"
#include "threadmanage/exitwait.h"

#include <atlstr.h>

#include <windows.h>
#include <ole2.h>

// What a start may be told besides its command line. The program runs with the defaults; the
// test build of the entry point sets them before the entry point runs.
struct CStartupSettings {
    static constexpr DWORD kRestartWaitMs = 30000;
    // Longer than the whole exit of an instance (two stages of kExitWaitMs, exitwait.h), so that
    // one asked to exit ends by itself, with its own log lines, before it would be ended.
    static constexpr DWORD kExitGraceMs = 3 * kExitWaitMs;

    DWORD dwRestartWaitMs = kRestartWaitMs;  // "-Restart": how long the old instance may take
    DWORD dwExitGraceMs = kExitGraceMs;      // how long an instance asked to exit may take before it is ended
    CString strImageName = L"velta.exe";     // the program file name of the program's instances
    // OLE on the main thread (the entry point's first and last steps): the lists' drop targets,
    // the clipboard and drag and drop of the embedded pages need it, COM alone is not enough.
    HRESULT(WINAPI* pfnOleInitialize)(LPVOID pvReserved) = &::OleInitialize;
    void(WINAPI* pfnOleUninitialize)() = &::OleUninitialize;
};
CStartupSettings& StartupSettings();

// "-Restart" [process id]: waits up to dwRestartWaitMs for the instance mutex. When that does not
// end in time, the process of the given id is ended when it is another instance (processhlp.h).
void _WaitForOldInstance(const CCommandLineOption& cmdLine);

// Creates the instance mutex, owned. *pbSecondInstance: it existed already. A failure is logged
// (the process then counts as the first instance).
HANDLE _CreateInstanceMutex(BOOL* pbSecondInstance);

// "-ShowTray" unless "-autobind"; then one of "-Open" (when the first instance has a login),
// "-Login"/"-Register" (when it has none), or "-LoginOpen". Failures are logged by the pipe client.
void _ForwardToFirstInstance(const CCommandLineOption& cmdLine);

// Asks the first instance "userhaslogined"; S_OK with its answer in *pnLogined.
HRESULT AskUserHasLogined(int* pnLogined);
