#include "dlg/optiondlg/diskconversion.h"

#include "common/filehlper.h"
#include "common/folderidentity.h"
#include "common/securedir.h"
#include "errorcheck/errorcheck.h"
#include "zorna/zorna_hlp.h"

#include <shlwapi.h>

namespace {

const wchar_t kHistoryValue[] = L"HistoryBindPath";
const wchar_t kFolderKind[] = L"f";
const wchar_t kDiskKind[] = L"v";
const wchar_t kReportName[] = L"disktofolder";
const wchar_t kImageExtension[] = L".vdi";

struct SizeCountContext {
    DiskCount* pCount;
    const std::atomic<bool>* pbStop;
    bool bUnreadable;
};

// TRUE when the folder (with its trailing backslash) can be listed: a walk that cannot enter a
// folder passes over it silently, and what it passes over would not be copied.
bool CanList(const CString& strFolder)
{
    WIN32_FIND_DATAW findData;
    HANDLE hFind = FindFirstFileW(MakeLongPath(strFolder + L"*"), &findData);
    if (hFind == INVALID_HANDLE_VALUE)
        return false;
    FindClose(hFind);
    return true;
}

ULONGLONG FileSize(const WIN32_FIND_DATAW& findData)
{
    return (static_cast<ULONGLONG>(findData.nFileSizeHigh) << 32) | findData.nFileSizeLow;
}

BOOL _CountItemCallback(LPCWSTR szFolder, LPCWSTR szName, const WIN32_FIND_DATAW& findData, LPVOID pUserData)
{
    SizeCountContext* pContext = static_cast<SizeCountContext*>(pUserData);
    if (pContext->pbStop && *pContext->pbStop)
        return FALSE;
    if (findData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        ++pContext->pCount->lFolders;
        if (!CanList(CString(szFolder) + szName + L'\\')) {
            LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:CanList %s%s", szFolder, szName);
            pContext->bUnreadable = true;
        }
    } else {
        ++pContext->pCount->lFiles;
        pContext->pCount->ullBytes += FileSize(findData);
    }
    return TRUE;
}

struct ConvertContext {
    CString strSource;
    CString strTarget;
    DiskCopyResult* pResult;
    std::atomic<ULONGLONG>* pllCopied;
};

// A folder on the way to the destination; one that exists already is taken as it is. Its parent
// was made before it (the walk is breadth first), so one level is created at a time, through the
// long form where the path needs it, with the security the target folder passes on.
bool MakeFolder(const CString& strPath)
{
    const CString strLong = MakeLongPath(strPath);
    if (CreateDirectoryW(strLong, nullptr))
        return true;
    const DWORD dwAttributes = GetFileAttributesW(strLong);
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

BOOL _CopyItemCallback(LPCWSTR szFolder, LPCWSTR szName, const WIN32_FIND_DATAW& findData, LPVOID pUserData)
{
    ConvertContext* pContext = static_cast<ConvertContext*>(pUserData);
    const CString strFull = CString(szFolder) + szName;
    const int nIndex = strFull.Find(pContext->strSource);
    ASSERT(nIndex == 0);
    const CString strDest = pContext->strTarget + strFull.Mid(pContext->strSource.GetLength());
    bool bCopied = false;
    ULONGLONG ullSize = 0;
    if (findData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        bCopied = nIndex == 0 && MakeFolder(strDest);
    } else {
        ULONGLONG ullWritten = 0;
        ullSize = FileSize(findData);
        // A file that changed size since it was listed is not the file the count saw.
        bCopied = nIndex == 0 && BlockCopyFile(strFull, strDest, &ullWritten) == S_OK && ullWritten == ullSize;
    }
    DiskCopyResult& result = *pContext->pResult;
    if (bCopied) {
        ++result.lEntries;
        result.ullBytes += ullSize;
        *pContext->pllCopied += ullSize;
    } else {
        LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:bCopied %s", strFull.GetString());
        ++result.lFailed;
        if (result.vecFailed.size() < DiskCopyResult::kMaxListed)
            result.vecFailed.push_back(strFull);
    }
    // The walk goes on: every entry that fails is counted and named.
    return TRUE;
}

CString WithTrailingBackslash(LPCWSTR szPath)
{
    CString strPath(szPath);
    if (!strPath.IsEmpty() && strPath[strPath.GetLength() - 1] != L'\\')
        strPath += L'\\';
    return strPath;
}

}  // namespace

void CDiskConversion::Count(LPCWSTR szRoot, DiskCount& count, const std::atomic<bool>* pbStop)
{
    SizeCountContext context = {&count, pbStop, false};
    bool bWalked = false;
    if (!IsStrEmpty(szRoot) && CanList(WithTrailingBackslash(szRoot)))
        bWalked = EnumFolder(szRoot, _CountItemCallback, &context, TRUE, nullptr) != FALSE;
    else
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:CanList(szRoot)");
    count.bComplete.store(bWalked && !context.bUnreadable, std::memory_order_relaxed);
    count.bDone.store(true, std::memory_order_release);
}

void CDiskConversion::Copy(LPCWSTR szSource, LPCWSTR szTarget, DiskCopyResult& result,
                           std::atomic<ULONGLONG>& llCopied)
{
    ConvertContext context = {WithTrailingBackslash(szSource), WithTrailingBackslash(szTarget), &result, &llCopied};
    // A target that cannot be made fails every entry below, which keeps the image.
    CreateSecuredDirectory(context.strTarget);
    EnumFolder(context.strSource, _CopyItemCallback, &context, TRUE, nullptr);
}

bool CDiskConversion::IsVerified(const DiskCount& count, const DiskCopyResult& result)
{
    if (!count.bDone.load(std::memory_order_acquire) || !count.bComplete)
        return false;
    // An empty drive is refused before the copy; a walk that found nothing proves nothing.
    return count.Entries() > 0 && result.lFailed == 0 && result.lEntries == count.Entries() &&
           result.ullBytes == count.ullBytes;
}

bool CDiskConversion::IsDiskImagePath(LPCWSTR szPath)
{
    if (IsStrEmpty(szPath) || PathIsRelativeW(szPath) || _wcsicmp(PathFindExtensionW(szPath), kImageExtension) != 0)
        return false;
    const DWORD dwAttributes = GetFileAttributesW(MakeLongPath(szPath));
    return dwAttributes != INVALID_FILE_ATTRIBUTES && !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

CDiskConversion::TargetCheck CDiskConversion::CheckTarget(LPCWSTR szFolder, LPCWSTR szDrive)
{
    if (IsStrEmpty(szFolder))
        return kTargetEmpty;
    if (PathIsRootW(szFolder))
        return kTargetDriveRoot;
    if (IsStrEmpty(szDrive))
        return kTargetOk;
    // By what the folder resolves to: a junction or link into the drive would have the copy write
    // into the drive it reads, copying its own output until the disk is full.
    BOOL bOnSource = FALSE;
    if (FAILED(IsFolderWithin(szFolder, szDrive, &bOnSource)))
        return kTargetUnresolved;
    return bOnSource ? kTargetOnSource : kTargetOk;
}

HRESULT CDiskConversion::RewriteHistory(LPCWSTR szValue, LPCWSTR szUserId, LPCWSTR szTarget, CString& strOut)
{
    HRESULT hr = E_FAIL;
    std::vector<CString> vecRecords;
    CString strValue;
    SplitString(szValue, L'*', vecRecords);
    for (const CString& strRecord : vecRecords) {
        std::vector<CString> vecHisItem;
        SplitString(strRecord, L'|', vecHisItem);
        ERROR_CHECK_BOOLEX(vecHisItem.size() == 3, E_FAIL);
        const bool bSameUser = vecHisItem[0].CompareNoCase(szUserId) == 0;
        const bool bSameFolder = vecHisItem[1].CompareNoCase(szTarget) == 0;
        const bool bFolder = vecHisItem[2].CompareNoCase(kFolderKind) == 0;
        const bool bDisk = vecHisItem[2].CompareNoCase(kDiskKind) == 0;
        if (((bSameUser || bSameFolder) && bFolder) || (bSameUser && bDisk))
            continue;
        if (!strValue.IsEmpty())
            strValue += L'*';
        strValue += strRecord;
    }
    if (!strValue.IsEmpty())
        strValue += L'*';
    strValue.AppendFormat(L"%s|%s|f", szUserId, szTarget);
    strOut = strValue;
    hr = S_OK;
Exit0:
    return hr;
}

CDiskConversion::Outcome CDiskConversion::Finish(CZornahelper& gateway, LPCWSTR szDrive, LPCWSTR szImagePath,
                                                 LPCWSTR szUserId, LPCWSTR szTarget, const DiskCount& count,
                                                 const DiskCopyResult& result)
{
    HRESULT hr = S_OK;
    CString strHistory;
    gateway.UnmountVirtualDisk(szDrive);
    if (!IsVerified(count, result)) {
        LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__,
                  L"ERROR_CHECK_BOOL:IsVerified counted %d entries %llu bytes, copied %d entries %llu bytes, %d failed",
                  count.Entries(), static_cast<unsigned long long>(count.ullBytes.load()), result.lEntries,
                  static_cast<unsigned long long>(result.ullBytes), result.lFailed);
        return kIncomplete;
    }
    if (FAILED(RewriteHistory(GetRegStringWhole(kHistoryValue, L"", FALSE), szUserId, szTarget, strHistory)))
        return kBadHistory;
    hr = SetRegString(kHistoryValue, strHistory);
    ERROR_CHECK_COM(hr);
    // The path is the caller's: only a disk image is ever deleted.
    if (!IsDiskImagePath(szImagePath) || FAILED(ForceDeleteFile(szImagePath)))
        return kImageNotDeleted;
    gateway.ReportAction(kReportName);
    return kConverted;
Exit0:
    return kHistoryNotWritten;
}
