// A worker thread owned by one dialog: started suspended and then resumed, joined by its owner
// before the dialog's window or data go away (the destructor joins too). Move-only in spirit: it
// cannot be copied. The stop signal is a manual-reset event that the worker reads between its
// steps.
#pragma once

#include <windows.h>

class CWorkerThread {
public:
    typedef void (*WorkProc)(void* pArgument);

    CWorkerThread();
    ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Joins an earlier run, clears the stop signal and runs pfnWork(pArgument) on a new thread.
    // FALSE when the thread could not be created (the caller logs it).
    BOOL Start(WorkProc pfnWork, void* pArgument);
    // Sets the stop signal; the worker sees it at its next step.
    void RequestStop();
    BOOL IsStopRequested() const;
    HANDLE GetStopEvent() const { return m_hStop; }
    // Waits for the thread to end (it never waits for this thread) and lets go of its handle; at
    // the program's exit within the exit's bound (a thread still running is left, exitwait.h).
    void Join();
    // TRUE while a started thread has not ended.
    BOOL IsRunning() const;

private:
    struct StartBlock;
    static unsigned __stdcall ThreadProc(void* pData);

    HANDLE m_hThread = nullptr;
    HANDLE m_hStop = nullptr;
};
