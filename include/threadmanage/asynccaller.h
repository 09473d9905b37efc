// One function object run on the thread pool, which its owner (usually a window on the user
// interface thread) can ask about, wait for while it keeps handling messages, cancel, and read
// the result of. The owner keeps the caller as a member and starts it again for each job.
//
// The waiting pattern of an owner:
//     m_caller.Start(work);
//     while (!m_caller.Wait(10))
//         PumpMessages(nullptr, 10);
//     result = m_caller.GetResult();
// An owner never destroys a caller while IsRunning(): it cancels it and waits as above first.
//
// Threads: Run, the work and the completion function run on a pool worker (the completion
// function must not touch windows: post instead); Start, Wait, IsRunning, Cancel and GetResult
// run on the owner's thread, and so does the stop function, while the work runs. The result is
// read only after Wait returned TRUE.
#pragma once

#include "threadmanage/threadmanage.h"
#include "threadmanage/threadtask.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <utility>

// Takes up to nCount waiting messages of the window (of every window of the thread when hWnd is
// null) off the queue, translates and dispatches them; stops early when none is waiting. A quit
// message is put back for the thread's message loop and ends the turn. Returns how many were
// dispatched.
int PumpMessages(HWND hWnd, int nCount);

namespace asynccaller_detail {

template <class T>
struct Result {
    T m_value{};
    void Call(const std::function<T()>& work) { m_value = work(); }
    T Get() const { return m_value; }
};

template <>
struct Result<void> {
    void Call(const std::function<void()>& work) { work(); }
    void Get() const {}
};

}  // namespace asynccaller_detail

template <class T>
class CAsyncCaller : public IThreadTask {
public:
    enum State { STATE_SUBMITTED = 0, STATE_RUNNING = 1, STATE_IDLE = 2 };
    typedef std::function<T()> WorkFunc;
    typedef std::function<void()> StopFunc;
    typedef std::function<void(CAsyncCaller*)> CompletionFunc;

    // The jobs go to the process's pool unless a test gives a manager of its own.
    explicit CAsyncCaller(CThreadManage& manage = CThreadManage::Instance())
        : m_manage(manage), m_uiTaskId(0), m_lState(STATE_IDLE), m_bCancelled(FALSE)
    {
    }
    // Neither cancels nor waits (see above).
    ~CAsyncCaller() override {}
    CAsyncCaller(const CAsyncCaller&) = delete;
    CAsyncCaller& operator=(const CAsyncCaller&) = delete;

    // Submits the work; the task id, or 0 when the pool could neither start nor queue it (the
    // caller is then idle again, so nobody waits for a job that never comes).
    UINT Start(WorkFunc work)
    {
        m_lState = STATE_SUBMITTED;
        m_bCancelled = FALSE;
        m_work = std::move(work);
        UINT uiTaskId = m_manage.Run(this);
        m_uiTaskId = uiTaskId;
        if (uiTaskId == 0)
            m_lState = STATE_IDLE;
        return uiTaskId;
    }
    UINT StartWithStop(WorkFunc work, StopFunc stop)
    {
        m_stop = std::move(stop);
        return Start(std::move(work));
    }
    // Called on the worker with the caller itself after each job from now on.
    void SetCallback(CompletionFunc completion) { m_completion = std::move(completion); }

    BOOL Wait(DWORD dwMilliseconds) { return m_manage.WaitTask(m_uiTaskId, dwMilliseconds); }
    bool IsRunning() const { return m_lState != STATE_IDLE; }
    BOOL IsCancelled() const { return m_bCancelled; }
    // A request only: the job ends when its stop function has made the work return.
    void Cancel()
    {
        if (m_lState != STATE_IDLE) {
            m_bCancelled = TRUE;
            m_manage.StopTask(m_uiTaskId);
        }
    }
    T GetResult() const { return m_result.Get(); }

    BOOL Run() override
    {
        m_lState = STATE_RUNNING;
        if (m_work)
            m_result.Call(m_work);
        m_lState = STATE_IDLE;
        if (m_completion)
            m_completion(this);
        return TRUE;
    }
    BOOL Stop() override
    {
        if (!m_stop)
            return FALSE;
        m_stop();
        return TRUE;
    }
    BOOL IsAutoDelete() override { return FALSE; }

private:
    CThreadManage& m_manage;
    UINT m_uiTaskId;
    std::atomic<LONG> m_lState;  // written by the worker, read by the owner without a lock
    std::atomic<BOOL> m_bCancelled;
    WorkFunc m_work;
    StopFunc m_stop;
    asynccaller_detail::Result<T> m_result;
    CompletionFunc m_completion;
};
