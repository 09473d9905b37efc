/*
 * Runs one folder listing at a time on a pool thread, with the task id doubling as the busy flag.
 * Start drops the old result and queues WorkerProc, which fills the list before it zeroes the id.
 * Cancelling only raises a flag that ProgressProc turns into a failure code.
 */
#include "dlg/optiondlg/folderloader.h"

#include "errorcheck/errorcheck.h"
#include "threadmanage/threadmanage.h"

CFolderLoader::CFolderLoader() : CFolderLoader(CZornahelper::Instance(), CThreadManage::Instance()) {}

CFolderLoader::CFolderLoader(CZornahelper& gateway, CThreadManage& pool)
    : m_lTaskId(0), m_lCancel(0), m_hr(E_FAIL), m_gateway(gateway), m_pool(pool)
{
}

CFolderLoader::~CFolderLoader()
{
    LONG lTaskId = InterlockedCompareExchange(&m_lTaskId, 0, 0);
    if (lTaskId > 0)
        m_pool.TerminateTask(static_cast<UINT>(lTaskId));
}

void CFolderLoader::SetParams(LPCWSTR szToken, LPCWSTR szSecond)
{
    ASSERT(!IsBusy());
    m_strToken = szToken;
    m_strSecond = szSecond;
}

bool CFolderLoader::Start()
{
    ASSERT(!IsBusy());
    ASSERT(!m_strToken.IsEmpty());
    if (IsBusy())
        return false;
    InterlockedExchange(&m_lCancel, 0);
    m_hr = E_FAIL;
    m_vecFolders.clear();
    InterlockedExchange(&m_lTaskId, kStartingTaskId);
    UINT uTaskId = m_pool.RunFunc(WorkerProc, this, StopProc, this);
    if (uTaskId == 0) {
        InterlockedExchange(&m_lTaskId, 0);
        return false;
    }
    // If the pool returns 7 after the worker has stored 0, the comparison with -1 fails and 0
    // stays; a plain write would leave IsBusy true.
    InterlockedCompareExchange(&m_lTaskId, static_cast<LONG>(uTaskId), kStartingTaskId);
    return true;
}

bool CFolderLoader::IsBusy() const
{
    return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_lTaskId), 0, 0) != 0;
}

void CFolderLoader::WorkerProc(LPVOID pLoader)
{
    CFolderLoader* pThis = static_cast<CFolderLoader*>(pLoader);
    pThis->m_hr = pThis->m_gateway.GetSubFolders(L"", pThis->m_vecFolders, ProgressProc, pThis, pThis->m_strToken,
                                                 pThis->m_strSecond);
    // The owner's signal that the result is ready; the loader is not touched afterwards.
    InterlockedExchange(&pThis->m_lTaskId, 0);
}

void CFolderLoader::StopProc(LPVOID pLoader)
{
    static_cast<CFolderLoader*>(pLoader)->Cancel();
}

HRESULT CALLBACK CFolderLoader::ProgressProc(LPVOID pLoader, double, double, LONGLONG, LONGLONG, LONGLONG)
{
    CFolderLoader* pThis = static_cast<CFolderLoader*>(pLoader);
    // The flag stays set until the next Start, so later progress calls of this load fail too.
    return InterlockedCompareExchange(&pThis->m_lCancel, 0, 0) ? E_FAIL : S_OK;
}
