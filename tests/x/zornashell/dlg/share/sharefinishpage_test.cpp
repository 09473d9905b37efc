// The share wizard's finish page against the engine stand-in: the groups and texts a commit's
// results give, the invitation of the failed accounts and its report, and a failed invitation.
#include "dlg/share/sharefinishpage.h"

#include "enginesession.h"
#include "loglines.h"
#include "platform/atltest.h"
#include "skingui/gdiplusstartup.h"
#include "support/testsupport.h"
#include "zorna/zorna_hlp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string U(const CString& text) { return logtest::Utf8(text); }
// Tests the window's own WS_VISIBLE bit. IsWindowVisible would also need every parent to be
// visible, which these tests do not arrange.
bool Shown(HWND hWnd) { return (::GetWindowLongW(hWnd, GWL_STYLE) & WS_VISIBLE) != 0; }

// Builds a reply with one user element for each pair, in the given order. The optional szRoot adds
// a result directly under the reply element; null leaves it out. Names and results are joined in
// as they are, without XML escaping, so callers must pass text free of markup characters.
std::string Results(const std::vector<std::pair<const char*, const char*>>& results, const char* szRoot = nullptr)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\" ?><reply>";
    if (szRoot)
        xml += std::string("<result>") + szRoot + "</result>";
    for (const auto& r : results)
        xml += std::string("<user><userName>") + r.first + "</userName><result>" + r.second + "</result></user>";
    return xml + "</reply>";
}

// A page that only exists (the wizard's pages 0 and 1).
class CEmptyPage : public ATL::CWindowImpl<CEmptyPage>, public CShareNavigatorPage {
public:
    DECLARE_WND_CLASS(L"ShareFinishTestPage")
    HWND GetHWND() override { return m_hWnd; }
    HWND CreatePage(HWND hParent) override
    {
        RECT rc = {0, 0, 10, 10};
        return Create(hParent, rc, L"", WS_CHILD);
    }
    BEGIN_MSG_MAP(CEmptyPage)
    END_MSG_MAP()
};

class ShareFinishPageTest : public ::testing::Test {
protected:
    // The engine's replies; then a wizard on its list page with the accounts added and committed.
    void Commit(const Json::Value& replies, const std::vector<const wchar_t*>& accounts)
    {
        // A test may call Commit twice, so an earlier wizard is taken down first. The window goes
        // before its C++ object, because an ATL window object must not be destroyed while its
        // window still exists.
        if (m_wizard && m_wizard->IsWindow())
            m_wizard->DestroyWindow();
        m_wizard.reset();
        Json::Value scenario;
        scenario["replies"] = replies;
        // Emptied separately because reset(new ...) builds the new object before it deletes the
        // old one, and two engine sessions would then overlap. The wizard is already gone here,
        // since it was made with the old session's gateway.
        m_session.reset();
        m_session.reset(new EngineSession(Json::FastWriter().write(scenario)));
        // A failed ASSERT in this helper leaves only Commit, not the test that called it; the
        // test's next lines still run.
        ASSERT_EQ(S_OK, m_session->Bind());
        SetRegDword(kShowShareWelcome, 0);
        m_wizard.reset(new CShareWizard(m_session->Gateway(), m_pool));
        // The factory hands each page to the wizard in a unique_ptr and keeps a plain pointer to
        // the finish page. That pointer is good only while the wizard keeps the page, and a second
        // Commit replaces it.
        m_wizard->SetPageFactory([this](int nPage) {
            std::unique_ptr<CShareNavigatorPage> pPage;
            if (nPage == CShareNavigatorPage::PAGE_FINISH) {
                m_pPage = new CShareFinishPage;
                pPage.reset(m_pPage);
            } else {
                pPage.reset(new CEmptyPage);
            }
            return pPage;
        });
        ASSERT_TRUE(m_wizard->Create(m_owner, L"fid-1|tok-1|me@example.com") != NULL);
        for (const wchar_t* szAccount : accounts)
            m_wizard->GetModel()->AddByEmail(szAccount);
        // The commit comes before the page change so that its results are in the model when the
        // finish page is shown. S_OK is expected even when single accounts are refused: their
        // outcome is in the reply, not in the return value.
        ASSERT_EQ(S_OK, m_wizard->GetModel()->Apply(L"note"));
        m_wizard->GoTo(CShareNavigatorPage::PAGE_FINISH);
    }
    void SetUp() override { m_pool.Init(2); }
    // The wizard was built with the thread pool, so window and wizard are gone before the pool's
    // threads are ended.
    void TearDown() override
    {
        if (m_wizard && m_wizard->IsWindow())
            m_wizard->DestroyWindow();
        m_wizard.reset();
        m_pool.TerminateAll();
    }
    std::string Text(int nId)
    {
        CString strText;
        m_pPage->GetDlgItemText(nId, strText);
        return U(strText);
    }
    bool ControlShown(int nId) { return Shown(m_pPage->GetDlgItem(nId)); }

