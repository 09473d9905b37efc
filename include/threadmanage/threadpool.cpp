#include "threadmanage/threadpool.h"

#include "errorcheck/errorcheck.h"
#include "threadmanage/exitwait.h"
#include "threadmanage/threadtask.h"

#include <algorithm>
#include <vector>

using ATL::CComAutoCriticalSection;
using ATL::CComCritSecLock;

namespace {

typedef CComCritSecLock<CComAutoCriticalSection> PoolLock;

HANDLE CreateWorkThread(LPTHREAD_START_ROUTINE pfnStart, LPVOID pParam, DWORD dwFlags, DWORD* pdwThreadId)
{
    return ::CreateThread(nullptr, 0, pfnStart, pParam, dwFlags, pdwThreadId);
}

}  // namespace

CThreadPool::CThreadPool(int initnum, PFNCREATEWORKTHREAD pfnCreate)
    : m_uiTaskCounter(0), m_pfnCreate(pfnCreate ? pfnCreate : CreateWorkThread)
{
    ASSERT(initnum > 0 && initnum <= 30);
    m_nInitNum = std::min(std::max(initnum, 1), kMaxBusy);
    m_nIdleFloor = m_nInitNum > 10 ? m_nInitNum - 10 : 2;
    for (int i = 0; i < m_nInitNum; ++i)
        AddWorker();
}

CThreadPool::~CThreadPool()
{
    for (const QueuedTask& queued : m_queTasks) {
        if (queued.first->IsAutoDelete())
            delete queued.first;
    }
    ASSERT(m_lstAll.empty());
}

void CThreadPool::AddWorker()
{
    CWorkThread* pWorker = new CWorkThread(this);
    if (!pWorker->Create(m_pfnCreate)) {
        pWorker->Release();
        return;
    }
    PoolLock lock(m_csPool);
    m_lstAll.push_back(pWorker);
    m_lstIdle.push_back(pWorker);
}

UINT CThreadPool::NextTaskId()
{
    // 0 means "not started"; after a wrap an id still in use is skipped.
    do {
        ++m_uiTaskCounter;
    } while (m_uiTaskCounter == 0 || m_mapTasks.count(m_uiTaskCounter));
    return m_uiTaskCounter;
}

UINT CThreadPool::Enqueue(IThreadTask* pThreadTask)
{
    UINT uiTaskId = NextTaskId();
    m_queTasks.push_back(QueuedTask(pThreadTask, uiTaskId));
    m_mapTasks[uiTaskId] = nullptr;
    return uiTaskId;
}

void CThreadPool::MoveWorker(std::list<CWorkThread*>& from, std::list<CWorkThread*>& to, CWorkThread* pWorker)
{
    auto it = std::find(from.begin(), from.end(), pWorker);
    if (it != from.end())
        to.splice(to.end(), from, it);
}

UINT CThreadPool::Run(IThreadTask* pThreadTask)
{
    CTraceStack trace(__FILE__, __LINE__, L"CThreadPool::Run", nullptr, nullptr, TRUE);
    ASSERT(pThreadTask);
    if (!pThreadTask)
        return 0;

    int nCreate = 0;
    std::vector<CWorkThread*> trimmed;
    {
        PoolLock lock(m_csPool);
        if (static_cast<int>(m_lstBusy.size()) >= kMaxBusy) {
            UINT uiTaskId = Enqueue(pThreadTask);
            lock.Unlock();
            ASSERT(0);  // the pool is full: the task waits for a worker
            return uiTaskId;
        }
        const int nIdle = static_cast<int>(m_lstIdle.size());
        const int nAll = static_cast<int>(m_lstAll.size());
        if (nIdle < m_nIdleFloor) {
            nCreate = nAll + m_nInitNum - nIdle < kMaxBusy ? m_nInitNum - nIdle : kMaxBusy - nAll;
        } else if (nIdle > kIdleCeiling) {
            for (int i = 0; i < nIdle - m_nIdleFloor; ++i) {
                CWorkThread* pWorker = m_lstIdle.front();
                m_lstIdle.pop_front();
                m_lstAll.remove(pWorker);
                trimmed.push_back(pWorker);
            }
        }
    }
    for (int i = 0; i < nCreate; ++i)
        AddWorker();
    for (CWorkThread* pWorker : trimmed) {
        pWorker->End();
        pWorker->Release();
    }

    PoolLock lock(m_csPool);
    if (!m_lstIdle.empty() && static_cast<int>(m_lstBusy.size()) < kMaxBusy) {
        CWorkThread* pWorker = m_lstIdle.front();
        MoveWorker(m_lstIdle, m_lstBusy, pWorker);
        UINT uiTaskId = NextTaskId();
        m_mapTasks[uiTaskId] = pWorker;
        pWorker->AssignTask(pThreadTask, uiTaskId);
        return uiTaskId;
    }
    if (!m_lstBusy.empty()) {
        // Submissions on other threads took the idle workers (or the last of the 30 places)
        // meanwhile: a busy worker takes this task when it finishes.
        UINT uiTaskId = Enqueue(pThreadTask);
        lock.Unlock();
        ASSERT(0);
        return uiTaskId;
    }
    return 0;  // no worker could be started: nothing would ever take the task
}

