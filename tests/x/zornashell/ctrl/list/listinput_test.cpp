// Input: selection by clicks, the rubber band, keys, check boxes and links, sorting clicks,
// divider drags, cell tips. Mouse and key messages are sent; the tick count, the message
// position and the key state come from the test list.
#include "listtest.h"

using namespace listtest;

namespace {

constexpr int kRow = 18;

struct InputFixture : ListFixture {
    InputFixture(std::vector<int> widths, int nRows, int nWidth = 400, int nHeight = 200)
        : ListFixture(widths, nRows, nWidth, nHeight)
    {
        list.SetRowHeight(kRow);
    }
    int VPos() { return ScrollInfo(list, SB_VERT).nPos; }
    int HPos() { return ScrollInfo(list, SB_HORZ).nPos; }
    // The middle of a row on the screen as it is scrolled now.
    int RowY(int item) { return kRow + item * kRow + kRow / 2 - VPos(); }
    void Mouse(UINT msg, UINT keys, int x, int y) { list.SendMessage(msg, keys, MAKELPARAM(x, y)); }
    void Click(int x, int y, UINT keys = 0)
    {
        Mouse(WM_LBUTTONDOWN, keys | MK_LBUTTON, x, y);
        Mouse(WM_LBUTTONUP, keys, x, y);
    }
    void Key(UINT vk, std::vector<int> held = {})
    {
        list.keysDown = held;
        list.SendMessage(WM_KEYDOWN, vk, 0);
        list.keysDown.clear();
    }
    size_t Count(UINT code)
    {
        return static_cast<size_t>(std::count_if(parent.notifications.begin(), parent.notifications.end(),
                                                 [code](const Notification& n) { return n.code == code; }));
    }
    const Notification* Last(UINT code)
    {
        for (auto it = parent.notifications.rbegin(); it != parent.notifications.rend(); ++it) {
            if (it->code == code)
                return &*it;
        }
        return nullptr;
    }
};

TEST(ListMouse, ClickSequencesSelectByTheirKeys)
{
    struct Step {
        int item;
        UINT keys;
        std::vector<int> selected;
        int anchor;
        int focus;
        size_t selectedSent;  // LISTN_SELECTED for this click
    };
    const struct {
        BOOL single;
        std::vector<Step> steps;
    } sequences[] = {
        {FALSE,
         {
             {2, 0, {2}, 2, 2, 1},
             {5, MK_SHIFT, {2, 3, 4, 5}, 2, 5, 1},
             {7, MK_CONTROL, {2, 3, 4, 5, 7}, 7, 7, 1},
             {3, MK_CONTROL, {2, 4, 5, 7}, 3, 3, 0},  // removed: nothing sent
             {4, 0, {4}, 4, 4, 1},                    // the press keeps the selection, the release collapses it
             {4, 0, {4}, 4, 4, 0},                    // the only selected item again
             {9, MK_SHIFT, {4, 5, 6, 7, 8, 9}, 4, 9, 1},
         }},
        {TRUE,
         {
             {2, 0, {2}, 2, 2, 1},
             {5, MK_SHIFT, {5}, 5, 5, 1},  // Shift acts as a plain click
             {7, MK_CONTROL, {7}, 7, 7, 1},
             {7, MK_CONTROL, {7}, 7, 7, 1},  // Ctrl replaces the selection
         }},
    };
    for (const auto& sequence : sequences) {
        InputFixture f({100, 50}, 10);
        f.list.SetSingleSelect(sequence.single);
        for (const Step& s : sequence.steps) {
            f.parent.notifications.clear();
            f.Click(50, f.RowY(s.item), s.keys);
            EXPECT_EQ(s.selected, Selected(f.list)) << "item " << s.item << " single " << sequence.single;
            EXPECT_EQ(s.anchor, f.list.GetAnchorItem()) << "item " << s.item;
            EXPECT_EQ(s.focus, f.list.FocusItemMember()) << "item " << s.item;
            EXPECT_EQ(s.selectedSent, f.Count(LISTN_SELECTED)) << "item " << s.item;
            ASSERT_EQ(1u, f.Count(LISTN_LEFTCLICK));
            EXPECT_EQ(s.item, f.Last(LISTN_LEFTCLICK)->iItem);
        }
    }
}

TEST(ListMouse, RightAndDoubleClicksNotifyWithTheItemUnderTheMouse)
{
    InputFixture f({100, 50}, 5);
    f.Mouse(WM_RBUTTONDOWN, MK_RBUTTON, 125, f.RowY(3));
    f.Mouse(WM_RBUTTONUP, 0, 125, f.RowY(3));
    EXPECT_EQ(std::vector<int>{3}, Selected(f.list));
    ASSERT_NE(nullptr, f.Last(LISTN_RIGHTCLICK));
    EXPECT_EQ(3, f.Last(LISTN_RIGHTCLICK)->iItem);
    EXPECT_EQ(1, f.Last(LISTN_RIGHTCLICK)->iColumn);

    f.Mouse(WM_RBUTTONDOWN, MK_RBUTTON, 50, 190);  // below the rows: the selection is cleared
    f.Mouse(WM_RBUTTONUP, 0, 50, 190);
    EXPECT_TRUE(Selected(f.list).empty());
    EXPECT_EQ(-1, f.Last(LISTN_RIGHTCLICK)->iItem);
    EXPECT_EQ(0, f.Last(LISTN_RIGHTCLICK)->iColumn);

    f.Mouse(WM_LBUTTONDBLCLK, MK_LBUTTON, 50, f.RowY(1));
    f.Mouse(WM_LBUTTONUP, 0, 50, f.RowY(1));
    EXPECT_EQ(std::vector<int>{1}, Selected(f.list));
    ASSERT_NE(nullptr, f.Last(LISTN_DBLCLICK));
    EXPECT_EQ(1, f.Last(LISTN_DBLCLICK)->iItem);
}

TEST(ListBand, SelectsTheRowsItCoversAfterAScrollThatIsNotARowMultiple)
{
    InputFixture f({100, 50}, 40);
    f.list.ResetScrollBars(SB_VERT, 10, FALSE);
    ASSERT_EQ(10, f.VPos());
    // The press lies 2 pixels into row 5 (client y 100 + scroll 10 = content 110), the move ends in row 8.
    f.Mouse(WM_LBUTTONDOWN, MK_LBUTTON, 125, 100);
    EXPECT_EQ(std::vector<int>{5}, Selected(f.list));
    f.parent.notifications.clear();
    f.Mouse(WM_MOUSEMOVE, MK_LBUTTON, 130, 154);
    EXPECT_TRUE(f.list.IsGroupSelecting());
    EXPECT_EQ((std::vector<int>{5, 6, 7, 8}), Selected(f.list));
    EXPECT_EQ(5, f.list.GetAnchorItem());
    EXPECT_EQ(8, f.list.FocusItemMember());
    f.Mouse(WM_LBUTTONUP, 0, 125, 154);
    EXPECT_FALSE(f.list.IsGroupSelecting());
    EXPECT_EQ((std::vector<int>{5, 6, 7, 8}), Selected(f.list));
    EXPECT_TRUE(f.parent.notifications.empty());  // a band sends nothing
}

TEST(ListBand, StopsAtTheLastRowAndNeedsColumnsUnderIt)
{
    InputFixture f({100, 50}, 5);  // rows end at y 108
    f.Mouse(WM_LBUTTONDOWN, MK_LBUTTON, 125, 180);
    f.Mouse(WM_MOUSEMOVE, MK_LBUTTON, 120, 180);  // a band of no height selects nothing yet
    EXPECT_TRUE(Selected(f.list).empty());
    f.Mouse(WM_MOUSEMOVE, MK_LBUTTON, 120, 60);
    EXPECT_EQ((std::vector<int>{2, 3, 4}), Selected(f.list));
    f.Mouse(WM_LBUTTONUP, 0, 125, 60);

    f.Mouse(WM_LBUTTONDOWN, MK_LBUTTON, 200, f.RowY(0));  // right of the last column
    f.Mouse(WM_MOUSEMOVE, MK_LBUTTON, 220, f.RowY(3));
    EXPECT_TRUE(Selected(f.list).empty());
    EXPECT_EQ(-1, f.list.GetAnchorItem());
    f.Mouse(WM_LBUTTONUP, 0, 220, f.RowY(3));

    // A press on the first column of an item, or in single-selection mode, starts no band
    // there: the move of 3 pixels or less keeps the press's selection.
    f.Mouse(WM_LBUTTONDOWN, MK_LBUTTON, 50, f.RowY(1));
    f.Mouse(WM_MOUSEMOVE, MK_LBUTTON, 50, f.RowY(1) + 3);
    EXPECT_FALSE(f.list.IsGroupSelecting());
    f.Mouse(WM_MOUSEMOVE, MK_LBUTTON, 52, f.RowY(2) + 1);
    EXPECT_TRUE(f.list.IsGroupSelecting());
    f.Mouse(WM_LBUTTONUP, 0, 50, f.RowY(2));
    f.list.SetSingleSelect(TRUE);
    f.Mouse(WM_LBUTTONDOWN, MK_LBUTTON, 125, f.RowY(0));
    f.Mouse(WM_MOUSEMOVE, MK_LBUTTON, 125, f.RowY(3));
    EXPECT_FALSE(f.list.IsGroupSelecting());
    EXPECT_EQ(std::vector<int>{0}, Selected(f.list));
}

TEST(ListBand, ScrollsAboveTheRowsAtMostOnceIn10Ms)
{
    InputFixture f({100, 50}, 40);
    f.list.ResetScrollBars(SB_VERT, 36, FALSE);
    f.Mouse(WM_LBUTTONDOWN, MK_LBUTTON, 125, f.RowY(4));
    f.Mouse(WM_MOUSEMOVE, MK_LBUTTON, 120, 5);  // over the header
    EXPECT_EQ(18, f.VPos());
    f.list.tick += 10;
    f.Mouse(WM_MOUSEMOVE, MK_LBUTTON, 120, 4);
    EXPECT_EQ(18, f.VPos());
    f.list.tick += 1;
    f.Mouse(WM_MOUSEMOVE, MK_LBUTTON, 120, 4);
    EXPECT_EQ(0, f.VPos());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), Selected(f.list));
    // The timer goes on scrolling where the mouse rests; at the top nothing moves.
    CPoint pt(120, 4);
    f.list.ClientToScreen(&pt);
    f.list.messagePos = pt;
    f.list.SendMessage(WM_TIMER, CTestList::TIMER_GROUP_SCROLL, 0);
    EXPECT_EQ(0, f.VPos());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), Selected(f.list));
}

