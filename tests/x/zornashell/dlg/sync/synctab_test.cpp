// The tab strip template and the sync window's strip in real windows: layout and width snapping,
// tab states under synthetic mouse input, page placement, notifications and commands to the parent,
// the strip's painting and cursor; the pause switch's painting.
#include "ctrl/imagebuttons.h"
#include "dlg/sync/synctab.h"

#include "platform/atltest.h"
#include "skingui/gdiplusstartup.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A parent that records the commands it receives.
class CRecordingParent
    : public ATL::CWindowImpl<CRecordingParent, ATL::CWindow, ATL::CWinTraits<WS_POPUP | WS_CLIPCHILDREN, 0>> {
public:
    DECLARE_WND_CLASS(L"SyncTabTestParent")
    struct Command {
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Command> commands;

    BEGIN_MSG_MAP(CRecordingParent)
        MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    END_MSG_MAP()

    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        commands.push_back({wParam, lParam});
        return 0;
    }
};

// A page: a plain child of the strip.
HWND MakePage(HWND hStrip)
{
    return ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, hStrip, nullptr, nullptr, nullptr);
}

struct StripFixture {
    CGdiPlusStartup gdiplus;
    CRecordingParent parent;
    CSyncTab strip;
    HWND pages[3] = {};

    explicit StripFixture(int nWidth, int nTabs = 3)
    {
        parent.Create(nullptr, CRect(0, 0, 600, 500), L"parent", WS_POPUP);
        parent.ShowWindow(SW_SHOWNOACTIVATE);
        strip.Create(parent, CRect(9, 8, 9 + nWidth, 390), nullptr, 0, 0, 12005);
        strip.SetItemSize(120, 28);
        // As the window places it, without snapping.
        strip.SetWindowPos(nullptr, 9, 8, nWidth, 382, SWP_NOZORDER | SWP_NOACTIVATE);
        for (int i = 0; i < nTabs; ++i) {
            pages[i] = MakePage(strip);
            TabItemInfo info;
            info.hWndPage = pages[i];
            info.pszText = L"t";
            info.pszTip = L"tip";
            info.nState = i == 0 ? TABSTATE_ACTIVE : TABSTATE_NORMAL;
            strip.AddTab(info);
        }
        parent.commands.clear();
    }
    ~StripFixture()
    {
        if (parent.IsWindow())
            parent.DestroyWindow();
    }
    int State(int nIndex)
    {
        TabItemInfo info;
        EXPECT_TRUE(strip.GetTabInfo(nIndex, info));
        return info.nState;
    }
    CRect PageRect(int nIndex)
    {
        CRect rc;
        ::GetWindowRect(pages[nIndex], rc);
        strip.ScreenToClient(rc);
        return rc;
    }
    void Click(int x, int y)
    {
        strip.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        strip.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
};

TEST(TabStrip, WidthSnapsToWholeTabs)
{
    auto placed = [](const StripFixture& f) {
        CRect rc;
        f.strip.GetWindowRect(rc);
        f.parent.ScreenToClient(rc);
        return rc;
    };
    // Created: snapped to the default tab width (95) and moved to the parent's origin.
    StripFixture created(250);
    CGdiPlusStartup gdiplus;
    CSyncTab fresh;
    fresh.Create(created.parent, CRect(9, 8, 259, 390), nullptr, 0, 0, 12006);
    CRect rc;
    fresh.GetWindowRect(rc);
    created.parent.ScreenToClient(rc);
    EXPECT_EQ(CRect(0, 0, 190, 382), rc);
    fresh.DestroyWindow();

    // A new tab size snaps the width and keeps the position.
    const struct {
        int nWidth, nSnapped;
    } cases[] = {{250, 240}, {100, 120}, {360, 360}, {493, 480}};
    for (const auto& c : cases) {
        StripFixture f(c.nWidth);
        f.strip.SetItemSize(120, 28);
        EXPECT_EQ(CRect(9, 8, 9 + c.nSnapped, 390), placed(f)) << c.nWidth;
    }
}

TEST(TabStrip, LayoutAndFirstPage)
{
    StripFixture wide(400);
    EXPECT_EQ(3, wide.strip.GetTabCount());
    EXPECT_EQ(CRect(240, 0, 360, 28), wide.strip.GetTabRect(2));
    // The first tab, added active, shows its page at once below the single row.
    EXPECT_TRUE(::IsWindowVisible(wide.pages[0]));
    EXPECT_FALSE(::IsWindowVisible(wide.pages[1]));
    CRect rcClient;
    wide.strip.GetClientRect(rcClient);
    EXPECT_EQ(CRect(0, 28, rcClient.right, rcClient.bottom), wide.PageRect(0));
    EXPECT_EQ(TABSTATE_ACTIVE, wide.State(0));

    // Two tabs a row: the third starts a second row; the pages begin two tab heights down.
    StripFixture narrow(250);
    EXPECT_EQ(CRect(0, 28, 120, 56), narrow.strip.GetTabRect(2));
    EXPECT_EQ(56, narrow.strip.GetPageRect().top);
    narrow.Click(10, 30);
    EXPECT_EQ(2, narrow.strip.GetActiveTab());
    EXPECT_EQ(56, narrow.PageRect(2).top);
}

TEST(TabStrip, MouseStatesClicksAndReports)
{
    StripFixture f(400);
    f.strip.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(130, 10));
    EXPECT_EQ(TABSTATE_HOT, f.State(1));
    f.strip.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(250, 10));
    EXPECT_EQ(TABSTATE_NORMAL, f.State(1));
    EXPECT_EQ(TABSTATE_HOT, f.State(2));
    f.strip.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));  // the active tab stays active
    EXPECT_EQ(TABSTATE_ACTIVE, f.State(0));
    EXPECT_EQ(TABSTATE_NORMAL, f.State(2));
    f.strip.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(130, 200));  // below the tabs
    EXPECT_EQ(-1, f.strip.GetHotTab());
    EXPECT_TRUE(f.parent.commands.empty());

    f.Click(250, 10);
    EXPECT_EQ(2, f.strip.GetActiveTab());
    EXPECT_EQ(TABSTATE_ACTIVE, f.State(2));
    EXPECT_EQ(TABSTATE_NORMAL, f.State(0));
    EXPECT_TRUE(::IsWindowVisible(f.pages[2]));  // the slide's end state
    EXPECT_FALSE(::IsWindowVisible(f.pages[0]));
    EXPECT_EQ(f.pages[2], ::GetFocus());
    ASSERT_EQ(1u, f.parent.commands.size());
    EXPECT_EQ(MAKEWPARAM(12005, 2), f.parent.commands[0].wParam);
    EXPECT_EQ(0, f.parent.commands[0].lParam);

    f.Click(250, 10);  // the active tab with its page shown: nothing
    EXPECT_EQ(1u, f.parent.commands.size());
    f.strip.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    f.strip.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(-10, 10));  // released outside: nothing
    EXPECT_EQ(2, f.strip.GetActiveTab());
    f.strip.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));  // no capture any more
    EXPECT_EQ(2, f.strip.GetActiveTab());

    f.strip.SetActiveTab(0, FALSE);
    EXPECT_TRUE(::IsWindowVisible(f.pages[0]));
    EXPECT_FALSE(::IsWindowVisible(f.pages[2]));
    EXPECT_EQ(MAKEWPARAM(12005, 0), f.parent.commands.back().wParam);
    f.strip.SetActiveTab(3, FALSE);
    f.strip.SetActiveTab(-1, FALSE);
    EXPECT_EQ(0, f.strip.GetActiveTab());
}

