// The engine's two threads against the stand-in engine: which export and adapter call runs on
// which thread and in which order, the init result that skips the login, a failing update and a
// failing init, and an exit that the engine starts from the try-login thread itself.
#include "enginesession.h"
#include "loglines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

// The engine's threads reach the application object; the test waits for that with a bound, so
// a gateway that never gets there fails instead of hanging.
constexpr DWORD kWaitMs = 60000;

// Export and adapter records in the order written.
std::vector<Json::Value> EngineCalls(const EngineSession& session)
{
    std::vector<Json::Value> calls;
    for (const Json::Value& record : session.Calls())
        if (record["kind"] == "export" || record["kind"] == "adapter")
            calls.push_back(record);
    return calls;
}

std::vector<std::string> NamesOf(const std::vector<Json::Value>& calls)
{
    std::vector<std::string> names;
    for (const Json::Value& record : calls)
        names.push_back(record["name"].asString());
    return names;
}

Json::UInt Tid(const std::vector<Json::Value>& calls, const char* szName)
{
    for (const Json::Value& record : calls)
        if (record["name"] == szName)
            return record["tid"].asUInt();
    return 0;
}

bool HasLine(const logtest::CapturedLog& log, const std::string& line)
{
    std::vector<std::string> texts = LogLines(log, 0, TraceLines::Keep);
    return std::find(texts.begin(), texts.end(), line) != texts.end();
}

const char kNotifyAfterTryLogin[] = R"({"tryLogin": {"appCalls": [{"call": "PostMainWndNotify"}]}})";

TEST(GatewayLifecycle, InitThreadThenMainWindowThenTryLoginThread)
{
    EngineSession session(kNotifyAfterTryLogin);

    ASSERT_EQ(S_OK, session.Bind());
    EXPECT_EQ(1, session.Gateway().IsInited());
    ASSERT_EQ(S_OK, session.Gateway().StartTryLogin());
    ASSERT_TRUE(session.App().WaitForCalls(1, kWaitMs));  // TryLogin's call on the application object
    // A second SetMainWnd finds the init thread waited for and calls the engine at once.
    EXPECT_EQ(S_OK, session.Gateway().SetMainWnd(EngineSession::MainWnd()));
    EXPECT_EQ(S_OK, session.Gateway().UnInit());

    std::vector<Json::Value> calls = EngineCalls(session);
    EXPECT_EQ((std::vector<std::string>{"InitZorna", "SetShellApp", "SetMainWnd", "UpdateZorna", "TryLogin",
                                        "SetMainWnd", "UnInitZorna"}),
              NamesOf(calls));
    const Json::UInt mainTid = GetCurrentThreadId();
    // InitZorna and SetShellApp on the init thread; the window on the main thread, after them; the
    // update and the login on the try-login thread, after the main thread got past the init thread.
    EXPECT_EQ(Tid(calls, "InitZorna"), Tid(calls, "SetShellApp"));
    EXPECT_NE(mainTid, Tid(calls, "InitZorna"));
    EXPECT_EQ(mainTid, Tid(calls, "SetMainWnd"));
    EXPECT_EQ(Tid(calls, "UpdateZorna"), Tid(calls, "TryLogin"));
    EXPECT_NE(mainTid, Tid(calls, "TryLogin"));
    EXPECT_EQ(mainTid, Tid(calls, "UnInitZorna"));

    // The configuration folder and the whole command line, as the application core set them.
    std::string configPath = logtest::Utf8(session.ConfigPath().c_str());
    EXPECT_EQ(Args({configPath, "-AutoRun"}), calls[0]["args"]);
    EXPECT_EQ(Args({"-AutoRun"}), calls[4]["args"]);
}

TEST(GatewayLifecycle, InitAnsweringNoLoginUpdatesWithoutLogin)
{
    EngineSession session(
        R"({"init": {"hr": "0x80049001"}, "update": {"appCalls": [{"call": "PostMainWndNotify"}]}})");

    ASSERT_EQ(S_OK, session.Bind());
    EXPECT_EQ(1, session.Gateway().IsInited());
    ASSERT_EQ(S_OK, session.Gateway().StartTryLogin());
    ASSERT_TRUE(session.App().WaitForCalls(1, kWaitMs));  // UpdateZorna's
    EXPECT_EQ(S_OK, session.Gateway().UnInit());  // waits for the try-login thread

    EXPECT_EQ((std::vector<std::string>{"InitZorna", "SetShellApp", "SetMainWnd", "UpdateZorna", "UnInitZorna"}),
              NamesOf(EngineCalls(session)));
    EXPECT_EQ("0x00000000", EngineCalls(session)[3]["hr"].asString());
}

TEST(GatewayLifecycle, FailingUpdateSkipsTheLoginAndLogsAtTraceLevel)
{
    EngineSession session(
        R"({"update": {"hr": "E_FAIL", "appCalls": [{"call": "PostMainWndNotify"}]}})");

    ASSERT_EQ(S_OK, session.Bind());
    ASSERT_EQ(S_OK, session.Gateway().StartTryLogin());
    ASSERT_TRUE(session.App().WaitForCalls(1, kWaitMs));  // UpdateZorna's
    EXPECT_EQ(S_OK, session.Gateway().UnInit());

    EXPECT_EQ((std::vector<std::string>{"InitZorna", "SetShellApp", "SetMainWnd", "UpdateZorna", "UnInitZorna"}),
              NamesOf(EngineCalls(session)));
    EXPECT_TRUE(HasLine(session.Log(), "W ERROR_CHECK_COM hr = 80004005: hr"));  // Update's own line
    EXPECT_TRUE(HasLine(session.Log(), "T CHECK_COM hr = 80004005: hr"));        // the thread's
}

