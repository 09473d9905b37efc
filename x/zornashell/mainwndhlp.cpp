/*
 * Reads settings from the registry, works out version and system facts, and builds paths and texts
 * for the shell. The getters wrap shared registry calls with fixed value names, and
 * HasRememberedUser and AppendIsentParam build on those getters. GetClientVersion joins three
 * sources: GetFileVersion for the loaded library, the configuration, and ParseVersion to compare
 * the two. Failed reads mostly end in a default value, so a caller of the string getters cannot
 * tell a missing value from one equal to the default.
 */
#include "mainwndhlp.h"

#include "common/filehlper.h"
#include "dlg/ssourl.h"
#include "errorcheck/errorcheck.h"
#include "recordtree/recordtree.h"
#include "zorna/config.h"
#include "zorna/zorna_hlp.h"
#include "zornahelper/zornastatestrings.h"
#include "zornashell_hlp.h"

#include <atlbase.h>

#include <cwchar>
#include <vector>

namespace {

const wchar_t kHklmVeltaKey[] = L"Software\\Velta";
const wchar_t kProcessorKey[] = L"hardware\\description\\System\\CentralProcessor";
const wchar_t kGalleryWindowTitle[] = L"DorvGalleryMsgCollecter";
constexpr UINT kGalleryExitMessage = 4908;
constexpr UINT kGalleryTimeoutMs = 1000;
constexpr DWORD kHklmValueBytes = 4096;
constexpr UINT IDS_SPACE_USAGE = 201;
constexpr UINT IDS_SPACE_CALCULATING = 202;

// "a.b.c.d" as four numbers; FALSE unless the text is exactly that.
BOOL ParseVersion(LPCWSTR szText, unsigned long ulParts[4])
{
    const wchar_t* p = szText;
    for (int i = 0; i < 4; ++i) {
        // wcstoul by itself would skip leading blanks and accept a sign, so each part must begin
        // with a digit: "1.-2.3.4" fails here.
        if (!p || *p < L'0' || *p > L'9')
            return FALSE;
        wchar_t* pEnd = nullptr;
        ulParts[i] = std::wcstoul(p, &pEnd, 10);
        p = pEnd;
        if (i < 3) {
            // "1.2.3" fails here at i == 2, because the text ends where a dot is due.
            if (*p != L'.')
                return FALSE;
            ++p;
        }
    }
    // Text left after the fourth number, as in "1.2.3.4.5", makes the whole version invalid.
    return *p == L'\0';
}

}  // namespace

CString GetSettingUserName()
{
    return GetRegString(L"UserName", L"", TRUE);
}

CString GetSettingUserId()
{
    return GetRegString(L"UserId", L"", TRUE);
}

CString GetSettingBindEmail()
{
    return GetRegString(L"BindEmail", L"", TRUE);
}

BOOL HasRememberedUser()
{
    return !GetSettingUserName().IsEmpty() && !GetSettingUserId().IsEmpty();
}

BOOL IsShowRegPageFlagSet()
{
    return GetRegDword(L"ShowRegPageFlag", 0, TRUE) == 1;
}

// Returns the stored number itself, not a BOOL; AppendIsentParam takes any nonzero value as set.
DWORD IsIsentFlagSet()
{
    return GetRegDword(L"isent", 0, TRUE);
}

DWORD GetEnableSyncFinishBallon()
{
    return GetRegDword(L"EnableSyncFinishBallon", 0, FALSE);
}

HRESULT SetEnableSyncFinishBallon(DWORD dwValue)
{
    return SetRegDword(L"EnableSyncFinishBallon", dwValue);
}

CString GetHklmString(LPCWSTR szKey, LPCWSTR szDefault, BOOL bLog)
{
    CRegKey key;
    WCHAR szValue[kHklmValueBytes / sizeof(WCHAR)] = {};
    // Counted in characters, not bytes: 4096 bytes give 2048. A longer value makes the query fail,
    // and the default is returned.
    ULONG nChars = _countof(szValue);
    ASSERT(!IsStrEmpty(szKey));
    if (key.Open(HKEY_LOCAL_MACHINE, kHklmVeltaKey, KEY_READ) != ERROR_SUCCESS) {
        if (bLog)
            LogWrite(LOG_LEVEL_TRACE, __FILE__, __LINE__,
                     L"Open Register HKEY_LOCAL_MACHINE\\Software\\Velta Failed!");
        return szDefault;
    }
    if (key.QueryStringValue(szKey, szValue, &nChars) != ERROR_SUCCESS) {
        if (bLog)
            LogFormat(LOG_LEVEL_TRACE, __FILE__, __LINE__,
                      L"Get Register Key/Value HKEY_LOCAL_MACHINE\\Software\\Velta\\%s Failed!", szKey);
        return szDefault;
    }
    // Bounds the text, since the CString made from the buffer reads up to the first zero.
    szValue[_countof(szValue) - 1] = L'\0';
    return szValue;
}

