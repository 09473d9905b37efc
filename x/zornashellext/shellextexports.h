// The exports of the Explorer extension veltashellext.dll that the program calls. The program
// loads the library by full path from its own folder (GetShellExtDllPath) and looks them up by
// name. Plain C functions; none takes more than one argument, so the calling convention does not
// change the call.
#pragma once

#include <windows.h>

constexpr wchar_t kShellExtLibraryName[] = L"veltashellext.dll";

// Makes szPath the sync folder of the shell integration ("SyncRoot", the My Computer entry's
// target); an empty path removes the entry. FALSE when one of the writes failed.
typedef BOOL(__cdecl* PFN_SetBindData)(LPCWSTR szPath);
// Adds the My Computer entry again (the main window, when it closes). The argument is 0.
typedef HRESULT(__cdecl* PFN_AddShellNameSpaceLink)(int nValue);
// Removes the current user's My Computer entry. S_OK also when it was not there.
typedef HRESULT(__cdecl* PFN_RemoveShellNameSpaceLink)();

constexpr char kSetBindDataExport[] = "SetBindData";
constexpr char kAddShellNameSpaceLinkExport[] = "AddShellNameSpaceLink";
constexpr char kRemoveShellNameSpaceLinkExport[] = "RemoveShellNameSpaceLink";
