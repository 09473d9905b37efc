/*
 * Reads and writes the program's per-user settings under one registry key, and builds the paths,
 * server addresses and account checks that depend on them. Text reads of that key go through
 * ReadString, which answers with the caller's default on failure; writes go through CreateVeltaKey
 * and CheckWritten and report an HRESULT. Lists of user records are kept as one text value:
 * ReadRecords takes it apart, the caller filters or changes the records, and JoinRecords and
 * SetRegString put it back whole. Server roots come from CConfig, so its folder must be set before
 * a configured root can take effect.
 */
#include "zorna/zorna_hlp.h"

#include "common/filehlper.h"
#include "encrypt/protect.h"
#include "errorcheck/errorcheck.h"

#include <atlbase.h>
#include <atlpath.h>
#include <shlobj.h>

#include <vector>

const wchar_t kVeltaRegKey[] = L"Software\\Velta";
const wchar_t kRegTokenName[] = L"{6b0dbd95-7956-71a8-1ca8-83693aa28aca}";
const wchar_t kDefaultWebServerRoot[] = L"www.tessaly.example";
const wchar_t kDefaultPointServerRoot[] = L"points.tessaly.example";
const wchar_t kDefaultApiServerHost[] = L"api.tessaly.example";

namespace {

constexpr ULONG kMaxRegStringChars = 4096;  // of a string value, its terminating zero included
constexpr int kSizingTries = 3;             // reads of a value that keeps growing while it is read
const wchar_t kDiskPasswordValue[] = L"DiskDefaultPassword";
// The default virtual-disk password as the program is delivered: every image made without a
// password of the user's is encrypted with it, so it never changes.
const wchar_t kDeliveredDiskPassword[] = L"{9C2D7A10-5BF8-4E63-A7D0-2E8B95F4C61A}";
// "u1|D:\a|d*u2|E:\b|v" holds two records of three fields, the user id first. Nothing escapes the
// two separators when a list is joined, so neither may occur inside a field.
constexpr WCHAR kRecordSeparator = L'*';
constexpr WCHAR kFieldSeparator = L'|';
constexpr size_t kLoginTypeFields = 4;
const wchar_t kConfigSubFolder[] = L"Brenmoor\\Velta\\";
const wchar_t kShellSection[] = L"VeltaShell";
const wchar_t kShellFoldersKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Opens but never creates the key: for the readers a missing key simply means the default.
LONG OpenVeltaKey(CRegKey& key, REGSAM samDesired, BOOL bLog)
{
    LONG lResult = key.Open(HKEY_CURRENT_USER, kVeltaRegKey, samDesired);
    if (lResult != ERROR_SUCCESS && bLog)
        LogWrite(LOG_LEVEL_TRACE, __FILE__, __LINE__, L"Open Register HKEY_CURRENT_USER\\Software\\Velta Failed!");
    return lResult;
}

void LogReadFailure(LPCWSTR szKey, BOOL bLog)
{
    if (bLog)
        LogFormat(LOG_LEVEL_TRACE, __FILE__, __LINE__, L"Get Register Key/Value HKEY_CURRENT_USER\\Software\\Velta\\%s Failed!",
                  szKey ? szKey : L"");
}

// Read as stored: a text counts only with its terminating zero inside nMaxChars characters; with
// nMaxChars 0 whatever its length (sized by the first query, sized again when it grew meanwhile).
CString ReadString(LPCWSTR szKey, LPCWSTR szDefault, BOOL bLog, REGSAM samDesired, ULONG nMaxChars = kMaxRegStringChars)
{
    CRegKey key;
    if (OpenVeltaKey(key, samDesired, bLog) != ERROR_SUCCESS)
        return CString(szDefault);
    // For a read of any length the buffer starts with one character, not none. With a null buffer
    // the query would succeed with the size alone, and the loop below would not start.
    std::vector<WCHAR> buffer(nMaxChars != 0 ? nMaxChars : 1);
    ULONG nBytes = static_cast<ULONG>(buffer.size() * sizeof(WCHAR));
    DWORD dwType = REG_NONE;
    LONG lResult = key.QueryValue(szKey, &dwType, buffer.data(), &nBytes);
    // A stored "abc" takes 8 bytes. The first query offers 2, gets ERROR_MORE_DATA and the size 8,
    // and the second reads into 5 characters. The number of tries is bounded so that a value which
    // keeps growing cannot hold the caller here.
    for (int nTry = 0; nMaxChars == 0 && lResult == ERROR_MORE_DATA && nTry < kSizingTries; ++nTry) {
        // The extra character makes room for an odd byte count: 7 bytes give 4 characters, which
        // is 8 bytes.
        buffer.assign(nBytes / sizeof(WCHAR) + 1, L'\0');
        nBytes = static_cast<ULONG>(buffer.size() * sizeof(WCHAR));
        lResult = key.QueryValue(szKey, &dwType, buffer.data(), &nBytes);
    }
    ULONG nChars = nBytes / sizeof(WCHAR);
    // The order of the tests matters. After a failed query nBytes may be larger than the buffer,
    // and with nChars 0 the index would wrap round, so both are ruled out before the last
    // character is looked at.
    if (lResult != ERROR_SUCCESS || (dwType != REG_SZ && dwType != REG_EXPAND_SZ) || nChars == 0 ||
        nBytes % sizeof(WCHAR) != 0 || buffer[nChars - 1] != L'\0') {
        LogReadFailure(szKey, bLog);
        return CString(szDefault);
    }
    // The copy ends at the first zero, so text after an embedded zero is dropped.
    return CString(buffer.data());
}

// Opens the key with its values when it exists and makes it otherwise, so the first setting of a
// new Windows user can be written.
HRESULT CreateVeltaKey(CRegKey& key)
{
    HRESULT hr = S_OK;
    LONG lResult = key.Create(HKEY_CURRENT_USER, kVeltaRegKey, REG_NONE, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE);
    ERROR_CHECK_BOOLEX_MSG(lResult == ERROR_SUCCESS, E_FAIL, L"Create Register HKEY_CURRENT_USER\\Software\\Velta Failed!");
Exit0:
    return hr;
}

HRESULT CheckWritten(LONG lResult, LPCWSTR szKey)
{
    HRESULT hr = S_OK;
    ERROR_CHECK_BOOLEX_FMT(lResult == ERROR_SUCCESS, E_FAIL,
                           L"Set Register Key/Value HKEY_CURRENT_USER\\Software\\Velta\\%s Failed!", szKey);
Exit0:
    return hr;
}

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" with hexadecimal digits: 38 characters.
bool IsBraceGuid(const CString& strText)
{
    // 38 is 32 digits, 4 dashes and 2 braces. The length is tested first, which keeps the indexes
    // below inside the text.
    const int kLength = 38;
    if (strText.GetLength() != kLength || strText[0] != L'{' || strText[kLength - 1] != L'}')
        return false;
    for (int i = 1; i < kLength - 1; ++i) {
        // The groups have 8, 4, 4, 4 and 12 digits after the opening brace, which puts the dashes
        // at 9, 14, 19 and 24.
        const bool bDash = i == 9 || i == 14 || i == 19 || i == 24;
        if (bDash ? strText[i] != L'-' : !iswxdigit(strText[i]))
            return false;
    }
    return true;
}

void WipeString(CString& strText)
{
    if (strText.IsEmpty())
        return;
    // SecureZeroMemory is not optimised away as a plain memset of a dying buffer may be. The
    // length is read before ReleaseBuffer(0) sets it to zero.
    SecureZeroMemory(strText.GetBuffer(), strText.GetLength() * sizeof(WCHAR));
    strText.ReleaseBuffer(0);
}

// User ids are compared without regard to case, in the lookups as well as in the changes.
bool IsRecordOf(const std::vector<CString>& vecInfo, LPCWSTR szUserId)
{
    return !vecInfo.empty() && vecInfo[0].CompareNoCase(szUserId) == 0;
}

// The history and recycle lists: every record of szOldUserId is dropped (szNewUserId null) or
// given the new id, in place.
BOOL RewriteThreeFieldRecords(LPCWSTR szValueName, LPCWSTR szOldUserId, LPCWSTR szNewUserId)
{
    HRESULT hr = E_FAIL;
    std::vector<CString> vecKept;
    for (const CString& strRecord : ReadRecords(szValueName)) {
        std::vector<CString> vecInfo;
        SplitString(strRecord, kFieldSeparator, vecInfo);
        // A record of another shape gives up the whole change before anything is written, so the
        // stored list stays as it was.
        ERROR_CHECK_BOOLEX(vecInfo.size() == 3, E_FAIL);
        if (IsRecordOf(vecInfo, szOldUserId)) {
            if (!szNewUserId)
                continue;
            vecInfo[0] = szNewUserId;
        }
        CString strKept;
        // The other two fields are carried over: with u1 renamed to u2, "u1|D:\a|d" becomes
        // "u2|D:\a|d". GetString is needed because Format takes plain text pointers.
        strKept.Format(L"%s|%s|%s", vecInfo[0].GetString(), vecInfo[1].GetString(), vecInfo[2].GetString());
        vecKept.push_back(strKept);
    }
    // The list is written back even if no record matched, and that too counts as success.
    ERROR_CHECK_COM(SetRegString(szValueName, JoinRecords(vecKept)));
Exit0:
    return SUCCEEDED(hr);
}

BOOL ChangeThreeFieldRecords(LPCWSTR szValueName, LPCWSTR szOldUserId, LPCWSTR szNewUserId)
{
    // An empty new id is refused here, because a null one would make the shared rewrite drop the
    // records instead of renaming them.
    if (IsStrEmpty(szOldUserId) || IsStrEmpty(szNewUserId))
        return FALSE;
    return RewriteThreeFieldRecords(szValueName, szOldUserId, szNewUserId);
}

BOOL RemoveThreeFieldRecords(LPCWSTR szValueName, LPCWSTR szUserId)
{
    if (IsStrEmpty(szUserId))
        return FALSE;
    return RewriteThreeFieldRecords(szValueName, szUserId, nullptr);
}

// "LoginType" without the records of szUserId; the last dropped record's fields go to pvecLast.
std::vector<CString> LoginTypesWithout(LPCWSTR szUserId, std::vector<CString>* pvecLast)
{
    std::vector<CString> vecKept;
    for (const CString& strRecord : ReadRecords(L"LoginType")) {
        std::vector<CString> vecInfo;
        SplitString(strRecord, kFieldSeparator, vecInfo);
        // A null id is compared as empty text, since CompareNoCase needs a valid pointer.
        if (IsRecordOf(vecInfo, szUserId ? szUserId : L"")) {
            if (pvecLast)
                *pvecLast = vecInfo;
            continue;
        }
        // The record is kept as its original text, not put together again from fields, so records
        // with any number of fields survive a change to another user's.
        vecKept.push_back(strRecord);
    }
    return vecKept;
}

// The configured root is a host without a scheme, and szPath is appended as it is, so it has to
// bring its own leading slash.
CString ServerUrl(LPCWSTR szRootKey, LPCWSTR szDefaultRoot, LPCWSTR szPath, BOOL bHttps)
{
    CString strUrl = bHttps ? L"https://" : L"http://";
    strUrl += CConfig::Instance().GetString(kShellSection, szRootKey, szDefaultRoot, CConfig::kDefaultMaxLength);
    strUrl += szPath;
    return strUrl;
}

}  // namespace

