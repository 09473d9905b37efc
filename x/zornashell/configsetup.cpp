/*
 * Sets up the configuration folder, registry values, crash handler and log at start, manages the
 * autostart entry, and reads the family account from an ini file. _InitConfig chooses one folder
 * and hands the same path to each later step, creating the folder first because the log goes below
 * it. The account getters share ReadFamilyValue, which opens the ini file anew on each call, so a
 * folder given to SetFamilyIniFolder takes effect at the next read.
 */
#include "configsetup.h"

#include "common/filehlper.h"
#include "crashreport/crashreport.h"
#include "encrypt/c64/C64Codec.h"
#include "errorcheck/errorcheck.h"
#include "zorna/config.h"
#include "zorna/zorna_hlp.h"
#include "zornashell_hlp.h"

#include <atlbase.h>
#include <atlpath.h>
#include <shlobj.h>

#include <vector>

namespace {

const wchar_t kConfigSwitch[] = L"-d";
const wchar_t kVeltaSection[] = L"Velta";
const wchar_t kFamilySection[] = L"FamilialAffection";
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kRunValue[] = L"velta";
constexpr int kDefaultLogLevel = 10;
constexpr int kDefaultLogKeepDays = 30;
constexpr DWORD kLogFlags = 0x10000001;
constexpr DWORD kIniValueChars = 260;

CString JoinPath(LPCWSTR szFolder, LPCWSTR szName)
{
    CPath path(szFolder);
    path.Append(szName);
    return static_cast<const CString&>(path);
}

CString g_strFamilyIniFolder;  // empty: the program's own folder

CString FamilyIniPath()
{
    return (g_strFamilyIniFolder.IsEmpty() ? GetExeDir() : g_strFamilyIniFolder) + L"velta.ini";
}

CString ReadFamilyValue(LPCWSTR szKey)
{
    CString strIni = FamilyIniPath();
    if (!ATLPath::FileExists(strIni))
        return CString();
    // Room for 259 characters and the terminator; a longer value is cut off there.
    WCHAR szValue[kIniValueChars] = {};
    ::GetPrivateProfileStringW(kFamilySection, szKey, L"", szValue, kIniValueChars, strIni);
    // The copy is made before the buffer is wiped. SecureZeroMemory is used because a plain memset
    // on a buffer about to go out of scope may be optimised away.
    CString strValue(szValue);
    ::SecureZeroMemory(szValue, sizeof(szValue));
    return strValue;
}

}  // namespace

CString ChooseConfigFolder(const CCommandLineOption& cmdLine)
{
    CString strValue;
    if (cmdLine.GetOptionValue(kConfigSwitch, strValue, TRUE) && !strValue.IsEmpty()) {
        // "-d" directly followed by another switch has no folder: the switch is not one.
        if (strValue[0] == L'-') {
            LogFormat(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: %s (%s)", L"L'-' != strConfigPath[0]",
                      strValue.GetString());
        } else {
            WCHAR szFull[MAX_PATH] = {};
            // A relative value is resolved against the current directory: cfg started from C:\work
            // becomes C:\work\cfg.
            DWORD dwRet = ::GetFullPathNameW(strValue, MAX_PATH, szFull, nullptr);
            // Zero means failure, and a result of MAX_PATH or more is the size that would have
            // been needed, so szFull holds a complete path just for values between the two.
            if (dwRet > 0 && dwRet < MAX_PATH)
                return CString(szFull);
            LogFormat(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: %s (%s)", L"GetFullPathNameW(strConfigPath)",
                      strValue.GetString());
        }
    }
    return GetConfigPath();
}

CString _InitConfig(const CCommandLineOption& cmdLine)
{
    CString strConfigPath = ChooseConfigFolder(cmdLine);
    CreateSecuredDirectory(strConfigPath);
    _RegisterSetting(strConfigPath);
    InstallCrashHandler(strConfigPath);
    InitLog(strConfigPath);
    CConfig::Instance().SetRootPath(strConfigPath);
    return strConfigPath;
}

HRESULT _RegisterSetting(LPCWSTR szConfigPath)
{
    HRESULT hr = E_FAIL;
    CString strMessage;
    strMessage.Format(L"szConfigPath=%s", szConfigPath ? szConfigPath : L"");
    CTraceStack trace(__FILE__, __LINE__, L"_RegisterSetting", &hr, strMessage, TRUE);
    WCHAR szExe[MAX_PATH] = {};
    DWORD dwRet = 0;

    ERROR_CHECK_COM_MSG(SetRegString(L"ConfigPath", szConfigPath),
                        L"Add Register Key/Value HKEY_CURRENT_USER\\Software\\Velta\\ConfigPath Failed!");
    // The full path of the running program is cut back to its folder: C:\V\a.exe becomes C:\V,
    // without a trailing backslash.
    dwRet = ::GetModuleFileNameW(nullptr, szExe, MAX_PATH);
    ASSERT(dwRet);
    ::PathRemoveFileSpecW(szExe);
    ERROR_CHECK_COM_MSG(SetRegString(L"BinPath", szExe),
                        L"Add Register Key/Value HKEY_CURRENT_USER\\Software\\Velta\\BinPath Failed!");
Exit0:
    return hr;
}

