/*
 * Keeps the Explorer side of the sync folder in the registry: keys under MyComputer\Namespace make
 * an entry appear, and the "Target" value says which folder it opens. SetBindData drives the usual
 * path by storing "SyncRoot", writing the target and then adding or removing the entry.
 * RemoveShellFolder takes the integration down again, including the Send To link and the places
 * bar. No state is held in memory between calls, so each function reads what it needs from the
 * registry. In most functions hr starts as a failure and becomes S_OK just before Exit0, so a
 * check that jumps there early reports an error.
 */
#include "shellfolder/shellfolderhelper.h"

#include "common/filehlper.h"
#include "errorcheck/errorcheck.h"
#include "resource.h"
#include "shellextmodule.h"
#include "shellfolder/closewindowhelper.h"
#include "zorna/zorna_hlp.h"

#include <atlbase.h>

#include <shlwapi.h>

#include <vector>

const wchar_t kLoginEntryClsid[] = L"{362CC637-8C28-4bde-B902-E0A7AA84F4D0}";
const wchar_t kSyncFolderEntryClsid[] = L"{AD04E3AB-F7B8-4F06-AC4A-D4901324CBAA}";

namespace {

constexpr wchar_t kNamespaceKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\Namespace";
// Repeats the CLSID of kSyncFolderEntryClsid as text. The two must change together, or the target
// would be written for a class other than the one the entry names.
constexpr wchar_t kTargetKey[] =
    L"Software\\Classes\\CLSID\\{AD04E3AB-F7B8-4F06-AC4A-D4901324CBAA}\\Instance\\InitPropertyBag";
constexpr wchar_t kPlacesBarKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Comdlg32\\PlacesBar";
// The DWORD N that picks the value "place<N>", and below it the entry that stood there before.
// Without a saved entry the place was empty.
constexpr wchar_t kPlaceIndexValue[] = L"VeltaValueIndex";
constexpr wchar_t kPlaceSavedValue[] = L"VeltaReplaceValue";
constexpr wchar_t kFolderShortcutClassKey[] = L"CLSID\\{0AFACED1-E828-11D1-9187-B532F1E9575D}";
// A places-bar entry is a folder path or a folder number; anything larger is not one we saved.
constexpr DWORD kMaxSavedPlaceBytes = 64 * 1024;

// samView is added to the access rights and selects the registry view: KEY_WOW64_64KEY for the
// 64-bit one, 0 for the view the process has by default. Create opens the key when it exists, so
// writing again just replaces "Target".
HRESULT WriteTarget(REGSAM samView, LPCWSTR szTarget)
{
    HRESULT hr = E_FAIL;
    CRegKey key;
    LONG lResult = key.Create(HKEY_CURRENT_USER, kTargetKey, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_READ | KEY_WRITE | samView);
    ERROR_CHECK_BOOLEX_MSG(lResult == ERROR_SUCCESS, E_FAIL,
                           L"Create Register HKEY_CURRENT_USER\\Software\\Classes\\CLSID\\"
                           L"{AD04E3AB-F7B8-4F06-AC4A-D4901324CBAA}\\Instance\\InitPropertyBag Failed!");
    lResult = key.SetStringValue(L"Target", szTarget);
    ERROR_CHECK_BOOLEX_MSG(lResult == ERROR_SUCCESS, E_FAIL,
                           L"Set Register Key/Value HKEY_CURRENT_USER\\Software\\Classes\\CLSID\\"
                           L"{AD04E3AB-F7B8-4F06-AC4A-D4901324CBAA}\\Instance\\InitPropertyBag\\Target Failed!");
    hr = S_OK;
Exit0:
    return hr;
}

}  // namespace

HRESULT AddMyComputerNamespace(LPCWSTR szClsid)
{
    HRESULT hr = E_FAIL;
    CString strKey;
    CRegKey key;
    strKey.Format(L"%s\\%s", kNamespaceKey, szClsid);
    // Create also succeeds on an existing key, which makes a repeated call harmless; My Computer
    // is refreshed either way.
    const LONG lResult = key.Create(HKEY_CURRENT_USER, strKey, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE);
    ERROR_CHECK_BOOLEX_MSG(lResult == ERROR_SUCCESS, E_FAIL, static_cast<LPCWSTR>(L"Create Register HKEY_CURRENT_USER\\" + strKey + L" Failed!"));
    RefreshMyComputer();
    hr = S_OK;
Exit0:
    return hr;
}

