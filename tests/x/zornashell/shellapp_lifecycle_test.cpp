// The application object against the engine stand-in, from start to exit. The gateway and the
// exit flag belong to the process, so each run is a copy of this program of its own ("--run-app"):
// it starts the object as the entry point does, runs the message loop and ends with the loop's
// result; what the main window was asked is in the neighbour log.
#include "shellapp.h"

#include "appcoretest.h"
#include "commandlineoption.h"
#include "zornahelper/zornahelper.h"

#include <atlapp.h>

using appcoretest::Utf8;

namespace {

const wchar_t kRunSwitch[] = L"--run-app";
constexpr DWORD kBoundMs = 60000;  // a bound for what must happen, never a measure

class LifecycleTest : public ::testing::Test {
protected:
    LifecycleTest()
    {
        SetEnvironmentVariableW(L"VELTA_SCENARIO", (m_temp / L"scenario.json").c_str());
        SetEnvironmentVariableW(L"VELTA_CALLLOG", (m_temp / L"calls.log").c_str());
        SetEnvironmentVariableW(neighbours::kNeighbourLogVariable, (m_temp / L"records.log").c_str());
    }
    ~LifecycleTest() override
    {
        for (const wchar_t* szName : {L"VELTA_SCENARIO", L"VELTA_CALLLOG", neighbours::kNeighbourLogVariable})
            SetEnvironmentVariableW(szName, nullptr);
    }

    // Runs the application with the stand-in answering TryLogin with these calls on its thread.
    testsupport::ProcessResult Run(const std::string& appCalls, const wchar_t* szMode)
    {
        appcoretest::WriteTextFile(m_temp / L"scenario.json",
                                   "{\"pipe\": {\"name\": \"" + Utf8(testsupport::UniqueName(L"tessaly_test_pipe")) +
                                       "\"}, \"tryLogin\": {\"hr\": \"S_OK\", \"appCalls\": [" + appCalls + "]}}");
        return testsupport::RunProcess(L"\"" + testsupport::BinDir() + L"zornashell_app_test.exe\" " + kRunSwitch +
                                           L" " + m_user.Name() + L" \"" + (m_temp / L"Cfg") + L"\" " + szMode,
                                       kBoundMs);
    }
    std::string Records()
    {
        std::string text;
        for (const std::wstring& line : neighbours::ReadLogFile(m_temp / L"records.log"))
            text += Utf8(line.substr(line.find(L' ') + 1)) + ";";
        return text;
    }

    testsupport::UserKeyOverride m_user;
    testsupport::TempFolder m_temp;
};

// Two posted requests that share one member, then the end of the program, from the engine's
// try-login thread: the texts arrive intact, the shutdown runs on the main thread in order.
TEST_F(LifecycleTest, AnExitFromTheEngineThreadRunsOnTheMainThread)
{
    testsupport::ProcessResult result = Run(
        "{\"call\": \"ShowClearCacheDlg\", \"args\": [\"a\"]}, {\"call\": \"ShowRebindPathDlg\", \"args\": [\"b\"]},"
        "{\"call\": \"ExitApp\"}",
        L"-silent");
    ASSERT_TRUE(result.finished) << result.output;
    EXPECT_EQ(0u, result.exitCode) << result.output;
    EXPECT_EQ("CMainDlg::SetSilent;CMainDlg::CreateMainWindow;WM_MAIN_CLEARCACHE a;WM_MAIN_REBINDPATH b;"
              "CMainDlg::CloseAllWindows;CMainDlg::PrepareExit;CMainDlg::UnInit;CMainDlg::DestroyMainWindow;",
              Records());
    std::string calls = testsupport::ReadFileBytes(m_temp / L"calls.log");
    EXPECT_NE(std::string::npos, calls.find("\"SetMainWnd\"")) << calls;
    EXPECT_NE(std::string::npos, calls.find("\"UnInitZorna\"")) << calls;
}

// The engine's thread waits in a message it sent to the main window, and the main window ends the
// program while handling it: the engine's thread is answered first, so the shutdown (which waits
// for that thread) does not wait forever.
TEST_F(LifecycleTest, AnExitInsideAMessageTheEngineSentDoesNotWaitForever)
{
    testsupport::ProcessResult result = Run("{\"call\": \"ShowBindEmailDlg\"}", L"--exit-in-sent-message");
    ASSERT_TRUE(result.finished) << result.output;
    EXPECT_EQ(0u, result.exitCode) << result.output;
    EXPECT_EQ("CMainDlg::CreateMainWindow;WM_MAIN_BINDEMAIL (exit);CMainDlg::CloseAllWindows;CMainDlg::PrepareExit;"
              "CMainDlg::UnInit;CMainDlg::DestroyMainWindow;",
              Records());
    std::string calls = testsupport::ReadFileBytes(m_temp / L"calls.log");
    EXPECT_NE(std::string::npos, calls.find("0x80004004")) << calls;  // the answer the engine got
}

// The copy: argv[2] the test's registry key, argv[3] the configuration folder, argv[4] its mode.
int RunApp(int argc, wchar_t** argv)
{
    if (argc < 5 || !testsupport::RedirectUserKey(argv[2]))
        return 2;
    neighbours::TestBehaviour().bExitInSentMessage = wcscmp(argv[4], L"--exit-in-sent-message") == 0;
    g_CmdLineOption.Parse(argv[4]);
    CZornahelper::Instance().SetStartupInfo(argv[3], g_CmdLineOption.GetCmdLine());
    CComPtr<IShellApp> spApp;
    if (FAILED(CShellApp::CreateInstance(&spApp)) || FAILED(static_cast<CShellApp*>(spApp.p)->Init()))
        return 3;
    WTL::CMessageLoop loop;
    int nResult = loop.Run();
    // Once per process: a second request changes nothing.
    if (spApp->ExitApp() != S_OK || spApp->CheckMainWnd(nullptr) != E_FAIL)
        return 4;
    return nResult;
}

}  // namespace

int main(int argc, char** argv)
{
    return logtest::RunTestsOrChild(argc, argv, kRunSwitch, RunApp);
}
