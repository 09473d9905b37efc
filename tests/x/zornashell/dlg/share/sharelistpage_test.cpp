// The share list page in a wizard against the engine stand-in: the shares read at the first display
// and the recent friends after them, the address entry (one address, a list, the own account in
// other letter case, wrong addresses, spaces), removing a row, the commit and ending all sharing.
#include "dlg/share/sharelistpage.h"

#include "enginesession.h"
#include "loglines.h"
#include "platform/atltest.h"
#include "skingui/gdiplusstartup.h"
#include "support/testsupport.h"
#include "support/uitest.h"
#include "zorna/zorna_hlp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string U(const CString& text) { return logtest::Utf8(text); }

const char kShareList[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?><zOrna><file>"
    "<sharer><email>bob@example.com</email><nickname>Bob</nickname><right>write</right></sharer>"
    "<sharer><email>amy@example.com</email><right>read</right></sharer></file></zOrna>";
const char kRecent[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?><zOrna result=\"ok\">"
    "<friend><email>zed@example.com</email><nickname>Zed</nickname></friend></zOrna>";
const char kOk[] = "<?xml version=\"1.0\" ?><reply><user><userName>x@example.com</userName><result>ok</result></user></reply>";

class ShareListPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pool.Init(2);
        Json::Value scenario;
        scenario["account"]["bindPath"] = U(m_sync.Path().c_str());
        scenario["replies"]["GetShareList"]["result"] = kShareList;
        scenario["replies"]["AddShare"]["result"] = kOk;
        scenario["replies"]["CancelShare"]["result"] = kOk;
        scenario["web"][0]["url"] = "asmGetRecentReceiver";
        scenario["web"][0]["reply"] = kRecent;
        m_session.reset(new EngineSession(Json::FastWriter().write(scenario)));
        ASSERT_EQ(S_OK, m_session->Bind());
        SetRegDword(kShowShareWelcome, 0);
        BeforeWizard();
        m_wizard.reset(new CShareWizard(m_session->Gateway(), m_pool));
        ASSERT_TRUE(m_wizard->Create(m_owner, L"fid-1|tok-1|Me@Example.com") != NULL);
        ASSERT_EQ(CShareNavigatorPage::PAGE_LIST, m_wizard->GetCurrentPage());
        m_page = dynamic_cast<CShareListPage*>(m_wizard->GetPage(CShareNavigatorPage::PAGE_LIST));
        ASSERT_TRUE(m_page != nullptr);
        BeforeLoad();
        // The shares come with the first timer, the recent friends after them.
        for (int i = 0; i < 2000 && m_wizard->GetModel()->GetFriends().empty(); ++i) {
            uitest::PumpMessages();
            Sleep(5);
        }
        uitest::PumpMessages();
    }
    // Before the wizard reads the friends file; before the page asks for the shares.
    virtual void BeforeWizard() {}
    virtual void BeforeLoad() {}
    void TearDown() override
    {
        if (m_wizard && m_wizard->IsWindow())
            m_wizard->DestroyWindow();
        m_wizard.reset();
        m_pool.TerminateAll();
    }
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (int i = 0; i < m_page->m_listShared.GetItemCount(); ++i)
            rows.push_back(U(m_page->m_listShared.GetItemText(i, 0)));
        return rows;
    }
    void Type(const wchar_t* szText)
    {
        m_page->m_editEmail.SetWindowText(szText);
        m_page->SendMessage(WM_COMMAND, MAKEWPARAM(CShareListPage::IDC_ADD, BN_CLICKED), 0);
    }
    std::vector<Json::Value> Calls(const char* szName)
    {
        std::vector<Json::Value> calls;
        for (const Json::Value& call : m_session->Calls("adapter"))
            if (call["name"] == szName)
                calls.push_back(call);
        return calls;
    }

    testsupport::UserKeyOverride m_userKey;
    testsupport::TempFolder m_sync;
    CGdiPlusStartup m_gdiplus;
    atltest::TopWindow m_owner;
    std::unique_ptr<EngineSession> m_session;
    CThreadManage m_pool;
    std::unique_ptr<CShareWizard> m_wizard;
    CShareListPage* m_page = nullptr;
};

