// The side window's frame and panels on real windows, with an engine of the test's own.
#include "bridge/bridgepanel.h"
#include "bridge/bridgestrings.h"
#include "bridge/tabposition.h"
#include "dlg/mainwndmsg.h"
#include "mainwndhlp.h"
#include "zornashell_hlp.h"

#include "../ctrl/controlstest.h"
#include "support/uitest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

using namespace bridgeres;

namespace {

// Stands between the tests and the panels: a test sets the public fields as the engine's answers,
// the panels read them through the interface, and the counters tell what the panels asked for.
class FakeEngine : public IPanelEngine {
public:
    void ReportSyncFailed() override { ++syncFailedReports; }
    BOOL IsLogined() override { return logined; }
    CString GetUserName() override { return userName; }
    CString GetUserConfig(LPCWSTR szKey, LPCWSTR szDefault) override
    {
        // An empty emailTip stands for a setting that was never stored, so the caller's default
        // applies. For other keys the default is the answer too.
        return CString(szKey) == L"bindemailtip" && !emailTip.IsEmpty() ? emailTip : CString(szDefault);
    }
    HRESULT SetUserConfig(LPCWSTR szKey, LPCWSTR szValue) override
    {
        // Stores this one key and accepts the others without keeping them.
        if (CString(szKey) == L"bindemailtip")
            emailTip = szValue;
        return S_OK;
    }
    HRESULT GetSpaceInfo(CString& strTotal, CString& strUsed) override
    {
        // Counted before the result is looked at, so failed queries count as well. A failure
        // leaves both strings as the caller passed them.
        ++spaceQueries;
        if (FAILED(spaceResult))
            return spaceResult;
        strTotal = total;
        strUsed = used;
        return S_OK;
    }
    CString GetBindEmail() override { return bindEmail; }

    int syncFailedReports = 0;
    BOOL logined = TRUE;
    CString userName = L"taro";
    CString emailTip;
    // Atomic because the panel asks for the space on a worker thread while the test reads the
    // count on its own.
    std::atomic<int> spaceQueries{0};
    HRESULT spaceResult = S_OK;
    // The figures are byte counts as decimal text: 10 * 1024^3 in total and 1024^3 used, which the
    // panel shows as 1.00G/10.00G with the bar at 0.1.
    CString total = L"10737418240";
    CString used = L"1073741824";
    CString bindEmail;
};

std::unique_ptr<ZornaState> State(eZornaStateType eType)
{
    std::unique_ptr<ZornaState> p(new ZornaState);
    p->eType = eType;
    return p;
}

// A syncing state whose one transfer runs at the speed, with the counts.
std::unique_ptr<ZornaState> Syncing(double dSpeed, int nUp, int nDown)
{
    std::unique_ptr<ZornaState> p = State(ZNST_Sync);
    p->Sync.nUploadCount = nUp;
    p->Sync.nDownloadCount = nDown;
    // With one active slot, the speed the panel shows is the speed of this transfer.
    p->Sync.Transfers[0].bActive = 1;
    p->Sync.Transfers[0].dSpeed = dSpeed;
    return p;
}

// Loads the text from the same resources as the panel, so most expectations hold whatever the
// wording is.
CString Text(UINT nId) { return LoadResString(nId); }

// The resource has to be a format with one place for a floating-point number, as the two speed
// texts are.
CString Format(UINT nId, double d)
{
    CString s;
    s.Format(Text(nId), d);
    return s;
}

class SyncPanelTest : public ::testing::Test {
protected:
    SyncPanelTest() : panel(engine)
    {
        RECT rc = {0, 0, 218, 84};
        panel.Create(parent, rc);
        // The parent also plays the main window, so it sees both the commands and the messages
        // meant for the main window.
        panel.SetMainWnd(parent);
    }
    ~SyncPanelTest() override
    {
        // The window goes while the panel object and the engine it uses still exist.
        if (panel.IsWindow())
            panel.DestroyWindow();
    }
    // The tests pass temporaries that are gone at the end of the statement, so the panel must take
    // what it needs during the call and not keep the pointer.
    void Feed(const ZornaState& state) { panel.OnStateChanged(&state); }

