// The program's settings: the registry key HKEY_CURRENT_USER\Software\Velta, the configuration
// folder, the addresses of the web services, the per-user record lists kept in the registry and a
// few small system helpers. None of them keeps state; all may be called from any thread.
#pragma once

#include "zorna/config.h"

#include <atlstr.h>

#include <vector>

#include <windows.h>

// HKEY_CURRENT_USER\<this>
extern const wchar_t kVeltaRegKey[];
// Registry value of the account's token.
extern const wchar_t kRegTokenName[];

// Service hosts used when the ini file's section "VeltaShell" names none ("WebServerRoot",
// "PointServerRoot"). Deployment data: the defaults lie under a reserved example domain.
extern const wchar_t kDefaultWebServerRoot[];
extern const wchar_t kDefaultPointServerRoot[];

// Registry accessors. A null or empty value name is logged as an assertion and the call goes on.
// Reads fall back to the default (with bLog, the failure is logged at the trace level); writes
// create the key when it is missing and return E_FAIL on failure, logged at the error level.
CString GetRegString(LPCWSTR szKey, LPCWSTR szDefault, BOOL bLog);
// GetRegString without its bound of 4,096 characters: the value whatever its length, for lists
// that grow with use (the per-user record lists below), which a bounded read would find empty and
// the next rewrite would then cut down to its one new record.
CString GetRegStringWhole(LPCWSTR szKey, LPCWSTR szDefault, BOOL bLog);
DWORD GetRegDword(LPCWSTR szKey, DWORD dwDefault, BOOL bLog);
HRESULT SetRegString(LPCWSTR szKey, LPCWSTR szValue);
HRESULT SetRegDword(LPCWSTR szKey, DWORD dwValue);

CString GetBinPath();   // "BinPath", the program's folder without a trailing backslash; empty on failure
CString GetSyncRoot();  // "SyncRoot"
DWORD GetDiskType();    // "DiskType": 0 not set, 1 virtual disk, 2 plain folder
// The account's token, stored protected for the current user (encrypt/protect.h); GetRegToken
// gives it back in the clear, or empty when none is stored or the stored form is not ours.
HRESULT SetRegToken(LPCWSTR szToken);
CString GetRegToken();
HRESULT SetShowRegPageFlag(DWORD dwFlag);

// The current user's Send To folder (Explorer's "Shell Folders" value "SendTo") joined with szName
// and ".lnk". E_FAIL (logged) when the folder cannot be read.
HRESULT GetSendToLinkPath(CString& strPath, LPCWSTR szName);

// "ConfigPath" when set, else the roaming application-data folder joined with "Brenmoor\Velta\".
CString GetConfigPath();

// "https://" or "http://", the host from the settings file, then the path as given (with its
// leading slash).
CString GetWebServerUrl(LPCWSTR szPath, BOOL bHttps);
CString GetPointServerUrl(LPCWSTR szPath, BOOL bHttps);

CString GetBridgeWebPeriod();
HRESULT SetBridgeWebPeriod(LPCWSTR szValue);

// Per-user record lists: records joined by "*", fields by "|", the first field a user id compared
// without regard to case. The history and recycle lists hold records of exactly three fields; one
// of another shape leaves the list unchanged and the operation returns FALSE. Empty ids: FALSE.
// The records of such a list as stored (empty when the value is missing), and records joined back.
std::vector<CString> ReadRecords(LPCWSTR szValueName, BOOL bLog = FALSE);
CString JoinRecords(const std::vector<CString>& vecRecords);
BOOL RemoveHistoryBindPathOfUser(LPCWSTR szUserId);
BOOL ChangeHistoryBindPathUser(LPCWSTR szOldUserId, LPCWSTR szNewUserId);
BOOL RemoveRecycleHistoryOfUser(LPCWSTR szUserId);
BOOL ChangeRecycleHistoryUser(LPCWSTR szOldUserId, LPCWSTR szNewUserId);
// "LoginType": the old user's records are dropped; Change appends one four-field record for the
// new id (its other fields taken from the old user's last record) at the end.
void RemoveLoginTypeOfUser(LPCWSTR szUserId);
void ChangeLoginTypeUser(LPCWSTR szOldUserId, LPCWSTR szNewUserId);

