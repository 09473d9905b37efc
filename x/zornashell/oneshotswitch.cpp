/*
 * Carries out command-line switches that do one job, and tells the caller whether the program
 * should go on, end, or start as usual. _DoOneShotSwitch runs the first switch that matches and
 * turns it into that answer. _ChangeDir and _CleanLast first call WaitForRunningInstance, so that
 * they change stored data only after the other instance has given up its mutex. SetPlacesBar
 * records in the registry which place of the file dialogs it took, and later runs depend on that
 * record to find the entry again.
 */
#include "oneshotswitch.h"

#include "common/filehlper.h"
#include "configsetup.h"
#include "dlg/sendtodlg.h"
#include "encrypt/protect.h"
#include "errorcheck/errorcheck.h"
#include "processhlp.h"
#include "rpc/ipc/ipc.h"
#include "startup.h"
#include "zorna/zorna_hlp.h"
#include "zornahelper/zornaexports.h"
#include "zornashell_hlp.h"
#include "zornashellext/shellextexports.h"

#include <atlbase.h>
#include <atlpath.h>
#include <shlobj.h>

#include <vector>

const wchar_t kPlacesBarKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Comdlg32\\PlacesBar";
// Target that SetPlacesBar writes instead of the sync folder's path when GetDiskType() is 0.
const wchar_t kMyComputerEntryPath[] =
    L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{AD04E3AB-F7B8-4F06-AC4A-D4901324CBAA}";

namespace {

const wchar_t kVeltaExeName[] = L"velta.exe";
// Holds the entry that had to give way, with its own registry type. Its presence tells a later run
// that a place was replaced and not merely filled.
const wchar_t kReplaceValue[] = L"VeltaReplaceValue";
// Number of the place the program took, 0 to 4. It is written after the entry itself.
const wchar_t kValueIndex[] = L"VeltaValueIndex";
constexpr DWORD kPlacesBarEntries = 5;
// The last of the five places, given up only when no earlier one is free.
constexpr DWORD kReplacedEntry = 4;
constexpr ULONG kPlaceValueChars = 260;
// The places bar the system shows without a key: recent documents, desktop, my documents, my
// computer, and network places where the program's entry goes.
constexpr DWORD kDefaultPlaces[] = {8, 0, 5, 17};
constexpr DWORD kDefaultReplacedPlace = 18;

const wchar_t kSetPlaceFailed[] =
    L"SetStringValue Register Key/Value "
    L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Comdlg32\\PlacesBar\\placesbar Failed!";

CString PlaceName(DWORD dwIndex)
{
    CString strName;
    strName.Format(L"place%u", static_cast<unsigned>(dwIndex));
    return strName;
}

HRESULT WriteIndex(CRegKey& key, DWORD dwIndex)
{
    HRESULT hr = S_OK;
    LONG lResult = key.SetDWORDValue(kValueIndex, dwIndex);
    ERROR_CHECK_BOOLEX(lResult == ERROR_SUCCESS, E_FAIL);
Exit0:
    return hr;
}

HRESULT WritePlace(CRegKey& key, DWORD dwIndex, LPCWSTR szValue)
{
    HRESULT hr = S_OK;
    LONG lResult = key.SetStringValue(PlaceName(dwIndex), szValue, REG_SZ);
    ERROR_CHECK_BOOLEX_MSG(lResult == ERROR_SUCCESS, E_FAIL, kSetPlaceFailed);
Exit0:
    return hr;
}

// The entry, then the number of the program's entry; each logs its own failure.
HRESULT WritePlaceAndIndex(CRegKey& key, DWORD dwIndex, LPCWSTR szValue)
{
    HRESULT hr = WritePlace(key, dwIndex, szValue);
    // After a failed write the number is left alone, so it does not point to an entry that was
    // never stored.
    return SUCCEEDED(hr) ? WriteIndex(key, dwIndex) : hr;
}

void CreatePlacesBar(LPCWSTR szTarget)
{
    CRegKey key;
    if (key.Create(HKEY_CURRENT_USER, kPlacesBarKey) != ERROR_SUCCESS)
        return;
    // Known folders are stored as numbers and the program's target as a string. The bar takes both
    // kinds, which is why SetPlacesBar saves the type along with an old entry.
    for (DWORD i = 0; i < sizeof(kDefaultPlaces) / sizeof(kDefaultPlaces[0]); ++i)
        key.SetDWORDValue(PlaceName(i), kDefaultPlaces[i]);
    key.SetStringValue(PlaceName(kReplacedEntry), szTarget, REG_SZ);
    // The default fifth place is saved as if it had been replaced, so a later SetPlacesBar treats
    // this key like one where a user's entry gave way.
    key.SetDWORDValue(kReplaceValue, kDefaultReplacedPlace);
    key.SetDWORDValue(kValueIndex, kReplacedEntry);
}

// Returns null when the library has no such export. TFunc must match the export's real signature,
// since nothing checks it; the step through void* keeps g++ from warning about the cast between
// function types.
template <class TFunc>
TFunc LibraryExport(HMODULE hModule, const char* szName)
{
    return reinterpret_cast<TFunc>(reinterpret_cast<void*>(::GetProcAddress(hModule, szName)));
}

}  // namespace