HRESULT RemoveMyComputerNamespace(LPCWSTR szClsid)
{
    HRESULT hr = E_FAIL;
    CString strKey;
    CRegKey entry;
    CRegKey parent;
    LONG lResult = ERROR_SUCCESS;
    strKey.Format(L"%s\\%s", kNamespaceKey, szClsid);
    // This handle only probes for the key. The deletion below needs a handle to the parent
    // instead, because SHDeleteKeyW takes the parent and the name of the sub-key.
    if (entry.Open(HKEY_CURRENT_USER, strKey, KEY_READ) != ERROR_SUCCESS) {
        RefreshMyComputer();  // nothing to remove
        return S_OK;
    }
    // Windows keeps a deleted key until its last handle is closed, so the probe must not stay open
    // across the deletion.
    entry.Close();
    lResult = parent.Open(HKEY_CURRENT_USER, kNamespaceKey, KEY_READ | KEY_WRITE);
    ERROR_CHECK_BOOLEX_MSG(lResult == ERROR_SUCCESS, E_FAIL,
                           static_cast<LPCWSTR>(L"Open Register HKEY_CURRENT_USER\\" + CString(kNamespaceKey) + L" Failed!"));
    lResult = static_cast<LONG>(::SHDeleteKeyW(parent, szClsid));
    // ERROR_FILE_NOT_FOUND counts as done, here and in the check below: the key may have vanished
    // since the probe, or the first try may have got that far.
    if (lResult != ERROR_SUCCESS && lResult != ERROR_FILE_NOT_FOUND)
        lResult = static_cast<LONG>(::SHDeleteKeyW(parent, szClsid));
    ERROR_CHECK_BOOLEX_MSG(lResult == ERROR_SUCCESS || lResult == ERROR_FILE_NOT_FOUND, E_FAIL,
                           static_cast<LPCWSTR>(L"delete Register key HKEY_CURRENT_USER\\" + strKey + L" Failed!"));
    RefreshMyComputer();
    hr = S_OK;
Exit0:
    return hr;
}

HRESULT AddSyncRootNamespace() { return AddMyComputerNamespace(kSyncFolderEntryClsid); }

HRESULT RemoveSyncRootNamespace() { return RemoveMyComputerNamespace(kSyncFolderEntryClsid); }

// An empty text is valid and is what SetBindData passes to unbind; only null is refused. The
// 64-bit view is written first, and a failure there leaves the default view untouched. In a 64-bit
// process both writes reach the same key.
HRESULT SetFolderShortcutTarget(LPCWSTR szValue)
{
    HRESULT hr = E_FAIL;
    ASSERT(szValue);
    if (szValue == nullptr)
        return E_POINTER;
    if (Is64BitWindows()) {
        hr = WriteTarget(KEY_WOW64_64KEY, szValue);
        ERROR_CHECK_COM(hr);
    }
    hr = WriteTarget(0, szValue);
    ERROR_CHECK_COM(hr);
Exit0:
    return hr;
}

// Reads everything it needs before the first deletion, so a failed read changes nothing. For
// example, with index 2 and a saved text "C:\Docs", the value "place2" is deleted, both
// bookkeeping values go, and "place2" is written again with "C:\Docs". With no saved entry it ends
// after the deletions.
HRESULT RestorePlacesBar()
{
    HRESULT hr = E_FAIL;
    CRegKey key;
    DWORD dwType = REG_NONE;
    DWORD cbSaved = 0;
    DWORD dwIndex = 0;
    bool bSaved = false;
    std::vector<BYTE> saved;
    // "place" plus at most ten digits of a DWORD and the terminator needs 16 characters, so 32 are
    // enough.
    wchar_t szPlace[32] = {};
    LONG lResult = key.Open(HKEY_CURRENT_USER, kPlacesBarKey, KEY_READ | KEY_WRITE);
    ERROR_CHECK_BOOLEX_MSG(lResult == ERROR_SUCCESS, E_FAIL,
                           L"Open Register HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\"
                           L"Comdlg32\\PlacesBar Failed!");
    // The saved entry's size first, then the entry itself: an entry that exists but cannot be
    // read whole leaves the places bar as it is.
    lResult = ::RegQueryValueExW(key, kPlaceSavedValue, nullptr, &dwType, nullptr, &cbSaved);
    // A missing value is a normal case and means there is nothing to put back; other errors stop
    // here.
    bSaved = lResult == ERROR_SUCCESS;
    ERROR_CHECK_BOOLEX(bSaved || lResult == ERROR_FILE_NOT_FOUND, E_FAIL);
    if (bSaved) {
        // Checked before the buffer is allocated, so the size found in the registry cannot ask for
        // more than 64 KB.
        ERROR_CHECK_BOOLEX(cbSaved <= kMaxSavedPlaceBytes, E_FAIL);
        saved.resize(cbSaved);
        lResult = ::RegQueryValueExW(key, kPlaceSavedValue, nullptr, &dwType, saved.empty() ? nullptr : saved.data(),
                                     &cbSaved);
        // The value may change between the two reads. If it grew, the second read fails for lack
        // of room; if it shrank, cbSaved comes back smaller than the buffer.
        ERROR_CHECK_BOOLEX(lResult == ERROR_SUCCESS && cbSaved == saved.size(), E_FAIL);
    }
    lResult = key.QueryDWORDValue(kPlaceIndexValue, dwIndex);
    ERROR_CHECK_BOOLEX(lResult == ERROR_SUCCESS, E_FAIL);
    ::swprintf(szPlace, 32, L"place%lu", dwIndex);
    // An entry that is gone already: the bookkeeping no longer matches the places bar.
    lResult = key.DeleteValue(szPlace);
    // Stopping here keeps both bookkeeping values, as they are deleted only after the place itself
    // is gone.
    ERROR_CHECK_BOOLEX(ERROR_SUCCESS == lResult, E_FAIL);
    key.DeleteValue(kPlaceIndexValue);
    key.DeleteValue(kPlaceSavedValue);
    if (bSaved) {
        // dwType is the type read with the saved entry, so a folder number goes back as a number
        // and a path as text.
        lResult = ::RegSetValueExW(key, szPlace, 0, dwType, saved.empty() ? nullptr : saved.data(), cbSaved);
        ERROR_CHECK_BOOLEX(ERROR_SUCCESS == lResult, E_FAIL);
    }
    hr = S_OK;
Exit0:
    return hr;
}

