// The edit with suggestions: candidates matched and ordered, the drop-down shown and placed, key
// sequences against the edit's text, the drop-down's messages to its edit.
#include "ctrl/editctrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::wstring Text(HWND hWnd)
{
    // The fixed buffer cuts longer text off at 255 characters, ample for the short strings used
    // here.
    wchar_t buffer[256] = {};
    ::GetWindowTextW(hWnd, buffer, 256);
    return buffer;
}

std::vector<std::wstring> Rows(CListCtrlData<DWORD>& list)
{
    std::vector<std::wstring> rows;
    for (int i = 0; i < list.GetItemCount(); ++i)
        rows.push_back(list.GetItemText(i, 0).GetString());
    return rows;
}

// Converts to standard strings so that lists can be compared directly with the expected ones.
std::vector<std::wstring> Strings(const std::vector<CString>& strings)
{
    std::vector<std::wstring> out;
    for (const CString& s : strings)
        out.push_back(s.GetString());
    return out;
}

// A dialog-like parent: reflects its children's notifications and records the IDOK it gets.
class CEditParent : public ATL::CWindowImpl<CEditParent, ATL::CWindow, ATL::CFrameWinTraits> {
public:
    DECLARE_WND_CLASS(L"ACEditTestParent")
    int nOkCount = 0;

    BEGIN_MSG_MAP(CEditParent)
        MESSAGE_HANDLER(WM_COMMAND, OnCommand)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
    {
        // A bare IDOK without a control handle is counted and goes no further. Other commands are
        // marked unhandled, so the message map carries on to the reflection, which sends a child's
        // notifications back to it.
        if (wParam == IDOK && lParam == 0)
            ++nOkCount;
        else
            bHandled = FALSE;
        return 0;
    }
};

// The key state the edit reads with GetKeyState.
void SetModifiers(bool bShift, bool bControl)
{
    // The whole table is read and written back so that keys other than Shift and Control keep
    // their state. 0x80 is the bit that marks a key as down.
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    keys[VK_SHIFT] = bShift ? 0x80 : 0;
    keys[VK_CONTROL] = bControl ? 0x80 : 0;
    ::SetKeyboardState(keys);
}

struct EditFixture : public ::testing::Test {
    CEditParent parent;
    CACValidateEdit edit;
    HWND hEdit = NULL;

    void SetUp() override
    {
        SetModifiers(false, false);
        ASSERT_NE(nullptr, parent.Create(NULL, CRect(100, 100, 500, 400), L"edit test", WS_OVERLAPPEDWINDOW));
        hEdit = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 20, 200, 24, parent,
                                  reinterpret_cast<HMENU>(1001), NULL, NULL);
        ASSERT_NE(nullptr, hEdit);
        ASSERT_TRUE(edit.SubclassWindow(hEdit));
    }
    void TearDown() override
    {
        // Clears the modifiers even when a test stopped halfway, so they cannot leak into the next
        // one.
        SetModifiers(false, false);
        if (parent.IsWindow())
            parent.DestroyWindow();
    }

    void Add(std::initializer_list<const wchar_t*> candidates)
    {
        for (const wchar_t* candidate : candidates)
            edit.AddString(candidate);
    }
    // Setting the text makes a single-line edit send EN_CHANGE to its parent, which reflects it
    // back, much as real typing would.
    void Type(const wchar_t* text) { ::SetWindowTextW(hEdit, text); }
    // Just the key-down is sent, with no character message, and it has been handled by the time
    // the call returns.
    void Key(UINT nKey) { ::SendMessageW(hEdit, WM_KEYDOWN, nKey, 1); }
    BOOL Shown() { return edit.DropDown().IsShown(); }
    // Gives the first selected row of the list, or -1 when nothing is selected.
    int Highlighted()
    {
        CSimpleArray<int> selected;
        return edit.DropDown().List().GetSelectedItems(selected) ? selected[0] : -1;
    }
};