// The separator stands only between records: "a|1|d" and "b|2|d" give "a|1|d*b|2|d", and an empty
// list gives an empty text.
CString JoinRecords(const std::vector<CString>& vecRecords)
{
    CString strValue;
    for (size_t i = 0; i < vecRecords.size(); ++i) {
        if (i > 0)
            strValue += kRecordSeparator;
        strValue += vecRecords[i];
    }
    return strValue;
}

// The list is read whatever its length. With the limit of GetRegString a long list would come back
// as the empty default, and the next change would write that over the stored records.
std::vector<CString> ReadRecords(LPCWSTR szValueName, BOOL bLog)
{
    std::vector<CString> vecRecords;
    SplitString(GetRegStringWhole(szValueName, L"", bLog), kRecordSeparator, vecRecords);
    return vecRecords;
}

// The longest text returned is 4095 characters; a longer one counts as unreadable and gives the
// default. The key is opened for writing as well, unlike in GetRegStringWhole, so a key that may
// only be read also gives the default.
CString GetRegString(LPCWSTR szKey, LPCWSTR szDefault, BOOL bLog)
{
    ASSERT(!IsStrEmpty(szKey));
    return ReadString(szKey, szDefault, bLog, KEY_READ | KEY_WRITE);
}

CString GetRegStringWhole(LPCWSTR szKey, LPCWSTR szDefault, BOOL bLog)
{
    ASSERT(!IsStrEmpty(szKey));
    return ReadString(szKey, szDefault, bLog, KEY_READ, 0);
}