    testsupport::UserKeyOverride m_userKey;
    CGdiPlusStartup m_gdiplus;
    atltest::TopWindow m_owner;
    std::unique_ptr<EngineSession> m_session;
    CThreadManage m_pool;
    std::unique_ptr<CShareWizard> m_wizard;
    CShareFinishPage* m_pPage = nullptr;
};

TEST_F(ShareFinishPageTest, ResultsFillTheirGroupsAndFailuresCanBeInvited)
{
    Json::Value replies;
    // One account succeeds and two fail for different reasons, so the titles below must count 1
    // and 2, and the failure title must name both reasons.
    replies["AddShare"]["result"] =
        Results({{"a@example.com", "ok"}, {"b@example.com", "notRegistered"}, {"c@example.com", "overSpace"}});
    replies["ShareRegister"]["result"] = Results({{"b@example.com", "ok"}, {"c@example.com", "fail"}}, "ok");
    Commit(replies, {L"a@example.com", L"b@example.com", L"c@example.com"});
    ASSERT_EQ(CShareNavigatorPage::PAGE_FINISH, m_wizard->GetCurrentPage());

    EXPECT_EQ(u8"1個のメールアドレスへの共有が成功しました", Text(CShareFinishPage::IDC_SHARED_TITLE));
    EXPECT_EQ(u8"2個のメールアドレスへ共有できませんでした。\n相手アカウントが未登録または、容量不足です。",
              Text(CShareFinishPage::IDC_FAILED_TITLE));
    EXPECT_EQ("a@example.com", Text(CShareFinishPage::IDC_SHARED_LIST));
    EXPECT_EQ("b@example.com;c@example.com", Text(CShareFinishPage::IDC_FAILED_LIST));
    EXPECT_TRUE(m_pPage->IsGroupShown(CShareFinishPage::GROUP_SHARED));
    EXPECT_FALSE(m_pPage->IsGroupShown(CShareFinishPage::GROUP_ENDED));
    EXPECT_FALSE(ControlShown(CShareFinishPage::IDC_ENDED_LIST));
    EXPECT_TRUE(ControlShown(CShareFinishPage::IDC_INVITE)) << "notRegistered can be cured";
    EXPECT_TRUE(ControlShown(CShareFinishPage::IDC_HINT));

    // Every failed account of the report is invited, "overSpace" too.
    m_pPage->SendMessage(WM_COMMAND, MAKEWPARAM(CShareFinishPage::IDC_INVITE, BN_CLICKED), 0);
    // The click was sent, not posted, so its handler has returned by now and the recorded calls
    // can be read without pumping messages.
    std::vector<Json::Value> invitations = m_session->Calls("adapter");
    std::vector<std::string> accounts;
    for (const Json::Value& call : invitations)
        if (call["name"] == "ShareRegister")
            accounts.push_back(call["args"][1].asString());
    // Both addresses travel in one call, joined by a semicolon, and not in a call for each
    // account.
    EXPECT_EQ(std::vector<std::string>({"b@example.com;c@example.com"}), accounts);
    EXPECT_EQ(u8"1個のメールアドレスへ招待メールを送信しました。", Text(CShareFinishPage::IDC_SHARED_TITLE));
    EXPECT_EQ(u8"1個のメールアドレスへ招待メールの送信に失敗しました。", Text(CShareFinishPage::IDC_FAILED_TITLE));
    EXPECT_EQ("b@example.com", Text(CShareFinishPage::IDC_SHARED_LIST));

    m_pPage->SendMessage(WM_COMMAND, MAKEWPARAM(CShareFinishPage::IDC_CLOSE, BN_CLICKED), 0);
    EXPECT_EQ(1, m_wizard->GetEndResult());
}

