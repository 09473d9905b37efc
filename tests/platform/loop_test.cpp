// The message loop and the application module of the ATL/WTL layer. Every loop runs on a thread
// of its own, so that its queue holds only what the test puts there.
#include <atlapp.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Log = std::vector<std::string>;

constexpr UINT kMsgStep = WM_APP + 1;

// Runs fn on a new thread and waits for it.
void OnOwnThread(const std::function<void()>& fn)
{
    // Waiting for the thread lets fn use the caller's locals by reference and lets the caller read
    // the log afterwards without a lock.
    std::thread thread(fn);
    thread.join();
}

// A message-only window that writes the messages it gets into a log.
class LogWindow : public ATL::CWindowImpl<LogWindow> {
public:
    // The log is held by reference and must outlive the window.
    explicit LogWindow(Log& log) : m_log(log) {}
    BEGIN_MSG_MAP(LogWindow)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnAny)
        MESSAGE_HANDLER(WM_NCMOUSEMOVE, OnAny)
        MESSAGE_HANDLER(WM_PAINT, OnAny)
        MESSAGE_HANDLER(0x0118, OnAny)
        MESSAGE_RANGE_HANDLER(WM_APP, WM_APP + 100, OnAny)
    END_MSG_MAP()
    LRESULT OnAny(UINT uMsg, WPARAM, LPARAM, BOOL&)
    {
        // Logged by number: WM_MOUSEMOVE, 0x0200, becomes "msg 512".
        m_log.push_back("msg " + std::to_string(uMsg));
        // Nothing needs validating for WM_PAINT: it is posted by the test and not raised by an
        // invalid area.
        return 0;
    }

private:
    Log& m_log;
};

class IdleScript : public WTL::CIdleHandler {
public:
    IdleScript(Log& log, std::function<void(int)> step) : m_log(log), m_step(std::move(step)) {}
    BOOL OnIdle() override
    {
        m_log.push_back("idle");
        // The step gets the number of the call, counted from 0, so a script can act differently
        // each time.
        m_step(m_calls++);
        return FALSE;
    }

private:
    Log& m_log;
    std::function<void(int)> m_step;
    int m_calls = 0;
};

std::string Msg(UINT uMsg) { return "msg " + std::to_string(uMsg); }

// Runs body on a thread of its own that has a LogWindow.
void WithLogWindow(Log& log, const std::function<void(LogWindow&)>& body)
{
    OnOwnThread([&] {
        // Created on the thread that runs the body: window messages go to the queue of the
        // creating thread, and only that thread may destroy the window.
        LogWindow window(log);
        ASSERT_NE(window.Create(HWND_MESSAGE), nullptr);
        body(window);
        window.DestroyWindow();
    });
}

TEST(MessageLoop, IdleRunsWhenTheQueueEmptiesAgainAfterMessagesThatCount)
{
    Log log;
    int result = -1;
    WithLogWindow(log, [&](LogWindow& window) {
        WTL::CMessageLoop loop;
        // Call 0 comes before the first message, while the queue is still empty, and fills it.
        // Call 1 comes once those five messages are handled, and ends the loop. If no message
        // re-armed idle processing, call 1 would never come and Run would wait forever.
        IdleScript idle(log, [&](int call) {
            if (call == 0) {
                // None of these re-arms idle processing; the step message does.
                for (UINT uMsg : {UINT{WM_MOUSEMOVE}, UINT{WM_NCMOUSEMOVE}, UINT{WM_PAINT}, UINT{0x0118}})
                    window.PostMessage(uMsg);
                window.PostMessage(kMsgStep);
            } else {
                ::PostQuitMessage(17);
            }
        });
        loop.AddIdleHandler(&idle);
        result = loop.Run();
    });
    EXPECT_EQ(result, 17);
    EXPECT_EQ(log, (Log{"idle", Msg(WM_MOUSEMOVE), Msg(WM_NCMOUSEMOVE), Msg(WM_PAINT), Msg(0x0118), Msg(kMsgStep),
                        "idle"}));
}

class ScriptFilter : public WTL::CMessageFilter {
public:
    ScriptFilter(const char* name, Log& log, UINT takes, std::function<void(UINT)> onCall = {})
        : m_name(name), m_log(log), m_takes(takes), m_onCall(std::move(onCall))
    {
    }
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        // Messages below WM_APP pass unlogged, so what the system posts cannot disturb the
        // expected log.
        if (pMsg->message < WM_APP)
            return FALSE;
        m_log.push_back(m_name + " " + std::to_string(pMsg->message - WM_APP));
        if (m_onCall)
            m_onCall(pMsg->message);
        // The callback has already run by now, so it can change the loop's filter list even for a
        // message that nobody takes. A takes value of 0 matches nothing, because lower messages
        // returned above.
        return pMsg->message == m_takes;
    }

private:
    std::string m_name;
    Log& m_log;
    UINT m_takes;
    std::function<void(UINT)> m_onCall;
};

