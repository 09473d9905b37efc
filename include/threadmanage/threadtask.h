// A job of the thread pool.
#pragma once

#include <windows.h>

class IThreadTask {
public:
    // Does the job on a worker thread; the result is not read.
    virtual BOOL Run() = 0;
    // Called on another thread while the job runs: asks it to finish early. TRUE when the request
    // could be passed on. A task makes its stop request safe against its own Run.
    virtual BOOL Stop() = 0;
    // TRUE: the pool frees the task once it has run (or, still queued, when the pool ends).
    // FALSE: the caller owns it and keeps it alive until WaitTask has reported it finished.
    virtual BOOL IsAutoDelete() = 0;

    // After the three operations, so that their places stay first: the pool deletes auto-delete
    // tasks through this interface.
    virtual ~IThreadTask() {}
};

// The run and stop functions of CFuncThreadTask: one pointer-sized parameter, nothing returned.
typedef void (*LPTHREADTASKFUNC)(LPVOID pParam);

// A pair of plain functions as a task (CThreadManage::RunFunc); freed by the pool.
class CFuncThreadTask : public IThreadTask {
public:
    CFuncThreadTask(LPTHREADTASKFUNC pfnRun, LPVOID pRunParam, LPTHREADTASKFUNC pfnStop, LPVOID pStopParam);

    BOOL Run() override;
    BOOL Stop() override;
    BOOL IsAutoDelete() override { return TRUE; }

private:
    LPTHREADTASKFUNC m_pfnRun;
    LPVOID m_pRunParam;
    LPTHREADTASKFUNC m_pfnStop;
    LPVOID m_pStopParam;
};
