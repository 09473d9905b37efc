#include "common/folderidentity.h"

#include "common/filehlper.h"

#include <atlstr.h>
#include <shlwapi.h>

namespace {

typedef DWORD(WINAPI* PFN_GETFINALPATHNAMEBYHANDLEW)(HANDLE, LPWSTR, DWORD, DWORD);

struct FolderId {
    DWORD dwSerial = 0;
    DWORD dwIndexHigh = 0;
    DWORD dwIndexLow = 0;
    bool SameVolume(const FolderId& other) const { return dwSerial == other.dwSerial; }
    bool operator==(const FolderId& other) const
    {
        return dwSerial == other.dwSerial && dwIndexHigh == other.dwIndexHigh && dwIndexLow == other.dwIndexLow;
    }
};

class CFolderHandle {
public:
    explicit CFolderHandle(const CString& strPath)
        : m_h(::CreateFileW(MakeLongPath(strPath), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr))
    {
    }
    ~CFolderHandle()
    {
        if (m_h != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_h);
    }
    CFolderHandle(const CFolderHandle&) = delete;
    CFolderHandle& operator=(const CFolderHandle&) = delete;

    bool IsOpen() const { return m_h != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_h; }

private:
    HANDLE m_h;
};

HRESULT LastError()
{
    const DWORD dwError = ::GetLastError();
    return dwError != ERROR_SUCCESS ? HRESULT_FROM_WIN32(dwError) : E_FAIL;
}

bool IsMissing(DWORD dwError)
{
    return dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND || dwError == ERROR_INVALID_DRIVE;
}

HRESULT IdOf(const CString& strPath, FolderId* pId)
{
    CFolderHandle folder(strPath);
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!folder.IsOpen() || !::GetFileInformationByHandle(folder.Get(), &info))
        return LastError();
    pId->dwSerial = info.dwVolumeSerialNumber;
    pId->dwIndexHigh = info.nFileIndexHigh;
    pId->dwIndexLow = info.nFileIndexLow;
    return S_OK;
}

// "\\?\D:\..." and "\\?\UNC\server\..." back to their plain forms.
CString WithoutDevicePrefix(const CString& strPath)
{
    if (strPath.Left(8).CompareNoCase(L"\\\\?\\UNC\\") == 0)
        return L"\\\\" + strPath.Mid(8);
    if (strPath.Left(4) == L"\\\\?\\")
        return strPath.Mid(4);
    return strPath;
}

// The folder's path as the system resolves it (links followed), or empty where the system has no
// such function (Windows XP) or cannot tell.
CString FinalPathOf(const CString& strPath)
{
    static const PFN_GETFINALPATHNAMEBYHANDLEW pfnFinalPath = reinterpret_cast<PFN_GETFINALPATHNAMEBYHANDLEW>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetFinalPathNameByHandleW")));
    CString strFinal;
    if (!pfnFinalPath)
        return strFinal;
    CFolderHandle folder(strPath);
    if (!folder.IsOpen())
        return strFinal;
    const DWORD dwNeeded = pfnFinalPath(folder.Get(), nullptr, 0, 0);
    if (dwNeeded == 0)
        return strFinal;
    const DWORD dwLength = pfnFinalPath(folder.Get(), strFinal.GetBuffer(dwNeeded + 1), dwNeeded + 1, 0);
    strFinal.ReleaseBuffer(dwLength > 0 && dwLength <= dwNeeded ? static_cast<int>(dwLength) : 0);
    return WithoutDevicePrefix(strFinal);
}

// The long form of an existing path (short names expanded), with no trailing backslash but a
// drive root's.
HRESULT LongFormOf(const CString& strPath, CString* pstrLong)
{
    const DWORD dwNeeded = ::GetLongPathNameW(MakeLongPath(strPath), nullptr, 0);
    if (dwNeeded == 0)
        return LastError();
    CString strLong;
    const DWORD dwLength = ::GetLongPathNameW(MakeLongPath(strPath), strLong.GetBuffer(dwNeeded + 1), dwNeeded + 1);
    strLong.ReleaseBuffer(dwLength > 0 && dwLength <= dwNeeded ? static_cast<int>(dwLength) : 0);
    if (strLong.IsEmpty())
        return LastError();
    strLong = WithoutDevicePrefix(strLong);
    if (!::PathIsRootW(strLong))
        strLong.TrimRight(L'\\');
    *pstrLong = strLong;
    return S_OK;
}