    controlstest::ParentWindow parent;
    // Declared before the panel, because members are built in this order and the panel's
    // constructor is given the engine.
    FakeEngine engine;
    CSyncPanel panel;
};

TEST_F(SyncPanelTest, SyncingShowsTheSpeedAndTheCountsOfEachDirection)
{
    struct Case {
        double speed;
        CString status;
    };
    // The limits on both sides: under 5 the text has no figure, from 5 it is in KB, and from 1000,
    // not 1024, it is in MB. The last case is 1000 / 1024 = 0.977, which one decimal rounds to
    // 1.0.
    const Case cases[] = {
        {4.9, Text(IDS_SYNCING)},
        {5.0, Format(IDS_SPEED_KB, 5.0)},
        {999.0, Format(IDS_SPEED_KB, 999.0)},
        {1000.0, Format(IDS_SPEED_MB, 1000.0 / 1024)},
    };
    for (const Case& c : cases) {
        Feed(*Syncing(c.speed, 0, 3));
        EXPECT_EQ(c.status, panel.GetStatusText()) << c.speed;
    }
    // The checks from here on look at the last case fed, with no uploads and three downloads.
    EXPECT_EQ(CString(L"スピード: 1.0MB/S"), panel.GetStatusText());
    // A direction without files has still bars and no text, while the other one moves and shows
    // its count.
    CSyncLabel& label = panel.GetLabel();
    EXPECT_EQ(CSyncLabel::kStill, label.GetUploadMode());
    EXPECT_TRUE(label.GetUploadText().IsEmpty());
    EXPECT_EQ(CSyncLabel::kArrows, label.GetDownloadMode());
    EXPECT_EQ(CString(L"3個"), label.GetDownloadText());
    EXPECT_TRUE(panel.IsPauseShown());
    EXPECT_EQ(Text(IDS_DETAILS), panel.GetLinkText());
}

TEST_F(SyncPanelTest, EachStateSetsLabelStatusPauseAndLink)
{
    struct Case {
        eZornaStateType type;
        UINT status;
        UINT link;
        BOOL pauseShown;
        int mode;
        BOOL warning;
    };
    const Case cases[] = {
        {ZNST_Idle, IDS_SYNC_DONE, IDS_DETAILS, FALSE, CSyncLabel::kStill, FALSE},
        {ZNST_IndexingFile, IDS_UPDATING, IDS_DETAILS, FALSE, CSyncLabel::kSweep, FALSE},
        {ZNST_Pause, IDS_PAUSED, IDS_DETAILS, TRUE, CSyncLabel::kStill, FALSE},
        {ZNST_Restart, IDS_RESUMING, IDS_DETAILS, FALSE, CSyncLabel::kArrows, FALSE},  // bars as they were
        {ZNST_DisConnect, IDS_NETWORK_ERROR, IDS_DETAILS, FALSE, CSyncLabel::kStill, TRUE},
        {ZNST_FullSpace, IDS_SPACE_FULL, IDS_FREE_SPACE, FALSE, CSyncLabel::kStill, TRUE},
        {ZNST_FullDisk, IDS_DISK_FULL, IDS_FREE_SPACE, FALSE, CSyncLabel::kStill, TRUE},
    };
    for (const Case& c : cases) {
        // Each case starts from the same syncing state, so the checks show what the new state
        // changes. ZNST_Restart expects moving arrows for this reason: it leaves the bars as the
        // two downloads set them.
        Feed(*Syncing(10, 2, 2));
        Feed(*State(c.type));
        SCOPED_TRACE(c.type);
        EXPECT_EQ(Text(c.status), panel.GetStatusText());
        EXPECT_EQ(Text(c.link), panel.GetLinkText());
        EXPECT_EQ(c.pauseShown, panel.IsPauseShown());
        EXPECT_EQ(c.mode, panel.GetLabel().GetDownloadMode());
        EXPECT_EQ(c.warning, panel.GetLabel().GetWarning());
    }
    // Unbinding clears the label only.
    Feed(*State(ZNST_Pause));
    // Syncing replaces the pause texts first, so what remains after ZNST_UnBind can be told from
    // what ZNST_Pause had set.
    Feed(*Syncing(10, 2, 2));
    Feed(*State(ZNST_UnBind));
    // The speed text and the pause button are still those of the syncing state, while the bars
    // have stopped.
    EXPECT_EQ(Format(IDS_SPEED_KB, 10), panel.GetStatusText());
    EXPECT_TRUE(panel.IsPauseShown());
    EXPECT_EQ(CSyncLabel::kStill, panel.GetLabel().GetUploadMode());
    // A type the panel does not know changes nothing.
    Feed(*State(ZNST_Conflict));
    EXPECT_EQ(Format(IDS_SPEED_KB, 10), panel.GetStatusText());
}

TEST_F(SyncPanelTest, FailedTaskIsOutOfSpaceByItsErrorTextElseRetry)
{
    struct Case {
        UINT error;  // 0: some other text
        UINT status;
        UINT link;
        int reports;
    };
    // The first file's error text decides. A full space or full disk offers to free space and is
    // not reported, and another text offers a retry and is reported to the engine once.
    const Case cases[] = {
        {IDS_ERR_SPACE_FULL, IDS_SPACE_FULL, IDS_FREE_SPACE, 0},
        {IDS_ERR_DISK_FULL, IDS_DISK_FULL, IDS_FREE_SPACE, 0},
        {0, IDS_SYNC_ERROR, IDS_RETRY, 1},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ZornaState> pState = State(ZNST_TaskFailed);
        // The text is loaded from the same resource the panel compares with. The temporary string
        // lives until the end of the statement, so its pointer holds for the copy.
        wcscpy_s(pState->TaskFailed.Files[0].szReason, c.error ? Text(c.error).GetString() : L"DISK IO error");
        // Set back for each case so that the expected number is that of one state alone.
        engine.syncFailedReports = 0;
        Feed(*pState);
        EXPECT_EQ(Text(c.status), panel.GetStatusText());
        EXPECT_EQ(Text(c.link), panel.GetLinkText());
        EXPECT_EQ(c.reports, engine.syncFailedReports);
        EXPECT_TRUE(panel.GetLabel().GetWarning());
    }
}

TEST_F(SyncPanelTest, LinkOffersTheNextStep)
{
    std::vector<UINT> mainMessages;
    // Returning TRUE with a result answers the message in the parent's place; FALSE leaves it to
    // the parent's usual handling, which records the commands.
    parent.OnMessage = [&](UINT uMsg, WPARAM, LPARAM, LRESULT* pResult) {
        if (uMsg == WM_MAIN_SPACEFULL || uMsg == WM_MAIN_DISKFULL) {
            mainMessages.push_back(uMsg);
            *pResult = 0;
            return TRUE;
        }
        return FALSE;
    };
    // No reason text is filled in, so this is a failure of the retry kind and the link starts a
    // sync.
    std::unique_ptr<ZornaState> pFailed = State(ZNST_TaskFailed);
    Feed(*pFailed);
    // Sends what the link control would send on a click, so the test needs no real mouse.
    panel.SendMessage(WM_COMMAND, MAKEWPARAM(CSyncPanel::kLinkId, BN_CLICKED), 0);
    ASSERT_EQ(1u, parent.Commands().size());
    EXPECT_EQ(kCmdSyncNow, LOWORD(parent.Commands()[0]));

    Feed(*State(ZNST_FullSpace));
    panel.SendMessage(WM_COMMAND, MAKEWPARAM(CSyncPanel::kLinkId, BN_CLICKED), 0);
    Feed(*State(ZNST_FullDisk));
    panel.SendMessage(WM_COMMAND, MAKEWPARAM(CSyncPanel::kLinkId, BN_CLICKED), 0);
    // The two full states go to the main window as messages of their own and not as commands, in
    // the order of the clicks.
    EXPECT_EQ((std::vector<UINT>{WM_MAIN_SPACEFULL, WM_MAIN_DISKFULL}), mainMessages);

    // Forgets the retry command, so the one counted below comes from the idle state's link, which
    // passes on its own id.
    parent.Clear();
    Feed(*State(ZNST_Idle));
    panel.SendMessage(WM_COMMAND, MAKEWPARAM(CSyncPanel::kLinkId, BN_CLICKED), 0);
    ASSERT_EQ(1u, parent.Commands().size());
    EXPECT_EQ(CSyncPanel::kLinkId, LOWORD(parent.Commands()[0]));
}

TEST_F(SyncPanelTest, PauseSwitchWaitsForTheEngineButNotForever)
{
    // Captured by reference in the handler, so the test changes the engine's answer between clicks
    // by setting this variable.
    HRESULT hrAnswer = S_OK;
    parent.OnMessage = [&](UINT uMsg, WPARAM wParam, LPARAM, LRESULT* pResult) {
        if (uMsg == WM_COMMAND && LOWORD(wParam) == CSyncPanel::kPauseButtonId) {
            *pResult = hrAnswer;
            return TRUE;
        }
        return FALSE;
    };
    WTL::Blend::CImageButton& button = panel.GetPauseButton();
    auto click = [&] { panel.SendMessage(WM_COMMAND, MAKEWPARAM(CSyncPanel::kPauseButtonId, BN_CLICKED), 0); };

    click();
    // The command was accepted, so the button stays disabled until a state arrives that shows the
    // outcome. This keeps a second click from overtaking the first.
    EXPECT_FALSE(button.IsWindowEnabled());
    Feed(*State(ZNST_Pause));
    EXPECT_TRUE(button.IsWindowEnabled());
    EXPECT_EQ(BST_UNCHECKED, button.SendMessage(BM_GETCHECK));
    // Paused, the button is unchecked and shows the picture at index 2; after ZNST_Restart it is
    // checked and shows the one at 0. The picture follows the reported state and not the click.
    EXPECT_EQ(2, button.m_nNormal);

    // The engine refuses: the switch is back at once.
    hrAnswer = E_FAIL;
    click();
    EXPECT_TRUE(button.IsWindowEnabled());

    // No report comes: the time-out gives it back.
    hrAnswer = S_OK;
    click();
    ASSERT_FALSE(button.IsWindowEnabled());
    // The timer message is sent by hand, so the test does not wait for the real time-out.
    panel.SendMessage(WM_TIMER, CSyncPanel::kPauseReplyTimer);
    EXPECT_TRUE(button.IsWindowEnabled());

    click();
    Feed(*State(ZNST_Restart));
    EXPECT_TRUE(button.IsWindowEnabled());
    EXPECT_EQ(BST_CHECKED, button.SendMessage(BM_GETCHECK));
    EXPECT_EQ(0, button.m_nNormal);
}

TEST_F(SyncPanelTest, LabelAnimatesByMode)
{
    CSyncLabel& label = panel.GetLabel();
    // Sends the timer message directly: one call is one animation step, whatever the real timer
    // does.
    auto tick = [&] { label.SendMessage(WM_TIMER, CSyncLabel::kAnimationTimer); };
    tick();
    // The two bars start at opposite ends, 0 for the upper and 1 for the lower.
    EXPECT_FLOAT_EQ(0.0f, label.GetUploadPhase());  // still bars do not move
    EXPECT_FLOAT_EQ(1.0f, label.GetDownloadPhase());

    // Setting one direction to arrows is enough for both phases to move, 0.05 each and towards
    // each other: 0 becomes 0.05 and 1 becomes 0.95.
    label.SetDownloadMode(CSyncLabel::kArrows);
    tick();
    EXPECT_NEAR(0.05f, label.GetUploadPhase(), 1e-6);
    EXPECT_NEAR(0.95f, label.GetDownloadPhase(), 1e-6);

    // Sweeping: along the upper bar until it wraps, then back along the lower one.
    label.SetDownloadMode(CSyncLabel::kSweep);
    // At 0.05 a step, a bar takes about 20 ticks from end to end. The limit of 100 ends the loop
    // if the direction never turns.
    int nTicks = 0;
    while (label.GetSweepDirection() && nTicks < 100) {
        tick();
        ++nTicks;
    }
    EXPECT_FLOAT_EQ(0.0f, label.GetUploadPhase());
    // Noted after the turn, so the next tick can be shown to move the lower bar by one step while
    // the upper one rests at 0.
    const float fDown = label.GetDownloadPhase();
    tick();
    EXPECT_NEAR(fDown - 0.05f, label.GetDownloadPhase(), 1e-6);
    EXPECT_FLOAT_EQ(0.0f, label.GetUploadPhase());
}

// The label's timer runs only while a bar moves (KillTimer tells whether it was running).
TEST_F(SyncPanelTest, LabelTimerRunsOnlyWhileABarMoves)
{
    CSyncLabel& label = panel.GetLabel();
    auto running = [&] {
        const BOOL bRunning = ::KillTimer(label, CSyncLabel::kAnimationTimer);
        // Asking stops the timer, so it is started again with the same interval. Otherwise the
        // next check would find it stopped by this one.
        if (bRunning)
            ::SetTimer(label, CSyncLabel::kAnimationTimer, CSyncLabel::kAnimationMs, nullptr);
        return bRunning != FALSE;
    };
    EXPECT_FALSE(running());
    label.SetUploadMode(CSyncLabel::kArrows);
    EXPECT_TRUE(running());
    label.SetDownloadMode(CSyncLabel::kSweep);
    // The other bar is still sweeping, so stopping this one must not stop the timer they share.
    label.SetUploadMode(CSyncLabel::kStill);
    EXPECT_TRUE(running());
    label.SetDownloadMode(CSyncLabel::kStill);
    EXPECT_FALSE(running());
}

TEST_F(SyncPanelTest, RequiredHeightFromTheImageAndTheButton)
{
    // The sum is 84, the height the fixture gives the panel and the first part of the stack height
    // in the scrolling test.
    EXPECT_EQ(48 + 8 + 4 + 20 + 4, panel.GetRequiredHeight());
}

// ---- The cool button and the command panel ----

class CommandPanelTest : public ::testing::Test {
protected:
    CommandPanelTest()
    {
        // Higher than the 190 the three buttons need, so they are laid out at their full height.
        RECT rc = {0, 0, 218, 250};
        panel.Create(parent, rc, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN);
    }
    controlstest::ParentWindow parent;
    CCommandPanel panel;
};

TEST_F(CommandPanelTest, ButtonsAreStackedWithTheMargins)
{
    ASSERT_EQ(3u, panel.GetButtonCount());
    // The buttons start at 5, 65 and 125 and are 55 high, so the last one ends at 180; the lower
    // margin of 10 makes 190.
    EXPECT_EQ(190, panel.GetRequiredHeight());
    const WORD ids[] = {kCmdShareSelected, kCmdHistorySelected, kCmdPublinkSelected};
    for (size_t i = 0; i < 3; ++i) {
        CCoolButton& button = panel.GetButton(i);
        RECT rc = {};
        button.GetWindowRect(&rc);
        panel.ScreenToClient(&rc);
        EXPECT_EQ(ids[i], button.GetDlgCtrlID());
        EXPECT_EQ(5, rc.left);
        EXPECT_EQ(218 - 10, rc.right);
        // The step of 60 is the button's 55 and a gap of 5.
        EXPECT_EQ(5 + static_cast<int>(i) * 60, rc.top);
        EXPECT_EQ(55, rc.bottom - rc.top);
    }
}

TEST_F(CommandPanelTest, OnlyAPressThatStartedOnTheButtonIsAClick)
{
    CCoolButton& share = panel.GetButton(0);
    CCoolButton& history = panel.GetButton(1);
    const LPARAM inside = uitest::PointParam(20, 20);
    // Mouse positions are relative to the button, which is 55 high, so y = 300 is far below it.
    const LPARAM outside = uitest::PointParam(20, 300);

    share.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, inside);
    EXPECT_EQ(CCoolButton::kPressed, share.GetHoverState());
    share.SendMessage(WM_LBUTTONUP, 0, inside);
    ASSERT_EQ(1u, parent.Commands().size());
    EXPECT_EQ(kCmdShareSelected, LOWORD(parent.Commands()[0]));