void WaitForRunningInstance()
{
    HANDLE hMutex = ::OpenMutexW(SYNCHRONIZE, FALSE, GetInstanceMutexName());
    if (hMutex) {
        // Blocks without a time limit until the owner releases the mutex or ends. An owner that
        // ended without releasing it gives WAIT_ABANDONED, which also passes ownership to this
        // thread.
        DWORD dwWait = ::WaitForSingleObject(hMutex, INFINITE);
        // The wait took the mutex: give it back at once.
        if (dwWait == WAIT_OBJECT_0 || dwWait == WAIT_ABANDONED)
            ::ReleaseMutex(hMutex);
        ::CloseHandle(hMutex);
    } else {
        // Code 2 is ERROR_FILE_NOT_FOUND, the ordinary case of no running instance, when there is
        // nothing to wait for.
        ASSERT(2L == ::GetLastError());
    }
}

void _ChangeDir(const CCommandLineOption& cmdLine)
{
    std::vector<CString> vecCmdParams;
    cmdLine.GetOptionValues(L"-ChangeDir", vecCmdParams, TRUE);
    ASSERT(vecCmdParams.size() == 1);
    if (vecCmdParams.empty())
        return;
    ASSERT(CPath(vecCmdParams[0]).FileExists());

    WaitForRunningInstance();

    WCHAR szExe[MAX_PATH] = {};
    DWORD dwRet = ::GetModuleFileNameW(nullptr, szExe, MAX_PATH);
    ASSERT(dwRet);
    CPath pathTemp(szExe);
    ASSERT(pathTemp.FileExists());
    // The library stays loaded: the shell integration it set up may still use it.
    HMODULE hModule = ::LoadLibraryW(GetShellExtDllPath());
    ASSERT(hModule);
    PFN_SetBindData pfnSetBindData = hModule ? LibraryExport<PFN_SetBindData>(hModule, kSetBindDataExport) : nullptr;
    ASSERT(pfnSetBindData);
    if (pfnSetBindData) {
        BOOL bResult = pfnSetBindData(vecCmdParams[0]);
        ASSERT(bResult);
    }

    // Both steps run even when the library or its export was missing. SetPlacesBar is not handed
    // the parameter but asks GetSyncRoot(), so it comes after the binding call.
    CreateSendToShortcut(LoadResString(IDS_SENDTO_NAME));
    SetPlacesBar();
}

HRESULT CreateSendToShortcut(LPCWSTR szName)
{
    HRESULT hr = ::CoInitialize(nullptr);
    // S_FALSE, for a thread that had COM already, counts as success too and needs its own
    // CoUninitialize. A failed CoInitialize must not be paired with one.
    const bool bUninitialize = SUCCEEDED(hr);
    {
        // The inner block releases both COM pointers before CoUninitialize; released after it,
        // they would call into COM when it may be gone.
        CComPtr<IShellLinkW> spLink;
        CComPtr<IPersistFile> spFile;
        CPath pathVeltaExe(GetBinPath());
        CString strLink;
        CHECK_COM(hr);
        hr = spLink.CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER);
        CHECK_COM(hr);
        pathVeltaExe.Append(kVeltaExeName);
        ERROR_CHECK_BOOLEX(pathVeltaExe.FileExists(), E_FAIL);
        spLink->SetPath(pathVeltaExe);
        // Explorer adds the chosen files after these arguments, and _DoOneShotSwitch then leads
        // the new process to _SendTo.
        spLink->SetArguments(L"-SendTo");
        hr = spLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&spFile));
        CHECK_COM(hr);
        hr = GetSendToLinkPath(strLink, szName);
        if (FAILED(hr))
            goto Exit0;
        hr = spFile->Save(strLink, FALSE);
    Exit0:;
    }
    if (bUninitialize)
        ::CoUninitialize();
    return hr;
}

