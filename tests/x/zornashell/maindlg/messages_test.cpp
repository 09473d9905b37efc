// The main window's private messages: each sent or posted as its senders do, and what the window
// then asked of the engine, the dialogs and the other neighbours.
#include "maindlgtest.h"

#include "balloon/ballooncontext.h"
#include "neighbourlog.h"

#include <gmock/gmock.h>

#include <vector>

using appcoretest::Utf8;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace maindlgtest {
namespace {

TEST_F(MainDlgTest, ForwardedSwitchesAreRecognisedInAnyCase)
{
    Start(R"("account": {"loggedIn": false})");
    struct Row {
        const wchar_t* szSwitch;
        const char* engineCall;  // the adapter call it leads to, or null
        int page;
    };
    const Row rows[] = {{L"-login", "StartLogin", 0}, {L"-REGISTER", "StartLogin", 1}, {L"-LoginOpen", "StartLogin", 0}};
    size_t nCalls = 0;
    for (const Row& row : rows) {
        ASSERT_TRUE(Main().DoCmdLineOption(row.szSwitch));
        Pump();
        std::vector<Json::Value> calls = EngineCalls(row.engineCall);
        ASSERT_EQ(++nCalls, calls.size()) << Utf8(row.szSwitch);
        EXPECT_EQ(row.page, calls.back()["args"][1].asInt()) << Utf8(row.szSwitch);
    }
    Main().DoCmdLineOption(L"-NoSuchSwitch");
    Pump();
    EXPECT_TRUE(appcoretest::LogHas(m_log, "*ASSERT*: 0"));
}

TEST_F(MainDlgTest, ShowTrayEndsASilentStart)
{
    Stop();
    m_pFiles.reset(new veltatest::CStandInFiles);
    m_pFiles->SetScenario(R"({"pipe": {"serve": false}})");
    m_pGateway.reset(new CZornahelper);
    m_pMainDlg.reset(new CMainDlg(*m_pGateway));
    Main().SetSilent();
    Main().CreateMainWindow(&m_app);
    // Silent: no icon, no poll.
    EXPECT_FALSE(Main().IsTrayIconInstalled());
    EXPECT_FALSE(::KillTimer(Main().m_hWnd, CMainDlg::kPollTimer));
    Main().DoCmdLineOption(L"-showtray");
    Pump();
    EXPECT_TRUE(::KillTimer(Main().m_hWnd, CMainDlg::kPollTimer));
    EXPECT_TRUE(::KillTimer(Main().m_hWnd, CMainDlg::kFirstIdleTimer));
}

TEST_F(MainDlgTest, TextsFromOtherProgramsAreNeverRead)
{
    Start();
    // A value no one of this process posted: neither freed nor read, no dialog opens.
    Main().PostMessage(WM_MAIN_SHARE, 0, 0x12345678);
    Main().PostMessage(WM_MAIN_HISTORY, 0, 0x12345678);
    std::vector<int> vecPages(1, 3);
    Send(WM_MAIN_OPTIONS, 0, reinterpret_cast<LPARAM>(&vecPages));  // not registered as sent
    Send(WM_MAIN_BALLOONTEXT, reinterpret_cast<WPARAM>(L"m"), reinterpret_cast<LPARAM>(L"t"));
    // A bare 1 asks before it logs out.
    Main().PostMessage(WM_MAIN_LOGOUT, 1, 0);
    Pump();
    EXPECT_THAT(Calls(), ElementsAre("CMessageDlg::DoModal ログアウトしますか？|ログアウト|ログアウトした場合、このアカウントの\n"
                                     "ファイルはサーバーと同期されません。|0|1|OK|キャンセル"));
    EXPECT_THAT(EngineCalls("UnBind"), IsEmpty());
}

TEST_F(MainDlgTest, LogoutRequests)
{
    Start(R"("account": {"loggedIn": true})");
    // This process's cookie: no question.
    ASSERT_TRUE(PostSilentLogout(Main().m_hWnd));
    Pump();
    EXPECT_THAT(Calls(), ElementsAre("CRecentSyncRecords::Clear"));
    EXPECT_EQ(1u, EngineCalls("UnBind").size());
    // Asked, and answered OK; an open option sheet is closed first.
    Mark();
    dialogs::SetResult(L"CMessageDlg", IDOK);
    HWND hSheet = OpenWindow();
    Main().m_OptionSheet.m_hWnd = hSheet;
    Main().PostMessage(WM_MAIN_LOGOUT, 0, 0);
    Pump();
    EXPECT_FALSE(IsWindow(hSheet));
    EXPECT_THAT(CallsStartingWith("C"), ElementsAre(testing::StartsWith("CMessageDlg::DoModal ログアウトしますか？"),
                                                    "CRecentSyncRecords::Clear"));
    EXPECT_EQ(2u, EngineCalls("UnBind").size());
    // With the question already on screen: only brought up.
    Mark();
    Main().m_OptionSheet.m_hWnd = nullptr;
    Main().m_LogoutConfirmDlg.m_hWnd = OpenWindow();
    Main().PostMessage(WM_MAIN_LOGOUT, 0, 0);
    Pump();
    EXPECT_THAT(Calls(), IsEmpty());
    EXPECT_TRUE(IsWindowVisible(Main().m_LogoutConfirmDlg.m_hWnd));
}

TEST_F(MainDlgTest, DialogRequestsOpenOrBringUp)
{
    Start(R"("replies": {"QueryPublink": {"sequence": [{"result": "ok", "password": "k3Xq9z"}, {"result": "ok", "password": ""},
                                                       {"result": "none", "password": ""}]}},
             "account": {"cachePath": "C:\\Cache"})");
    // Bind e-mail: 0 only after OK; 1 at once while it is open.
    dialogs::SetResult(L"CBindEmailDlg", IDOK);
    EXPECT_EQ(0, Send(WM_MAIN_BINDEMAIL));
    dialogs::SetResult(L"CBindEmailDlg", IDCANCEL);
    EXPECT_EQ(1, Send(WM_MAIN_BINDEMAIL));
    Main().m_BindEmailDlg.m_hWnd = OpenWindow();
    Mark();
    EXPECT_EQ(1, Send(WM_MAIN_BINDEMAIL));
    EXPECT_THAT(Calls(), IsEmpty());

    // A hidden share wizard is replaced by a fresh modal one, which reads the text.
    Mark();
    Main().m_pShareWizard.reset(new CShareWizard);
    HWND hHidden = OpenWindow();
    Main().m_pShareWizard->m_hWnd = hHidden;
    PostOwnedText(Main().m_hWnd, WM_MAIN_SHARE, 0, L"id|sid|user");
    Pump();
    EXPECT_FALSE(IsWindow(hHidden));
    EXPECT_THAT(Calls(), ElementsAre("CShareWizard::DoModal user"));
    EXPECT_FALSE(Main().m_pShareWizard);

    // A second request that arrives while the first wizard is still hidden inside its own modal
    // run ends that run and is taken again once it has unwound.
    Mark();
    PostOwnedText(Main().m_hWnd, WM_MAIN_SHARE, 0, L"id|sid|first");
    PostOwnedText(Main().m_hWnd, WM_MAIN_SHARE, 0, L"id|sid|second");
    Pump();
    EXPECT_THAT(Calls(), ElementsAre("CShareWizard::DoModal first", "CShareWizard::DoModal second"));
    EXPECT_FALSE(Main().m_pShareWizard);

    // Public link: "ok" opens the link dialog with the engine's password (with-password exactly
    // when there is one), any other result the password dialog; ignored while either is open.
    Mark();
    for (int i = 0; i < 3; ++i) {
        PostOwnedText(Main().m_hWnd, WM_MAIN_PUBLINK, 0, L"C:\\Tessaly\\a.txt");
        Pump();
    }
    EXPECT_THAT(Calls(), ElementsAre("CPublinkDlg::DoModal C:\\Tessaly\\a.txt|k3Xq9z|1|1",
                                     "CPublinkDlg::DoModal C:\\Tessaly\\a.txt||1|0",
                                     "CPublinkEncryptionDlg::DoModal C:\\Tessaly\\a.txt||0|0"));
    Mark();
    Main().m_PublinkEncryptionDlg.m_hWnd = OpenWindow();
    PostOwnedText(Main().m_hWnd, WM_MAIN_PUBLINK, 0, L"C:\\Tessaly\\a.txt");
    Pump();
    EXPECT_THAT(Calls(), IsEmpty());
    Main().m_PublinkEncryptionDlg.m_hWnd = nullptr;

    // File history: the dialog kept for the main window's life, with the text.
    Mark();
    PostOwnedText(Main().m_hWnd, WM_MAIN_HISTORY, 0, L"h42*C:\\Tessaly\\a.txt");
    Pump();
    EXPECT_THAT(Calls(), ElementsAre("CHistoryVersDlg::DoModal h42*C:\\Tessaly\\a.txt"));
    EXPECT_TRUE(Main().m_pHistoryDlg);

    // Options: two pages open every page at the first; from this process only.
    Mark();
    std::vector<int> vecPages = {4, 2};
    {
        CSentPointer sent(&vecPages);
        Send(WM_MAIN_OPTIONS, 0, reinterpret_cast<LPARAM>(&vecPages));
    }
    EXPECT_THAT(Calls(), ElementsAre("COptionSheet::SetPageMode 5", "COptionSheet::SetTitle 設定", "COptionSheet::SetOwner",
                                     "COptionSheet::Run 4"));
    EXPECT_TRUE(Main().IsMenuEnabled());

    // Disk full: the engine's cache folder to the clean-up dialog.
    Mark();
    Send(WM_MAIN_DISKFULL);
    EXPECT_THAT(Calls(), ElementsAre("CCleanDiskDlg::SetCachePath C:\\Cache", "CCleanDiskDlg::DoModal"));
}

