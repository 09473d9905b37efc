// The sync activity window's list types in real windows: cell texts, rows and their order, the
// path lookup, the hover, and the rows' own painting.
#include "dlg/sync/synclistctrl.h"

#include "logtestsupport.h"
#include "platform/atltest.h"
#include "skingui/gdiplusstartup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// lstrcpynW cuts a text that is too long and always ends it with a null, so the fixed arrays of
// the record cannot overflow.
SyncItemInfo Record(LPCWSTR szName, LPCWSTR szPath, int nState = kSyncItemUpload)
{
    SyncItemInfo info;
    lstrcpynW(info.szName, szName, kSyncItemTextLength);
    lstrcpynW(info.szPath, szPath, kSyncItemTextLength);
    info.nState = nState;
    return info;
}

// A history row: the path is also the name.
SyncItemInfo TimedRecord(LPCWSTR szPath, LPCWSTR szTime)
{
    SyncItemInfo info = Record(szPath, szPath);
    lstrcpynW(info.szTime, szTime, kSyncItemTextLength);
    return info;
}

// Takes the expected text from the string resources by id, so the tests compare with whatever the
// resource holds and do not repeat its wording.
CString Text(UINT nId)
{
    CString text;
    text.LoadString(nId);
    return text;
}

// For resource strings with one integer placeholder, such as the elapsed times with their number.
CString Text(UINT nId, int nValue)
{
    CString text;
    text.Format(Text(nId), nValue);
    return text;
}

// A list window of the type over a visible parent, 475 x 300.
template <class TList>
struct ListFixture {
    // The order matters: members are destroyed from last to first, so the list goes before its
    // parent and GDI+ is shut down after both.
    CGdiPlusStartup gdiplus;
    atltest::TopWindow parent{500, 320};
    TList list;

    ListFixture()
    {
        ::ShowWindow(parent, SW_SHOWNOACTIVATE);
        // The parent is shown first because Windows keeps no update region for a window that is
        // not visible, and the hover test reads that region.
        EXPECT_NE(nullptr, list.Create(parent, CRect(0, 0, 475, 300), nullptr, WS_CHILD | WS_VISIBLE));
    }
    // A mouse move over the cell (item, column position).
    void MoveOver(int nItem, int nColumn)
    {
        // The point lies 3 pixels inside the cell's corner. SendMessage returns after the list has
        // handled the move, so a test can look at the effect at once.
        CRect rc;
        EXPECT_TRUE(list.GetItemRect(nItem, nColumn, rc));
        list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(rc.left + 3, rc.top + 3));
    }
    // The names in display order, so one comparison checks both the rows and their places.
    std::vector<std::wstring> Names()
    {
        std::vector<std::wstring> names;
        for (int i = 0; i < list.GetItemCount(); ++i) {
            SyncItemInfo info;
            list.GetItem(i, info);
            names.push_back(info.szName);
        }
        return names;
    }
};

TEST(SyncList, CellTexts)
{
    ListFixture<CSyncList> f;
    const struct {
        // 1048576 bytes are exactly 1024 * 1024 and show as 1.00M; one byte less stays in KB,
        // where 1023.999 rounds up to 1024.00. Sizes of 0 and below show nothing. A speed up to
        // 1000 is in KB/S, 1001 gives 1MB/S. A waiting transfer shows a text instead of its 3000,
        // and rows that wait for their start or have failed show no speed, even with the waiting
        // mark set.
        double dSize;
        int nSpeed;
        int nState;
        int bWaiting;
        const wchar_t* size;
        CString speed;
    } cases[] = {
        {1048576, 1000, kSyncItemUpload, 0, L"1.00M", L"1000KB/S"},
        {1048575, 1001, kSyncItemDownload, 0, L"1024.00KB", L"1MB/S"},
        {0, 0, kSyncItemDownload, 0, L"", L"0KB/S"},
        {-5, 3000, kSyncItemUpload, 1, L"", Text(916)},
        {2048, 50, kSyncItemWaitDownload, 0, L"2.00KB", L""},
        {2048, 50, kSyncItemFailed, 1, L"2.00KB", L""},
    };
    for (const auto& c : cases) {
        SyncItemInfo info = Record(L"a.txt", L"C:\\s\\a.txt", c.nState);
        info.dSize = c.dSize;
        info.nSpeed = c.nSpeed;
        info.bWaiting = c.bWaiting;
        ASSERT_TRUE(f.list.InsertItem(-1, info));
    }
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        EXPECT_EQ(CString(L"a.txt"), f.list.GetItemText(i, 1)) << i;
        EXPECT_EQ(CString(cases[i].size), f.list.GetItemText(i, 2)) << i;
        EXPECT_EQ(cases[i].speed, f.list.GetItemText(i, 3)) << i;
        // Columns 0 and 4 are drawn by the list itself and have no text; 5 is past the last of the
        // five columns.
        for (int nColumn : {0, 4, 5})
            EXPECT_EQ(CString(), f.list.GetItemText(i, nColumn)) << i << " " << nColumn;
    }
    // A row past the end or before the start gives an empty text.
    EXPECT_EQ(CString(), f.list.GetItemText(static_cast<int>(std::size(cases)), 1));
    EXPECT_EQ(CString(), f.list.GetItemText(-1, 1));
}