TEST(ACEditMatch, CandidatesBeginningWithTheTextInOrdinalOrder)
{
    // Matching ignores case but sorting does not: "a" finds both Alice and alan, and the capital A
    // sorts before the small a. "Al" precedes "Alice" as its shorter beginning, and the kana name
    // comes last.
    const std::vector<CString> candidates = {L"bob", L"Alice", L"alan", L"ape", L"Al", L"アリス"};
    const struct {
        const wchar_t* typed;
        std::vector<std::wstring> matches;
    } cases[] = {
        {L"a", {L"Al", L"Alice", L"alan", L"ape"}},  // capitals first
        {L"AL", {L"Al", L"Alice", L"alan"}},
        {L"alic", {L"Alice"}},
        {L"alicex", {}},  // longer than every candidate
        {L"x", {}},
        {L"アリ", {L"アリス"}},
        {L"", {L"Al", L"Alice", L"alan", L"ape", L"bob", L"アリス"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.matches, Strings(acedit::MatchCandidates(candidates, c.typed))) << "typed " << CW2A(c.typed).m_psz;
}

TEST_F(EditFixture, TypingListsTheMatchesUnderTheEditWithTheFirstHighlighted)
{
    Add({L"bob", L"Alice", L"alan"});
    Type(L"a");

    ASSERT_TRUE(Shown());
    EXPECT_EQ((std::vector<std::wstring>{L"Alice", L"alan"}), Rows(edit.DropDown().List()));
    EXPECT_EQ(0, Highlighted());
    // The first row is highlighted but not copied, so the user's own text stays as typed.
    EXPECT_EQ(L"a", Text(hEdit));

    CRect rcEdit, rcDrop;
    ::GetWindowRect(hEdit, rcEdit);
    edit.DropDown().GetWindowRect(rcDrop);
    EXPECT_EQ(rcEdit.left, rcDrop.left);
    // The drop-down hangs directly below the edit with the same left edge and width; its height is
    // that of the rows plus 2 pixels.
    EXPECT_EQ(rcEdit.bottom, rcDrop.top);
    EXPECT_EQ(rcEdit.Width(), rcDrop.Width());
    EXPECT_EQ(edit.DropDown().List().GetTotalHeight() + 2, rcDrop.Height());
    // The list fills the drop-down and its one column the list.
    CRect rcList;
    edit.DropDown().List().GetClientRect(rcList);
    EXPECT_EQ(rcList.Width(), edit.DropDown().List().GetColumnWidth(0));
}

TEST_F(EditFixture, KeySequencesSetTheEditText)
{
    // Typing "a" lists Al, Alice, alan and ape as rows 0 to 3 and leaves out bob. Row 0 starts
    // highlighted, so one Down reaches row 1, Alice. Return and Tab both take the row and hide the
    // list, but just Return reports IDOK to the parent. Escape hides it and leaves the typed text.
    const struct {
        std::vector<UINT> keys;
        const wchar_t* text;
        BOOL shown;
        int highlighted;
        int ok;
    } cases[] = {
        {{VK_DOWN}, L"Alice", TRUE, 1, 0},
        {{VK_DOWN, VK_DOWN, VK_RETURN}, L"alan", FALSE, 2, 1},
        {{VK_UP}, L"Al", TRUE, 0, 0},  // stays on the first row
        {{VK_END}, L"ape", TRUE, 3, 0},
        {{VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN}, L"ape", TRUE, 3, 0},  // stays on the last
        {{VK_END, VK_HOME}, L"Al", TRUE, 0, 0},
        {{VK_DOWN, VK_NEXT}, L"Alice", TRUE, 1, 0},  // copies the highlighted row
        {{VK_PRIOR}, L"Al", TRUE, 0, 0},
        {{VK_DOWN, VK_DOWN, VK_TAB}, L"alan", FALSE, 2, 0},
        {{VK_ESCAPE}, L"a", FALSE, 0, 0},
        {{VK_ESCAPE, VK_DOWN, VK_RETURN}, L"a", FALSE, 0, 0},  // hidden: the keys go to the edit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CW2A(c.text).m_psz);
        // The edit is shared by the cases, so its candidates are cleared first; otherwise each
        // round would add the same five again.
        edit.ClearStrings();
        Add({L"bob", L"Alice", L"alan", L"ape", L"Al"});
        parent.nOkCount = 0;
        Type(L"a");
        ASSERT_TRUE(Shown());
        for (UINT nKey : c.keys)
            Key(nKey);
        EXPECT_EQ(c.text, Text(hEdit));
        EXPECT_EQ(c.shown, Shown());
        EXPECT_EQ(c.highlighted, Highlighted());
        EXPECT_EQ(c.ok, parent.nOkCount);
        // The new text did not search again: the rows stay.
        EXPECT_EQ(4, edit.DropDown().List().GetItemCount());
        // In the cases ending with "a" no row was copied, so the caret rule below does not apply
        // to them.
        if (std::wstring(c.text) == L"a")
            continue;
        // The caret follows the text's last character.
        DWORD dwStart = 0, dwEnd = 0;
        ::SendMessageW(hEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart), reinterpret_cast<LPARAM>(&dwEnd));
        // Equal start and end mean that nothing is selected, so the next character typed is
        // appended.
        EXPECT_EQ(std::wstring(c.text).size(), dwStart);
        EXPECT_EQ(std::wstring(c.text).size(), dwEnd);
    }
}

TEST_F(EditFixture, ShiftOrControlArrowsGoToTheEdit)
{
    Add({L"alan", L"ape"});
    // One pass holds Shift alone and the other Control alone, each with the caret placed after the
    // "a".
    for (bool bShift : {true, false}) {
        Type(L"a");
        ::SendMessageW(hEdit, EM_SETSEL, 1, 1);
        SetModifiers(bShift, !bShift);
        Key(VK_HOME);
        SetModifiers(false, false);
        // Had the list taken the key, Home would have copied its first row, "alan", into the edit.
        EXPECT_EQ(L"a", Text(hEdit));
        EXPECT_TRUE(Shown());
        EXPECT_EQ(0, Highlighted());
        // Starting from 9 proves that the edit really wrote both positions, since the expected
        // values include 0.
        DWORD dwStart = 9, dwEnd = 9;
        ::SendMessageW(hEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart), reinterpret_cast<LPARAM>(&dwEnd));
        EXPECT_EQ(0u, dwStart);  // the edit's own Home
        EXPECT_EQ(bShift ? 1u : 0u, dwEnd);  // Shift+Home selects back to the start
    }
}