TEST(TabStrip, PassesThePagesCommandsOn)
{
    StripFixture f(400);
    for (WORD nId : {12002, 10006, 32828}) {
        f.parent.commands.clear();
        ::SendMessageW(f.strip, WM_COMMAND, nId, reinterpret_cast<LPARAM>(f.pages[1]));
        ASSERT_EQ(1u, f.parent.commands.size()) << nId;
        EXPECT_EQ(nId, f.parent.commands[0].wParam);
        EXPECT_EQ(reinterpret_cast<LPARAM>(f.pages[1]), f.parent.commands[0].lParam);
    }
    f.parent.commands.clear();
    ::SendMessageW(f.strip, WM_COMMAND, 12003, 0);
    EXPECT_TRUE(f.parent.commands.empty());
}

TEST(TabStrip, PaintsTheBandAndTabsByState)
{
    StripFixture f(480);
    f.strip.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(130, 10));  // tab 1 hot
    CRect rc;
    f.strip.GetClientRect(rc);
    atltest::PixelCanvas canvas(rc.Width(), rc.Height(), RGB(0, 0, 0));
    f.strip.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
    EXPECT_EQ(RGB(148, 201, 235), canvas.At(121, 1));   // hot: flat blue
    EXPECT_EQ(RGB(148, 201, 235), canvas.At(121, 26));
    const COLORREF active = canvas.At(1, 1);            // active: near white on top
    EXPECT_GT(GetRValue(active), 240);
    const COLORREF band = canvas.At(370, 14);           // the band right of the tabs
    EXPECT_NEAR(165, GetRValue(band), 12);
    EXPECT_EQ(RGB(255, 255, 255), canvas.At(370, 200));  // the page area
}

