// The exports of the engine library velta.dll, looked up by name with GetProcAddress.
//
// All of them are plain C functions with the default (cdecl) calling convention, so their names
// carry no decoration in either build. Strings are UTF-16.
#pragma once

#include "zornahelper/ishelladapter.h"

// The engine library's file name, in the program's own folder.
constexpr wchar_t kZornaLibraryName[] = L"velta.dll";

// On success (S_OK or kZornaInitNoLogin) *ppShellAdapter holds a referenced adapter.
typedef HRESULT(__cdecl* PFN_InitZorna)(LPCWSTR szConfigPath, LPCWSTR szCmdLine, IShellAdapter** ppShellAdapter);
// The engine stops.
typedef HRESULT(__cdecl* PFN_UnInitZorna)();
// Run once after a successful init, before the login attempt.
typedef HRESULT(__cdecl* PFN_UpdateZorna)();
// Attempts the automatic login with the whole command line.
typedef HRESULT(__cdecl* PFN_TryLogin)(LPCWSTR szCmdLine);
// cUpdateType: 'P' or 'I'.
typedef HRESULT(__cdecl* PFN_EnvRebuildAfterUpdate)(WCHAR cUpdateType);
// Result ignored by the callers.
typedef HRESULT(__cdecl* PFN_ShowCrashReport)();
// chDrive: the drive letter; result ignored by the callers.
typedef HRESULT(__cdecl* PFN_PopupDisk)(WCHAR chDrive);
// Runs a step of the engine with raised rights (called in the elevated process by the Explorer
// extension); what szFunc and szParamList select is the engine's.
typedef HRESULT(__cdecl* PFN_DoUacPrivilege)(LPCWSTR szFunc, LPCWSTR szParamList, BSTR* pbstrResult);

constexpr char kInitZornaExport[] = "InitZorna";
constexpr char kUnInitZornaExport[] = "UnInitZorna";
constexpr char kUpdateZornaExport[] = "UpdateZorna";
constexpr char kTryLoginExport[] = "TryLogin";
constexpr char kEnvRebuildAfterUpdateExport[] = "EnvRebuildAfterUpdate";
constexpr char kShowCrashReportExport[] = "ShowCrashReport";
constexpr char kPopupDiskExport[] = "PopupDisk";
constexpr char kDoUacPrivilegeExport[] = "DoUacPrivilege";