TEST_F(EditFixture, NoMatchOrEmptyTextHidesTheDropDown)
{
    Add({L"alan"});
    Type(L"a");
    ASSERT_TRUE(Shown());
    // "ab" does not begin "alan", so the last match disappears and the list hides.
    Type(L"ab");
    EXPECT_FALSE(Shown());
    Type(L"a");
    ASSERT_TRUE(Shown());
    // Empty text hides the list here, although MatchCandidates returns the full sorted set for it.
    Type(L"");
    EXPECT_FALSE(Shown());

    edit.ClearStrings();
    Type(L"a");
    EXPECT_FALSE(Shown());
    EXPECT_EQ(0, edit.DropDown().List().GetItemCount());
}

TEST_F(EditFixture, ManyMatchesMakeADropDownOfTheMaximumHeightThatScrolls)
{
    for (int i = 0; i < 40; ++i) {
        CString candidate;
        // The two-digit numbers give a00 to a39, so sorted order equals numeric order and a39 is
        // row 39.
        candidate.Format(L"a%02d", i);
        edit.AddString(candidate);
    }
    Type(L"a");
    CRect rcDrop;
    edit.DropDown().GetWindowRect(rcDrop);
    // Forty rows would need more than the height limit of 200 pixels, so the window stops there
    // and the list scrolls.
    EXPECT_EQ(200, rcDrop.Height());
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    ASSERT_TRUE(::GetScrollInfo(edit.DropDown().List(), SB_VERT, &si));
    // The scroll range runs from 0 to nMax, which is nMax + 1 units; more than one page means
    // there is something to scroll.
    EXPECT_GT(si.nMax + 1, static_cast<int>(si.nPage));

    // The highlight moved past the page is scrolled into view.
    Key(VK_END);
    EXPECT_EQ(L"a39", Text(hEdit));
    EXPECT_TRUE(edit.DropDown().List().IsItemVisible(39));
}

TEST_F(EditFixture, AsksForEveryKeyOnlyWhileTheDropDownShows)
{
    // An ordinary edit supplies the reference value, so the hidden state is compared with the
    // system's own answer and not a fixed number.
    HWND hPlain = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD, 0, 0, 50, 20, parent, NULL, NULL, NULL);
    const LRESULT plainCode = ::SendMessageW(hPlain, WM_GETDLGCODE, 0, 0);
    Add({L"alan"});
    EXPECT_EQ(plainCode, ::SendMessageW(hEdit, WM_GETDLGCODE, 0, 0));
    Type(L"a");
    // While the list shows, the edit must claim the keys, or a dialog would use Return, Escape and
    // Tab itself.
    EXPECT_EQ(DLGC_WANTARROWS | DLGC_WANTALLKEYS, ::SendMessageW(hEdit, WM_GETDLGCODE, 0, 0));
}