TEST_F(ShareListPageTest, TheSharesAndRecentFriendsLoadAndAddressesAreAdded)
{
    EXPECT_EQ(std::vector<std::string>({"amy@example.com", "Bob(bob@example.com)"}), Rows());
    EXPECT_EQ(1, m_page->m_listHistory.GetItemCount());
    EXPECT_FALSE(::IsWindowEnabled(m_page->GetDlgItem(CShareListPage::IDC_COMMIT))) << "nothing changed";
    EXPECT_TRUE(::GetWindowLongW(m_page->GetDlgItem(CShareListPage::IDC_END_ALL), GWL_STYLE) & WS_VISIBLE);

    // One address; the own account in other letter case and a known one are refused, as are
    // wrong ones; a list adds every new valid address.
    Type(L"new@example.com");
    EXPECT_EQ(3u, Rows().size());
    EXPECT_EQ(0, m_page->m_editEmail.GetWindowTextLength()) << "emptied after adding";
    for (const wchar_t* szRefused : {L"me@example.COM", L"AMY@example.com", L"nobody", L"me@example.com;amy@example.com"}) {
        Type(szRefused);
        EXPECT_EQ(3u, Rows().size()) << U(szRefused);
        EXPECT_EQ(CString(szRefused).GetLength(), m_page->m_editEmail.GetWindowTextLength()) << "kept for correcting";
    }
    Type(L"c@example.com;d@example.com;;bad");
    EXPECT_EQ(5u, Rows().size());
    EXPECT_TRUE(::IsWindowEnabled(m_page->GetDlgItem(CShareListPage::IDC_COMMIT)));

    // A double click on the recent friends adds the selected one.
    m_page->m_listHistory.SelectItem(0, 0, 0);
    NMLISTIMPL notify = {{m_page->m_listHistory, CShareListPage::IDC_HISTORY, LISTN_DBLCLICK}, 0, 0, 0, nullptr, nullptr};
    m_page->SendMessage(WM_NOTIFY, CShareListPage::IDC_HISTORY, reinterpret_cast<LPARAM>(&notify));
    EXPECT_EQ("Zed(zed@example.com)", Rows().back());

    // Removing a row through its remove cell keeps the other rows.
    NMLISTIMPL remove = {{m_page->m_listShared, CShareListPage::IDC_SHARED, LISTN_LEFTCLICK}, 1, CSharedList::COL_REMOVE,
                         0, nullptr, nullptr};
    m_page->SendMessage(WM_NOTIFY, CShareListPage::IDC_SHARED, reinterpret_cast<LPARAM>(&remove));
    EXPECT_EQ(std::vector<std::string>({"amy@example.com", "new@example.com", "c@example.com", "d@example.com",
                                        "Zed(zed@example.com)"}),
              Rows());

    // The commit shares the new accounts and ends Bob's share, then shows the finish page.
    ::SetFocus(m_page->GetDlgItem(CShareListPage::IDC_NOTE));
    m_page->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    std::vector<Json::Value> adds = Calls("AddShare");
    ASSERT_EQ(1u, adds.size());
    EXPECT_EQ("new@example.com;c@example.com;d@example.com;zed@example.com", adds[0]["args"][1].asString());
    EXPECT_EQ(u8"ファイルを共有しました。ご確認ください。", adds[0]["args"][4].asString());
    ASSERT_EQ(1u, Calls("CancelShare").size());
    EXPECT_EQ("bob@example.com", Calls("CancelShare")[0]["args"][1].asString());
    EXPECT_EQ(CShareNavigatorPage::PAGE_FINISH, m_wizard->GetCurrentPage());
}

// The columns of the accounts shared with fit the list: the remove column shows whole, with no
// sideways scrolling.
TEST_F(ShareListPageTest, TheSharedAccountsColumnsFitTheList)
{
    RECT rc = {};
    m_page->m_listShared.GetClientRect(&rc);
    int nTotal = 0;
    for (int nColumn = 0; nColumn < m_page->m_listShared.GetColumnCount(); ++nColumn)
        nTotal += m_page->m_listShared.GetColumnWidth(nColumn);
    EXPECT_LE(nTotal, rc.right);
    EXPECT_EQ(50, m_page->m_listShared.GetColumnWidth(CSharedList::COL_REMOVE));
}

// Every shown control lies inside the wizard's client area, whatever the page's dialog units come
// to in pixels with this machine's font (the wizard has a fixed pixel size): the address entry, the
// list with its remove column and the note keep their right edges in sight.
TEST_F(ShareListPageTest, TheControlsLieInsideTheWizard)
{
    RECT rcClient = {};
    m_wizard->GetClientRect(&rcClient);
    std::vector<std::string> outside;
    for (HWND hCtrl = ::GetWindow(*m_page, GW_CHILD); hCtrl; hCtrl = ::GetWindow(hCtrl, GW_HWNDNEXT)) {
        if (!(::GetWindowLongW(hCtrl, GWL_STYLE) & WS_VISIBLE))
            continue;
        RECT rc = {};
        ::GetWindowRect(hCtrl, &rc);
        ::MapWindowPoints(nullptr, *m_wizard, reinterpret_cast<POINT*>(&rc), 2);
        if (rc.left < 0 || rc.top < 0 || rc.right > rcClient.right || rc.bottom > rcClient.bottom)
            outside.push_back(std::to_string(::GetDlgCtrlID(hCtrl)) + " at " + std::to_string(rc.left) + "," +
                              std::to_string(rc.top) + ".." + std::to_string(rc.right) + "," +
                              std::to_string(rc.bottom));
    }
    EXPECT_EQ(std::vector<std::string>(), outside) << "client area " << rcClient.right << "x" << rcClient.bottom;
}

