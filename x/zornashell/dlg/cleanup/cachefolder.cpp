/*
 * A folder is turned into one spelling with a trailing backslash and must then pass a chain of
 * tests, where the first failure logs its reason and returns E_INVALIDARG. ResolveCacheFolder
 * gathers the facts from the maintenance host and hands them to CheckCacheFolder, which does the
 * testing. The output is emptied before the tests and filled only after the last one, so a caller
 * can take an empty folder as a refusal.
 */
#include "dlg/cleanup/cachefolder.h"

#include "common/filehlper.h"
#include "common/folderidentity.h"
#include "dlg/cleanup/maintenancehost.h"
#include "errorcheck/errorcheck.h"

#include <shlwapi.h>

namespace {

// An absolute path of a drive ("X:\...") or of a network share ("\\server\share\...").
BOOL IsAbsolutePath(const CString& strPath)
{
    if (strPath.GetLength() >= 3 && iswalpha(strPath[0]) && strPath[1] == L':' && strPath[2] == L'\\')
        return TRUE;
    // The third character must be neither "?" nor ".", which shuts out the "\\?\" and "\\.\"
    // device forms.
    return strPath.GetLength() > 2 && strPath[0] == L'\\' && strPath[1] == L'\\' && strPath[2] != L'?' &&
           strPath[2] != L'.';
}

CString WithBackslash(LPCWSTR szPath)
{
    CString str(szPath ? szPath : L"");
    // An empty path stays empty; adding a backslash would turn it into the root of the current
    // drive.
    if (!str.IsEmpty() && str[str.GetLength() - 1] != L'\\')
        str += L'\\';
    return str;
}

BOOL SameFolder(const CString& strLeft, LPCWSTR szRight)
{
    const CString strRight = WithBackslash(szRight);
    // An empty right side matches nothing: a missing engine path therefore refuses the folder,
    // while a missing program or configuration path does not.
    return !strRight.IsEmpty() && strLeft.CompareNoCase(strRight) == 0;
}

// The path as GetFullPathNameW spells it: no "." or ".." parts, no doubled separators, no "/".
BOOL IsFullForm(const CString& strFolder)
{
    WCHAR szFull[MAX_PATH * 2] = {};
    const DWORD dwLength = ::GetFullPathNameW(strFolder, _countof(szFull), szFull, nullptr);
    // When the buffer is too small the function returns the size it needs, so a path that does not
    // fit is refused. "D:\cache\..\docs\" comes back as "D:\docs\" and fails the comparison.
    return dwLength > 0 && dwLength < _countof(szFull) && strFolder.CompareNoCase(szFull) == 0;
}

HRESULT Refuse(LPCWSTR szReason, LPCWSTR szFolder)
{
    LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"cache folder refused (%s): \"%s\"", szReason,
              szFolder ? szFolder : L"(null)");
    return E_INVALIDARG;
}

}  // namespace

HRESULT CheckCacheFolder(LPCWSTR szFolder, const CacheFolderFacts& facts, CString* pstrFolder)
{
    if (!pstrFolder)
        return E_POINTER;
    // szFolder must not point into *pstrFolder, because this empties the string before szFolder is
    // read.
    pstrFolder->Empty();
    if (IsStrEmpty(szFolder))
        return Refuse(L"empty", szFolder);
    const CString strFolder = WithBackslash(szFolder);
    if (!IsAbsolutePath(strFolder) || !IsFullForm(strFolder))
        return Refuse(L"not an absolute full path", szFolder);
    if (::PathIsRootW(strFolder))
        return Refuse(L"drive root", szFolder);
    const DWORD dwAttributes = ::GetFileAttributesW(strFolder);
    // The failure value has all bits set and would pass the directory test, so it is tested first.
    if (dwAttributes == INVALID_FILE_ATTRIBUTES || !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return Refuse(L"not an existing folder", szFolder);
    if (!SameFolder(strFolder, facts.strEnginePath))
        return Refuse(L"not the engine's cache folder", szFolder);
    if (!facts.strSyncRoot.IsEmpty()) {
        // By identity: the engine may name the sync folder by its short name or through a link.
        BOOL bInSync = TRUE;
        if (FAILED(IsFolderWithin(strFolder, facts.strSyncRoot, &bInSync)))
            return Refuse(L"cannot be told apart from the sync folder", szFolder);
        if (bInSync)
            return Refuse(L"the sync folder or inside it", szFolder);
    }
    if (SameFolder(strFolder, facts.strProgramFolder) || SameFolder(strFolder, facts.strConfigFolder))
        return Refuse(L"the program's or the configuration folder", szFolder);
    *pstrFolder = strFolder;
    return S_OK;
}

HRESULT ResolveCacheFolder(LPCWSTR szFolder, CString* pstrFolder)
{
    if (!pstrFolder)
        return E_POINTER;
    pstrFolder->Empty();
    IMaintenanceHost& host = MaintenanceHost();
    CacheFolderFacts facts;
    const HRESULT hr = host.GetCachePath(&facts.strEnginePath);
    if (FAILED(hr) || facts.strEnginePath.IsEmpty())
        return Refuse(L"the engine names no cache folder", szFolder);
    facts.strSyncRoot = host.GetSyncRoot();
    facts.strProgramFolder = host.GetProgramFolder();
    facts.strConfigFolder = host.GetConfigFolder();
    return CheckCacheFolder(szFolder, facts, pstrFolder);
}