HRESULT DeleteSendToShortcut(LPCWSTR szName)
{
    HRESULT hr = E_FAIL;
    CString strLink;
    hr = GetSendToLinkPath(strLink, szName);
    ERROR_CHECK_COM(hr);
    ::DeleteFileW(strLink);
Exit0:
    return hr;
}

// Opens the key for reading only and creates nothing. S_FALSE passes SUCCEEDED(), so a caller that
// must tell a missing class from a registered one has to compare with S_OK.
HRESULT EnsureFolderShortcutClass()
{
    CRegKey key;
    const LONG lResult = key.Open(HKEY_CLASSES_ROOT, kFolderShortcutClassKey, KEY_READ);
    if (lResult == ERROR_SUCCESS)
        return S_OK;
    if (lResult == ERROR_FILE_NOT_FOUND || lResult == ERROR_PATH_NOT_FOUND) {
        LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__,
                 L"The system's folder-shortcut class is not registered: the sync-folder entry cannot open");
        return S_FALSE;
    }
    LogFormat(LOG_LEVEL_ERROR, __FILE__, __LINE__,
              L"ERROR_CHECK_BOOLEX:ERROR_SUCCESS == lResult || ERROR_FILE_NOT_FOUND == lResult || "
              L"ERROR_PATH_NOT_FOUND == lResultL\"lResult = %d\"",
              lResult);
    return E_FAIL;
}

CShellFolderHelper& CShellFolderHelper::Instance()
{
    static CShellFolderHelper s_helper;
    return s_helper;
}

// Null is treated like an empty text and unbinds. A failure to add or remove the entry is only
// logged, and the result is still TRUE.
BOOL CShellFolderHelper::SetBindData(LPCWSTR szSyncRoot)
{
    HRESULT hr = E_FAIL;
    CTraceStack trace(__FILE__, __LINE__, L"CShellFolderHelper::SetBindData()", nullptr, nullptr, TRUE);
    const CString strNew = szSyncRoot ? szSyncRoot : L"";
    // Must be read before SetRegString overwrites it, since unbinding needs the old folder to find
    // its windows.
    const CString strOld = GetRegString(L"SyncRoot", L"", TRUE);
    hr = SetRegString(L"SyncRoot", strNew);
    ERROR_CHECK_BOOLEX(S_OK == hr, E_FAIL);
    hr = SetFolderShortcutTarget(strNew);
    ERROR_CHECK_BOOLEX(S_OK == hr, E_FAIL);
    // Moving from one folder to another takes this branch too, and closes no windows.
    if (!strNew.IsEmpty()) {
        hr = AddSyncRootNamespace();
    } else {
        if (!strOld.IsEmpty())
            CCloseWindowHelper().CloseWindowsShowing(strOld);
        hr = RemoveSyncRootNamespace();
    }
    if (FAILED(hr))
        LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_COM hr = %x: hr", hr);
    return TRUE;
Exit0:
    return FALSE;
}

// A Send To folder that cannot be read ends the work before the later steps.
BOOL CShellFolderHelper::RemoveShellFolder()
{
    HRESULT hr = E_FAIL;
    CString strName;
    const CString strOld = GetRegString(L"SyncRoot", L"", TRUE);
    strName.LoadString(IDS_SYNCFOLDER_NAME);
    hr = DeleteSendToShortcut(strName);
    ERROR_CHECK_COM(hr);
    // The result is ignored on purpose of the flow: it is also a failure when no place was ever
    // replaced and the key or index is absent, which must not stop the removal.
    RestorePlacesBar();
    if (!strOld.IsEmpty())
        CCloseWindowHelper().CloseWindowsShowing(strOld);
    hr = RemoveSyncRootNamespace();
    ERROR_CHECK_COM(hr);
    return TRUE;
Exit0:
    return FALSE;
}
