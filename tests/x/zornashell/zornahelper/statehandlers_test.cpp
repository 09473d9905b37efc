// The state handlers, tick by tick against the stand-in engine's timelines: what each state shows,
// the steps that run once per state, the start-up switches, the account's end, the notices and
// their balloons' answers, the update step, the award check and the shutdown after sync.
#include "statedispatchtest.h"

#include "commandlineoption.h"
#include "encrypt/protect.h"
#include "logtestsupport.h"

#include <sstream>

namespace statetest {
namespace {

using Strings = std::vector<std::string>;

// The text must be UTF-8, because Calls() converts the recorded entries to UTF-8 before they are
// compared. An empty text keeps the blank after the name, which is what the ZNST_Restart row
// expects.
std::string Tip(const char* szText)
{
    return std::string("CMainDlg::SetTooltipText ") + szText;
}

// The fields are joined by "|": a number, title, text, link texts (several split by ";", "(null)"
// for none), a second number, and "context" or "none". Balloons marked "context" are the ones
// Answer can address, counted from 0 in the order they were shown.
std::string Balloon(const std::string& fields)
{
    return "CBalloonManager::ShowBalloon " + fields;
}

const char kOffline[] = "CMainDlg::SetOfflineTrayIcon";
const char kNormal[] = "CMainDlg::SetNormalTrayIcon";
const char kError[] = "CMainDlg::SetErrorTrayIcon";
const char kSyncing[] = "CMainDlg::StepSyncingTrayIcon";
// Recorded by the onExitApp handler the fixture's constructor installs; a test that sets a handler
// of its own no longer gets this entry.
const char kExit[] = "IShellApp::ExitApp";

// The windows an unbound account may not keep, closed in this order.
const Strings kClosedWindows = {
    "CMainDlg::DestroyReloginWnd",     "CMainDlg::ClosePublinkDlgs",      "CMainDlg::CloseForceShutDownDlg",
    "CMainDlg::CloseBindEmailDlg",     "CMainDlg::CloseErrorReportDlg",   "CMainDlg::CloseClearCacheDlg",
    "CMainDlg::CloseCacheRemindDlg",   "CMainDlg::CloseSelectiveDlg",     "CMainDlg::CloseCheckinDlg",
    "CMainDlg::CloseKeepFilesDlg",     "CMainDlg::CloseLogoutConfirmDlg", "CMainDlg::CloseExitConfirmDlg",
    "CMainDlg::CloseEngineMessageDlg", "CMainDlg::CloseExplorerTabWindow", "CMainDlg::CloseCleanupDlgs",
    "CMainDlg::CloseNewUserGuide"};

// The first list is taken by value, so shared lists such as kClosedWindows stay as they are and
// can be used in several expectations.
Strings Join(Strings first, const Strings& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A timeline of one-poll entries, each given as the members of its record.
std::string Timeline(const std::vector<std::string>& entries)
{
    std::string text = "[";
    // A length of 1 means only "[" has been written, so the first entry gets no comma: two entries
    // a and b give [{a}, {b}], and an empty list gives [].
    for (const std::string& entry : entries)
        text += (text.size() > 1 ? ", {" : "{") + entry + "}";
    return text + "]";
}

// Adds readers for two logs that Start does not empty. Their contents add up over a whole test,
// unlike Calls(), which begins anew with each Tick or Answer.
class StateHandlers : public StateDispatchTest {
protected:
    // The log lines of the checks with this text.
    size_t LogCount(const std::string& text) const
    {
        // The whole line has to match; a line that merely contains the text is not counted.
        size_t n = 0;
        for (const std::string& line : m_log.Texts())
            n += line == text ? 1 : 0;
        return n;
    }
    // Reads the file that the fixture's constructor names in TESSALY_SHELLEXT_LOG. Comparing the
    // whole content with one line therefore also proves that the action ran just once.
    std::string ShellExtLog() const { return testsupport::ReadFileBytes(m_strShellExtLog); }
};

// Each entry lasts one poll, so each tick meets a new state and sees its first-tick behaviour. The
// order within a row matters too: a full space, for example, shows its balloon before the error
// icon.
TEST_F(StateHandlers, EachStateShowsItselfOnItsFirstTick)
{
    // One table feeds both the timeline and the expectations, so a row added in the middle cannot
    // shift the states against their expected calls.
    const struct {
        std::string entry;
        Strings calls;
    } ticks[] = {
        {R"("type": "ZNST_Initialize")", {Tip(kTipInitializing), kOffline}},
        {R"("type": "ZNST_TryingLogin")",
         {Tip(kTipLogining), kOffline,
          Balloon("0|仮想ドライブがロードされました|Tessalyフォルダ内のファイルを使用できます。|OK|3000|none")}},
        {R"("type": "ZNST_Connecting")", {Tip(kTipConnecting), kOffline}},
        {R"("type": "ZNST_Maintain")", {Tip(kTipMaintenance), kOffline}},
        {R"("type": "ZNST_IndexingFile")", {Tip(kTipIndexing), kSyncing}},
        {R"("type": "ZNST_IndexFileFinished")", {}},
        {R"("type": "ZNST_Sync", "sync": {"upload": 2})", {"CMainDlg::UpdateSyncTooltip 2", kSyncing}},
        {R"("type": "ZNST_AllFileHasSync")", {Tip(kTipSynced), kNormal, "CMainDlg::GetShutDownAfterSync"}},
        {R"("type": "ZNST_Idle")", {Tip(kTipSynced), kNormal}},
        {R"("type": "ZNST_TaskFailed")", {kError}},
        {R"("type": "ZNST_FullDisk")", {kError}},
        {R"("type": "ZNST_NeedRelogin", "relogin": [7, -2])", {"WM_MAIN_NEEDRELOGIN 7 -2"}},
        {R"("type": "ZNST_UpdateFinish")", {Balloon("0|Tessaly|Tessalyは最新バージョンです。|OK|3000|none")}},
        {R"("type": "ZNST_BalloonNotify", "text": "新しいお知らせ")",
         {Balloon("0|Tessaly|新しいお知らせ|(null)|3000|none")}},
        {R"("type": "ZNST_FullSpace")",
         {Balloon("0|容量不足です。|容量不足のため、同期できません。|詳細|3000|context"), kError}},
        {R"("type": "ZNST_Pause")", {"CMainDlg::EnablePauseMenu 0", Tip(kTipPaused), "CMainDlg::SetPauseTrayIcon"}},
        {R"("type": "ZNST_Restart")", {"CMainDlg::EnablePauseMenu 1", Tip(""), kNormal}},
        {R"("type": "ZNST_DisConnect")", {Tip(kTipOffline), kOffline}},
    };
    std::vector<std::string> entries;
    for (const auto& tick : ticks)
        entries.push_back(tick.entry);
    Start(Timeline(entries));
    for (const auto& tick : ticks) {
        // Names the entry in a failure. A wrong list of calls lets the remaining rows run, while a
        // failed poll ends the test.
        SCOPED_TRACE(tick.entry);
        ASSERT_EQ(S_OK, Tick());
        EXPECT_EQ(tick.calls, Calls());
    }
}

// Each inner list is one tick of the state, so the number of lists is also the number of polls the
// state lasts. An empty list demands that the tick asks nothing of the neighbours.
TEST_F(StateHandlers, OnceStepsRunOnTheFirstTickOfTheirStateOnly)
{
    // All three calls repeat on every login tick. What runs once for this state leaves no entry
    // here and is checked through the shell extension's log at the end.
    const Strings logining = {Tip(kTipLogining), kOffline, "CMainDlg::SetShutDownAfterSync 0"};
    const Strings trying = {Tip(kTipLogining), kOffline};
    // The failed rows show that "once" goes by the state's type, not by its record: the f.txt
    // record directly after the five-file one brings no report, but the same record after an Idle
    // does. A count of 7 with five files given reports those five, each line ended by CRLF.
    const struct {
        std::string entry;
        std::vector<Strings> ticks;
    } states[] = {
        {R"("type": "ZNST_Idle")", {{Tip(kTipSynced), kNormal}, {}, {}}},
        {R"("type": "ZNST_TryingLogin")",
         {Join(trying, {Balloon("0|仮想ドライブがロードされました|Tessalyフォルダ内のファイルを使用できます。|OK|3000|none")}),
          trying}},
        {R"("type": "ZNST_NeedRelogin", "relogin": [1, 2])", {{"WM_MAIN_NEEDRELOGIN 1 2"}, {}}},
        {R"("type": "ZNST_TaskFailed", "failed": {"count": 7, "files": [{"name": "a.txt", "reason": "r1"},
            {"name": "b.txt", "reason": "r2"}, {"name": "c.txt", "reason": "r3"}, {"name": "d.txt", "reason": "r4"},
            {"name": "e.txt", "reason": "r5"}]})",
         {{kError, "CMainDlg::ShowErrorReport a.txt: r1\r\nb.txt: r2\r\nc.txt: r3\r\nd.txt: r4\r\ne.txt: r5\r\n"},
          {kError}}},
        {R"("type": "ZNST_TaskFailed", "failed": {"count": 1, "files": [{"name": "f.txt", "reason": "r6"}]})",
         {{kError}}},
        {R"("type": "ZNST_Idle")", {{Tip(kTipSynced), kNormal}}},
        {R"("type": "ZNST_TaskFailed", "failed": {"count": 1, "files": [{"name": "f.txt", "reason": "r6"}]})",
         {{kError, "CMainDlg::ShowErrorReport f.txt: r6\r\n"}}},
        {R"("type": "ZNST_UpdateFinish")", {{Balloon("0|Tessaly|Tessalyは最新バージョンです。|OK|3000|none")}, {}}},
        {R"("type": "ZNST_Logining")", {logining, logining, logining}},
        {R"("type": "ZNST_Exit")", {{kExit}, {}}},
    };
    std::vector<std::string> entries;
    // Three expected ticks for Idle become "polls": 3, so the engine leaves a state exactly when
    // its expectations run out.
    for (const auto& state : states)
        entries.push_back(state.entry + R"(, "polls": )" + std::to_string(state.ticks.size()));
    Start(Timeline(entries));
    for (const auto& state : states) {
        for (size_t i = 0; i < state.ticks.size(); ++i) {
            SCOPED_TRACE(state.entry + " tick " + std::to_string(i + 1));
            ASSERT_EQ(S_OK, Tick());
            EXPECT_EQ(state.ticks[i], Calls());
        }
    }
    // The login's once-step removes the My Computer entry; every tick restarts the tray-icon
    // rebuild timer.
    EXPECT_EQ("RemoveShellNameSpaceLink\n", ShellExtLog());
    // KillTimer succeeds only for a timer that exists, so this proves that timer 3 was left
    // running, and removes it as well.
    EXPECT_TRUE(m_mainDlg.KillTimer(3));
}