TEST(SyncList, ColumnsAndLook)
{
    ListFixture<CSyncList> f;
    const struct {
        UINT nText;
        int nWidth;
        BOOL bFixed;
        int nFormat;
    } columns[] = {{902, 40, TRUE, LISTFMT_CUSTOM},
                   {903, 225, FALSE, LISTFMT_NONE},
                   {913, 70, FALSE, LISTFMT_NONE},
                   {914, 70, FALSE, LISTFMT_NONE},
                   {915, 70, FALSE, LISTFMT_CUSTOM}};
    ASSERT_EQ(5, f.list.GetColumnCount());
    for (int i = 0; i < 5; ++i) {
        CListColumnInfo column;
        ASSERT_TRUE(f.list.GetColumn(i, column));
        EXPECT_EQ(Text(columns[i].nText), column.strText) << i;
        // The widths of the name and priority columns depend on the font, so they are checked
        // together further down.
        if (i != 1 && i != 4)
            EXPECT_EQ(columns[i].nWidth, column.nWidth) << i;
        EXPECT_EQ(columns[i].bFixed, column.bFixed) << i;
        EXPECT_EQ(columns[i].nFormat, column.nFormat) << i;
    }
    // The priority column's header shows whole ("優先アップロード" is wider than 70 pixels in the
    // list's font): the name column gives it the room, and the columns keep their total width.
    SIZE sizeTitle = {};
    {
        WTL::CClientDC dc(f.list);
        // The text has to be measured in the header's own font. The old font goes back before the
        // DC is released, since a DC must not be given back with a foreign font selected.
        const HGDIOBJ hOld = dc.SelectFont(f.list.GetHeaderFont());
        const CString strTitle = Text(915);
        dc.GetTextExtent(strTitle, strTitle.GetLength(), &sizeTitle);
        dc.SelectFont(static_cast<HFONT>(hOld));
    }
    constexpr int kHeaderLabelInsets = 12;  // the template's: 7 pixels left of a header label, 5 right
    // 70 is the least width; a wider title asks for its own width plus the insets.
    EXPECT_GE(f.list.GetColumnWidth(4), std::max<int>(70, sizeTitle.cx + kHeaderLabelInsets));
    // What the priority column gains the name column gives up, so the two together stay at 295.
    EXPECT_EQ(225 + 70, f.list.GetColumnWidth(1) + f.list.GetColumnWidth(4));
    EXPECT_EQ(RGB(237, 247, 252), f.list.GetPalette().background);
    EXPECT_EQ(RGB(225, 240, 248), f.list.GetPalette().alternateRow);
    EXPECT_EQ(0u, f.list.GetExStyle() & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
}

TEST(SyncList, IndexesAndPathLookup)
{
    ListFixture<CSyncList> f;
    // CheckIndex: (rows, index in, for append) -> (result, index out).
    const struct {
        // -1 means the last row, or the place after it when appending: with three rows it becomes
        // 2 or 3. Index 0 is accepted in an empty list, so that a first row can be inserted there.
        // Other indexes must name a row; 3 of 3 and -2 are refused, and a refused index comes back
        // unchanged.
        int nRows, nIndex;
        BOOL bAppend, bResult;
        int nOut;
    } cases[] = {
        {0, 0, FALSE, TRUE, 0},  {0, 1, FALSE, FALSE, 1}, {3, 0, FALSE, TRUE, 0},  {3, 2, FALSE, TRUE, 2},
        {3, 3, FALSE, FALSE, 3}, {3, -2, TRUE, FALSE, -2}, {3, -1, TRUE, TRUE, 3}, {3, -1, FALSE, TRUE, 2},
        {1, -1, FALSE, TRUE, 0},
    };
    for (const auto& c : cases) {
        f.list.DeleteAllItems();
        for (int i = 0; i < c.nRows; ++i)
            f.list.InsertItem(-1, Record(L"n", L"p"));
        // A copy, because CheckIndex writes the resolved index back through its argument.
        int nIndex = c.nIndex;
        EXPECT_EQ(c.bResult, f.list.CheckIndex(nIndex, c.bAppend)) << c.nRows << " " << c.nIndex;
        EXPECT_EQ(c.nOut, nIndex) << c.nRows << " " << c.nIndex;
    }

    f.list.DeleteAllItems();
    EXPECT_FALSE(f.list.InsertItem(1, Record(L"x", L"x")));
    ASSERT_TRUE(f.list.InsertItem(0, Record(L"a", L"C:\\Sync\\A.txt")));
    ASSERT_TRUE(f.list.InsertItem(-1, Record(L"b", L"C:\\Sync\\B.txt")));
    // Inserted at the top, this row pushes A to 1 and B to 2. The lookup below has to give the
    // shifted indexes, and to find paths whatever their case.
    ASSERT_TRUE(f.list.InsertItem(0, Record(L"c", L"C:\\Sync\\C.txt")));
    EXPECT_EQ(0, f.list.FindItem(L"c:\\sync\\c.TXT"));
    EXPECT_EQ(1, f.list.FindItem(L"C:\\SYNC\\a.txt"));
    EXPECT_EQ(2, f.list.FindItem(L"c:\\sync\\b.txt"));
    EXPECT_EQ(-1, f.list.FindItem(L"c:\\sync\\d.txt"));
    EXPECT_TRUE(f.list.IsSamePath(1, L"c:\\sync\\A.TXT"));
    EXPECT_FALSE(f.list.IsSamePath(1, L"c:\\sync\\b.txt"));
    f.list.DeleteItem(0);
    EXPECT_EQ(-1, f.list.FindItem(L"C:\\Sync\\C.txt"));
    EXPECT_EQ(0, f.list.FindItem(L"C:\\Sync\\A.txt"));
    // -1 removes the last row, here B. Index 5 further down names no row and changes nothing.
    f.list.DeleteItem(-1);
    EXPECT_EQ(-1, f.list.FindItem(L"C:\\Sync\\B.txt"));
    f.list.DeleteItem(5);
    EXPECT_EQ(1, f.list.GetItemCount());

    // A failed GetItem must leave the caller's record as it was, which the name proves afterwards.
    SyncItemInfo untouched = Record(L"keep", L"keep");
    EXPECT_FALSE(f.list.GetItem(-1, untouched));
    EXPECT_FALSE(f.list.GetItem(1, untouched));
    EXPECT_STREQ(L"keep", untouched.szName);
}

TEST(SyncList, PriorityBlockAndMoveToTop)
{
    ListFixture<CSyncList> f;
    for (LPCWSTR szName : {L"0", L"1", L"2", L"3", L"4", L"5", L"6"})
        f.list.InsertItem(-1, Record(szName, szName));
    // With no row pinned the block is empty and the first free row is index 0.
    EXPECT_EQ(0, f.list.GetFirstUnpinned());

    // Pinning moves rows to the end of the block; a plain update of a pinned row moves it out.
    f.list.UpdateItem(3, Record(L"3", L"3"), TRUE);
    // Pinning "3" gave the order 3 0 1 2 4 5 6, so "5" still has index 5. It joins the block
    // behind "3", at index 1.
    f.list.UpdateItem(5, Record(L"5", L"5"), TRUE);
    EXPECT_EQ((std::vector<std::wstring>{L"3", L"5", L"0", L"1", L"2", L"4", L"6"}), f.Names());
    EXPECT_EQ(2, f.list.GetFirstUnpinned());
    // The name changes and the path stays "5", so FindItem, which goes by the path, still finds
    // the row.
    SyncItemInfo renamed = Record(L"5*", L"5");
    f.list.UpdateItem(1, renamed, TRUE);  // already in the block: in place
    EXPECT_EQ((std::vector<std::wstring>{L"3", L"5*", L"0", L"1", L"2", L"4", L"6"}), f.Names());
    EXPECT_EQ(1, f.list.FindItem(L"5"));

    // Two pinned rows: row 5 goes to index 2.
    f.list.MoveToTop(5);
    // Index 5 was row "4". It moves to just below the two pinned rows, not above them, and does
    // not join the block: the first unpinned index stays 2.
    EXPECT_EQ((std::vector<std::wstring>{L"3", L"5*", L"4", L"0", L"1", L"2", L"6"}), f.Names());
    EXPECT_EQ(2, f.list.FindItem(L"4"));
    EXPECT_EQ(2, f.list.GetFirstUnpinned());

    // The block shrinks to "5*" alone, and "3" lands at index 1, directly behind it.
    f.list.UpdateItem(0, Record(L"3", L"3"), FALSE);  // leaves the block: first after it
    EXPECT_EQ((std::vector<std::wstring>{L"5*", L"3", L"4", L"0", L"1", L"2", L"6"}), f.Names());
    f.list.UpdateItem(9, Record(L"x", L"x"), TRUE);  // no such row
    EXPECT_EQ(7, f.list.GetItemCount());

    // No pinned row: to the top; MoveToTop(0) keeps the order.
    f.list.UpdateItem(0, Record(L"5", L"5"), FALSE);
    EXPECT_EQ(0, f.list.GetFirstUnpinned());
    f.list.MoveToTop(6);
    // Before the move the order was 5 3 4 0 1 2 6; with no block in the way, index 6 goes to the
    // very top.
    EXPECT_EQ((std::vector<std::wstring>{L"6", L"5", L"3", L"4", L"0", L"1", L"2"}), f.Names());
    f.list.MoveToTop(0);
    EXPECT_EQ((std::vector<std::wstring>{L"6", L"5", L"3", L"4", L"0", L"1", L"2"}), f.Names());
    EXPECT_EQ(0, f.list.FindItem(L"6"));
}

// Rows inserted, moved or removed around the selection: it stays on the rows it marked.
TEST(SyncList, TheSelectionStaysOnItsRows)
{
    ListFixture<CSyncList> f;
    for (LPCWSTR szName : {L"0", L"1", L"2", L"3", L"4", L"5", L"6"})
        f.list.InsertItem(-1, Record(szName, szName));
    // The last argument is the state of the keys: 0 selects this row alone, MK_CONTROL adds a row
    // to the selection.
    f.list.SelectItem(2, 1, 0);
    f.list.SelectItem(4, 1, MK_CONTROL);
    // Gives the selected rows by name, in display order. Indexes would change with each insertion
    // or move even when the selection is right.
    auto selected = [&] {
        std::vector<std::wstring> names;
        const std::vector<std::wstring> all = f.Names();
        for (int i = 0; i < f.list.GetItemCount(); ++i) {
            if (f.list.IsSelected(i))
                names.push_back(all[static_cast<size_t>(i)]);
        }
        return names;
    };
    const std::vector<std::wstring> kSelected{L"2", L"4"};
    ASSERT_EQ(kSelected, selected());

    f.list.InsertItem(0, Record(L"a", L"a"));
    EXPECT_EQ(kSelected, selected()) << "inserted above";
    f.list.MoveToTop(f.list.FindItem(L"6"));
    EXPECT_EQ(kSelected, selected()) << "moved to the top";
    // Pinning moves "4" to index 0, above "2", so the selection is the same pair in the other
    // order.
    f.list.UpdateItem(f.list.FindItem(L"4"), Record(L"4", L"4"), TRUE);
    EXPECT_EQ((std::vector<std::wstring>{L"4", L"2"}), selected()) << "the selected row pinned";
    EXPECT_EQ(0, f.list.FindItem(L"4"));
    f.list.DeleteItem(f.list.FindItem(L"0"));
    EXPECT_EQ((std::vector<std::wstring>{L"4", L"2"}), selected()) << "removed above";
    {
        // The batch ends with this block, before the selection is checked. Inside it FindItem must
        // already give the current indexes, since each deletion looks its row up after the changes
        // before it.
        CSyncList::CBatch batch(f.list);
        f.list.InsertItem(1, Record(L"b", L"b"));
        f.list.DeleteItem(f.list.FindItem(L"1"));
        f.list.DeleteItem(f.list.FindItem(L"2"));
    }
    EXPECT_EQ((std::vector<std::wstring>{L"4"}), selected()) << "in one batch; the removed row leaves";
    f.list.DeleteAllItems();
    f.list.InsertItem(-1, Record(L"c", L"c"));
    // The new row takes index 0 after the list was emptied. It must not inherit a selection left
    // over from an earlier row at that index.
    EXPECT_FALSE(f.list.IsSelected(0));
}

// The hover replaces only the template's hot-cell step: a drag from a row still draws the band.
TEST(SyncList, ADragFromARowSelectsTheRowsItCrosses)
{
    ListFixture<CSyncList> f;
    for (LPCWSTR szName : {L"0", L"1", L"2", L"3"})
        f.list.InsertItem(-1, Record(szName, szName));
    CRect rcFrom, rcTo;
    ASSERT_TRUE(f.list.GetItemRect(0, 1, rcFrom));
    ASSERT_TRUE(f.list.GetItemRect(2, 1, rcTo));
    // Pressing in row 0 and moving with the button held down is what starts the band; it ends in
    // row 2, so rows 0 to 2 are selected and row 3 is not.
    f.list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rcFrom.left + 3, rcFrom.top + 3));
    f.list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(rcTo.left + 10, rcTo.top + 3));
    f.list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(rcTo.left + 10, rcTo.top + 3));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(i <= 2, f.list.IsSelected(i) != FALSE) << i;
    // The list has to give the mouse capture back on release, or it would go on receiving all
    // mouse input.
    EXPECT_NE(f.list.m_hWnd, ::GetCapture());
}

