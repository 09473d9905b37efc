// The list model: flags, columns and their stable indexes, dates, notifications, selection.
#include "listtest.h"

#include <set>

using namespace listtest;

namespace {

// Each case passes one flag word through ValidateFlags, which resolves clashes by a fixed priority
// instead of rejecting the word. Among the alignments centre beats right and right beats left, and
// date-only beats time-only. Some bits depend on another: the negative and operator bits survive
// with the number bit and vanish without it, so those two alone come out as 0.
TEST(ListFlags, ConflictingBitsAreRemoved)
{
    const struct {
        int in;
        int out;
    } cases[] = {
        {LISTFLG_LEFT | LISTFLG_RIGHT | LISTFLG_CENTRE, LISTFLG_CENTRE},
        {LISTFLG_LEFT | LISTFLG_RIGHT, LISTFLG_RIGHT},
        {LISTFLG_LEFT | LISTFLG_READONLY, LISTFLG_LEFT | LISTFLG_READONLY},
        {LISTFLG_DATE_ONLY | LISTFLG_TIME_ONLY, LISTFLG_DATE_ONLY},
        {LISTFLG_EDIT_NEGATIVE | LISTFLG_EDIT_OPERATOR, 0},
        {LISTFLG_EDIT_NUMBER | LISTFLG_EDIT_NEGATIVE | LISTFLG_EDIT_OPERATOR,
         LISTFLG_EDIT_NUMBER | LISTFLG_EDIT_NEGATIVE | LISTFLG_EDIT_OPERATOR},
        {LISTFLG_EDIT_UPPER | LISTFLG_EDIT_FLOAT, LISTFLG_EDIT_FLOAT},
        {LISTFLG_EDIT_UPPER, LISTFLG_EDIT_UPPER},
        {LISTFLG_COMBO_EDIT | LISTFLG_DATE_ONLY | LISTFLG_DATETIME_NONE, LISTFLG_COMBO_EDIT},
        {LISTFLG_COMBO_EDIT | LISTFLG_TIME_ONLY, LISTFLG_COMBO_EDIT},
        {LISTFLG_PROGRESS_SOLID, LISTFLG_PROGRESS_SOLID},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.out, CTestList::ValidateFlags(c.in)) << std::hex << "flags 0x" << c.in;
}

// AddColumn may change what the caller asks for. The second column asks for width 100 and left
// alignment, but with an empty text and an image it ends up 21 wide and centred. The third has a
// text beside its image and keeps its 80. Stable indexes are handed out in the order of adding: 0,
// 1, 2.
TEST(ListColumns, AddingGivesStableIndexesValidFlagsAndImageWidths)
{
    ListFixture f;
    f.list.AddColumn(L"name", 100, -1, FALSE, LISTFMT_NONE, LISTFLG_LEFT | LISTFLG_RIGHT);
    f.list.AddColumn(L"", 100, 3, TRUE, LISTFMT_CHECKBOX, LISTFLG_LEFT);  // image only
    f.list.AddColumn(L"size", 80, 5, FALSE, LISTFMT_PROGRESS, 0);         // image and text

    ASSERT_EQ(3, f.list.GetColumnCount());
    const struct {
        int width;
        int flags;
        int format;
        int index;
        BOOL fixed;
    } expected[] = {
        {100, LISTFLG_RIGHT, LISTFMT_NONE, 0, FALSE},
        {21, LISTFLG_CENTRE, LISTFMT_CHECKBOX, 1, TRUE},  // one 16-pixel state image + 5
        {80, 0, LISTFMT_PROGRESS, 2, FALSE},
    };
    // The copy filled by GetColumn and the single getters are checked against the same row, so the
    // two ways of reading a column cannot drift apart.
    for (int i = 0; i < 3; ++i) {
        CListColumnInfo column;
        ASSERT_TRUE(f.list.GetColumn(i, column));
        EXPECT_EQ(expected[i].width, column.nWidth) << "column " << i;
        EXPECT_EQ(expected[i].flags, column.nFlags) << "column " << i;
        EXPECT_EQ(expected[i].format, column.nFormat) << "column " << i;
        EXPECT_EQ(expected[i].index, column.nIndex) << "column " << i;
        EXPECT_EQ(expected[i].fixed, column.bFixed) << "column " << i;
        EXPECT_EQ(expected[i].width, f.list.GetColumnWidth(i));
        EXPECT_EQ(expected[i].flags, f.list.GetColumnFlags(i));
        EXPECT_EQ(expected[i].format, f.list.GetColumnFormat(i));
    }
    // The total width follows every added column.
    EXPECT_EQ(100 + 21 + 80 - 1, f.list.GetTotalWidth(FALSE));
}

// Most getters answer 0 for a bad position, which is also a valid stable index, width or flag
// word. A caller that must tell the two apart has to check the position itself or use a call that
// returns FALSE.
TEST(ListColumns, OutOfRangePositionsGiveNeutralResults)
{
    ListFixture f({50, 60});
    CListColumnInfo column;
    column.strText = L"untouched";
    CSimpleArrayEx<CString> choices;
    // With two columns the valid positions are 0 and 1, so 2 is the first one past the end.
    for (int position : {-1, 2, 100}) {
        EXPECT_FALSE(f.list.GetColumn(position, column));
        EXPECT_EQ(CString(L"untouched"), column.strText);
        EXPECT_EQ(0, f.list.GetColumnIndex(position));
        EXPECT_EQ(0, f.list.GetColumnWidth(position));
        EXPECT_EQ(0, f.list.GetColumnFormat(position));
        EXPECT_EQ(0, f.list.GetColumnFlags(position));
        EXPECT_FALSE(f.list.GetColumnComboList(position, choices));
        EXPECT_FALSE(f.list.SetColumnWidth(position, 10));
    }
    // The reverse lookup cannot use 0 for failure, since 0 is a real display position; an unknown
    // index gives -1.
    EXPECT_EQ(-1, f.list.IndexToOrder(2));
    EXPECT_EQ(-1, f.list.IndexToOrder(-1));
    // A column without choices has no combo list either.
    EXPECT_FALSE(f.list.GetColumnComboList(0, choices));
    // The same array went through all the failing calls above, so being empty here shows that none
    // of them added to it. The count of 1 below relies on that.
    EXPECT_TRUE(choices.IsEmpty());
    f.list.Columns()[1].aComboList.Add(L"a");
    EXPECT_TRUE(f.list.GetColumnComboList(1, choices));
    ASSERT_EQ(1, choices.GetSize());
    EXPECT_EQ(CString(L"a"), choices[0]);
}

// GetColumnIndex maps a display position to the stable index and IndexToOrder maps it back. Taking
// the third column out leaves indexes 0, 1, and inserting it at the front gives 2, 0, 1, the order
// the cases expect.
TEST(ListColumns, AMovedColumnKeepsItsStableIndexForTheCallouts)
{
    ListFixture f({100, 50, 80}, 1);
    // Move the third column to the front, as a header drag does.
    CListColumnInfo third = f.list.Columns()[2];
    // The column was copied first because the removal takes it out of the array.
    f.list.Columns().RemoveAt(2);
    ASSERT_TRUE(f.list.Columns().InsertAt(0, third));
    f.list.itemFormat = [](int, int nIndex) { return nIndex == 2 ? LISTFMT_CUSTOM : LISTFMT_NONE; };

    const struct {
        int position;
        int index;
    } cases[] = {{0, 2}, {1, 0}, {2, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.index, f.list.GetColumnIndex(c.position));
        EXPECT_EQ(c.position, f.list.IndexToOrder(c.index));
    }

    // Questions asked before this point would blur the result, so the record starts empty. It is
    // then compared as a set, because how often a text is asked for does not matter.
    f.list.textAsked.clear();
    ListPicture picture(f.list);
    // The text callouts get the stable index; the custom cell painter gets the display position.
    const std::set<std::pair<int, int>> asked(f.list.textAsked.begin(), f.list.textAsked.end());
    EXPECT_EQ((std::set<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}}), asked);
    ASSERT_EQ(1u, f.list.customDrawn.size());
    // Row 0, position 0: the format callout chose the custom format by stable index 2, yet the
    // painter is told where that column is shown.
    EXPECT_EQ(std::make_pair(0, 0), f.list.customDrawn[0]);
}