// A failing "-Open" (no sync folder yet) is logged on every tick and tried again, but the login
// state itself goes through: its once-step runs once and the receivers hear of it.
TEST_F(StateHandlers, OpenSwitchThatFailsDuringLoginIsRetriedWithoutFailingTheState)
{
    // Replaces the command line set by the fixture's constructor. The lower-case spelling has to
    // be found as "-Open" in the checks below.
    g_CmdLineOption.Parse(L"velta.exe -open");
    // Four login polls are needed: two without a folder, one that opens it, and one to show that
    // it is not opened again.
    Start(R"([{"type": "ZNST_Logining", "polls": 4}, {"type": "ZNST_Idle"}])");
    RecordingReciver reciver(L"r");
    // Added after Start, because Start makes a new dispatcher. It is handed over by pointer, so it
    // must outlive every later Tick.
    m_pDispatch->AddReciver(&reciver);
    const std::string failed = "ERROR_CHECK_COM hr = 80004005: hr";

    // The poll still returns S_OK although the open fails; the failure shows only in the log, one
    // line per tick, hence 2 below.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(S_OK, Tick());
        EXPECT_EQ(ZNST_Logining, m_pDispatch->GetLastStateType());
    }
    EXPECT_EQ(2u, LogCount(failed));
    EXPECT_TRUE(g_CmdLineOption.HasOption(L"-Open", TRUE));
    EXPECT_TRUE(neighbours::EntriesStartingWith(L"Explorer ").empty());

    // The folder appears in the middle of the state, so the third tick's retry succeeds without a
    // new login.
    SetSyncRoot(m_temp.Path());
    ASSERT_EQ(S_OK, Tick());
    // The count covers the whole session since Start. The prefix would match "Explorer select"
    // too, so 1 also means that nothing was selected.
    EXPECT_EQ(1u, neighbours::EntriesStartingWith(L"Explorer ").size());
    EXPECT_FALSE(g_CmdLineOption.HasOption(L"-Open", TRUE));
    ASSERT_EQ(S_OK, Tick());
    EXPECT_EQ(1u, neighbours::EntriesStartingWith(L"Explorer ").size());

    EXPECT_EQ(2u, LogCount(failed));
    // Type 2 is the login state. Four ticks of it reach the receiver as one call, and the two
    // failed opens did not hold that call back.
    EXPECT_EQ(1u, neighbours::EntriesStartingWith(L"Reciver r 2").size());
    EXPECT_EQ("RemoveShellNameSpaceLink\n", ShellExtLog());
}

