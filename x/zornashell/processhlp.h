// Finding and ending another running instance of the program.
//
// Another instance is a process of this session whose program file is named like ours: a process
// whose path merely contains the name, a process of another session or one whose id was reused by
// an unrelated program is never touched.
#pragma once

#include <windows.h>

// The id of the first other process of this session whose program file name equals szImageName
// (compared without case); 0 when there is none or the processes cannot be listed. With
// bSkipSelf this process is passed over.
DWORD FindProcess(LPCWSTR szImageName, BOOL bSkipSelf);
// The full path of the process's main module into szPath (cchPath characters); its length, or 0.
DWORD GetProcessPath(DWORD dwProcessId, LPWSTR szPath, DWORD cchPath);
// Ends the process with exit code 0 without waiting for it to be gone; nothing when it cannot be
// opened.
void KillProcess(DWORD dwProcessId);

// Posts WM_CLOSE to the process's main window (kMainWndTitle), which ends the program in order;
// the number of windows it was posted to.
int PostCloseToMainWindow(DWORD dwProcessId);

// Ends dwProcessId when it is another instance (see above): first asks its main window to close
// (WM_CLOSE, so it exits in order), waits up to dwGraceMs for the process to end, and only then
// terminates it (exit code 0) and waits up to dwGraceMs more for it to be gone. S_OK when it
// ended or was terminated; S_FALSE when the id is not another instance, which is left alone.
HRESULT EndOtherInstance(DWORD dwProcessId, LPCWSTR szImageName, DWORD dwGraceMs);