TEST(SyncHistoryList, CellTextsAndElapsedTimes)
{
    ListFixture<CSyncHistoryList> f;
    const __time64_t kNow = 1700000000;
    // A fixed clock, so the texts depend on the chosen distance alone and not on when the test
    // runs.
    f.list.SetClock([kNow] { return kNow; });
    const __time64_t kDay = 86400;
    const struct {
        // Parts are cut off, not rounded: 3599 seconds are 59 minutes, an hour short of 7 days is
        // 6 days, 29 days are 4 weeks. Months count 30 days, so 364 days are 12 of them, and a
        // year begins at 365. One and two days have texts of their own, and a time in the future
        // gives an empty one.
        __time64_t ago;
        CString text;
    } times[] = {
        {0, Text(938)},           {59, Text(938)},          {60, Text(937, 1)},        {3599, Text(937, 59)},
        {3600, Text(936, 1)},     {kDay, Text(935)},        {2 * kDay, Text(934)},     {3 * kDay, Text(933, 3)},
        {7 * kDay - 3600, Text(933, 6)}, {7 * kDay, Text(932, 1)}, {29 * kDay, Text(932, 4)}, {30 * kDay, Text(931, 1)},
        {364 * kDay, Text(931, 12)}, {365 * kDay, Text(930, 1)}, {-1, CString()},
    };
    for (const auto& t : times)
        EXPECT_EQ(t.text, f.list.FormatElapsedTime(kNow - t.ago)) << t.ago;

    SyncItemInfo info = Record(L"h.txt", L"C:\\s\\h.txt", kSyncItemUpload);
    info.dSize = 1048576;
    // The record holds its time as decimal text in seconds; 120 seconds before the clock show as
    // two minutes.
    wsprintfW(info.szTime, L"%I64d", kNow - 120);
    f.list.InsertItem(-1, info);
    info.dSize = 1048575;
    info.nState = kSyncItemDeleted;
    f.list.InsertItem(-1, info);
    info.dSize = 0;
    lstrcpyW(info.szTime, L"garbage");
    f.list.InsertItem(-1, info);
    EXPECT_EQ(CString(L"h.txt"), f.list.GetItemText(0, 1));
    // One decimal place here, where the activity list shows two.
    EXPECT_EQ(CString(L"1.0M"), f.list.GetItemText(0, 2));
    EXPECT_EQ(CString(L"1024.0KB"), f.list.GetItemText(1, 2));
    EXPECT_EQ(CString(), f.list.GetItemText(2, 2));
    EXPECT_EQ(Text(937, 2), f.list.GetItemText(0, 3));
    // Text that is no number counts as 0, so the distance is the whole clock value: 1700000000
    // seconds are 19675 days, or 53 years of 365 days.
    EXPECT_EQ(Text(930, 53), f.list.GetItemText(2, 3));  // no number: time 0
    // "表示" only in the row under the mouse, never on a deletion.
    EXPECT_EQ(CString(), f.list.GetItemText(0, 4));
    f.MoveOver(0, 1);
    EXPECT_EQ(Text(905), f.list.GetItemText(0, 4));
    f.MoveOver(1, 1);
    EXPECT_EQ(CString(), f.list.GetItemText(0, 4));
    EXPECT_EQ(CString(), f.list.GetItemText(1, 4));
}