TEST_F(StateHandlers, LoginOpenActsOnTheFirstIndexingAfterALoginOnly)
{
    g_CmdLineOption.Parse(L"velta.exe -LoginOpen");
    // The ticks go in pairs, each ending in indexing: after a login, after Idle, and after a login
    // again. Only the state just before the indexing differs.
    Start(R"([{"type": "ZNST_Logining"}, {"type": "ZNST_IndexingFile"}, {"type": "ZNST_Idle"},
              {"type": "ZNST_IndexingFile"}, {"type": "ZNST_Logining"}, {"type": "ZNST_IndexingFile"}])");
    // After the login, with no sync folder: the open fails, the switch is spent all the same.
    ASSERT_EQ(S_OK, Tick());
    ASSERT_EQ(S_OK, Tick());
    EXPECT_FALSE(g_CmdLineOption.HasOption(L"-LoginOpen", TRUE));

    // After another state the switch stays.
    g_CmdLineOption.Parse(L"velta.exe -LoginOpen");
    // The switch was used up above, so it had to be parsed again; these two ticks are Idle and the
    // indexing after it.
    ASSERT_EQ(S_OK, Tick());
    ASSERT_EQ(S_OK, Tick());
    EXPECT_TRUE(g_CmdLineOption.HasOption(L"-LoginOpen", TRUE));
    EXPECT_TRUE(neighbours::EntriesStartingWith(L"Explorer ").empty());

    SetSyncRoot(m_temp.Path());
    // The switch kept from the previous pair is what acts here, now that a folder is set.
    ASSERT_EQ(S_OK, Tick());
    ASSERT_EQ(S_OK, Tick());
    Strings calls = Calls();
    // front() on an empty vector is undefined, so the test has to stop here if nothing was
    // recorded.
    ASSERT_FALSE(calls.empty());
    // Being first in the list means the folder is opened before the indexing tooltip and icon are
    // set.
    EXPECT_EQ("Explorer " + appcoretest::Utf8(m_temp.Path()), calls.front());
    EXPECT_FALSE(g_CmdLineOption.HasOption(L"-LoginOpen", TRUE));
}

