// The share wizard's list types: registered classes that a dialog can hold, their columns, colours
// and header.
#include "dlg/share/sharedlist.h"
#include "dlg/share/sharehistorylist.h"
#include "dlg/share/sharemodel.h"

#include "platform/atltest.h"
#include "skingui/gdiplusstartup.h"
#include "uitheme/uitheme.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A control of the list's registered class, as a dialog template makes it, taken over by the list.
template <class TList>
struct SubclassedList {
    atltest::TopWindow parent{500, 400};
    TList list;
    HWND hControl = NULL;

    // The class is registered first, since CreateWindowExW can only make windows of a known class.
    // The edge and border styles are there for the list to remove. Subclassing is left to the
    // tests, which check its result or the state before it. EXPECT is used because ASSERT returns
    // a value-less statement, which a constructor does not allow.
    explicit SubclassedList(LPCWSTR pszClass)
    {
        EXPECT_NE(0, list.RegisterClass());
        hControl = ::CreateWindowExW(WS_EX_CLIENTEDGE, pszClass, L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 400, 150,
                                     parent, NULL, ::GetModuleHandleW(nullptr), nullptr);
        EXPECT_NE(nullptr, hControl);
    }
};

TEST(ShareLists, TheirClassesAreRegisteredForDialogs)
{
    for (LPCWSTR pszClass : {L"SharedList", L"ShareHistoryList"}) {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        // Window classes belong to the whole process, so this holds only while nothing run earlier
        // in it has left the lists registered.
        EXPECT_FALSE(::GetClassInfoExW(::GetModuleHandleW(nullptr), pszClass, &wc)) << "before";
    }
    CSharedList shared;
    CShareHistoryList history;
    const ATOM atomShared = shared.RegisterClass();
    ASSERT_NE(0, atomShared);
    ASSERT_NE(0, history.RegisterClass());
    // A repeated call returns the atom of the first registration instead of failing on the
    // existing class.
    EXPECT_EQ(atomShared, shared.RegisterClass());  // once
    for (LPCWSTR pszClass : {L"SharedList", L"ShareHistoryList"}) {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        ASSERT_TRUE(::GetClassInfoExW(::GetModuleHandleW(nullptr), pszClass, &wc)) << "after";
        // CS_DBLCLKS matters to users of the lists: without it Windows sends a window no
        // double-click messages.
        EXPECT_EQ(static_cast<UINT>(CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS), wc.style);
        EXPECT_EQ(reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), wc.hbrBackground);
    }
}

