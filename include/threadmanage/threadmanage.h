// The one way into the process's thread pool: start it, hand it jobs (task objects or pairs of
// plain functions) and wait for, stop or end them by the id it returns.
//
// Everything but Init and TerminateAll may be called from any thread, the workers included.
// Init runs once, before any job is handed in.
#pragma once

#include "threadmanage/threadpool.h"
#include "threadmanage/threadtask.h"

#include <windows.h>

class CThreadManage {
public:
    // The process's manager, made on first use and ended at process exit (when it deletes the
    // pool: TerminateAll must have run).
    static CThreadManage& Instance();

    // A manager of its own, for tests.
    CThreadManage();
    ~CThreadManage();
    CThreadManage(const CThreadManage&) = delete;
    CThreadManage& operator=(const CThreadManage&) = delete;

    // Starts the pool with initnum workers; a second call is logged and changes nothing.
    // pfnCreate starts the workers' threads (null: CreateThread).
    void Init(int initnum, PFNCREATEWORKTHREAD pfnCreate = nullptr);

    // Wraps the functions in a CFuncThreadTask and submits it. 0 when it could not be started; the
    // wrapper is then freed and neither function is ever called.
    UINT RunFunc(LPTHREADTASKFUNC lpfnRun, LPVOID pRunParam, LPTHREADTASKFUNC lpfnStop, LPVOID pStopParam);
    // The task's id, or 0 when it could not be started (the task then stays the caller's).
    UINT Run(IThreadTask* pThreadTask);
    BOOL HasTask(UINT uiTaskId);
    BOOL WaitTask(UINT uiTaskId, DWORD dwTimeout);
    void StopTask(UINT uiTaskId);
    // StopTask, then WaitTask without a time limit (at the program's exit, within the exit's
    // bound: FALSE when the job is left, exitwait.h).
    BOOL TerminateTask(UINT uiTaskId);
    // Stops every job and ends every worker, waiting for them together at most dwWaitMs; the
    // number of workers left inside their jobs (threadpool.h).
    int TerminateAll(DWORD dwWaitMs = INFINITE);

    CThreadPool* GetPool() const { return m_pThreadPool; }

private:
    CThreadPool* m_pThreadPool;
};