TEST_F(StateHandlers, UnBindEndsTheAccountsWindowsOnceAndAsksForALogin)
{
    // The Idle entries between the unbinds make each UnBind a new state, so its once-steps can run
    // again. They also give the award check a tick on which to start.
    Start(Timeline({R"("type": "ZNST_UnBind", "unbind": {"startLogin": 1})", R"("type": "ZNST_Idle")",
                    R"("type": "ZNST_UnBind", "unbind": {"startLogin": 1}, "polls": 2)", R"("type": "ZNST_Idle")",
                    R"("type": "ZNST_UnBind", "unbind": {"noLoginBalloon": 1})", R"("type": "ZNST_Idle")"}),
          R"("account": {"loggedIn": true})");
    const std::string tip = Tip(kPleaseLogin);

    // Still logged in: the tooltip and the icon, nothing else.
    ASSERT_EQ(S_OK, Tick());
    EXPECT_EQ(Strings({tip, kOffline}), Calls());
    ASSERT_EQ(S_OK, Tick());
    // Waits for the check started by the Idle tick, so its engine call is logged before the
    // account is unbound below.
    ASSERT_TRUE(WaitAwardCheck(1));

    // Ends the login the scenario began with; from here on the same state takes its full course.
    ASSERT_EQ(S_OK, m_pGateway->UnBind(FALSE, FALSE));
    neighbours::TestBehaviour().bNeedShowRegPage = TRUE;
    ASSERT_EQ(S_OK, Tick());
    EXPECT_EQ(Join(Join({tip, Balloon("0|Tessaly|ログインしてください|ログイン|3000|context")}, kClosedWindows),
                   {"CMainDlg::StartLogin 1", kOffline}),
              Calls());
    // On the second tick the balloon and the closing of the windows are gone, while the tooltip,
    // the login request and the icon repeat.
    ASSERT_EQ(S_OK, Tick());
    EXPECT_EQ(Strings({tip, "CMainDlg::StartLogin 1", kOffline}), Calls());

    // The award check runs again after an unbind.
    ASSERT_EQ(S_OK, Tick());
    ASSERT_TRUE(WaitAwardCheck(2));
    EXPECT_EQ(2u, EngineCalls("adapter", "GetAwardNotice").size());

    // With noLoginBalloon the default item is set where the balloon would be, and the windows are
    // closed again because Idle came in between.
    ASSERT_EQ(S_OK, Tick());
    EXPECT_EQ(Join({tip, "CMainDlg::SetDefaultItem 3"}, Join(kClosedWindows, {kOffline})), Calls());

    // The login balloon: closed without a choice does nothing; its link opens the login page.
    EXPECT_EQ(0, Answer(0, kBalloonClosed));
    EXPECT_EQ(Strings(), Calls());
    EXPECT_EQ(0, Answer(0, kBalloonFirstLink));
    EXPECT_EQ(Strings({"CMainDlg::StartLogin 0"}), Calls());
}

