// The tray icon mix-in on a test window, the hover tracker and the tray arrow.
#include "appcoretest.h"
#include "neighbourlog.h"

#include "skingui/gdiplusstartup.h"
#include "threadmanage/asynccaller.h"
#include "tray/trayarrow.h"
#include "tray/trayiconimpl.h"

#include <atltypes.h>

#include <gmock/gmock.h>

#include <string>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr DWORD kWaitMs = 30000;  // a bound for what must happen, never a measure
constexpr UINT kIconId = 202;

// A window with the tray icon that records its commands and hovers.
class TrayWindow : public CWindowImpl<TrayWindow, CWindow, CWinTraits<WS_POPUP, 0>>, public CTrayIconImpl<TrayWindow> {
public:
    BEGIN_MSG_MAP(TrayWindow)
        MESSAGE_HANDLER(WM_COMMAND, OnCommand)
        CHAIN_MSG_MAP(CTrayIconImpl<TrayWindow>)
    END_MSG_MAP()

    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        neighbours::Record(L"command " + std::to_wstring(LOWORD(wParam)));
        return 0;
    }
    void OnTrayIconHover(BOOL bEnter, POINT, BOOL bClicked) override
    {
        neighbours::Record(L"hover " + std::to_wstring(bEnter) + L" " + std::to_wstring(bClicked));
    }
    LRESULT PrepareMenu(HMENU) override
    {
        neighbours::Record(L"prepare");
        return 0;
    }
    std::wstring ShellTip() const { return m_nid.szTip; }
    void SetMenuOpen(BOOL bOpen) { m_bMenuOpen = bOpen; }
    LRESULT Notify(UINT uMouse, UINT nId = kIconId) { return SendMessage(WM_TRAYICON, nId, MAKELPARAM(uMouse, 0)); }
};

std::vector<std::string> Records()
{
    std::vector<std::string> records;
    for (const std::wstring& entry : neighbours::Entries())
        records.push_back(appcoretest::Utf8(entry));
    neighbours::Clear();
    return records;
}

class TrayTest : public ::testing::Test {
protected:
    TrayTest()
    {
        // Away from the point a hover saved (none yet: 0, 0).
        SetCursorPos(321, 123);
        neighbours::Reset();
        m_tray.Create(nullptr, CRect(0, 0, 0, 0), L"tray test");
    }
    ~TrayTest() override
    {
        if (m_tray.IsWindow())
            m_tray.DestroyWindow();
        neighbours::Reset();
    }
    TrayWindow m_tray;
};

TEST_F(TrayTest, MouseMessagesBecomeCommands)
{
    m_tray.InstallIcon(L"tip", nullptr, kIconId);
    m_tray.Notify(WM_LBUTTONDOWN);         // no default: the menu's first item
    m_tray.SetDefaultItem(32830);
    m_tray.Notify(WM_LBUTTONDOWN);
    m_tray.Notify(WM_LBUTTONDBLCLK);
    m_tray.Notify(WM_LBUTTONDOWN, 999);    // another icon: nothing
    m_tray.Notify(WM_RBUTTONDOWN);         // not a code of the icon's
    m_tray.EnableMenu(FALSE);
    m_tray.Notify(WM_RBUTTONUP);           // the settings instead of the menu
    PumpMessages(nullptr, 10);
    EXPECT_THAT(Records(), ElementsAre("hover 0 1", "command 32778", "hover 0 1", "command 32830", "command 32780",
                                       "hover 0 1", "command 32803"));
}

TEST_F(TrayTest, HoverStartsOnceAndNotWhileTheMenuIsOpen)
{
    m_tray.InstallIcon(L"", nullptr, kIconId);
    m_tray.SetMenuOpen(TRUE);
    m_tray.Notify(WM_MOUSEMOVE);
    m_tray.SetMenuOpen(FALSE);
    m_tray.Notify(WM_MOUSEMOVE);
    m_tray.Notify(WM_MOUSEMOVE);
    m_tray.Notify(WM_MOUSELEAVE);
    m_tray.Notify(WM_MOUSEMOVE);
    EXPECT_THAT(Records(), ElementsAre("hover 1 0", "hover 0 0", "hover 1 0"));
}

TEST_F(TrayTest, TipsAreCutAndExplorerRestartsReAddTheIcon)
{
    std::wstring strLong(200, L'x');
    m_tray.InstallIconWithHooker(m_tray.m_hWnd, strLong.c_str(), reinterpret_cast<HICON>(1), kIconId);
    EXPECT_EQ(std::wstring(127, L'x'), m_tray.ShellTip());
    // Not over the icon: the kept tip changes, the shell's waits for the next hover.
    EXPECT_TRUE(m_tray.SetTooltipText(L"new tip"));
    EXPECT_FALSE(m_tray.SetTooltipText(nullptr));
    EXPECT_EQ(std::wstring(127, L'x'), m_tray.ShellTip());
    EXPECT_EQ("new tip", appcoretest::Utf8(m_tray.GetTooltipText().GetString()));
    m_tray.ModifyTooltip(L"");
    EXPECT_EQ(L"", m_tray.ShellTip());
    // "TaskbarCreated": added again with an empty tip; no state picture is current any more.
    m_tray.ModifyTooltip(L"state tip");
    m_tray.SendMessage(RegisterWindowMessageW(L"TaskbarCreated"));
    EXPECT_EQ(L"", m_tray.ShellTip());
    EXPECT_EQ(nullptr, m_tray.CTrayIconImpl<TrayWindow>::GetIcon());
}