HRESULT SetPlacesBar()
{
    HRESULT hr = S_OK;
    CRegKey key;
    DWORD dwIndex = 0;
    CString strSyncRoot = GetSyncRoot();
    CString strTarget;
    // Without a sync folder there is nothing to show; S_FALSE tells this apart from a finished
    // change.
    if (strSyncRoot.IsEmpty())
        return S_FALSE;
    strTarget = GetDiskType() != 0 ? strSyncRoot : CString(kMyComputerEntryPath);
    if (key.Open(HKEY_CURRENT_USER, kPlacesBarKey, KEY_READ | KEY_WRITE) != ERROR_SUCCESS) {
        CreatePlacesBar(strTarget);
        return S_OK;
    }

    // The program's entry is there already (an earlier "-ChangeDir"): it gets the new folder where
    // it is. Replacing another entry now would save the program's own one over the user's saved
    // entry, which could then never be put back.
    if (key.QueryDWORDValue(kValueIndex, dwIndex) == ERROR_SUCCESS && dwIndex < kPlacesBarEntries) {
        DWORD dwType = REG_NONE;
        // Asks only whether a saved entry exists, whatever its type. A replaced place gets
        // strTarget and one that was free gets strSyncRoot, the same choice as in the loop below.
        const bool bReplaced = ::RegQueryValueExW(key, kReplaceValue, nullptr, &dwType, nullptr, nullptr) == ERROR_SUCCESS;
        return WritePlace(key, dwIndex, bReplaced ? strTarget : strSyncRoot);
    }

    // The first missing place is taken: with place0 to place2 present and place3 missing, the
    // folder goes to place3 and the number 3 is stored. With place0 to place4 all present, place4
    // is saved and replaced.
    for (DWORD i = 0; i < kPlacesBarEntries; ++i) {
        WCHAR szData[kPlaceValueChars] = {};
        DWORD dwType = REG_NONE;
        // Set again for each place, because the query overwrites it with the size it read.
        ULONG cbData = sizeof(szData);
        LONG lResult = key.QueryValue(PlaceName(i), &dwType, szData, &cbData);
        // Only a missing value counts as free. A place that cannot be read for another reason,
        // such as data over 520 bytes, is left as it is.
        if (lResult == ERROR_FILE_NOT_FOUND) {
            hr = WritePlaceAndIndex(key, i, strSyncRoot);
            break;
        }
        if (i == kReplacedEntry && lResult == ERROR_SUCCESS) {
            // Saved as raw bytes with its type, so a number stays a number. This must succeed
            // before the delete below, or the user's entry would be lost.
            lResult = key.SetValue(kReplaceValue, dwType, szData, cbData);
            ERROR_CHECK_BOOLEX_MSG(lResult == ERROR_SUCCESS, E_FAIL, L"Save Old DWORD Value of PlacesBar Failed!");
            lResult = key.DeleteValue(PlaceName(i));
            ERROR_CHECK_BOOLEX_MSG(
                lResult == ERROR_SUCCESS, E_FAIL,
                L"delete Key/Value "
                L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Comdlg32\\PlacesBar\\placesbar "
                L"Failed!");
            hr = WritePlaceAndIndex(key, i, strTarget);
            break;
        }
    }
Exit0:
    return hr;
}

void _SendTo(CCommandLineOption& cmdLine)
{
    CSendToDlg dlg;
    dlg.Run(cmdLine);
}

void _CleanLast(const CCommandLineOption& cmdLine)
{
    std::vector<CString> vecCmdParams;
    cmdLine.GetOptionValues(L"-CleanLast", vecCmdParams, TRUE);
    ASSERT(vecCmdParams.size() == 3);
    if (vecCmdParams.size() < 3)
        return;
    // The values are taken by position: the protected token, the protected key, then the word that
    // selects what to clear.
    const CString& strNewToken = vecCmdParams[0];
    const CString& strKey = vecCmdParams[1];
    const CString& strNeedClearLast = vecCmdParams[2];
    ASSERT(!IsStrEmpty(strNewToken) && !IsStrEmpty(strNeedClearLast) && !IsStrEmpty(strKey));

    WaitForRunningInstance();

    CString strToken;
    CString strTokenKey;
    // Both values must be unprotected before the token is stored, as one joined string. If either
    // fails, the stored token stays as it was.
    if (UnprotectCleanLastValue(strNewToken, strToken) && UnprotectCleanLastValue(strKey, strTokenKey))
        SetRegToken(strToken + strTokenKey);
    else
        LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: UnprotectCleanLastValue(token and key)");

    // Runs whether or not the token was stored. "clear" in any case asks for the database; any
    // other word sets NeedClearOptVer.
    if (strNeedClearLast.CompareNoCase(L"Clear") == 0)
        SetRegDword(L"NeedClearDb", 1);
    else
        SetRegDword(L"NeedClearOptVer", 1);
}

