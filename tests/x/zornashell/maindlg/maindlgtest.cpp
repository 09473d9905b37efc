/*
 * Sets up and tears down a main window whose surroundings are replaced by recorders, and turns
 * what those recorders noted into strings a test can compare. The constructor installs
 * process-wide hooks for the shell, the message box and the save dialog, and the destructor
 * removes them. In between, Start or StartUnbound builds the gateway and then the window that
 * refers to it, and Stop takes them down in reverse. Recorders and watched dialogs append to one
 * shared log, which Mark and Calls read from a remembered position.
 */
#include "maindlgtest.h"

#include "commandlineoption.h"
#include "threadmanage/asynccaller.h"
#include "zorna/config.h"

namespace maindlgtest {

// Static because AnswerSavePath is a plain function behind a pointer and has no fixture object to
// ask.
CString MainDlgTest::s_strSavePath;

namespace {

constexpr int kPumpCount = 100;

HRESULT NoFolderWindow(LPCITEMIDLIST, HWND*)
{
    return S_FALSE;
}

HINSTANCE WINAPI RecordOpen(HWND, LPCWSTR, LPCWSTR szFile, LPCWSTR, LPCWSTR, INT nShow)
{
    // A std::wstring cannot be built from a null pointer, so a missing file name is logged as
    // "(null)".
    neighbours::Record(L"Open " + std::wstring(szFile ? szFile : L"(null)") + L" " + std::to_wstring(nShow));
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));  // above 32: success
}

HRESULT RecordSelect(LPCITEMIDLIST)
{
    neighbours::Record(L"Explorer select");
    return S_OK;
}

void NoActivate(HWND, int) {}

int WINAPI RecordMessageBox(HWND, LPCWSTR szText, LPCWSTR szCaption, UINT uType)
{
    neighbours::Record(L"MessageBox " + std::wstring(szText) + L"|" + szCaption + L"|" + std::to_wstring(uType));
    return IDOK;
}

BOOL WINAPI AnswerSavePath(HWND, LPCWSTR szName, LPCWSTR, CString* pstrPath)
{
    // Logged before the answer is chosen, so a cancelled save dialog shows up in Calls too. On
    // cancel the caller's path stays untouched.
    neighbours::Record(L"SaveDialog " + std::wstring(szName));
    if (MainDlgTest::s_strSavePath.IsEmpty())
        return FALSE;
    *pstrPath = MainDlgTest::s_strSavePath;
    return TRUE;
}

// SetSystemUi is handed the address of this table, so it has static lifetime and outlasts each
// fixture.
const MainDlgSystemUi kRecordingUi = {&RecordMessageBox, &AnswerSavePath};

}  // namespace

MainDlgTest::MainDlgTest()
{
    m_shell = {&NoFolderWindow, &RecordOpen, &RecordSelect, &NoActivate};
    SetExplorerShell(&m_shell);
    CMainDlg::SetSystemUi(&kRecordingUi);
    SetEnvironmentVariableW(L"TESSALY_SHELLEXT_LOG", (m_temp / L"shellext.log").c_str());
    g_CmdLineOption.Parse(L"velta.exe");
    m_app.onExitApp = [] {
        neighbours::Record(L"IShellApp::ExitApp");
        return S_OK;
    };
    // The path is static and would otherwise carry over from the previous test.
    s_strSavePath.Empty();
    dialogs::Reset();
    neighbours::Reset();
}

MainDlgTest::~MainDlgTest()
{
    // The window and gateway end while the recording hooks are still installed; only then are the
    // process-wide settings put back.
    Stop();
    for (HWND hWnd : m_windows) {
        // A test may have had the window closed already, and its handle stays in the list.
        if (IsWindow(hWnd))
            DestroyWindow(hWnd);
    }
    g_CmdLineOption.Parse(L"");
    SetEnvironmentVariableW(L"TESSALY_SHELLEXT_LOG", nullptr);
    CMainDlg::SetSystemUi(nullptr);
    SetExplorerShell(nullptr);
    CConfig::Instance().SetRootPath(L"");
    dialogs::Reset();
    neighbours::Reset();
}

