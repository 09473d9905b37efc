// Tests of the running Windows version, for the few places whose look differs between versions.
#pragma once

#include <windows.h>

// TRUE on Windows 7 (version 6.1) and on Windows Vista (6.0) alone; FALSE on every other version.
// A failed version query logs "ERROR_CHECK_BOOL:bRet" and counts as neither.
BOOL IsWindows7();
BOOL IsWindowsVista();
// TRUE from Windows Vista on (major version above 5); a failed query counts as older.
BOOL IsVistaOrLaterVersion();

// The version query behind both tests (GetVersionExW unless replaced). Tests replace it to play
// another version; NULL puts the system's back. Returns the query that was in place.
typedef BOOL(WINAPI* PFN_VERSIONQUERY)(LPOSVERSIONINFOW lpVersionInformation);
PFN_VERSIONQUERY SetVersionQuery(PFN_VERSIONQUERY pfnQuery);
