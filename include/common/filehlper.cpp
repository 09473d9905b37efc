/*
 * Helpers for text, file names, sizes, paths and files, built on the Win32 and shell calls. They
 * hold no shared state, and each works on its arguments alone. MakeLongPath is the common ground:
 * ForceDeleteFile, EnumFolder, GetFileSize64 and BlockCopyFile pass their paths through it before
 * calling the system. FindNewestFiles runs on EnumFolder, and IsPathUnder compares texts that
 * NormalizePathEnds and LowerAscii have first brought to one form. Functions that can fail at
 * several points share one exit label, and handles are closed by the destructors of small owner
 * objects.
 */
#include "common/filehlper.h"

#include "errorcheck/errorcheck.h"

#include <atlpath.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <cwchar>
#include <deque>

namespace {

constexpr LONGLONG kKiB = 1024;
constexpr LONGLONG kMiB = 1024 * kKiB;
constexpr LONGLONG kGiB = 1024 * kMiB;
// MAX_PATH (260) counts the terminating zero, which leaves 259 characters for the path itself.
constexpr int kMaxShortPath = MAX_PATH - 1;  // longer paths need the "\\?\" form
constexpr int kCompactHeadOfBareName = 5;
constexpr int kCompactTailOfBase = 3;
constexpr int kCompactMaxExtension = 4;

// System folders that a walk of a drive leaves out.
const wchar_t* const kSkippedInDriveRoot[] = {L"RECYCLER", L"$RECYCLE.BIN", L"Recycled", L"System Volume Information"};

bool IsSkippedInDriveRoot(LPCWSTR szName)
{
    for (const wchar_t* skipped : kSkippedInDriveRoot) {
        if (_wcsicmp(szName, skipped) == 0)
            return true;
    }
    return false;
}

// An owner of a handle whose invalid value is INVALID_HANDLE_VALUE, closed by Close.
template <BOOL(WINAPI* Close)(HANDLE)>
class InvalidValueHandle {
public:
    // Takes over the handle, valid or not; the destructor closes it only when it is valid, so a
    // failed open can be wrapped and tested afterwards.
    explicit InvalidValueHandle(HANDLE handle) : m_handle(handle) {}
    ~InvalidValueHandle()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            Close(m_handle);
    }
    // A copy would be a second owner, and the same handle would be closed twice.
    InvalidValueHandle(const InvalidValueHandle&) = delete;
    InvalidValueHandle& operator=(const InvalidValueHandle&) = delete;
    HANDLE Get() const { return m_handle; }
    bool IsValid() const { return m_handle != INVALID_HANDLE_VALUE; }
    // So that a check reads, and logs, as the comparison with the invalid value.
    bool operator!=(HANDLE handle) const { return m_handle != handle; }

private:
    HANDLE m_handle;
};
// A search handle must be closed with FindClose and a file handle with CloseHandle; separate types
// keep the two from being mixed up.
typedef InvalidValueHandle<FindClose> FindHandle;
typedef InvalidValueHandle<CloseHandle> FileHandle;

constexpr DWORD kCopyBlock = 64 * 1024;

// The program's callback of FindNewestFiles: the entry's full path.
BOOL _AppendFullPath(LPCWSTR szPath, LPCWSTR szName, const WIN32_FIND_DATAW&, LPVOID pUserData)
{
    HRESULT hr = S_OK;
    // A failed check makes the callback return FALSE, which ends the whole walk rather than
    // skipping one entry.
    ERROR_CHECK_BOOLEX(!IsStrEmpty(szPath), E_INVALIDARG);
    // The walk gives folders with their trailing backslash.
    static_cast<std::vector<CString>*>(pUserData)->push_back(CString(szPath) + szName);
Exit0:
    return SUCCEEDED(hr);
}

}  // namespace

BOOL IsStrEmpty(LPCWSTR psz)
{
    return !psz || !*psz;
}