DWORD GetRegDword(LPCWSTR szKey, DWORD dwDefault, BOOL bLog)
{
    ASSERT(!IsStrEmpty(szKey));
    CRegKey key;
    if (OpenVeltaKey(key, KEY_READ | KEY_WRITE, bLog) != ERROR_SUCCESS)
        return dwDefault;
    DWORD dwValue = 0;
    // A value of another type fails here too, so a number stored as text gives the default.
    if (key.QueryDWORDValue(szKey, dwValue) != ERROR_SUCCESS) {
        LogReadFailure(szKey, bLog);
        return dwDefault;
    }
    return dwValue;
}

HRESULT SetRegString(LPCWSTR szKey, LPCWSTR szValue)
{
    ASSERT(!IsStrEmpty(szKey) && szValue);
    CRegKey key;
    HRESULT hr = CreateVeltaKey(key);
    // The value is written as REG_SZ, one of the two types ReadString accepts. A null text is
    // stored as an empty one.
    if (SUCCEEDED(hr))
        hr = CheckWritten(key.SetStringValue(szKey, szValue ? szValue : L"", REG_SZ), szKey);
    return hr;
}

HRESULT SetRegDword(LPCWSTR szKey, DWORD dwValue)
{
    ASSERT(!IsStrEmpty(szKey));
    CRegKey key;
    HRESULT hr = CreateVeltaKey(key);
    if (SUCCEEDED(hr))
        hr = CheckWritten(key.SetDWORDValue(szKey, dwValue), szKey);
    return hr;
}

