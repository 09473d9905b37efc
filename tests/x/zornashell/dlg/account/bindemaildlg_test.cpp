// The e-mail binding dialog against the engine stand-in: the form requests as the service
// receives them, the replies that move the dialog between its steps, the verification that must
// not replace the token with an empty one, and closing while a request is still under way.
#include "dlg/account/bindemaildlg.h"

#include "enginesession.h"
#include "loglines.h"
#include "modalrun.h"
#include "support/testsupport.h"
#include "zorna/config.h"
#include "zorna/mailloginurlmap.h"
#include "zorna/zorna_hlp.h"

#include <atlbase.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr char kAccount[] =
    R"("account": {"userName": "demo@example.com", "userId": "10001", "token": "tok&1=", "key": "key-1"})";
const char kWeb[] = "https://www.tessaly.example";

std::vector<std::wstring> g_opened;
void RecordOpen(LPCWSTR szUrl) { g_opened.push_back(szUrl); }

std::string U(const CString& text) { return logtest::Utf8(text); }

class BindEmailTest : public ::testing::Test {
protected:
    void SetUp() override { g_opened.clear(); }
    void TearDown() override { g_opened.clear(); }

    // A session playing `{account, "web": [<web>]}`, "UserId" set and "BindEmail" as given.
    void Start(const std::string& web, LPCWSTR szBindEmail = L"")
    {
        CConfig::Instance().SetRootPath(m_config.Path().c_str());
        m_session.reset(new EngineSession(std::string("{") + kAccount + ", \"web\": [" + web + "]}"));
        ASSERT_EQ(S_OK, m_session->Bind());
        CRegKey key;
        ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, L"Software\\Velta"));
        ASSERT_EQ(ERROR_SUCCESS, key.SetStringValue(L"UserId", L"10 001"));
        ASSERT_EQ(ERROR_SUCCESS, key.SetStringValue(L"BindEmail", szBindEmail));
        m_dlg.reset(new CBindEmailDlg(m_session->Gateway()));
        m_dlg->SetUrlOpener(&RecordOpen);
    }

    // The form and API requests as "URL body".
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> requests;
        for (const Json::Value& call : m_session->Calls("adapter")) {
            const std::string name = call["name"].asString();
            if (name == "HttpRequestEx" || name == "HttpRequest")
                requests.push_back(call["args"][0].asString() + " " + call["args"][1].asString());
        }
        return requests;
    }
    std::vector<std::string> CallsNamed(const char* szName) const
    {
        std::vector<std::string> calls;
        for (const Json::Value& call : m_session->Calls("adapter"))
            if (call["name"] == szName)
                calls.push_back(Json::FastWriter().write(call["args"]));
        return calls;
    }

    CWindow Dlg() const { return CWindow(m_dlg->m_hWnd); }
    std::string Text(int nId) const
    {
        CString text;
        Dlg().GetDlgItemText(nId, text);
        return U(text);
    }
    bool Enabled(int nId) const { return Dlg().GetDlgItem(nId).IsWindowEnabled() != FALSE; }
    void Click(int nId) const { Dlg().SendMessage(WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), 0); }
    void Type(LPCWSTR szText) const { Dlg().SetDlgItemText(CBindEmailDlg::kEmailId, szText); }
    // OK, then the reply of the form request it started.
    bool ClickAndWait(int nId) const
    {
        Click(nId);
        return modalrun::PumpUntil([&] { return !m_dlg->IsRequesting(); });
    }
    void ClickStatusLink() const
    {
        NMHDR nmh = {Dlg().GetDlgItem(CBindEmailDlg::kStatusId), CBindEmailDlg::kStatusId, static_cast<UINT>(NM_CLICK)};
        Dlg().SendMessage(WM_NOTIFY, CBindEmailDlg::kStatusId, reinterpret_cast<LPARAM>(&nmh));
    }
    std::string Status() const { return U(m_dlg->GetStatusText()); }

    testsupport::UserKeyOverride m_user;
    testsupport::TempFolder m_config;
    std::unique_ptr<EngineSession> m_session;
    std::unique_ptr<CBindEmailDlg> m_dlg;
};

// A fresh account: no change button, OK reads "認証"; an empty address and one too short are
// refused with their texts and OK disabled; a plausible one enables OK again.
TEST_F(BindEmailTest, FreshAccountChecksTheAddressAsItIsTyped)
{
    Start("");
    modalrun::Run(*m_dlg, [&] {
        EXPECT_FALSE(Dlg().GetDlgItem(CBindEmailDlg::kChangeId).IsWindowVisible());
        EXPECT_EQ("認証", Text(IDOK));
        EXPECT_EQ(CBindEmailDlg::kModeNewAddress, m_dlg->GetMode());
        Click(IDOK);
        EXPECT_EQ("メールアドレスを入力してください。", Status());
        EXPECT_FALSE(Enabled(IDOK));
        Type(L"a@b.");
        EXPECT_EQ("正しいメールアドレスを入力してください。", Status());
        EXPECT_FALSE(Enabled(IDOK));
        Type(L"a@b.jp");
        EXPECT_EQ("", Status());
        EXPECT_TRUE(Enabled(IDOK));
        Click(IDCANCEL);
    });
    EXPECT_TRUE(Requests().empty());
}