// Pressing the show cell: the hand, except on a deletion (the link still reaches the page).
TEST(SyncHistoryList, PressingTheShowCellOfADeletionKeepsTheArrow)
{
    ListFixture<CSyncHistoryList> f;
    const HCURSOR hArrow = ::LoadCursorW(nullptr, IDC_ARROW);
    const HCURSOR hHand = ::LoadCursorW(nullptr, IDC_HAND);
    const struct {
        int state;
        HCURSOR cursor;
    } cases[] = {{kSyncItemUpload, hHand}, {kSyncItemDeleted, hArrow}};
    for (const auto& c : cases) {
        f.list.DeleteAllRows();
        f.list.InsertItem(-1, Record(L"h.txt", L"C:\\s\\h.txt", c.state));
        // The link belongs to the row under the mouse, so the hover has to come before the press.
        // The cursor is then reset to the arrow, so that a hand seen later was set by the press.
        f.MoveOver(0, 4);
        ::SetCursor(hArrow);
        CRect rc;
        ASSERT_TRUE(f.list.GetItemRect(0, 4, rc));
        f.list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rc.left + 3, rc.top + 3));
        EXPECT_EQ(c.cursor, ::GetCursor()) << "state " << c.state;
        // Releases the button so that the next case does not start in the middle of a press.
        f.list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(rc.left + 3, rc.top + 3));
    }
}