TEST_F(MainDlgTest, KeepSharedFilesAnswersOnlyYesOrNo)
{
    Start();
    struct Row {
        INT_PTR answer;
        int calls;
        int keep;
    };
    const Row rows[] = {{IDYES, 1, 1}, {IDNO, 2, 0}, {IDCANCEL, 2, -1}};
    for (const Row& row : rows) {
        dialogs::SetResult(L"CMessageDlg", row.answer);
        PostOwnedText(Main().m_hWnd, WM_MAIN_ASKENGINE, 0, L"C:\\Tessaly\\shared");
        Pump();
        std::vector<Json::Value> calls = EngineCalls("KeepSharedFiles");
        ASSERT_EQ(static_cast<size_t>(row.calls), calls.size());
        if (row.keep >= 0) {
            EXPECT_EQ(row.keep, calls.back()["args"][1].asInt());
        }
    }
    const char kQuestion[] = "CMessageDlg::DoModal このコンピュータ内の共有されたファイルを保留しますか？|共有の終了||0|2|保留|保留しない";
    EXPECT_THAT(CallsStartingWith("CMessageDlg"), ElementsAre(kQuestion, kQuestion, kQuestion));
}

TEST_F(MainDlgTest, AccountSetupAndEngineMessages)
{
    Start(R"("account": {"loggedIn": true})");
    // The account set-up notice: its own first caption, the dialog's "Cancel"; only OK opens the
    // account page.
    const char kNotice[] = "CMessageDlg::DoModal 有効なメールアドレスを指定して、共有機能が利用できます。|アカウントの設定|"
                           "設定完了後、Tessalyにログインしてください。\n設定したアカウントとパスワードでログインできます。|2|1|"
                           "アカウント設定|キャンセル";
    Send(WM_MAIN_ACCOUNTSETUP);
    Pump();
    EXPECT_THAT(Calls(), ElementsAre(kNotice));
    Mark();
    dialogs::SetResult(L"CMessageDlg", IDOK);
    Send(WM_MAIN_ACCOUNTSETUP);
    Pump();
    EXPECT_THAT(Calls(), ElementsAre(kNotice, testing::HasSubstr("acmod=accountmerge")));

    // The engine's messages: detail lines split at '|' and the answer passed back; a message
    // without lines shows none of the previous one's.
    Mark();
    EXPECT_EQ(IDOK, Main().ShowMessageDlg(L"題", L"本文", L"一行目||三行目", 1, 0));
    dialogs::SetResult(L"CMessageDlg", IDNO);
    EXPECT_EQ(IDNO, Main().ShowMessageDlg(L"題2", L"本文2", L"", 3, 2));
    dialogs::SetResult(L"CMessageDlg", IDCANCEL);
    EXPECT_EQ(IDCANCEL, Main().ShowMessageDlg(L"題3", L"本文3", nullptr, 0, 1));
    EXPECT_THAT(Calls(), ElementsAre("CMessageDlg::DoModal 本文|題|一行目\n\n三行目|1|0|OK|キャンセル",
                                     "CMessageDlg::DoModal 本文2|題2||3|2|OK|キャンセル",
                                     "CMessageDlg::DoModal 本文3|題3||0|1|OK|キャンセル"));
}