    parent.Clear();
    // A press that is released outside the button is dropped, and the button returns to its normal
    // look.
    share.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, inside);
    share.SendMessage(WM_LBUTTONUP, 0, outside);
    // A drag from elsewhere that ends over a button.
    history.SendMessage(WM_LBUTTONUP, 0, inside);
    EXPECT_TRUE(parent.Commands().empty());
    EXPECT_EQ(CCoolButton::kNormal, share.GetHoverState());

    share.SendMessage(WM_MOUSEMOVE, 0, inside);
    EXPECT_EQ(CCoolButton::kHot, share.GetHoverState());
    share.SendMessage(WM_MOUSELEAVE);
    EXPECT_EQ(CCoolButton::kNormal, share.GetHoverState());
}

TEST_F(CommandPanelTest, DisabledButtonShowsNoHoverShape)
{
    CCoolButton& share = panel.GetButton(0);
    RECT rc = {};
    share.GetClientRect(&rc);
    // A point near the right edge at half height, where the hot button paints its shape and the
    // disabled one shows plain background.
    const int x = rc.right - 4;
    const int y = rc.bottom / 2;
    // The mouse goes over the button before it is disabled, so the disabled look has to win over a
    // hover state that is already set.
    share.SendMessage(WM_MOUSEMOVE, 0, uitest::PointParam(20, 20));
    {
        uitest::ClientPicture hot(share);
        EXPECT_NE(RGB(247, 253, 254), hot.At(x, y));
    }
    // Disabling changes the painting, so a second picture is taken; the first shows the button as
    // it was.
    share.EnableWindow(FALSE);
    uitest::ClientPicture disabled(share);
    EXPECT_EQ(RGB(247, 253, 254), disabled.At(x, y));
}