CString GetJpChannel()
{
    return GetHklmString(L"jpchannel", L"0", FALSE);
}

// With the flag set, "page" and "page/" both become "page/?isent=1", and "page/?a=1" becomes
// "page/?a=1&isent=1".
void AppendIsentParam(CString& strLink)
{
    if (IsIsentFlagSet() == 0)
        return;
    if (strLink.Find(L"/?") >= 0) {
        strLink += L"&isent=1";
        return;
    }
    // The empty test must come first: without it the index of the last character would be -1.
    if (strLink.IsEmpty() || strLink[strLink.GetLength() - 1] != L'/')
        strLink += L"/";
    strLink += L"?isent=1";
}

BOOL GetFileVersion(LPCWSTR szPath, WORD wVersion[4])
{
    BOOL bRet = FALSE;
    DWORD dwHandle = 0;
    DWORD cbInfo = ::GetFileVersionInfoSizeW(szPath, &dwHandle);
    VS_FIXEDFILEINFO* pInfo = nullptr;
    UINT cbFixed = 0;
    if (cbInfo == 0) {
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:bRet");
        return FALSE;
    }
    std::vector<BYTE> vecData(cbInfo);
    // pInfo points into vecData, so the four numbers are copied out before the buffer goes.
    bRet = ::GetFileVersionInfoW(szPath, 0, cbInfo, vecData.data()) &&
           ::VerQueryValueW(vecData.data(), L"\\", reinterpret_cast<void**>(&pInfo), &cbFixed) && pInfo &&
           cbFixed >= sizeof(VS_FIXEDFILEINFO);
    if (!bRet) {
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:bRet");
        return FALSE;
    }
    // Each DWORD packs two numbers, the high word first: 0x00020001 and 0x00000005 give 2, 1, 0,
    // 5.
    wVersion[0] = HIWORD(pInfo->dwFileVersionMS);
    wVersion[1] = LOWORD(pInfo->dwFileVersionMS);
    wVersion[2] = HIWORD(pInfo->dwFileVersionLS);
    wVersion[3] = LOWORD(pInfo->dwFileVersionLS);
    return TRUE;
}

CString GetClientVersion()
{
    CString strVersion = L"1.0.0.0";
    WCHAR szEngine[MAX_PATH] = {};
    HMODULE hEngine = ::GetModuleHandleW(L"velta.dll");
    DWORD dwRet = hEngine ? ::GetModuleFileNameW(hEngine, szEngine, MAX_PATH) : 0;
    ASSERT(dwRet > 0);
    // A result equal to MAX_PATH means the path was cut short, so the default version stays.
    if (dwRet > 0 && dwRet < MAX_PATH) {
        WORD wVersion[4] = {};
        BOOL bRet = GetFileVersion(szEngine, wVersion);
        ASSERT(bRet);
        if (bRet)
            strVersion.Format(L"%i.%i.%i.%i", wVersion[0], wVersion[1], wVersion[2], wVersion[3]);
    }
    CString strConfigured =
        CConfig::Instance().GetString(L"Velta", L"ProgramVersion", L"", CConfig::kDefaultMaxLength);
    unsigned long ulConfigured[4] = {};
    unsigned long ulLibrary[4] = {};
    // A missing or malformed configured version loses to the library's without a comparison.
    if (!ParseVersion(strConfigured, ulConfigured))
        return strVersion;
    if (!ParseVersion(strVersion, ulLibrary))
        return strConfigured;
    for (int i = 0; i < 4; ++i) {
        if (ulConfigured[i] != ulLibrary[i])
            return ulConfigured[i] > ulLibrary[i] ? strConfigured : strVersion;
    }
    return strConfigured;
}

CString GetOSVersionString()
{
    CString strVersion;
    OSVERSIONINFOW info = {};
    // GetVersionExW fails unless the size is set first.
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // From Windows 8.1 on, the reported version depends on the program's manifest; without an
    // entry for the newer system it stays at 6.2.
    BOOL bRet = ::GetVersionExW(&info);
#pragma GCC diagnostic pop
    if (!bRet) {
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:bRet");
        return strVersion;
    }
    strVersion.Format(L"%d.%d", static_cast<int>(info.dwMajorVersion), static_cast<int>(info.dwMinorVersion));
    return strVersion;
}

