// The cool list view on a real window: hit tests, the scroll bar after inserts and deletes,
// scrolling by bar and wheel, the rows drawn by the parent, and the notifications it receives.
#include "ctrl/coollistview.h"

#include "controlstest.h"
#include "support/uitest.h"

#include <gtest/gtest.h>

namespace {

using controlstest::ParentWindow;

struct TestItem {
    int nValue;
};

// Adds nothing to the template, so the tests see the base's own behaviour with a TestItem stored
// for each row.
class CTestList : public CCoolListViewCtrlImpl<CTestList, TestItem> {};

class CoolListTest : public ::testing::Test {
protected:
    // The list is 200 pixels wide and has control id 1262, which the drawing test expects back as
    // CtlID. A failed ASSERT here leaves Make but not the test that called it.
    void Make(int nHeight, int nItemHeight)
    {
        const HWND hWnd = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 10, 10, 200, nHeight, m_parent,
                                            reinterpret_cast<HMENU>(1262), nullptr, nullptr);
        ASSERT_TRUE(m_list.SubclassWindow(hWnd));
        m_list.SetItemHeight(nItemHeight);
    }
    // Index -1 appends. The third argument is the row's item data, so after one Fill row 1 carries
    // 101. A second call starts again at 0 and adds to the rows already there.
    void Fill(int nCount)
    {
        for (int i = 0; i < nCount; ++i)
            m_list.InsertItem(-1, TestItem{i}, 100 + i, TRUE);
    }
    SCROLLINFO Bar()
    {
        SCROLLINFO si = {};
        si.cbSize = sizeof(si);
        si.fMask = SIF_ALL;
        m_list.GetScrollInfo(SB_VERT, &si);
        return si;
    }

    ParentWindow m_parent;
    CTestList m_list;
};

TEST_F(CoolListTest, HitTestRowsAndBorders)
{
    Make(120, 30);
    Fill(3);
    // With 30-pixel rows, row n answers for y from n * 30 + 1 to n * 30 + 30: y = 30 is still row
    // 0 and y = 31 is row 1. With three rows y = 91 is past the end, and x = -1 or 201 is outside
    // the 200-pixel width.
    struct Row {
        int x, y, expected;
    } rows[] = {{5, 0, -1}, {5, 1, 0}, {5, 30, 0}, {5, 31, 1}, {5, 90, 2}, {5, 91, -1}, {-1, 5, -1}, {201, 5, -1}};
    for (const Row& row : rows)
        EXPECT_EQ(m_list.HitTest(row.x, row.y), row.expected) << row.x << "," << row.y;
}

TEST_F(CoolListTest, ScrollBarFollowsTheItems)
{
    // Two 60-pixel rows fill the 120 pixels exactly, so the first two items need no scroll bar;
    // the eight added next make ten.
    Make(120, 60);
    Fill(2);
    EXPECT_FALSE(m_list.GetStyle() & WS_VSCROLL);
    Fill(8);
    ASSERT_TRUE(m_list.GetStyle() & WS_VSCROLL);
    SCROLLINFO si = Bar();
    EXPECT_EQ(si.nMin, 0);
    // The maximum is the item count and the page is the two whole rows plus one. The furthest
    // position is therefore 10 - 3 + 1 = 8, which puts the last items, 8 and 9, in view.
    EXPECT_EQ(si.nMax, 10);
    EXPECT_EQ(si.nPage, 3u);

    m_list.SendMessage(WM_VSCROLL, SB_BOTTOM);
    EXPECT_EQ(m_list.GetTopIndex(), 8);
    EXPECT_EQ(Bar().nPos, 8);
    m_list.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(m_list.GetTopIndex(), 8);  // clamped
    // A page up goes back by the page of 3, from 8 to 5.
    m_list.SendMessage(WM_VSCROLL, SB_PAGEUP);
    EXPECT_EQ(m_list.GetTopIndex(), 5);
    // The end-of-scroll message that follows a bar action must not move the view.
    m_list.SendMessage(WM_VSCROLL, SB_ENDSCROLL);
    EXPECT_EQ(m_list.GetTopIndex(), 5);
    m_list.SendMessage(WM_VSCROLL, SB_TOP);
    EXPECT_EQ(m_list.GetTopIndex(), 0);

    // A wheel notch down moves two thirds of the page.
    m_list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)));
    // The page is 3, so one notch moves 3 * 2 / 3 = 2 rows.
    EXPECT_EQ(m_list.GetTopIndex(), 2);
    m_list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA));
    EXPECT_EQ(m_list.GetTopIndex(), 0);

    // Inserting above the view keeps the same rows in it.
    for (int i = 0; i < 5; ++i)
        m_list.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    ASSERT_EQ(m_list.GetTopIndex(), 5);
    // The new item pushes the old row 5 down to index 6, and the top index follows it.
    m_list.InsertItem(0, TestItem{-1}, 0, TRUE);
    EXPECT_EQ(m_list.GetTopIndex(), 6);
    m_list.InsertItem(99, TestItem{-2}, 0, TRUE);  // invalid index: nothing
    EXPECT_EQ(m_list.GetItemCount(), 11);
    TestItem item = {};
    EXPECT_TRUE(m_list.GetItem(0, item));
    EXPECT_EQ(item.nValue, -1);
    // Eleven items have indexes 0 to 10, so 11 is the first one out of range.
    EXPECT_FALSE(m_list.GetItem(11, item));

    m_list.DeleteAllItems();
    EXPECT_EQ(m_list.GetTopIndex(), 0);
    EXPECT_FALSE(m_list.GetStyle() & WS_VSCROLL);
}

