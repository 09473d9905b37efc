// What the window benchmarks share: the longest time a window's thread left its messages
// unanswered, measured as a user's program sees it (another thread sends the window WM_NULL every
// few milliseconds with SendMessageTimeout and keeps the longest wait for the answer: a handler
// that runs for 300 ms shows as about 300 ms), the clock, and a pump that waits for a condition.
#pragma once

#include "support/uitest.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>

class CStallMeter {
public:
    static constexpr DWORD kPingMs = 5;
    static constexpr UINT kGiveUpMs = 120000;

    explicit CStallMeter(HWND hWnd) : m_hWnd(hWnd), m_thread([this] { Ping(); }) {}
    ~CStallMeter() { Stop(); }
    CStallMeter(const CStallMeter&) = delete;
    CStallMeter& operator=(const CStallMeter&) = delete;

    // The longest wait in milliseconds; stops the pinging.
    double Stop()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_dLongestMs;
    }

private:
    void Ping()
    {
        LARGE_INTEGER freq;
        ::QueryPerformanceFrequency(&freq);
        while (!m_bStop) {
            LARGE_INTEGER start, end;
            ::QueryPerformanceCounter(&start);
            DWORD_PTR dwResult = 0;
            if (!::SendMessageTimeoutW(m_hWnd, WM_NULL, 0, 0, SMTO_NORMAL, kGiveUpMs, &dwResult) && !::IsWindow(m_hWnd))
                break;
            ::QueryPerformanceCounter(&end);
            const double dMs = 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(freq.QuadPart);
            if (dMs > m_dLongestMs)
                m_dLongestMs = dMs;
            ::Sleep(kPingMs);
        }
    }

    HWND m_hWnd;
    std::atomic<bool> m_bStop{false};
    double m_dLongestMs = 0;
    std::thread m_thread;
};

// Milliseconds since an earlier QueryPerformanceCounter.
inline double MillisecondsSince(const LARGE_INTEGER& start)
{
    LARGE_INTEGER now, freq;
    ::QueryPerformanceCounter(&now);
    ::QueryPerformanceFrequency(&freq);
    return 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(freq.QuadPart);
}

// Pumps the thread's queue until the condition holds; false after dwLimitMs.
inline bool PumpUntil(const std::function<bool()>& condition, DWORD dwLimitMs = 300000)
{
    const DWORD dwStart = ::GetTickCount();
    while (::GetTickCount() - dwStart < dwLimitMs) {
        uitest::PumpMessages();
        if (condition())
            return true;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return false;
}