// The contents grow as b; a b; a b d; a b c d; d a b c d. An index equal to the size appends, a
// larger one does too, and a negative one is refused.
TEST(ListColumns, ASimpleArrayInsertsAnywhere)
{
    CSimpleArrayEx<CString> array;
    EXPECT_TRUE(array.IsEmpty());
    EXPECT_FALSE(array.InsertAt(-1, L"x"));
    EXPECT_TRUE(array.InsertAt(5, L"b"));  // past the end: appended
    EXPECT_TRUE(array.InsertAt(0, L"a"));
    EXPECT_TRUE(array.InsertAt(2, L"d"));
    EXPECT_TRUE(array.InsertAt(2, L"c"));
    // Once the elements have shifted, slot 3 holds c. Getting d at the front shows that the value
    // is taken before the shift disturbs it.
    EXPECT_TRUE(array.InsertAt(0, array[3]));  // an element of the array itself
    ASSERT_EQ(5, array.GetSize());
    const wchar_t* expected[] = {L"d", L"a", L"b", L"c", L"d"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(CString(expected[i]), array[i]) << i;
}

// The year takes four characters and each later field two. In "20x20315" the year field is "20x2"
// and yields 20, while "03" and "15" still parse from their fixed places. TRUE does not promise a
// real date: "2012" leaves month and day at 0.
TEST(ListDates, TheDateTextIsReadFieldByField)
{
    ListFixture f({100});
    const struct {
        const wchar_t* text;
        BOOL result;
        WORD year, month, day, hour, minute, second;
    } cases[] = {
        {L"20120315083000", TRUE, 2012, 3, 15, 8, 30, 0},
        {L"2012", TRUE, 2012, 0, 0, 0, 0, 0},
        {L"201203", TRUE, 2012, 3, 0, 0, 0, 0},
        {L"2012031", TRUE, 2012, 3, 1, 0, 0, 0},
        {L"20x20315", TRUE, 20, 3, 15, 0, 0, 0},     // each field: its leading digits
        {L"99991399996161", TRUE, 9999, 13, 99, 99, 61, 61},  // no range check
        {L"", FALSE, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        f.list.rows = {{c.text}};
        SYSTEMTIME st;
        // A field the call failed to write would read 0xABAB, so the zeros below prove that the
        // whole structure is filled, even when the empty text returns FALSE.
        std::memset(&st, 0xAB, sizeof(st));
        EXPECT_EQ(c.result, f.list.GetItemDate(0, 0, st)) << c.text;
        EXPECT_EQ(c.year, st.wYear) << c.text;
        EXPECT_EQ(c.month, st.wMonth) << c.text;
        EXPECT_EQ(c.day, st.wDay) << c.text;
        EXPECT_EQ(c.hour, st.wHour) << c.text;
        EXPECT_EQ(c.minute, st.wMinute) << c.text;
        EXPECT_EQ(c.second, st.wSecond) << c.text;
        EXPECT_EQ(0, st.wMilliseconds) << c.text;
        EXPECT_EQ(0, st.wDayOfWeek) << c.text;
    }
}

// The stored text is fourteen digits with zero padding, so month 3 becomes "03". The 999
// milliseconds have no place in it and are dropped.
TEST(ListDates, SettingADateStoresItsTextThroughTheListType)
{
    ListFixture f({100}, 1);
    SYSTEMTIME st = {};
    st.wYear = 2012;
    st.wMonth = 3;
    st.wDay = 15;
    st.wHour = 8;
    st.wMinute = 30;
    st.wMilliseconds = 999;
    EXPECT_FALSE(f.list.SetItemDate(0, 0, st));  // a list type without SetItemText stores nothing
    EXPECT_EQ(CString(L"row 0"), f.list.rows[0][0]);
    f.list.bStoreText = TRUE;
    EXPECT_TRUE(f.list.SetItemDate(0, 0, st));
    EXPECT_EQ(CString(L"20120315083000"), f.list.rows[0][0]);
}

// The flag has to be set before Create. Looking for a child of the parent shows that no window
// stays behind, which a null handle alone would not prove.
TEST(ListCreation, AListTypeWhoseInitialiseFailsCannotBeCreated)
{
    CTestParent parent;
    CTestList list;
    list.bFailInitialise = TRUE;
    EXPECT_EQ(nullptr, list.Create(parent, CRect(0, 0, 100, 100), NULL, 0, 0, 1));
    EXPECT_EQ(nullptr, list.m_hWnd);
    EXPECT_EQ(nullptr, ::GetWindow(parent, GW_CHILD));
}

// NotifyParent takes a display position and sends the stable index. With the order 2, 0, 1,
// position 0 is sent as 2 and position 2 as 1. Positions -1 and 7 match no column and are sent as
// 0, so a parent cannot tell them from the column with index 0. The item goes through unchanged,
// even -1.
TEST(ListNotifications, ReachTheParentWithTheStableColumnIndex)
{
    ListFixture f({100, 50, 80}, 3);
    CListColumnInfo moved = f.list.Columns()[2];  // stable index 2 shown first
    f.list.Columns().RemoveAt(2);
    f.list.Columns().InsertAt(0, moved);

    const struct {
        UINT code;
        int item;
        int position;
        int index;
    } cases[] = {
        {LISTN_SELECTED, 1, 0, 2},   {LISTN_LEFTCLICK, -1, -1, 0}, {LISTN_RIGHTCLICK, 2, 1, 0},
        {LISTN_DBLCLICK, 0, 2, 1},   {LISTN_MODIFIED, 1, 7, 0},    {LISTN_HYPERLINK, 2, 0, 2},
    };
    for (const auto& c : cases) {
        f.parent.notifications.clear();
        f.list.NotifyParent(c.item, c.position, c.code);
        ASSERT_EQ(1u, f.parent.notifications.size());
        const Notification& n = f.parent.notifications[0];
        EXPECT_EQ(static_cast<HWND>(f.list), n.hwndFrom);
        EXPECT_EQ(77u, n.idFrom);
        EXPECT_EQ(c.code, n.code);
        EXPECT_EQ(c.item, n.iItem);
        EXPECT_EQ(c.index, n.iColumn) << "position " << c.position;
        EXPECT_EQ(0, n.cExitChar);
        EXPECT_EQ(nullptr, n.lpszText);
        EXPECT_EQ(nullptr, n.lpDateTime);
    }
}

// The steps build on each other, each starting from the selection the last one left. A single
// selected row is reported with the clicked column, while a Shift or Ctrl click that leaves
// several rows selected reports column index 0, although column 1 was clicked.
TEST(ListSelection, ClicksSelectByTheirKeys)
{
    ListFixture f({100, 50}, 10);
    const struct {
        int item;
        int column;
        UINT keys;
        std::vector<int> selected;
        bool notified;
        int focusColumnIndex;  // in the notification
    } steps[] = {
        {2, 1, 0, {2}, true, 1},
        {2, 0, 0, {2}, false, 0},                         // the only selected item again
        {5, 1, MK_SHIFT, {2, 3, 4, 5}, true, 0},          // range from the anchor
        {7, 1, MK_CONTROL, {2, 3, 4, 5, 7}, true, 0},     // added: several selected, column -1
        {3, 1, MK_CONTROL, {2, 4, 5, 7}, false, 0},       // removed: nothing sent
        {9, 1, 0, {9}, true, 1},
    };
    for (const auto& s : steps) {
        f.parent.notifications.clear();
        // The result says that the item exists, not that anything changed: it is TRUE even for the
        // steps that send nothing.
        EXPECT_TRUE(f.list.SelectItem(s.item, s.column, s.keys));
        EXPECT_EQ(s.selected, Selected(f.list)) << "item " << s.item;
        ASSERT_EQ(s.notified ? 1u : 0u, f.parent.notifications.size()) << "item " << s.item;
        if (s.notified) {
            EXPECT_EQ(LISTN_SELECTED, f.parent.notifications[0].code);
            EXPECT_EQ(s.item, f.parent.notifications[0].iItem);
            EXPECT_EQ(s.focusColumnIndex, f.parent.notifications[0].iColumn);
        }
    }
    EXPECT_FALSE(f.list.SelectItem(10, 0, 0));
    EXPECT_FALSE(f.list.SelectItem(-1, 0, 0));
    EXPECT_EQ(std::vector<int>{9}, Selected(f.list));
    int item = -1, column = -1;
    EXPECT_TRUE(f.list.GetFocusItem(item, column));
    EXPECT_EQ(9, item);
    EXPECT_EQ(-1, column);  // no cell focus in the program's lists
}

// Selection, anchor, focus and hot row are all row numbers, so a deletion must shift each of them
// that lies below the deleted row. Deleting row 4 turns 7 into 6 and the hot row 8 into 7.
TEST(ListSelection, DeletedRowLeavesTheSelectionAndTheRowsAfterItMoveUp)
{
    ListFixture f({100}, 10);
    for (int item : {2, 4, 7})
        f.list.SelectItem(item, 0, MK_CONTROL);  // anchor and focus 7
    f.list.SetHotCell(8, 0);
    f.list.DeleteItem(4);
    EXPECT_EQ((std::vector<int>{2, 6}), Selected(f.list));  // row 7 is now row 6
    EXPECT_EQ(6, f.list.GetAnchorItem());
    EXPECT_EQ(6, f.list.FocusItemMember());
    EXPECT_EQ(7, f.list.HotItem());
    // Row 6 is now both anchor and focus. Deleting it resets both to -1 instead of handing them to
    // a neighbouring row.
    f.list.DeleteItem(6);
    EXPECT_EQ((std::vector<int>{2}), Selected(f.list));
    EXPECT_EQ(-1, f.list.GetAnchorItem());
    EXPECT_EQ(-1, f.list.FocusItemMember());
    f.list.DeleteAllItems();
    EXPECT_TRUE(Selected(f.list).empty());
    // Starting from 0, a valid row number, shows that GetFocusItem writes -1 even when it returns
    // FALSE.
    int item = 0, column = 0;
    EXPECT_FALSE(f.list.GetFocusItem(item, column));
    EXPECT_EQ(-1, item);
}

}  // namespace