// The share of a picture's visible pixels that are in colour (channels more than 40 apart).
double ColouredShare(UINT nId)
{
    CGdiPlusBitmapResource image;
    // Minus one fails both checks of the test below: it is under 0.1 and it is not 0.0.
    if (!image.Load(nId, RT_RCDATA))
        return -1.0;
    Gdiplus::Bitmap* pBitmap = image.GetBitmap();
    int nVisible = 0, nColoured = 0;
    for (UINT y = 0; y < pBitmap->GetHeight(); ++y) {
        for (UINT x = 0; x < pBitmap->GetWidth(); ++x) {
            Gdiplus::Color c;
            pBitmap->GetPixel(static_cast<INT>(x), static_cast<INT>(y), &c);
            // Pixels that cannot be seen are left out, because their colour values would distort
            // the share.
            if (c.GetA() == 0)
                continue;
            ++nVisible;
            // The spread of the channels tells colour from grey: (200, 150, 170) has a spread of
            // 50 and counts, while (120, 120, 120) has 0 and does not.
            const int nMax = std::max({c.GetR(), c.GetG(), c.GetB()});
            const int nMin = std::min({c.GetR(), c.GetG(), c.GetB()});
            nColoured += nMax - nMin > 40 ? 1 : 0;
        }
    }
    // A picture without visible pixels gives 0.0 instead of a division by zero.
    return nVisible ? static_cast<double>(nColoured) / nVisible : 0.0;
}