TEST(SyncHistoryList, UpdatesKeepTheRowsNewestFirst)
{
    ListFixture<CSyncHistoryList> f;
    const auto row = &TimedRecord;
    f.list.InsertItem(-1, row(L"a", L"50"));
    f.list.InsertItem(-1, row(L"b", L"40"));
    f.list.InsertItem(-1, row(L"c", L"30"));
    // With the same time the row keeps its place; a new time moves it, to the top for 60 and to
    // the bottom for 10.
    f.list.UpdateItem(1, row(L"b", L"40"));  // time unchanged: stays
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c"}), f.Names());
    f.list.UpdateItem(2, row(L"c", L"60"));
    EXPECT_EQ((std::vector<std::wstring>{L"c", L"a", L"b"}), f.Names());
    f.list.UpdateItem(0, row(L"c", L"10"));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c"}), f.Names());
    // The lookup has to follow the moves; it ignores case here as well.
    EXPECT_EQ(2, f.list.FindItem(L"C"));
    EXPECT_TRUE(f.list.DeleteAllRows());
    EXPECT_EQ(0, f.list.GetItemCount());
    // Emptying an already empty list also counts as a success.
    EXPECT_TRUE(f.list.DeleteAllRows());
}

// One refresh's records in one pass: one row a path (its last record), newest first; a new row goes
// above the rows of its time, an updated one below them (as UpdateItem places it). Rows prepared
// elsewhere (PrepareRows) and taken in (TakeRows) end the same.
TEST(SyncHistoryList, ARefreshIsMergedNewestFirst)
{
    const struct {
        std::vector<std::pair<LPCWSTR, LPCWSTR>> shown;     // (path, time), in display order
        std::vector<std::pair<LPCWSTR, LPCWSTR>> incoming;  // in the order the refresh takes them
        std::vector<std::wstring> expected;                 // "path time"
        // Counts paths that were not shown before. Updates do not count, and a path that comes
        // twice in a refresh counts once, as "n" and "N" do. In the case of equal times, "n" is
        // new and goes above the others of time 50, while the updated "a" goes below "b": n b a.
        int nAdded;
    } cases[] = {
        {{}, {{L"c", L"10"}, {L"b", L"20"}, {L"a", L"30"}}, {L"a 30", L"b 20", L"c 10"}, 3},
        {{}, {{L"x", L"5"}, {L"y", L"5"}}, {L"y 5", L"x 5"}, 2},
        {{{L"a", L"50"}, {L"b", L"40"}, {L"c", L"30"}}, {{L"c", L"60"}}, {L"c 60", L"a 50", L"b 40"}, 0},
        {{{L"a", L"50"}, {L"b", L"40"}, {L"c", L"30"}}, {{L"b", L"40"}}, {L"a 50", L"b 40", L"c 30"}, 0},
        {{{L"a", L"50"}, {L"b", L"50"}}, {{L"n", L"50"}, {L"a", L"50"}}, {L"n 50", L"b 50", L"a 50"}, 1},
        // A path twice in one refresh: its last record.
        {{{L"a", L"50"}}, {{L"n", L"10"}, {L"N", L"70"}}, {L"N 70", L"a 50"}, 1},
        // A new record older than rows shown takes its place by time.
        {{{L"a", L"50"}, {L"b", L"40"}}, {{L"c", L"45"}, {L"B", L"60"}, {L"d", L"70"}}, {L"d 70", L"B 60", L"a 50", L"c 45"}, 2},
    };
    for (const auto& c : cases) {
        // Both ways start from a fresh list with the same rows, so any difference in the outcome
        // comes from the way the records were taken in.
        for (const bool bPrepared : {false, true}) {
            ListFixture<CSyncHistoryList> f;
            for (const auto& row : c.shown)
                f.list.InsertItem(-1, TimedRecord(row.first, row.second));
            std::vector<SyncItemInfo> records;
            for (const auto& row : c.incoming)
                records.push_back(TimedRecord(row.first, row.second));
            // Called on the type and not on the list, so preparing the rows needs no window;
            // TakeRows then hands them to one.
            CSyncHistoryList::CRowSet rowSet = CSyncHistoryList::PrepareRows(records);
            EXPECT_EQ(c.nAdded, bPrepared ? f.list.TakeRows(rowSet) : f.list.MergeItems(records))
                << logtest::Utf8(c.expected[0].c_str()) << (bPrepared ? " prepared" : "");
            std::vector<std::wstring> rows;
            for (int i = 0; i < f.list.GetItemCount(); ++i) {
                SyncItemInfo info;
                f.list.GetItem(i, info);
                rows.push_back(std::wstring(info.szPath) + L" " + info.szTime);
                // A merge moves many rows at once, and the path lookup has to match the new place
                // of each of them.
                EXPECT_EQ(i, f.list.FindItem(info.szPath)) << logtest::Utf8(info.szPath);
            }
            EXPECT_EQ(c.expected, rows) << (bPrepared ? "prepared" : "");
        }
    }
}

