// The main window's timers, driven by sending WM_TIMER, and its answers to system events.
#include "maindlgtest.h"

#include "threadmanage/threadmanage.h"
#include "zorna/zorna_hlp.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include <wtsapi32.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace maindlgtest {
namespace {


// 19 ticks give 19 polls and no balloon call; 21 more make 40, so the balloons are serviced at
// ticks 20 and 40.
TEST_F(MainDlgTest, PollTimerPollsAndServicesTheBalloonsEveryTwentiethTick)
{
    Start();
    for (int i = 0; i < 19; ++i)
        Send(WM_TIMER, CMainDlg::kPollTimer);
    EXPECT_EQ(19u, EngineCalls("GetCurState").size());
    EXPECT_THAT(CallsStartingWith("CBalloonManager::ShowPendingBalloons"), IsEmpty());
    for (int i = 0; i < 21; ++i)
        Send(WM_TIMER, CMainDlg::kPollTimer);
    EXPECT_EQ(2u, CallsStartingWith("CBalloonManager::ShowPendingBalloons").size());
}

// Stands in for the state dispatcher's sleep so that the test does not wait in real time.
VOID WINAPI NoSleep(DWORD) {}

TEST_F(MainDlgTest, AStopPollEndsTimersOneTwoFourAndSeven)
{
    Start(R"("timeline": [{"type": "ZNST_ForceVeltaUpdate", "updateType": "P"}])");
    Main().m_StateDispatch.SetSleepFunc(&NoSleep);
    // One minute is long enough that none of these fires by itself during the test.
    for (UINT_PTR nTimer : {1, 2, 4, 7})
        Main().SetTimer(nTimer, 60000);
    Send(WM_TIMER, CMainDlg::kPollTimer);
    for (UINT_PTR nTimer : {1, 2, 4, 7})
        EXPECT_FALSE(::KillTimer(Main().m_hWnd, nTimer)) << nTimer;
}

BOOL WINAPI NoTray(DWORD, PNOTIFYICONDATAW)
{
    return FALSE;
}

// The icons of the shell's NIM_MODIFY calls.
std::vector<HICON> g_modified;

// Answers TRUE to each message, so the window takes its changes as successful.
BOOL WINAPI RecordTray(DWORD dwMessage, PNOTIFYICONDATAW pData)
{
    if (dwMessage == NIM_MODIFY)
        g_modified.push_back(pData->hIcon);
    return TRUE;
}

TEST_F(MainDlgTest, TheIconIsAddedToWinesTrayAndChangedOnlyWhenItDiffers)
{
    Start();
    EXPECT_TRUE(Main().IsTrayIconInstalled());  // the notification area of the test session
    // Installed after Start, so the first icon has already gone to the real tray and just the
    // later changes are recorded.
    SetTrayNotifyFunc(&RecordTray);
    Main().SetNormalTrayIcon();
    Main().SetNormalTrayIcon();  // shown already: no call
    Main().StepSyncingTrayIcon();
    Main().StepSyncingTrayIcon();
    Main().StepSyncingTrayIcon();
    Main().SetPauseTrayIcon();
    // Restored before the checks, because a failing ASSERT leaves the test at once.
    SetTrayNotifyFunc(nullptr);
    // Index 0 is the normal icon, 1 to 3 are the syncing frames and 4 is the pause icon; the
    // repeated normal call adds nothing.
    ASSERT_EQ(5u, g_modified.size());
    EXPECT_NE(g_modified[1], g_modified[2]);  // the two syncing frames alternate
    EXPECT_EQ(g_modified[1], g_modified[3]);
    EXPECT_NE(g_modified[0], g_modified[1]);
    EXPECT_NE(g_modified[4], g_modified[0]);
    for (HICON hIcon : g_modified)
        EXPECT_NE(nullptr, hIcon);
}

// Each run sends 29 ticks without an exit, sets the timer again, and expects the 30th tick to
// exit. The second run shows that the count starts afresh after giving up.
TEST_F(MainDlgTest, TrayRebuildGivesUpAfterThirtyTicksCountedFromEachStart)
{
    Start();
    // The line support searches for, in the log's code page, written once the program is ending.
    const wchar_t kGaveUp[] = L"托盘图标重建10次都不成功";
    char szGaveUp[64] = {};
    ::WideCharToMultiByte(CP_ACP, 0, kGaveUp, -1, szGaveUp, sizeof(szGaveUp), nullptr, nullptr);
    const auto gaveUpLines = [&] {
        // Keeps one copy of the texts so that begin and end belong to the same vector.
        const std::vector<std::string> texts = m_log.Texts();
        return std::count(texts.begin(), texts.end(), std::string(szGaveUp));
    };
    std::vector<long> linesAtExit;
    // Notes how many give-up lines exist at the moment of the exit call, which lets the test check
    // their order.
    m_app.onExitApp = [&] {
        linesAtExit.push_back(static_cast<long>(gaveUpLines()));
        neighbours::Record(L"IShellApp::ExitApp");
        return S_OK;
    };
    // Every add fails, as when Explorer is gone.
    SetTrayNotifyFunc(&NoTray);
    Main().RemoveIcon();
    for (int nRun = 0; nRun < 2; ++nRun) {
        Main().SetTimer(CMainDlg::kTrayRebuildTimer, CMainDlg::kTrayRebuildMs);
        for (int i = 0; i < 29; ++i)
            Send(WM_TIMER, CMainDlg::kTrayRebuildTimer);
        EXPECT_THAT(CallsStartingWith("IShellApp::ExitApp"), IsEmpty()) << nRun;
        // The state handler asks again on each tick of the login: the count goes on.
        Main().SetTimer(CMainDlg::kTrayRebuildTimer, CMainDlg::kTrayRebuildMs);
        Send(WM_TIMER, CMainDlg::kTrayRebuildTimer);
        EXPECT_THAT(CallsStartingWith("IShellApp::ExitApp"), ElementsAre("IShellApp::ExitApp")) << nRun;
        EXPECT_EQ(nRun + 1, gaveUpLines()) << nRun;
        // The count at exit is still nRun (0, then 1) while the check above finds nRun + 1
        // afterwards, so the line is written after ExitApp is called.
        EXPECT_EQ((std::vector<long>{nRun}), std::vector<long>(linesAtExit.end() - 1, linesAtExit.end())) << nRun;
        // FALSE here means that giving up also ended the timer.
        EXPECT_FALSE(::KillTimer(Main().m_hWnd, CMainDlg::kTrayRebuildTimer));
        // The next run expects no ExitApp call at first, so this run's calls must not be counted
        // again.
        Mark();
    }
    SetTrayNotifyFunc(nullptr);
}

// Three ticks cover the conditions in turn: no account, an account without a polled state, and an
// account polled as idle. The last one alone ends the timer and notifies the engine.
TEST_F(MainDlgTest, FirstIdleNoticeOnceAnAccountIsIdle)
{
    CThreadManage::Instance().Init(2);
    Start(R"("timeline": [{"type": "ZNST_Idle"}])");
    Main().SetTimer(CMainDlg::kFirstIdleTimer, 60000);
    Send(WM_TIMER, CMainDlg::kFirstIdleTimer);  // no account yet
    SetRegString(L"UserName", L"demo@example.com");
    SetRegString(L"UserId", L"10001");
    Send(WM_TIMER, CMainDlg::kFirstIdleTimer);  // not idle yet: nothing polled
    // TRUE shows that the two early ticks left the timer running. The check itself removes the
    // timer, so it has to be set again.
    EXPECT_TRUE(::KillTimer(Main().m_hWnd, CMainDlg::kFirstIdleTimer));
    Main().SetTimer(CMainDlg::kFirstIdleTimer, 60000);
    Send(WM_TIMER, CMainDlg::kPollTimer);
    Send(WM_TIMER, CMainDlg::kFirstIdleTimer);
    EXPECT_FALSE(::KillTimer(Main().m_hWnd, CMainDlg::kFirstIdleTimer));
    // The notice may arrive after the tick has returned, so this waits for it, up to kWaitMs. The
    // unsigned subtraction stays right when the tick count wraps.
    for (DWORD dwStart = GetTickCount(); EngineCalls("NotifyFirstIdle").empty() && GetTickCount() - dwStart < kWaitMs;)
        Sleep(10);
    EXPECT_EQ(1u, EngineCalls("NotifyFirstIdle").size());
    CThreadManage::Instance().TerminateAll();
}

TEST_F(MainDlgTest, PowerSessionHotKeyAndClose)
{
    Start();
    Send(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND);
    // Windows can send both resume events for one wake-up; reacting to the automatic one alone
    // gives a single notice.
    EXPECT_THAT(EngineCalls("NotifyPowerUp"), IsEmpty());
    Send(WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC);
    EXPECT_EQ(1u, EngineCalls("NotifyPowerUp").size());

    // A console disconnect asks this instance to exit.
    Send(WM_WTSSESSION_CHANGE, WTS_CONSOLE_CONNECT);
    Send(WM_WTSSESSION_CHANGE, WTS_CONSOLE_DISCONNECT);
    MSG msg = {};
    // The exit command is posted, so it is taken from the queue here and not carried out. The
    // second peek finds nothing, which shows that the connect event posted no command.
    ASSERT_TRUE(PeekMessageW(&msg, Main().m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(kCmdExit, LOWORD(msg.wParam));
    EXPECT_FALSE(PeekMessageW(&msg, Main().m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));

    // Ctrl+Alt+keypad plus does what the tray's first item does; other keys nothing.
    Send(WM_HOTKEY, 0, MAKELPARAM(MOD_CONTROL | MOD_ALT | MOD_SHIFT, VK_ADD));
    // The low word carries the modifiers and the high word the key. Both must match exactly: the
    // added Shift above and the different key here do nothing.
    Send(WM_HOTKEY, 0, MAKELPARAM(MOD_CONTROL | MOD_ALT, VK_SUBTRACT));
    EXPECT_THAT(EngineCalls("AddInformation"), IsEmpty());
    Send(WM_HOTKEY, 0, MAKELPARAM(MOD_CONTROL | MOD_ALT, VK_ADD));
    ASSERT_EQ(1u, EngineCalls("AddInformation").size());
    EXPECT_EQ("open_from_trayicon", EngineCalls("AddInformation")[0]["args"][2].asString());

    // Another start's "-exit" closes the window: the program ends in order.
    Send(WM_CLOSE);
    EXPECT_THAT(CallsStartingWith("IShellApp"), ElementsAre("IShellApp::ExitApp"));
}

TEST_F(MainDlgTest, MainWindowObjects)
{
    Start();
    // A marker value that is neither null nor a real object, so the test can tell that index 1
    // returns 0 and leaves the pointer unwritten.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(0, Main().GetObject(1, &p));
    EXPECT_EQ(reinterpret_cast<void*>(1), p);
    Main().GetObject(0, &p);
    EXPECT_EQ(static_cast<void*>(&Main()), p);
    Main().GetObject(2, &p);
    // Cast to the interface first, because a base class can lie at a different address than the
    // whole object and void pointers compare by address.
    EXPECT_EQ(static_cast<void*>(static_cast<IOptionSheetWindow*>(&Main().m_OptionSheet)), p);
}

}  // namespace
}  // namespace maindlgtest