// The buttons' pictures tell by their colour whether a button can be used on the selected file:
// the enabled picture in colour, the disabled one grey.
TEST(CommandPicturesTest, EnabledInColourDisabledGrey)
{
    // The order of the ids differs: the first pair has the enabled picture at the lower number,
    // the other two at the higher one.
    const struct {
        UINT nEnabled, nDisabled;
    } pictures[] = {{653, 654}, {656, 655}, {658, 657}};  // share, history, public link
    for (const auto& p : pictures) {
        EXPECT_GE(ColouredShare(p.nEnabled), 0.1) << "picture " << p.nEnabled;
        // An exact comparison works here, because zero coloured pixels divided by any count is
        // exactly 0.0.
        EXPECT_EQ(0.0, ColouredShare(p.nDisabled)) << "picture " << p.nDisabled;
    }
}

// ---- The frame ----

class BridgeTest : public ::testing::Test {
protected:
    BridgeTest() : bridge(engine)
    {
        bridge.Create(parent);
        bridge.SetMainWnd(parent);
    }
    ~BridgeTest() override
    {
        // The dispatcher is taken off first, so no state can be sent to windows that are being
        // destroyed.
        bridge.SetStateDispatcher(nullptr);
        bridge.Destroy();
    }
    void Size(int cx, int cy, WPARAM type = SIZE_RESTORED)
    {
        // A change of size makes Windows send WM_SIZE with SIZE_RESTORED by itself; another type
        // has to be sent by hand with the same measures.
        bridge.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
        if (type != SIZE_RESTORED)
            bridge.SendMessage(WM_SIZE, type, MAKELPARAM(cx, cy));
    }

