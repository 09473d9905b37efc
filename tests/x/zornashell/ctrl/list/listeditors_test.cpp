// In-place editors: the character filter of number cells, and the edit from opening to storing
// (or not) with the key that ended it, in a shown test window that has the focus.
#include "listtest.h"

using namespace listtest;
using namespace listimpl;

namespace {

TEST(ListEditFilter, NumberCellsTakeOnlyWhatFormsANumber)
{
    constexpr int N = LISTFLG_EDIT_NUMBER, F = LISTFLG_EDIT_FLOAT, NEG = LISTFLG_EDIT_NEGATIVE,
                  OP = LISTFLG_EDIT_OPERATOR;
    const struct {
        int flags;
        LPCWSTR text;
        int caret;  // the selection is empty, at the caret
        WCHAR ch;
        EditCharAction action;
        LPCWSTR after;  // the text after a negation
        int caretAfter;
    } cases[] = {
        {N, L"12", 2, L'3', EDITCHAR_ACCEPT, nullptr, 0},      {N, L"12", 2, L'a', EDITCHAR_REFUSE, nullptr, 0},
        {N, L"12", 2, L'.', EDITCHAR_REFUSE, nullptr, 0},      {N, L"12", 0, L'-', EDITCHAR_ACCEPT, nullptr, 0},
        {N, L"12", 2, L'-', EDITCHAR_REFUSE, nullptr, 0},      {N, L"12", 2, L'\b', EDITCHAR_ACCEPT, nullptr, 0},
        {N, L"12", 2, 0x03, EDITCHAR_REFUSE, nullptr, 0},      {N, L"12", 2, 0x16, EDITCHAR_REFUSE, nullptr, 0},  // copy, paste
        {N | NEG, L"12", 2, L'-', EDITCHAR_NEGATE, L"-12", 3},
        {N | NEG, L"-12", 3, L'-', EDITCHAR_NEGATE, L"12", 2},
        {F | NEG, L"1.5", 3, L'-', EDITCHAR_NEGATE, L"-1.500000", 4},
        {F, L"1", 1, L'.', EDITCHAR_ACCEPT, nullptr, 0},       {F, L"1.5", 3, L'.', EDITCHAR_REFUSE, nullptr, 0},
        {N | OP, L">", 1, L'=', EDITCHAR_ACCEPT, nullptr, 0},  {N | OP, L">=", 2, L'5', EDITCHAR_ACCEPT, nullptr, 0},
        {N | OP, L"<", 1, L'5', EDITCHAR_ACCEPT, nullptr, 0},  {N | OP, L"=", 1, L'>', EDITCHAR_REFUSE, nullptr, 0},
        {N | OP, L"5", 1, L'>', EDITCHAR_REFUSE, nullptr, 0},  {N | OP, L">", 1, L'>', EDITCHAR_REFUSE, nullptr, 0},
        {N, L"", 0, L'>', EDITCHAR_REFUSE, nullptr, 0},        {0, L"ab", 2, L'c', EDITCHAR_ACCEPT, nullptr, 0},
        {0, L"ab", 2, 0x03, EDITCHAR_ACCEPT, nullptr, 0},
    };
    for (const auto& c : cases) {
        CString text = c.text;
        int start = c.caret, end = c.caret;
        EXPECT_EQ(c.action, FilterEditChar(c.flags, c.ch, text, start, end))
            << "flags " << c.flags << " text " << CStringA(c.text).GetString() << " char " << static_cast<int>(c.ch);
        if (c.action == EDITCHAR_NEGATE) {
            EXPECT_EQ(CString(c.after), text);
            EXPECT_EQ(c.caretAfter, start);
            EXPECT_EQ(c.caretAfter, end);
        }
    }
}

// A shown list with the focus whose column 1 is edited with the format and flags of the fixture.
// (Showing a window takes a while under Wine: a test makes one and goes through its cases in it.)
struct EditFixture : ListFixture {
    int format;
    int flags;
    explicit EditFixture(int nFormat, int nFlags = 0)
        : ListFixture({100, 150}, 4, 400, 200), format(nFormat), flags(nFlags)
    {
        parent.ShowWindow(SW_SHOW);
        ::SetForegroundWindow(parent);
        list.SetRowHeight(18);
        list.bStoreText = TRUE;
        list.itemFormat = [this](int, int index) { return index == 1 ? format : LISTFMT_NONE; };
        list.itemFlags = [this](int, int) { return flags; };
        list.SetFocus();
    }
    // Opens the editor of row 1's cell over the text, the list first taking the focus back.
    void Open(LPCWSTR pszText)
    {
        list.SetFocus();
        list.ResetSelected();
        list.rows[1][1] = pszText;
        list.SelectItem(1, 1, 0);  // a wholly visible cell: its editor opens at once
        parent.notifications.clear();
    }
    size_t Modified()
    {
        return static_cast<size_t>(std::count_if(parent.notifications.begin(), parent.notifications.end(),
                                                 [](const Notification& n) { return n.code == LISTN_MODIFIED; }));
    }
};

TEST(ListEditor, ExitKeysStoreOrNotAndTheParentIsToldOnlyOfStoredValues)
{
    const struct {
        WCHAR key;  // 0: the focus moves elsewhere
        BOOL store;
        BOOL stored;
        BOOL tabPosted;
    } cases[] = {
        {VK_ESCAPE, TRUE, FALSE, FALSE}, {VK_RETURN, TRUE, TRUE, FALSE}, {VK_TAB, TRUE, TRUE, TRUE},
        {0, TRUE, TRUE, FALSE},          {VK_RETURN, FALSE, FALSE, FALSE},
    };
    EditFixture f(LISTFMT_EDIT);
    for (const auto& c : cases) {
        f.list.bStoreText = TRUE;
        f.Open(L"row 1");
        f.list.bStoreText = c.store;
        ASSERT_TRUE(f.list.IsEditing());
        ASSERT_EQ(f.list.EditBox(), ::GetFocus());
        ::SetWindowTextW(f.list.EditBox(), L"new text");
        if (c.key != 0)
            ::SendMessageW(f.list.EditBox(), WM_CHAR, c.key, 0);
        else
            ::SetFocus(f.parent);
        EXPECT_FALSE(f.list.IsEditing()) << "key " << c.key;
        EXPECT_FALSE(::IsWindowVisible(f.list.EditBox()));
        EXPECT_EQ(c.stored ? L"new text" : L"row 1", f.list.rows[1][1]) << "key " << c.key;
        EXPECT_EQ(c.stored ? 1u : 0u, f.Modified()) << "key " << c.key;
        MSG msg = {};
        EXPECT_EQ(c.tabPosted, ::PeekMessageW(&msg, f.list, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) << "key " << c.key;
    }
}

TEST(ListEditor, TheBoxOfANumberCellFiltersWhatIsTyped)
{
    EditFixture f(LISTFMT_EDIT, LISTFLG_EDIT_NUMBER | LISTFLG_EDIT_NEGATIVE);
    f.Open(L"12");
    ASSERT_TRUE(f.list.IsEditing());
    ATL::CWindow box(f.list.EditBox());
    EXPECT_NE(0, box.GetStyle() & ES_RIGHT);
    ::SendMessageW(box, EM_SETSEL, 2, 2);
    CString text;
    for (WCHAR ch : {L'a', L'3', L'-'})
        box.SendMessage(WM_CHAR, ch, 0);
    box.GetWindowText(text);
    EXPECT_EQ(L"-123", text);
}

TEST(ListEditor, WhatOpensAnEditorAndWhen)
{
    EditFixture f(LISTFMT_EDIT, LISTFLG_READONLY);
    EXPECT_TRUE(f.list.EditItem(1, 1));
    EXPECT_FALSE(f.list.IsEditing());
    f.flags = 0;
    f.format = LISTFMT_COMBO;  // the column has no choices
    EXPECT_FALSE(f.list.EditItem(1, 1));
    EXPECT_FALSE(f.list.IsEditing());
    f.format = LISTFMT_EDIT;
    ::SetFocus(f.parent);  // the list must have the focus
    EXPECT_FALSE(f.list.EditItem(1, 1));
    f.list.SetFocus();
    // A row partly hidden at the bottom (client 50: the header and 1 whole row) waits for the
    // timer, which edits the focus item's column -1: the row, as the column of index 0.
    f.list.itemFormat = [](int, int) { return LISTFMT_EDIT; };
    SetClientSize(f.list, 400, 50);
    f.list.SelectItem(1, 1, 0);
    EXPECT_FALSE(f.list.IsEditing());
    f.list.SendMessage(WM_TIMER, CTestList::TIMER_EDIT_ITEM, 0);
    EXPECT_TRUE(f.list.IsEditing());
    EXPECT_EQ(18, ScrollInfo(f.list, SB_VERT).nPos);  // scrolled into view first
}

TEST(ListEditor, DatesStoreTheirPartsAndNoneStoresNothing)
{
    const struct {
        int flags;
        LPCWSTR text;
        LPCWSTR stored;
    } cases[] = {
        {LISTFLG_DATE_ONLY, L"20240105123456", L"20240105000000"},
        {LISTFLG_TIME_ONLY, L"20240105123456", L"00000000123456"},
        {0, L"20240105123456", L"20240105123456"},
        {LISTFLG_DATETIME_NONE, L"", L""},
    };
    EditFixture f(LISTFMT_DATETIME);
    for (const auto& c : cases) {
        f.flags = c.flags;
        f.Open(c.text);
        ASSERT_TRUE(f.list.IsEditing()) << "flags " << c.flags;
        ::SetFocus(f.parent);
        EXPECT_EQ(CString(c.stored), f.list.rows[1][1]) << "flags " << c.flags;
        EXPECT_EQ(1u, f.Modified());
    }
}

TEST(ListEditor, ADropDownListKeepsOnlyAChoice)
{
    EditFixture f(LISTFMT_COMBO);
    for (LPCWSTR choice : {L"c", L"a", L"b", L"ABC"})
        f.list.Columns()[1].aComboList.Add(choice);
    // Sorted: a, ABC, b, c; the preselection ignores case.
    const struct {
        LPCWSTR text;
        int selected;
        LPCWSTR stored;
    } cases[] = {{L"b", 2, L"b"}, {L"abc", 1, L"ABC"}, {L"zz", CB_ERR, L""}};
    for (const auto& c : cases) {
        f.Open(c.text);
        ASSERT_TRUE(f.list.IsEditing());
        EXPECT_EQ(c.selected, static_cast<int>(::SendMessageW(f.list.ComboBox(), CB_GETCURSEL, 0, 0))) << c.text;
        ::SetFocus(f.parent);
        EXPECT_EQ(CString(c.stored), f.list.rows[1][1]) << c.text;
    }
}

}  // namespace