CString GetBinPath()
{
    return ReadString(L"BinPath", L"", TRUE, KEY_READ);
}

CString GetSyncRoot()
{
    return GetRegString(L"SyncRoot", L"", TRUE);
}

DWORD GetDiskType()
{
    return GetRegDword(L"DiskType", 0, TRUE);
}

HRESULT SetRegToken(LPCWSTR szToken)
{
    HRESULT hr = S_OK;
    // The value's name is also given to ProtectText, and GetRegToken passes the same name to
    // UnprotectText. The two must stay equal, or stored tokens may no longer be readable.
    CString strProtected = ProtectText(szToken, kRegTokenName);
    // Never stored in the clear: a token that cannot be protected is not stored at all.
    ERROR_CHECK_BOOLEX(IsStrEmpty(szToken) || !strProtected.IsEmpty(), E_FAIL);
    hr = SetRegString(kRegTokenName, strProtected);
Exit0:
    return hr;
}

// The protected text is read with the limit of GetRegString, so it must fit into 4095 characters.
// A failure to unprotect is logged and not reported to the caller.
CString GetRegToken()
{
    CString strToken;
    if (!UnprotectText(GetRegString(kRegTokenName, L"", TRUE), kRegTokenName, strToken))
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:UnprotectText(token)");
    return strToken;
}

