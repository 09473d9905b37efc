// The login model's QQ account login: the authorisation address and its state, the two signed
// requests against a worked example, the refusals, and the recording of the service account only
// for a token the engine confirms, against the engine stand-in and its call log.
#include "loginmodeltest.h"

#include "dlg/ssourl.h"
#include "zorna/zorna_hlp.h"

#include <atlbase.h>

using namespace logintest;

namespace {

// These are object members without the outer braces, so that StartQQ can append more after a
// comma. The engine side knows "qq-token" as user 20002, the id the save tests must pass to be
// confirmed. The token reply has the five parts that the model counts, and its openid must equal
// the third argument given to NickName.
const char kQQScenario[] =
    R"("userConfig": {"QQConsumerSecret": "00112233445566778899aabbccddeeff"},
       "tokens": {"qq-token": {"userId": "20002", "userName": "qquser@example.com", "key": "qq-key"}},
       "web": [{"url": "/oauth/qzoneoauth_access_token",
                "reply": "oauth_token=qq-access-token&oauth_token_secret=qq-token-secret&openid=QQOPENID0001&name=demo&expires_in=7776000"},
               {"url": "/user/get_user_info", "reply": "{\"ret\": 0, \"nickname\": \"demo\"}"}])";
// The address already has a query, so tests append the code and state with "&". Its
// percent-encoded form is the redirect_uri expected in the authorisation address, and the two must
// change together.
const char kRedirect[] = "https://www.tessaly.example/api.php?ac=oauth&op=tencent&act=oauthcallback&f=pc";

// Random bytes that count up from 0 across calls, and a clock that stands still.
BYTE g_nextByte = 0;
// The counter is shared by all tests in the file and is a BYTE, so it wraps to 0 after 255. A test
// that expects exact values must set g_nextByte to 0 first: the authorisation test alone leaves it
// at 32.
bool CountingRandom(BYTE* pBuffer, DWORD cbBuffer)
{
    for (DWORD i = 0; i < cbBuffer; ++i)
        pBuffer[i] = g_nextByte++;
    return true;
}
int64_t FixedNow() { return 1700000000; }
uint32_t FixedNonce() { return 0; }
// Only the time from these seams shows in the expected QQ requests, as oauth_timestamp 1700000000.
// Their oauth_nonce is not the 0 of FixedNonce, because it is drawn from the model's random
// source.
const SsoSeams kFixedClock = {&FixedNow, &FixedNonce};

// Script arguments as a page passes them: the last one first.
class ScriptArgs {
public:
    // Tests list the arguments in the order the script call writes them, and the constructor
    // reverses them as IDispatch does. {L"v", L"t"} therefore gives Args()[0] == "t" and Args()[1]
    // == "v".
    ScriptArgs(std::initializer_list<const wchar_t*> args)
    {
        for (const wchar_t* arg : args)
            m_args.insert(m_args.begin(), CComVariant(arg));
    }
    UINT Count() const { return static_cast<UINT>(m_args.size()); }
    // The pointer leads into the vector, so it holds only while this object lives and its vector
    // is unchanged. The empty case needs its own branch because m_args[0] does not exist then.
    const VARIANT* Args() const { return m_args.empty() ? nullptr : &m_args[0]; }
    std::vector<CComVariant>& Values() { return m_args; }

private:
    std::vector<CComVariant> m_args;
};

