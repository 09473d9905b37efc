// The column tree on real windows: item fields (bare names, tab-separated texts), the column hit
// test, the fixed limit of columns, and the rows as painted, read back as pixels.
#include "dlg/optiondlg/columntreectrl.h"

#include "logtestsupport.h"
#include "loglines.h"
#include "skingui/gdiplusstartup.h"
#include "support/uitest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CGdiPlusStartup g_gdiplus;

const wchar_t kParentClass[] = L"ColumnTreeTestParent";

std::vector<std::string> ErrorLines(const logtest::CapturedLog& log)
{
    std::vector<std::string> lines;
    for (const std::string& line : LogLines(log))
        if (line.compare(0, 2, "E ") == 0)
            lines.push_back(line);
    return lines;
}

LRESULT CALLBACK ParentProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

class ColumnTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = kParentClass;
        ::RegisterClassW(&wc);
        m_hParent = ::CreateWindowExW(0, kParentClass, L"", WS_POPUP | WS_VISIBLE, 0, 0, 600, 300, nullptr, nullptr,
                                      wc.hInstance, nullptr);
        ASSERT_NE(nullptr, m_tree.Create(m_hParent, RECT{0, 0, 500, 250}, 1360));
        m_tree.GetTreeCtrl().ModifyStyle(0, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
    }
    void TearDown() override
    {
        m_tree.DestroyWindow();
        ::DestroyWindow(m_hParent);
    }
    void ThreeColumns()
    {
        ASSERT_EQ(0, m_tree.InsertColumn(0, L"フォルダ", HDF_CENTER, 240));
        ASSERT_EQ(1, m_tree.InsertColumn(1, L"ファイル数", HDF_CENTER, 110));
        ASSERT_EQ(2, m_tree.InsertColumn(2, L"サイズ", HDF_CENTER, 110));
    }
    HTREEITEM Insert(LPCWSTR szText, HTREEITEM hParent = TVI_ROOT, int nState = 2)
    {
        TVINSERTSTRUCTW tvis = {};
        tvis.hParent = hParent;
        tvis.hInsertAfter = TVI_LAST;
        tvis.item.mask = TVIF_TEXT | TVIF_STATE;
        tvis.item.pszText = const_cast<LPWSTR>(szText);
        tvis.item.state = INDEXTOSTATEIMAGEMASK(nState);
        tvis.item.stateMask = TVIS_STATEIMAGEMASK;
        return m_tree.GetTreeCtrl().InsertItem(&tvis);
    }
    std::wstring RawText(HTREEITEM hItem)
    {
        CString str;
        m_tree.GetTreeCtrl().GetItemText(hItem, str);
        return std::wstring(str);
    }

    HWND m_hParent = nullptr;
    CColumnTreeCtrl m_tree;
};

TEST_F(ColumnTreeTest, ItemFieldsAreReadAndWrittenOneColumnAtATime)
{
    ThreeColumns();
    HTREEITEM hItem = Insert(L"Docs");
    // A bare name is field 0 as a whole.
    EXPECT_EQ(L"Docs", std::wstring(m_tree.GetItemText(hItem, 0)));
    EXPECT_EQ(L"", std::wstring(m_tree.GetItemText(hItem, 1)));

    m_tree.SetItemText(hItem, 2, L"12.50MB");
    EXPECT_EQ(L"Docs\t\t12.50MB\t", RawText(hItem)) << "every field, the last included, ends with a tab";
    m_tree.SetItemText(hItem, 1, L"7");
    EXPECT_EQ(L"Docs\t7\t12.50MB\t", RawText(hItem));

    struct Row {
        LPCWSTR szText;
        int nColumn;
        LPCWSTR szExpected;
    } rows[] = {
        {L"a\tb\tc\t", 0, L"a"}, {L"a\tb\tc\t", 1, L"b"}, {L"a\tb\tc\t", 2, L"c"},
        {L"a\tb\tc", 2, L""},  // a field not followed by a tab is not found
        {L"a\tb\tc\t", 5, L""}, {L"name", 0, L"name"}, {L"name", 2, L""},
    };
    for (const Row& row : rows) {
        m_tree.GetTreeCtrl().SetItemText(hItem, row.szText);
        EXPECT_EQ(row.szExpected, std::wstring(m_tree.GetItemText(hItem, row.nColumn)))
            << "text \"" << row.szText << "\" column " << row.nColumn;
    }
}