TEST(ListKeyboard, KeySequencesMoveFocusAndSelection)
{
    InputFixture f({100, 50}, 20);  // 10 whole rows on a page
    const struct {
        UINT key;
        std::vector<int> held;
        std::vector<int> selected;
        int focus;
    } steps[] = {
        {VK_DOWN, {}, {0}, 0},  // nothing selected yet
        {VK_UP, {}, {0}, 0},
        {VK_END, {}, {19}, 19},
        {VK_HOME, {}, {0}, 0},
        {VK_NEXT, {}, {9}, 9},
        {VK_NEXT, {}, {18}, 18},
        {VK_NEXT, {}, {19}, 19},
        {VK_PRIOR, {}, {10}, 10},
        {VK_DOWN, {VK_SHIFT}, {10, 11}, 11},
        {VK_DOWN, {VK_SHIFT}, {10, 11, 12}, 12},
        {VK_DOWN, {VK_CONTROL}, {10, 11, 12}, 13},  // the focus moves alone
        {'A', {VK_CONTROL}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, 13},
        {VK_TAB, {}, {13}, 13},
        {VK_RETURN, {}, {13}, 13},
        {VK_DELETE, {}, {13}, 13},
        {VK_F2, {}, {13}, 13},
    };
    for (const auto& s : steps) {
        f.Key(s.key, s.held);
        EXPECT_EQ(s.selected, Selected(f.list)) << "key " << s.key;
        EXPECT_EQ(s.focus, f.list.FocusItemMember()) << "key " << s.key;
    }
    EXPECT_EQ(13, f.list.GetAnchorItem());  // Tab selected the focus item alone
    EXPECT_EQ(0x83, f.list.SendMessage(WM_GETDLGCODE));

    f.list.SetSingleSelect(TRUE);
    f.Key('A', {VK_CONTROL});
    EXPECT_EQ(std::vector<int>{13}, Selected(f.list));
}