void InitLog(LPCWSTR szConfigPath)
{
    CString strIni = JoinPath(szConfigPath, L"velta.ini");
    int nLevel = static_cast<int>(::GetPrivateProfileIntW(kVeltaSection, L"LogLevel", kDefaultLogLevel, strIni));
    int nKeepDays =
        static_cast<int>(::GetPrivateProfileIntW(kVeltaSection, L"LogSaveDate", kDefaultLogKeepDays, strIni));
    CString strLogFolder = JoinPath(szConfigPath, L"log\\");
    // Must come before LogSetConfig, which is given a file inside this folder.
    CreateSecuredDirectory(strLogFolder);
    LogSetConfig(L"VeltaShell", JoinPath(strLogFolder, L"velta.log"), nLevel, kLogFlags, nKeepDays);
}

HRESULT SetAutoRun()
{
    HRESULT hr = S_OK;
    CRegKey key;
    LONG lResult = key.Open(HKEY_CURRENT_USER, kRunKey, KEY_READ | KEY_WRITE);
    // These are declared ahead of the first check because C++ does not allow a jump to Exit0 to
    // pass over an initialised variable.
    WCHAR szExe[MAX_PATH] = {};
    WCHAR szValue[MAX_PATH] = {};
    ULONG nChars = MAX_PATH;
    CString strCommand;
    ERROR_CHECK_BOOLEX_MSG(lResult == ERROR_SUCCESS, E_FAIL,
                           L"Open Register HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run Failed!");
    ::GetModuleFileNameW(nullptr, szExe, MAX_PATH);
    // The quotes keep a path with blanks together as one argument, as in "C:\My App\a.exe"
    // -AutoRun.
    strCommand.Format(L"\"%s\" -AutoRun", szExe);
    // The query fails when the value is missing, is not a string or does not fit the buffer; such
    // a value is written anew, like one that differs. An equal value ends here with hr still S_OK.
    if (key.QueryStringValue(kRunValue, szValue, &nChars) == ERROR_SUCCESS && strCommand.CompareNoCase(szValue) == 0)
        goto Exit0;
    lResult = key.SetStringValue(kRunValue, strCommand, REG_SZ);
    ERROR_CHECK_BOOLEX_MSG(
        lResult == ERROR_SUCCESS, E_FAIL,
        L"Add Register Key/Value HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Velta Failed!");
Exit0:
    return hr;
}

HRESULT RemoveAutoRun()
{
    HRESULT hr = S_OK;
    CRegKey key;
    LONG lResult = key.Open(HKEY_CURRENT_USER, kRunKey, KEY_ALL_ACCESS);
    ERROR_CHECK_BOOLEX_MSG(lResult == ERROR_SUCCESS, E_FAIL,
                           L"Open Register HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run Failed!");
    // Deleting a value that is not there is an error too, so a second call in a row does not
    // succeed.
    lResult = key.DeleteValue(kRunValue);
    ERROR_CHECK_BOOLEX_MSG(
        lResult == ERROR_SUCCESS, E_FAIL,
        L"Delete Register Key/Value HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Velta Failed!");
Exit0:
    return hr;
}

CString GetFamilialUserName()
{
    return ReadFamilyValue(L"UserName");
}

CString GetFamilialUserPsw()
{
    CString strStored = ReadFamilyValue(L"UserPsw");
    if (strStored.IsEmpty())
        return CString();
    // The stored text is ANSI before it is decoded: convert through the code page first.
    int cbAnsi = ::WideCharToMultiByte(CP_ACP, 0, strStored, strStored.GetLength(), nullptr, 0, nullptr, nullptr);
    // cbAnsi counts no terminator because an explicit length was passed. The extra byte supplies
    // one: six ANSI bytes get a buffer of seven, the last one zero.
    std::vector<char> ansi(static_cast<size_t>(cbAnsi) + 1, '\0');
    ::WideCharToMultiByte(CP_ACP, 0, strStored, strStored.GetLength(), ansi.data(), cbAnsi, nullptr, nullptr);
    std::vector<BYTE> decoded;
    C64Codec::Decode(ansi.data(), static_cast<size_t>(cbAnsi), decoded);
    // The added zero ends the text for the conversions below, which take -1 as the length. It also
    // gives them a valid empty string when nothing was decoded. A zero byte within the decoded
    // data would end the password at that point.
    decoded.push_back(0);
    const char* pszDecoded = reinterpret_cast<const char*>(decoded.data());
    int nChars = ::MultiByteToWideChar(CP_ACP, 0, pszDecoded, -1, nullptr, 0);
    CString strPassword;
    // nChars includes the terminator: eight characters give 9, an empty text gives 1 and a failed
    // conversion gives 0. The last two leave the password empty.
    if (nChars > 1) {
        std::vector<WCHAR> wide(static_cast<size_t>(nChars));
        ::MultiByteToWideChar(CP_ACP, 0, pszDecoded, -1, wide.data(), nChars);
        strPassword = wide.data();
        ::SecureZeroMemory(wide.data(), wide.size() * sizeof(WCHAR));
    }
    ::SecureZeroMemory(ansi.data(), ansi.size());
    ::SecureZeroMemory(decoded.data(), decoded.size());
    return strPassword;
}

void SetFamilyIniFolder(LPCWSTR szFolder)
{
    g_strFamilyIniFolder = szFolder ? szFolder : L"";
}

CString GetFamilialShareboxUser()
{
    return ReadFamilyValue(L"ShareboxUser");
}

BOOL HasFamilialAffectionAccount()
{
    // Evaluation stops at the first empty value. The password is tested after decoding, so stored
    // text that decodes to nothing counts as missing.
    return !GetFamilialUserName().IsEmpty() && !GetFamilialUserPsw().IsEmpty() &&
           !GetFamilialShareboxUser().IsEmpty();
}
