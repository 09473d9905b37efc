/*
 * Calls the application object through its interface and compares what the main window was asked,
 * kept as neighbour entries, with one exact string. Posted requests appear there only after
 * PumpQueued has dispatched them, sent ones need a second thread while this one pumps, and direct
 * calls are recorded at once. Further tests cover logged failures, the autostart registry value
 * and the results without a window. The entries are shared state, so OpenMainWindow clears them
 * before the calls under test.
 */
#include "shellapp.h"

#include "appcoretest.h"
#include "zorna/config.h"
#include "zornahelper/zornahelper.h"

#include <thread>

using appcoretest::AppCoreTest;
using appcoretest::Utf8;

namespace {

// Handles whatever is queued for this thread's windows.
void PumpQueued()
{
    MSG msg;
    // The null window handle takes messages for every window of this thread, and the loop ends at
    // an empty queue without waiting. PeekMessageW also delivers messages sent from other threads,
    // which is what lets a sender blocked in OnEngineThread continue.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

// Runs fn on another thread (as the engine would) while this thread pumps its messages.
template <class Fn>
void OnEngineThread(Fn fn)
{
    HANDLE hDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread thread([&] {
        fn();
        SetEvent(hDone);
    });
    // With one handle, WAIT_OBJECT_0 means fn has finished and WAIT_OBJECT_0 + 1 means messages
    // have arrived. Joining straight away would deadlock: fn may be waiting for an answer that
    // only this thread can give.
    while (MsgWaitForMultipleObjects(1, &hDone, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
        PumpQueued();
    // The thread uses hDone and fn by reference, so it must have ended before the handle is closed
    // and this function returns.
    thread.join();
    CloseHandle(hDone);
}

std::string Records()
{
    std::string text;
    // Each entry is followed by a semicolon, so one string comparison checks texts, order and
    // number together; no entries give an empty string.
    for (const std::wstring& entry : neighbours::Entries())
        text += Utf8(entry) + ";";
    return text;
}

// The application object with its main window (the test implementation), without the engine.
class ShellAppTest : public AppCoreTest {
protected:
    ShellAppTest()
    {
        EXPECT_EQ(S_OK, CShellApp::CreateInstance(&m_spApp));
        // A plain pointer to the object that m_spApp keeps alive, for reaching members that the
        // interface does not offer, such as m_MainDlg and the stored texts.
        m_pApp = static_cast<CShellApp*>(m_spApp.p);
    }
    ~ShellAppTest() override
    {
        // The window is a member of the application object, so it is destroyed here, before
        // m_spApp is released. Pumping afterwards leaves no queued message to the next test on
        // this thread.
        if (m_pApp->m_MainDlg.IsWindow())
            m_pApp->m_MainDlg.DestroyWindow();
        PumpQueued();
    }
    void OpenMainWindow()
    {
        m_pApp->m_MainDlg.CreateMainWindow(m_pApp);
        ASSERT_TRUE(m_pApp->m_MainDlg.IsWindow());
        // Creating the window leaves an entry of its own; clearing it lets the expected strings
        // begin with the test's first call.
        neighbours::Clear();
    }

    CComPtr<IShellApp> m_spApp;
    CShellApp* m_pApp = nullptr;
};

TEST_F(ShellAppTest, PostedRequestsCarryTheirOwnTexts)
{
    OpenMainWindow();
    // The value 1 equals S_FALSE, still a success code, so SUCCEEDED would accept it while a
    // comparison with S_OK would not.
    const HRESULT kPosted = 1;
    EXPECT_EQ(S_OK, m_spApp->OpenShareSettingDlg(L"x", L"y", L"z"));
    // Two requests sharing one member before the main window handles either: each keeps its text.
    EXPECT_EQ(kPosted, m_spApp->ShowClearCacheDlg(L"cache"));
    EXPECT_EQ(kPosted, m_spApp->ShowRebindPathDlg(L"D:\\rebind"));
    EXPECT_EQ(kPosted, m_spApp->OpenPublinkDlg(L"D:\\link", 0));
    EXPECT_EQ(kPosted, m_spApp->OpenHistoryVersDlg(L"history"));
    EXPECT_EQ(kPosted, m_spApp->ShowCompressedFixDlg(L"map"));
    EXPECT_EQ(kPosted, m_spApp->AskKeepSharedFiles(L"D:\\keep"));
    EXPECT_EQ(TRUE, m_spApp->DoCmdLineOption(L"-ShowTray"));
    EXPECT_EQ(S_OK, m_spApp->RestartSync());
    EXPECT_EQ(kPosted, m_spApp->OpenRecycleBin());
    EXPECT_EQ(kPosted, m_spApp->ShowChooseDlg());
    EXPECT_EQ(kPosted, m_spApp->ShowSelectiveDlg());
    EXPECT_EQ(S_OK, m_spApp->ShowFirstGuide(3));
    EXPECT_EQ(S_OK, m_spApp->PostMainWndNotify());
    // The shared member holds only the later text, D:\rebind, which replaced "cache". The records
    // below still show "WM_MAIN_CLEARCACHE cache", so the handler cannot be reading its text from
    // this member.
    EXPECT_EQ("D:\\rebind", Utf8(m_pApp->m_strCacheInfo.GetString()));
    EXPECT_EQ("x|y|z", Utf8(m_pApp->m_strShareInfo.GetString()));
    // Nothing has been pumped yet, so only the direct part of DoCmdLineOption is recorded; its
    // posted part follows below as WM_MAIN_CMDLINE.
    EXPECT_EQ("CMainDlg::DoCmdLineOption -ShowTray;", Records());

    neighbours::Clear();
    PumpQueued();
    // The order is that of the calls above. RestartSync, OpenRecycleBin and ShowChooseDlg arrive
    // as WM_COMMAND with 32830, 10012 and 10011.
    EXPECT_EQ("WM_MAIN_SHARE x|y|z;WM_MAIN_CLEARCACHE cache;WM_MAIN_REBINDPATH D:\\rebind;WM_MAIN_PUBLINK D:\\link;"
              "WM_MAIN_HISTORY history;WM_MAIN_COMPRESSEDFIX map;WM_MAIN_ASKENGINE D:\\keep;"
              "WM_MAIN_CMDLINE -ShowTray;WM_COMMAND 32830;WM_COMMAND 10012;WM_COMMAND 10011;WM_MAIN_SELECTIVE;"
              "WM_MAIN_SHOWFIRSTGUIDE 3;WM_MAINWND_NOTIFY;",
              Records());
}

TEST_F(ShellAppTest, SentRequestsWaitForTheMainThreadsAnswer)
{
    OpenMainWindow();
    neighbours::TestBehaviour().lSentResult = 5;
    // Starting from E_FAIL makes a call that never stored its result show up, since E_FAIL is
    // neither 5 nor E_ABORT.
    HRESULT hrBind = E_FAIL, hrAccount = E_FAIL, hrOptions = E_FAIL, hrCache = E_FAIL;
    // The results are captured by reference and may be read only after OnEngineThread returns,
    // because it joins the thread first.
    OnEngineThread([&] {
        hrBind = m_spApp->ShowBindEmailDlg();
        hrAccount = m_spApp->ShowAccountSetting();
        hrOptions = m_spApp->ShowOptionDlg(4);
        hrCache = m_spApp->ShowCacheRemindDlg(7);
    });
    EXPECT_EQ(5, hrBind);
    EXPECT_EQ(5, hrAccount);
    EXPECT_EQ(5, hrOptions);
    EXPECT_EQ(5, hrCache);
    EXPECT_EQ("WM_MAIN_BINDEMAIL;WM_MAIN_ACCOUNTSETUP;WM_MAIN_OPTIONS 4;WM_MAIN_CACHEFULL 7;", Records());

    // Where 5 is a success code, E_ABORT is negative and counts as a failure: it must come back
    // unchanged and also be logged, as 80004004.
    neighbours::TestBehaviour().lSentResult = static_cast<LRESULT>(E_ABORT);
    OnEngineThread([&] { hrOptions = m_spApp->ShowOptionDlg(1); });
    EXPECT_EQ(E_ABORT, hrOptions);
    EXPECT_TRUE(m_log.Contains("ERROR_CHECK_COM hr = 80004004: hr"));
}

TEST_F(ShellAppTest, DirectCallsReachTheMainWindow)
{
    OpenMainWindow();
    int nShutDown = 0;
    ExplorerInfo info = {};
    wcscpy(info.szFolderPath, L"D:\\f");
    wcscpy(info.szItemName, L"i");
    EXPECT_EQ(S_OK, m_spApp->ShowBalloon(2, L"t", L"m", L"a;b", 3000, nullptr, nullptr));
    EXPECT_EQ(S_OK, m_spApp->ShowWebDialog(L"https://host/sso?token=SECRET#frag", nullptr, nullptr));
    EXPECT_EQ(S_OK, m_spApp->ColseWebDialog());
    EXPECT_EQ(S_OK, m_spApp->ReStartTimer30min());
    EXPECT_EQ(S_OK, m_spApp->SetTrayIconValue(32780));
    EXPECT_EQ(S_OK, m_spApp->CheckMainWnd(nullptr));
    EXPECT_EQ(S_OK, m_spApp->EnablePauseMenu(TRUE));
    EXPECT_EQ(S_OK, m_spApp->GetShutDownAfterSync(&nShutDown));
    EXPECT_EQ(S_OK, m_spApp->CancelShutDown());
    EXPECT_EQ(S_OK, m_spApp->CloseAllWindows());
    EXPECT_EQ(S_OK, m_spApp->StartUserServices());
    EXPECT_EQ(S_OK, m_spApp->DisablePauseButton());
    EXPECT_EQ(S_OK, m_spApp->EnablePauseButton());
    EXPECT_EQ(S_OK, m_spApp->RefreshHistoryRecords(2));
    EXPECT_EQ(S_OK, m_spApp->SetExplorerInfo(info));
    EXPECT_EQ(S_OK, m_spApp->ShowMessageDlg(L"T", L"X", L"A|B", 1, 2));
    EXPECT_EQ(S_OK, m_spApp->SetTrayIconFlag(FALSE));
    EXPECT_EQ(S_OK, m_spApp->ShowLoginWizard(nullptr, nullptr));
    EXPECT_EQ(1, nShutDown);
    // No pumping comes first, because these methods call the window directly on this thread. Some
    // entries differ in name from the interface method: SetTrayIconFlag(FALSE) is recorded as
    // "EnableMenu 0" and ShowLoginWizard as "RunLoginWizard".
    EXPECT_EQ("CMainDlg::ShowBalloon 2 t m a;b 3000;CMainDlg::ShowWebDialog https://host/sso?token=SECRET#frag;"
              "CMainDlg::CloseWebDialog;CMainDlg::ReStartTimer30min;CMainDlg::SetTrayDefaultItem 32780;"
              "CMainDlg::EnablePauseMenu 1;CMainDlg::GetShutDownAfterSync;CMainDlg::CancelShutDown;"
              "CMainDlg::CloseAllWindows;CMainDlg::StartUserServices;CMainDlg::DisablePauseButton;"
              "CMainDlg::EnablePauseButton;CMainDlg::RefreshHistoryRecords 2;CMainDlg::SetExplorerInfo D:\\f i;"
              "CMainDlg::ShowMessageDlg T X A|B 1 2;CMainDlg::EnableMenu 0;CMainDlg::RunLoginWizard;",
              Records());
    // The link's token stays out of the log.
    EXPECT_FALSE(appcoretest::LogHas(m_log, "SECRET"));
    // The log cuts the link after the question mark, while the record above shows that the window
    // received it whole, with query and fragment.
    EXPECT_TRUE(appcoretest::LogHas(m_log, "szUrl = https://host/sso?..."));
}

// The warning-level check lines of a captured log, in order.
std::vector<std::string> Warnings(const logtest::CapturedLog& log)
{
    std::vector<std::string> texts;
    for (const logtest::LogLine& line : log.Lines()) {
        if (line.letter == "W")
            texts.push_back(line.text);
    }
    return texts;
}

TEST_F(ShellAppTest, FailuresAreLoggedWithTheirResultOnceAtEachStep)
{
    {
        SCOPED_TRACE("no engine library: the gateway's step, then the object's");
        logtest::CapturedLog log;
        CZornahelper::Instance().SetEngineFolder(m_temp.Path().c_str());  // holds no velta.dll
        EXPECT_EQ(E_FAIL, m_pApp->Init());
        EXPECT_FALSE(m_pApp->m_MainDlg.IsWindow());
        // E_FAIL is 80004005. It appears twice because each step that passes the failure on logs
        // it, after the line for the check that failed first.
        EXPECT_EQ((std::vector<std::string>{"ERROR_CHECK_BOOLEX:m_hMod", "ERROR_CHECK_COM hr = 80004005: hr",
                                            "ERROR_CHECK_COM hr = 80004005: hr"}),
                  Warnings(log));
    }
    // The window is opened only now, since the block above checks that a failed Init leaves none.
    OpenMainWindow();
    neighbours::TestBehaviour().hrCall = E_ACCESSDENIED;
    // Lambdas without captures convert to plain function pointers, so each case can hold its call;
    // a case that captured a variable would not compile.
    const struct {
        const char* name;
        HRESULT (*call)(IShellApp*);
    } cases[] = {
        {"RefreshHistoryRecords", [](IShellApp* p) { return p->RefreshHistoryRecords(1); }},
        {"SetExplorerInfo", [](IShellApp* p) { return p->SetExplorerInfo(ExplorerInfo()); }},
    };
    for (const auto& c : cases) {
        logtest::CapturedLog log;
        EXPECT_EQ(E_ACCESSDENIED, c.call(m_spApp)) << c.name;
        // The whole list is compared, so a second warning for the same failure would fail the test
        // just as a missing one would.
        EXPECT_EQ(std::vector<std::string>{"ERROR_CHECK_COM hr = 80070005: hr"}, Warnings(log)) << c.name;
    }
}

TEST_F(ShellAppTest, AutostartFollowsTheSettingAndShutdownAfterSyncReachesTheWindow)
{
    const wchar_t kRun[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    CConfig::Instance().SetRootPath(m_temp.Path().c_str());
    appcoretest::RegPutText(kRun, L"other", L"x");
    appcoretest::WriteTextFile(m_temp / L"velta.ini", "[VeltaShell]\r\nRunWithSys=0\r\n");
    // The file is rewritten between the two ApplyRunWithSys calls with no reload in between, so
    // the second call must see the new content by itself.
    EXPECT_EQ(S_OK, m_spApp->ApplyRunWithSys());
    EXPECT_EQ("<missing>", appcoretest::RegText(kRun, L"velta"));
    appcoretest::WriteTextFile(m_temp / L"velta.ini", "");  // the default is on
    EXPECT_EQ(S_OK, m_spApp->ApplyRunWithSys());
    // The program's path varies with the build folder, so only the end is checked: the closing
    // quote of the path, then the switch.
    EXPECT_NE(std::string::npos, appcoretest::RegText(kRun, L"velta").find("\" -AutoRun"));

    EXPECT_EQ(S_OK, m_spApp->ForceShutDownAfterSync());  // the engine is not running: only logged
    EXPECT_EQ("CMainDlg::OnAutoShutdown;", Records());
}

TEST_F(ShellAppTest, WithoutTheWindow)
{
    const char kNoWindow[] = "ERROR_CHECK_BOOLEX:m_MainDlg.IsWindow()";
    // The result and the log line are independent: PostMainWndNotify returns S_OK although the
    // check is logged, and ShowWebDialog returns E_FAIL without it. A new row needs both values.
    struct Case {
        const char* name;
        HRESULT (*call)(IShellApp*);
        HRESULT result;
        bool logged;
    } cases[] = {
        {"ShowBalloon", [](IShellApp* p) { return p->ShowBalloon(0, L"", L"", L"", 0, nullptr, nullptr); }, S_OK, false},
        {"OpenShareSettingDlg", [](IShellApp* p) { return p->OpenShareSettingDlg(L"a", L"b", L"c"); }, S_OK, false},
        {"OpenPublinkDlg", [](IShellApp* p) { return p->OpenPublinkDlg(L"p", 0); }, E_FAIL, true},
        {"ShowWebDialog", [](IShellApp* p) { return p->ShowWebDialog(L"u", nullptr, nullptr); }, E_FAIL, false},
        {"ColseWebDialog", [](IShellApp* p) { return p->ColseWebDialog(); }, E_FAIL, false},
        {"ReStartTimer30min", [](IShellApp* p) { return p->ReStartTimer30min(); }, E_FAIL, true},
        {"SetTrayIconValue", [](IShellApp* p) { return p->SetTrayIconValue(1); }, E_FAIL, true},
        {"CheckMainWnd", [](IShellApp* p) { return p->CheckMainWnd(nullptr); }, E_FAIL, true},
        {"EnablePauseMenu", [](IShellApp* p) { return p->EnablePauseMenu(FALSE); }, S_OK, false},
        {"PostMainWndNotify", [](IShellApp* p) { return p->PostMainWndNotify(); }, S_OK, true},
        {"ShowBindEmailDlg", [](IShellApp* p) { return p->ShowBindEmailDlg(); }, E_FAIL, true},
        {"OpenHistoryVersDlg", [](IShellApp* p) { return p->OpenHistoryVersDlg(L"h"); }, E_FAIL, true},
        {"RestartSync", [](IShellApp* p) { return p->RestartSync(); }, E_FAIL, true},
        {"ShowClearCacheDlg", [](IShellApp* p) { return p->ShowClearCacheDlg(L"c"); }, E_FAIL, true},
        {"ShowOptionDlg", [](IShellApp* p) { return p->ShowOptionDlg(1); }, E_FAIL, true},
        {"ShowLoginWizard", [](IShellApp* p) { return p->ShowLoginWizard(nullptr, nullptr); }, E_FAIL, false},
        {"RefreshHistoryRecords", [](IShellApp* p) { return p->RefreshHistoryRecords(1); }, E_FAIL, true},
        {"AskKeepSharedFiles", [](IShellApp* p) { return p->AskKeepSharedFiles(L"k"); }, E_FAIL, true},
        {"SetTrayIconFlag", [](IShellApp* p) { return p->SetTrayIconFlag(TRUE); }, S_OK, false},
    };
    for (const Case& c : cases) {
        // A capture for each case keeps a line logged by an earlier call from satisfying a later
        // one.
        logtest::CapturedLog log;
        EXPECT_EQ(c.result, c.call(m_spApp)) << c.name;
        EXPECT_EQ(c.logged, log.Contains(kNoWindow)) << c.name;
    }
    // The texts are kept even so; nothing was posted anywhere.
    EXPECT_EQ("h", Utf8(m_pApp->m_strHistoryInfo.GetString()));
    // ShowClearCacheDlg returned E_FAIL in the table, yet its text is stored, so a failed call
    // still changes the object.
    EXPECT_EQ("c", Utf8(m_pApp->m_strCacheInfo.GetString()));
    // The three arguments are joined with a vertical bar, so "a", "b" and "c" become "a|b|c".
    EXPECT_EQ("a|b|c", Utf8(m_pApp->m_strShareInfo.GetString()));
    {
        logtest::CapturedLog log;
        m_spApp->ShowBalloon(0, L"", L"", L"", 0, nullptr, nullptr);
        // ShowBalloon reports the missing window through an assertion line instead of the check
        // text, which is why its row above says false.
        EXPECT_TRUE(log.Contains("*ASSERT*: m_MainDlg.IsWindow()"));
    }
    // A posted message is recorded only when dispatched, so without pumping first the empty list
    // would prove nothing.
    PumpQueued();
    EXPECT_TRUE(neighbours::EntriesStartingWith(L"WM_").empty());
}

}  // namespace
