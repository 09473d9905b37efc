/*
 * Passes jobs, waits and stop requests on to one pool, which Init creates and the destructor
 * deletes. The id from Run or RunFunc is what the other calls use to find the job. Without a pool,
 * submissions give 0 and waits report TRUE, so a loop around WaitTask still ends.
 */
#include "threadmanage/threadmanage.h"

#include "errorcheck/errorcheck.h"
#include "threadmanage/exitwait.h"

#include <new>

CThreadManage& CThreadManage::Instance()
{
    static CThreadManage manage;
    return manage;
}

CThreadManage::CThreadManage() : m_pThreadPool(nullptr) {}

CThreadManage::~CThreadManage()
{
    delete m_pThreadPool;
}

void CThreadManage::Init(int initnum, PFNCREATEWORKTHREAD pfnCreate)
{
    CTraceStack trace(__FILE__, __LINE__, L"CThreadManage::Init", nullptr, nullptr, TRUE);
    ASSERT(!m_pThreadPool);
    if (!m_pThreadPool)
        m_pThreadPool = new CThreadPool(initnum, pfnCreate);
}

UINT CThreadManage::RunFunc(LPTHREADTASKFUNC lpfnRun, LPVOID pRunParam, LPTHREADTASKFUNC lpfnStop, LPVOID pStopParam)
{
    ASSERT(m_pThreadPool);
    ASSERT(lpfnRun);
    if (!m_pThreadPool)
        return 0;
    CFuncThreadTask* pTask = new (std::nothrow) CFuncThreadTask(lpfnRun, pRunParam, lpfnStop, pStopParam);
    if (!pTask)
        return 0;
    // Once the pool has accepted the task, a worker may finish and free it before this call
    // returns, so only the id is used from here on.
    UINT uiTaskId = m_pThreadPool->Run(pTask);
    if (uiTaskId == 0)
        delete pTask;  // the pool did not take it
    return uiTaskId;
}

UINT CThreadManage::Run(IThreadTask* pThreadTask)
{
    ASSERT(m_pThreadPool);
    ASSERT(pThreadTask);
    if (!m_pThreadPool || !pThreadTask)
        return 0;
    return m_pThreadPool->Run(pThreadTask);
}

BOOL CThreadManage::HasTask(UINT uiTaskId)
{
    return m_pThreadPool ? m_pThreadPool->HasTask(uiTaskId) : FALSE;
}

BOOL CThreadManage::WaitTask(UINT uiTaskId, DWORD dwTimeout)
{
    return m_pThreadPool ? m_pThreadPool->WaitTask(uiTaskId, dwTimeout) : TRUE;
}

void CThreadManage::StopTask(UINT uiTaskId)
{
    if (m_pThreadPool)
        m_pThreadPool->StopTask(uiTaskId);
}

BOOL CThreadManage::TerminateTask(UINT uiTaskId)
{
    // Stop reaches only a job that a worker holds; a queued one is not told, and the wait then
    // lasts until it has run. A job must not pass its own id: that id stays in the map until its
    // Run has returned.
    StopTask(uiTaskId);
    // At the program's exit within the exit's bound: a job still inside a call is left.
    if (WaitTask(uiTaskId, exitwait::Bound(INFINITE)))
        return TRUE;
    exitwait::NoteLeft(L"a job of the thread pool");
    return FALSE;
}

int CThreadManage::TerminateAll(DWORD dwWaitMs)
{
    ASSERT(m_pThreadPool);
    return m_pThreadPool ? m_pThreadPool->TerminateAll(dwWaitMs) : 0;
}
