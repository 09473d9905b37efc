/*
 * Picks an unused folder name on the roomiest fixed drive. GetBindPath takes the base path from
 * GetMaxFreeDrive and counts a number up until no folder has the name. Questions about drives and
 * folders go through Survey(), which answers from the system unless SetDriveSurvey has put in
 * another source. That pointer is shared, not locked and not owned.
 */
#include "miscobj/bindhelper/bindhelper.h"

#include "common/filehlper.h"
#include "errorcheck/errorcheck.h"
#include "zorna/zorna_hlp.h"
#include "zornashell_hlp.h"

#include <atlpath.h>
#include <shlwapi.h>

namespace {

class CSystemDriveSurvey : public IDriveSurvey {
public:
    DWORD LogicalDrives() override { return ::GetLogicalDrives(); }
    UINT DriveType(LPCWSTR szRoot) override { return ::GetDriveTypeW(szRoot); }
    BOOL FreeBytesToCaller(LPCWSTR szRoot, ULONGLONG* pullFree) override
    {
        ULARGE_INTEGER freeToCaller = {};
        if (!::GetDiskFreeSpaceExW(szRoot, &freeToCaller, nullptr, nullptr))
            return FALSE;
        *pullFree = freeToCaller.QuadPart;
        return TRUE;
    }
    BOOL IsDirectory(LPCWSTR szPath) override { return ::PathIsDirectoryW(szPath) != FALSE; }
};

IDriveSurvey* g_pSurvey = nullptr;

IDriveSurvey& Survey()
{
    static CSystemDriveSurvey s_system;
    // The pointer is read at each call, so a changed survey takes effect with the next question.
    return g_pSurvey ? *g_pSurvey : s_system;
}

CString DriveRoot(WCHAR chDrive)
{
    CString strRoot;
    strRoot.Format(L"%c:\\", chDrive);
    return strRoot;
}

}  // namespace

void SetDriveSurvey(IDriveSurvey* pSurvey)
{
    g_pSurvey = pSurvey;
}

CBindHelper& CBindHelper::Instance()
{
    static CBindHelper s_instance;
    return s_instance;
}

HRESULT CBindHelper::GetBindPath(CString& strPath, LPCWSTR szUserId, BOOL bUseHistory)
{
    HRESULT hr = E_FAIL;
    CTraceStack traceStack(__FILE__, __LINE__, L"CBindHelper::GetBindPath", &hr, nullptr, TRUE);
    CString strBase;
    CString strProposal;
    (void)szUserId;
    (void)bUseHistory;
    CheckSyncRootEmpty();
    hr = GetMaxFreeDrive(strBase);
    if (FAILED(hr))
        return hr;
    // Only a folder takes the name: a file of that name does not stop the engine from binding.
    strProposal = strBase;
    // The number is appended to strBase and not to the last proposal, so the names run 1, 2, 3 and
    // not 1, 12, 123.
    for (int n = 1; Survey().IsDirectory(strProposal); ++n)
        strProposal = strBase + IntToString(n);
    strPath = strProposal;
    hr = S_OK;
    return hr;
}

HRESULT CBindHelper::GetMaxFreeDrive(CString& strPath)
{
    HRESULT hr = E_FAIL;
    UINT uBest = 0;
    CString strChosenRoot;
    for (int i = 0; i < kDriveLetters; ++i) {
        // Read anew for every letter: a drive may come or go during the survey.
        if (!(Survey().LogicalDrives() & (1UL << i)))
            continue;
        const WCHAR chDrive = static_cast<WCHAR>(L'A' + i);
        if (!GetDriveKind(chDrive))
            continue;
        const CString strRoot = DriveRoot(chDrive);
        // Only a strictly greater value replaces the best: a tie keeps the earlier letter, and a
        // drive without free space is never chosen.
        const UINT uFree = GetDiskFreeSpace(strRoot);
        if (uFree > uBest) {
            uBest = uFree;
            strChosenRoot = strRoot;
        }
    }
    if (strChosenRoot.IsEmpty())
        return hr;
    {
        // The inner block ends the life of path before Exit0, because a goto may not jump into the
        // scope of an initialised variable.
        CPath path(strChosenRoot);
        ERROR_CHECK_BOOLEX(path.Append(LoadResString(kProductNameId)), E_FAIL);
        strPath = static_cast<const CString&>(path);
    }
    hr = S_OK;
Exit0:
    return hr;
}

UINT CBindHelper::GetDiskFreeSpace(LPCWSTR szRoot)
{
    ULONGLONG ullFree = 0;
    // An unreadable drive counts as a full one, and GetMaxFreeDrive passes over both.
    if (!Survey().FreeBytesToCaller(szRoot, &ullFree) || ullFree == 0)
        return 0;
    if (ullFree < kGiB)
        return 1;
    // Rounds down: 1.9 GiB gives 1, the same as 300 MiB, so two such drives tie in GetMaxFreeDrive
    // and the earlier letter wins.
    return static_cast<UINT>(ullFree / kGiB);
}

BOOL CBindHelper::GetDriveKind(WCHAR chDrive)
{
    return Survey().DriveType(DriveRoot(chDrive)) == DRIVE_FIXED;
}

void CBindHelper::CheckSyncRootEmpty()
{
    CString strSyncPath = GetRegString(L"SyncRoot", L"", FALSE);
    ASSERT(IsStrEmpty(strSyncPath));
}