TEST(ListKeyboard, LeftAndRightScrollWithinTheBarsRange)
{
    InputFixture f({600}, 3, 200, 100);  // three times the client's width: positions 0 to 400
    const struct {
        int from;
        UINT key;
        std::vector<int> held;
        int to;
    } cases[] = {
        {397, VK_RIGHT, {}, 400}, {400, VK_RIGHT, {}, 400}, {0, VK_RIGHT, {VK_CONTROL}, 50},
        {3, VK_LEFT, {}, 0},      {100, VK_LEFT, {VK_CONTROL}, 50}, {100, VK_LEFT, {}, 95},
    };
    for (const auto& c : cases) {
        f.list.ResetScrollBars(SB_HORZ, c.from, FALSE);
        ASSERT_EQ(c.from, f.HPos());
        f.Key(c.key, c.held);
        EXPECT_EQ(c.to, f.HPos()) << "from " << c.from << " key " << c.key;
    }
}

TEST(ListKeyboard, LettersFindTheNextItemBeginningWithThem)
{
    InputFixture f({100}, 0);
    for (LPCWSTR text : {L"Alpha", L"Bravo", L"beta", L"Boat", L"Charlie", L"bob"})
        f.list.rows.push_back({text});
    f.list.RefreshList();
    const struct {
        DWORD after;  // ms since the previous key
        UINT key;
        int selected;
    } steps[] = {
        {5000, 'B', 1}, {100, 'B', 2},  // the same letter steps on
        {100, 'O', 3},                  // "BO": beta does not begin with it, Boat does
        {1200, 'B', 5},                 // a pause: the same letter searches on from the focus
        {800, 'C', 4},                  // another letter after a pause searches from the top
        {100, 'Z', 4},                  // "CZ": no item, nothing changes
        {900, 'B', 1}, {100, 'R', 1},   // "BR": Bravo already begins with it
        {100, '5', 1},                  // digits are not searched
    };
    for (const auto& s : steps) {
        f.list.tick += s.after;
        f.Key(s.key);
        EXPECT_EQ(std::vector<int>{s.selected}, Selected(f.list)) << "key " << static_cast<char>(s.key);
    }
}