// The path one level up ("D:\a\b" -> "D:\a", "D:\a" -> "D:\"); empty above a root.
CString ParentOf(const CString& strPath)
{
    if (::PathIsRootW(strPath))
        return CString();
    CString strParent = strPath;
    strParent.TrimRight(L'\\');
    const int nCut = strParent.ReverseFind(L'\\');
    if (nCut < 0)
        return CString();
    strParent = strParent.Left(nCut + 1);
    if (!::PathIsRootW(strParent))
        strParent.TrimRight(L'\\');
    return strParent;
}

bool IsAbsolute(LPCWSTR szPath)
{
    return !IsStrEmpty(szPath) && !::PathIsRelativeW(szPath) &&
           ((iswalpha(szPath[0]) && szPath[1] == L':' && szPath[2] == L'\\') || (szPath[0] == L'\\' && szPath[1] == L'\\'));
}

}  // namespace

HRESULT IsFolderWithin(LPCWSTR szFolder, LPCWSTR szOuter, BOOL* pbWithin)
{
    if (!pbWithin)
        return E_POINTER;
    *pbWithin = FALSE;
    if (!IsAbsolute(szFolder) || !IsAbsolute(szOuter))
        return E_INVALIDARG;
    CString strOuter(szOuter);
    if (!::PathIsRootW(strOuter))
        strOuter.TrimRight(L'\\');
    CString strFolder(szFolder);
    if (!::PathIsRootW(strFolder))
        strFolder.TrimRight(L'\\');
    if (IsPathUnder(strFolder, strOuter, TRUE)) {
        *pbWithin = TRUE;
        return S_OK;
    }

    // The outer folder by its long name and identity; one that does not exist holds nothing.
    FolderId idOuter;
    HRESULT hr = IdOf(strOuter, &idOuter);
    if (FAILED(hr))
        return IsMissing(HRESULT_CODE(hr)) && HRESULT_FACILITY(hr) == FACILITY_WIN32 ? S_OK : hr;
    CString strOuterLong;
    hr = LongFormOf(strOuter, &strOuterLong);
    if (FAILED(hr))
        return hr;

    // The folder, or the nearest ancestor of a folder still to be made.
    CString strExisting = strFolder;
    for (;;) {
        const DWORD dwAttributes = ::GetFileAttributesW(MakeLongPath(strExisting));
        if (dwAttributes != INVALID_FILE_ATTRIBUTES)
            break;
        if (!IsMissing(::GetLastError()))
            return LastError();
        strExisting = ParentOf(strExisting);
        if (strExisting.IsEmpty())
            return S_OK;  // not even its root exists: it names nothing the outer folder holds
    }
    CString strFolderLong;
    hr = LongFormOf(strExisting, &strFolderLong);
    if (FAILED(hr))
        return hr;
    if (IsPathUnder(strFolderLong, strOuterLong, TRUE)) {
        *pbWithin = TRUE;
        return S_OK;
    }

    // Every folder from this one up to its root, by identity: a link to the outer folder or to a
    // folder above it is the outer folder under another name.
    const bool bOuterIsRoot = ::PathIsRootW(strOuterLong) != FALSE;
    for (CString strStep = strFolderLong; !strStep.IsEmpty(); strStep = ParentOf(strStep)) {
        FolderId idStep;
        hr = IdOf(strStep, &idStep);
        if (FAILED(hr))
            return hr;
        if (idStep == idOuter || (bOuterIsRoot && idStep.SameVolume(idOuter))) {
            *pbWithin = TRUE;
            return S_OK;
        }
    }

    // A link into the outer folder: only the resolved path tells.
    const CString strFinalFolder = FinalPathOf(strFolderLong);
    const CString strFinalOuter = FinalPathOf(strOuterLong);
    if (!strFinalFolder.IsEmpty() && !strFinalOuter.IsEmpty() && IsPathUnder(strFinalFolder, strFinalOuter, TRUE))
        *pbWithin = TRUE;
    return S_OK;
}