class QQLoginTest : public LoginModelTest {
protected:
    // The seams are set outside the fixture, so they are cleared here; otherwise the fixed clock
    // would carry over into the next test.
    void TearDown() override
    {
        SetSsoSeams(nullptr);
        LoginModelTest::TearDown();
    }
    // Pass further members without a leading comma, since the separator is added here only when
    // there is something to append.
    void StartQQ(const std::string& members = "")
    {
        Start(std::string(kQQScenario) + (members.empty() ? "" : ", ") + members);
    }
    // The model's account before a save ("" none), fixed as the re-login window fixes it or not.
    void BeginWithAccount(const char* szUserId, bool bFixed)
    {
        // An empty id skips SetLoginRequest altogether, so the model keeps the account state that
        // Start left. The fixed flag is set in either case.
        if (*szUserId) {
            LoginRequest request = {};
            request.nKind = 3;
            wcscpy(request.szUserName, L"someone");
            wcscpy(request.szUserId, CA2W(szUserId));
            Model().SetLoginRequest(&request);
        }
        Model().SetAccountFixed(bFixed);
    }
    // A login begun and come back through the redirect with its state.
    void Returned()
    {
        // This begins a new login, which replaces the state of any earlier one. With
        // CountingRandom it also takes 16 bytes, which shifts every random value drawn later.
        const CString strUrl = Model().BeginQQLogin();
        const int nState = strUrl.Find(L"&state=");
        ASSERT_GE(nState, 0);
        // Mid(nState) copies from "&state=" to the end, which works because the state is the last
        // parameter of the address. A failed ASSERT leaves only this helper, not the test that
        // called it.
        ASSERT_TRUE(Model().CheckQQRedirect(CString(kRedirect) + L"&code=c0de" + strUrl.Mid(nState)));
    }
    // The nickname call's result ("-" for none) and the URLs requested.
    std::string NickName(const ScriptArgs& args)
    {
        // GetQQNickName is expected to return S_OK even when it refuses. What tells the two apart
        // is the result: a BSTR on success, and a variant of another type, shown as "-", on
        // refusal.
        CComVariant result;
        EXPECT_EQ(S_OK, Model().GetQQNickName(args.Count(), args.Args(), &result));
        return result.vt == VT_BSTR ? U(CString(result.bstrVal)) : std::string("-");
    }
    std::vector<std::string> Urls() const
    {
        std::vector<std::string> urls;
        // The address is the first logged argument of each HttpRequest call, and the list keeps
        // the order of the log, so the token request comes before the profile request.
        for (const Json::Value& call : CallsNamed("HttpRequest"))
            urls.push_back(call["args"][0].asString());
        return urls;
    }
};

TEST_F(QQLoginTest, AuthorisationAddressCarriesANewStateThatTheRedirectMustReturn)
{
    StartQQ();
    Model().SetRandomSource(CountingRandom);
    g_nextByte = 0;
    // The state is 16 random bytes written as 32 lower-case hex digits. Bytes 0 to 15 give
    // 0001...0e0f, and the next login takes bytes 16 to 31, hence 1011...1e1f.
    EXPECT_EQ("https://openapi.qq.example/oauth2.0/authorize?response_type=code&client_id=581940"
              "&redirect_uri=https%3A%2F%2Fwww.tessaly.example%2Fapi.php"
              "%3Fac%3Doauth%26op%3Dtencent%26act%3Doauthcallback%26f%3Dpc"
              "&scope=get_user_info,add_share,upload_pic,add_album,list_album"
              "&state=000102030405060708090a0b0c0d0e0f",
              U(Model().BeginQQLogin()));
    const std::string again = U(Model().BeginQQLogin());
    EXPECT_EQ("&state=101112131415161718191a1b1c1d1e1f", again.substr(again.find("&state="))) << "drawn anew";

    Model().SetRandomSource(nullptr);
    const std::string first = U(Model().BeginQQLogin());
    const std::string second = U(Model().BeginQQLogin());
    EXPECT_NE(first, second) << "the system's source";
    // 7 is the length of "&state=", so this returns the bare state, which runs to the end of the
    // address.
    auto stateOf = [](const std::string& url) { return url.substr(url.find("&state=") + 7); };
    auto redirect = [this](const std::string& url) { return Model().CheckQQRedirect(CA2W(url.c_str())); };
    EXPECT_EQ(32u, stateOf(second).size());
    // Beginning the second login made the first state worthless, although the address and code are
    // otherwise right.
    EXPECT_FALSE(redirect(kRedirect + ("&code=c&state=" + stateOf(first)))) << "the state of an earlier login";
    // The right state is not enough: the address must also be the redirect address. Neither this
    // refusal nor the one before uses up the pending login, since the next check still succeeds.
    EXPECT_FALSE(redirect("https://elsewhere.example/?state=" + stateOf(second)));
    EXPECT_TRUE(redirect(kRedirect + ("&code=c&state=" + stateOf(second))));
}