TEST_F(CoolListTest, ParentDrawsTheVisibleRows)
{
    std::vector<DRAWITEMSTRUCT> draws;
    std::vector<UINT> order;
    m_parent.OnMessage = [&](UINT uMsg, WPARAM, LPARAM lParam, LRESULT* plResult) {
        if (uMsg == WM_DRAWITEM) {
            // The structure is copied, but its itemData still points at the list's own item. The
            // check below can read it because no item is inserted or deleted in between.
            draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
            order.push_back(uMsg);
            *plResult = TRUE;
            return TRUE;
        }
        if (uMsg == coollist::WM_BEFOREROWS || uMsg == coollist::WM_AFTERROWS)
            order.push_back(uMsg);
        // The two row markers are just noted and then go on to the default procedure; WM_DRAWITEM
        // alone is answered here.
        return FALSE;
    };
    Make(90, 30);
    Fill(5);
    m_list.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    m_list.SendMessage(WM_MOUSEMOVE, 0, uitest::PointParam(5, 40));  // row 1 of the view: item 2
    // Drops the paints caused by filling, scrolling and hovering, so that what is counted comes
    // from the picture taken next.
    draws.clear();
    order.clear();
    uitest::ClientPicture picture(m_list);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(order.front(), coollist::WM_BEFOREROWS);
    EXPECT_EQ(order.back(), coollist::WM_AFTERROWS);
    for (size_t i = 0; i < draws.size(); ++i) {
        EXPECT_EQ(draws[i].CtlType, static_cast<UINT>(ODT_LISTVIEW));
        EXPECT_EQ(draws[i].CtlID, 1262u);
        // The view was scrolled down by one, so its three rows are items 1 to 3, while their
        // rectangles still start at 0, 30 and 60. Only the hovered row, the second, has state 1.
        EXPECT_EQ(draws[i].itemID, i + 1);
        EXPECT_EQ(draws[i].rcItem.top, static_cast<LONG>(i) * 30);
        EXPECT_EQ(draws[i].itemState, i == 1 ? 1u : 0u);
        EXPECT_EQ(reinterpret_cast<const TestItem*>(draws[i].itemData)->nValue, static_cast<int>(i) + 1);
    }
}