void MainDlgTest::Start(const std::string& scenario)
{
    Stop();
    // Emptied first because reset(new ...) alone would construct the new object before destroying
    // the old one.
    m_pFiles.reset();
    m_pFiles.reset(new veltatest::CStandInFiles);
    // The raw string leaves the outer brace open for the caller's members. With "account":
    // {"loggedIn": false} the result is {"pipe": {"serve": false}, "account": {"loggedIn":
    // false}}; an empty scenario adds no comma.
    m_pFiles->SetScenario(R"({"pipe": {"serve": false})" + (scenario.empty() ? "" : ", " + scenario) + "}");
    m_strConfig = m_pFiles->Folder() + L"config\\";
    CreateDirectoryW(m_strConfig.c_str(), nullptr);
    CConfig::Instance().SetRootPath(m_strConfig.c_str());
    m_pGateway.reset(new CZornahelper);
    m_pGateway->SetStartupInfo(m_strConfig.c_str(), L"velta.exe");
    ASSERT_EQ(S_OK, m_pGateway->Init(&m_app));
    m_pMainDlg.reset(new CMainDlg(*m_pGateway));
    m_pMainDlg->CreateMainWindow(&m_app);
    ASSERT_TRUE(m_pMainDlg->IsWindow());
    for (UINT_PTR nTimer : {1, 2, 4, 7})
        ::KillTimer(m_pMainDlg->m_hWnd, nTimer);
    ASSERT_EQ(S_OK, m_pGateway->SetMainWnd(m_pMainDlg->m_hWnd));
    ASSERT_TRUE(m_pGateway->IsInited());
    WatchDialogs();
    // Marked last, so Calls leaves out whatever start-up itself logged.
    Mark();
}

// Neither Init nor SetMainWnd is called here. m_pFiles is left alone, so EngineCalls is empty
// unless an earlier Start in the same test created it.
void MainDlgTest::StartUnbound()
{
    Stop();
    m_pGateway.reset(new CZornahelper);
    m_pMainDlg.reset(new CMainDlg(*m_pGateway));
    m_pMainDlg->CreateMainWindow(&m_app);
    for (UINT_PTR nTimer : {1, 2, 4, 7})
        ::KillTimer(m_pMainDlg->m_hWnd, nTimer);
    WatchDialogs();
    Mark();
}

void MainDlgTest::WatchDialogs()
{
    dialogs::WatchDialogs([this](HWND hDlg) { return FindOpened(hDlg); });
}

// Identifies the dialog by comparing its handle with those the main window's members hold, and
// returns the log text and, for message dialogs, the button to press. An unknown window gives an
// empty result.
dialogs::OpenedDialog MainDlgTest::FindOpened(HWND hDlg)
{
    for (CMessageDlg* pDlg : {&Main().m_KeepFilesDlg, &Main().m_LogoutConfirmDlg, &Main().m_ExitConfirmDlg,
                              &Main().m_AccountSetupDlg, &Main().m_EngineMessageDlg}) {
        if (pDlg->m_hWnd != hDlg)
            continue;
        std::wstring strLines;
        // Lines are joined by line feeds: "一行目", "" and "三行目" become "一行目\n\n三行目".
        for (const CString& strLine : pDlg->m_vecLines)
            strLines += (strLines.empty() ? L"" : L"\n") + std::wstring(strLine);
        const INT_PTR nResult = dialogs::Result(L"CMessageDlg");
        // IDOK and IDYES both mean the first button and IDNO the second; another result, such as
        // IDCANCEL, gives 0, which names neither.
        const int nButton = nResult == IDOK || nResult == IDYES ? CMessageDlg::kFirstButtonId
                            : nResult == IDNO                   ? CMessageDlg::kSecondButtonId
                                                                : 0;
        return {L"CMessageDlg::DoModal " + std::wstring(pDlg->m_strMessage) + L"|" + pDlg->m_strTitle.GetString() + L"|" +
                    strLines + L"|" + std::to_wstring(pDlg->m_nIconKind) + L"|" + std::to_wstring(pDlg->m_nButtonMode) +
                    L"|" + pDlg->m_strFirstCaption.GetString() + L"|" + pDlg->m_strSecondCaption.GetString(),
                nButton};
    }
    if (Main().m_pShareWizard && Main().m_pShareWizard->m_hWnd == hDlg)
        return {L"CShareWizard::DoModal " + std::wstring(Main().m_pShareWizard->GetModel()->GetUserName())};
    // Both link dialogs log path|password|existing|with password, flags as 1 or 0, for example
    // "C:\Tessaly\a.txt|k3Xq9z|1|1".
    auto publink = [](const wchar_t* szClass, const PublinkInfo& info) {
        return dialogs::OpenedDialog{std::wstring(szClass) + L"::DoModal " + info.m_strPath.GetString() + L"|" +
                                     info.m_strPassword.GetString() + L"|" + std::to_wstring(info.m_bExisting) + L"|" +
                                     std::to_wstring(info.m_bWithPassword)};
    };
    if (Main().m_PublinkDlg.m_hWnd == hDlg)
        return publink(L"CPublinkDlg", Main().m_PublinkDlg.m_info);
    if (Main().m_PublinkEncryptionDlg.m_hWnd == hDlg)
        return publink(L"CPublinkEncryptionDlg", Main().m_PublinkEncryptionDlg.m_info);
    if (Main().m_pHistoryDlg && Main().m_pHistoryDlg->m_hWnd == hDlg)
        return {L"CHistoryVersDlg::DoModal " + std::wstring(Main().m_pHistoryDlg->m_strParam)};
    return {};
}