HRESULT SetShowRegPageFlag(DWORD dwFlag)
{
    return SetRegDword(L"ShowRegPageFlag", dwFlag);
}

// A path in the registry comes first; otherwise it is a subfolder of the user's application data.
// The result is empty when Windows cannot name that folder, and the folder is not created here.
CString GetConfigPath()
{
    CString strPath = GetRegString(L"ConfigPath", L"", FALSE);
    if (!strPath.IsEmpty())
        return strPath;
    WCHAR szAppData[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, szAppData))) {
        CPath path(szAppData);
        path.Append(kConfigSubFolder);
        strPath = static_cast<const CString&>(path);
    }
    return strPath;
}

CString GetWebServerUrl(LPCWSTR szPath, BOOL bHttps)
{
    return ServerUrl(L"WebServerRoot", kDefaultWebServerRoot, szPath, bHttps);
}

CString GetPointServerUrl(LPCWSTR szPath, BOOL bHttps)
{
    return ServerUrl(L"PointServerRoot", kDefaultPointServerRoot, szPath, bHttps);
}

CString GetBridgeWebPeriod()
{
    return GetRegString(L"BridgeWebPeriod", L"", FALSE);
}

HRESULT SetBridgeWebPeriod(LPCWSTR szValue)
{
    ASSERT(!IsStrEmpty(szValue));
    return SetRegString(L"BridgeWebPeriod", szValue);
}

BOOL RemoveHistoryBindPathOfUser(LPCWSTR szUserId)
{
    return RemoveThreeFieldRecords(L"HistoryBindPath", szUserId);
}

BOOL ChangeHistoryBindPathUser(LPCWSTR szOldUserId, LPCWSTR szNewUserId)
{
    return ChangeThreeFieldRecords(L"HistoryBindPath", szOldUserId, szNewUserId);
}

BOOL RemoveRecycleHistoryOfUser(LPCWSTR szUserId)
{
    return RemoveThreeFieldRecords(L"RecycleHistory", szUserId);
}

BOOL ChangeRecycleHistoryUser(LPCWSTR szOldUserId, LPCWSTR szNewUserId)
{
    return ChangeThreeFieldRecords(L"RecycleHistory", szOldUserId, szNewUserId);
}

void RemoveLoginTypeOfUser(LPCWSTR szUserId)
{
    ASSERT(!IsStrEmpty(szUserId));
    SetRegString(L"LoginType", JoinRecords(LoginTypesWithout(szUserId, nullptr)));
}

// The user's records become a single one at the end of the list. With u1 renamed to u3,
// "u1|a|b*u2|c|d|n" becomes "u2|c|d|n*u3|a|b|". If u1 had several records, the fields of the last
// are used; if it had none, "u3|||" is still added.
void ChangeLoginTypeUser(LPCWSTR szOldUserId, LPCWSTR szNewUserId)
{
    ASSERT(!IsStrEmpty(szOldUserId) && !IsStrEmpty(szNewUserId));
    std::vector<CString> vecLast;
    CString strValue = JoinRecords(LoginTypesWithout(szOldUserId, &vecLast));
    if (!strValue.IsEmpty())
        strValue += kRecordSeparator;
    // Always four fields, empty ones included.
    vecLast.resize(kLoginTypeFields);
    // An older record of the new id is not removed, but ReadLoginType lets the last one win, and
    // this one is written last.
    vecLast[0] = szNewUserId;
    for (size_t i = 0; i < kLoginTypeFields; ++i) {
        if (i > 0)
            strValue += kFieldSeparator;
        strValue += vecLast[i];
    }
    SetRegString(L"LoginType", strValue);
}

