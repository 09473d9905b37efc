// The sync-status balloon's list as a window: its own row painting (progress strip, state picture,
// the hot row's outline), the hand cursor over a file name and the click notifications it sends.
#include "balloontest.h"

#include "balloon/syncballoonlist.h"
#include "zornahelper/zornastate.h"

#include <cwchar>
#include <memory>
#include <vector>

namespace balloontest {
namespace {

// The background the pixel checks compare with: a pixel of this colour counts as unpainted, so the
// tests need the list's rows to stand on pure white.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kListWidth = 214;  // the three columns

// A hidden window that holds the list and records the list notifications it gets.
class CListParent : public CWindowImpl<CListParent, CWindow, CWinTraits<WS_POPUP, WS_EX_TOOLWINDOW>> {
public:
    struct Notification {
        UINT code;
        int iItem;
        int iColumn;
    };

    // The style has no WS_VISIBLE, so the window stays hidden, yet it is a real window that can
    // own the list as a child and receive its WM_NOTIFY messages.
    CListParent() { Create(nullptr, CRect(0, 0, 300, 200)); }
    // The window is destroyed while the object still exists, because its messages are routed to
    // this object. The check covers a Create that failed.
    ~CListParent() override
    {
        if (IsWindow())
            DestroyWindow();
    }

    BEGIN_MSG_MAP(CListParent)
        MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
    END_MSG_MAP()

    std::vector<Notification> m_notifications;

private:
    LRESULT OnNotify(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        // Reads each WM_NOTIFY as NMLISTIMPL, so a child of this window has to send that structure
        // and not a bare NMHDR. The fields are copied because the structure belongs to the sender
        // and need not outlive the call.
        const auto* pNotify = reinterpret_cast<const NMLISTIMPL*>(lParam);
        m_notifications.push_back({pNotify->hdr.code, pNotify->iItem, pNotify->iColumn});
        return 0;
    }
};

class SyncBallonListWindowTest : public BalloonTest {
protected:
    void Create(int nMode)
    {
        // The mode is set before the window exists, so the first painting is already in that mode.
        // A failed ASSERT_TRUE below leaves this helper but not the test that called it.
        m_list.SetMode(nMode);
        ASSERT_TRUE(m_list.Create(m_parent.m_hWnd, CRect(0, 0, kListWidth, 100), nullptr, WS_CHILD | WS_VISIBLE, 0,
                                  10000));
    }
    void AddRow(int nState, int nProgress = 0, int bWaiting = 0)
    {
        SyncItemInfo item;
        wcscpy(item.szName, L"a.txt");
        item.nState = nState;
        item.nProgress = nProgress;
        item.bWaiting = bWaiting;
        // Index -1 puts the item after the ones already there. The tests rely on this: the first
        // AddRow makes row 0, the next one row 1.
        m_list.InsertItem(-1, item, FALSE);
    }
    // Row 0 starts at y = 0, so the geometry holds for a list without a header that is not
    // scrolled.
    int RowTop(int nItem) const { return nItem * m_list.GetItemHeight(); }
    // The last pixel line that still belongs to the row. With rows 20 high, row 0 would run from 0
    // to 19 and row 1 would start at 20.
    int RowBottom(int nItem) const { return RowTop(nItem + 1) - 1; }
    // A point in the file-name cell of the row.
    LPARAM NamePoint(int nItem) const { return MAKELPARAM(50, RowTop(nItem) + 2); }