TEST(TabStrip, HandOverTheFirstTwoTabsOnly)
{
    StripFixture f(400);
    const HCURSOR hHand = ::LoadCursorW(nullptr, IDC_HAND);
    const HCURSOR hArrow = ::LoadCursorW(nullptr, IDC_ARROW);
    const struct {
        int x, y;
        HCURSOR cursor;
    } cases[] = {{10, 10, hHand}, {239, 27, hHand}, {241, 10, hArrow}, {10, 29, hArrow}};
    for (const auto& c : cases) {
        POINT pt = {c.x, c.y};
        f.strip.ClientToScreen(&pt);
        ASSERT_TRUE(::SetCursorPos(pt.x, pt.y));
        ::SetCursor(nullptr);
        EXPECT_TRUE(f.strip.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(f.strip.m_hWnd), HTCLIENT));
        EXPECT_EQ(c.cursor, ::GetCursor()) << c.x << "," << c.y;
    }
}

TEST(TabStrip, DestroyingTheStripForgetsItsTabs)
{
    StripFixture f(400);
    f.strip.DestroyWindow();
    EXPECT_EQ(0, f.strip.GetTabCount());
    EXPECT_EQ(0, f.strip.GetActiveTab());
}

TEST(PauseSwitch, KnobAndLabelsFollowTheState)
{
    CGdiPlusStartup gdiplus;
    atltest::TopWindow parent(200, 100);
    CImageSlideBtn slide;
    ASSERT_NE(nullptr, slide.Create(parent, CRect(0, 0, 88, 22), L"", WS_CHILD | WS_VISIBLE, 0, 10006));
    slide.SetBkColor(RGB(227, 241, 250));
    EXPECT_EQ(44, slide.m_sizeThumb.cx);
    EXPECT_EQ(1, slide.GetSlideState());
    slide.SetWindowPos(nullptr, 0, 0, 88, 22, SWP_NOMOVE | SWP_NOZORDER);

    auto paint = [&](atltest::PixelCanvas& canvas) { slide.DoPaint(canvas.Dc()); };
    atltest::PixelCanvas on(88, 22, RGB(0, 0, 0)), off(88, 22, RGB(0, 0, 0));
    paint(on);
    slide.SetSlideState(0);
    EXPECT_EQ(0, slide.GetSlideState());
    paint(off);
    // The knob covers the left half while on and the right half while off: the halves swap.
    int nDiffering = 0;
    for (int x = 2; x < 42; ++x)
        nDiffering += on.At(x, 11) != off.At(x, 11) ? 1 : 0;
    EXPECT_GT(nDiffering, 20);
    // The dark label is the one under the knob.
    EXPECT_GT(on.Count(RGB(55, 72, 34)), 0);
    EXPECT_GT(off.Count(RGB(55, 72, 34)), 0);

    // A click is reported, the state is the owner's to change.
    slide.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    slide.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(0, slide.GetSlideState());
}

}  // namespace