TEST_F(ColumnTreeTest, ASeventeenthColumnIsRefused)
{
    logtest::CapturedLog log;
    for (int i = 0; i < CColumnTreeCtrl::MAX_COLUMN_COUNT; ++i)
        ASSERT_EQ(i, m_tree.InsertColumn(i, L"c", HDF_LEFT, 60)) << i;
    EXPECT_EQ(-1, m_tree.InsertColumn(16, L"c", HDF_LEFT, 60));
    EXPECT_EQ(CColumnTreeCtrl::MAX_COLUMN_COUNT, m_tree.GetHeaderCtrl().GetItemCount());
    EXPECT_EQ(CColumnTreeCtrl::MAX_COLUMN_COUNT, m_tree.GetColumnCount());
    EXPECT_EQ(std::vector<std::string>({"E *ASSERT*: nCnt < MAX_COLUMN_COUNT"}), ErrorLines(log));

    // A deleted column frees its place.
    EXPECT_TRUE(m_tree.DeleteColumn(3));
    EXPECT_EQ(15, m_tree.InsertColumn(15, L"c", HDF_LEFT, 60));
}

TEST_F(ColumnTreeTest, HitTestNamesTheColumnUnderTheLabel)
{
    ThreeColumns();
    HTREEITEM hItem = Insert(L"Docs\t3\t1.00MB\t");
    RECT rcRow = {};
    ASSERT_TRUE(m_tree.GetTreeCtrl().GetItemRect(hItem, &rcRow, TRUE));
    RECT rcHeader = {};
    m_tree.GetHeaderCtrl().GetWindowRect(&rcHeader);
    const int y = (rcHeader.bottom - rcHeader.top) + (rcRow.top + rcRow.bottom) / 2;

    struct Row {
        int x;
        HTREEITEM hExpected;
        UINT uFlags;
        int nColumn;
    } rows[] = {
        {rcRow.left + 2, hItem, TVHT_ONITEMLABEL, 0},
        {240 + 50, hItem, TVHT_ONITEMLABEL, 1},
        {240, hItem, TVHT_ONITEMLABEL, 0},  // both ends of a column belong to it: the first wins
        {350 + 60, hItem, TVHT_ONITEMLABEL, 2},
        {465, nullptr, TVHT_NOWHERE, 0},  // right of every column
    };
    for (const Row& row : rows) {
        UINT uFlags = 0;
        int nColumn = -1;
        EXPECT_EQ(row.hExpected, m_tree.HitTest(POINT{row.x, y}, &uFlags, &nColumn)) << "x " << row.x;
        EXPECT_EQ(row.uFlags, uFlags) << "x " << row.x;
        EXPECT_EQ(row.nColumn, nColumn) << "x " << row.x;
    }
}