TEST(ListCheckBox, SpaceAndPressesToggleStoredTextsAndNotifyOnlyWhatWasStored)
{
    InputFixture f({100, 50}, 4);
    f.list.bStoreText = TRUE;
    int readOnlyRow = 3;
    f.list.itemFormat = [](int, int index) { return index == 0 ? LISTFMT_CHECKBOX : LISTFMT_CHECKBOX3; };
    f.list.itemFlags = [&readOnlyRow](int item, int) { return item == readOnlyRow ? LISTFLG_READONLY : 0; };
    f.list.rows = {{L"1", L"-1"}, {L"", L"0"}, {L"abc", L"1"}, {L"1", L"1"}};

    f.list.SelectItem(0, 0, 0);
    f.parent.notifications.clear();
    f.Key(VK_SPACE);  // the focus row's column of index 0
    EXPECT_EQ(L"0", f.list.rows[0][0]);
    ASSERT_EQ(1u, f.Count(LISTN_MODIFIED));
    EXPECT_EQ(0, f.Last(LISTN_MODIFIED)->iItem);
    f.Key(VK_SPACE);
    EXPECT_EQ(L"1", f.list.rows[0][0]);

    // Presses: a two-state box goes to "1" from anything not positive, a three-state box cycles.
    const struct {
        int item;
        int x;
        LPCWSTR after;
    } presses[] = {
        {1, 50, L"1"}, {2, 50, L"1"}, {0, 125, L"0"}, {0, 125, L"1"}, {0, 125, L"-1"}, {3, 50, L"1"},
    };
    for (const auto& p : presses) {
        f.parent.notifications.clear();
        f.Click(p.x, f.RowY(p.item));
        EXPECT_EQ(p.after, f.list.rows[static_cast<size_t>(p.item)][p.x < 100 ? 0 : 1]) << "item " << p.item;
        EXPECT_EQ(p.item == readOnlyRow ? 0u : 1u, f.Count(LISTN_MODIFIED)) << "item " << p.item;
    }
    f.list.SelectItem(3, 0, 0);
    f.Key(VK_SPACE);  // read-only
    EXPECT_EQ(L"1", f.list.rows[3][0]);

    // A list type that does not store the text is not told it changed.
    f.list.bStoreText = FALSE;
    readOnlyRow = -1;
    f.parent.notifications.clear();
    f.Click(50, f.RowY(0));
    f.Key(VK_SPACE);
    EXPECT_EQ(L"1", f.list.rows[0][0]);
    EXPECT_EQ(0u, f.Count(LISTN_MODIFIED));
}

