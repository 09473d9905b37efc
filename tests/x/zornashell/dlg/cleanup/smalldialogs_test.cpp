// The shutdown countdown, the about box and the error report as real windows.
#include "dlg/aboutdlg.h"
#include "dlg/forceshutdowndlg.h"

#include "maintenancetest.h"
#include "support/uitest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using maintenancetest::Host;
using maintenancetest::Utf8;
using maintenancetest::WindowText;
using testing::ElementsAre;

// A hidden window that owns the dialogs.
class OwnerWindow : public ATL::CWindowImpl<OwnerWindow> {
public:
    // With no entries, every message gets default handling; the map is here because CWindowImpl
    // needs one.
    BEGIN_MSG_MAP(OwnerWindow)
    END_MSG_MAP()
    OwnerWindow()
    {
        RECT rc = {0, 0, 200, 200};
        // WS_VISIBLE is left out, so the window is never seen but still has a handle to own
        // dialogs.
        Create(nullptr, rc, L"owner", WS_POPUP);
    }
    // An ATL window has to be destroyed before its C++ object goes, as its window procedure points
    // into that object.
    ~OwnerWindow() { DestroyWindow(); }
};

// The context has to be the address of an int, as the fixture passes &m_nCancelled; each cancel
// adds one to it.
void Cancelled(LPVOID pContext)
{
    ++*static_cast<int*>(pContext);
}

class CountdownTest : public testing::Test {
protected:
    void SetUp() override
    {
        Host().Reset();
        // Set before Show so that no real timer message adds to the ticks sent by Tick, which
        // would upset the exact counts.
        m_dlg.SetTickPeriod(USER_TIMER_MAXIMUM);  // the test ticks itself
        ASSERT_TRUE(m_dlg.Show(m_owner.m_hWnd, &Cancelled, &m_nCancelled));
        ASSERT_TRUE(m_dlg.IsWindow());
    }
    void TearDown() override
    {
        if (m_dlg.IsWindow())
            m_dlg.DestroyWindow();
    }
    // SendMessage returns only after the handler has run, so the tests can check the seconds left
    // straight after.
    void Tick(int nTimes)
    {
        for (int i = 0; i < nTimes; ++i)
            m_dlg.SendMessage(WM_TIMER, CForceShutDownDlg::kTimerId);
    }
    std::wstring ShutDownCall() const
    {
        WCHAR szSystem[MAX_PATH] = {};
        ::GetSystemDirectoryW(szSystem, MAX_PATH);
        return L"ShellExecute open|" + std::wstring(szSystem) + L"\\shutdown.exe|/s /t 1|1";
    }

    // Declared before m_dlg, so it is destroyed after it and the owner outlives the dialog.
    OwnerWindow m_owner;
    CForceShutDownDlg m_dlg;
    int m_nCancelled = 0;
};

TEST_F(CountdownTest, CountsDownAndShutsDownOnceOneTickAfterZero)
{
    EXPECT_TRUE(m_dlg.IsWindowVisible());
    EXPECT_EQ(30, m_dlg.GetSecondsLeft());
    Tick(29);
    EXPECT_EQ(1, m_dlg.GetSecondsLeft());
    Tick(1);
    EXPECT_EQ(0, m_dlg.GetSecondsLeft());
    EXPECT_TRUE(Host().Calls().empty());
    // Tick 31 makes the call: 29 + 1 ticks bring 30 down to 0, and only the next one shuts down
    // and hides the window.
    Tick(1);
    EXPECT_THAT(Host().Calls(), ElementsAre(ShutDownCall()));
    EXPECT_FALSE(m_dlg.IsWindowVisible());
    // Further ticks must not repeat the call, and shutting down must not count as a cancel.
    Tick(3);
    EXPECT_EQ(1u, Host().Calls().size());
    EXPECT_EQ(0, m_nCancelled);
}