TEST(MessageLoop, FiltersSeeMessagesNewestFirstUntilOneTakesIt)
{
    Log log;
    int result = -1;
    WithLogWindow(log, [&](LogWindow& window) {
        WTL::CMessageLoop loop;
        ScriptFilter older("older", log, WM_APP + 1);
        // Drops the older filter while the loop is calling filters: it is not called after that.
        ScriptFilter remover("remover", log, 0, [&](UINT) {
            // True for message 4 alone. At message 5 the older filter is gone and nothing more is
            // logged.
            if (loop.RemoveMessageFilter(&older))
                log.push_back("older removed");
        });
        // Adds the remover while the loop is calling filters: it joins from the next message on.
        ScriptFilter newer("newer", log, WM_APP + 2, [&](UINT uMsg) {
            if (uMsg == WM_APP + 3)
                loop.AddMessageFilter(&remover);
        });
        EXPECT_TRUE(loop.AddMessageFilter(&older));
        EXPECT_TRUE(loop.AddMessageFilter(&newer));
        EXPECT_FALSE(loop.AddMessageFilter(&newer)) << "already there";
        EXPECT_FALSE(loop.AddMessageFilter(nullptr));

        // Posted before Run starts. WM_QUIT is handed out after the posted messages, so all five
        // are processed first.
        for (UINT i = 1; i <= 5; ++i)
            window.PostMessage(WM_APP + i);
        ::PostQuitMessage(0);
        result = loop.Run();
        EXPECT_FALSE(loop.RemoveMessageFilter(&older)) << "already gone";
        EXPECT_TRUE(loop.RemoveMessageFilter(&newer));
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(log, (Log{"newer 1", "older 1",                                      // the older one takes it
                        "newer 2",                                                 // the newer one takes it
                        "newer 3", "older 3", Msg(WM_APP + 3),                     // nobody: dispatched
                        "remover 4", "older removed", "newer 4", Msg(WM_APP + 4),  //
                        "remover 5", "newer 5", Msg(WM_APP + 5)}));
}

TEST(MessageLoop, EveryIdleHandlerRunsOncePerIdlePeriod)
{
    Log log;
    OnOwnThread([&] {
        WTL::CMessageLoop loop;
        IdleScript first(log, [](int) {});
        // Both handlers return FALSE, which must not keep the next one from its turn. The quit
        // posted here ends the loop before a second idle period.
        IdleScript second(log, [](int) { ::PostQuitMessage(3); });
        EXPECT_TRUE(loop.AddIdleHandler(&first));
        EXPECT_TRUE(loop.AddIdleHandler(&second));
        EXPECT_FALSE(loop.AddIdleHandler(&second));
        EXPECT_EQ(loop.Run(), 3);
        EXPECT_TRUE(loop.RemoveIdleHandler(&first));
        EXPECT_FALSE(loop.RemoveIdleHandler(&first));
    });
    EXPECT_EQ(log, (Log{"idle", "idle"}));
}

TEST(AppModule, KeepsOneMessageLoopPerThread)
{
    WTL::CAppModule module;
    ASSERT_EQ(module.Init(nullptr, ::GetModuleHandleW(NULL)), S_OK);
    EXPECT_EQ(module.GetResourceInstance(), ::GetModuleHandleW(NULL));
    EXPECT_EQ(module.m_dwMainThreadID, ::GetCurrentThreadId());

    WTL::CMessageLoop mainLoop;
    WTL::CMessageLoop otherLoop;
    EXPECT_EQ(module.GetMessageLoop(), nullptr);
    EXPECT_TRUE(module.AddMessageLoop(&mainLoop));
    // Refused although otherLoop is a different object: the slot belongs to the thread. The same
    // loop is accepted from the other thread below.
    EXPECT_FALSE(module.AddMessageLoop(&otherLoop)) << "this thread has one";
    EXPECT_EQ(module.GetMessageLoop(), &mainLoop);

    DWORD otherThread = 0;
    OnOwnThread([&] {
        otherThread = ::GetCurrentThreadId();
        EXPECT_EQ(module.GetMessageLoop(), nullptr);
        EXPECT_TRUE(module.AddMessageLoop(&otherLoop));
        EXPECT_EQ(module.GetMessageLoop(), &otherLoop);
    });
    // The entry stays after its thread has ended, since that thread never removed it.
    EXPECT_EQ(module.GetMessageLoop(otherThread), &otherLoop);
    EXPECT_EQ(module.GetMessageLoop(), &mainLoop);

    // Removes the calling thread's loop alone; the other entry stays until Term.
    EXPECT_TRUE(module.RemoveMessageLoop());
    EXPECT_FALSE(module.RemoveMessageLoop());
    EXPECT_EQ(module.GetMessageLoop(), nullptr);
    module.Term();
    EXPECT_EQ(module.GetMessageLoop(otherThread), nullptr);
}

}  // namespace