    controlstest::ParentWindow parent{600, 700};
    // Built before the frame, which takes the engine in its constructor.
    FakeEngine engine;
    CBridgePanel bridge;
};

TEST_F(BridgeTest, ControllerShowsFromTwiceTheSplitterWidth)
{
    // IsWindowVisible is true only if the parent windows are visible too, so the frame has to be
    // shown before the controller can be checked.
    bridge.ShowWindow(SW_SHOW);
    CControllerPanel& controller = bridge.GetController();
    // The limit is 32: at that width the controller shows, and one pixel less hides it and
    // collapses the splitter.
    Size(32, 500);
    EXPECT_TRUE(controller.IsWindowVisible());
    EXPECT_TRUE(bridge.GetSplitter().IsExpanded());
    Size(31, 500);
    EXPECT_FALSE(controller.IsWindowVisible());
    EXPECT_TRUE(bridge.GetSplitter().IsCollapsed());
    Size(218, 500);
    EXPECT_TRUE(controller.IsWindowVisible());
    RECT rc = {};
    controller.GetWindowRect(&rc);
    EXPECT_EQ(218, rc.right - rc.left);

    // Only a restored size counts; the splitter is centred, at 0 when the window is lower.
    bridge.SendMessage(WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(10, 10));
    // A width of 10 is below the limit, so the controller would have gone if the maximized size
    // had been used.
    EXPECT_TRUE(controller.IsWindowVisible());
    RECT rcSplitter = {};
    bridge.GetSplitter().GetWindowRect(&rcSplitter);
    bridge.ScreenToClient(&rcSplitter);
    // The splitter is 80 high: in a height of 500 it stands at 210. In a height of 60 the sum
    // would give -10, which is held at 0.
    EXPECT_EQ((500 - 80) / 2, rcSplitter.top);
    Size(218, 60);
    bridge.GetSplitter().GetWindowRect(&rcSplitter);
    bridge.ScreenToClient(&rcSplitter);
    EXPECT_EQ(0, rcSplitter.top);
}

TEST_F(BridgeTest, SplitterClickTellsTheWatcherAndSwitchesState)
{
    CTabPosition::Seams seams = CTabPosition::DefaultSeams();
    CTabPosition watcher(seams);
    // The watcher starts collapsed, and handing it to the frame is enough to bring the splitter
    // into the same state.
    watcher.SetExpanded(0);
    bridge.SetTabPosition(&watcher);
    EXPECT_TRUE(bridge.GetSplitter().IsCollapsed());
    // The index of the splitter's normal picture follows the state: 3 when collapsed, 0 when
    // expanded.
    EXPECT_EQ(3, bridge.GetSplitter().m_nNormal);

    // The click changes the watcher and the splitter together, and the watcher also notes that the
    // user chose the state.
    bridge.SendMessage(WM_COMMAND, MAKEWPARAM(CBridgePanel::kSplitterId, BN_CLICKED));
    EXPECT_TRUE(watcher.IsExpanded());
    EXPECT_TRUE(watcher.IsUserSet());
    EXPECT_TRUE(bridge.GetSplitter().IsExpanded());
    EXPECT_EQ(0, bridge.GetSplitter().m_nNormal);
    bridge.SendMessage(WM_COMMAND, MAKEWPARAM(CBridgePanel::kSplitterId, BN_CLICKED));
    EXPECT_FALSE(watcher.IsExpanded());
    EXPECT_TRUE(bridge.GetSplitter().IsCollapsed());
    // The watcher is a local variable and the frame outlives it in the fixture, so the frame must
    // let go of it here.
    bridge.SetTabPosition(nullptr);
}

TEST_F(BridgeTest, CommandsOfThePanelsReachTheMainWindow)
{
    Size(218, 500);
    CControllerPanel& controller = bridge.GetController();
    // A press and a release, because the button takes a release alone for the end of a drag. The
    // command then passes up through the panels and must arrive once.
    controller.GetCommandPanel().GetButton(2).SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, uitest::PointParam(2, 2));
    controller.GetCommandPanel().GetButton(2).SendMessage(WM_LBUTTONUP, 0, uitest::PointParam(2, 2));
    ASSERT_EQ(1u, parent.Commands().size());
    EXPECT_EQ(kCmdPublinkSelected, LOWORD(parent.Commands()[0]));
}

