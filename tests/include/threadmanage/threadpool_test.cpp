// The thread manager and its pool: ids, the idle workers it keeps, the queue beyond 30 busy
// workers, waits and stops, the end of all workers, misuse, and many submitters at once.
#include "threadmanage/threadmanage.h"

#include "logtestsupport.h"
#include "threadtestsupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

using threadtest::CEvent;
using threadtest::CGateTask;
using ::testing::Contains;

// Comparing and printing the three numbers as one value makes a failed check show the whole state
// of the pool.
struct Counts {
    int all, idle, busy;
    bool operator==(const Counts& o) const { return all == o.all && idle == o.idle && busy == o.busy; }
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Counts.
void PrintTo(const Counts& c, std::ostream* os)
{
    *os << "{all " << c.all << ", idle " << c.idle << ", busy " << c.busy << "}";
}

class ThreadPoolTest : public ::testing::Test {
protected:
    ~ThreadPoolTest() override
    {
        // Some tests never call Init on this manager, and then there is no pool to end. Tasks
        // local to a test are already gone by now, so each test has to see its own tasks finished
        // before it returns.
        if (m_manage.GetPool())
            m_manage.TerminateAll();
    }

    // Needs a pool, so Init must have been called first.
    Counts WorkerCounts() const
    {
        Counts c = {};
        m_manage.GetPool()->GetWorkerCounts(&c.all, &c.idle, &c.busy);
        return c;
    }
    // Releases the tasks and waits until each has finished.
    void Finish(std::vector<std::unique_ptr<CGateTask>>& tasks, const std::vector<UINT>& ids)
    {
        // Opens every gate before the first wait, so the tasks may end in any order and none keeps
        // a worker that another needs.
        for (auto& task : tasks)
            task->Release();
        for (UINT id : ids)
            EXPECT_TRUE(m_manage.WaitTask(id, INFINITE));
    }
    // Counts whole lines that match exactly, over everything logged since the test began, so the
    // numbers add up from step to step.
    size_t CountLines(const std::string& text) const
    {
        std::vector<std::string> texts = m_log.Texts();
        return std::count(texts.begin(), texts.end(), text);
    }