TEST(ListLinks, PressNotifiesAndTheMouseOverALinkShowsTheHand)
{
    InputFixture f({100, 50}, 3);
    f.list.itemFormat = [](int, int index) { return index == 1 ? LISTFMT_HYPERLINK : LISTFMT_NONE; };
    f.list.itemFlags = [](int item, int) { return item == 2 ? LISTFLG_READONLY : 0; };
    f.Click(125, f.RowY(1));
    ASSERT_EQ(1u, f.Count(LISTN_HYPERLINK));
    EXPECT_EQ(1, f.Last(LISTN_HYPERLINK)->iItem);
    EXPECT_EQ(1, f.Last(LISTN_HYPERLINK)->iColumn);
    f.Click(125, f.RowY(2));  // read-only
    EXPECT_EQ(1u, f.Count(LISTN_HYPERLINK));

    const HCURSOR hArrow = ::LoadCursor(NULL, IDC_ARROW);
    ::SetCursor(hArrow);
    f.Mouse(WM_MOUSEMOVE, 0, 125, f.RowY(2));
    EXPECT_EQ(hArrow, ::GetCursor());
    f.Mouse(WM_MOUSEMOVE, 0, 125, f.RowY(0));
    EXPECT_EQ(::LoadCursor(NULL, IDC_HAND), ::GetCursor());
    EXPECT_EQ(0, f.list.HotItem());
    f.list.SendMessage(WM_MOUSELEAVE);
    EXPECT_EQ(-1, f.list.HotItem());
}

TEST(ListTips, ARowWithATipTextRegistersTheCellTip)
{
    InputFixture f({100, 50}, 4);
    f.list.itemTip = [](int item, int index) { return item == 1 && index == 0 ? CString(L"full name") : CString(); };
    auto toolCount = [&f] { return ::SendMessageW(f.list.ToolTip(), TTM_GETTOOLCOUNT, 0, 0); };
    f.Mouse(WM_MOUSEMOVE, 0, 50, f.RowY(1));
    f.Mouse(WM_MOUSEMOVE, 0, 52, f.RowY(1));
    ASSERT_EQ(1, toolCount());
    WCHAR text[64] = {};
    TOOLINFOW ti = {};
    ti.cbSize = sizeof(ti);
    ti.hwnd = f.list;
    ti.uId = 1000;
    ti.lpszText = text;
    ::SendMessageW(f.list.ToolTip(), TTM_GETTEXTW, 64, reinterpret_cast<LPARAM>(&ti));
    EXPECT_STREQ(L"full name", text);
    f.Mouse(WM_MOUSEMOVE, 0, 125, f.RowY(1));  // the other column has none
    EXPECT_EQ(0, toolCount());
    f.Mouse(WM_MOUSEMOVE, 0, 50, f.RowY(1));
    f.Mouse(WM_MOUSEMOVE, 0, 50, f.RowY(2));
    EXPECT_EQ(0, toolCount());
    f.Mouse(WM_MOUSEMOVE, 0, 50, f.RowY(1));
    f.Mouse(WM_MOUSEMOVE, 0, 50, 190);  // below the rows
    EXPECT_EQ(0, toolCount());
}