TEST_F(BridgeTest, StackScrollsWhenLowerThanItNeeds)
{
    bridge.ShowWindow(SW_SHOW);
    CControllerPanel& controller = bridge.GetController();
    const int T = controller.GetTotalHeight();
    // The sum is 418: the sync panel's 84, the command panel's 190, the user panel's 78 and
    // another 66.
    ASSERT_EQ(84 + 190 + (4 + 4 + 46 + 24) + 66, T);

    // At 458 there is room for the whole stack. The command panel gets 458 - 84 - 78 = 296, so the
    // spare 40 and the 66 both go to it.
    Size(218, T + 40);
    EXPECT_FALSE(controller.GetStyle() & WS_VSCROLL);
    RECT rc = {};
    controller.GetCommandPanel().GetWindowRect(&rc);
    EXPECT_EQ(T + 40 - 84 - 78, rc.bottom - rc.top);  // the command panel takes the rest

    Size(218, 300);
    ASSERT_TRUE(controller.GetStyle() & WS_VSCROLL);
    SCROLLINFO si = {sizeof(si), SIF_ALL, 0, 0, 0, 0, 0};
    controller.GetScrollInfo(SB_VERT, &si);
    // One scroll unit is three pixels: 418 / 3 gives a maximum of 139, and a window of 300 gives a
    // page of 101.
    EXPECT_EQ(T / 3, si.nMax);
    EXPECT_EQ(300 / 3 + 1, static_cast<int>(si.nPage));

    // Arriving at maximum - page moves by the remainder instead of a whole unit; leaving it
    // moves back the same.
    const int E = si.nMax - static_cast<int>(si.nPage);
    // With a maximum of 139 and a page of 101, E is 38, and 418 % 3 leaves 1.
    const int remainder = T % 3;
    controller.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, E - 1));
    // Position 37 is still a whole number of units, 111 pixels.
    EXPECT_EQ((E - 1) * 3, controller.GetScrollOffset());
    controller.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0));
    // Position 38 gives 114 + 1 - 3 = 112, one pixel further instead of three.
    EXPECT_EQ(E * 3 + remainder - 3, controller.GetScrollOffset());
    controller.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0));
    EXPECT_EQ((E + 1) * 3 + 3 - remainder, controller.GetScrollOffset());
    controller.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0));
    controller.GetScrollInfo(SB_VERT, &si);
    // Windows lets a scroll bar reach maximum - page + 1 at most, here 139 - 101 + 1 = 39.
    EXPECT_EQ(si.nMax - static_cast<int>(si.nPage) + 1, si.nPos);

    // Exactly the needed height is enough: the bar goes, and the stack has to return to offset 0
    // or its top would stay out of reach.
    Size(218, T);
    EXPECT_FALSE(controller.GetStyle() & WS_VSCROLL);
    EXPECT_EQ(0, controller.GetScrollOffset());
}

// ---- The user panel ----

class UserPanelTest : public ::testing::Test {
protected:
    UserPanelTest() : panel(engine)
    {
        // The height of 78 is the one the user panel has in the frame's stack.
        RECT rc = {0, 100, 218, 178};
        panel.Create(parent, rc);
    }
    ~UserPanelTest() override
    {
        if (panel.IsWindow())
            panel.DestroyWindow();
    }
    void Feed(eZornaStateType eType)
    {
        panel.OnStateChanged(State(eType).get());
        // The space is read on a worker thread, so the checks after a Feed have to wait for it.
        // The state is already gone by now, so the worker must not use it.
        panel.WaitForWorkers();
    }

    controlstest::ParentWindow parent{300, 300};
    FakeEngine engine;
    CUserPanel panel;
};

TEST_F(UserPanelTest, QuotaTextAndBarFromTheSpaceFigures)
{
    Feed(ZNST_Idle);
    EXPECT_TRUE(panel.IsQuotaKnown());
    EXPECT_EQ(CString(L"1.00G/10.00G"), panel.GetQuotaBar().GetText());
    EXPECT_FLOAT_EQ(0.1f, panel.GetQuotaBar().GetProgress());
    EXPECT_EQ(CString(L"taro"), panel.GetUserButton().GetName());

    // Known figures are not read again, except by the task after a finished sync.
    const int nQueries = engine.spaceQueries;
    Feed(ZNST_Sync);
    EXPECT_EQ(nQueries, engine.spaceQueries);
    // A total of zero leaves nothing to divide by: the panel shows no text and an empty bar
    // instead.
    engine.total = L"0";
    Feed(ZNST_AllFileHasSync);
    EXPECT_EQ(nQueries + 1, engine.spaceQueries);
    EXPECT_TRUE(panel.GetQuotaBar().GetText().IsEmpty());
    EXPECT_FLOAT_EQ(0.0f, panel.GetQuotaBar().GetProgress());
}

TEST_F(UserPanelTest, FailedQueryKeepsTheFiguresAndIsTriedAgain)
{
    engine.spaceResult = E_FAIL;
    Feed(ZNST_Idle);
    // After a failed query the figures stay unknown, and that is what makes the next state ask
    // again, even ZNST_Sync, which asks nothing once they are known.
    EXPECT_FALSE(panel.IsQuotaKnown());
    EXPECT_TRUE(panel.GetQuotaBar().GetText().IsEmpty());
    engine.spaceResult = S_OK;
    Feed(ZNST_Sync);
    EXPECT_TRUE(panel.IsQuotaKnown());
    EXPECT_EQ(CString(L"1.00G/10.00G"), panel.GetQuotaBar().GetText());

    // Logging in again forgets them.
    Feed(ZNST_Logining);
    EXPECT_FALSE(panel.IsQuotaKnown());
}

