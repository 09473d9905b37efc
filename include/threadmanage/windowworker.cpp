// A worker thread that a window never waits for (windowworker.h).
#include "threadmanage/windowworker.h"

#include <utility>

namespace {

struct Job {
    // Shared with the window's side, so the reply outlives a window that has let go of it.
    std::shared_ptr<CWorkerReply> spReply;
    CWindowWorker::Work work;
};

DWORD WINAPI JobThread(LPVOID pParam)
{
    // The thread owns the job from here: the work and whatever it captured are destroyed on this
    // thread when it returns.
    std::unique_ptr<Job> pJob(static_cast<Job*>(pParam));
    pJob->work(*pJob->spReply);
    return 0;
}

}  // namespace

BOOL CWorkerReply::Post(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_hWnd != NULL && ::PostMessageW(m_hWnd, uMsg, wParam, lParam);
}

void CWorkerReply::Cut()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_hWnd = NULL;
}

bool CWorkerReply::IsCut()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_hWnd == NULL;
}

BOOL CWindowWorker::Start(HWND hWnd, Work work)
{
    Detach();
    std::shared_ptr<CWorkerReply> spReply = std::make_shared<CWorkerReply>(hWnd);
    std::unique_ptr<Job> pJob(new Job{spReply, std::move(work)});
    const HANDLE hThread = ::CreateThread(nullptr, 0, &JobThread, pJob.get(), 0, nullptr);
    if (hThread == NULL)
        return FALSE;
    // Given up only once the thread exists; on failure pJob still frees the job. The thread may
    // already have deleted it, but release does not touch the object.
    pJob.release();
    m_spReply = std::move(spReply);
    m_hThread = hThread;
    return TRUE;
}

void CWindowWorker::Detach()
{
    if (m_spReply) {
        m_spReply->Cut();
        m_spReply.reset();
    }
    // Closing the handle does not end the thread, which runs on until its work returns.
    if (m_hThread != NULL) {
        ::CloseHandle(m_hThread);
        m_hThread = NULL;
    }
}

BOOL CWindowWorker::IsRunning() const
{
    return m_hThread != NULL && ::WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT;
}
