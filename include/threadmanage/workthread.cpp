/*
 * Keeps one pool thread asleep until it is given work, runs that work and hands the worker back to
 * the pool. AssignTask stores the task under m_csTask and sets the start event; Loop wakes, copies
 * the task, runs it without the lock and leaves the clean-up to FinishTask, which frees or forgets
 * the task before it calls the pool. End uses the same start event to wake a sleeping thread,
 * which then finds the exit event set and leaves the loop.
 */
#include "threadmanage/workthread.h"

#include "errorcheck/errorcheck.h"
#include "threadmanage/threadpool.h"
#include "threadmanage/threadtask.h"

using ATL::CComAutoCriticalSection;
using ATL::CComCritSecLock;

CWorkThread::CWorkThread(CThreadPool* pPool)
    : m_bDetached(false), m_pPool(pPool), m_dwThreadId(0), m_hWorkThread(INVALID_HANDLE_VALUE),
      m_hExitEvent(nullptr), m_hStartEvent(nullptr), m_pTask(nullptr), m_uiTaskId(0), m_bAutoDelete(FALSE),
      m_nState(STATE_NEW), m_lRef(1)
{
}

CWorkThread::~CWorkThread()
{
    if (m_hWorkThread != INVALID_HANDLE_VALUE)
        ::CloseHandle(m_hWorkThread);
    if (m_hExitEvent)
        ::CloseHandle(m_hExitEvent);
    if (m_hStartEvent)
        ::CloseHandle(m_hStartEvent);
}

BOOL CWorkThread::Create(PFNCREATEWORKTHREAD pfnCreate)
{
    m_hExitEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_hStartEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE hThread = nullptr;
    if (m_hExitEvent && m_hStartEvent)
        hThread = pfnCreate(ThreadProc, this, CREATE_SUSPENDED, &m_dwThreadId);
    // Null becomes INVALID_HANDLE_VALUE, so End and the destructor have a single "no thread" value
    // to test.
    m_hWorkThread = hThread ? hThread : INVALID_HANDLE_VALUE;
    ASSERT(((HANDLE)(LONG_PTR)-1) != m_hWorkThread);
    if (m_hWorkThread == INVALID_HANDLE_VALUE)
        return FALSE;
    // Counted while the thread is still suspended: a thread that ran and ended first would release
    // a reference nobody had taken.
    AddRef();  // the thread's, let go when it ends
    ::ResumeThread(m_hWorkThread);
    return TRUE;
}

void CWorkThread::AssignTask(IThreadTask* pTask, UINT uiTaskId)
{
    CComCritSecLock<CComAutoCriticalSection> lock(m_csTask);
    m_bAutoDelete = pTask->IsAutoDelete();
    m_pTask = pTask;
    m_uiTaskId = uiTaskId;
    ::SetEvent(m_hStartEvent);
}

void CWorkThread::StopTask(UINT uiTaskID)
{
    CComCritSecLock<CComAutoCriticalSection> lock(m_csTask);
    if (!m_pTask)
        return;  // finished since the pool looked it up
    // The worker may have gone on to another task; with a different id that task is left running.
    ASSERT(uiTaskID == m_uiTaskId);
    if (uiTaskID == m_uiTaskId)
        m_pTask->Stop();
}

BOOL CWorkThread::IsBusy()
{
    CComCritSecLock<CComAutoCriticalSection> lock(m_csTask);
    return m_pTask != nullptr;
}

void CWorkThread::StopCurrentTask()
{
    CComCritSecLock<CComAutoCriticalSection> lock(m_csTask);
    if (m_pTask)
        m_pTask->Stop();
}

// The exit event is set before the start event. In the other order the thread could wake, find no
// exit, and sleep again with nothing left to wake it.
BOOL CWorkThread::End(DWORD dwWaitMs)
{
    ::SetEvent(m_hExitEvent);
    ::SetEvent(m_hStartEvent);
    if (m_hWorkThread == INVALID_HANDLE_VALUE)
        return TRUE;
    if (::WaitForSingleObject(m_hWorkThread, dwWaitMs) != WAIT_OBJECT_0)
        return FALSE;  // the handle stays for the destructor
    ::CloseHandle(m_hWorkThread);
    m_hWorkThread = INVALID_HANDLE_VALUE;
    return TRUE;
}

void CWorkThread::AddRef()
{
    ::InterlockedIncrement(&m_lRef);
}

void CWorkThread::Release()
{
    if (::InterlockedDecrement(&m_lRef) == 0)
        delete this;
}

DWORD WINAPI CWorkThread::ThreadProc(LPVOID pParam)
{
    CWorkThread* pWorker = static_cast<CWorkThread*>(pParam);
    pWorker->Loop();
    // This may delete the worker, so nothing of it is touched afterwards.
    pWorker->Release();
    return 0;
}

void CWorkThread::Loop()
{
    ::InterlockedExchange(&m_nState, STATE_IDLE);
    for (;;) {
        ::WaitForSingleObject(m_hStartEvent, INFINITE);
        ::ResetEvent(m_hStartEvent);
        const bool bExit = ::WaitForSingleObject(m_hExitEvent, 0) == WAIT_OBJECT_0;
        IThreadTask* pTask = nullptr;
        UINT uiTaskId = 0;
        {
            // The lock covers the copy and not Run; otherwise StopTask and IsBusy would block
            // until the task was over.
            CComCritSecLock<CComAutoCriticalSection> lock(m_csTask);
            pTask = m_pTask;
            uiTaskId = m_uiTaskId;
        }
        if (pTask) {
            // A task given just before the end is finished without running, so that nobody waits
            // for it and an auto-delete task is still freed.
            if (!bExit) {
                ::InterlockedExchange(&m_nState, STATE_RUNNING);
                try {
                    pTask->Run();
                } catch (...) {
                    // No exception leaves a worker thread: it would end the process.
                    ASSERT(!L"IThreadTask::Run threw an exception");
                }
            }
            FinishTask(pTask, uiTaskId);
        }
        if (bExit)
            break;
    }
}

void CWorkThread::FinishTask(IThreadTask* pTask, UINT uiTaskId)
{
    {
        CComCritSecLock<CComAutoCriticalSection> lock(m_csTask);
        if (m_bAutoDelete)
            delete pTask;
        m_pTask = nullptr;
        // The id is cleared here, which is why the pool is told the caller's copy.
        m_uiTaskId = 0;
        ::InterlockedExchange(&m_nState, STATE_IDLE);
    }
    // Only now: the next task may be given to this worker, and nothing of the previous one is
    // touched again.
    m_pPool->OnTaskFinished(this, uiTaskId);
}