TEST_F(ColumnTreeTest, RowsArePaintedWithTheirShadingCheckBoxesAndColumnTexts)
{
    ThreeColumns();
    HTREEITEM hFirst = Insert(L"Docs\t3\t1.00MB\t", TVI_ROOT, 3);
    Insert(L"Photos", TVI_ROOT, 2);
    Insert(L"Work", hFirst, 1);
    m_tree.GetTreeCtrl().Expand(hFirst);
    uitest::PumpMessages();

    CCustomTreeChildCtrl& tree = m_tree.GetTreeCtrl();
    uitest::ClientPicture picture(tree);
    RECT rcFirst = {};
    RECT rcSecond = {};
    ASSERT_TRUE(tree.GetItemRect(hFirst, &rcFirst, FALSE));
    ASSERT_TRUE(tree.GetItemRect(tree.GetNextSiblingItem(hFirst), &rcSecond, FALSE));
    // The first visible row is shaded, the next one not (it is the child "Work"), the third again.
    const int xPlain = 235;
    EXPECT_EQ(CCustomTreeChildCtrl::kAltRowColor, picture.At(xPlain, rcFirst.top + 1));
    EXPECT_EQ(CCustomTreeChildCtrl::kBackColor, picture.At(xPlain, rcFirst.bottom + 1));
    EXPECT_EQ(CCustomTreeChildCtrl::kAltRowColor, picture.At(xPlain, rcSecond.top + 1));

    // The state pictures left of the labels: a partial square, an empty box, a check mark.
    auto stateBox = [&](HTREEITEM hItem) {
        RECT rcText = {};
        tree.GetItemRect(hItem, &rcText, TRUE);
        return RECT{rcText.left - 16, rcText.top, rcText.left, rcText.bottom};
    };
    EXPECT_GT(picture.Count(RGB(60, 120, 200), stateBox(hFirst)), 20) << "partial";
    EXPECT_GT(picture.Count(RGB(20, 110, 40), stateBox(tree.GetNextSiblingItem(hFirst))), 10) << "checked";
    const HTREEITEM hChild = tree.GetChildItem(hFirst);
    EXPECT_EQ(0, picture.Count(RGB(20, 110, 40), stateBox(hChild)) + picture.Count(RGB(60, 120, 200), stateBox(hChild)))
        << "unchecked: an empty box";
    EXPECT_GT(picture.Count(RGB(255, 255, 255), stateBox(hChild)), 50);

    // The other columns' texts are drawn in their own columns, nothing in an empty one.
    auto inked = [&](int left, int right, const RECT& rcRow) {
        int n = 0;
        for (int y = rcRow.top; y < rcRow.bottom; ++y)
            for (int x = left; x < right; ++x) {
                const COLORREF cr = picture.At(x, y);
                n += (GetRValue(cr) + GetGValue(cr) + GetBValue(cr)) < 300 ? 1 : 0;
            }
        return n;
    };
    EXPECT_GT(inked(241, 349, rcFirst), 5) << "file count";
    EXPECT_GT(inked(351, 459, rcFirst), 5) << "size";
    EXPECT_EQ(0, inked(241, 459, rcSecond)) << "a bare name has no other fields";
    EXPECT_GT(inked(0, 240, rcSecond), 5) << "the name";
}

// A name that fits its column is drawn whole in the tree's font, not shortened to an ellipsis:
// its ink spans as wide as the same name drawn plainly in that font.
TEST_F(ColumnTreeTest, NamesThatFitTheirColumnAreDrawnWhole)
{
    ThreeColumns();
    // A font of the dialog's kind, unlike the device context's own.
    const HFONT hFont = ::CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                                      L"MS UI Gothic");
    m_tree.GetTreeCtrl().SetFont(hFont);
    const wchar_t* const names[] = {L"Documents", L"Photos\t2\t0.50MB\t", L"共有されたファイル"};
    std::vector<HTREEITEM> items;
    for (const wchar_t* szName : names)
        items.push_back(Insert(szName));
    uitest::PumpMessages();

    CCustomTreeChildCtrl& tree = m_tree.GetTreeCtrl();
    uitest::ClientPicture picture(tree);
    // Columns from x on in which a row of the rectangle holds dark ink: first and last.
    auto inkSpan = [](const uitest::ClientPicture& pic, const RECT& rc) {
        int nFirst = -1, nLast = -2;
        for (int x = rc.left; x < rc.right; ++x)
            for (int y = rc.top; y < rc.bottom; ++y) {
                const COLORREF cr = pic.At(x, y);
                if (GetRValue(cr) + GetGValue(cr) + GetBValue(cr) < 300) {
                    nFirst = nFirst < 0 ? x : nFirst;
                    nLast = x;
                }
            }
        return nLast - nFirst + 1;
    };
    // The plain rendering: a static control of the tree's font, painted the same way.
    const HWND hPlain = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, 0, 240,
                                          40, m_hParent, nullptr, nullptr, nullptr);
    ::SendMessageW(hPlain, WM_SETFONT, reinterpret_cast<WPARAM>(tree.GetFont()), FALSE);
    for (size_t i = 0; i < items.size(); ++i) {
        const std::wstring strName = std::wstring(names[i]).substr(0, std::wstring(names[i]).find(L'\t'));
        ::SetWindowTextW(hPlain, strName.c_str());
        uitest::ClientPicture plain(hPlain, RGB(255, 255, 255));
        RECT rcLabel = {};
        ASSERT_TRUE(tree.GetItemRect(items[i], &rcLabel, TRUE));
        EXPECT_NEAR(inkSpan(plain, RECT{0, 0, 240, 40}),
                    inkSpan(picture, RECT{rcLabel.left, rcLabel.top, 240, rcLabel.bottom}), 1)
            << "item " << i;
    }
    ::DestroyWindow(hPlain);
    ::DeleteObject(hFont);
}

}  // namespace