TEST(SyncHistoryList, TheSelectionFollowsItsRowsThroughAMerge)
{
    ListFixture<CSyncHistoryList> f;
    const auto row = &TimedRecord;
    f.list.InsertItem(-1, row(L"a", L"50"));
    f.list.InsertItem(-1, row(L"b", L"40"));
    f.list.InsertItem(-1, row(L"c", L"30"));
    f.list.SelectItem(1, 1, 0);
    f.list.SelectItem(2, 1, MK_CONTROL);
    // "d" is new and "c" is an update, so the merge reports one added row. "c" rises from index 2
    // to 0 and "b" sinks from 1 to 3.
    EXPECT_EQ(1, f.list.MergeItems({row(L"d", L"60"), row(L"c", L"70")}));
    EXPECT_EQ((std::vector<std::wstring>{L"c", L"d", L"a", L"b"}), f.Names());
    // The marks moved with "b" and "c"; had they stayed on the indexes, rows 1 and 2 would be
    // selected.
    EXPECT_EQ((std::vector<bool>{true, false, false, true}),
              (std::vector<bool>{f.list.IsSelected(0) != FALSE, f.list.IsSelected(1) != FALSE,
                                 f.list.IsSelected(2) != FALSE, f.list.IsSelected(3) != FALSE}));
    EXPECT_EQ(0, f.list.MergeItems({}));
}

