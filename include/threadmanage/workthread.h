// One worker of the thread pool: a thread that sleeps on its start event and runs the task it is
// given, then reports back to the pool.
//
// Lock discipline: the worker's own lock guards its task, task id and auto-delete answer; it is
// held while the task's Stop runs and while a finished auto-delete task is freed, so a Stop never
// meets a freed task. It is taken after the pool's lock (AssignTask), never before it: nothing
// calls into the pool while holding it.
#pragma once

#include <atlbase.h>

#include <windows.h>

class CThreadPool;
class IThreadTask;

// Starts a worker's thread; CreateThread unless a test replaces it. Null on failure.
typedef HANDLE (*PFNCREATEWORKTHREAD)(LPTHREAD_START_ROUTINE pfnStart, LPVOID pParam, DWORD dwFlags,
                                      DWORD* pdwThreadId);

class CWorkThread {
public:
    enum State { STATE_NEW = 0, STATE_IDLE = 1, STATE_RUNNING = 2 };

    explicit CWorkThread(CThreadPool* pPool);
    CWorkThread(const CWorkThread&) = delete;
    CWorkThread& operator=(const CWorkThread&) = delete;

    // Creates the events and starts the thread (suspended, then resumed). FALSE when there is no
    // thread: such a worker is never given a task.
    BOOL Create(PFNCREATEWORKTHREAD pfnCreate);
    // Under the pool's lock: gives the worker the task and wakes it.
    void AssignTask(IThreadTask* pTask, UINT uiTaskId);
    // Calls the task's Stop when the worker holds the task with this id.
    void StopTask(UINT uiTaskID);
    // TRUE while the worker holds a task.
    BOOL IsBusy();
    // Calls Stop of whatever task the worker holds.
    void StopCurrentTask();
    // Lets the thread end (after the task it runs, if any) and waits for it at most dwWaitMs; TRUE
    // when it has ended. The caller holds no pool lock: the thread may need it to finish its task.
    // A thread that has not ended goes on with its own reference to the worker.
    BOOL End(DWORD dwWaitMs = INFINITE);

    // The pool holds one reference, the worker's thread another; whoever uses a worker outside
    // the pool's lock holds one more.
    void AddRef();
    void Release();

    // Under the pool's lock: TerminateAll has taken the worker out of the pool's lists, so it
    // neither takes queued tasks nor returns to the idle list.
    bool m_bDetached;

private:
    ~CWorkThread();
    static DWORD WINAPI ThreadProc(LPVOID pParam);
    void Loop();
    void FinishTask(IThreadTask* pTask, UINT uiTaskId);

    CThreadPool* m_pPool;
    DWORD m_dwThreadId;
    HANDLE m_hWorkThread;
    HANDLE m_hExitEvent;   // manual reset
    HANDLE m_hStartEvent;  // manual reset, reset by the thread when it wakes
    ATL::CComAutoCriticalSection m_csTask;
    IThreadTask* m_pTask;
    UINT m_uiTaskId;
    BOOL m_bAutoDelete;
    volatile LONG m_nState;
    volatile LONG m_lRef;
};