// The worked example: fixed clock and random bytes, the consumer secret of the scenario; the base
// strings and signatures below were computed apart from the program (RFC 5849, HMAC-SHA1, Base64).
TEST_F(QQLoginTest, SignedRequestsMatchAWorkedExample)
{
    StartQQ();
    SetSsoSeams(&kFixedClock);
    Model().SetRandomSource(CountingRandom);
    // The counter must be reset before Returned, because the state takes the first bytes and the
    // nonces follow. Bytes 16 to 25, each modulo 10, match the first nonce, 6789012345. Drawing
    // more or fewer bytes, or in another order, changes the nonces and with them both signatures.
    g_nextByte = 0;
    Returned();  // bytes 0-15: the state
    EXPECT_EQ("{\"ret\": 0, \"nickname\": \"demo\"}", NickName({L"verifier", L"req-token", L"QQOPENID0001"}));

    std::vector<std::string> bases;
    for (const Json::Value& call : CallsNamed("HmacSha1"))
        bases.push_back(call["args"][0].asString());
    // Each base string is the method, the encoded address and the encoded parameters, joined by
    // "&". Parameters are sorted by name, so "format" comes before the oauth_ names and "openid"
    // after them; inside the last part "=" becomes %3D and "&" becomes %26. The second request
    // carries qq-access-token, taken from the first reply, in place of req-token.
    EXPECT_EQ((std::vector<std::string>{
                  "GET&https%3A%2F%2Fopenapi.qq.example%2Foauth%2Fqzoneoauth_access_token&oauth_consumer_key%3D581940"
                  "%26oauth_nonce%3D6789012345%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D1700000000"
                  "%26oauth_token%3Dreq-token%26oauth_vericode%3Dverifier%26oauth_version%3D1.0",
                  "GET&https%3A%2F%2Fopenapi.qq.example%2Fuser%2Fget_user_info&format%3Djson%26oauth_consumer_key%3D581940"
                  "%26oauth_nonce%3D8901234567%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D1700000000"
                  "%26oauth_token%3Dqq-access-token%26oauth_version%3D1.0%26openid%3DQQOPENID0001"}),
              bases);
    // The addresses carry the signed parameters in the same order, with oauth_signature added last
    // because it cannot sign itself. Its Base64 text is percent-encoded: "/" is %2F, "+" is %2B
    // and "=" is %3D. A bare "+" in a query could be read as a space.
    EXPECT_EQ((std::vector<std::string>{
                  "https://openapi.qq.example/oauth/qzoneoauth_access_token?oauth_consumer_key=581940"
                  "&oauth_nonce=6789012345&oauth_signature_method=HMAC-SHA1&oauth_timestamp=1700000000"
                  "&oauth_token=req-token&oauth_vericode=verifier&oauth_version=1.0"
                  "&oauth_signature=3a%2F1dDWhGmXQ8rSkQawWCY%2F6qPY%3D",
                  "https://openapi.qq.example/user/get_user_info?format=json&oauth_consumer_key=581940"
                  "&oauth_nonce=8901234567&oauth_signature_method=HMAC-SHA1&oauth_timestamp=1700000000"
                  "&oauth_token=qq-access-token&oauth_version=1.0&openid=QQOPENID0001"
                  "&oauth_signature=gZ%2BG4%2FlPcXl0L%2BVfvW3%2F6Pu0tvI%3D"}),
              Urls());
    for (const Json::Value& call : CallsNamed("HttpRequest"))
        EXPECT_EQ(10, call["args"][3].asInt());
    for (const std::string& line : Lines())
        EXPECT_EQ(std::string::npos, line.find("00112233445566778899aabbccddeeff")) << "the secret is never logged";
}