// Each tick of a notice is a notice of its own; the stand-in, like the engine, tells each for one
// poll and then goes back to the state before.
TEST_F(StateHandlers, NoticesShowABalloonEachAndTheirLinksAct)
{
    SetSyncRoot(L"C:\\Sync");
    // The balloon shows just the two file names, plan.xlsx from "path" and plan(1).xlsx from
    // "savedPath". The folder of "path", C:\Sync\docs, is what the link opens.
    const std::string conflict = R"("type": "ZNST_Conflict",
        "conflicts": [{"path": "C:\\Sync\\docs\\plan.xlsx", "savedPath": "\\docs\\plan(1).xlsx"}])";
    Start(Timeline({R"("type": "ZNST_Idle")", R"("type": "ZNST_BalloonNotify", "text": "a")",
                    R"("type": "ZNST_BalloonNotify", "text": "b")", R"("type": "ZNST_FullSpace")",
                    R"("type": "ZNST_FullSpace")", conflict}));
    const std::string fullSpace = Balloon("0|容量不足です。|容量不足のため、同期できません。|詳細|3000|context");
    // Eight rows for six entries: after the last notice the engine returns to Idle, which shows
    // itself once as a new state and then asks nothing.
    const Strings ticks[] = {
        {Tip(kTipSynced), kNormal},
        {Balloon("0|Tessaly|a|(null)|3000|none")},
        {Balloon("0|Tessaly|b|(null)|3000|none")},
        {fullSpace, kError},
        {fullSpace, kError},
        {Balloon("0|Tessaly|“plan.xlsx”は既存の同じ名前のファイルと衝突しているため、“plan(1).xlsx”と名前を付けて保存します|"
                 "詳細の表示|3000|context")},
        {Tip(kTipSynced), kNormal},  // the engine is idle again
        {},
    };
    for (const Strings& calls : ticks) {
        ASSERT_EQ(S_OK, Tick());
        EXPECT_EQ(calls, Calls());
    }
    // The conflict's tick already stores the folder in the main window; the balloon's link later
    // opens that same folder.
    EXPECT_EQ(L"C:\\Sync\\docs", std::wstring(m_mainDlg.m_strConflictPath.GetString()));

    // Contexts: the two full-space balloons, then the conflict's.
    EXPECT_EQ(0, Answer(0, kBalloonFirstLink));
    EXPECT_EQ(Strings({"WM_MAIN_SPACEFULL"}), Calls());
    EXPECT_EQ(0, Answer(1, kBalloonSecondLink));
    EXPECT_EQ(Strings(), Calls());
    EXPECT_EQ(0, Answer(2, kBalloonFirstLink));
    EXPECT_EQ(Strings({"CMainDlg::OpenConflictFile C:\\Sync\\docs"}), Calls());
    // A context answered again has nothing left to read: no action, no crash.
    EXPECT_EQ(0, Answer(2, kBalloonFirstLink));
    EXPECT_EQ(Strings(), Calls());
}

