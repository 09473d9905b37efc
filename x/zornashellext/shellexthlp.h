// Helpers of the extension's commands: worker threads that keep the module loaded, and starting
// the program.
#pragma once

#include <atlstr.h>

#include <windows.h>
#include <objidl.h>

#include <vector>

// Runs pfnWork(pArg) on a new thread of priority nPriority. While it runs the thread holds a
// lock on the module (DllCanUnloadNow answers S_FALSE) and a reference to the library, which it
// gives up with FreeLibraryAndExitThread, so the host cannot unload code the thread still runs.
// FALSE when no thread could be started (pfnWork is then not called).
BOOL StartModuleWorker(void (*pfnWork)(void* pArg), void* pArg, int nPriority);

// velta.exe in the extension's own folder. The program is never started from the "BinPath"
// setting: anyone logged on as the user can change it.
CString GetMainProgramPath();

// TRUE when the host process runs elevated by the system's consent (a full token whose limited
// twin the user normally runs with): the program started from it would run elevated too.
BOOL IsElevatedHost();
// Tests replace the check; null restores it.
void SetElevatedHostCheck(BOOL (*pfnCheck)());

// Starts velta.exe with the command line " <szSwitch> " (no program name in front, as the program
// expects) and does not wait for it. FALSE when the program is missing, the host is elevated or
// the start failed (each logged).
BOOL StartMainProgram(LPCWSTR szSwitch);
// Opens velta.exe through the shell without arguments; the same refusals.
BOOL OpenMainProgram();

// The paths of the data object's CF_HDROP list, each read at its full length (an entry that
// cannot be read is skipped). The data object's failure (E_POINTER without one), or
// DROPLIST_E_UNLOCKABLE when its memory cannot be locked.
constexpr HRESULT DROPLIST_E_UNLOCKABLE = HRESULT_FROM_WIN32(ERROR_LOCK_FAILED);
HRESULT ReadDropPaths(IDataObject* pdtobj, std::vector<CString>& paths);

// TRUE when the "SyncRoot" setting names an existing folder and the path is that folder (a
// trailing backslash and the case of letters aside).
BOOL IsSyncRootFolder(LPCWSTR szPath);