TEST(SyncIgnoreList, ReasonTextsAndTheShowLink)
{
    ListFixture<CSyncIgnoreList> f;
    const struct {
        // "CustomNaming" alone does not decide the text, the name does: a leading dot gives 908, a
        // leading "~$" 909 and a forbidden character such as the bar 910. ".~$x" starts with the
        // dot, so it gets 908. Reasons are compared with their case, so "toolarge" is as unknown
        // as "Whatever" and shows nothing.
        const wchar_t* name;
        const wchar_t* reason;
        CString text;
    } cases[] = {
        {L"big.iso", L"TooLarge", Text(906)},   {L"deep.txt", L"LongPath", Text(907)},
        {L"bad.doc", L"BadFile", Text(10062)},  {L"f.tmp", L"UserFilter", Text(10063)},
        {L".profile", L"CustomNaming", Text(908)}, {L".~$x", L"CustomNaming", Text(908)},
        {L"~$report.doc", L"CustomNaming", Text(909)}, {L"a|b", L"CustomNaming", Text(910)},
        {L"big2.iso", L"toolarge", CString()},  {L"other", L"Whatever", CString()},
    };
    std::vector<SyncItemInfo> rows;
    for (const auto& c : cases) {
        SyncItemInfo info = Record(c.name, c.name, 0);
        lstrcpyW(info.szReason, c.reason);
        rows.push_back(info);
    }
    f.list.AddItems(rows, TRUE);
    ASSERT_EQ(static_cast<int>(std::size(cases)), f.list.GetItemCount());
    for (int i = 0; i < f.list.GetItemCount(); ++i) {
        EXPECT_EQ(CString(cases[i].name), f.list.GetItemText(i, 1)) << i;
        EXPECT_EQ(cases[i].text, f.list.GetItemText(i, 2)) << i;
    }
    // The link of the row under the mouse; never on a "LongPath" row.
    f.MoveOver(0, 1);
    EXPECT_EQ(Text(905), f.list.GetItemText(0, 3));
    f.MoveOver(1, 1);
    EXPECT_EQ(CString(), f.list.GetItemText(1, 3));
    // The mouse has left row 0, so its link must be gone as well.
    EXPECT_EQ(CString(), f.list.GetItemText(0, 3));
}

