// Helpers of the main window that other parts of the program use too: a few settings, the client's
// version, system tests, path tests against the sync folder, the tray menu's usage line, and the
// notice to the maker's gallery program at exit. None keeps state; all may be called from any
// thread.
#pragma once

#include <atlstr.h>

#include "common/filehlper.h"

#include <windows.h>

class CRecordTree;

// ---- Settings (HKEY_CURRENT_USER\Software\Velta unless said) ----
CString GetSettingUserName();   // "UserName"
CString GetSettingUserId();     // "UserId"
CString GetSettingBindEmail();  // "BindEmail"
// "UserName" and "UserId" both set: an account is configured.
BOOL HasRememberedUser();
BOOL IsShowRegPageFlagSet();  // "ShowRegPageFlag" is 1
DWORD IsIsentFlagSet();       // "isent"
DWORD GetEnableSyncFinishBallon();
HRESULT SetEnableSyncFinishBallon(DWORD dwValue);
// HKEY_LOCAL_MACHINE\Software\Velta "jpchannel", "0" when missing: the distribution channel.
CString GetJpChannel();
// A string of HKEY_LOCAL_MACHINE\Software\Velta, or the default (failures logged with bLog).
CString GetHklmString(LPCWSTR szKey, LPCWSTR szDefault, BOOL bLog);
// With "isent" set: "&isent=1" when the link holds "/?", else "/" (when missing) and "?isent=1".
void AppendIsentParam(CString& strLink);

// ---- System ----
// The version of the loaded engine library velta.dll ("1.0.0.0" when it cannot be read), unless
// the configured [Velta] "ProgramVersion" is the same or newer: the four numbers are compared as
// numbers, so 10.0.0.0 is newer than 2.1.0.5.
CString GetClientVersion();
// The fixed file version of the file's version resource as four numbers, most significant first.
BOOL GetFileVersion(LPCWSTR szPath, WORD wVersion[4]);
// "major.minor" of the running system; empty on failure.
CString GetOSVersionString();
BOOL IsWindowsVistaOrLater();
// Two or more processors listed under the key "hardware\description\System\CentralProcessor" of
// HKEY_LOCAL_MACHINE; also TRUE when that key cannot be read.
BOOL IsMultiProcessor();

// ---- Paths ----
// NormalizePathEnds and IsPathUnder are in common/filehlper.h.
// The path below the sync folder ("SyncRoot"), beginning with a backslash; "\" for the folder
// itself; any other path unchanged. The form in which the engine takes paths of the sync folder.
CString GetSyncRelativePath(LPCWSTR szFullPath);
// TRUE when one of the path's backslash-separated parts is the name, compared without regard to
// case ("\\.velta" and "sharebox" are the engine's own folders).
BOOL HasPathComponent(LPCWSTR szPath, LPCWSTR szName);

// ---- Texts ----
// The tray menu's usage line: "<used>/<total>GB 使用領域<percent>%"; the "being calculated" text
// when both are 0; the percentage is 0 without a total.
CString FormatSpaceText(double dUsed, double dTotal);
// "key=value" pairs joined by the pair separator, keys and values URL-encoded (ssourl.h).
CString RecordTreeToKV(const CRecordTree& RecordTree, WCHAR chPairSeparator, WCHAR chValueSeparator);

// Tells the maker's gallery program (a top-level window titled "DorvGalleryMsgCollecter") that the
// program ends: message 4908, abort-if-hung, 1,000 ms at most. Nothing when there is none.
void NotifyGalleryOnExit();