TEST(ShareLists, TheSharedListHasItsColumnsColoursAndFont)
{
    // Declared before the list, so GDI+ is running when the list loads its picture and is shut
    // down after the list is gone.
    CGdiPlusStartup gdiplus;
    SubclassedList<CSharedList> f(L"SharedList");
    // Subclassing is also the set-up step: columns, styles, font and colours are checked only
    // after it.
    ASSERT_TRUE(f.list.SubclassWindow(f.hControl));

    const struct {
        const wchar_t* text;
        int width;
        BOOL fixed;
        int format;
        int flags;
    } columns[] = {
        {L"友だち", 160, FALSE, LISTFMT_NONE, 0},
        {L"閲覧可能", 80, FALSE, LISTFMT_CHECKBOX, LISTFLG_CENTRE},
        {L"編集可能", 80, FALSE, LISTFMT_CHECKBOX, LISTFLG_CENTRE},
        {L"削除", 50, TRUE, LISTFMT_CUSTOM, LISTFLG_CENTRE},  // the picture loaded
    };
    // The count is asserted before the loop, which indexes the expected table with the same four
    // positions.
    ASSERT_EQ(4, f.list.GetColumnCount());
    for (int i = 0; i < 4; ++i) {
        CListColumnInfo column;
        ASSERT_TRUE(f.list.GetColumn(i, column));
        EXPECT_EQ(CString(columns[i].text), column.strText) << i;
        EXPECT_EQ(columns[i].width, column.nWidth) << i;
        EXPECT_EQ(columns[i].fixed, column.bFixed) << i;
        EXPECT_EQ(columns[i].format, column.nFormat) << i;
        EXPECT_EQ(columns[i].flags, column.nFlags) << i;
    }
    // SubclassedList created the control with a client edge and a border, so these zeros mean that
    // the list took them off.
    EXPECT_EQ(0u, f.list.GetExStyle() & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
    EXPECT_EQ(0u, f.list.GetStyle() & WS_BORDER);
    EXPECT_EQ(static_cast<HFONT>(CUITheme::Instance().GetFont(0)), f.list.GetItemFont(0, 0));

    // Its own colours stay after the system's colours change.
    for (UINT message : {0u, static_cast<UINT>(WM_SYSCOLORCHANGE), static_cast<UINT>(WM_SETTINGCHANGE)}) {
        // Message 0 stands for the first pass, which checks the colours as set up, before any
        // change is announced.
        if (message != 0)
            f.list.SendMessage(message, 0, 0);
        const CListPalette& p = f.list.GetPalette();
        EXPECT_EQ(RGB(237, 247, 252), p.background) << message;
        EXPECT_EQ(RGB(225, 240, 248), p.face) << message;
        EXPECT_EQ(RGB(225, 220, 240), p.lightEdge) << message;
        EXPECT_EQ(RGB(225, 240, 255), p.pressedHeader) << message;
        EXPECT_EQ(RGB(225, 240, 248), p.alternateRow) << message;
        // The text colour is the exception among those checked: it is compared with the system's
        // current window text colour, not with a fixed value.
        EXPECT_EQ(::GetSysColor(COLOR_WINDOWTEXT), p.text) << message;
    }
}

TEST(ShareLists, WithoutItsPictureTheRemoveColumnIsALink)
{
    CGdiPlusStartup gdiplus;
    SubclassedList<CSharedList> f(L"SharedList");
    // Resources from a module that has no such picture (nor texts, nor state images): the list
    // is still made, with a link for removing.
    const HINSTANCE hOld = ATL::_AtlBaseModule.SetResourceInstance(::GetModuleHandleW(L"kernel32.dll"));
    const BOOL bSubclassed = f.list.SubclassWindow(f.hControl);
    // Put back before the first check, so that a failing ASSERT cannot leave later tests with the
    // wrong resource module.
    ATL::_AtlBaseModule.SetResourceInstance(hOld);
    EXPECT_FALSE(bSubclassed);  // (the state images are missing too, so set-up fails after the columns)
    ASSERT_EQ(4, f.list.GetColumnCount());
    // The same column has LISTFMT_CUSTOM when the picture loads; only the format of column 3 tells
    // the two cases apart here.
    EXPECT_EQ(LISTFMT_HYPERLINK, f.list.GetColumnFormat(3));
}

// The shared-with list with its themed-look option in a test's hands.
class CTestSharedList : public CSharedList {
public:
    void SetThemedOption(BOOL bThemed) { m_bShowThemed = bThemed; }
};

TEST(ShareLists, TheSharedListsHeaderIsFlatWithLightDividers)
{
    CGdiPlusStartup gdiplus;
    SubclassedList<CTestSharedList> f(L"SharedList");
    ASSERT_TRUE(f.list.SubclassWindow(f.hControl));
    const int height = f.list.GetHeaderHeight();
    const CListPalette& p = f.list.GetPalette();
    // The canvas starts in a colour that none of the expected palette values uses, so a pixel the
    // list did not paint fails the colour checks below.
    atltest::PixelCanvas themed(400, 150, RGB(1, 2, 3));
    f.list.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(themed.Dc()), PRF_CLIENT);
    // The option is changed between two prints of the same list, so the look is the only thing
    // that differs between the canvases.
    f.list.SetThemedOption(FALSE);
    atltest::PixelCanvas classic(400, 150, RGB(1, 2, 3));
    f.list.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(classic.Dc()), PRF_CLIENT);

    int differences = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < 400; ++x)
            differences += themed.At(x, y) != classic.At(x, y) ? 1 : 0;
    }
    // Two unpainted headers would also be equal, which is why the single pixels are checked
    // against the palette as well.
    EXPECT_EQ(0, differences);  // the same with and without the visual style's look
    EXPECT_EQ(p.face, classic.At(100, 1));  // (no text there: the first title is short)
    // The first column is 160 wide and covers x 0 to 159, so its divider is drawn at 160. It is
    // checked in the top and bottom rows to show that it spans the full header height.
    EXPECT_EQ(p.lightEdge, classic.At(160, 0));
    EXPECT_EQ(p.lightEdge, classic.At(160, height - 1));
    EXPECT_EQ(p.face, classic.At(159, height / 2));  // no shadow line
    // The columns take 160 + 80 + 80 + 50 = 370 pixels, so x = 390 lies in the empty rest of the
    // header.
    EXPECT_EQ(p.face, classic.At(390, height / 2));  // past the last column: the face, no frame
    EXPECT_EQ(p.face, classic.At(390, height - 1));
    EXPECT_EQ(p.background, classic.At(390, height + 2));
}