// The hover: which cells are repainted and when the hand shows.
TEST(SyncList, HoverRepaintsTheLastColumnAndSetsTheHand)
{
    ListFixture<CSyncList> f;
    SyncItemInfo waiting = Record(L"w", L"w", kSyncItemWaitUpload);
    SyncItemInfo started = Record(L"s", L"s", kSyncItemUpload);
    // Progress above 0 marks a transfer that has begun and can no longer be given priority, so its
    // cell must not offer the hand.
    started.nProgress = 12;
    f.list.InsertItem(-1, waiting);
    f.list.InsertItem(-1, waiting);
    f.list.InsertItem(-1, started);
    const HCURSOR hArrow = ::LoadCursorW(nullptr, IDC_ARROW);
    const HCURSOR hHand = ::LoadCursorW(nullptr, IDC_HAND);
    // Paints whatever is pending first, so that the update region read after the move holds just
    // what the move itself invalidated. The cursor is put back to the arrow for the same reason.
    auto moveTo = [&](int nItem, int nColumn) {
        f.list.UpdateWindow();
        ::SetCursor(hArrow);
        f.MoveOver(nItem, nColumn);
        CRect rcUpdate;
        f.list.GetUpdateRect(rcUpdate, FALSE);
        return rcUpdate;
    };
    CRect rcLast0, rcLast1, rcPriority2;
    f.list.GetItemRect(0, 4, rcLast0);
    f.list.GetItemRect(1, 4, rcLast1);
    f.list.GetItemRect(2, 4, rcPriority2);

    EXPECT_EQ(rcLast0, moveTo(0, 1));  // name cell: the row's last column
    EXPECT_EQ(hArrow, ::GetCursor());
    CRect rcBoth;
    // Row 0 has to lose its link and row 1 to show one, so the region spans both cells.
    rcBoth.UnionRect(rcLast0, rcLast1);
    EXPECT_EQ(rcBoth, moveTo(1, 1));  // next row: the last column of both
    EXPECT_EQ(rcLast1, moveTo(1, 4));  // the priority cell of a row not started: the hand
    EXPECT_EQ(hHand, ::GetCursor());
    moveTo(2, 4);  // started (12 %): repainted, no hand
    EXPECT_EQ(hArrow, ::GetCursor());
    CRect rcUpdate;
    // Nothing has been painted since the move, so the region it left can still be read a second
    // time.
    f.list.GetUpdateRect(rcUpdate, FALSE);
    EXPECT_TRUE(rcUpdate.PtInRect(rcPriority2.TopLeft()));
}

// The rows' own painting: the progress band, the failure tint, no selection fill, the assertion.
TEST(SyncList, RowPainting)
{
    ListFixture<CSyncList> f;
    logtest::CapturedLog log;
    const struct {
        // One row per way of painting: a band of 40 %, a failure, an upload without progress, and
        // a state number the list does not know.
        int nState, nProgress;
    } rows[] = {{kSyncItemDownload, 40}, {kSyncItemFailed, 0}, {kSyncItemUpload, 0}, {12, 50}};
    for (const auto& r : rows) {
        SyncItemInfo info = Record(L"", L"", r.nState);
        info.nProgress = r.nProgress;
        f.list.InsertItem(-1, info);
    }
    const COLORREF kBackground = RGB(1, 2, 3);
    const int kHeight = 20;
    // All four rows share one picture, 20 pixels each, filled with a colour that shows where
    // nothing was painted.
    atltest::PixelCanvas canvas(300, kHeight * 4, kBackground);
    for (int i = 0; i < 4; ++i)
        f.list.DrawItem(WTL::CDCHandle(canvas.Dc()), i, CRect(0, i * kHeight, 300, (i + 1) * kHeight));

    // State 2 at 40 %: a band 120 pixels wide, one pixel short at top and bottom, blue.
    const int y = kHeight / 2;
    EXPECT_EQ(kBackground, canvas.At(60, 0));
    EXPECT_EQ(kBackground, canvas.At(60, kHeight - 1));
    // 40 % of 300 pixels are 120, so x = 119 is the last pixel of the band and 120 is background
    // again. The colour is checked by bounds, not exactly.
    for (int x : {0, 60, 119}) {
        const COLORREF c = canvas.At(x, y);
        EXPECT_GT(GetBValue(c), 230) << x;
        EXPECT_LT(GetRValue(c), 170) << x;
    }
    EXPECT_EQ(kBackground, canvas.At(120, y));
    EXPECT_EQ(kBackground, canvas.At(299, y));
    // State 6: the whole odd row tinted.
    for (int x : {0, 150, 299})
        EXPECT_EQ(RGB(246, 231, 226), canvas.At(x, kHeight + 1)) << x;
    // State 3 at 0 %: nothing but the background; a bad state draws no band and is reported.
    EXPECT_EQ(kBackground, canvas.At(5, 2 * kHeight + y));
    EXPECT_NE(RGB(246, 231, 226), canvas.At(5, 3 * kHeight + y));
    // The alternate row colour is RGB(225, 240, 248): its blue is above 200 and its red below 230,
    // which the failure tint's red of 246 is not.
    EXPECT_GT(GetBValue(canvas.At(5, 3 * kHeight + y)), 200);  // the alternate tint of row 3
    EXPECT_LT(GetRValue(canvas.At(5, 3 * kHeight + y)), 230);
    size_t nAsserts = 0;
    for (const logtest::LogLine& line : log.Lines()) {
        if (line.text == "*ASSERT*: 0") {
            ++nAsserts;
            // The assertion must come from the list's own source file, not from somewhere else in
            // the painting.
            EXPECT_NE(std::string::npos, line.where.find("synclistctrl")) << line.where;
        }
    }
    // Exactly one for the four rows: the unknown state reports itself once, and the three valid
    // ones stay silent.
    EXPECT_EQ(1u, nAsserts);
}

}  // namespace