// The whole binding: the new address (its form values percent-encoded, over https), the
// activation mail with the user id, the webmail page of the address's domain, a verification
// answer without a token that changes nothing, then the verified address, which ends the dialog.
TEST_F(BindEmailTest, NewAddressIsBoundMailedAndVerified)
{
    Start(R"({"url": "/register/change_email/", "reply": "<r><result><value>ok</value></result></r>"},
             {"url": "/register/sendactiveemail/", "reply": "<r><result>TRUE</result></r>"},
             {"url": "/zsvr/reLogin/", "sequence": [
                 {"reply": "<zOrna><email>user+tag@gmail.com</email><emailStatus>T</emailStatus></zOrna>"},
                 {"reply": "<zOrna><token>tok-2</token><email>user+tag@gmail.com</email><emailStatus>F</emailStatus></zOrna>"},
                 {"reply": "<zOrna><token>tok-3</token><email>user+tag@gmail.com</email><emailStatus>t</emailStatus></zOrna>"}]})");
    ASSERT_EQ(S_OK, SetRegToken(L"stored-token"));
    std::string afterEmptyToken, afterUnverified;
    const INT_PTR nResult = modalrun::Run(*m_dlg, [&] {
        Type(L"user+tag@gmail.com");
        ASSERT_TRUE(ClickAndWait(IDOK));
        EXPECT_EQ(CBindEmailDlg::kModeAccepted, m_dlg->GetMode());
        EXPECT_EQ("連携に成功，<a>メールアドレスを有効にして</a>引き続き共有してください", Status());
        EXPECT_EQ("有効なメールアドレス", Text(IDOK));
        EXPECT_FALSE(Enabled(CBindEmailDlg::kEmailId));

        ASSERT_TRUE(ClickAndWait(IDOK));
        EXPECT_EQ(CBindEmailDlg::kModeMailSent, m_dlg->GetMode());
        EXPECT_EQ("表示されたページには、Tessalyのアカウントを認証して共有を継続してください。", Status());

        Click(IDOK);  // no token in the answer
        afterEmptyToken = U(m_session->Gateway().GetToken()) + " " + U(GetRegToken());
        Click(IDOK);  // not verified yet
        afterUnverified = Status();
        Click(IDOK);  // verified: the dialog ends
    });
    EXPECT_EQ(IDOK, nResult);
    EXPECT_EQ("tok&1= stored-token", afterEmptyToken) << "an answer without a token replaces nothing";
    EXPECT_EQ("アカウントはまだ認証されていません。<a>再度認証メールを送信します。</a>", afterUnverified);
    EXPECT_EQ("tok-3", U(m_session->Gateway().GetToken()));
    EXPECT_EQ("tok-3", U(GetRegToken()));
    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Open(HKEY_CURRENT_USER, L"Software\\Velta", KEY_READ));
    WCHAR szValue[128] = {};
    ULONG cch = 128;
    ASSERT_EQ(ERROR_SUCCESS, key.QueryStringValue(L"BindEmail", szValue, &cch));
    EXPECT_EQ(L"user+tag@gmail.com|t", std::wstring(szValue));
    EXPECT_EQ(std::vector<std::string>{"[\"user+tag@gmail.com\"]\n"}, CallsNamed("SetUserEmail"));
    EXPECT_EQ(std::vector<std::wstring>{GetMailLoginUrl(L"gmail.com").GetString()}, g_opened);

    const std::vector<std::string> requests = Requests();
    ASSERT_EQ(5u, requests.size());
    EXPECT_EQ(std::string(kWeb) + "/register/change_email/ email=user%2Btag%40gmail.com&token=tok%261%3D", requests[0]);
    EXPECT_EQ(std::string(kWeb) + "/register/sendactiveemail/ email=user%2Btag%40gmail.com&userid=10%20001",
              requests[1]);
    // The token the engine holds at each check: the second answer brought a new one.
    const char* const tokens[] = {"tok&amp;1=", "tok&amp;1=", "tok-2"};
    for (size_t i = 2; i < 5; ++i) {
        EXPECT_EQ(0u, requests[i].find("https://")) << requests[i];
        EXPECT_NE(std::string::npos, requests[i].find("/zsvr/reLogin/ <?xml")) << requests[i];
        EXPECT_NE(std::string::npos, requests[i].find(std::string("<token>") + tokens[i - 2] + "</token><deviceId>"))
            << requests[i];
    }
}