TEST_F(UserPanelTest, NoEmailTipOnlyWithoutAnAddressAndUntilClicked)
{
    // With an address bound, the tip is not even created.
    engine.bindEmail = L"a@example.com";
    Feed(ZNST_Idle);
    EXPECT_FALSE(panel.GetTip().IsWindow());

    // The login state makes the panel start over, so the next idle state is treated as the first
    // one again.
    Feed(ZNST_Logining);
    engine.bindEmail.Empty();
    Feed(ZNST_Idle);
    ASSERT_TRUE(panel.GetTip().IsWindow());
    EXPECT_TRUE(panel.GetTip().IsWindowVisible());
    // The tip belongs to the panel's parent and not to the panel.
    EXPECT_EQ(parent.operator HWND(), panel.GetTip().GetParent().m_hWnd);

    // On the close mark: away, without the account settings.
    panel.GetTip().SendMessage(WM_LBUTTONUP, 0, uitest::PointParam(105, 5));
    EXPECT_FALSE(panel.GetTip().IsWindow());
    // The click is remembered as "0" through SetUserConfig, which is what keeps the tip away after
    // the next login.
    EXPECT_EQ(CString(L"0"), engine.emailTip);
    EXPECT_TRUE(parent.Commands().empty());

    // Once clicked it stays away.
    Feed(ZNST_Logining);
    Feed(ZNST_Idle);
    EXPECT_FALSE(panel.GetTip().IsWindow());

    // Anywhere else on it: the account settings.
    engine.emailTip = L"1";
    Feed(ZNST_Logining);
    Feed(ZNST_Idle);
    ASSERT_TRUE(panel.GetTip().IsWindow());
    // This point is inside the tip but off the close mark, so it opens the settings.
    panel.GetTip().SendMessage(WM_LBUTTONUP, 0, uitest::PointParam(40, 10));
    ASSERT_EQ(1u, parent.Commands().size());
    EXPECT_EQ(kCmdAccountEmail, LOWORD(parent.Commands()[0]));
}

TEST(KeyedRegionTest, MagentaPixelsAreCutAway)
{
    CGdiPlusBitmapResource image;
    ASSERT_TRUE(image.LoadByName(MAKEINTRESOURCEW(IDR_NO_EMAIL_TIP), RT_RCDATA));
    // The size is asserted first, because the points below and the clicks on the tip in the test
    // above are positions in this picture.
    ASSERT_EQ(117u, image.GetBitmap()->GetWidth());
    ASSERT_EQ(30u, image.GetBitmap()->GetHeight());
    HRGN hRegion = CreateKeyedRegion(image.GetBitmap(), RGB(255, 0, 255), 16);
    ASSERT_NE(nullptr, hRegion);
    EXPECT_TRUE(::PtInRegion(hRegion, 50, 10));    // the box
    EXPECT_TRUE(::PtInRegion(hRegion, 15, 25));    // the pointer
    EXPECT_FALSE(::PtInRegion(hRegion, 100, 28));  // beside the pointer
    RECT rcBox = {};
    ::GetRgnBox(hRegion, &rcBox);
    // The box spans the full width of the picture, and its right edge is exclusive, so 117 means
    // the last column, 116, is still inside.
    EXPECT_EQ(0, rcBox.left);
    EXPECT_EQ(117, rcBox.right);
    ::DeleteObject(hRegion);
}

TEST_F(UserPanelTest, CheckInConfirmedByTheParentReadsTheSpaceAgain)
{
    // A result of 1 is the parent's confirmation that the check-in worked, and the panel reads the
    // space after it.
    parent.OnMessage = [](UINT uMsg, WPARAM wParam, LPARAM, LRESULT* pResult) {
        if (uMsg == WM_COMMAND && LOWORD(wParam) == CUserPanel::kCheckinId) {
            *pResult = 1;
            return TRUE;
        }
        return FALSE;
    };
    engine.logined = FALSE;
    panel.SendMessage(WM_COMMAND, MAKEWPARAM(CUserPanel::kCheckinId, BN_CLICKED));
    panel.WaitForWorkers();
    EXPECT_EQ(1, engine.spaceQueries);
    EXPECT_EQ(CString(L"1.00G/10.00G"), panel.GetQuotaBar().GetText());
    // The figures are shown but do not count as known, so a later state still has the panel read
    // them.
    EXPECT_FALSE(panel.IsQuotaKnown());  // only the thread makes them known
}

}  // namespace

// The command states exclude the engine's own folders by whole path components, in any case.
TEST(PathComponentTest, WholeComponentsInAnyCase)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* name;
        BOOL expected;
    };
    // The cases that must fail hold the name inside a longer component: with something before it,
    // after it, or both. An empty path has no component to match.
    const Case cases[] = {
        {L"\\.velta\\a.txt", L".velta", TRUE},
        {L"\\Docs\\.VELTA", L".velta", TRUE},
        {L"\\Docs\\x.velta\\a.txt", L".velta", FALSE},
        {L"\\ShareBox\\a.txt", L"sharebox", TRUE},
        {L"\\sharebox2\\a.txt", L"sharebox", FALSE},
        {L"\\my sharebox.txt", L"sharebox", FALSE},
        {L"", L"sharebox", FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, HasPathComponent(c.path, c.name)) << c.path;
}
