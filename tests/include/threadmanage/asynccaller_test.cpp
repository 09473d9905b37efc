// The asynchronous caller on a pool of the test's own, and the message pump of its waits.
#include "threadmanage/asynccaller.h"

#include "logtestsupport.h"
#include "threadtestsupport.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using threadtest::CEvent;

class AsyncCallerTest : public ::testing::Test {
protected:
    // The destructor ends the workers before any member goes away, so no job can still be running
    // on a pool that is being destroyed.
    AsyncCallerTest() { m_manage.Init(2); }
    ~AsyncCallerTest() override { m_manage.TerminateAll(); }

    // Declared before m_manage and therefore destroyed after it, so the capture still exists while
    // the manager goes down.
    logtest::CapturedLog m_log;
    CThreadManage m_manage;
};

TEST_F(AsyncCallerTest, FreshCallerIsIdleAndCancellingItDoesNothing)
{
    CAsyncCaller<int> caller(m_manage);
    EXPECT_FALSE(caller.IsRunning());
    caller.Cancel();
    // Cancelling an idle caller must not leave the cancelled mark behind, and the zero wait
    // succeeds because there is nothing to wait for.
    EXPECT_FALSE(caller.IsCancelled());
    EXPECT_TRUE(caller.Wait(0));
}

TEST_F(AsyncCallerTest, ResultIsThereWhenTheWaitSucceedsAndCompletionRunsOnTheWorker)
{
    CAsyncCaller<long> caller(m_manage);
    std::atomic<DWORD> completionThread(0);
    std::atomic<CAsyncCaller<long>*> completionCaller(nullptr);
    caller.SetCallback([&](CAsyncCaller<long>* pCaller) {
        completionCaller = pCaller;
        completionThread = GetCurrentThreadId();
    });

    // The second round starts the same caller again, so a finished caller must be reusable.
    // E_ABORT has to come back as a plain result, not be taken for a cancelled run.
    for (long expected : {42L, static_cast<long>(E_ABORT)}) {
        EXPECT_NE(0u, caller.Start([expected] { return expected; }));
        // Waits in slices of 10 ms and handles up to 10 messages between them, so this thread's
        // windows stay served while the job runs.
        while (!caller.Wait(10))
            PumpMessages(nullptr, 10);
        EXPECT_EQ(expected, caller.GetResult());
        EXPECT_FALSE(caller.IsRunning());
    }
    // Reading both values here relies on the completion having run before Wait reports success.
    EXPECT_EQ(&caller, completionCaller.load());
    EXPECT_NE(GetCurrentThreadId(), completionThread.load());
}

TEST_F(AsyncCallerTest, CancelCallsTheStopFunctionOfARunningJob)
{
    CAsyncCaller<void> caller(m_manage);
    // The jobs hold references to these events, which are destroyed before caller, so the infinite
    // wait below has to see the job finished first.
    CEvent started, stop;
    caller.StartWithStop(
        [&] {
            started.Set();
            WaitForSingleObject(stop.Get(), INFINITE);
        },
        [&] { stop.Set(); });
    // Without this wait Cancel could arrive before the job runs, and the test would no longer
    // cover a running one.
    ASSERT_TRUE(started.Wait());
    EXPECT_TRUE(caller.IsRunning());

    caller.Cancel();

    EXPECT_TRUE(caller.IsCancelled());
    EXPECT_TRUE(caller.Wait(INFINITE));
    EXPECT_FALSE(caller.IsRunning());
}

TEST_F(AsyncCallerTest, CancelWithoutStopFunctionLetsTheWorkRunToItsEnd)
{
    CAsyncCaller<int> caller(m_manage);
    CEvent started, release;
    caller.Start([&] {
        started.Set();
        WaitForSingleObject(release.Get(), INFINITE);
        return 5;
    });
    ASSERT_TRUE(started.Wait());

    caller.Cancel();

    EXPECT_TRUE(caller.IsCancelled());
    // There is no stop function to call, so Stop reports FALSE and the job stays blocked on
    // release. The short wait therefore times out, and the result 5 still arrives after the
    // cancel.
    EXPECT_FALSE(caller.Stop());
    EXPECT_FALSE(caller.Wait(10));
    release.Set();
    EXPECT_TRUE(caller.Wait(INFINITE));
    EXPECT_EQ(5, caller.GetResult());
}