// The answers to a new address that keep the dialog at step 0, and the retry link.
TEST_F(BindEmailTest, RefusedAddressStaysAtTheFirstStep)
{
    struct Case {
        const char* reply;
        const char* status;
    } const cases[] = {
        {"<r><result><value>sameEmailRegisteredBefore</value></result></r>", "このメールアドレスは既に登録されていました。"},
        {"<r><result>OK</result></r>", "設定に失敗しました。<a>クリックして再試行</a>"},
        {"not xml", "設定に失敗しました。<a>クリックして再試行</a>"},
    };
    for (const Case& c : cases) {
        Json::Value web;
        web["url"] = "/register/change_email/";
        web["reply"] = c.reply;
        Start(Json::FastWriter().write(web));
        modalrun::Run(*m_dlg, [&] {
            Type(L"new@example.com");
            ASSERT_TRUE(ClickAndWait(IDOK));
            EXPECT_EQ(CBindEmailDlg::kModeNewAddress, m_dlg->GetMode()) << c.reply;
            EXPECT_EQ(c.status, Status()) << c.reply;
            EXPECT_TRUE(Enabled(IDOK)) << c.reply;
            Click(IDCANCEL);
        });
    }
}

// A bound address: "変更" opens it for a new one, "元に戻す" brings the bound one back; in step 1 a
// quick second OK sends nothing more, and the resend link of a failed mail sends the mail again.
TEST_F(BindEmailTest, BoundAddressChangeRevertAndResend)
{
    Start(R"({"url": "/register/send-email/", "reply": "<r><state>0</state></r>"})", L"old@example.com|F");
    modalrun::Run(*m_dlg, [&] {
        EXPECT_EQ(CBindEmailDlg::kModeBound, m_dlg->GetMode());
        EXPECT_EQ("old@example.com", Text(CBindEmailDlg::kEmailId));
        EXPECT_FALSE(Enabled(CBindEmailDlg::kEmailId));
        Click(CBindEmailDlg::kChangeId);
        EXPECT_EQ(CBindEmailDlg::kModeNewAddress, m_dlg->GetMode());
        EXPECT_TRUE(Enabled(CBindEmailDlg::kEmailId));
        EXPECT_EQ("元に戻す", Text(CBindEmailDlg::kChangeId));
        EXPECT_EQ("作成", Text(IDOK));
        Type(L"other@example.com");
        Click(CBindEmailDlg::kChangeId);
        EXPECT_EQ(CBindEmailDlg::kModeBound, m_dlg->GetMode());
        EXPECT_EQ("old@example.com", Text(CBindEmailDlg::kEmailId));
        EXPECT_FALSE(Enabled(CBindEmailDlg::kEmailId));
        EXPECT_EQ("変更", Text(CBindEmailDlg::kChangeId));
        EXPECT_EQ("認証", Text(IDOK));

        Click(IDOK);
        Click(IDOK);
        ASSERT_TRUE(modalrun::PumpUntil([&] { return !m_dlg->IsRequesting(); }));
        EXPECT_EQ("認証メールが届かない場合→<a>再送信</a>", Status());
        EXPECT_EQ(CBindEmailDlg::kModeBound, m_dlg->GetMode());
        ClickStatusLink();
        ASSERT_TRUE(modalrun::PumpUntil([&] { return !m_dlg->IsRequesting(); }));
        Click(IDCANCEL);
    });
    const std::string mail = std::string(kWeb) + "/register/send-email/ email=old%40example.com&userid=10%20001";
    EXPECT_EQ((std::vector<std::string>{mail, mail}), Requests()) << "one request per OK pressed twice, one per link";
}

// Closing while the service has not answered: the engine's abort callback ends the request, the
// dialog returns and its reply never reaches the gone window.
TEST_F(BindEmailTest, ClosingAbortsTheRequestUnderWay)
{
    Start(R"({"url": "/register/change_email/", "untilCancelled": true, "reply": "<r/>"})");
    const INT_PTR nResult = modalrun::Run(*m_dlg, [&] {
        Type(L"new@example.com");
        Click(IDOK);
        EXPECT_TRUE(m_dlg->IsRequesting());
        EXPECT_EQ("アカウントを作成しています...", Status());
        Dlg().PostMessage(WM_CLOSE);
    });
    EXPECT_EQ(IDCANCEL, nResult);
    EXPECT_FALSE(m_dlg->IsRequesting());
    EXPECT_EQ(1u, Requests().size());
}

}  // namespace