    // Declared before the list, so it is built first and destroyed last: the list's window is a
    // child of this one.
    CListParent m_parent;
    CSyncBallonList m_list;
};

TEST_F(SyncBallonListWindowTest, TransferringRowsDrawTheirProgressAlongTheBottom)
{
    Create(ZNST_Sync);
    AddRow(kSyncItemDownload, 25);
    AddRow(kSyncItemUpload, 60, 1);  // waiting: no strip
    AddRow(kSyncItemDeleted, 60);    // no transfer: no strip
    // The strip has to be lower than the row, or the check one line above the strip would look
    // outside the row.
    ASSERT_GT(m_list.GetItemHeight(), CSyncBallonList::kProgressHeight);
    std::unique_ptr<atltest::PixelCanvas> picture = PrintClient(m_list.m_hWnd);
    const int nRowWidth = m_list.GetTotalWidth();
    // Whole-number division cuts the result: over 214 pixels, 25 percent is 5350 / 100 = 53.
    // Pixels 0 to 52 are then in the done colour and pixel 53 is the first of the rest.
    const int nDone = nRowWidth * 25 / 100;
    // The bottom line is part of the strip, hence the + 1. The checks take both the top and the
    // bottom line of the strip, so a strip of the wrong height fails.
    const int nStripTop = RowBottom(0) - CSyncBallonList::kProgressHeight + 1;
    EXPECT_EQ(CSyncBallonList::kProgressDone, picture->At(0, RowBottom(0)));
    EXPECT_EQ(CSyncBallonList::kProgressDone, picture->At(nDone - 1, nStripTop));
    EXPECT_EQ(CSyncBallonList::kProgressRest, picture->At(nDone, RowBottom(0)));
    EXPECT_EQ(CSyncBallonList::kProgressRest, picture->At(nRowWidth - 1, nStripTop));
    EXPECT_EQ(kWhite, picture->At(nRowWidth - 1, nStripTop - 1));
    EXPECT_EQ(kWhite, picture->At(nRowWidth, RowBottom(0)));
    // Both rows carry 60 percent, so a strip drawn by mistake would show the rest colour at their
    // right end.
    for (int nItem : {1, 2})
        EXPECT_EQ(kWhite, picture->At(nRowWidth - 1, RowBottom(nItem))) << nItem;

    // The same rows in the recent view: no strip.
    m_list.SetMode(ZNST_Idle);
    // A picture is a snapshot, so the list has to be printed again after the mode changes.
    picture = PrintClient(m_list.m_hWnd);
    EXPECT_EQ(kWhite, picture->At(0, RowBottom(0)));
    EXPECT_EQ(kWhite, picture->At(nRowWidth - 1, RowBottom(0)));
}

TEST_F(SyncBallonListWindowTest, TheStatePictureStandsInTheFirstColumn)
{
    Create(ZNST_TaskFailed);
    AddRow(kSyncItemBalloonFailed);
    AddRow(12);  // no such state
    const std::unique_ptr<atltest::PixelCanvas> picture = PrintClient(m_list.m_hWnd);
    // Counts the pixels of a row that are not white, from nLeft up to but not including nRight.
    // The test asks for some paint or none and so does not depend on what the picture looks like.
    const auto painted = [&](int nItem, int nLeft, int nRight) {
        int nPainted = 0;
        for (int y = RowTop(nItem); y <= RowBottom(nItem); ++y)
            for (int x = nLeft; x < nRight; ++x)
                nPainted += picture->At(x, y) != kWhite ? 1 : 0;
        return nPainted;
    };
    EXPECT_GT(painted(0, 0, 13), 0);
    EXPECT_EQ(0, painted(1, 0, 13));
    // The unknown state is reported; its name is drawn all the same.
    EXPECT_TRUE(m_log.Contains("*ASSERT*: 0"));
    EXPECT_GT(painted(1, 14, 149), 0);
}

TEST_F(SyncBallonListWindowTest, OnlyTheRecentViewsOutlineTheRowUnderTheMouse)
{
    const struct {
        int nMode;
        bool bOutlined;
    } rows[] = {{ZNST_Idle, true}, {ZNST_AllFileHasSync, true}, {ZNST_Sync, false}, {ZNST_TaskFailed, false}};
    for (const auto& row : rows) {
        // The same list object serves all the cases, and an ATL window object can hold one window
        // at a time. The old window goes before Create, and the old items go so that the new rows
        // start at 0 again.
        if (m_list.IsWindow())
            m_list.DestroyWindow();
        m_list.DeleteAllItems();
        Create(row.nMode);
        AddRow(kSyncItemUpload);
        AddRow(kSyncItemUpload);
        m_list.SendMessage(WM_MOUSEMOVE, 0, NamePoint(1));
        std::unique_ptr<atltest::PixelCanvas> picture = PrintClient(m_list.m_hWnd);
        // The probe is on the top line of the row, where the outline's upper edge runs. Row 0 is
        // probed at the same place to show that the outline is drawn for the hot row alone.
        EXPECT_EQ(row.bOutlined ? m_list.GetPalette().selectionOuter : kWhite, picture->At(100, RowTop(1)))
            << row.nMode;
        EXPECT_EQ(kWhite, picture->At(100, RowTop(0))) << row.nMode;

        // The mouse goes: the outline goes with it.
        m_list.SendMessage(WM_MOUSELEAVE);
        picture = PrintClient(m_list.m_hWnd);
        EXPECT_EQ(kWhite, picture->At(100, RowTop(1))) << row.nMode;
    }
}

TEST_F(SyncBallonListWindowTest, TheHandShowsOnlyOverFileNamesThatOpen)
{
    const HCURSOR hHand = LoadCursor(nullptr, IDC_HAND);
    const HCURSOR hArrow = LoadCursor(nullptr, IDC_ARROW);
    const struct {
        int nMode;
        int nState;
        bool bHand;
    } rows[] = {
        {ZNST_Idle, kSyncItemUpload, true},   {ZNST_AllFileHasSync, kSyncItemDownload, true},
        {ZNST_Idle, kSyncItemDeleted, false}, {ZNST_Sync, kSyncItemUpload, false},
        {ZNST_TaskFailed, kSyncItemBalloonFailed, false},
    };
    for (const auto& row : rows) {
        if (m_list.IsWindow())
            m_list.DestroyWindow();
        m_list.DeleteAllItems();
        Create(row.nMode);
        AddRow(row.nState);
        // The arrow is set before the move so that a hand left by the previous case cannot pass
        // for this one's. A case without a hand passes whether the list sets the arrow or leaves
        // the cursor alone.
        SetCursor(hArrow);
        m_list.SendMessage(WM_MOUSEMOVE, 0, NamePoint(0));
        EXPECT_EQ(row.bHand ? hHand : hArrow, GetCursor()) << row.nMode << " " << row.nState;

        // Over the size cell: never.
        SetCursor(hArrow);
        m_list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(180, 2));
        EXPECT_EQ(hArrow, GetCursor()) << row.nMode << " " << row.nState;
    }
}

TEST_F(SyncBallonListWindowTest, AClickTellsTheParentTheRowAndColumn)
{
    Create(ZNST_Sync);
    AddRow(kSyncItemUpload);
    AddRow(kSyncItemUpload);
    // Presses and releases at one point and returns the click notifications in the order they
    // came. The record is emptied first, and other codes the list sends are left out of the
    // result.
    const auto click = [&](LPARAM point) {
        m_parent.m_notifications.clear();
        m_list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, point);
        m_list.SendMessage(WM_LBUTTONUP, 0, point);
        std::vector<CListParent::Notification> clicks;
        for (const CListParent::Notification& notification : m_parent.m_notifications) {
            if (notification.code == LISTN_LEFTCLICK || notification.code == LISTN_HYPERLINK)
                clicks.push_back(notification);
        }
        return clicks;
    };
    std::vector<CListParent::Notification> clicks = click(NamePoint(1));
    // A click on a name sends two notifications, the link's before the plain click. The count is
    // asserted first because the lines below index into the vector.
    ASSERT_EQ(2u, clicks.size());
    EXPECT_EQ(LISTN_HYPERLINK, clicks[0].code);
    EXPECT_EQ(LISTN_LEFTCLICK, clicks[1].code);
    EXPECT_EQ(1, clicks[1].iItem);
    EXPECT_EQ(CSyncBallonList::kColName, clicks[1].iColumn);

    // The size cell is no link.
    clicks = click(MAKELPARAM(180, 2));
    ASSERT_EQ(1u, clicks.size());
    EXPECT_EQ(LISTN_LEFTCLICK, clicks[0].code);
    EXPECT_EQ(0, clicks[0].iItem);
    EXPECT_EQ(CSyncBallonList::kColSize, clicks[0].iColumn);
}

}  // namespace
}  // namespace balloontest
