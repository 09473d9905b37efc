#include "startup.h"

#include "appcoretest.h"
#include "pipetestserver.h"

#include <thread>
#include <vector>

using appcoretest::AppCoreTest;
using appcoretest::FakeInstance;
using appcoretest::Utf8;

namespace {

constexpr int kLoginFails = -1;  // "userhaslogined" answers E_FAIL

// The first instance's pipe: "userhaslogined" answers nLogin (or fails), everything else S_OK.
rpctest::Script FirstInstance(int nLogin)
{
    // Captures nLogin by value, since the script runs after FirstInstance has returned.
    return [nLogin](rpctest::CServerSession& session) {
        if (!session.ReadRequest())
            return;
        if (session.Request().methodPath == L"/synccenter/userhaslogined" && nLogin == kLoginFails) {
            session.Reply(E_FAIL);
        } else if (session.Request().methodPath == L"/synccenter/userhaslogined") {
            CParamStream values;
            values.PushInt(nLogin);
            session.Reply(S_OK, values);
        } else {
            session.Reply(S_OK);
        }
    };
}

// What arrived, in order: "?" for "userhaslogined", the switch for "DoCmdLineOption".
std::string Arrived(const rpctest::CScriptedPipeServer& server)
{
    std::string text;
    for (const rpctest::ReceivedRequest& request : server.Requests()) {
        if (request.methodPath == L"/synccenter/userhaslogined") {
            text += "?";
            continue;
        }
        // Loads the raw parameter bytes into a fresh stream, so they can be popped in wire order:
        // the integer, then the switch.
        CParamStream params;
        params.PushBuffer(request.params.data(), static_cast<int>(request.params.size()));
        int nOne = 0;
        CString strSwitch;
        params.PopInt(nOne).PopString(strSwitch);
        // A first value other than 1 puts "<bad>" into the text, so the comparison with the
        // expected string fails.
        text += (nOne == 1 ? "" : "<bad>") + Utf8(strSwitch.GetString()) + " ";
    }
    return text;
}

class StartupTest : public AppCoreTest {};

TEST_F(StartupTest, SecondInstanceForwardsByTheTable)
{
    // "-autobind" suppresses "-ShowTray", and "-Open" goes out only after the answer 1: "-autobind
    // -Open" with login 1 gives "?-Open ". "-Login" is the reverse and needs the answer 0. "-Open
    // -Login" with login 0 gives only the question, so "-Open" is decided first and "-Login" does
    // not step in.
    struct Case {
        const wchar_t* cmdLine;
        int nLogin;
        const char* arrived;
    } cases[] = {
        {L"", 0, "-ShowTray -LoginOpen "},
        {L"-autobind", 0, "-LoginOpen "},
        {L"-LoginOpen", 1, "-ShowTray -LoginOpen "},
        {L"-Open", 1, "-ShowTray ?-Open "},
        {L"-open", 1, "-ShowTray ?-Open "},
        {L"-Open", 0, "-ShowTray ?"},
        {L"-Open", kLoginFails, "-ShowTray ?"},
        {L"-autobind -Open", 1, "?-Open "},
        {L"-Register", 0, "-ShowTray ?-Register "},
        {L"-Login -Register", 0, "-ShowTray ?-Login "},
        {L"-Login", 1, "-ShowTray ?"},
        {L"-Open -Login", 0, "-ShowTray ?"},
    };
    for (const Case& c : cases) {
        // A new server for each case, so Arrived sees no requests from the case before.
        rpctest::CScriptedPipeServer server(m_strPipeName, FirstInstance(c.nLogin));
        CCommandLineOption cmd;
        cmd.Parse(c.cmdLine);
        _ForwardToFirstInstance(cmd);
        EXPECT_EQ(c.arrived, Arrived(server)) << Utf8(c.cmdLine) << " login " << c.nLogin;
    }
}

// A login question that fails is logged where it failed (the pipe client, the stream), once.
TEST_F(StartupTest, AFailedLoginQuestionIsLoggedOnceWhereItFailed)
{
    const struct {
        const char* name;
        rpctest::Script script;
        const char* line;
    } cases[] = {
        {"the call fails", FirstInstance(kLoginFails),
         "ERROR_CHECK_COM hr = 80004005: ClientCall(GetSyncCenterPipeName(), strPath, stream)"},
        {"the reply lacks the flag", rpctest::ReplyWith(S_OK), "*ASSERT*: !L\"CParamStream::PopBuffer Outof Params!\""},
    };
    for (const auto& c : cases) {
        rpctest::CScriptedPipeServer server(m_strPipeName, c.script);
        CCommandLineOption cmd;
        // With "-autobind" there is no "-ShowTray", which leaves the login question as the only
        // request.
        cmd.Parse(L"-autobind -Open");
        logtest::CapturedLog log;
        _ForwardToFirstInstance(cmd);
        std::vector<std::string> checks;
        for (const std::string& text : log.Texts()) {
            // 11 is the length of "CTraceStack"; entries with that prefix are left out of the
            // count.
            if (text.compare(0, 11, "CTraceStack") != 0)
                checks.push_back(text);
        }
        // Comparing whole vectors checks the text and the count together: a second report further
        // up would fail here.
        EXPECT_EQ(std::vector<std::string>{c.line}, checks) << c.name;
        EXPECT_EQ("?", Arrived(server)) << c.name;
    }
}

TEST_F(StartupTest, TheSecondCreationOfTheMutexIsASecondInstance)
{
    // Starts as TRUE, so the FALSE below proves that the call wrote it.
    BOOL bSecond = TRUE;
    HANDLE hFirst = _CreateInstanceMutex(&bSecond);
    ASSERT_NE(nullptr, hFirst);
    EXPECT_FALSE(bSecond);
    // hFirst must still be open here: a named mutex disappears with its last handle, and this call
    // would then create a new one.
    HANDLE hAgain = _CreateInstanceMutex(&bSecond);
    EXPECT_TRUE(bSecond);
    CloseHandle(hAgain);
    CloseHandle(hFirst);
}

// Another thread holds the instance mutex until the object goes.
class HeldMutex {
public:
    explicit HeldMutex(const std::wstring& strName)
        : m_hRelease(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_hHeld(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        // A mutex can be taken again by the thread that owns it, so the test's own thread could
        // not block itself. TRUE gives ownership only if this call creates the mutex, so the name
        // must not exist yet.
        m_thread = std::thread([this, strName] {
            HANDLE hMutex = CreateMutexW(nullptr, TRUE, strName.c_str());
            SetEvent(m_hHeld);
            WaitForSingleObject(m_hRelease, INFINITE);
            ReleaseMutex(hMutex);
            CloseHandle(hMutex);
        });
        // Returns only once the thread has made its CreateMutexW call, so the code under test
        // cannot get there first.
        WaitForSingleObject(m_hHeld, INFINITE);
    }
    ~HeldMutex()
    {
        // The thread has to be released and joined before the events are closed, because it waits
        // on m_hRelease.
        SetEvent(m_hRelease);
        m_thread.join();
        CloseHandle(m_hRelease);
        CloseHandle(m_hHeld);
    }

private:
    HANDLE m_hRelease;
    HANDLE m_hHeld;
    std::thread m_thread;
};

class RestartTest : public AppCoreTest {
protected:
    RestartTest()
    {
        // The settings outlive the fixture, so they are saved before the changes and put back by
        // the destructor.
        m_saved = StartupSettings();
        StartupSettings().dwRestartWaitMs = 0;  // the old instance "does not end in time"
        // Long enough for an obedient instance to close by itself; the termination test sets it to
        // 0.
        StartupSettings().dwExitGraceMs = 30000;
        StartupSettings().strImageName = L"velta_restart.exe";
    }
    ~RestartTest() override { StartupSettings() = m_saved; }