TEST_F(EditFixture, TheListsSelectionAndClickTakeARow)
{
    Add({L"alan", L"ape", L"axe"});
    Type(L"a");
    CListCtrlData<DWORD>& list = edit.DropDown().List();

    // A selection made in the list is copied into the edit without a new search.
    list.SelectItem(2, 0, 0);
    EXPECT_EQ(L"axe", Text(hEdit));
    // A new search for "axe" would have left one row, so three rows show that none was made.
    EXPECT_EQ(3, list.GetItemCount());
    EXPECT_TRUE(Shown());

    // A click takes the selected row and closes the drop-down.
    list.SelectItem(1, 0, 0);
    list.NotifyParent(1, 0, LISTN_LEFTCLICK);
    EXPECT_EQ(L"ape", Text(hEdit));
    EXPECT_FALSE(Shown());
    // Taking a row by click does not count as pressing Return, so the parent gets no IDOK.
    EXPECT_EQ(0, parent.nOkCount);
}

TEST_F(EditFixture, AClickOnARowTakesItAndLeavesTheFocusInTheEdit)
{
    Add({L"alan", L"ape", L"axe"});
    ::SetFocus(hEdit);
    Type(L"a");
    CListCtrlData<DWORD>& list = edit.DropDown().List();
    // One and a half row heights down is the middle of the second row: with 20-pixel rows, for
    // example, y = 30.
    const LPARAM row1 = MAKELPARAM(5, list.GetItemHeight() + list.GetItemHeight() / 2);
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, row1);
    list.SendMessage(WM_LBUTTONUP, 0, row1);
    EXPECT_EQ(L"ape", Text(hEdit));
    EXPECT_FALSE(Shown());
    // The focus must stay in the edit, so that the user can go on typing after the click.
    EXPECT_EQ(hEdit, ::GetFocus());
}

TEST_F(EditFixture, FocusLossHidesAndFontsGoToTheRows)
{
    Add({L"alan"});
    const HFONT hEditFont = reinterpret_cast<HFONT>(::SendMessageW(hEdit, WM_GETFONT, 0, 0));
    const HFONT hFont = static_cast<HFONT>(::GetStockObject(ANSI_FIXED_FONT));
    ::SendMessageW(hEdit, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), TRUE);
    // The edit still reports its earlier font after WM_SETFONT; the new one shows up in the cells
    // of the list instead.
    EXPECT_EQ(hEditFont, reinterpret_cast<HFONT>(::SendMessageW(hEdit, WM_GETFONT, 0, 0)));

    Type(L"a");
    CListCell cell;
    ASSERT_TRUE(edit.DropDown().List().GetItem(0, 0, cell));
    EXPECT_EQ(hFont, cell.hFont);

    ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(1001, EN_KILLFOCUS), reinterpret_cast<LPARAM>(hEdit));
    // The focus loss is imitated by sending the parent the notification with the edit's id, 1001,
    // and its handle; the parent reflects it to the edit.
    EXPECT_FALSE(Shown());
}

TEST_F(EditFixture, TheFieldValidatesAndHasTheEditsLook)
{
    edit.AddValidator(new CRequiredValidator(L"required"));
    // Nothing has been typed yet, so the required field fails until it gets text.
    EXPECT_FALSE(edit.IsValid());
    Type(L"someone@example.com");
    EXPECT_TRUE(edit.IsValid());

    // The look's frame: one line of the font centred in the 24-pixel control.
    edit.UpdateFrame();
    CRect rcWindow, rcClient;
    ::GetWindowRect(hEdit, rcWindow);
    ::GetClientRect(hEdit, rcClient);
    // The frame takes 2 pixels of the width in total, and the client area is also lower than the
    // control.
    EXPECT_EQ(rcWindow.Width() - 2, rcClient.Width());
    EXPECT_LT(rcClient.Height(), rcWindow.Height());
}

TEST_F(EditFixture, TheDropDownGoesWithTheEdit)
{
    // The handle is kept in a local because the window behind it is expected to be gone after the
    // unsubclassing below.
    const HWND hDropDown = edit.DropDown();
    ASSERT_TRUE(::IsWindow(hDropDown));
    EXPECT_EQ(static_cast<LONG_PTR>(WS_EX_TOOLWINDOW), ::GetWindowLongPtrW(hDropDown, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    // The drop-down exists as soon as the edit is subclassed, but stays hidden until there is
    // something to list.
    EXPECT_FALSE(::IsWindowVisible(hDropDown));
    edit.UnsubclassWindow();
    EXPECT_FALSE(::IsWindow(hDropDown));

    // Subclassing the same edit again must build a new drop-down. This one has to go when the edit
    // is destroyed, without an explicit unsubclass.
    ASSERT_TRUE(edit.SubclassWindow(hEdit));
    const HWND hSecond = edit.DropDown();
    ::DestroyWindow(hEdit);
    EXPECT_FALSE(::IsWindow(hSecond));
}

}  // namespace