TEST_F(MainDlgTest, BalloonTextAndReloginRequests)
{
    Start();
    std::wstring strMessage = L"message";
    std::wstring strTitle = L"title";
    {
        CSentPointer sentMessage(strMessage.c_str());
        CSentPointer sentTitle(strTitle.c_str());
        Send(WM_MAIN_BALLOONTEXT, reinterpret_cast<WPARAM>(strMessage.c_str()), reinterpret_cast<LPARAM>(strTitle.c_str()));
    }
    Send(WM_MAIN_NEEDRELOGIN, 7, 9);
    EXPECT_THAT(Calls(), ElementsAre("CBalloonManager::ShowBalloon 0|title|message|(null)|3000|none",
                                     "CReloginWnd::SetReloginInfo 7 9", "CReloginWnd::Show"));
    EXPECT_EQ("再度Tessalyにログインしてください", Utf8(Main().GetTooltipText().GetString()));
}

TEST_F(MainDlgTest, AWebBalloonsCallbackTakesEveryPageCommandAndTheAnswer)
{
    Start();
    EXPECT_EQ(S_OK, Main().ShowBalloon(2, L"", L"https://www.tessaly.example/notice", L"", 0, nullptr));
    const auto contexts = neighbours::BalloonContexts();
    ASSERT_EQ(1u, contexts.size());
    CBalloonContext* pContext = contexts.back();
    // The task list the page asks for does not exist here: nothing happens, as often as it asks,
    // and the balloon's type is still known for its answer.
    EXPECT_EQ(0, pContext->OnPageCommand(L"showtaskdlg", L""));
    EXPECT_EQ(0, pContext->OnPageCommand(L"ShowTaskDlg", L""));
    EXPECT_EQ(E_NOTIMPL, pContext->OnResult(kBalloonFirstLink, 0, 0));
    EXPECT_FALSE(appcoretest::LogHas(m_log, "*ASSERT*"));
}

}  // namespace
}  // namespace maindlgtest
