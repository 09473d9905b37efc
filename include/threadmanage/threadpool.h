// The process's pool of worker threads: at most kMaxBusy jobs run at once, further jobs wait in a
// first-in first-out queue, and a few idle workers are kept ready.
//
// Lock discipline: one pool lock guards the three worker lists, the queue, the task map and the
// id counter, so that every decision between them is one step: a submission either gives the
// task to an idle worker or queues it, and a worker that finishes either takes the next queued
// task or becomes idle. It is held only for list operations; threads are created, ended and
// waited for, and tasks' Stop called, without it. Waiters for a task register an event of their
// own under the lock and are woken through it whenever a task leaves the map.
#pragma once

#include "threadmanage/workthread.h"

#include <atlbase.h>

#include <windows.h>

#include <deque>
#include <list>
#include <map>
#include <utility>
#include <vector>

class IThreadTask;

class CThreadPool {
public:
    static constexpr int kMaxBusy = 30;
    static constexpr int kIdleCeiling = 5;

    // initnum workers (1 to 30; another count is logged and brought into that range) are started
    // at once. pfnCreate starts the workers' threads (null: CreateThread).
    explicit CThreadPool(int initnum, PFNCREATEWORKTHREAD pfnCreate = nullptr);
    // Frees the queued auto-delete tasks. TerminateAll must have run: workers still there are
    // left alone (their threads may still use them).
    ~CThreadPool();
    CThreadPool(const CThreadPool&) = delete;
    CThreadPool& operator=(const CThreadPool&) = delete;

    // The task's id (1, 2, ...). 0 only when no worker exists to run or later take the task; the
    // task then stays the caller's (also an auto-delete one).
    UINT Run(IThreadTask* pThreadTask);
    BOOL HasTask(UINT uiTaskId) const;
    // TRUE when the task has finished or the id is unknown (0 included); FALSE after dwTimeout ms.
    BOOL WaitTask(UINT uiTaskId, DWORD dwTimeout);
    // The task's Stop when a worker holds it; nothing for a queued or unknown id.
    void StopTask(UINT uiTaskId);
    // Stops every running task, then ends every worker and waits for all of them together, at
    // most dwWaitMs in all. A worker whose task has not returned by then is left to end on its
    // own and logged as left (exitwait.h); the number of them is returned. Queued tasks stay
    // queued (freed with the pool) but are no longer waited for.
    int TerminateAll(DWORD dwWaitMs = INFINITE);

    int GetIdleFloor() const { return m_nIdleFloor; }
    void GetWorkerCounts(int* pnAll, int* pnIdle, int* pnBusy) const;

private:
    friend class CWorkThread;
    typedef std::pair<IThreadTask*, UINT> QueuedTask;

    // Called by a worker's thread when its task has finished (and was freed if auto-delete).
    void OnTaskFinished(CWorkThread* pWorker, UINT uiTaskId);
    // Under the lock.
    UINT NextTaskId();
    UINT Enqueue(IThreadTask* pThreadTask);
    void MoveWorker(std::list<CWorkThread*>& from, std::list<CWorkThread*>& to, CWorkThread* pWorker);
    // Without the lock: starts a worker and puts it into the idle list.
    void AddWorker();
    // Under the lock: wakes every WaitTask.
    void WakeWaiters();

    mutable ATL::CComAutoCriticalSection m_csPool;
    std::vector<HANDLE> m_vecWaiters;  // events of the WaitTask calls now waiting
    std::list<CWorkThread*> m_lstAll;
    std::list<CWorkThread*> m_lstIdle;
    std::list<CWorkThread*> m_lstBusy;
    std::deque<QueuedTask> m_queTasks;
    std::map<UINT, CWorkThread*> m_mapTasks;  // a queued task has no worker yet
    UINT m_uiTaskCounter;
    int m_nInitNum;
    int m_nIdleFloor;
    PFNCREATEWORKTHREAD m_pfnCreate;
};