// Takes the place of thread creation in Init and fails each time, which gives a pool without a
// single worker.
HANDLE NoThreads(LPTHREAD_START_ROUTINE, LPVOID, DWORD, DWORD*)
{
    return nullptr;
}

TEST(AsyncCallerWithoutWorkers, JobThatCannotStartLeavesTheCallerIdle)
{
    logtest::CapturedLog log;
    CThreadManage manage;
    manage.Init(2, NoThreads);
    CAsyncCaller<int> caller(manage);
    bool bRan = false;

    EXPECT_EQ(0u, caller.Start([&] {
        bRan = true;
        return 1;
    }));

    EXPECT_FALSE(caller.IsRunning());
    // A failed Start must leave nothing pending, or this infinite wait would hang.
    EXPECT_TRUE(caller.Wait(INFINITE));
    EXPECT_FALSE(bRan);
}

class PumpMessagesTest : public ::testing::Test {
protected:
    PumpMessagesTest()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = CountingProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TessalyPumpTest";
        // The class stays registered for the life of the process, so registering it again in a
        // later test fails. That result is ignored because the windows can use the existing class.
        RegisterClassW(&wc);
        for (int i = 0; i < 2; ++i) {
            m_hWnd[i] = CreateWindowW(L"TessalyPumpTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
            // The window procedure is static, so each window carries the address of its own
            // counter. The destructor destroys the windows while the counters still exist.
            SetWindowLongPtrW(m_hWnd[i], GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&m_nHandled[i]));
        }
    }
    ~PumpMessagesTest() override
    {
        for (HWND hWnd : m_hWnd)
            DestroyWindow(hWnd);
    }
    void Post(int nWindow, int nCount)
    {
        for (int i = 0; i < nCount; ++i)
            PostMessageW(m_hWnd[nWindow], kCounted, 0, 0);
    }

    static LRESULT CALLBACK CountingProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        if (uMsg == kCounted) {
            ++*reinterpret_cast<int*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
            return 0;
        }
        return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }

    static constexpr UINT kCounted = WM_APP + 1;
    HWND m_hWnd[2] = {};
    int m_nHandled[2] = {};
};

TEST_F(PumpMessagesTest, HandlesAtMostTheCountPerTurn)
{
    // An empty turn first shows that creating the windows left nothing queued that would distort
    // the counts. The 25 messages then leave in turns of 10, 10 and 5.
    EXPECT_EQ(0, PumpMessages(nullptr, 10));
    Post(0, 25);
    EXPECT_EQ(10, PumpMessages(nullptr, 10));
    EXPECT_EQ(10, m_nHandled[0]);
    EXPECT_EQ(10, PumpMessages(nullptr, 10));
    EXPECT_EQ(5, PumpMessages(nullptr, 10));
    EXPECT_EQ(25, m_nHandled[0]);
}

TEST_F(PumpMessagesTest, WindowGivenTakesOnlyItsOwnMessages)
{
    Post(0, 3);
    Post(1, 4);
    // Seven messages are queued and ten are allowed, yet only the four of the second window are
    // taken. The other three stay queued until a turn without a window filter.
    EXPECT_EQ(4, PumpMessages(m_hWnd[1], 10));
    EXPECT_EQ(0, m_nHandled[0]);
    EXPECT_EQ(3, PumpMessages(nullptr, 10));
    EXPECT_EQ(3, m_nHandled[0]);
}

TEST_F(PumpMessagesTest, QuitTakenDuringAWaitIsLeftForTheMessageLoop)
{
    Post(0, 2);
    // Windows hands out WM_QUIT only once the posted messages are gone, so the two counted ones
    // come first. The quit is not included in the count of handled messages.
    PostQuitMessage(7);
    EXPECT_EQ(2, PumpMessages(nullptr, 10));
    EXPECT_EQ(0, PumpMessages(nullptr, 10));

    MSG msg = {};
    // Taking the quit out here checks that it survived both turns with its exit code 7, and leaves
    // none behind for later tests on this thread.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(static_cast<UINT>(WM_QUIT), msg.message);
    EXPECT_EQ(7u, msg.wParam);
}

}  // namespace
