/*
 * Wraps one thread and one stop event for repeated runs. Stopping is cooperative: RequestStop only
 * signals, and Join waits until the work function returns.
 */
#include "dlg/cleanup/workerthread.h"

#include "threadmanage/exitwait.h"

#include <process.h>

struct CWorkerThread::StartBlock {
    WorkProc pfnWork;
    void* pArgument;
};

// Manual reset keeps the signal set, so one check by the worker does not consume it for the next.
CWorkerThread::CWorkerThread() : m_hStop(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CWorkerThread::~CWorkerThread()
{
    RequestStop();
    Join();
    if (m_hStop)
        ::CloseHandle(m_hStop);
}

BOOL CWorkerThread::Start(WorkProc pfnWork, void* pArgument)
{
    // Joining comes before the reset, which could otherwise withdraw a stop the earlier worker had
    // not yet seen.
    Join();
    if (!m_hStop)
        return FALSE;
    ::ResetEvent(m_hStop);
    // On the heap because Start may return before the thread reads it; ThreadProc frees it, or
    // Start when creation fails.
    auto* pBlock = new StartBlock{pfnWork, pArgument};
    m_hThread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &ThreadProc, pBlock, CREATE_SUSPENDED, nullptr));
    if (!m_hThread) {
        delete pBlock;
        return FALSE;
    }
    ::ResumeThread(m_hThread);
    return TRUE;
}

unsigned __stdcall CWorkerThread::ThreadProc(void* pData)
{
    StartBlock block = *static_cast<StartBlock*>(pData);
    delete static_cast<StartBlock*>(pData);
    block.pfnWork(block.pArgument);
    return 0;
}

void CWorkerThread::RequestStop()
{
    if (m_hStop)
        ::SetEvent(m_hStop);
}

BOOL CWorkerThread::IsStopRequested() const
{
    return m_hStop && ::WaitForSingleObject(m_hStop, 0) == WAIT_OBJECT_0;
}

void CWorkerThread::Join()
{
    if (!m_hThread)
        return;
    exitwait::WaitThread(m_hThread, INFINITE, L"a clean-up worker");
    ::CloseHandle(m_hThread);
    m_hThread = nullptr;
}

BOOL CWorkerThread::IsRunning() const
{
    // A zero timeout polls without blocking.
    return m_hThread && ::WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT;
}