TEST_F(CountdownTest, ShutDownNowWorksWhileSecondsAreLeft)
{
    Tick(5);
    m_dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CForceShutDownDlg::kShutDownNowId, BN_CLICKED));
    EXPECT_THAT(Host().Calls(), ElementsAre(ShutDownCall()));
    EXPECT_TRUE(m_dlg.IsWindowVisible());
    Host().ClearCalls();

    // At 0 seconds left the button does nothing.
    Tick(25);
    // The 5 ticks above and these 25 use up the 30 seconds. One more would shut down by itself and
    // hide what the button does.
    EXPECT_EQ(0, m_dlg.GetSecondsLeft());
    m_dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CForceShutDownDlg::kShutDownNowId, BN_CLICKED));
    EXPECT_TRUE(Host().Calls().empty());
}

TEST_F(CountdownTest, EscapeCancelsAndTheNextShowStartsAgainAtThirty)
{
    Tick(10);
    // The hook sees the key on this thread and closes the countdown.
    INPUT inputs[2] = {};
    inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = inputs[1].ki.wVk = VK_ESCAPE;
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SetForegroundWindow(m_dlg.m_hWnd);
    ::SendInput(2, inputs, sizeof(INPUT));
    // Gives the injected key up to 500 waits of 10 ms, about 5 s, and stops as soon as the window
    // is gone.
    for (int i = 0; i < 500 && m_dlg.IsWindow(); ++i) {
        uitest::PumpMessages();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    EXPECT_FALSE(m_dlg.IsWindow());
    EXPECT_EQ(1, m_nCancelled);
    EXPECT_TRUE(Host().Calls().empty());

    // The same object must be able to make its window again. The counter is not reset, so the
    // second cancel brings it to 2.
    ASSERT_TRUE(m_dlg.Show(m_owner.m_hWnd, &Cancelled, &m_nCancelled));
    EXPECT_EQ(30, m_dlg.GetSecondsLeft());
    m_dlg.Cancel();
    EXPECT_FALSE(m_dlg.IsWindow());
    EXPECT_EQ(2, m_nCancelled);
}

TEST(AboutTest, ShowsTheVersionAndOpensTheSiteFromItsLink)
{
    Host().Reset();
    OwnerWindow owner;
    CAboutDlg dlg;
    dlg.SetVersion(L"2.1.0.15");
    ASSERT_TRUE(dlg.Create(owner.m_hWnd));
    dlg.Show();
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_EQ("エンジンバージョン：2.1.0.15", Utf8(WindowText(dlg.GetDlgItem(CAboutDlg::kVersionId))));
    // Imitates the notification the link sends its parent when clicked: sender window, control id
    // and code.
    NMHDR nm = {dlg.GetDlgItem(CAboutDlg::kSiteLinkId), CAboutDlg::kSiteLinkId, static_cast<UINT>(NM_CLICK)};
    dlg.SendMessage(WM_NOTIFY, CAboutDlg::kSiteLinkId, reinterpret_cast<LPARAM>(&nm));
    EXPECT_THAT(Host().Calls(), ElementsAre(L"ShellExecute open|https://www.tessaly.example/|(null)|1"));
    dlg.SendMessage(WM_COMMAND, IDOK);
    EXPECT_FALSE(dlg.IsWindow());
}

TEST(ErrorReportTest, ShowsTheTextAndClosesOnOk)
{
    OwnerWindow owner;
    CErrorReportDlg dlg;
    ASSERT_TRUE(dlg.Create(owner.m_hWnd));
    dlg.ShowError(L"a.txt: failed\r\nb.txt: failed\r\n");
    EXPECT_EQ(L"a.txt: failed\r\nb.txt: failed\r\n", WindowText(dlg.GetDlgItem(CErrorReportDlg::kTextId)));
    dlg.SendMessage(WM_CLOSE);
    EXPECT_FALSE(dlg.IsWindow());
}

}  // namespace
