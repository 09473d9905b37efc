// The application object against the engine stand-in, in a process of its own: the gateway and
// the exit flag are the process's, so this program holds one start and one exit.
#include "shellapp.h"

#include "appcoretest.h"
#include "commandlineoption.h"
#include "zornahelper/zornahelper.h"

#include <atlapp.h>

using appcoretest::Utf8;

namespace {

std::string Records()
{
    std::string text;
    for (const std::wstring& entry : neighbours::Entries())
        text += Utf8(entry) + ";";
    return text;
}

// The engine's try-login thread makes two posted requests that share one member and then ends the
// program: the texts arrive intact, and the shutdown runs on the main thread and ends its loop.
TEST(ShellAppLifecycleTest, EngineStartsAndAnExitFromItsThreadRunsOnTheMainThread)
{
    testsupport::UserKeyOverride user;
    testsupport::TempFolder temp;
    logtest::CapturedLog log;
    appcoretest::WriteTextFile(
        temp / L"scenario.json",
        "{\"pipe\": {\"name\": \"" + Utf8(testsupport::UniqueName(L"tessaly_test_pipe")) + "\"},"
        " \"tryLogin\": {\"hr\": \"S_OK\", \"login\": true, \"appCalls\": ["
        "  {\"call\": \"ShowClearCacheDlg\", \"args\": [\"a\"]},"
        "  {\"call\": \"ShowRebindPathDlg\", \"args\": [\"b\"]},"
        "  {\"call\": \"ExitApp\"}]}}");
    SetEnvironmentVariableW(L"VELTA_SCENARIO", (temp / L"scenario.json").c_str());
    SetEnvironmentVariableW(L"VELTA_CALLLOG", (temp / L"calls.log").c_str());
    g_CmdLineOption.Parse(L"-silent");
    CZornahelper::Instance().SetStartupInfo(temp.Path().c_str(), g_CmdLineOption.GetCmdLine());

    CComPtr<IShellApp> spApp;
    ASSERT_EQ(S_OK, CShellApp::CreateInstance(&spApp));
    ASSERT_EQ(S_OK, static_cast<CShellApp*>(spApp.p)->Init());
    WTL::CMessageLoop loop;
    EXPECT_EQ(0, loop.Run());  // ends when the main window is destroyed

    EXPECT_EQ("CMainDlg::SetSilent;CMainDlg::CreateMainWindow;WM_MAIN_CLEARCACHE a;WM_MAIN_REBINDPATH b;"
              "CMainDlg::CloseAllWindows;CMainDlg::PrepareExit;CMainDlg::UnInit;CMainDlg::DestroyMainWindow;",
              Records());
    std::string calls = testsupport::ReadFileBytes(temp / L"calls.log");
    EXPECT_NE(std::string::npos, calls.find("\"UnInitZorna\"")) << calls;
    EXPECT_NE(std::string::npos, calls.find("\"SetMainWnd\"")) << calls;

    neighbours::Clear();
    EXPECT_EQ(S_OK, spApp->ExitApp());  // once per process
    EXPECT_EQ("", Records());
    EXPECT_EQ(E_FAIL, spApp->CheckMainWnd(nullptr));
    spApp.Release();
    SetEnvironmentVariableW(L"VELTA_SCENARIO", nullptr);
    SetEnvironmentVariableW(L"VELTA_CALLLOG", nullptr);
}

}  // namespace