void SplitString(LPCWSTR szText, WCHAR chSeparator, std::vector<CString>& vecOut)
{
    if (IsStrEmpty(szText))
        return;
    LPCWSTR pszStart = szText;
    for (LPCWSTR p = szText; *p; ++p) {
        if (*p == chSeparator) {
            vecOut.push_back(CString(pszStart, static_cast<int>(p - pszStart)));
            // The next piece starts after the separator. For "a*" that is the terminating zero, so
            // the test after the loop adds nothing; for "a**b" the second separator ends a piece
            // of length 0, which is kept.
            pszStart = p + 1;
        }
    }
    if (*pszStart)
        vecOut.push_back(CString(pszStart));
}

// nMaxLength only decides whether to shorten; the result is not cut to it. With 10 and a head of
// 4, "quarterly.report.jpeg" becomes "quar...rlyjpeg", 14 characters.
CString CompactFileName(LPCWSTR szFileName, int nMaxLength, int nHeadLength)
{
    CString strName(szFileName);
    if (strName.GetLength() <= nMaxLength)
        return strName;
    int nLastDot = strName.ReverseFind(L'.');
    if (nLastDot < 0)
        return strName.Left(kCompactHeadOfBareName) + L"...";
    // An extension longer than 4 characters keeps its last 4, its dot dropped: ".jpeg" gives "jpeg".
    CString strExt = strName.Mid(nLastDot);
    if (strExt.GetLength() > kCompactMaxExtension)
        strExt = strExt.Right(kCompactMaxExtension);
    // The base ends at the first dot while the extension starts at the last, so the middle of
    // "a.b.txt" is dropped. A dot is known to exist here, so Find cannot return -1. A short base
    // can appear twice: "ab" gives "ab...ab".
    CString strBase = strName.Left(strName.Find(L'.'));
    return strBase.Left(nHeadLength) + L"..." + strBase.Right(kCompactTailOfBase) + strExt;
}

// The unit is chosen before rounding, so 1048575 bytes, one short of 1 MiB, shows as "1024.00KB".
// The conversion to double comes before the division to keep the fraction: 1536 gives "1.50KB".
CString FormatFileSize(LONGLONG llSize)
{
    CString strSize;
    if (llSize >= kGiB)
        strSize.Format(L"%.2fGB", static_cast<double>(llSize) / kGiB);
    else if (llSize < kMiB)
        strSize.Format(L"%.2fKB", static_cast<double>(llSize) / kKiB);
    else
        strSize.Format(L"%.2fMB", static_cast<double>(llSize) / kMiB);
    return strSize;
}

HRESULT DeleteFileToRecycleBin(LPCWSTR szFilePath)
{
    HRESULT hr = E_FAIL;
    // The shell's file operation takes a list of paths ending with two zero characters.
    WCHAR szPath[MAX_PATH + 2] = {};
    SHFILEOPSTRUCTW op = {};
    if (IsStrEmpty(szFilePath) || wcslen(szFilePath) >= MAX_PATH) {
        LogFormat(LOG_LEVEL_ERROR, __FILE__, __LINE__,
                  L"ERROR_CHECK_BOOLEX:'\\0' == szPath[wcslen(szPath) + 1]L\"szFilePath = %s \"",
                  szFilePath ? szFilePath : L"");
        goto Exit0;
    }
    SetFileAttributesW(szFilePath, FILE_ATTRIBUTE_NORMAL);
    // The length check above leaves at most 259 characters, and the buffer was filled with zeros,
    // so at least two zeros follow the path. Without the second one the shell would read on for
    // another path.
    wcscpy(szPath, szFilePath);
    op.wFunc = FO_DELETE;
    op.pFrom = szPath;
    // Undo allowed: the file goes to the recycle bin. No confirmation and no error dialog (the
    // caller reports a failure itself); the shell's progress window shows as it does for any
    // deletion that takes a while.
    op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    // The shell's nonzero results are not all ordinary Win32 error codes, so they are not turned
    // into an HRESULT but reported as E_FAIL.
    hr = SHFileOperationW(&op) == 0 ? S_OK : E_FAIL;
Exit0:
    return hr;
}

