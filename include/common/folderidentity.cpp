#include "common/folderidentity.h"

#include "common/filehlper.h"

#include <atlstr.h>
#include <shlwapi.h>
#include <winioctl.h>

namespace {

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

FolderLinkQueries& Queries()
{
    static FolderLinkQueries queries = SystemFolderLinkQueries();
    return queries;
}

// The folder's path as the system resolves it (links followed), or empty where the system has no
// such function (Windows XP) or cannot tell.
CString FinalPathOf(const CString& strPath)
{
    const FolderLinkQueries::PFN_FINALPATH pfnFinalPath = Queries().pfnFinalPath;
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

HRESULT ReadReparsePoint(LPCWSTR szPath, std::vector<BYTE>* pData)
{
    pData->clear();
    const HANDLE hLink = ::CreateFileW(MakeLongPath(szPath), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (hLink == INVALID_HANDLE_VALUE)
        return LastError();
    std::vector<BYTE> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD dwReturned = 0;
    const BOOL bRead = ::DeviceIoControl(hLink, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                                         static_cast<DWORD>(data.size()), &dwReturned, nullptr);
    const HRESULT hr = bRead ? S_OK : LastError();
    ::CloseHandle(hLink);
    if (FAILED(hr))
        return hr;
    data.resize(dwReturned);
    pData->swap(data);
    return S_OK;
}


// A link that cannot be followed: what it names is not known, so nothing is known of the folder.
const HRESULT kUnresolvable = HRESULT_FROM_WIN32(ERROR_CANT_RESOLVE_FILENAME);

// The root of an absolute path with its backslash ("D:\", "\\server\share\"); empty for any other.
CString RootOf(const CString& strPath)
{
    if (strPath.GetLength() >= 3 && iswalpha(strPath[0]) && strPath[1] == L':' && strPath[2] == L'\\')
        return strPath.Left(3);
    if (strPath.Left(2) != L"\\\\")
        return CString();
    const int nShare = strPath.Find(L'\\', 2);
    if (nShare <= 2 || nShare + 1 >= strPath.GetLength() || strPath[nShare + 1] == L'\\')
        return CString();
    const int nEnd = strPath.Find(L'\\', nShare + 1);
    return nEnd < 0 ? strPath + L'\\' : strPath.Left(nEnd + 1);
}

CString Joined(const CString& strFolder, const CString& strName)
{
    if (!strFolder.IsEmpty() && strFolder[strFolder.GetLength() - 1] == L'\\')
        return strFolder + strName;
    return strFolder + L'\\' + strName;
}

// The names after the root, without empty, "." and ".." steps ("D:\a\.\b\..\c" -> a, c); false
// when ".." would climb above the root.
bool StepsOf(const CString& strPath, const CString& strRoot, std::vector<CString>* pSteps)
{
    pSteps->clear();
    const CString strRest = strPath.Mid(strRoot.GetLength());
    int nStart = 0;
    while (nStart <= strRest.GetLength()) {
        int nEnd = strRest.Find(L'\\', nStart);
        if (nEnd < 0)
            nEnd = strRest.GetLength();
        const CString strStep = strRest.Mid(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        if (strStep.IsEmpty() || strStep == L".")
            continue;
        if (strStep == L"..") {
            if (pSteps->empty())
                return false;
            pSteps->pop_back();
            continue;
        }
        pSteps->push_back(strStep);
    }
    return true;
}

// "\??\D:\folder" and "\??\UNC\server\share" in their plain forms; empty for any other form.
CString FromObjectPath(const CString& strObject)
{
    if (strObject.Left(4) != L"\\??\\")
        return CString();
    CString strPlain = strObject.Mid(4);
    if (strPlain.Left(4).CompareNoCase(L"UNC\\") == 0)
        strPlain = L"\\\\" + strPlain.Mid(4);
    return RootOf(strPlain).IsEmpty() ? CString() : strPlain;
}

// The folder that a subst drive stands for ("X:\" -> "D:\folder"); empty for a drive of its own.
HRESULT SubstTargetOf(const CString& strRoot, CString* pstrTarget)
{
    pstrTarget->Empty();
    if (strRoot.GetLength() != 3 || strRoot[1] != L':')
        return S_OK;
    const WCHAR szDevice[] = {strRoot[0], L':', L'\0'};
    std::vector<WCHAR> target(32768);
    if (!::QueryDosDeviceW(szDevice, target.data(), static_cast<DWORD>(target.size())))
        return ::GetLastError() == ERROR_INSUFFICIENT_BUFFER ? kUnresolvable : S_OK;
    *pstrTarget = FromObjectPath(target.data());  // the first name only: the one in use
    return S_OK;
}

// Whether the root names a volume of this computer itself, as the mount manager knows it: not a
// subst drive (one folder of another volume), a mapped drive or a share.
bool IsLocalVolumeRoot(const CString& strPath)
{
    const CString strRoot = RootOf(strPath);
    if (strRoot.GetLength() != 3 || !::PathIsRootW(strPath))
        return false;
    WCHAR szVolume[MAX_PATH] = {};
    return ::GetVolumeNameForVolumeMountPointW(strRoot, szVolume, _countof(szVolume)) != FALSE;
}

WORD Word16(const std::vector<BYTE>& data, size_t nAt)
{
    WORD w = 0;
    memcpy(&w, &data[nAt], sizeof w);
    return w;
}

DWORD Word32(const std::vector<BYTE>& data, size_t nAt)
{
    DWORD dw = 0;
    memcpy(&dw, &data[nAt], sizeof dw);
    return dw;
}

// Where the reparse point strLink (in the folder strLinkFolder) leads: *pstrTarget the path it
// names, or empty when it names none and stands for itself (a volume mounted on the folder, or a
// file system filter's data). The layout is REPARSE_DATA_BUFFER's: tag, data length, reserved,
// then for a junction and a symbolic link the substitute name's offset and length and the print
// name's, a symbolic link's flags, and the names.
HRESULT TargetOfLink(const CString& strLink, const CString& strLinkFolder, bool bRemote, CString* pstrTarget)
{
    pstrTarget->Empty();
    const FolderLinkQueries& queries = Queries();
    if (!queries.fnReadReparsePoint)
        return kUnresolvable;
    std::vector<BYTE> data;
    const HRESULT hr = queries.fnReadReparsePoint(strLink, &data);
    if (FAILED(hr))
        return hr;
    if (data.size() < 8)
        return kUnresolvable;
    const DWORD dwTag = Word32(data, 0);
    if (!IsReparseTagNameSurrogate(dwTag))
        return S_OK;
    // On a share the target is named as the server sees its own disks.
    if (bRemote)
        return kUnresolvable;
    size_t cbHeader = 0;
    if (dwTag == static_cast<DWORD>(IO_REPARSE_TAG_MOUNT_POINT))
        cbHeader = 16;
    else if (dwTag == static_cast<DWORD>(IO_REPARSE_TAG_SYMLINK))
        cbHeader = 20;
    else
        return kUnresolvable;
    if (data.size() < cbHeader)
        return kUnresolvable;
    const size_t cbOffset = Word16(data, 8);
    const size_t cbLength = Word16(data, 10);
    if (cbOffset % sizeof(WCHAR) != 0 || cbLength % sizeof(WCHAR) != 0 || cbLength == 0 ||
        cbHeader + cbOffset + cbLength > data.size())
        return kUnresolvable;
    CString strName;
    memcpy(strName.GetBuffer(static_cast<int>(cbLength / sizeof(WCHAR))), &data[cbHeader + cbOffset], cbLength);
    strName.ReleaseBuffer(static_cast<int>(cbLength / sizeof(WCHAR)));
    const DWORD kRelative = 1;  // SYMLINK_FLAG_RELATIVE
    CString strTarget;
    if (dwTag == static_cast<DWORD>(IO_REPARSE_TAG_SYMLINK) && (Word32(data, 16) & kRelative)) {
        // Relative to the link's folder, or to its drive's root when it begins with a backslash.
        strTarget = strName[0] == L'\\' ? Joined(RootOf(strLinkFolder), strName.Mid(1)) : Joined(strLinkFolder, strName);
    } else {
        if (strName.Left(11).CompareNoCase(L"\\??\\Volume{") == 0) {
            // A volume mounted on the folder ("\??\Volume{guid}\"): the folder is that volume's
            // root, which the identity of the opened folder already tells.
            const bool bWholeVolume = strName.Find(L'\\', 4) == strName.GetLength() - 1;
            return dwTag == static_cast<DWORD>(IO_REPARSE_TAG_MOUNT_POINT) && bWholeVolume ? S_OK : kUnresolvable;
        }
        strTarget = FromObjectPath(strName);
    }
    const CString strRoot = RootOf(strTarget);
    std::vector<CString> steps;
    if (strRoot.IsEmpty() || !StepsOf(strTarget, strRoot, &steps))
        return kUnresolvable;
    *pstrTarget = strRoot;
    for (const CString& strStep : steps)
        *pstrTarget = Joined(*pstrTarget, strStep);
    return S_OK;
}

// The path with every link on it replaced by what it names, until none is left: a subst drive by
// its folder, a junction or a symbolic link by its target. After each link the walk starts again
// at the root of the target, which may itself lie behind links.
HRESULT ResolveLinks(const CString& strPath, CString* pstrResolved)
{
    CString strPending = strPath;
    for (int nHops = 0; nHops <= kMaxLinkHops; ++nHops) {
        const CString strRoot = RootOf(strPending);
        std::vector<CString> steps;
        if (strRoot.IsEmpty() || !StepsOf(strPending, strRoot, &steps))
            return kUnresolvable;
        CString strSubst;
        HRESULT hr = SubstTargetOf(strRoot, &strSubst);
        if (FAILED(hr))
            return hr;
        if (!strSubst.IsEmpty()) {
            strPending = strSubst;
            for (const CString& strStep : steps)
                strPending = Joined(strPending, strStep);
            continue;
        }
        const bool bRemote = strRoot.Left(2) == L"\\\\" || ::GetDriveTypeW(strRoot) == DRIVE_REMOTE;
        CString strDone = strRoot;
        bool bFollowed = false;
        for (size_t i = 0; i < steps.size() && !bFollowed; ++i) {
            const CString strNext = Joined(strDone, steps[i]);
            const DWORD dwAttributes = ::GetFileAttributesW(MakeLongPath(strNext));
            if (dwAttributes == INVALID_FILE_ATTRIBUTES)
                return LastError();
            CString strTarget;
            if (dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                hr = TargetOfLink(strNext, strDone, bRemote, &strTarget);
                if (FAILED(hr))
                    return hr;
            }
            if (strTarget.IsEmpty()) {
                strDone = strNext;
                continue;
            }
            for (size_t j = i + 1; j < steps.size(); ++j)
                strTarget = Joined(strTarget, steps[j]);
            strPending = strTarget;
            bFollowed = true;
        }
        if (!bFollowed) {
            *pstrResolved = strDone;
            return S_OK;
        }
    }
    return kUnresolvable;  // a loop, or more links than the system itself would follow
}

// Whether strPath or a folder above it is the outer folder by identity, or, when the outer folder
// is a local volume's root, lies on its volume.
HRESULT WithinByIdentity(const CString& strPath, const FolderId& idOuter, bool bWholeVolume, BOOL* pbWithin)
{
    for (CString strStep = strPath; !strStep.IsEmpty(); strStep = ParentOf(strStep)) {
        FolderId idStep;
        const HRESULT hr = IdOf(strStep, &idStep);
        if (FAILED(hr))
            return hr;
        if (idStep == idOuter || (bWholeVolume && idStep.SameVolume(idOuter))) {
            *pbWithin = TRUE;
            return S_OK;
        }
    }
    return S_OK;
}

}  // namespace

FolderLinkQueries SystemFolderLinkQueries()
{
    FolderLinkQueries queries;
    queries.pfnFinalPath = reinterpret_cast<FolderLinkQueries::PFN_FINALPATH>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetFinalPathNameByHandleW")));
    queries.fnReadReparsePoint = ReadReparsePoint;
    return queries;
}

void SetFolderLinkQueries(const FolderLinkQueries& queries)
{
    Queries() = queries;
}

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
    const bool bWholeVolume = IsLocalVolumeRoot(strOuterLong);
    hr = WithinByIdentity(strFolderLong, idOuter, bWholeVolume, pbWithin);
    if (FAILED(hr) || *pbWithin)
        return hr;

    // A link into the outer folder: the resolved path tells, as the system names it where it can.
    const CString strFinalFolder = FinalPathOf(strFolderLong);
    const CString strFinalOuter = FinalPathOf(strOuterLong);
    if (!strFinalFolder.IsEmpty() && !strFinalOuter.IsEmpty()) {
        *pbWithin = IsPathUnder(strFinalFolder, strFinalOuter, TRUE);
        return S_OK;
    }
    // Elsewhere (Windows XP, a file system that cannot name it) every link on the way is followed
    // here, and the folder it reaches compared again.
    CString strResolved;
    hr = ResolveLinks(strFolderLong, &strResolved);
    if (FAILED(hr))
        return hr;
    CString strResolvedLong;
    hr = LongFormOf(strResolved, &strResolvedLong);
    if (FAILED(hr))
        return hr;
    if (IsPathUnder(strResolvedLong, strOuterLong, TRUE)) {
        *pbWithin = TRUE;
        return S_OK;
    }
    return WithinByIdentity(strResolvedLong, idOuter, bWholeVolume, pbWithin);
}