TEST_F(StateHandlers, DatabaseFaultsOfferToFreeTheDiskOrToStartAfresh)
{
    // The last text has no offer of its own: its tick succeeds and asks nothing, not even for an
    // error icon. The damage lasts two polls to show that its balloon comes once.
    Start(Timeline({R"("type": "ZNST_DbError", "text": "db_full")", R"("type": "ZNST_Idle")",
                    R"("type": "ZNST_DbError", "text": "DB_DAMAGE", "polls": 2)", R"("type": "ZNST_Idle")",
                    R"("type": "ZNST_DbError", "text": "Db_Broken")"}),
          R"("account": {"loggedIn": true, "token": "tok-1", "key": "key-1", "cachePath": "D:\\cache"})");
    // The drive letter in the first text comes from the scenario's cachePath, D:\cache.
    const Strings ticks[] = {
        {Balloon("1|仮想ドライブの容量不足です。|Dドライブは空き容量が不足しています。不要なファイルを削除してください。|"
                 "容量を確保する|-1|context")},
        {Tip(kTipSynced), kNormal},
        {Balloon("1|Tessaly - データーベース障害|データベースの障害が発生しました。もう一度試してください。|再試行|-1|context")},
        {},
        {Tip(kTipSynced), kNormal},
        {},
    };
    for (const Strings& calls : ticks) {
        ASSERT_EQ(S_OK, Tick());
        EXPECT_EQ(calls, Calls());
    }

    EXPECT_EQ(0, Answer(0, kBalloonFirstLink));
    EXPECT_EQ(Strings({"WM_MAIN_DISKFULL"}), Calls());

    // The restart carries the token and the key protected, never in the clear.
    EXPECT_EQ(0, Answer(1, kBalloonFirstLink));
    Strings calls = Calls();
    ASSERT_EQ(1u, calls.size());
    // The entry splits at blanks into the name and four arguments. "Clear" in fifth place also
    // proves that neither protected text contains a blank, which would break the command line
    // apart.
    std::istringstream words(calls[0]);
    std::string restart, cleanLast, token, key, clear;
    words >> restart >> cleanLast >> token >> key >> clear;
    EXPECT_EQ("CMainDlg::RestartClient", restart);
    EXPECT_EQ("-CleanLast", cleanLast);
    EXPECT_EQ("Clear", clear);
    EXPECT_EQ(std::string::npos, calls[0].find("tok-1"));
    EXPECT_EQ(std::string::npos, calls[0].find("key-1"));
    CString strToken, strKey;
    // That the clear values are absent would hold for garbage too, so both texts must also turn
    // back into exactly the scenario's token and key.
    EXPECT_TRUE(UnprotectText(CString(token.c_str()), L"-CleanLast", strToken));
    EXPECT_TRUE(UnprotectText(CString(key.c_str()), L"-CleanLast", strKey));
    EXPECT_EQ(L"tok-1", std::wstring(strToken.GetString()));
    EXPECT_EQ(L"key-1", std::wstring(strKey.GetString()));
}

TEST_F(StateHandlers, UpdatesEndTheProgramAndTheForcedOneStopsThePolling)
{
    // Five ticks in all: two forced, two installed and one of an unknown kind.
    Start(Timeline({R"("type": "ZNST_ForceVeltaUpdate", "updateType": "P", "polls": 2)",
                    R"("type": "ZNST_Update", "updateType": "I", "polls": 2)",
                    R"("type": "ZNST_Update", "updateType": "X")"}));
    RecordingReciver reciver(L"r");
    m_pDispatch->AddReciver(&reciver);
    const std::string failed = "ERROR_CHECK_COM hr = 80004005: hr";

    // The forced update waits its 3 seconds, ends the program and stops the polling, once.
    EXPECT_EQ(1, Tick());
    EXPECT_EQ(Strings({"Sleep 3000", kExit, "Reciver r 15"}), Calls());
    EXPECT_EQ(0, Tick());
    EXPECT_EQ(Strings(), Calls());
    auto rebuilds = EngineCalls("export", "EnvRebuildAfterUpdate");
    ASSERT_EQ(1u, rebuilds.size());
    EXPECT_EQ("P", rebuilds[0]["args"][0].asString());
    EXPECT_EQ(1u, LogCount(failed));

    // An installed update reports itself and ends the program on every tick; the step counts as
    // failed, so neither the receivers nor the last state hear of it.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(E_FAIL, Tick());
        EXPECT_EQ(Strings({kExit}), Calls());
        EXPECT_EQ(ZNST_ForceVeltaUpdate, m_pDispatch->GetLastStateType());
    }
    // One call from the forced update and one from each of the two installed ticks.
    EXPECT_EQ(3u, EngineCalls("export", "EnvRebuildAfterUpdate").size());
    auto reports = EngineCalls("adapter", "SendInformation");
    // Two reports for two installed ticks: the forced update sent none.
    ASSERT_EQ(2u, reports.size());
    EXPECT_EQ("update_install", reports[0]["args"][0].asString());
    EXPECT_EQ(1u + 2u * 2u, LogCount(failed));  // the step's and the poll's line per tick

    // An unknown kind does nothing but fail.
    EXPECT_EQ(E_FAIL, Tick());
    EXPECT_EQ(Strings(), Calls());
    EXPECT_EQ(1u, LogCount("ERROR_CHECK_BOOLEX:FALSE"));
}