    logtest::CapturedLog m_log;
    CThreadManage m_manage;
};

TEST_F(ThreadPoolTest, IdsCountUpAndEachSubmissionKeepsTwoWorkersIdle)
{
    m_manage.Init(2);
    EXPECT_EQ((Counts{2, 2, 0}), WorkerCounts());
    std::vector<std::unique_ptr<CGateTask>> tasks;
    std::vector<UINT> ids;
    // The idle workers are brought back to two before a task takes one. The first task uses one of
    // the initial two (2, 1, 1); the second finds one idle, so one is added and one taken (3, 1,
    // 2). The exact checks rely on a worker counting as busy by the time Run returns.
    const Counts after[] = {{2, 1, 1}, {3, 1, 2}, {4, 1, 3}};
    for (const Counts& expected : after) {
        tasks.push_back(std::make_unique<CGateTask>());
        ids.push_back(m_manage.Run(tasks.back().get()));
        EXPECT_EQ(expected, WorkerCounts());
    }
    EXPECT_EQ((std::vector<UINT>{1, 2, 3}), ids);
    Finish(tasks, ids);
    // A finished wait must also mean that the worker is idle again. Four idle workers are within
    // the limit, so none is ended.
    EXPECT_EQ((Counts{4, 4, 0}), WorkerCounts());
}

TEST_F(ThreadPoolTest, MoreThanFiveIdleWorkersAreTrimmedToTwoBeforeTheNextTask)
{
    m_manage.Init(2);
    std::vector<std::unique_ptr<CGateTask>> tasks;
    std::vector<UINT> ids;
    // The first task uses an existing worker and each of the other four adds one, which makes 2 +
    // 4 = 6.
    for (int i = 0; i < 5; ++i) {
        tasks.push_back(std::make_unique<CGateTask>());
        ids.push_back(m_manage.Run(tasks.back().get()));
    }
    Finish(tasks, ids);
    EXPECT_EQ((Counts{6, 6, 0}), WorkerCounts());

    CGateTask next;
    UINT id = m_manage.Run(&next);
    // The surplus is still there after the tasks end and goes only with the next submission: 6
    // idle are cut to 2, then one of those takes the task.
    EXPECT_EQ((Counts{2, 1, 1}), WorkerCounts());
    next.Release();
    EXPECT_TRUE(m_manage.WaitTask(id, INFINITE));
}

TEST_F(ThreadPoolTest, TaskBeyondThirtyIsQueuedAndRunsLaterUnderItsId)
{
    m_manage.Init(2);
    std::vector<std::unique_ptr<CGateTask>> tasks;
    std::vector<UINT> ids;
    // After n tasks there are n + 1 workers, up to the limit of 30. Task 29 leaves 29 busy and one
    // idle, and task 30 takes that last one without adding another.
    for (int i = 0; i < 30; ++i) {
        tasks.push_back(std::make_unique<CGateTask>());
        ids.push_back(m_manage.Run(tasks.back().get()));
    }
    EXPECT_EQ((Counts{30, 0, 30}), WorkerCounts());
    EXPECT_EQ(0u, CountLines("*ASSERT*: 0"));

    CGateTask queued;
    UINT id = m_manage.Run(&queued);
    EXPECT_EQ(31u, id);
    // This line is logged once for a task that has to be queued, and a later test uses it to count
    // queued tasks.
    EXPECT_EQ(1u, CountLines("*ASSERT*: 0"));
    // A queued task is already known under its id, and waiting for it times out as it would for a
    // running one.
    EXPECT_TRUE(m_manage.HasTask(id));
    EXPECT_FALSE(m_manage.WaitTask(id, 10));
    m_manage.StopTask(id);  // queued: nothing to stop yet
    EXPECT_EQ(0, queued.m_nStops.load());
    EXPECT_EQ(0, queued.m_nRuns.load());

    tasks[0]->Release();
    // The released worker must have begun the queued task before StopTask is called again,
    // otherwise the stop would find it still queued.
    ASSERT_TRUE(queued.WaitStarted());
    EXPECT_TRUE(m_manage.HasTask(id));
    EXPECT_FALSE(m_manage.WaitTask(id, 10));
    // The id now names the worker that took it: stopping it reaches the task.
    m_manage.StopTask(id);
    // Exactly one stop shows that the earlier call, made while the task was queued, was not kept
    // for later. This stop also opens the task's gate and lets it end.
    EXPECT_EQ(1, queued.m_nStops.load());
    EXPECT_TRUE(m_manage.WaitTask(id, INFINITE));
    EXPECT_FALSE(m_manage.HasTask(id));
    EXPECT_EQ(1, queued.m_nRuns.load());

    // The first task is released a second time here, which changes nothing on an event that is
    // already set, and waiting for its finished id succeeds at once.
    Finish(tasks, ids);
    EXPECT_EQ((Counts{30, 30, 0}), WorkerCounts());
}

TEST_F(ThreadPoolTest, WaitsAndStopsOfUnknownIdsReturnAtOnce)
{
    m_manage.Init(2);
    // An id without a task counts as finished. Since 0 is what a refused submission returns,
    // waiting for that result must not hang either.
    EXPECT_TRUE(m_manage.WaitTask(0, INFINITE));
    EXPECT_TRUE(m_manage.WaitTask(77, INFINITE));
    EXPECT_FALSE(m_manage.HasTask(77));
    m_manage.StopTask(77);
    EXPECT_TRUE(m_manage.TerminateTask(77));
}

TEST_F(ThreadPoolTest, RunningTaskIsNotReportedFinishedUntilItReturns)
{
    m_manage.Init(2);
    CGateTask task;
    UINT id = m_manage.Run(&task);
    // With a zero timeout this may run before the task has begun. Both a task about to start and a
    // running one must be reported as unfinished.
    EXPECT_FALSE(m_manage.WaitTask(id, 0));
    ASSERT_TRUE(task.WaitStarted());
    EXPECT_FALSE(m_manage.WaitTask(id, 10));

    EXPECT_TRUE(m_manage.TerminateTask(id));  // its Stop releases it
    EXPECT_EQ(1, task.m_nStops.load());
    EXPECT_TRUE(task.m_bReturned.load());
    EXPECT_FALSE(m_manage.HasTask(id));
}

TEST_F(ThreadPoolTest, TerminateAllStopsRunningTasksAndWaitsForThem)
{
    m_manage.Init(2);
    CGateTask first, second;
    m_manage.Run(&first);
    m_manage.Run(&second);
    // Only the first task is known to be running. The gate is a manual-reset event, so if the
    // second one starts after its Stop it still passes straight through.
    ASSERT_TRUE(first.WaitStarted());

    m_manage.TerminateAll();

    EXPECT_EQ(1, first.m_nStops.load());
    EXPECT_EQ(1, second.m_nStops.load());
    EXPECT_TRUE(first.m_bReturned.load());
    EXPECT_EQ((Counts{0, 0, 0}), WorkerCounts());
    EXPECT_THAT(m_log.Texts(), Contains("CTraceStack In, CThreadPool::TerminateAll : (null)"));
}

// Jobs stuck inside a call that their Stop cannot end (the engine's): the end of all workers
// waits for them together within its bound, leaves them and logs each; they end on their own.
TEST_F(ThreadPoolTest, TerminateAllLeavesJobsThatDoNotReturnWithinItsBound)
{
    class CStuckTask : public CGateTask {
    public:
        // Reports success without opening the gate or counting the call, so only Release can end
        // the job.
        BOOL Stop() override { return TRUE; }
    };
    m_manage.Init(2);
    CStuckTask first, second;
    const UINT idFirst = m_manage.Run(&first);
    const UINT idSecond = m_manage.Run(&second);
    ASSERT_TRUE(first.WaitStarted());
    ASSERT_TRUE(second.WaitStarted());

    // The result is the number of workers left behind. Two tasks on an initial pool of two make
    // three workers, of which two are stuck.
    EXPECT_EQ(2, m_manage.TerminateAll(1000));  // the idle third worker ends
    EXPECT_EQ((Counts{0, 0, 0}), WorkerCounts());
    EXPECT_EQ(2u, CountLines("exit: a worker of the thread pool is still inside a call: left"));
    EXPECT_FALSE(first.m_bReturned.load());

    first.Release();
    second.Release();
    // The ids must still work after the workers were left. Both tasks live on this stack, so their
    // jobs have to be out of them before the test returns.
    EXPECT_TRUE(m_manage.WaitTask(idFirst, threadtest::kMustHappenMs));
    EXPECT_TRUE(m_manage.WaitTask(idSecond, threadtest::kMustHappenMs));
    EXPECT_TRUE(first.m_bReturned.load());
    EXPECT_EQ(0, m_manage.TerminateAll(0));
}

// Queued tasks never run after the end of all workers; nobody waits for them forever, and the
// auto-delete ones are freed with the pool.
TEST_F(ThreadPoolTest, QueuedTasksAtTheEndAreLetGoAndFreedWithThePool)
{
    std::atomic<int> destroyed(0);
    // A manager of its own lets the test destroy the pool while the tasks and the counter still
    // exist.
    auto manage = std::make_unique<CThreadManage>();
    manage->Init(2);
    std::vector<std::unique_ptr<CGateTask>> tasks;
    for (int i = 0; i < 30; ++i) {
        tasks.push_back(std::make_unique<CGateTask>());
        manage->Run(tasks.back().get());
    }
    // With auto-delete on, the pool owns this task once Run accepts it; the next one stays the
    // test's. All 30 workers are busy, so both are queued.
    CGateTask* pOwned = new CGateTask(TRUE, &destroyed);
    CGateTask kept(FALSE, &destroyed);
    UINT idOwned = manage->Run(pOwned);
    UINT idKept = manage->Run(&kept);

    manage->TerminateAll();

    EXPECT_TRUE(manage->WaitTask(idOwned, INFINITE));
    EXPECT_TRUE(manage->WaitTask(idKept, INFINITE));
    EXPECT_EQ(0, kept.m_nRuns.load());
    for (auto& task : tasks)
        EXPECT_EQ(1, task->m_nStops.load());
    manage.reset();
    // Only the auto-delete task may be counted here. The other adds itself when the test's scope
    // ends, after this check.
    EXPECT_EQ(1, destroyed.load());
}

TEST_F(ThreadPoolTest, MisuseIsLoggedAndGoesOn)
{
    int nRan = 0;
    // Before Init there is no pool, so both kinds of submission return 0 and log one line each.
    EXPECT_EQ(0u, m_manage.RunFunc([](LPVOID p) { ++*static_cast<int*>(p); }, &nRan, nullptr, nullptr));
    CGateTask unused;
    EXPECT_EQ(0u, m_manage.Run(&unused));
    EXPECT_EQ(2u, CountLines("*ASSERT*: m_pThreadPool"));

    // 31 is outside 1 to 30 and is cut to 30 after logging. The second Init is logged and ignored,
    // so the pool keeps 30 workers instead of going to 2.
    m_manage.Init(31);
    m_manage.Init(2);
    EXPECT_EQ((Counts{30, 30, 0}), WorkerCounts());
    EXPECT_EQ(0u, m_manage.Run(nullptr));
    // Unlike a null task, a null function is still accepted and gets an id; its task runs without
    // doing anything. The log is read after the wait, when that run is over.
    UINT id = m_manage.RunFunc(nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(0u, id);
    EXPECT_TRUE(m_manage.WaitTask(id, INFINITE));
    EXPECT_EQ(0, nRan);

    EXPECT_EQ(1u, CountLines("*ASSERT*: initnum > 0 && initnum <= 30"));
    EXPECT_EQ(1u, CountLines("*ASSERT*: !m_pThreadPool"));
    EXPECT_EQ(1u, CountLines("*ASSERT*: pThreadTask"));
    EXPECT_EQ(1u, CountLines("*ASSERT*: lpfnRun"));
    EXPECT_EQ(1u, CountLines("*ASSERT*: m_pfnRun"));
}

std::atomic<int> g_nThreadsAllowed;
HANDLE AllowSomeThreads(LPTHREAD_START_ROUTINE pfnStart, LPVOID pParam, DWORD dwFlags, DWORD* pdwThreadId)
{
    // Counts down the threads that may still be created. With 1, the first call reaches 0 and
    // creates one, the second reaches -1 and fails. Each test must set the number before Init.
    if (--g_nThreadsAllowed < 0)
        return nullptr;
    return CreateThread(nullptr, 0, pfnStart, pParam, dwFlags, pdwThreadId);
}

TEST_F(ThreadPoolTest, TaskNoWorkerCanEverTakeIsRefusedAndStaysTheCallers)
{
    g_nThreadsAllowed = 0;
    m_manage.Init(2, AllowSomeThreads);
    // One line for each of the two workers that failed. The text is INVALID_HANDLE_VALUE as the
    // Windows headers expand it, since the logged condition is spelled after macro expansion.
    EXPECT_EQ(2u, CountLines("*ASSERT*: ((HANDLE)(LONG_PTR)-1) != m_hWorkThread"));
    EXPECT_EQ((Counts{0, 0, 0}), WorkerCounts());

    int nCalls = 0;
    auto count = [](LPVOID p) { ++*static_cast<int*>(p); };
    EXPECT_EQ(0u, m_manage.RunFunc(count, &nCalls, count, &nCalls));
    std::atomic<int> destroyed(0);
    CGateTask task(TRUE, &destroyed);
    EXPECT_EQ(0u, m_manage.Run(&task));
    // A refused task must not be deleted even though it asks for auto-delete: it lives on this
    // stack. The check comes before its own destructor counts.
    EXPECT_EQ(0, destroyed.load());
    EXPECT_EQ(0, nCalls);
    EXPECT_EQ(0, task.m_nRuns.load());
}

TEST_F(ThreadPoolTest, TaskWaitsForABusyWorkerWhenNoNewOneCanBeStarted)
{
    g_nThreadsAllowed = 1;
    m_manage.Init(2, AllowSomeThreads);
    EXPECT_EQ((Counts{1, 1, 0}), WorkerCounts());
    CGateTask first, second;
    UINT idFirst = m_manage.Run(&first);
    UINT idSecond = m_manage.Run(&second);
    // In contrast to a pool without workers, one busy worker is enough to accept the task, since
    // it can take it later. The task is queued although far fewer than 30 are busy.
    EXPECT_NE(0u, idSecond);
    EXPECT_EQ(0, second.m_nRuns.load());

    first.Release();
    ASSERT_TRUE(second.WaitStarted());
    second.Release();
    EXPECT_TRUE(m_manage.WaitTask(idFirst, INFINITE));
    EXPECT_TRUE(m_manage.WaitTask(idSecond, INFINITE));
    EXPECT_EQ((Counts{1, 1, 0}), WorkerCounts());
}

// 8 threads submit 100 tasks each; every task waits at one gate. With bOpenEarly the gate opens
// while submissions go on, so workers finish and take queued tasks while others are submitted.
// Returns the tasks' ids after every one has finished.
struct ManySubmitters {
    static constexpr int kThreads = 8;
    static constexpr int kPerThread = 100;
    static constexpr int kTasks = kThreads * kPerThread;
    struct Slot {
        HANDLE hGate = nullptr;
        std::atomic<int> runs{0};
    };

    CEvent gate;
    // A slot holds an atomic and cannot be copied or moved, so the vector gets its full size at
    // once. The tasks also keep pointers into it.
    std::vector<Slot> slots{kTasks};
    // The parentheses matter: braces around kTasks would make a single element with the value 800.
    std::vector<UINT> ids = std::vector<UINT>(kTasks);

    void Submit(CThreadManage& manage, bool bOpenEarly)
    {
        std::atomic<int> submitted(0);
        std::vector<std::thread> submitters;
        for (int t = 0; t < kThreads; ++t) {
            submitters.emplace_back([&, t] {
                // Each thread writes only its own range, for example thread 2 the slots 200 to
                // 299, so slots and ids need no lock.
                for (int i = t * kPerThread; i < (t + 1) * kPerThread; ++i) {
                    // Has to be set before RunFunc, because a worker may read it before that call
                    // returns.
                    slots[i].hGate = gate.Get();
                    ids[i] = manage.RunFunc(
                        [](LPVOID p) {
                            Slot* pSlot = static_cast<Slot*>(p);
                            WaitForSingleObject(pSlot->hGate, INFINITE);
                            ++pSlot->runs;
                        },
                        &slots[i], nullptr, nullptr);
                    // The atomic count lets exactly one thread see 200, a quarter of the 800, and
                    // open the gate.
                    if (bOpenEarly && ++submitted == kTasks / 4)
                        gate.Set();
                }
            });
        }
        for (std::thread& submitter : submitters)
            submitter.join();
    }

    void ExpectEachRanOnce(CThreadManage& manage)
    {
        // Needed when Submit left the gate closed, and without effect when it is already open.
        gate.Set();
        for (UINT id : ids)
            EXPECT_TRUE(manage.WaitTask(id, INFINITE));
        std::set<UINT> unique(ids.begin(), ids.end());
        // 800 different ids without a 0 show that no submission was refused and no id was given
        // twice.
        EXPECT_EQ(static_cast<size_t>(kTasks), unique.size());
        EXPECT_EQ(0u, unique.count(0));
        for (int i = 0; i < kTasks; ++i)
            EXPECT_EQ(1, slots[i].runs.load()) << "task " << i;
    }
};

TEST_F(ThreadPoolTest, ManySubmittersFillThePoolAndTheQueueAndEveryTaskRunsOnce)
{
    m_manage.Init(2);
    ManySubmitters many;
    many.Submit(m_manage, false);
    // With the gate still closed nothing can finish, so 30 tasks hold all workers and the other
    // 770 were each logged as queued.
    EXPECT_EQ(30, WorkerCounts().busy);
    EXPECT_EQ(static_cast<size_t>(ManySubmitters::kTasks - 30), CountLines("*ASSERT*: 0"));
    many.ExpectEachRanOnce(m_manage);
    EXPECT_EQ(0, WorkerCounts().busy);
}

TEST_F(ThreadPoolTest, TasksFinishingWhileOthersAreSubmittedAreNeitherLostNorRepeated)
{
    m_manage.Init(2);
    ManySubmitters many;
    many.Submit(m_manage, true);
    many.ExpectEachRanOnce(m_manage);
    // How many workers remain depends on timing, so the test only requires that all of them are
    // idle.
    Counts counts = WorkerCounts();
    EXPECT_EQ(0, counts.busy);
    EXPECT_EQ(counts.all, counts.idle);
}

}  // namespace