TEST(GatewayLifecycle, FailingInitLeavesTheEngineUnbound)
{
    EngineSession session(R"({"init": {"hr": "E_FAIL"}})");

    ASSERT_EQ(S_OK, session.Gateway().Init(&session.App()));
    EXPECT_EQ(E_FAIL, session.Gateway().SetMainWnd(EngineSession::MainWnd()));
    EXPECT_EQ(0, session.Gateway().IsInited());
    EXPECT_EQ(S_OK, session.Gateway().StartTryLogin());
    EXPECT_EQ(S_OK, session.Gateway().UnInit());

    EXPECT_EQ((std::vector<std::string>{"InitZorna", "UnInitZorna"}), NamesOf(EngineCalls(session)));
    const logtest::CapturedLog& log = session.Log();
    EXPECT_TRUE(HasLine(log, "W ERROR_CHECK_COM hr = 80004005: hr"));
    EXPECT_TRUE(HasLine(log, "E *ASSERT*: (((HRESULT)(hr)) >= 0)"));
    EXPECT_TRUE(HasLine(log, "W ERROR_CHECK_BOOL:m_spShellAdapter"));
    EXPECT_TRUE(HasLine(log, "W ERROR_CHECK_BOOL:pThis->IsInited()"));
    // Members that test IsInited fail; the others find no adapter.
    EXPECT_EQ(E_FAIL, session.Gateway().SnapshotSync(TRUE));
    EXPECT_EQ(E_FAIL, session.Gateway().PauseSync());
}

// An engine that ends the program from inside TryLogin: the application object's exit runs the
// gateway's UnInit on the try-login thread, which must not wait for itself.
TEST(GatewayLifecycle, ExitFromTheTryLoginThreadDoesNotWaitForItself)
{
    EngineSession session(R"({"tryLogin": {"appCalls": [{"call": "ExitApp"}]}})");
    HRESULT hrExit = E_PENDING;
    DWORD exitTid = 0;
    HANDLE hExitThread = nullptr;
    session.App().onExitApp = [&] {
        exitTid = GetCurrentThreadId();
        hExitThread = OpenThread(SYNCHRONIZE, FALSE, exitTid);
        hrExit = session.Gateway().UnInit();
        return hrExit;
    };

    ASSERT_EQ(S_OK, session.Bind());
    ASSERT_EQ(S_OK, session.Gateway().StartTryLogin());
    ASSERT_TRUE(session.App().WaitForCalls(1, kWaitMs));  // ExitApp, recorded once UnInit returned
    EXPECT_EQ(S_OK, hrExit);
    // The thread goes on to its end on its own; the gateway no longer holds its handle.
    ASSERT_TRUE(hExitThread);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hExitThread, kWaitMs));
    CloseHandle(hExitThread);

    std::vector<Json::Value> calls = EngineCalls(session);
    EXPECT_EQ(exitTid, Tid(calls, "TryLogin"));
    EXPECT_EQ(exitTid, Tid(calls, "UnInitZorna"));
}

// The end of the program while another thread of ours is inside the engine (the space figures
// held by the engine): the engine is not shut down under that call; once it has returned, it is.
TEST(GatewayLifecycle, TheEngineIsNotShutDownUnderACallStillInsideIt)
{
    const wchar_t kHold[] = L"TessalyTestHoldSpaceAtExit";
    HANDLE hRelease = CreateEventW(nullptr, TRUE, FALSE, kHold);
    ASSERT_TRUE(hRelease);
    EngineSession session(R"({"replies": {"GetSpaceInfo": {"holdEvent": "TessalyTestHoldSpaceAtExit", "total": "8", "used": "2"}}})");
    ASSERT_EQ(S_OK, session.Bind());
    HRESULT hrSpace = E_PENDING;
    std::thread worker([&] {
        CComBSTR bstrTotal, bstrUsed;
        hrSpace = session.Gateway().GetSpaceInfo(&bstrTotal, &bstrUsed);
    });
    bool bHeld = false;
    for (DWORD dwStart = GetTickCount(); !bHeld && GetTickCount() - dwStart < kWaitMs; Sleep(5))
        bHeld = !session.Calls("held").empty();
    ASSERT_TRUE(bHeld);

    session.Gateway().SetCallsEndWait(100);
    EXPECT_EQ(S_FALSE, session.Gateway().UnInit());
    EXPECT_EQ((std::vector<std::string>{"InitZorna", "SetShellApp", "SetMainWnd"}), NamesOf(EngineCalls(session)));
    EXPECT_TRUE(HasLine(session.Log(), "W UnInit: an engine call is still running, the engine is left"));

    SetEvent(hRelease);
    worker.join();
    CloseHandle(hRelease);
    EXPECT_EQ(S_OK, hrSpace);
    EXPECT_EQ(S_OK, session.Gateway().UnInit());
    EXPECT_EQ((std::vector<std::string>{"InitZorna", "SetShellApp", "SetMainWnd", "GetSpaceInfo", "UnInitZorna"}),
              NamesOf(EngineCalls(session)));
}

}  // namespace