// The exit handler polls again while the outer poll is still inside the update step. The inner
// poll must return 1 without running the step a second time, and the outer one still reports its
// failure.
TEST_F(StateHandlers, APollNestedInTheUpdatesExitStopsThePolling)
{
    Start(R"([{"type": "ZNST_Update", "updateType": "P", "polls": 3}])");
    HRESULT hrNested = S_OK;
    // Replaces the fixture's handler, so no exit entry is recorded. It refers to a local variable
    // and must not be called after the test body ends.
    m_app.onExitApp = [&] {
        hrNested = m_pDispatch->Poll();
        return S_OK;
    };
    EXPECT_EQ(E_FAIL, Tick());
    EXPECT_EQ(1, hrNested);
    EXPECT_EQ(1u, EngineCalls("export", "EnvRebuildAfterUpdate").size());
}

// The won amount comes from CheckAwardNotice: 1073741824 bytes give 1.00GB. What can still be won
// is the first figure of GetAwardInfo less the second: 3221225472 - 1073741824 = 2147483648, shown
// as 2.00GB. With 5 and 5 nothing remains and the sentence just ends.
TEST_F(StateHandlers, TheAwardCheckRunsOncePerLoginAndTellsWhatWasWon)
{
    const std::string won = "Tessalyのオンライン・バックアップを使用：容量の獲得に成功1.00GB容量";
    const struct {
        const char* name;
        std::string replies;
        std::string message;  // empty: no balloon
        size_t nConfirmed;
    } cases[] = {
        {"nothing left to win", R"("GetAwardInfo": {"values": ["5", "5", "0"]})", won + "。", 0},
        {"more to win", R"("GetAwardInfo": {"values": ["3221225472", "1073741824", "0"]})",
         won + "，バックアップを続けてさらに容量獲得2.00GB容量。", 0},
        {"nothing won", R"("CheckAwardNotice": {"hr": "S_OK", "value": "0"}, "GetAwardInfo": {"values": ["5", "0"]})",
         "", 0},
        {"a negative figure", R"("CheckAwardNotice": {"hr": "S_OK", "value": "-5"})", "", 0},
        {"no notice to show", R"("CheckAwardNotice": {"hr": "S_FALSE"})", "", 1},
        {"figures not read", R"("GetAwardInfo": {"hr": "E_FAIL"})", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string replies = R"("replies": {"GetAwardNotice": {"value": "n1"}, )" + c.replies + "}";
        // Cases without a CheckAwardNotice of their own get the 1.00GB reply. Position size() - 1
        // is the closing brace, so the member goes in just before it.
        if (c.replies.find("CheckAwardNotice") == std::string::npos)
            replies.insert(replies.size() - 1, R"(, "CheckAwardNotice": {"hr": "S_OK", "value": "1073741824"})");
        // Each Start makes a new dispatcher and a new pool, so the check may run again and its job
        // is number 1 in every case.
        Start(R"([{"type": "ZNST_Idle", "polls": 3}, {"type": "ZNST_Sync"}, {"type": "ZNST_IndexFileFinished"}])",
              replies);
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(S_OK, Tick());
        // The check runs on a pool thread; without this wait the call log and the balloons could
        // be read before it has finished.
        ASSERT_TRUE(WaitAwardCheck(1));
        EXPECT_EQ(1u, EngineCalls("adapter", "GetAwardNotice").size());
        EXPECT_EQ(c.nConfirmed, EngineCalls("adapter", "ConfirmAwardNotice").size());
        Strings balloons;
        // Searches the whole session instead of the last tick, because the check runs beside the
        // ticks and its balloon can arrive during any of them or after the last.
        for (const std::wstring& entry : neighbours::EntriesStartingWith(L"CBalloonManager::ShowBalloon "))
            balloons.push_back(appcoretest::Utf8(entry));
        EXPECT_EQ(c.message.empty() ? Strings()
                                    : Strings({Balloon("1|Tessaly—獲得した容量|" + c.message + "|継続取得;OK|3000|context")}),
                  balloons);
    }
    // The failed figures: the gateway's line and the check's.
    EXPECT_EQ(2u, LogCount("ERROR_CHECK_COM hr = 80004005: hr"));

    // The first link opens the photo backup; the second does nothing.
    Start(R"([{"type": "ZNST_Idle"}])", R"("replies": {"GetAwardNotice": {"value": "n1"},
        "CheckAwardNotice": {"hr": "S_OK", "value": "1073741824"}, "GetAwardInfo": {"values": ["5", "5", "0"]}})");
    ASSERT_EQ(S_OK, Tick());
    ASSERT_TRUE(WaitAwardCheck(1));
    // The link without an action is answered first, which leaves the context usable for the first
    // link.
    EXPECT_EQ(0, Answer(0, kBalloonSecondLink));
    EXPECT_EQ(Strings(), Calls());
    EXPECT_EQ(0, Answer(0, kBalloonFirstLink));
    EXPECT_EQ(Strings({"WM_COMMAND 10021"}), Calls());
}