// No random source is set here, so the nonces come from the model's default one. Finding two of
// them also shows that both requests were sent.
TEST_F(QQLoginTest, EachSignedRequestHasANonceOfItsOwn)
{
    StartQQ();
    Returned();
    NickName({L"v", L"t", L"QQOPENID0001"});
    std::vector<std::string> nonces;
    for (const std::string& url : Urls()) {
        // 12 is the length of "oauth_nonce=". The value ends at the next "&", as
        // oauth_signature_method follows it.
        const size_t at = url.find("oauth_nonce=") + 12;
        nonces.push_back(url.substr(at, url.find('&', at) - at));
    }
    ASSERT_EQ(2u, nonces.size());
    EXPECT_NE(nonces[0], nonces[1]);
    for (const std::string& nonce : nonces) {
        EXPECT_EQ(10u, nonce.size());
        EXPECT_EQ(std::string::npos, nonce.find_first_not_of("0123456789")) << nonce;
    }
}

// The request counts show how far each call got. The argument count, the returned login and the
// secret are checked before anything is sent (0), a different openid stops after the token
// exchange (1), and a short reply is only logged, so the profile request still goes out (2).
TEST_F(QQLoginTest, NickNameRefusals)
{
    // The reply has all five parts, so only its openid, SOMEONEELSE against the QQOPENID0001
    // passed in, can cause the refusal.
    const char* kOtherOpenId =
        R"("userConfig": {"QQConsumerSecret": "00112233445566778899aabbccddeeff"},
           "web": [{"url": "/oauth/qzoneoauth_access_token",
                    "reply": "oauth_token=a&oauth_token_secret=b&openid=SOMEONEELSE&name=x&expires_in=1"}])";
    // Three parts, and no answer to the profile request.
    const char* kShortReply =
        R"("userConfig": {"QQConsumerSecret": "00112233445566778899aabbccddeeff"},
           "web": [{"url": "/oauth/qzoneoauth_access_token",
                    "reply": "oauth_token=a&oauth_token_secret=b&openid=QQOPENID0001"}])";
    // The last two rows run the same scenario and differ only in the log line they look for: the
    // first the short token reply, the second the failed profile request.
    const struct {
        const char* name;
        const char* members;  // null: the QQ scenario
        bool returned;        // the login came back through the redirect
        ScriptArgs args;
        size_t requests;
        const char* logged;  // the line support searches for
    } cases[] = {
        {"two arguments", nullptr, true, {L"v", L"t"}, 0, "W ERROR_CHECK_BOOL:cArgs == 3"},
        {"four arguments", nullptr, true, {L"v", L"t", L"o", L"x"}, 0, "W ERROR_CHECK_BOOL:cArgs == 3"},
        {"no login came back with its state", nullptr, false, {L"v", L"t", L"QQOPENID0001"}, 0,
         "W ERROR_CHECK_BOOL:m_bQQReturned"},
        {"QQ names another openid: no profile asked for", kOtherOpenId, true, {L"v", L"t", L"QQOPENID0001"}, 1,
         "E *ASSERT*: strOpenId == strOpenIdStep4"},
        {"no consumer secret", R"("userConfig": {})", true, {L"v", L"t", L"QQOPENID0001"}, 0,
         "W ERROR_CHECK_BOOL:!strSecret.IsEmpty()"},
        {"a short reply goes on", kShortReply, true, {L"v", L"t", L"QQOPENID0001"}, 2, "E *ASSERT*: vecRes.size() == 5"},
        {"the profile request fails", kShortReply, true, {L"v", L"t", L"QQOPENID0001"}, 2,
         "W ERROR_CHECK_COM hr = 80004005: hr"},
    };
    // Each case starts its own session, and the exact counts depend on that: a row expecting 0
    // requests follows one that made 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.members)
            Start(c.members);
        else
            StartQQ();
        if (c.returned)
            Returned();
        EXPECT_EQ("-", NickName(c.args));
        EXPECT_EQ(c.requests, Urls().size());
        EXPECT_TRUE(Logged(c.logged)) << c.logged;
    }
    // One exchange per return: the second call finds no login to go on with.
    StartQQ();
    Returned();
    // This success proves the arguments good, so the identical call after it can fail only because
    // the return has been used.
    EXPECT_NE("-", NickName({L"v", L"t", L"QQOPENID0001"}));
    EXPECT_EQ("-", NickName({L"v", L"t", L"QQOPENID0001"}));
}