// ---- The hover tracker ----

POINT g_ptCursor = {10, 10};

BOOL WINAPI TestCursor(LPPOINT pPoint)
{
    *pPoint = g_ptCursor;
    return TRUE;
}

// Waits for a posted (message, wParam, lParam) to the window.
bool WaitPosted(HWND hWnd, UINT uMsg, LPARAM lParam)
{
    for (DWORD dwStart = GetTickCount(); GetTickCount() - dwStart < kWaitMs;) {
        MSG msg;
        while (PeekMessageW(&msg, hWnd, uMsg, uMsg, PM_REMOVE)) {
            if (msg.lParam == lParam && msg.wParam == kIconId)
                return true;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_POSTMESSAGE);
    }
    return false;
}

TEST(TrayPosTest, HoverAndLeaveArePostedToTheTarget)
{
    const UINT uMsg = WM_APP + 5;
    HWND hTarget = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    {
        CMsgTrayPos tracker(hTarget, kIconId, uMsg);
        tracker.SetCursorSource(&TestCursor);
        g_ptCursor = {10, 10};
        tracker.OnMouseMove();
        EXPECT_TRUE(WaitPosted(hTarget, uMsg, WM_MOUSEHOVER));
        g_ptCursor = {11, 10};
        EXPECT_TRUE(WaitPosted(hTarget, uMsg, WM_MOUSELEAVE));
        // A target that is gone is posted nothing (and nothing breaks).
        tracker.OnMouseMove();
        DestroyWindow(hTarget);
        g_ptCursor = {12, 10};
    }
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, uMsg, uMsg, PM_REMOVE));
}

// ---- The tray arrow ----

int g_nEdge = kTaskbarBottom;
const RECT kIconRect = {100, 600, 116, 616};

BOOL TestEdge(int* pnEdge)
{
    *pnEdge = g_nEdge;
    return TRUE;
}

BOOL TestIconRect(HWND, UINT, RECT* prc)
{
    *prc = kIconRect;
    return TRUE;
}

const TrayArrowSeams kTestSeams = {&TestEdge, &TestIconRect};

class TrayArrowTest : public ::testing::Test {
protected:
    TrayArrowTest()
    {
        CTrayArrow::SetSeams(&kTestSeams);
        m_hOwner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    }
    ~TrayArrowTest() override
    {
        DestroyWindow(m_hOwner);
        CTrayArrow::SetSeams(nullptr);
    }
    CGdiPlusStartup m_gdiplus;
    HWND m_hOwner;
};

TEST_F(TrayArrowTest, BobsAboveTheIconOnlyWithTheTaskbarAtTheBottom)
{
    // The arrow's bottom is 17 px above the icon's centre at step 0, 10 px higher per step; the
    // steps run 1..5, back to 0 and up again, and go on in the next arrow.
    const int nExpectedTops[] = {608 - 168 - 27, 608 - 168 - 37, 608 - 168 - 47, 608 - 168 - 57, 608 - 168 - 67,
                                 608 - 168 - 57, 608 - 168 - 47};
    CTrayArrow arrow;
    ASSERT_TRUE(arrow.Create(m_hOwner, CRect(0, 0, 0, 0), L"trayArrow"));
    EXPECT_FALSE(arrow.IsWindowVisible());
    for (int nTop : nExpectedTops) {
        arrow.SendMessage(WM_TIMER, CTrayArrow::kBobTimer);
        CRect rc;
        arrow.GetWindowRect(&rc);
        EXPECT_EQ(108 - 90 + 3, rc.left);
        EXPECT_EQ(nTop, rc.top);
        EXPECT_EQ(180, rc.Width());
        EXPECT_TRUE(arrow.IsWindowVisible());
    }
    EXPECT_TRUE(arrow.KillTimer(CTrayArrow::kBobTimer));
    arrow.Close();
    EXPECT_FALSE(arrow.IsWindow());

    CTrayArrow next;
    ASSERT_TRUE(next.Create(m_hOwner, CRect(0, 0, 0, 0), L"trayArrow"));
    next.SendMessage(WM_TIMER, CTrayArrow::kBobTimer);
    CRect rc;
    next.GetWindowRect(&rc);
    EXPECT_EQ(608 - 168 - 37, rc.top);
    next.Close();

    for (int nEdge : {kTaskbarLeft, kTaskbarTop, kTaskbarRight}) {
        g_nEdge = nEdge;
        CTrayArrow hidden;
        ASSERT_TRUE(hidden.Create(m_hOwner, CRect(0, 0, 0, 0), L"trayArrow"));
        EXPECT_FALSE(hidden.KillTimer(CTrayArrow::kBobTimer)) << nEdge;
        EXPECT_FALSE(hidden.IsWindowVisible()) << nEdge;
        hidden.Close();
    }
    g_nEdge = kTaskbarBottom;
}

}  // namespace