// The stage goes from 1 to 2 when indexing finishes, and from 2 to 0 when the sync completes and
// the countdown is shown. A sync completed at stage 1 shows nothing.
TEST_F(StateHandlers, TheShutdownCountdownFollowsOnlyASyncPassThatIndexedAfterTheRequest)
{
    Start(R"([{"type": "ZNST_IndexFileFinished"}, {"type": "ZNST_AllFileHasSync", "polls": 10}])");
    const Strings shown = {Tip(kTipSynced), kNormal, "CMainDlg::GetShutDownAfterSync", "CForceShutDownDlg::Show"};
    // The tooltip and the icon repeat on each tick of this state, unlike Idle, so they appear in
    // every expectation here.
    const Strings notShown = {Tip(kTipSynced), kNormal, "CMainDlg::GetShutDownAfterSync"};

    m_mainDlg.m_nShutDownStage = 1;
    ASSERT_EQ(S_OK, Tick());
    EXPECT_EQ(2, m_mainDlg.m_nShutDownStage);
    ASSERT_EQ(S_OK, Tick());
    EXPECT_EQ(shown, Calls());
    EXPECT_EQ(0, m_mainDlg.m_nShutDownStage);
    EXPECT_EQ(TRUE, m_mainDlg.m_bCountdownRunning);
    // Cancelling the countdown clears the request.
    neighbours::ShutDownCallback callback = neighbours::LastShutDownCallback();
    ASSERT_TRUE(callback.pfnCallback);
    neighbours::Clear();
    callback.pfnCallback(callback.pContext);
    // Reads all entries directly: Calls() would start at the last tick's mark, which no longer
    // fits the list just cleared.
    EXPECT_EQ(std::vector<std::wstring>({L"CMainDlg::SetShutDownAfterSync 0"}), neighbours::Entries());

    // Each row spoils one of the three conditions for the countdown, which are stage 2, no open
    // dialog and a shutdown asked for. The stage must then stay as it was, so a refused countdown
    // does not use up the request.
    const struct {
        const char* name;
        int nStage;
        BOOL bDialogOpen;
        int nShutDownAfterSync;
    } cases[] = {
        {"the countdown is open already", 2, TRUE, 1},
        {"no shutdown asked for", 2, FALSE, 0},
        {"no indexing since the request", 1, FALSE, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_mainDlg.m_nShutDownStage = c.nStage;
        neighbours::TestBehaviour().bShutDownDlgOpen = c.bDialogOpen;
        neighbours::TestBehaviour().nShutDownAfterSync = c.nShutDownAfterSync;
        ASSERT_EQ(S_OK, Tick());
        EXPECT_EQ(notShown, Calls());
        EXPECT_EQ(c.nStage, m_mainDlg.m_nShutDownStage);
    }
}

}  // namespace
}  // namespace statetest