// The last seven script arguments are token, two values not checked here, display name, e-mail,
// account name and user id. A key and the previous user id may come before them. As arguments
// arrive last first, the required ones keep their index however many precede them; six are too few
// and give E_POINTER.
TEST_F(QQLoginTest, SaveRecordsOnlyAnAccountTheEngineConfirms)
{
    const HRESULT kOtherAccount = static_cast<HRESULT>(0x80041016);
    const char* kKept = "10001|qq|x|Old";
    // Among the successful rows, the suffix is added only where the model has no account yet. To
    // replace account 10001 by 20002, the previous id must be given as "10001"; a missing one
    // gives E_FAIL and the page's object text gives kOtherAccount. The LoginType record starts
    // with the user id, so a move turns "10001|qq|x|Old" into "20002|qq|x|Old".
    const struct {
        const char* name;
        const char* currentUserId;  // the model's account before the call ("" none)
        bool fixed;
        ScriptArgs args;
        HRESULT expected;
        const char* userName;     // recorded; null: nothing recorded
        const char* displayName;
        const char* loginTypes;   // "LoginType" afterwards
    } cases[] = {
        {"a first login: the suffix on the display name, and on the account name without an e-mail", "", false,
         {L"qq-token", L"T", L"extra", L"demo", L"", L"demo", L"20002"}, S_OK, "demo(QQアカウント)",
         "demo(QQアカウント)", kKept},
        {"with an e-mail the account name stays", "", false,
         {L"qq-key", L"qq-token", L"T", L"extra", L"demo", L"qq@example.com", L"demo", L"20002"}, S_OK, "demo",
         "demo(QQアカウント)", kKept},
        {"a display name with the suffix already", "20002", false,
         {L"qq-token", L"T", L"extra", L"x(QQアカウント)y", L"", L"demo", L"20002"}, S_OK, "demo",
         "x(QQアカウント)y", kKept},
        {"a token the engine does not confirm as the account", "", false,
         {L"forged", L"T", L"extra", L"demo", L"", L"demo", L"20002"}, E_ACCESSDENIED, nullptr, nullptr, kKept},
        {"the account of another token", "", false,
         {L"qq-token", L"T", L"extra", L"demo", L"", L"demo", L"10001"}, E_ACCESSDENIED, nullptr, nullptr, kKept},
        {"six arguments", "", false, {L"T", L"extra", L"demo", L"", L"demo", L"20002"}, E_POINTER, nullptr, nullptr, kKept},
        {"another account, the page's object for the previous id", "10001", false,
         {L"[object Object]", L"k", L"qq-token", L"T", L"e", L"d", L"", L"n", L"20002"}, kOtherAccount, nullptr, nullptr,
         kKept},
        {"another account, no previous id", "10001", false,
         {L"qq-token", L"T", L"e", L"d", L"", L"n", L"20002"}, E_FAIL, nullptr, nullptr, kKept},
        {"replacing the account named as previous: its records dropped", "10001", false,
         {L"10001", L"k", L"qq-token", L"T", L"e", L"d", L"", L"n", L"20002"}, S_OK, "n", "d", ""},
        {"replacing a fixed account: its records moved", "10001", true,
         {L"10001", L"k", L"qq-token", L"T", L"e", L"d", L"", L"n", L"20002"}, S_OK, "n", "d",
         "20002|qq|x|Old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartQQ();
        // The record is written again for each case, because the replacing rows drop or rewrite
        // it.
        SetRegString(L"LoginType", CA2W(kKept));
        BeginWithAccount(c.currentUserId, c.fixed);
        // This must be a copy: GetLoginResult points at the model's own result, which the save may
        // change, and a reference would compare that result with itself.
        const LoginResult before = *Model().GetLoginResult();
        // Unlike the nickname call, a save reports refusal through its HRESULT, and it is called
        // here without a result variant.
        EXPECT_EQ(c.expected, Model().SaveQQLoginRes(c.args.Count(), c.args.Args(), nullptr));
        const LoginResult& result = *Model().GetLoginResult();
        EXPECT_EQ(c.loginTypes, U(GetRegString(L"LoginType", L"", FALSE)));
        if (!c.userName) {
            // Comparing the whole structure also catches a refusal that comes after some fields
            // were already written.
            EXPECT_EQ(0, memcmp(&before, &result, sizeof(result))) << "nothing recorded";
            continue;
        }
        const auto& login = result.Result.Login;
        EXPECT_EQ(1, result.bSucceeded);
        EXPECT_EQ(c.userName, U(login.wszUserName));
        EXPECT_EQ(c.displayName, U(login.wszDisplayName));
        EXPECT_EQ("20002", U(login.wszUserID));
        EXPECT_EQ("qq-token", U(login.wszToken));
        EXPECT_EQ("qq", U(login.wszLoginType));
        EXPECT_EQ("", U(login.wszBindPath));
        EXPECT_EQ("", U(login.wszBindType));
    }
}

// A refused save leaves the engine with the token it held, whichever check refuses it: the
// engine's confirmation of the account, or the account check after it (the login wizard with no
// account yet, or the re-login window with its account fixed).
TEST_F(QQLoginTest, RefusedTokenIsTakenBackFromTheEngine)
{
    const HRESULT kOtherAccount = static_cast<HRESULT>(0x80041016);
    // The account check answers alike for a fixed and an unfixed account: the page's object text
    // gives kOtherAccount, while a missing previous id, or one such as 30003 that is not the
    // current 10001, gives E_FAIL.
    const struct {
        const char* name;
        const char* currentUserId;  // "" none
        bool fixed;
        ScriptArgs args;
        HRESULT expected;
    } cases[] = {
        {"a token the engine does not confirm", "", false, {L"forged", L"T", L"e", L"d", L"", L"n", L"20002"},
         E_ACCESSDENIED},
        {"the wizard: another account, the page's object for the previous id", "10001", false,
         {L"[object Object]", L"k", L"qq-token", L"T", L"e", L"d", L"", L"n", L"20002"}, kOtherAccount},
        {"the wizard: another account, no previous id", "10001", false,
         {L"qq-token", L"T", L"e", L"d", L"", L"n", L"20002"}, E_FAIL},
        {"the re-login window: another account than the fixed one", "10001", true,
         {L"[object Object]", L"k", L"qq-token", L"T", L"e", L"d", L"", L"n", L"20002"}, kOtherAccount},
        {"the re-login window: another previous id", "10001", true,
         {L"30003", L"k", L"qq-token", L"T", L"e", L"d", L"", L"n", L"20002"}, E_FAIL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartQQ();
        BeginWithAccount(c.currentUserId, c.fixed);
        // The token is read after the account is set up and just before the save, so the
        // comparison covers only what the save itself does.
        const CString strHeld = m_session->Gateway().GetToken();
        EXPECT_EQ(c.expected, Model().SaveQQLoginRes(c.args.Count(), c.args.Args(), nullptr));
        EXPECT_EQ(U(strHeld), U(m_session->Gateway().GetToken()));
    }
}

}  // namespace
