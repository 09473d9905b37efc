// Tasks whose progress the test controls: they run until released (by the test or by their own
// Stop) and count what happened to them.
#pragma once

#include "threadmanage/threadtask.h"

#include <windows.h>

#include <atomic>

namespace threadtest {

// Generous bound of the tests' waits for something that must happen: a failure, not a hang.
constexpr DWORD kMustHappenMs = 60000;

class CEvent {
public:
    CEvent() : m_h(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~CEvent() { CloseHandle(m_h); }
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;
    void Set() { SetEvent(m_h); }
    bool IsSet() const { return WaitForSingleObject(m_h, 0) == WAIT_OBJECT_0; }
    bool Wait() const { return WaitForSingleObject(m_h, kMustHappenMs) == WAIT_OBJECT_0; }
    HANDLE Get() const { return m_h; }

private:
    HANDLE m_h;
};

class CGateTask : public IThreadTask {
public:
    explicit CGateTask(BOOL bAutoDelete = FALSE, std::atomic<int>* pDestroyed = nullptr)
        : m_bAutoDelete(bAutoDelete), m_pDestroyed(pDestroyed)
    {
    }
    ~CGateTask() override
    {
        if (m_pDestroyed)
            ++*m_pDestroyed;
    }
    BOOL Run() override
    {
        ++m_nRuns;
        m_started.Set();
        WaitForSingleObject(m_release.Get(), INFINITE);
        m_bReturned = true;
        return TRUE;
    }
    BOOL Stop() override
    {
        ++m_nStops;
        m_release.Set();
        return TRUE;
    }
    BOOL IsAutoDelete() override { return m_bAutoDelete; }

    void Release() { m_release.Set(); }
    bool WaitStarted() const { return m_started.Wait(); }

    std::atomic<int> m_nRuns{0};
    std::atomic<int> m_nStops{0};
    std::atomic<bool> m_bReturned{false};

private:
    BOOL m_bAutoDelete;
    std::atomic<int>* m_pDestroyed;
    CEvent m_started;
    CEvent m_release;
};

}  // namespace threadtest