TEST(ListSort, HeaderClicksSortThenReverseAndClearTheSelection)
{
    InputFixture f({100, 50}, 5);
    const struct {
        int x;
        std::vector<std::pair<int, BOOL>> sorted;
        int reversed;
        int sortColumn;
        BOOL ascending;
    } clicks[] = {
        {50, {{0, TRUE}}, 0, 0, TRUE},
        {50, {{0, TRUE}}, 1, 0, FALSE},
        {50, {{0, TRUE}}, 2, 0, TRUE},
        {125, {{0, TRUE}, {1, TRUE}}, 2, 1, TRUE},
    };
    for (const auto& c : clicks) {
        f.list.SelectItem(2, 0, 0);
        f.parent.notifications.clear();
        f.Click(c.x, kRow / 2);
        EXPECT_EQ(c.sorted, f.list.sorted);
        EXPECT_EQ(c.reversed, f.list.reversed);
        EXPECT_EQ(c.sortColumn, f.list.GetSortColumn());
        EXPECT_EQ(c.ascending, f.list.IsSortAscending());
        EXPECT_TRUE(Selected(f.list).empty());
        EXPECT_EQ(-1, f.list.GetAnchorItem());
        ASSERT_NE(nullptr, f.Last(LISTN_LEFTCLICK));
        EXPECT_EQ(-1, f.Last(LISTN_LEFTCLICK)->iItem);
    }
    // A reordered column keeps its sort state: the sort column is the stable index.
    std::swap(f.list.Columns()[0], f.list.Columns()[1]);
    f.Click(25, kRow / 2);
    EXPECT_EQ(3, f.list.reversed);
    EXPECT_EQ(1, f.list.GetSortColumn());
    EXPECT_FALSE(f.list.IsSortAscending());

    f.list.EnableSort(FALSE);
    f.list.SelectItem(2, 0, 0);
    f.Click(25, kRow / 2);
    EXPECT_EQ(3, f.list.reversed);
    EXPECT_EQ(std::vector<int>{2}, Selected(f.list));
}

TEST(ListColumnSizing, DividerDragsFollowTheMouseNeverBelowZeroAndSpareFixedColumns)
{
    InputFixture f({100, 50}, 3);
    f.list.AddColumn(L"fixed", 80, -1, TRUE, LISTFMT_NONE, 0);
    f.list.messagePos = CPoint(500, 0);
    f.Mouse(WM_LBUTTONDOWN, MK_LBUTTON, 97, 5);
    EXPECT_TRUE(f.list.IsSizingColumn());
    const struct {
        int screenX;
        int width;
    } moves[] = {{530, 130}, {520, 120}, {400, 0}, {300, 0}, {501, 101}};
    for (const auto& m : moves) {
        f.list.messagePos = CPoint(m.screenX, 0);
        f.Mouse(WM_MOUSEMOVE, MK_LBUTTON, 97 + m.screenX - 500, 5);
        EXPECT_EQ(m.width, f.list.GetColumnWidth(0)) << "x " << m.screenX;
    }
    f.Mouse(WM_LBUTTONUP, 0, 98, 5);
    EXPECT_FALSE(f.list.IsSizingColumn());
    EXPECT_TRUE(f.list.sorted.empty());  // a divider release sorts nothing

    // The fixed column's divider (x 231) presses the column instead; the release sorts by it.
    f.Mouse(WM_LBUTTONDOWN, MK_LBUTTON, 229, 5);
    EXPECT_FALSE(f.list.IsSizingColumn());
    f.list.messagePos = CPoint(560, 0);
    f.Mouse(WM_MOUSEMOVE, MK_LBUTTON, 231, 5);
    f.Mouse(WM_LBUTTONUP, 0, 231, 5);
    EXPECT_EQ(80, f.list.GetColumnWidth(2));
    EXPECT_EQ((std::vector<std::pair<int, BOOL>>{{2, TRUE}}), f.list.sorted);
    EXPECT_TRUE(f.list.SetColumnWidth(2, 10));
    EXPECT_EQ(80, f.list.GetColumnWidth(2));
    EXPECT_FALSE(f.list.AutoSizeColumn(2));
    EXPECT_FALSE(f.list.AutoSizeColumn(3));
    EXPECT_FALSE(f.list.SetColumnWidth(3, 10));
}