void CThreadPool::OnTaskFinished(CWorkThread* pWorker, UINT uiTaskId)
{
    PoolLock lock(m_csPool);
    m_mapTasks.erase(uiTaskId);
    if (!pWorker->m_bDetached) {
        if (!m_queTasks.empty()) {
            QueuedTask next = m_queTasks.front();
            m_queTasks.pop_front();
            m_mapTasks[next.second] = pWorker;  // runs under the id Run returned for it
            pWorker->AssignTask(next.first, next.second);
        } else {
            MoveWorker(m_lstBusy, m_lstIdle, pWorker);
        }
    }
    WakeWaiters();
}

void CThreadPool::WakeWaiters()
{
    for (HANDLE hWaiter : m_vecWaiters)
        ::SetEvent(hWaiter);
}

BOOL CThreadPool::HasTask(UINT uiTaskId) const
{
    PoolLock lock(m_csPool);
    return m_mapTasks.count(uiTaskId) != 0;
}

BOOL CThreadPool::WaitTask(UINT uiTaskId, DWORD dwTimeout)
{
    PoolLock lock(m_csPool);
    if (!m_mapTasks.count(uiTaskId))
        return TRUE;
    // Registered under the lock before it is let go: a task that leaves the map from then on
    // sets it, so no wake-up falls between the test and the wait.
    HANDLE hWaiter = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!hWaiter)
        return FALSE;
    m_vecWaiters.push_back(hWaiter);
    const DWORD dwStart = ::GetTickCount();
    BOOL bFinished = TRUE;
    while (m_mapTasks.count(uiTaskId)) {
        DWORD dwWait = INFINITE;
        if (dwTimeout != INFINITE) {
            DWORD dwElapsed = ::GetTickCount() - dwStart;  // unsigned: right across the wrap
            if (dwElapsed >= dwTimeout) {
                bFinished = FALSE;
                break;
            }
            dwWait = dwTimeout - dwElapsed;
        }
        lock.Unlock();
        ::WaitForSingleObject(hWaiter, dwWait);
        lock.Lock();
    }
    m_vecWaiters.erase(std::find(m_vecWaiters.begin(), m_vecWaiters.end(), hWaiter));
    ::CloseHandle(hWaiter);
    return bFinished;
}

void CThreadPool::StopTask(UINT uiTaskId)
{
    CWorkThread* pWorker = nullptr;
    {
        PoolLock lock(m_csPool);
        auto it = m_mapTasks.find(uiTaskId);
        if (it == m_mapTasks.end() || !it->second)
            return;
        pWorker = it->second;
        pWorker->AddRef();
    }
    pWorker->StopTask(uiTaskId);
    pWorker->Release();
}

int CThreadPool::TerminateAll(DWORD dwWaitMs)
{
    CTraceStack trace(__FILE__, __LINE__, L"CThreadPool::TerminateAll", nullptr, nullptr, TRUE);
    std::vector<CWorkThread*> workers;
    {
        PoolLock lock(m_csPool);
        for (CWorkThread* pWorker : m_lstAll) {
            pWorker->m_bDetached = true;
            workers.push_back(pWorker);
        }
        m_lstAll.clear();
        m_lstIdle.clear();
        m_lstBusy.clear();
        // No worker is left to take the queued tasks: whoever waits for one is let go.
        for (const QueuedTask& queued : m_queTasks)
            m_mapTasks.erase(queued.second);
        WakeWaiters();
    }
    for (CWorkThread* pWorker : workers)
        pWorker->StopCurrentTask();
    // The idle ones first: they end at once, and must not find the time used up by a stuck one.
    std::stable_partition(workers.begin(), workers.end(), [](CWorkThread* pWorker) { return !pWorker->IsBusy(); });
    // One deadline for all: a worker stuck in a call does not add its wait to the next one's.
    const DWORD dwStart = ::GetTickCount();
    int nLeft = 0;
    for (CWorkThread* pWorker : workers) {
        DWORD dwWait = dwWaitMs;
        if (dwWaitMs != INFINITE) {
            const DWORD dwElapsed = ::GetTickCount() - dwStart;
            dwWait = dwElapsed >= dwWaitMs ? 0 : dwWaitMs - dwElapsed;
        }
        if (!pWorker->End(dwWait)) {
            ++nLeft;
            exitwait::NoteLeft(L"a worker of the thread pool");
        }
        pWorker->Release();
    }
    return nLeft;
}

void CThreadPool::GetWorkerCounts(int* pnAll, int* pnIdle, int* pnBusy) const
{
    PoolLock lock(m_csPool);
    if (pnAll)
        *pnAll = static_cast<int>(m_lstAll.size());
    if (pnIdle)
        *pnIdle = static_cast<int>(m_lstIdle.size());
    if (pnBusy)
        *pnBusy = static_cast<int>(m_lstBusy.size());
}