// At start of the first instance: when "UserName" or "UserId" is empty, the token, "UserId",
// "UserName" and "SyncRoot" are emptied.
void _ResetIncompleteUserInfo();

// TRUE when the process runs under WOW64.
BOOL IsWow64();

// A quick plausibility test of an e-mail address: 5 to 64 characters holding an at sign and a full
// stop anywhere (their order and count are not tested).
BOOL IsValidEmail(LPCWSTR szText);

// The text between the first "{" and the first "}" of the file name of a ".vdi" image; empty
// otherwise.
CString GetVirtualDiskIdFromPath(LPCWSTR szPath);

// ---- Account state of the login ----

// The web API's host (deployment data, under a reserved example domain), used with port 8000
// over plain HTTP and port 443 over HTTPS.
extern const wchar_t kDefaultApiServerHost[];

// With bHttps: "https://", the built-in API host with ":443", then the path (the ini file's
// "ServerRoot" is not consulted). Without: "http://", the ini value [Velta] "ServerRoot" (default
// the API host with ":8000"), then the path.
CString GetApiServerUrl(LPCWSTR szPath, BOOL bHttps);
// [VeltaShell] "UseHttps", read afresh on every call. On unless the user switched it off: the
// web requests carry the account's credentials.
BOOL IsHttpsEnabled();
// "BindEmail": the bound address (with its status after a "|", as the binding dialog writes it).
HRESULT SetSettingBindEmail(LPCWSTR szText);

// The user's remembered binding in "HistoryBindPath" (records "user id|path|type"; ids compared
// without case). TRUE when found and usable; the path and type are then set, from the last record
// of the user. A remembered virtual disk (type exactly "v") is usable only by a member of the
// Administrators group: FALSE with the outputs set. A record without three fields ends the search
// with FALSE (logged). An empty id gives FALSE at once.
BOOL FindHistoryBindPath(LPCWSTR szUserId, CString* pstrPath, CString* pstrType);
// TRUE when the Windows user of the process is a member of the local Administrators group (the
// well-known SID, whatever the group is called on this system), also while running without
// elevation.
BOOL IsUserInAdministrators();
// The membership test IsUserInAdministrators asks: TRUE with *pbMember set when the question
// could be answered. Tests put in their own; null: the system's (the token of the process, or its
// linked full token when the process runs filtered).
typedef BOOL (*PFN_ADMINMEMBERSHIP)(PSID pAdministratorsSid, BOOL* pbMember);
void SetAdminMembershipCheck(PFN_ADMINMEMBERSHIP pfnCheck);

// "LoginType" (records "user id|login type|extra|display name", the last field optional): TRUE
// when the user has a record; the outputs come from the last one (the display name only from a
// record of four fields). Records of fewer than three fields are skipped.
BOOL ReadLoginType(LPCWSTR szUserId, CString* pstrLoginType, CString* pstrExtra, CString* pstrDisplayName);
// "RecycleHistory" (records "user id|path|type"): the user's last record's path and type; TRUE
// when usable, with the administrator rule of FindHistoryBindPath. A record without three fields
// ends the scan with FALSE (logged).
BOOL ReadRecycleHistory(LPCWSTR szUserId, CString* pstrPath, CString* pstrType);

// The password of a virtual disk whose user gave none: the setting
// HKEY_LOCAL_MACHINE\Software\Velta "DiskDefaultPassword" when it holds a 38-character GUID in
// braces, else the value it is delivered with; shared by everything that creates, mounts or
// re-keys an image, whose images depend on it. Never logged.
CString GetDefaultDiskPassword();