// Name and id count only together. When either is missing, the token, both of them and the sync
// root are cleared, so no part of an old login is combined with a new one.
void _ResetIncompleteUserInfo()
{
    if (!GetRegString(L"UserName", L"", FALSE).IsEmpty() && !GetRegString(L"UserId", L"", FALSE).IsEmpty())
        return;
    SetRegString(kRegTokenName, L"");
    SetRegString(L"UserId", L"");
    SetRegString(L"UserName", L"");
    SetRegString(L"SyncRoot", L"");
}

BOOL IsWow64()
{
    typedef BOOL(WINAPI * IsWow64ProcessProc)(HANDLE, PBOOL);
    BOOL bWow64 = FALSE;
    BOOL bRet = FALSE;
    BOOL bResult = FALSE;
    // Looked up at run time because early Windows XP lacks the function; a direct import would
    // keep the program from starting there.
    auto pfnIsWow64Process = reinterpret_cast<IsWow64ProcessProc>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "IsWow64Process")));
    if (!pfnIsWow64Process)
        return FALSE;
    bRet = pfnIsWow64Process(GetCurrentProcess(), &bWow64);
    ERROR_CHECK_BOOL(bRet);
    bResult = bWow64;
Exit0:
    return bResult;
}

BOOL IsValidEmail(LPCWSTR szText)
{
    constexpr size_t kMinLength = 5;
    constexpr size_t kMaxLength = 64;
    if (szText == nullptr)
        return FALSE;
    const size_t cch = wcslen(szText);
    if (cch < kMinLength || cch > kMaxLength)
        return FALSE;
    return wcschr(szText, L'@') != nullptr && wcschr(szText, L'.') != nullptr;
}

CString GetVirtualDiskIdFromPath(LPCWSTR szPath)
{
    CString strPath(szPath);
    // Declared before the first check, because a goto to Exit0 may not jump over an
    // initialisation.
    CString strId;
    CString strName;
    int nOpen = -1;
    int nClose = -1;
    ERROR_CHECK_BOOL(!IsStrEmpty(strPath));
    if (_wcsicmp(ATLPath::FindExtension(strPath), L".vdi") != 0) {
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__,
                 L"ERROR_CHECK_BOOL:0 == _wcsicmp(ATLPath::FindExtension(strPath), L\".\"defVeltaDiskFielExt)");
        goto Exit0;
    }
    // Only the file name is searched, so braces in a folder name do not count.
    strName = ATLPath::FindFileName(strPath);
    nOpen = strName.Find(L'{');
    nClose = strName.Find(L'}');
    // The first closing brace must follow the first opening one: "disk{12-ab}.vdi" gives "12-ab",
    // while "x}{a}.vdi" gives an empty id.
    if (nOpen >= 0 && nClose > nOpen)
        strId = strName.Mid(nOpen + 1, nClose - nOpen - 1);
Exit0:
    return strId;
}

// Only works out where the shortcut belongs; it is not created here. strPath is assigned after
// both registry steps have succeeded.
HRESULT GetSendToLinkPath(CString& strPath, LPCWSTR szName)
{
    HRESULT hr = S_OK;
    CRegKey key;
    WCHAR szSendTo[MAX_PATH] = {};
    // Counted in characters, terminating zero included; a longer folder path makes the query fail.
    ULONG nChars = MAX_PATH;
    CPath path;
    LONG lResult = key.Open(HKEY_CURRENT_USER, kShellFoldersKey, KEY_READ);
    ERROR_CHECK_BOOLEX_MSG(
        lResult == ERROR_SUCCESS, E_FAIL,
        L"Open Register HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders Failed!");
    lResult = key.QueryStringValue(L"SendTo", szSendTo, &nChars);
    ERROR_CHECK_BOOLEX_MSG(lResult == ERROR_SUCCESS, E_FAIL, L"Query Register SendTo Failed!");
    path = szSendTo;
    path.Append(CString(szName) + L".lnk");
    strPath = static_cast<const CString&>(path);
Exit0:
    return hr;
}