HRESULT ForceDeleteFile(LPCWSTR szFilePath)
{
    HRESULT hr = E_FAIL;
    CString strLongPath = MakeLongPath(szFilePath);
    SetFileAttributesW(strLongPath, FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(strLongPath);
    // Success is judged by the file being gone, not by what DeleteFileW returned, so a file that
    // was never there also counts as deleted.
    ERROR_CHECK_BOOLEX(!::PathFileExistsW(strLongPath), E_FAIL);
    hr = S_OK;
Exit0:
    return hr;
}

void MakeLongPath(LPCWSTR szPath, CString& strOut)
{
    CString strPath(szPath);
    // A path that already has the prefix is left alone, so converting twice does no harm. Windows
    // takes the text after the prefix literally, so a path long enough to get it must be absolute,
    // with backslashes and no "." or ".." steps.
    if (strPath.GetLength() <= kMaxShortPath || strPath.Left(4) == L"\\\\?\\") {
        strOut += strPath;
    } else if (strPath.Left(2) == L"\\\\") {
        // A network path: "\\server\share" becomes "\\?\UNC\server\share".
        strOut += L"\\\\?\\UNC\\";
        // Drops the two leading backslashes, since the UNC prefix already ends with the one that
        // the server name needs.
        strOut += strPath.Mid(2);
    } else {
        strOut += L"\\\\?\\";
        strOut += strPath;
    }
}

CString MakeLongPath(LPCWSTR szPath)
{
    CString strOut;
    MakeLongPath(szPath, strOut);
    return strOut;
}

BOOL EnumFolder(LPCWSTR szRoot, ENUMFOLDERPROC pfnCallback, LPVOID pUserData, BOOL bRecurse,
                std::vector<CString>* pvecLongPaths)
{
    CPath pathRoot(szRoot);
    ASSERT(pathRoot.IsDirectory());
    // An empty root would list the current folder, which no caller means.
    if (IsStrEmpty(szRoot))
        return FALSE;
    CString strRoot(szRoot);
    if (!strRoot.IsEmpty() && strRoot[strRoot.GetLength() - 1] != L'\\')
        strRoot += L'\\';
    // Folders wait in a queue instead of on the call stack, so depth costs no stack, and taking
    // from the front gives the breadth-first order. Each queued path ends with a backslash, which
    // the pattern and the entry names are appended to directly.
    std::deque<CString> queue(1, strRoot);
    while (!queue.empty()) {
        CString strFolder = queue.front();
        queue.pop_front();
        CPath pathCurNode(strFolder);
        ASSERT(pathCurNode.IsDirectory());
        // PathIsRootW also accepts the root of a share, so UNC paths are ruled out. Below the
        // drive's root a folder with one of the skipped names is walked like any other.
        const bool bDriveRoot = ::PathIsRootW(strFolder) && !::PathIsUNCW(strFolder);
        WIN32_FIND_DATAW findData;
        // Listed through the long form, so that folders deeper than MAX_PATH are walked as well.
        FindHandle find(FindFirstFileW(MakeLongPath(strFolder + L"*.*"), &findData));
        // A folder that cannot be listed is passed over without a word to the caller; the walk
        // goes on and can still return TRUE.
        if (!find.IsValid())
            continue;
        do {
            LPCWSTR szName = findData.cFileName;
            if (findData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                // In a do-while loop, continue jumps to the condition, so FindNextFileW still
                // moves on to the next entry.
                if (wcscmp(szName, L".") == 0 || wcscmp(szName, L"..") == 0)
                    continue;
                if (bDriveRoot && IsSkippedInDriveRoot(szName))
                    continue;
                CString strSub = strFolder + szName;
                // A path of exactly 260 characters is still reported; from 261 on it goes to the
                // list. Without a list, longer folders are reported and entered too.
                if (pvecLongPaths && strSub.GetLength() > MAX_PATH) {
                    pvecLongPaths->push_back(strSub);
                    continue;
                }
                if (!pfnCallback(strFolder, szName, findData, pUserData))
                    return FALSE;
                if (bRecurse)
                    queue.push_back(strSub + L'\\');
            } else if (!pfnCallback(strFolder, szName, findData, pUserData)) {
                return FALSE;
            }
        } while (FindNextFileW(find.Get(), &findData));
    }
    return TRUE;
}

BOOL FindNewestFiles(LPCWSTR szFolder, int nMax, std::vector<CString>& vecOut, ENUMFOLDERPROC pfnCallback)
{
    // The locals get their values before the first check, because C++ does not allow a jump to
    // Exit0 past an initialisation.
    BOOL bRet = FALSE;
    HRESULT hr = E_FAIL;
    std::vector<CString> vecFound;
    size_t nCount = 0;
    // A callback passed in must treat its user data as this vector. If it returns FALSE the
    // function fails and vecOut keeps its old content; a folder that cannot be listed gives
    // success with an empty result.
    bRet = EnumFolder(szFolder, pfnCallback ? pfnCallback : _AppendFullPath, &vecFound, FALSE, nullptr);
    ERROR_CHECK_BOOL(bRet);
    nCount = nMax > 0 && vecFound.size() >= static_cast<size_t>(nMax) ? static_cast<size_t>(nMax) : vecFound.size();
    // The nCount greatest names to the front, greatest first.
    for (size_t i = 0; i < nCount; ++i) {
        // After each pass the greatest remaining name stands at i, so only nCount passes are
        // needed. For one out of log1, log3, log2 the first swap brings log3 to the front and the
        // work is done. Names are compared as text, so dates in them must sort as text to mean
        // newest.
        for (size_t j = i + 1; j < vecFound.size(); ++j) {
            if (vecFound[j] > vecFound[i])
                std::swap(vecFound[i], vecFound[j]);
        }
    }
    vecOut.assign(vecFound.begin(), vecFound.begin() + nCount);
    hr = S_OK;
Exit0:
    return SUCCEEDED(hr);
}

namespace {

// PathRemoveBackslashW's rule: a root keeps its backslash ("D:\").
CString WithoutTrailingBackslash(LPCWSTR szFullPath)
{
    CPath path(szFullPath);
    path.RemoveBackslash();
    return static_cast<const CString&>(path);
}

}  // namespace

CString GetFileDir(LPCWSTR szFullPath)
{
    ASSERT(szFullPath);
    if (!szFullPath)
        return CString();
    CPath path(WithoutTrailingBackslash(szFullPath));
    path.RemoveFileSpec();
    return static_cast<const CString&>(path);
}

// A drive root keeps its backslash, so "D:\" gives an empty name.
CString GetFileName(LPCWSTR szFullPath)
{
    ASSERT(szFullPath);
    if (!szFullPath)
        return CString();
    CString strPath = WithoutTrailingBackslash(szFullPath);
    int nSlash = strPath.ReverseFind(L'\\');
    return nSlash >= 0 ? strPath.Mid(nSlash + 1) : strPath;
}

CString GetSystemLibraryPath(LPCWSTR szName)
{
    WCHAR szDir[MAX_PATH] = {};
    const UINT n = ::GetSystemDirectoryW(szDir, MAX_PATH);
    // GetSystemDirectoryW returns 0 on failure and the size it needs when the buffer is too small,
    // so both cases have to be caught.
    if (n == 0 || n >= MAX_PATH)
        return CString();
    CPath path(szDir);
    path.Append(szName);
    return static_cast<const CString&>(path);
}

void NormalizePathEnds(CString& strPath, BOOL bLeading, BOOL bTrailing)
{
    if (bLeading) {
        if (strPath.IsEmpty() || strPath[0] != L'\\')
            strPath.Insert(0, L'\\');
    } else if (!strPath.IsEmpty() && strPath[0] == L'\\') {
        strPath.Delete(0);
    }
    // Read only after the leading end is settled, as one backslash can serve as both ends: an
    // empty path with both flags set becomes "\", not "\\".
    const bool bEndsWithBackslash = !strPath.IsEmpty() && strPath[strPath.GetLength() - 1] == L'\\';
    if (bTrailing && !bEndsWithBackslash)
        strPath += L'\\';
    else if (!bTrailing && bEndsWithBackslash)
        strPath.Delete(strPath.GetLength() - 1);
}

namespace {

// Only A to Z are lowered: the test must not depend on the thread's locale.
void LowerAscii(CString& strText)
{
    for (int i = 0; i < strText.GetLength(); ++i) {
        const wchar_t ch = strText[i];
        if (ch >= L'A' && ch <= L'Z')
            strText.SetAt(i, static_cast<wchar_t>(ch - L'A' + L'a'));
    }
}

}  // namespace

// Only the text is compared: "..", short names and links are not resolved. "D:\Sync" turns into
// "\d:\sync\", and its closing backslash is what keeps "\d:\sync2\a" out. A null or empty folder
// turns into "\", which every path begins with.
BOOL IsPathUnder(LPCWSTR szPath, LPCWSTR szFolder, BOOL bTrailing)
{
    CString strPath = szPath ? szPath : L"";
    CString strFolder = szFolder ? szFolder : L"";
    NormalizePathEnds(strPath, TRUE, bTrailing);
    NormalizePathEnds(strFolder, TRUE, TRUE);
    LowerAscii(strPath);
    LowerAscii(strFolder);
    return strPath.GetLength() >= strFolder.GetLength() &&
           wcsncmp(strPath.GetString(), strFolder.GetString(), strFolder.GetLength()) == 0;
}

HRESULT GetFileSize64(LPCWSTR szFilePath, ULONGLONG* pullSize)
{
    HRESULT hr = S_OK;
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ASSERT(!IsStrEmpty(szFilePath));
    ERROR_CHECK_BOOLEX(pullSize != nullptr && !IsStrEmpty(szFilePath), E_FAIL);
    {
        // Reads the size from the directory data without opening the file. It comes in two 32-bit
        // halves, and the high one must be widened before the shift: high 1 and low 5 make
        // 4294967301.
        const BOOL bRet = ::GetFileAttributesExW(MakeLongPath(szFilePath), GetFileExInfoStandard, &data);
        ERROR_CHECK_BOOLEX(bRet, E_FAIL);
    }
    *pullSize = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
Exit0:
    return hr;
}

HRESULT BlockCopyFile(LPCWSTR szSource, LPCWSTR szDest, ULONGLONG* pullCopied)
{
    HRESULT hr = E_FAIL;
    BOOL bRet = FALSE;
    ULONGLONG ullCopied = 0;
    std::vector<BYTE> buffer(kCopyBlock);
    DWORD dwRead = 0;
    DWORD dwWritten = 0;
    // Sharing for reading only: the open fails while another program has the file open for
    // writing, and none can start writing during the copy.
    FileHandle hSrc(CreateFileW(MakeLongPath(szSource), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    ERROR_CHECK_BOOLEX(hSrc != INVALID_HANDLE_VALUE, E_FAIL);
    {
        // CREATE_NEW: a file already at the destination is a failure, never overwritten.
        FileHandle hDest(CreateFileW(MakeLongPath(szDest), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        // hDest lives in an inner block, so no jump to Exit0 passes over its construction, and the
        // new file is closed before the function returns.
        ERROR_CHECK_BOOLEX(hDest != INVALID_HANDLE_VALUE, E_FAIL);
        // A block that is not full ends the copy: 150000 bytes are read as 65536, 65536 and 18928.
        // A file of exactly 65536 bytes takes a second read, which returns 0 bytes and writes
        // nothing.
        do {
            dwRead = 0;
            bRet = ReadFile(hSrc.Get(), buffer.data(), kCopyBlock, &dwRead, nullptr);
            ERROR_CHECK_BOOLEX(bRet, E_FAIL);
            if (dwRead > 0) {
                bRet = WriteFile(hDest.Get(), buffer.data(), dwRead, &dwWritten, nullptr);
                ERROR_CHECK_BOOLEX(bRet && dwWritten == dwRead, E_FAIL);
                ullCopied += dwWritten;
            }
        } while (dwRead == kCopyBlock);
        hr = S_OK;
    }
Exit0:
    if (pullCopied)
        *pullCopied = ullCopied;
    return hr;
}

ULONGLONG GetFreeDiskSpace(LPCWSTR szDrive)
{
    ULARGE_INTEGER free = {};
    // The first result counts what this user may still use, quotas included. A full volume also
    // gives 0, so callers cannot tell it from a failure.
    if (IsStrEmpty(szDrive) || !GetDiskFreeSpaceExW(szDrive, &free, nullptr, nullptr))
        return 0;
    return free.QuadPart;
}