TEST_F(ShareListPageTest, EnterAndSpacesInTheEntries)
{
    // Enter in the address entry adds instead of committing; in the filter it does nothing.
    m_page->m_editEmail.SetWindowText(L"e@example.com");
    ::SetFocus(m_page->m_editEmail);
    m_page->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    EXPECT_EQ(3u, Rows().size());
    EXPECT_TRUE(Calls("AddShare").empty());
    m_page->SendMessage(WM_COMMAND, MAKEWPARAM(CShareListPage::IDC_FIND, BN_CLICKED), 0);
    EXPECT_EQ(m_page->m_editFilter.m_hWnd, ::GetFocus());
    m_page->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    EXPECT_TRUE(Calls("AddShare").empty());
    EXPECT_EQ(CShareNavigatorPage::PAGE_LIST, m_wizard->GetCurrentPage());

    for (HWND hEdit : {m_page->m_editEmail.m_hWnd, m_page->m_editFilter.m_hWnd}) {
        ::SetWindowTextW(hEdit, L"ab");
        ::SendMessageW(hEdit, EM_SETSEL, 1, 1);
        ::SendMessageW(hEdit, WM_CHAR, L' ', 0);
        ::SendMessageW(hEdit, WM_CHAR, L'x', 0);
        WCHAR szText[16] = {};
        ::GetWindowTextW(hEdit, szText, 16);
        EXPECT_EQ(std::wstring(L"axb"), szText);
    }
}

// A filter typed while the recent friends are still on their way: the reply differs from the
// friends file and replaces its records, and the filtered rows then are the new records.
class ShareListPageEarlyFilterTest : public ShareListPageTest {
protected:
    void BeforeWizard() override
    {
        ASSERT_TRUE(CreateDirectoryW((m_sync.Path() + L".velta").c_str(), nullptr));
        CShareFriend amy;
        amy.email = L"amy@example.com";
        CShareFriend old;
        old.email = L"zed@example.com";
        old.nickname = L"Old Zed";
        CFriendFile file;
        ASSERT_TRUE(file.Save((m_sync.Path() + L".velta\\.friends.xml").c_str(), ShareFriendList{&amy, &old}));
    }
    void BeforeLoad() override
    {
        ASSERT_EQ(2u, m_wizard->GetModel()->GetFriends().size());
        m_page->m_editFilter.SetWindowText(L"zed");
        ASSERT_EQ(1, m_page->m_listHistory.GetItemCount());
        ASSERT_EQ("Old Zed(zed@example.com)", U(m_page->m_listHistory.GetItemText(0, 0)));
    }
};

TEST_F(ShareListPageEarlyFilterTest, TheFilteredRowsFollowTheRepliedFriends)
{
    const ShareFriendList& friends = m_wizard->GetModel()->GetFriends();
    for (int i = 0; i < 2000 && (friends.empty() || friends[0]->nickname != L"Zed"); ++i) {
        uitest::PumpMessages();
        Sleep(5);
    }
    ASSERT_EQ(L"Zed", friends[0]->nickname) << "the reply replaced the file's friends";
    ASSERT_EQ(1, m_page->m_listHistory.GetItemCount());
    EXPECT_EQ("Zed(zed@example.com)", U(m_page->m_listHistory.GetItemText(0, 0)));

    m_page->m_listHistory.SelectItem(0, 0, 0);
    NMLISTIMPL notify = {{m_page->m_listHistory, CShareListPage::IDC_HISTORY, LISTN_DBLCLICK}, 0, 0, 0, nullptr, nullptr};
    m_page->SendMessage(WM_NOTIFY, CShareListPage::IDC_HISTORY, reinterpret_cast<LPARAM>(&notify));
    EXPECT_EQ("Zed(zed@example.com)", Rows().back());
}

// The confirmation box is answered by a timer of the test.
CShareListPage* g_pPage = nullptr;
void CALLBACK AnswerOk(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_pPage != nullptr && g_pPage->m_confirm.IsWindow())
        g_pPage->m_confirm.PostMessage(WM_COMMAND, MAKEWPARAM(CMessageDlg::kFirstButtonId, BN_CLICKED), 0);
}

TEST_F(ShareListPageTest, EndingAllSharingAsksThenEndsEveryShare)
{
    g_pPage = m_page;
    const UINT_PTR uTimer = ::SetTimer(NULL, 0, 50, AnswerOk);
    m_page->SendMessage(WM_COMMAND, MAKEWPARAM(CShareListPage::IDC_END_ALL, BN_CLICKED), 0);
    ::KillTimer(NULL, uTimer);
    g_pPage = nullptr;
    std::vector<Json::Value> ends = Calls("CancelShare");
    ASSERT_EQ(1u, ends.size());
    EXPECT_EQ("amy@example.com;bob@example.com", ends[0]["args"][1].asString());
    EXPECT_TRUE(Calls("AddShare").empty());
    EXPECT_EQ(CShareNavigatorPage::PAGE_FINISH, m_wizard->GetCurrentPage());
}

}  // namespace