// Unlike the web and point servers, the https address has a fixed host and ignores the settings
// file. Over http the "ServerRoot" setting replaces host and port together, so a configured value
// must name its port unless the standard one is meant.
CString GetApiServerUrl(LPCWSTR szPath, BOOL bHttps)
{
    CString strUrl;
    if (bHttps) {
        strUrl.Format(L"https://%s:443", kDefaultApiServerHost);
    } else {
        CString strDefault;
        strDefault.Format(L"%s:8000", kDefaultApiServerHost);
        strUrl = L"http://" + CConfig::Instance().GetString(L"Velta", L"ServerRoot", strDefault, CConfig::kDefaultMaxLength);
    }
    strUrl += szPath;
    return strUrl;
}

BOOL IsHttpsEnabled()
{
    // Https is on when the setting is missing. A value that does not begin with a number reads as
    // 0 and turns it off.
    return CConfig::Instance().GetInt(kShellSection, L"UseHttps", 1) != 0;
}

HRESULT SetSettingBindEmail(LPCWSTR szText)
{
    return SetRegString(L"BindEmail", szText);
}

namespace {

// Null selects SystemAdminMembership. The pointer is read without a lock, so set it before other
// threads ask.
PFN_ADMINMEMBERSHIP g_pfnAdminMembership = nullptr;

// The token that shows the user's groups: a member of Administrators running without elevation
// has a filtered token in which the group only denies; the linked full token holds it. Before
// Vista there is no elevation and the question fails, leaving the process's own token.
BOOL SystemAdminMembership(PSID pAdministratorsSid, BOOL* pbMember)
{
    HANDLE hToken = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken))
        return FALSE;
    TOKEN_ELEVATION_TYPE eType = TokenElevationTypeDefault;
    DWORD cbReturned = 0;
    BOOL bAnswered = FALSE;
    if (GetTokenInformation(hToken, TokenElevationType, &eType, sizeof(eType), &cbReturned) &&
        eType == TokenElevationTypeLimited) {
        TOKEN_LINKED_TOKEN linked = {};
        // If the linked token cannot be had, the question stays unanswered and
        // IsUserInAdministrators takes that as no.
        if (GetTokenInformation(hToken, TokenLinkedToken, &linked, sizeof(linked), &cbReturned)) {
            bAnswered = CheckTokenMembership(linked.LinkedToken, pAdministratorsSid, pbMember);
            // The linked token is a handle of its own and has to be closed apart from hToken.
            CloseHandle(linked.LinkedToken);
        }
    } else {
        // A null token makes Windows check the calling thread's own effective token.
        bAnswered = CheckTokenMembership(nullptr, pAdministratorsSid, pbMember);
    }
    CloseHandle(hToken);
    return bAnswered;
}

// The outputs of a three-field record list's last record of the user; TRUE when that record is
// usable (a virtual disk only for an administrator). A record of another shape ends the scan with
// FALSE.
BOOL FindThreeFieldRecord(LPCWSTR szValueName, LPCWSTR szUserId, CString* pstrPath, CString* pstrType)
{
    BOOL bResult = FALSE;
    for (const CString& strRecord : ReadRecords(szValueName, TRUE)) {
        std::vector<CString> vecInfo;
        SplitString(strRecord, kFieldSeparator, vecInfo);
        if (vecInfo.size() != 3) {
            LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOLEX:vecInfo.size() == 3");
            return FALSE;
        }
        if (!IsRecordOf(vecInfo, szUserId))
            continue;
        if (pstrPath)
            *pstrPath = vecInfo[1];
        if (pstrType)
            *pstrType = vecInfo[2];
        // Each further record of the user overwrites the outputs and the answer. For
        // "u1|D:\a|d*u1|E:\b|v" and a user who is no administrator, the outputs are "E:\b" and "v"
        // and the result is FALSE, so filled outputs do not prove success. Membership is asked
        // only for type "v".
        bResult = vecInfo[2] != L"v" || IsUserInAdministrators();
    }
    return bResult;
}

}  // namespace