    void Restart(DWORD dwProcessId)
    {
        CCommandLineOption cmd;
        cmd.Parse((L"-Restart " + std::to_wstring(dwProcessId)).c_str());
        _WaitForOldInstance(cmd);
    }

    CStartupSettings m_saved;
};

TEST_F(RestartTest, AnOldInstanceThatDoesNotEndIsAskedToExit)
{
    FakeInstance old(m_temp, L"velta_restart.exe", FakeInstance::kObey);
    ASSERT_TRUE(old.Started());
    {
        HeldMutex held(m_strMutexName);
        Restart(old.Id());
    }
    // The exit code tells the two endings apart: a terminated instance ends with 0, as the next
    // test expects.
    EXPECT_EQ(FakeInstance::kObeyExitCode, old.EndedWith());  // it closed itself
    EXPECT_TRUE(appcoretest::LogHas(m_log, "*ASSERT*: !_CTraceStack::FormatArgs(L\""));
}

TEST_F(RestartTest, OneThatIgnoresTheRequestIsTerminatedAndGoneBeforeTheStartGoesOn)
{
    StartupSettings().dwExitGraceMs = 0;
    // The upper-case file name also shows that the image name is compared without regard to case.
    FakeInstance old(m_temp, L"VELTA_RESTART.EXE", FakeInstance::kIgnore);
    ASSERT_TRUE(old.Started());
    HeldMutex held(m_strMutexName);
    Restart(old.Id());
    EXPECT_EQ(0u, old.EndedWith());
}

TEST_F(RestartTest, AProcessThatIsNotAnInstanceIsLeftAlone)
{
    // Its path contains the program's name, but its file name differs.
    FakeInstance other(m_temp, L"my_velta_restart.exe", FakeInstance::kObey);
    ASSERT_TRUE(other.Started());
    {
        HeldMutex held(m_strMutexName);
        Restart(other.Id());
        // The test's own process has another file name too; reaching the next line shows that it
        // was spared.
        Restart(GetCurrentProcessId());
    }
    EXPECT_TRUE(other.Running());
}

TEST_F(RestartTest, NoMutexNoWaitAndNothingEnded)
{
    // Nobody holds the mutex here, so Restart must return at once; if it waited for the running
    // process, the test would hang.
    StartupSettings().dwRestartWaitMs = INFINITE;
    FakeInstance old(m_temp, L"velta_restart.exe", FakeInstance::kObey);
    ASSERT_TRUE(old.Started());
    Restart(old.Id());
    EXPECT_TRUE(old.Running());
    EXPECT_FALSE(appcoretest::LogHas(m_log, "*ASSERT*: !_CTraceStack::FormatArgs(L\""));
}

}  // namespace