TEST(ShareLists, TheHistoryListIsOneHeaderlessColumn)
{
    SubclassedList<CShareHistoryList> f(L"ShareHistoryList");
    // Measured before subclassing, while the control still has its edges. The column's width is
    // this client width less 8, not that of the area left once the edges are removed.
    CRect rcClient;
    ::GetClientRect(f.hControl, rcClient);
    ASSERT_TRUE(f.list.SubclassWindow(f.hControl));
    ASSERT_EQ(1, f.list.GetColumnCount());
    CListColumnInfo column;
    ASSERT_TRUE(f.list.GetColumn(0, column));
    EXPECT_EQ(CString(L"友だち"), column.strText);
    EXPECT_EQ(rcClient.Width() - 8, column.nWidth);
    EXPECT_EQ(LISTFMT_NONE, column.nFormat);
    EXPECT_EQ(0, column.nFlags);
    EXPECT_EQ(RGB(234, 247, 252), f.list.GetPalette().background);
    EXPECT_EQ(static_cast<HFONT>(CUITheme::Instance().GetFont(0)), f.list.GetItemFont(0, 0));
    EXPECT_EQ(0u, f.list.GetExStyle() & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
    // No header and never a horizontal bar, however wide the column.
    f.list.SetColumnWidth(0, 1000);
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    ::GetScrollInfo(f.list, SB_HORZ, &si);
    // A column of 1000 pixels in a control 400 wide would normally need scrolling; a maximum of 0
    // shows that no range was set.
    EXPECT_EQ(0, si.nMax);
    int nColumn = -1;
    UINT nFlags = 0;
    // This point near the top would be inside a header if the list had one.
    EXPECT_FALSE(f.list.HitTestHeader(10, 2, nColumn, nFlags));
}

// The rows of both lists come from a share model (on an unbound gateway: the engine's share list
// fails, the edits stay in the model).
class ShareListRowsTest : public ::testing::Test {
protected:
    void SetUp() override { m_pool.Init(1); }
    void TearDown() override
    {
        // The model was built with the pool, so it is released before the threads are ended.
        m_model.reset();
        m_pool.TerminateAll();
    }
    // Puts the record straight into the model's friends list, which holds the pointer afterwards;
    // the test does not delete it. No list is told of the addition.
    CShareFriend* Friend(const wchar_t* szEmail, const wchar_t* szNick)
    {
        CShareFriend* p = new CShareFriend;
        p->email = szEmail;
        p->nickname = szNick;
        m_model->GetFriends().push_back(p);
        return p;
    }

    CZornahelper m_gateway;
    CThreadManage m_pool;
    // Declared last because its initializer uses the gateway and the pool, which must be
    // constructed by then.
    std::unique_ptr<CShareModel> m_model{new CShareModel(m_gateway, m_pool)};
};

TEST_F(ShareListRowsTest, TheSharedListShowsAndEditsTheRights)
{
    CSharedList list;
    EXPECT_EQ(0, list.GetItemCount()) << "no model";
    list.SetModel(m_model.get());
    Friend(L"al@example.com", L"Al");
    m_model->AddByEmail(L"al@example.com");
    // The added account is already in the model, but the list shows no rows until a read of the
    // shares has been tried.
    EXPECT_EQ(0, list.GetItemCount()) << "the shares are not read yet";
    // The result is not checked, as the read fails on this gateway. The attempt is still enough
    // for the list to show the edits.
    m_model->LoadShares();
    ASSERT_EQ(1, list.GetItemCount());

    // The last two cells lie outside the data, column 4 and row 1 of a single row, and must give
    // empty text.
    const std::vector<CString> cells = {list.GetItemText(0, 0), list.GetItemText(0, 1), list.GetItemText(0, 2),
                                        list.GetItemText(0, 3), list.GetItemText(0, 4), list.GetItemText(1, 0)};
    // A newly added account may view but not edit. Its name cell joins the nickname of the
    // matching friend with the address.
    EXPECT_EQ(std::vector<CString>({L"Al(al@example.com)", L"1", L"0", L"削除", L"", L""}), cells);
    // A check box click: edit brings view; view off takes edit too.
    EXPECT_TRUE(list.SetItemText(0, 2, L"1"));
    EXPECT_EQ(CString(L"1"), list.GetItemText(0, 1));
    EXPECT_TRUE(list.SetItemText(0, 1, L"0"));
    // The rights of the row went from view 1, edit 0 to 1, 1 with the first click and to 0, 0 with
    // the second, so edit is never left on without view.
    EXPECT_EQ(CString(L"0"), list.GetItemText(0, 2));
    EXPECT_TRUE(list.SetItemText(0, 0, L"x")) << "other columns are left alone";
    // A row that does not exist is refused, while an existing row with a column that cannot be
    // edited reports success and ignores the text.
    EXPECT_FALSE(list.SetItemText(3, 1, L"1"));

    EXPECT_EQ(CString(L"Al\nal@example.com"), list.GetItemTipText(0, 0));
    EXPECT_EQ(CString(L"クリックして削除"), list.GetItemTipText(0, 3));
    EXPECT_EQ(CString(), list.GetItemTipText(0, 1));
    EXPECT_TRUE(list.GetItemCursor(0, 3, LISTFMT_CUSTOM, 0) != NULL);
    EXPECT_TRUE(list.GetItemCursor(0, 0, LISTFMT_NONE, 0) == NULL);
}

TEST_F(ShareListRowsTest, TheRecentFriendsFollowTheFilter)
{
    CShareHistoryList list;
    list.SetModel(m_model.get());
    Friend(L"zed@example.com", L"");
    Friend(L"amy@mail.test", L"Amy");
    Friend(L"bob@example.com", L"exa");
    // Reads the rows anew at each call, so it gives the state after the latest filter.
    auto names = [&]() {
        std::vector<CString> vecNames;
        for (int i = 0; i < list.GetItemCount(); ++i)
            vecNames.push_back(list.GetItemText(i, 0));
        return vecNames;
    };
    EXPECT_EQ(3, list.GetItemCount());
    list.SetFilter(L"exa");
    EXPECT_EQ(std::vector<CString>({L"exa(bob@example.com)", L"zed@example.com"}), names()) << "address or nickname, sorted";
    list.SetFilter(L"EXA");
    // Had "EXA" been applied, the case-sensitive match would have left no rows. Two rows show that
    // the new text was compared with the old one without regard to case and the earlier filter
    // kept.
    EXPECT_EQ(2, list.GetItemCount()) << "the same text in other case changes nothing";
    list.SetFilter(L"Amy");
    EXPECT_EQ(std::vector<CString>({L"Amy(amy@mail.test)"}), names());
    list.SetFilter(L"amy@MAIL");
    EXPECT_EQ(0, list.GetItemCount()) << "the match keeps case";
    list.SetFilter(L"");
    EXPECT_EQ(3, list.GetItemCount());
    // Index 3 is one past the last of the three rows and gives null.
    EXPECT_TRUE(list.GetFriend(3) == nullptr);
    EXPECT_EQ(CString(L"\nzed@example.com"), list.GetItemTipText(0, 0)) << "no nickname: an empty first line";
    Friend(L"ann@example.com", L"ann@example.com");
    // The filter is set after the friend is added, because the filtered rows are worked out when
    // the filter text changes.
    list.SetFilter(L"ann");
    ASSERT_EQ(1, list.GetItemCount());
    EXPECT_EQ(CString(L"ann@example.com"), list.GetItemTipText(0, 0)) << "the nickname is the address: one line";
}

}  // namespace