BOOL IsUserInAdministrators()
{
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID pAdministratorsSid = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0,
                                  0, 0, 0, &pAdministratorsSid))
        return FALSE;
    BOOL bMember = FALSE;
    PFN_ADMINMEMBERSHIP pfnCheck = g_pfnAdminMembership ? g_pfnAdminMembership : SystemAdminMembership;
    // A check that fails counts as no membership, whatever it left in bMember.
    if (!pfnCheck(pAdministratorsSid, &bMember))
        bMember = FALSE;
    FreeSid(pAdministratorsSid);
    return bMember ? TRUE : FALSE;
}

// Null brings the system's own check back.
void SetAdminMembershipCheck(PFN_ADMINMEMBERSHIP pfnCheck)
{
    g_pfnAdminMembership = pfnCheck;
}

BOOL FindHistoryBindPath(LPCWSTR szUserId, CString* pstrPath, CString* pstrType)
{
    if (IsStrEmpty(szUserId))
        return FALSE;
    return FindThreeFieldRecord(L"HistoryBindPath", szUserId, pstrPath, pstrType);
}

BOOL ReadRecycleHistory(LPCWSTR szUserId, CString* pstrPath, CString* pstrType)
{
    if (IsStrEmpty(szUserId))
        return FALSE;
    return FindThreeFieldRecord(L"RecycleHistory", szUserId, pstrPath, pstrType);
}

BOOL ReadLoginType(LPCWSTR szUserId, CString* pstrLoginType, CString* pstrExtra, CString* pstrDisplayName)
{
    BOOL bFound = FALSE;
    for (const CString& strRecord : ReadRecords(L"LoginType", TRUE)) {
        std::vector<CString> vecInfo;
        SplitString(strRecord, kFieldSeparator, vecInfo);
        // Short records are skipped and the scan goes on, whereas the three-field lists stop at
        // the first record of another shape.
        if (vecInfo.size() < 3 || !IsRecordOf(vecInfo, szUserId ? szUserId : L""))
            continue;
        if (pstrLoginType)
            *pstrLoginType = vecInfo[1];
        if (pstrExtra)
            *pstrExtra = vecInfo[2];
        // A record with three fields leaves the display name untouched, so the caller should start
        // with an empty one.
        if (pstrDisplayName && vecInfo.size() == kLoginTypeFields)
            *pstrDisplayName = vecInfo[3];
        bFound = TRUE;
    }
    return bFound;
}

CString GetDefaultDiskPassword()
{
    CString strPassword;
    CRegKey key;
    ULONG nChars = kMaxRegStringChars;
    std::vector<WCHAR> buffer(kMaxRegStringChars);
    // Read from the machine's key, not the user's, so the users of one computer get the same
    // password.
    if (key.Open(HKEY_LOCAL_MACHINE, kVeltaRegKey, KEY_READ) == ERROR_SUCCESS &&
        key.QueryStringValue(kDiskPasswordValue, buffer.data(), &nChars) == ERROR_SUCCESS)
        strPassword = buffer.data();
    // The buffer held the password in the clear and is wiped before its memory is given back.
    SecureZeroMemory(buffer.data(), buffer.size() * sizeof(WCHAR));
    // Nothing installs the value: without it, or with a value of another form, the images made
    // without a password of the user's still open with the delivered one.
    if (!IsBraceGuid(strPassword)) {
        // The rejected text may still be a password somebody entered, so it is wiped before it is
        // replaced.
        WipeString(strPassword);
        strPassword = kDeliveredDiskPassword;
    }
    return strPassword;
}