TEST(ListColumnSizing, NarrowingAtTheRightEndScrollsByTheTimer)
{
    InputFixture f({300, 300}, 3);  // client 400: positions 0 to 200
    f.list.SendMessage(WM_HSCROLL, SB_RIGHT, 0);
    ASSERT_EQ(200, f.HPos());
    f.list.messagePos = CPoint(500, 0);
    f.Mouse(WM_LBUTTONDOWN, MK_LBUTTON, 98, 5);  // column 0's divider at x 100
    ASSERT_TRUE(f.list.IsSizingColumn());
    f.list.messagePos = CPoint(490, 0);
    f.Mouse(WM_MOUSEMOVE, MK_LBUTTON, 88, 5);
    EXPECT_TRUE(f.list.IsEdgeScrolling());
    EXPECT_EQ(300, f.list.GetColumnWidth(0));  // the move starts the timer only
    f.list.messagePos = CPoint(480, 0);
    f.Mouse(WM_MOUSEMOVE, MK_LBUTTON, 78, 5);
    EXPECT_EQ(300, f.list.GetColumnWidth(0));
    for (int width : {290, 280, 270}) {
        f.list.SendMessage(WM_TIMER, CTestList::TIMER_RESIZE_COLUMN, 0);
        EXPECT_EQ(width, f.list.GetColumnWidth(0));
    }
    f.list.messagePos = CPoint(495, 0);  // back right of where the timer began: it stops
    f.list.SendMessage(WM_TIMER, CTestList::TIMER_RESIZE_COLUMN, 0);
    EXPECT_FALSE(f.list.IsEdgeScrolling());
    EXPECT_EQ(270, f.list.GetColumnWidth(0));
    f.list.messagePos = CPoint(505, 0);  // measured from there and from the last width
    f.Mouse(WM_MOUSEMOVE, MK_LBUTTON, 103, 5);
    EXPECT_EQ(280, f.list.GetColumnWidth(0));
}

TEST(ListColumnSizing, DoubleClickOnADividerFitsTheWidestTextPlus20)
{
    InputFixture f({100, 50}, 3);
    f.list.rows[1][0] = L"a rather longer text than the others";
    WTL::CClientDC dc(f.list);
    const HFONT hOld = dc.SelectFont(f.list.GetListFont());
    SIZE size = {};
    dc.GetTextExtent(f.list.rows[1][0], f.list.rows[1][0].GetLength(), &size);
    SIZE sizeHeader = {};
    dc.GetTextExtent(L"col", 3, &sizeHeader);
    dc.SelectFont(hOld);
    f.parent.notifications.clear();
    f.Mouse(WM_LBUTTONDBLCLK, MK_LBUTTON, 98, 5);
    f.Mouse(WM_LBUTTONUP, 0, 98, 5);
    EXPECT_EQ(size.cx + 20, f.list.GetColumnWidth(0));
    EXPECT_EQ(1u, f.Count(LISTN_DBLCLICK));
    f.list.rows.clear();
    EXPECT_TRUE(f.list.AutoSizeColumn(1));
    EXPECT_EQ(sizeHeader.cx + 20, f.list.GetColumnWidth(1));
}

}  // namespace