TEST_F(CoolListTest, AnUpdateRectanglePaintsEveryRowItTouches)
{
    std::vector<UINT> drawn;
    m_parent.OnMessage = [&](UINT uMsg, WPARAM, LPARAM lParam, LRESULT* plResult) {
        if (uMsg != WM_DRAWITEM)
            return FALSE;
        drawn.push_back(reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->itemID);
        *plResult = TRUE;
        return TRUE;
    };
    Make(120, 30);
    Fill(4);
    // In painting, row n covers y from n * 30 up to but not including n * 30 + 30, and the bottom
    // of an update rectangle is exclusive too. So 0-60 stops at row 1, while 59-61 holds the last
    // line of row 1 and the first of row 2.
    const struct {
        int top, bottom;
        std::vector<UINT> rows;
    } cases[] = {
        {10, 70, {0, 1, 2}}, {0, 60, {0, 1}}, {31, 32, {1}}, {59, 61, {1, 2}}, {0, 120, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        // Paints whatever is still pending, so that older invalid areas do not add rows to this
        // case.
        m_list.UpdateWindow();
        drawn.clear();
        RECT rc = {0, c.top, 200, c.bottom};
        m_list.InvalidateRect(&rc, FALSE);
        // UpdateWindow delivers the paint before it returns, so drawn is complete when it is
        // compared.
        m_list.UpdateWindow();
        EXPECT_EQ(c.rows, drawn) << c.top << "-" << c.bottom;
    }
}

TEST_F(CoolListTest, HotTrackAndClickReachTheParent)
{
    Make(120, 30);
    Fill(4);
    m_list.SendMessage(WM_MOUSEMOVE, 0, uitest::PointParam(5, 45));
    ASSERT_EQ(m_parent.Notifies().size(), 1u);
    const NMLISTVIEW hot = m_parent.Notifies()[0];
    EXPECT_EQ(hot.hdr.code, static_cast<UINT>(LVN_HOTTRACK));
    EXPECT_EQ(hot.hdr.hwndFrom, m_list.m_hWnd);
    EXPECT_EQ(hot.iItem, 1);
    EXPECT_EQ(hot.uOldState, 0u);
    EXPECT_EQ(hot.lParam, 101);
    EXPECT_TRUE(m_list.m_bHot);
    m_list.SendMessage(WM_MOUSEMOVE, 0, uitest::PointParam(6, 46));
    // A second move inside the same row notifies again, now with an old state of 1 instead of 0.
    EXPECT_EQ(m_parent.Notifies()[1].uOldState, 1u);

    // Pressed on row 2, released on row 3: the hot row's item, the data of the row released on.
    m_parent.Clear();
    m_list.SendMessage(WM_MOUSEMOVE, 0, uitest::PointParam(5, 75));
    m_list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, uitest::PointParam(5, 75));
    m_list.SendMessage(WM_LBUTTONUP, 0, uitest::PointParam(5, 95));
    // The move to row 2 sends a hot-track record first, so the click is the second one.
    ASSERT_EQ(m_parent.Notifies().size(), 2u);
    const NMLISTVIEW click = m_parent.Notifies()[1];
    EXPECT_EQ(click.hdr.code, static_cast<UINT>(NM_CLICK));
    EXPECT_EQ(click.iItem, 2);
    EXPECT_EQ(click.lParam, 103);

    // Off the rows: nothing hot, no notification.
    m_parent.Clear();
    // The list is 200 pixels wide, so x = 250 is off its rows although y = 50 would match one.
    m_list.SendMessage(WM_MOUSEMOVE, 0, uitest::PointParam(250, 50));
    EXPECT_TRUE(m_parent.Notifies().empty());
    EXPECT_EQ(m_list.m_nHotRow, -1);
    EXPECT_TRUE(m_list.IsItemData(3, 103));
    EXPECT_FALSE(m_list.IsItemData(3, 7));
}

TEST(DiskList, DrawsTheHoveredRowWithItsLink)
{
    ParentWindow parent(500, 300);
    CDiskListCtrl list;
    const HWND hWnd = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 10, 10, 400, 240, parent,
                                        reinterpret_cast<HMENU>(1262), nullptr, nullptr);
    ASSERT_TRUE(list.SubclassWindow(hWnd));
    list.SetItemHeight(60);
    list.SetToolTipText(L"このアカウントの情報を削除します。");
    EXPECT_TRUE(list.m_ToolTip.IsWindow());
    // This is an ASSERT because the bitmap is dereferenced below for its width.
    ASSERT_NE(list.m_LinkNormal.GetBitmap(), nullptr);
    list.InsertItem(-1, CBindInfo{L"user", L"f", L"1", L"D:\\Sync"}, static_cast<DWORD>(-1), TRUE);
    list.InsertItem(-1, CBindInfo{L"disk", L"v", L"2", L""}, static_cast<DWORD>(-1), TRUE);
    parent.OnMessage = [&](UINT uMsg, WPARAM, LPARAM lParam, LRESULT* plResult) {
        if (uMsg != WM_DRAWITEM)
            return FALSE;
        // The parent passes the draw request back to the list, which paints its own rows.
        list.DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        *plResult = TRUE;
        return TRUE;
    };
    // Hovering the first row and then painting it comes before m_rcLink is read, as the link
    // belongs to the hovered row.
    list.SendMessage(WM_MOUSEMOVE, 0, uitest::PointParam(5, 30));
    uitest::ClientPicture picture(list);
    const int nLinkWidth = static_cast<int>(list.m_LinkNormal.GetBitmap()->GetWidth());
    // The link ends 10 pixels short of the 400-pixel right edge. Its top is half the bitmap's
    // width above 30, the middle of a 60-pixel row.
    EXPECT_EQ(list.m_rcLink.left, 400 - nLinkWidth - 10);
    EXPECT_EQ(list.m_rcLink.top, 30 - nLinkWidth / 2);

    // A point 2 pixels inside the link makes it hot; the press then lasts from button down to
    // button up.
    const POINT ptLink = {list.m_rcLink.left + 2, list.m_rcLink.top + 2};
    list.SendMessage(WM_MOUSEMOVE, 0, uitest::PointParam(ptLink.x, ptLink.y));
    EXPECT_TRUE(list.m_bLinkHot);
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, uitest::PointParam(ptLink.x, ptLink.y));
    EXPECT_TRUE(list.m_bLinkPressed);
    list.SendMessage(WM_LBUTTONUP, 0, uitest::PointParam(ptLink.x, ptLink.y));
    EXPECT_FALSE(list.m_bLinkPressed);
}

}  // namespace