// Can be called with nothing started or twice in a row, since each step checks for its object or
// tolerates its absence.
void MainDlgTest::Stop()
{
    // The watcher captures this fixture and reads the main window's members, so it is withdrawn
    // before they go.
    dialogs::WatchDialogs(nullptr);
    if (m_pMainDlg && m_pMainDlg->IsWindow()) {
        m_pMainDlg->UnInit();
        m_pMainDlg->DestroyMainWindow();
    }
    // Destroyed before the gateway, which it was constructed with by reference.
    m_pMainDlg.reset();
    // The quit message the window's end posts belongs to no loop here.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    neighbours::ClearBalloonContexts();
    if (m_pGateway && m_pGateway->IsInited())
        m_pGateway->UnInit();
    m_pGateway.reset();
}

void MainDlgTest::Pump()
{
    PumpMessages(nullptr, kPumpCount);
}

void MainDlgTest::Mark()
{
    // Nothing is erased: with 5 entries now and 7 later, Calls looks at entries 5 and 6.
    m_nMark = neighbours::Entries().size();
}

std::vector<std::string> MainDlgTest::Calls() const
{
    // The tests share one desktop, on which the pointer of another test can pass over this
    // process's tray icon: the hover that follows is not this test's doing and is left out.
    static const std::wstring kHover = L"CBalloonManager::ShowSyncBalloon ";
    std::vector<std::wstring> entries = neighbours::Entries();
    std::vector<std::string> calls;
    for (size_t i = m_nMark; i < entries.size(); ++i) {
        if (entries[i].compare(0, kHover.size(), kHover) != 0)
            calls.push_back(appcoretest::Utf8(entries[i]));
    }
    return calls;
}

std::vector<std::string> MainDlgTest::CallsStartingWith(const std::string& prefix) const
{
    std::vector<std::string> matching;
    // Built on Calls, so the mark and the hover filter apply here as well. An empty prefix matches
    // every call.
    for (const std::string& call : Calls()) {
        if (call.compare(0, prefix.size(), prefix) == 0)
            matching.push_back(call);
    }
    return matching;
}

std::vector<Json::Value> MainDlgTest::EngineCalls(const char* szName) const
{
    // Mark has no effect on this log, so counts add up over a test: a second logout after Mark
    // makes two UnBind calls, not one.
    return m_pFiles ? m_pFiles->CallLog("adapter", szName) : std::vector<Json::Value>();
}

HWND MainDlgTest::OpenWindow(bool bVisible)
{
    HWND hWnd = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"open dialog", WS_POPUP | (bVisible ? WS_VISIBLE : 0),
                                0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Remembered so that the destructor can destroy it if the test has not.
    m_windows.push_back(hWnd);
    return hWnd;
}

// Writes to the ini file CConfig names at that moment, so call it after Start, which points the
// root at the test's own config folder.
void MainDlgTest::WriteIni(const std::wstring& strSection, const std::wstring& strKey, const std::wstring& strValue)
{
    WritePrivateProfileStringW(strSection.c_str(), strKey.c_str(), strValue.c_str(),
                               CConfig::Instance().GetIniPath());
}

}  // namespace maindlgtest