TEST_F(ShareFinishPageTest, OnlyEndedSharesFillTheWholeBand)
{
    Json::Value replies;
    replies["GetShareList"]["result"] =
        "<?xml version=\"1.0\" ?><zOrna><file><sharer><email>old@example.com</email></sharer></file></zOrna>";
    replies["CancelShare"]["result"] = Results({{"old@example.com", "ok"}});
    // With no accounts, this commit only sets up the session, the wizard and the page; the share
    // that ends comes from the second Apply.
    Commit(replies, {});
    // (nothing added: load the sharer, remove it, commit again)
    ASSERT_EQ(S_OK, m_wizard->GetModel()->LoadShares());
    ASSERT_TRUE(m_wizard->GetModel()->Remove(0));
    ASSERT_EQ(S_OK, m_wizard->GetModel()->Apply(L""));
    // Commit has already gone to the finish page, so the test leaves it and comes back to have the
    // second commit's results displayed.
    m_wizard->GoTo(CShareNavigatorPage::PAGE_LIST);
    m_wizard->GoTo(CShareNavigatorPage::PAGE_FINISH);

    EXPECT_EQ(u8"1個のメールアドレスの共有取り消しが成功しました。", Text(CShareFinishPage::IDC_ENDED_TITLE));
    EXPECT_FALSE(m_pPage->IsGroupShown(CShareFinishPage::GROUP_SHARED));
    EXPECT_TRUE(m_pPage->IsGroupShown(CShareFinishPage::GROUP_ENDED));
    // No account failed, so there is nobody to invite.
    EXPECT_FALSE(ControlShown(CShareFinishPage::IDC_INVITE));
    RECT rcClient = {}, rcList = {}, rcIcon = {};
    m_pPage->GetClientRect(&rcClient);
    ::GetWindowRect(m_pPage->GetDlgItem(CShareFinishPage::IDC_ENDED_LIST), &rcList);
    ::GetWindowRect(m_pPage->GetDlgItem(CShareFinishPage::IDC_ENDED_ICON), &rcIcon);
    // GetWindowRect gives screen coordinates; they are turned into the page's client coordinates
    // to compare them with rcClient.
    m_pPage->ScreenToClient(&rcList);
    m_pPage->ScreenToClient(&rcIcon);
    EXPECT_EQ(40, rcIcon.top) << "the band's top";
    // The band runs from 40 pixels below the page's top to 120 above its bottom. The icon touches
    // the upper end and the list the lower one, so no room is kept for the two hidden groups.
    EXPECT_EQ(rcClient.bottom - 120, rcList.bottom) << "the one group takes the whole band";
}

TEST_F(ShareFinishPageTest, AFailedInvitationIsShownAsAnError)
{
    Json::Value replies;
    replies["AddShare"]["result"] = Results({{"b@example.com", "notRegistered"}});
    // Here the call itself fails, unlike the first test, where the call succeeds and one account's
    // result is "fail".
    replies["ShareRegister"]["hr"] = "0x80044002";
    Commit(replies, {L"b@example.com"});
    // With a single reason among the failures the title names just that reason, not the combined
    // text of the first test.
    EXPECT_EQ(u8"1個のメールアドレスがTessalyに登録していないため、共有に失敗しました。",
              Text(CShareFinishPage::IDC_FAILED_TITLE));

    m_pPage->SendMessage(WM_COMMAND, MAKEWPARAM(CShareFinishPage::IDC_INVITE, BN_CLICKED), 0);
    EXPECT_EQ(CStringW(L"アクセスできません。ネットワーク環境をご確認ください。"), m_wizard->GetErrorTip().m_strText);
    // The button stays enabled after the failure, so the invitation can be tried again.
    EXPECT_TRUE(::IsWindowEnabled(m_pPage->GetDlgItem(CShareFinishPage::IDC_INVITE)));

    // Any other failure: the access error, and the result in the log.
    replies["ShareRegister"]["hr"] = "E_FAIL";
    Commit(replies, {L"b@example.com"});
    // Counted just before the click, so that only lines written from then on are searched.
    size_t firstLine = m_session->Log().Lines().size();
    m_pPage->SendMessage(WM_COMMAND, MAKEWPARAM(CShareFinishPage::IDC_INVITE, BN_CLICKED), 0);
    EXPECT_EQ(CStringW(L"アクセスエラー。招待メールの送信に失敗しました。"), m_wizard->GetErrorTip().m_strText);
    bool bLogged = false;
    // The log shows the result as a signed decimal: E_FAIL is 0x80004005, which reads as
    // -2147467259 in 32 bits.
    for (const std::string& line : LogLines(m_session->Log(), firstLine, TraceLines::DropAll))
        bLogged = bLogged || line.find("ShareRegister Error.-2147467259") != std::string::npos;
    EXPECT_TRUE(bLogged);
}

}  // namespace
