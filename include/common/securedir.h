// Folders that only their user can reach: the configuration folder and its log and dump
// folders, the extension's log folder.
#pragma once

#include <atlstr.h>

#include <windows.h>

// The security descriptor (SDDL) of the folders created here: full access for the current user,
// the local system and the administrators, inherited by everything below; nothing inherited from
// the parent. Empty when the current user's SID cannot be read.
CString GetSecuredDirectorySddl();
// Creates the folder and any missing parents with that security. An existing folder is success
// (its security is left alone); a drive root is not touched. E_FAIL when no folder is there after.
HRESULT CreateSecuredDirectory(LPCWSTR szPath);