HRESULT OpenFamilialFolder(BOOL bFamilialAffection)
{
    HRESULT hr = E_FAIL;
    CTraceStack trace(__FILE__, __LINE__, L"OpenFamilialFolder()", &hr, nullptr, TRUE);
    CPath pathFamilialFolder(GetSyncRoot());
    // With the flag, the folder is looked for at sharebox\<user> below the sync folder, otherwise
    // directly below the sync folder.
    if (bFamilialAffection) {
        CString strShareBoxUserName = GetFamilialShareboxUser();
        ERROR_CHECK_BOOLEX(!IsStrEmpty(strShareBoxUserName), E_FAIL);
        pathFamilialFolder.Append(L"sharebox");
        pathFamilialFolder.Append(strShareBoxUserName);
    }
    pathFamilialFolder.Append(LoadResString(IDS_FAMILY_FOLDER));
    // FileExists is true for files as well, so IsDirectory is what keeps a file of that name from
    // being opened.
    ERROR_CHECK_BOOLEX(pathFamilialFolder.FileExists() && pathFamilialFolder.IsDirectory(), E_FAIL);
    hr = OpenFolderInExplorer(static_cast<const CString&>(pathFamilialFolder));
Exit0:
    return hr;
}

void _PopupDisk(const CCommandLineOption& cmdLine)
{
    std::vector<CString> vecCmdParams;
    // Declared before the checks, because their jump to Exit0 may not cross an initialisation.
    HMODULE hMod = nullptr;
    PFN_PopupDisk pfnPopupDisk = nullptr;
    ASSERT(0);
    cmdLine.GetOptionValues(L"-PopupDisk", vecCmdParams, TRUE);
    ASSERT(vecCmdParams.size() == 1);
    if (vecCmdParams.empty())
        return;
    // By full path from the program's folder; the library stays loaded.
    hMod = ::LoadLibraryW(GetExeDir() + kZornaLibraryName);
    ERROR_CHECK_BOOL(NULL != hMod);
    pfnPopupDisk = LibraryExport<PFN_PopupDisk>(hMod, kPopupDiskExport);
    ERROR_CHECK_BOOL(NULL != pfnPopupDisk);
    // Only the first character is passed on: "D:" gives 'D', and an empty value gives the zero
    // character.
    pfnPopupDisk(vecCmdParams[0].IsEmpty() ? L'\0' : vecCmdParams[0][0]);
Exit0:
    return;
}

void _ExitOtherInstance()
{
    const CStartupSettings& settings = StartupSettings();
    // The other process is found by its image name; with 0, meaning none found, the switch does
    // nothing.
    DWORD dwProcessId = FindProcess(settings.strImageName, TRUE);
    if (dwProcessId)
        EndOtherInstance(dwProcessId, settings.strImageName, settings.dwExitGraceMs);
}

// The order of the tests is the priority: with both "-ChangeDir" and "-exit" given, only
// "-ChangeDir" is carried out.
OneShotResult _DoOneShotSwitch(CCommandLineOption& cmdLine)
{
    if (cmdLine.HasOptionValues(L"-ChangeDir", TRUE)) {
        _ChangeDir(cmdLine);
        return kOneShotGoOn;
    }
    if (cmdLine.HasOptionValues(L"-SendTo", TRUE)) {
        _SendTo(cmdLine);
        return kOneShotEnd;
    }
    if (cmdLine.HasOptionValues(L"-CleanLast", TRUE)) {
        _CleanLast(cmdLine);
        return kOneShotGoOn;
    }
    if (cmdLine.HasOption(L"-FamilialAffection", TRUE)) {
        BOOL bFamilialAffection = HasFamilialAffectionAccount();
        OpenFamilialFolder(bFamilialAffection);
        // The account decides whether the program goes on, not whether the folder could be opened.
        return bFamilialAffection ? kOneShotGoOn : kOneShotEnd;
    }
    if (cmdLine.HasOption(L"-ShowRegPage", TRUE)) {
        SetShowRegPageFlag(1);
        return kOneShotGoOn;
    }
    if (cmdLine.HasOption(L"-PopupDisk", TRUE)) {
        _PopupDisk(cmdLine);
        return kOneShotEnd;
    }
    // Accepted without doing any work: the process just ends.
    if (cmdLine.HasOption(L"-ckud", TRUE))
        return kOneShotEnd;
    if (cmdLine.HasOption(L"-openmain", TRUE)) {
        _IPCOpenMain();
        return kOneShotEnd;
    }
    if (cmdLine.HasOption(L"-advtips", TRUE)) {
        _ShowAdvTips();
        return kOneShotEnd;
    }
    if (cmdLine.HasOption(L"-exit", TRUE)) {
        _ExitOtherInstance();
        return kOneShotEnd;
    }
    if (cmdLine.HasOption(L"-ShowGuide", TRUE)) {
        _IPCDoCmdLineOption(L"-ShowGuide");
        return kOneShotEnd;
    }
    return kOneShotNone;
}