BOOL IsWindowsVistaOrLater()
{
    // The conversion stops at the dot, so "6.1" gives 6 and passes while "5.1" gives 5. The empty
    // text of a failed query gives 0, hence FALSE.
    return std::wcstoul(GetOSVersionString(), nullptr, 10) > 5;
}

BOOL IsMultiProcessor()
{
    CRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kProcessorKey, KEY_READ) != ERROR_SUCCESS)
        return TRUE;
    DWORD dwCount = 0;
    for (;;) {
        WCHAR szName[257] = {};
        // Set again for each subkey, because the call overwrites it with the length of the name.
        // Key names have at most 255 characters.
        DWORD cchName = _countof(szName);
        if (::RegEnumKeyExW(key, dwCount, szName, &cchName, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (++dwCount >= 2)
            return TRUE;
    }
    return FALSE;
}

CString GetSyncRelativePath(LPCWSTR szFullPath)
{
    CString strFull(szFullPath ? szFullPath : L"");
    CString pathSyncRoot = GetSyncRoot();
    ASSERT(!IsStrEmpty((LPCWSTR)pathSyncRoot));
    NormalizePathEnds(pathSyncRoot, FALSE, FALSE);
    if (pathSyncRoot.IsEmpty() || !IsPathUnder(strFull, pathSyncRoot, TRUE))
        return strFull;
    // The root must have no backslash at its end, or the result would lose its leading one. With
    // root "D:\Tessaly" (10 characters), "D:\Tessaly\a.txt" gives "\a.txt".
    CString strRest = strFull.Mid(pathSyncRoot.GetLength());
    return strRest.IsEmpty() ? CString(L"\\") : strRest;
}

CString FormatSpaceText(double dUsed, double dTotal)
{
    if (dUsed == 0 && dTotal == 0)
        return LoadResString(IDS_SPACE_CALCULATING);
    double dPercent = dTotal > 0 ? dUsed / dTotal * 100 : 0;
    CString strText;
    // The string resource must take a string and two doubles in this order, as variable arguments
    // are not converted to fit. A total of 10737418240 with 1073741824 used passes 10.0 as GiB and
    // 10.0 as percent.
    strText.Format(LoadResString(IDS_SPACE_USAGE), FormatFileSize(static_cast<LONGLONG>(dUsed)).GetString(),
                   dTotal / 1024 / 1024 / 1024, dPercent);
    return strText;
}

CString RecordTreeToKV(const CRecordTree& RecordTree, WCHAR chPairSeparator, WCHAR chValueSeparator)
{
    CString strText;
    // A tree of no items; the logged text is the one support searches for.
    if (RecordTree.GetItemCount() == 0)
        LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: !RecordTree.IsEmpty()");
    for (int i = 0; i < RecordTree.GetItemCount(); ++i) {
        const RecordItem& item = RecordTree[i];
        ASSERT(!IsStrEmpty(RecordTree[i].Key));
        if (i > 0)
            strText += chPairSeparator;
        strText += CString(UrlEncode(item.Key));
        strText += chValueSeparator;
        strText += CString(UrlEncode(item.Value));
    }
    return strText;
}

void NotifyGalleryOnExit()
{
    HWND hWnd = ::FindWindowW(nullptr, kGalleryWindowTitle);
    DWORD_PTR dwResult = 0;
    // Neither the reply nor a timeout is looked at: the exit goes on either way.
    if (hWnd)
        ::SendMessageTimeoutW(hWnd, kGalleryExitMessage, 0, 0, SMTO_ABORTIFHUNG, kGalleryTimeoutMs, &dwResult);
}

BOOL HasPathComponent(LPCWSTR szPath, LPCWSTR szName)
{
    const size_t nName = wcslen(szName);
    for (LPCWSTR p = szPath; p != nullptr && *p != L'\0';) {
        LPCWSTR pEnd = wcschr(p, L'\\');
        const size_t nPart = pEnd != nullptr ? static_cast<size_t>(pEnd - p) : wcslen(p);
        // Whole parts are compared, so "sharebox2" (9 characters) does not match "sharebox" (8).
        // szName must not be null; a null path simply gives FALSE.
        if (nPart == nName && _wcsnicmp(p, szName, nName) == 0)
            return TRUE;
        p = pEnd != nullptr ? pEnd + 1 : nullptr;
    }
    return FALSE;
}
