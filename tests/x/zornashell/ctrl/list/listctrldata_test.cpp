// The list that holds its own rows: cells, out-of-range answers, fonts, sorting.
#include "ctrl/list/listctrldata.h"
#include "listtest.h"

using namespace listtest;

namespace {

using CDataList = CListCtrlData<unsigned long>;

// The parent is declared before the list, so it is constructed first and destroyed last, and the
// list's window has a live parent throughout. Creation is checked with EXPECT because the ASSERT
// macros return from the function, which a constructor does not allow; a failed Create is
// therefore reported while the test body still runs.
struct DataFixture {
    CTestParent parent;
    CDataList list;
    DataFixture() { EXPECT_NE(nullptr, list.Create(parent, CRect(0, 0, 300, 200), NULL, 0, 0, 10)); }
};

// Reads column 0 from the top row down, so comparing the result with an expected vector checks the
// row order as well as the texts.
std::vector<CString> Texts(CDataList& list)
{
    std::vector<CString> texts;
    for (int i = 0; i < list.GetItemCount(); ++i)
        texts.push_back(list.GetItemText(i, 0));
    return texts;
}

TEST(ListCtrlData, AddItemFillsOneCellPerColumn)
{
    DataFixture f;
    f.list.AddColumn(L"a", 50, -1, FALSE, LISTFMT_NONE, 0);
    f.list.AddColumn(L"b", 50, -1, FALSE, LISTFMT_CHECKBOX, LISTFLG_CENTRE);
    f.list.AddColumn(L"c", 50, -1, FALSE, LISTFMT_PROGRESS, 0);
    // Text and image go to the first cell alone, while the flags go to all three. Of LEFT | RIGHT,
    // each cell keeps just LISTFLG_RIGHT, as the table below expects.
    EXPECT_EQ(0, f.list.AddItem(L"abc", 2, 0, LISTFLG_LEFT | LISTFLG_RIGHT));
    // The format reaches every cell of the row, so cell (1, 2) answers LISTFMT_HYPERLINK although
    // its column has LISTFMT_PROGRESS.
    EXPECT_EQ(1, f.list.AddItem(L"def", -1, LISTFMT_HYPERLINK, 0));
    ASSERT_EQ(2, f.list.GetItemCount());

    const struct {
        int column;
        const wchar_t* text;
        int image;
        int format;  // answered: the cell's, else the column's
        int flags;
    } cells[] = {
        {0, L"abc", 2, LISTFMT_NONE, LISTFLG_RIGHT},
        {1, L"", -1, LISTFMT_CHECKBOX, LISTFLG_RIGHT},
        {2, L"", -1, LISTFMT_PROGRESS, LISTFLG_RIGHT},
    };
    for (const auto& c : cells) {
        CListCell cell;
        ASSERT_TRUE(f.list.GetItem(0, c.column, cell));
        EXPECT_EQ(CString(c.text), cell.strText);
        EXPECT_EQ(c.image, cell.nImage);
        // The stored format stays 0 even where the column has one; the column's format is looked
        // up by GetItemFormat and is not copied into the cell.
        EXPECT_EQ(0, cell.nFormat);
        EXPECT_EQ(LISTFLG_RIGHT, cell.nFlags);
        EXPECT_EQ(f.list.GetPalette().background, cell.rgbBackground);
        EXPECT_EQ(f.list.GetPalette().text, cell.rgbText);
        EXPECT_EQ(c.format, f.list.GetItemFormat(0, c.column));
        // A cell's flags replace the column's instead of being merged with them: cell (0, 1)
        // answers LISTFLG_RIGHT without its column's LISTFLG_CENTRE.
        EXPECT_EQ(c.flags, f.list.GetItemFlags(0, c.column));
        EXPECT_EQ(c.image, f.list.GetItemImage(0, c.column));
        EXPECT_EQ(CString(c.text), f.list.GetItemText(0, c.column));
    }
    EXPECT_EQ(LISTFMT_HYPERLINK, f.list.GetItemFormat(1, 2));  // the cell's own format
    EXPECT_EQ(LISTFLG_CENTRE, f.list.GetItemFlags(1, 1));      // no flags of its own: the column's
}

TEST(ListCtrlData, OutOfRangeRowsAndCellsGiveNeutralAnswers)
{
    DataFixture f;
    EXPECT_EQ(0, f.list.AddItem(L"no columns"));  // a row without cells
    EXPECT_EQ(CString(), f.list.GetItemText(0, 0));
    // This has to come after the first AddItem: a new column adds no cells to existing rows, which
    // leaves row 0 empty while rows 1 to 4 get one cell each.
    f.list.AddColumn(L"a", 50, -1, FALSE, LISTFMT_EDIT, LISTFLG_READONLY);
    for (int i = 1; i < 5; ++i)
        f.list.AddItem(L"x");
    ASSERT_EQ(5, f.list.GetItemCount());

    WTL::CFont font;
    font.CreateFontW(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    const struct {
        int item;
        int column;
    } outside[] = {{5, 0}, {-1, 0}, {1, 1}, {1, -1}, {0, 0}};  // (row 0 has no cell for the later column)
    for (const auto& c : outside) {
        EXPECT_FALSE(f.list.SetItemText(c.item, c.column, L"y")) << c.item << "," << c.column;
        EXPECT_FALSE(f.list.SetItemFont(c.item, c.column, font)) << c.item << "," << c.column;
        CListCell cell;
        cell.strText = L"untouched";
        EXPECT_FALSE(f.list.GetItem(c.item, c.column, cell));
        EXPECT_EQ(CString(L"untouched"), cell.strText);
        EXPECT_EQ(CString(), f.list.GetItemText(c.item, c.column));
        // For {0, 0} the column does have a format and flags, yet both answers are 0: the fallback
        // to the column needs an existing cell.
        EXPECT_EQ(0, f.list.GetItemFormat(c.item, c.column));
        EXPECT_EQ(0, f.list.GetItemFlags(c.item, c.column));
        EXPECT_EQ(-1, f.list.GetItemImage(c.item, c.column));
        EXPECT_EQ(nullptr, f.list.GetItemFont(c.item, c.column));
        // Two different non-zero starting values show that a failed call writes to neither output.
        COLORREF bk = 1, text = 2;
        EXPECT_FALSE(f.list.GetItemColours(c.item, c.column, bk, text));
        EXPECT_EQ(1u, bk);
        EXPECT_EQ(2u, text);
        CSimpleArrayEx<CString> choices;
        EXPECT_FALSE(f.list.GetItemComboList(c.item, c.column, choices));
    }
    CListRow<unsigned long> row;
    EXPECT_FALSE(f.list.GetRow(5, row));
    EXPECT_EQ(CString(), f.list.GetItemTipText(5, 0));
    // A cell without choices in a column without choices.
    CSimpleArrayEx<CString> choices;
    // Cell (1, 0) exists, so FALSE here comes from the lack of choices and not from the range
    // check.
    EXPECT_FALSE(f.list.GetItemComboList(1, 0, choices));
    EXPECT_TRUE(choices.IsEmpty());
}

TEST(ListCtrlData, CellFontsTextsAndTips)
{
    DataFixture f;
    f.list.AddColumn(L"a", 50, -1, FALSE, LISTFMT_NONE, 0);
    f.list.AddItem(L"one");
    WTL::CFont font;
    font.CreateFontW(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    // A cell without a font of its own answers with the list's font.
    EXPECT_EQ(f.list.GetListFont(), f.list.GetItemFont(0, 0));
    EXPECT_TRUE(f.list.SetItemFont(0, 0, font));
    // The same handle comes back, not a duplicate, so the font object has to stay alive while the
    // list uses it.
    EXPECT_EQ(static_cast<HFONT>(font), f.list.GetItemFont(0, 0));
    EXPECT_TRUE(f.list.SetItemText(0, 0, L"uno"));
    EXPECT_EQ(CString(L"uno"), f.list.GetItemText(0, 0));

    CListRow<unsigned long> row;
    ASSERT_TRUE(f.list.GetRow(0, row));
    // The tip and data are set on the local row and enter the list through AddRow, which appends
    // it as row 1.
    row.strToolTip = L"the tip";
    row.tData = 42;
    EXPECT_EQ(1, f.list.AddRow(row));
    EXPECT_EQ(CString(L"the tip"), f.list.GetItemTipText(1, 0));
    ASSERT_TRUE(f.list.GetRow(1, row));
    EXPECT_EQ(42u, row.tData);
    EXPECT_EQ(static_cast<HFONT>(font), f.list.GetItemFont(1, 0));  // copied with the row
}

TEST(ListCtrlData, SortingComparesCodeUnitsAndReversingFlips)
{
    DataFixture f;
    f.list.AddColumn(L"a", 50, -1, FALSE, LISTFMT_NONE, 0);
    for (const wchar_t* text : {L"b", L"B", L"a", L"\u3042", L"A"})
        f.list.AddItem(text);
    f.list.SortItems(0, TRUE);
    // Code units order these as 0x41, 0x42, 0x61, 0x62, 0x3042, so "B" precedes "a"; a comparison
    // ignoring case would put both forms of a letter together.
    EXPECT_EQ((std::vector<CString>{L"A", L"B", L"a", L"b", L"\u3042"}), Texts(f.list));
    // Flips the rows as they stand, so the earlier sort is what makes the result descending.
    f.list.ReverseItems();
    EXPECT_EQ((std::vector<CString>{L"\u3042", L"b", L"a", L"B", L"A"}), Texts(f.list));
}

TEST(ListCtrlData, DeleteAllItemsEmptiesRowsAndSelection)
{
    DataFixture f;
    f.list.AddColumn(L"a", 50, -1, FALSE, LISTFMT_NONE, 0);
    for (int i = 0; i < 30; ++i)
        f.list.AddItem(L"x");
    // Gives DeleteAllItems a selection to clear; otherwise the IsSelected check would pass without
    // it.
    f.list.SelectItem(3, 0, 0);
    f.list.DeleteAllItems();
    EXPECT_EQ(0, f.list.GetItemCount());
    EXPECT_FALSE(f.list.IsSelected(3));
    // The scroll range has to shrink along with the rows, or the bar would still cover the 30
    // deleted ones.
    SCROLLINFO si = ScrollInfo(f.list, SB_VERT);
    EXPECT_EQ(0, si.nMax);
}

}  // namespace
