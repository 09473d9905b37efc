// A worker thread that a window starts and never waits for. The work gets copies of what it needs
// and a reply through which it posts its result to the window; the window cuts the reply when it
// goes (or starts the next job), and from then on posting fails and the work frees its own result.
// So closing a window never waits for a slow call, and a late result never reaches a window that
// has gone. What the work calls must outlive it (the engine gateway does: the program's end never
// shuts the engine down under a call still inside it).
//
// Threads: Start, Detach and IsRunning on the window's thread; the reply's Post and IsCut on the
// worker, Cut on the window's thread. The reply's lock is held while a message is posted, so once
// Cut has returned nothing more is posted.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>

class CWorkerReply {
public:
    explicit CWorkerReply(HWND hWnd) : m_hWnd(hWnd) {}
    CWorkerReply(const CWorkerReply&) = delete;
    CWorkerReply& operator=(const CWorkerReply&) = delete;

    // TRUE when posted: the window owns what lParam points to from then on.
    BOOL Post(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // The window no longer wants the result.
    void Cut();
    bool IsCut();

private:
    std::mutex m_lock;
    HWND m_hWnd;  // under m_lock; null once cut
};

class CWindowWorker {
public:
    CWindowWorker() = default;
    ~CWindowWorker() { Detach(); }
    CWindowWorker(const CWindowWorker&) = delete;
    CWindowWorker& operator=(const CWindowWorker&) = delete;

    typedef std::function<void(CWorkerReply& reply)> Work;
    // Detaches the job before, then runs the work on a thread of its own that replies to hWnd.
    // FALSE when no thread could be made (the work does not run).
    BOOL Start(HWND hWnd, Work work);
    // The running job's result is dropped from now on; never waits.
    void Detach();
    // A job has been started and has not ended.
    BOOL IsRunning() const;

private:
    std::shared_ptr<CWorkerReply> m_spReply;
    HANDLE m_hThread = NULL;
};
