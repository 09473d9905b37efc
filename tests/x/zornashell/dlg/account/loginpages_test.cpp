// The account pages of the login wizard as the user meets them: real page windows under a test
// frame, the stand-in browser for their browser controls and page doubles for the QQ entry page,
// the login model on the engine stand-in. What the pages ask of the wizard is recorded by a fake
// navigator.
#include "dlg/account/deluserreginfodlg.h"
#include "dlg/account/disklistpage.h"
#include "dlg/account/loginauthpage.h"
#include "dlg/account/loginqqloginpage.h"
#include "dlg/account/loginregisterpage.h"

#include "balloonrecorder.h"
#include "fakenavigator.h"
#include "support/uitest.h"
#include "loginmodeltest.h"
#include "webviewtest.h"
#include "zorna/zorna_hlp.h"
#include "zornashell_hlp.h"

#include <commctrl.h>

using namespace logintest;

namespace {

std::string Text(UINT nId) { return U(LoadResString(nId)); }

// The shell's "open" of web addresses, recorded.
std::vector<std::string> g_opened;
// ShellExecute reports success by a value above 32, so 42 makes the caller believe that the
// address was opened.
HINSTANCE WINAPI RecordOpen(HWND, LPCWSTR, LPCWSTR szFile, LPCWSTR, LPCWSTR, INT)
{
    g_opened.push_back(U(CString(szFile)));
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

class LoginPageTest : public LoginModelTest {
protected:
    void SetUp() override
    {
        // The system's table is copied and a single entry replaced, so other shell calls keep
        // working. The table is installed by address and has to stay alive until TearDown puts
        // nullptr back.
        m_shell = ExplorerShell::System();
        m_shell.pfnShellExecute = RecordOpen;
        SetExplorerShell(&m_shell);
        g_opened.clear();
        // The frame is created without WS_VISIBLE, so the pages are tested without appearing on
        // the screen.
        m_hFrame = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 540, 500, nullptr,
                                     nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_hFrame);
    }
    void TearDown() override
    {
        // Messages still queued are handled while the frame and the model exist. The base's
        // TearDown comes last because it destroys the model that the pages and the navigator point
        // to.
        webtest::Pump();
        ::DestroyWindow(m_hFrame);
        SetExplorerShell(nullptr);
        LoginModelTest::TearDown();
    }
    // A page of the frame, created, given the navigator and shown.
    template <class TPage>
    void Open(TPage& page)
    {
        // Needs a preceding Start, since Model() dereferences the current model. The navigator is
        // new for each opened page, so its counts and texts start empty, and the page has it
        // before its window is created.
        m_frame.reset(new FakeNavigator(&Model()));
        page.SetNavigator(m_frame.get());
        ASSERT_TRUE(page.Create(m_hFrame));
        page.Show(SW_SHOW);
    }
    void Type(HWND hPage, UINT nId, LPCWSTR szText) { ::SetDlgItemTextW(hPage, nId, szText); }
    // Sent rather than posted, so the page's handler has finished when this returns and the result
    // can be checked on the next line. The command goes to the page itself and would arrive even
    // if the button were disabled.
    void Click(HWND hPage, UINT nId) { ::SendMessageW(hPage, WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), 0); }
    size_t EngineCalls(const char* name) const { return CallsNamed(name).size(); }

    webtest::BrowserWorld m_world;
    ExplorerShell m_shell = {};
    HWND m_hFrame = nullptr;
    std::unique_ptr<FakeNavigator> m_frame;
};

// ---- The account login page ----------------------------------------------------------------------

TEST_F(LoginPageTest, AccountPageRefusesInvalidInputBeforeTheEngine)
{
    // The password cases lie on both sides of the allowed length: 5 characters are too few and 33
    // too many, with the same message for both. The account is filled in validly there, so that
    // its own check cannot answer first.
    const struct {
        const wchar_t* account;
        const wchar_t* password;
        UINT box;
        UINT message;
    } cases[] = {{L"", L"secret1", 1297, 328},
                 {L"nobody", L"secret1", 1297, 329},
                 {L"demo@example.com", L"12345", 1298, 330},
                 {L"demo@example.com", L"123456789012345678901234567890123", 1298, 330}};
    Start("");
    CLoginAuthPage page;
    Open(page);
    BalloonRecorder balloons;
    balloons.Watch(page, {1297, 1298});
    for (const auto& c : cases) {
        // The recorder collects over the whole loop; without clearing, the second case would also
        // find the first one's balloon for box 1297 and the one-element comparison would fail.
        balloons.shown.clear();
        Type(page, 1297, c.account);
        Type(page, 1298, c.password);
        Click(page, IDOK);
        EXPECT_EQ(std::vector<std::string>{Text(c.message)}, balloons.shown[c.box]) << U(CString(c.account));
    }
    EXPECT_EQ(0u, EngineCalls("Login"));
    page.DestroyWindow();
}

// The engine accepts only the password given in its reply: what the user typed arrives unchanged.
TEST_F(LoginPageTest, PasswordReachesTheEngineAsTyped)
{
    // The first password would lose its outer spaces to trimming. The second is six spaces, which
    // trimming would leave empty; it also shows that six characters are enough for the length
    // check.
    for (const wchar_t* password : {L" pass word ", L"      "}) {
        Start(R"("replies": {"Login": {"password": ")" + U(CString(password)) + R"("}})");
        CLoginAuthPage page;
        Open(page);
        Type(page, 1297, L"demo@example.com");
        Type(page, 1298, password);
        // Clicks the login button by its own id, where the neighbouring tests send IDOK as the
        // Enter key does. Both have to start the same login.
        Click(page, 1250);
        EXPECT_EQ(1, m_frame->succeeded) << "[" << U(CString(password)) << "]";
        EXPECT_EQ("", U(m_frame->errorText));
        EXPECT_TRUE(::IsWindowEnabled(page.GetDlgItem(1250))) << "enabled again";
        page.DestroyWindow();
    }
}

TEST_F(LoginPageTest, AccountPageShowsEachLoginFailure)
{
    // A code is kept for the messages whose links need one. 0x8004103C, 0x8004103D and the network
    // failure leave it empty, while 0x80044000 and 0x80044008 share message 801 and the code
    // "ERROR".
    const struct {
        const char* hr;
        UINT message;
        const char* code;  // left for the message links
    } cases[] = {{"0x8004103C", 341, ""},          {"0x8004103D", 266, ""},
                 {"0x8004103A", 799, "userLocked"}, {"0x8004103B", 800, "accountRestricted"},
                 {"0x80044002", 783, ""},          {"0x80044000", 801, "ERROR"},
                 {"0x80044008", 801, "ERROR"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hr);
        Start(std::string(R"("replies": {"Login": {"hr": ")") + c.hr + "\"}}");
        CLoginAuthPage page;
        Open(page);
        Type(page, 1297, L"demo@example.com");
        Type(page, 1298, L"secret1");
        Click(page, IDOK);
        EXPECT_EQ(0, m_frame->succeeded);
        EXPECT_EQ(Text(c.message), U(m_frame->errorText));
        EXPECT_EQ(c.code, U(page.GetErrorCode()));
        page.DestroyWindow();
    }
}

TEST_F(LoginPageTest, MessageLinksAndServicePagesCarryEncodedValues)
{
    // The failed login comes first because the links take their values from it: the account typed
    // in and the code "userLocked" that this failure leaves behind.
    Start(R"("replies": {"Login": {"hr": "0x8004103A"}})");
    CLoginAuthPage page;
    Open(page);
    Type(page, 1297, L"user+tag@example.com");
    Type(page, 1298, L"secret1");
    Click(page, IDOK);
    // The link's id travels as a pointer in WPARAM, which works because SendMessage returns after
    // the text has been read. Three links are sent but two addresses are expected, so "3" opens
    // nothing here.
    page.SendMessage(loginpage::WM_LOGIN_ERRORLINK, reinterpret_cast<WPARAM>(L"1"));
    page.SendMessage(loginpage::WM_LOGIN_ERRORLINK, reinterpret_cast<WPARAM>(L"2"));
    page.SendMessage(loginpage::WM_LOGIN_ERRORLINK, reinterpret_cast<WPARAM>(L"3"));
    EXPECT_EQ((std::vector<std::string>{
                  "http://www.tessaly.example/index.php?ac=appeal&email=user%2Btag%40example.com&code=userLocked",
                  "http://www.tessaly.example/api.php?ac=client&op=faq&e=user%2Btag%40example.com&code=userLocked"}),
              g_opened);
    page.DestroyWindow();

    const struct {
        const wchar_t* channel;
        // The channel is split at its dots: "a.b.c" gives a and b, and the third part is dropped.
        // Without a dot the whole text is the second value and the first stays empty, as with "0".
        // Splitting comes before encoding, so "x&y.1" gives x%26y and 1.
        const char* query;
    } channels[] = {{L"a.b.c", "oemh=a&oeml=b"}, {L"0", "oemh=&oeml=0"}, {L"", "oemh=&oeml="}, {L"x&y.1", "oemh=x%26y&oeml=1"}};
    for (const auto& c : channels)
        EXPECT_EQ(std::string("https://www.tessaly.example/static/register.html?dev=pc&") + c.query,
                  U(CLoginAuthPage::RegisterPageUrl(c.channel)));
}

TEST_F(LoginPageTest, AccountPageOffersWhatFitsTheAccount)
{
    Start("");
    CLoginAuthPage page;
    Open(page);
    // Reads the control's own style bit. IsWindowVisible would also ask the parents and answer
    // false under the frame, which is not shown.
    auto visible = [&](UINT nId) { return (page.GetDlgItem(nId).GetStyle() & WS_VISIBLE) != 0; };
    // No sync folder: a new login.
    EXPECT_TRUE(page.GetDlgItem(1297).IsWindowEnabled());
    EXPECT_TRUE(visible(1261));
    EXPECT_FALSE(visible(1299));
    EXPECT_FALSE(visible(1241));
    page.Show(SW_HIDE);

    // The account the engine asked for, fixed: shown, but no way back.
    LoginRequest request = {};
    // The request is zeroed before its fields are set, so the ones not named here are empty. The
    // page was hidden before this and is shown again afterwards, because it reads the model's
    // account when it is shown, not when the request is set.
    request.nKind = 3;
    wcscpy(request.szUserName, L"demo@example.com");
    wcscpy(request.szUserId, L"10001");
    Model().SetLoginRequest(&request);
    Model().SetAccountFixed(true);
    page.Show(SW_SHOW);
    CString strAccount;
    page.GetDlgItemText(1297, strAccount);
    EXPECT_EQ("demo@example.com", U(strAccount));
    EXPECT_FALSE(page.GetDlgItem(1297).IsWindowEnabled());
    EXPECT_TRUE(visible(1241));
    EXPECT_FALSE(visible(1261));
    EXPECT_FALSE(visible(1299));
    page.DestroyWindow();
}

// The link-like buttons under the form (register, open folder, proxy, forgotten password) show
// their captions in the page's text colour, right of their pictures.
TEST_F(LoginPageTest, AccountPageButtonsShowTheirCaptions)
{
    Start("");
    CLoginAuthPage page;
    Open(page);
    for (UINT nId : {1261u, 1241u, 1300u, 1251u}) {
        const HWND hButton = page.GetDlgItem(nId);
        // The control is drawn into a picture and its pixels are counted, so a caption that is set
        // but painted in another colour, or covered by the button's picture, is noticed.
        uitest::ClientPicture picture(hButton);
        // Sized to fit: the right half is caption only, whatever picture sits at the left.
        const RECT rcCaption = {picture.Width() / 2, 0, picture.Width(), picture.Height()};
        EXPECT_GT(picture.Count(RGB(102, 102, 102), rcCaption), 10) << nId;
    }
    page.DestroyWindow();
}

// ---- The registration page -----------------------------------------------------------------------

TEST_F(LoginPageTest, RegistrationChecksItsFieldsBeforeTheRequest)
{
    const struct {
        const wchar_t *email, *password, *confirm;
        // The third case breaks two rules at once, a short password and a different confirmation,
        // and expects the length message alone: the length is checked before the comparison. The
        // fourth differs only in the capital S, so the comparison minds case.
        UINT box, message;
    } cases[] = {{L"", L"secret1", L"secret1", 1297, 328},
                 {L"a b@example.com", L"secret1", L"secret1", 1297, 329},
                 {L"new@example.com", L"12345", L"x", 1248, 330},
                 {L"new@example.com", L"Secret1", L"secret1", 1249, 331}};
    Start("");
    CLoginRegisterPage page;
    Open(page);
    BalloonRecorder balloons;
    balloons.Watch(page, {1297, 1248, 1249});
    for (const auto& c : cases) {
        balloons.shown.clear();
        Type(page, 1297, c.email);
        Type(page, 1248, c.password);
        Type(page, 1249, c.confirm);
        Click(page, 1261);
        EXPECT_EQ(std::vector<std::string>{Text(c.message)}, balloons.shown[c.box]) << U(CString(c.email));
    }
    EXPECT_EQ(0u, EngineCalls("HttpRequest"));
    page.DestroyWindow();
}

TEST_F(LoginPageTest, RegistrationRequestAndItsAnswers)
{
    const struct {
        // An unreadable reply shares message 806 with a wrong check code, while a network failure
        // shows its own message 783. Only "ok" moves the wizard on, to the account login page.
        const char* reply;  // the web entry's answer
        int page;           // where the wizard went (0: stayed)
        UINT error;         // error line (0: none)
    } cases[] = {{R"("reply": "{\"msg\": \"ok\"}")", LOGINPAGE_AUTH, 0},
                 {R"("reply": "{\"msg\": \"alreadyreg\"}")", 0, 805},
                 {R"("reply": "{\"msg\": \"checkcodeerror\"}")", 0, 806},
                 {R"("reply": "not json")", 0, 806},
                 {R"("hr": "0x80044002")", 0, 783}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        Start(std::string(R"("web": [{"url": "/register/clientaction/", )") + c.reply +
              R"(}, {"url": "op=sendregemail", "reply": "{\"msg\": \"ok\"}"}])");
        CLoginRegisterPage page;
        Open(page);
        Type(page, 1297, L"new@example.com");
        Type(page, 1248, L"pass word");
        Type(page, 1249, L"pass word");
        Click(page, IDOK);
        // The lists are compared whole, so a page change that happens twice, or one made although
        // an error is shown, fails as well.
        EXPECT_EQ(c.page ? std::vector<int>{c.page} : std::vector<int>{}, m_frame->pages);
        EXPECT_EQ(c.error ? Text(c.error) : std::string(), U(m_frame->errorText));
        const std::vector<Json::Value> requests = CallsNamed("HttpRequest");
        // Ends the test before the indexing below when nothing was sent. Only the first request is
        // examined, since the number differs by case: "ok" adds the mail, and a network failure
        // repeats the registration.
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ("https://www.tessaly.example/register/clientaction/", requests[0]["args"][0].asString());
        EXPECT_NE(std::string::npos, requests[0]["args"][1].asString().find("new%40example.com"));
        EXPECT_TRUE(page.GetDlgItem(1261).IsWindowEnabled());
        // Shown again, the page starts empty.
        page.Show(SW_HIDE);
        page.Show(SW_SHOW);
        CString strEmail;
        page.GetDlgItemText(1297, strEmail);
        EXPECT_TRUE(strEmail.IsEmpty());
        page.DestroyWindow();
    }
}

// ---- The QQ login page ---------------------------------------------------------------------------

const char kQQScenario[] =
    R"("userConfig": {"QQConsumerSecret": "00112233445566778899aabbccddeeff"},
       "tokens": {"qq-token": {"userId": "20002", "userName": "qquser@example.com", "key": "qq-key"}},
       "web": [{"url": "/oauth/qzoneoauth_access_token",
                "reply": "oauth_token=qq-access-token&oauth_token_secret=qq-token-secret&openid=QQOPENID0001"},
               {"url": "/user/get_user_info", "reply": "{\"ret\": 0, \"nickname\": \"demo\"}"}])";
// The tests append the code and the state to this address, so it has to stay the beginning of the
// page that the login page recognizes as the return from QQ.
const wchar_t kRedirect[] = L"https://www.tessaly.example/api.php?ac=oauth&op=tencent&act=oauthcallback&f=pc";

// Adds the entry page double and the list of origins the page may trust. A test calls Start, then
// EntryPage, then SetPageOrigins, then Open: the double has to be registered before the page loads
// its entry address.
class QQPageTest : public LoginPageTest {
protected:
    PageOrigins Origins() const
    {
        // Two sources are admitted: the program's own resources, named by its module path, and the
        // service's host. The foreign frame further down is refused because its host is in
        // neither.
        PageOrigins origins;
        origins.strModulePath = ModulePath();
        origins.vecHosts.push_back(webtest::kOurHost);
        return origins;
    }
    static CString ModulePath()
    {
        WCHAR szPath[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, szPath, MAX_PATH);
        return szPath;
    }
    // The entry page: its OpenNewWindow records the address, and a click on its link is run once
    // the page has loaded.
    std::shared_ptr<webstandin::CPageDouble> EntryPage(HRESULT* phrClick)
    {
        // The callbacks keep the fixture and phrClick by address, so the caller's HRESULT has to
        // outlive the page. Callers start it at E_PENDING, which means "not clicked yet" in their
        // waiting loops.
        auto page = webtest::AddPage(std::wstring(CLoginQQLoginPage::EntryPageUrl()));
        page->AddFunction(L"OpenNewWindow", [this](const std::vector<std::wstring>& args, VARIANT*) {
            // Stays empty as long as the page never asks for a new window, which is how a test can
            // see that no login was started.
            m_authorizeUrl = args.empty() ? L"" : args[0];
            return S_OK;
        });
        page->OnLoaded([phrClick](webstandin::CPageContext& context) {
            CComVariant result;
            *phrClick = context.CallExternal(L"QQLogin", {}, &result);
        });
        return page;
    }
    std::wstring m_authorizeUrl;
};

TEST_F(QQPageTest, EntryPageIsTheProgramsOwnResource)
{
    HMODULE hModule = ::GetModuleHandleW(nullptr);
    HRSRC hPage = ::FindResourceW(hModule, MAKEINTRESOURCEW(622), RT_HTML);
    ASSERT_TRUE(hPage);
    // Resource data has no terminating zero, so the text is built with its size; reading it as a C
    // string could run past the end.
    const std::string html(static_cast<const char*>(::LockResource(::LoadResource(hModule, hPage))),
                           ::SizeofResource(hModule, hPage));
    for (const char* part : {"QQLOGIN.PNG", "COMMON.JS", "LOGIN.JS", "lynxaQQLoginIframe", "qqLogin()"})
        EXPECT_NE(std::string::npos, html.find(part)) << part;
    for (const wchar_t* name : {L"QQLOGIN.PNG", L"COMMON.JS", L"LOGIN.JS"})
        EXPECT_TRUE(::FindResourceW(hModule, name, RT_HTML)) << U(CString(name));
    for (const wchar_t* name : {L"622", L"COMMON.JS", L"LOGIN.JS"}) {
        // The page itself is stored under the number 622, not under a name "622", so looking it up
        // by that text would find nothing. The leading 6 selects the handle already found.
        HRSRC hRes = name[0] == L'6' ? hPage : ::FindResourceW(hModule, name, RT_HTML);
        const std::string text(static_cast<const char*>(::LockResource(::LoadResource(hModule, hRes))),
                               ::SizeofResource(hModule, hRes));
        for (const char* banned : {"urchin", "alert(", "http://"})
            EXPECT_EQ(std::string::npos, text.find(banned)) << U(CString(name)) << ": " << banned;
    }

    Start(kQQScenario);
    HRESULT hrClick = E_PENDING;
    EntryPage(&hrClick);
    CLoginQQLoginPage page;
    page.SetPageOrigins(Origins());
    Open(page);
    EXPECT_EQ("res://" + U(ModulePath()) + "/622", U(CLoginQQLoginPage::EntryPageUrl()));
    EXPECT_TRUE(webtest::PumpUntil([&] { return hrClick != E_PENDING; }));
    EXPECT_EQ(S_OK, hrClick);
    page.DestroyWindow();
}

// The whole QQ login through the page: the entry page's link, QQ's return to the redirect address
// with the login's state, the profile and the account recorded through the model.
TEST_F(QQPageTest, PageDrivesTheQQLoginThroughTheModel)
{
    Start(kQQScenario);
    HRESULT hrClick = E_PENDING;
    EntryPage(&hrClick);
    CLoginQQLoginPage page;
    page.SetPageOrigins(Origins());
    Open(page);
    ASSERT_TRUE(webtest::PumpUntil([&] { return !m_authorizeUrl.empty(); }));
    // The state is created by the program for this login and is known only from the address it
    // opened. Everything from "&state=" onward is copied into the return address, since an
    // invented state would not belong to the running login.
    const size_t nState = m_authorizeUrl.find(L"&state=");
    ASSERT_NE(std::wstring::npos, nState);

    // The service's page at the redirect address asks for the profile and saves the account.
    const std::wstring returned = kRedirect + std::wstring(L"&code=c0de") + m_authorizeUrl.substr(nState);
    // Both results start as E_PENDING. The wait below watches hrSave, which is assigned last, so
    // hrNick and the nickname are set by the time it ends.
    HRESULT hrNick = E_PENDING, hrSave = E_PENDING;
    std::string nick;
    webtest::AddPage(returned)->OnLoaded([&](webstandin::CPageContext& context) {
        CComVariant result;
        hrNick = context.CallExternal(L"GetQQNickName", {L"verifier", L"req-token", L"QQOPENID0001"}, &result);
        // The variant's type is tested first because a failed call leaves no string in it; the
        // nickname then stays empty and the comparison shows it.
        if (result.vt == VT_BSTR) nick = U(CString(result.bstrVal));
        hrSave = context.CallExternal(L"SaveQQLoginRes",
                                      {L"qq-token", L"T", L"extra", L"demo", L"qq@example.com", L"demo", L"20002"});
    });
    page.Navigate(returned.c_str(), TRUE);
    ASSERT_TRUE(webtest::PumpUntil([&] { return hrSave != E_PENDING; }));
    EXPECT_EQ(S_OK, hrNick);
    EXPECT_EQ("{\"ret\": 0, \"nickname\": \"demo\"}", nick);
    EXPECT_EQ(S_OK, hrSave);
    EXPECT_EQ(1, m_frame->succeeded);
    EXPECT_EQ("20002", U(Model().GetUserId()));

    // A token the engine does not confirm: nothing recorded, the user is asked to log in again.
    m_frame->succeeded = 0;
    HRESULT hrForged = E_PENDING;
    // The extra parameter makes this a different address, so the navigation loads the new double
    // and not the one that saved the account before.
    const std::wstring forged = returned + L"&again=1";
    webtest::AddPage(forged)->OnLoaded([&](webstandin::CPageContext& context) {
        // "forged" is missing from the scenario's tokens, while the user id 20002 is a real one.
        // The id that the page passes must therefore not be enough to be accepted.
        hrForged = context.CallExternal(L"SaveQQLoginRes", {L"forged", L"T", L"e", L"demo", L"", L"demo", L"20002"});
    });
    page.Navigate(forged.c_str(), TRUE);
    ASSERT_TRUE(webtest::PumpUntil([&] { return hrForged != E_PENDING; }));
    EXPECT_EQ(E_ACCESSDENIED, hrForged);
    EXPECT_EQ(0, m_frame->succeeded);
    EXPECT_EQ(Text(791), U(m_frame->errorText));
    page.DestroyWindow();
}

TEST_F(QQPageTest, AForeignFrameCannotStartALogin)
{
    Start(kQQScenario);
    HRESULT hrClick = E_PENDING;
    // The call comes from the entry page itself, which is allowed on its own. The frame from
    // another host inside it is enough to have the login refused.
    EntryPage(&hrClick)->AddFrame(L"https://elsewhere.example/frame.html");
    webtest::AddPage(L"https://elsewhere.example/frame.html");
    CLoginQQLoginPage page;
    page.SetPageOrigins(Origins());
    Open(page);
    ASSERT_TRUE(webtest::PumpUntil([&] { return hrClick != E_PENDING; }));
    EXPECT_EQ(E_ACCESSDENIED, hrClick);
    EXPECT_TRUE(m_authorizeUrl.empty());
    page.DestroyWindow();
}

// While the linked-account login runs, the page keeps serving messages: a second click starts
// nothing, and the buttons are disabled.
TEST_F(QQPageTest, ASecondClickWhileALoginRunsIsRefused)
{
    // The scenario text has no outer braces, so a further member can be appended. The engine's
    // refusal keeps the page open with message 341, and the buttons can be checked after the
    // login.
    Start(std::string(kQQScenario) + R"(, "replies": {"Login": {"hr": "0x8004103C"}})");
    // The user id in front has to match the request's szUserId below; this is what makes the page
    // show the linked account and its password field.
    SetRegString(L"LoginType", L"10001|qq|x|Demo");
    LoginRequest request = {};
    request.nKind = 3;
    wcscpy(request.szUserName, L"demo@example.com");
    wcscpy(request.szUserId, L"10001");
    Model().SetLoginRequest(&request);
    Model().SetAccountFixed(true);
    HRESULT hrClick = E_PENDING;
    EntryPage(&hrClick);
    CLoginQQLoginPage page;
    page.SetPageOrigins(Origins());
    Open(page);
    ASSERT_TRUE(page.IsLinkedAccountShown());
    Type(page, 1298, L"secret1");
    // Both clicks are queued: the second is dispatched while the first login pumps.
    page.PostMessage(WM_COMMAND, MAKEWPARAM(3, BN_CLICKED));
    // Posted, unlike Click: a sent command would finish the first login before the second began,
    // and the overlap would never occur. Buttons 3 and IDOK both start the login, so without the
    // guard the engine would count two calls.
    page.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
    webtest::Pump();
    EXPECT_EQ(1u, EngineCalls("Login"));
    EXPECT_EQ(Text(341), U(m_frame->errorText));
    EXPECT_TRUE(::IsWindowEnabled(page.GetDlgItem(3))) << "enabled again afterwards";
    page.DestroyWindow();
}

// Each page's window.external holds only what the pages in its browser call.
TEST(LoginPageScriptTables, OfferOnlyWhatThePagesUse)
{
    // E_FAIL is the answer for a name the table does not hold. The lower-case "qqlogin" below
    // still finds entry 1, so script names are matched without regard to case there.
    for (const wchar_t* name : {L"QQLogin", L"GetQQNickName", L"SaveQQLoginRes", L"GetVerNum", L"GetHardInfo"}) {
        EXPECT_EQ(E_FAIL, CLoginAuthPage::FindDispId(name)) << U(CString(name));
        EXPECT_EQ(E_FAIL, CLoginRegisterPage::FindDispId(name)) << U(CString(name));
    }
    EXPECT_EQ(1, CLoginQQLoginPage::FindDispId(L"qqlogin"));
    EXPECT_EQ(2, CLoginQQLoginPage::FindDispId(L"GetQQNickName"));
    EXPECT_EQ(3, CLoginQQLoginPage::FindDispId(L"SaveQQLoginRes"));
    EXPECT_EQ(E_FAIL, CLoginQQLoginPage::FindDispId(L"GetHardInfo"));
}

TEST(QQPagePrompt, NamesTheQQAccount)
{
    // The suffix is added unless the name already ends in it, so "demo" and "demo(QQアカウント)" give
    // the same prompt. A name consisting of the suffix alone counts as a name and receives it once
    // more; an empty name gets the general prompt.
    const struct {
        const wchar_t* displayName;
        const char* prompt;
    } cases[] = {{L"", "QQアカウントをログインしてください。"},
                 {L"demo", "“demo(QQアカウント)”でログインしてください"},
                 {L"demo(QQアカウント)", "“demo(QQアカウント)”でログインしてください"},
                 {L"(QQアカウント)", "“(QQアカウント)(QQアカウント)”でログインしてください"}};
    for (const auto& c : cases)
        EXPECT_EQ(c.prompt, U(CLoginQQLoginPage::PromptFor(c.displayName))) << U(CString(c.displayName));
}

// ---- The remembered bindings page ----------------------------------------------------------------

// The demo account's folder D:\Tessaly is known to the engine; a folder of no known account is left
// out; a virtual disk is named by the id in its image's name.
const wchar_t kHistory[] = L"10001|D:\\Tessaly|f*30003|E:\\img\\{abc}.vdi|v*40004|C:\\Unknown|f";

std::vector<std::string> g_deleted;
INT_PTR g_deleteAnswer = 2;
// Stands in for the deletion dialog. On the answer 1 it also shortens the stored history to one
// entry, as a real removal would, so that the page has something different to read when it fills
// its list again.
INT_PTR RecordDelete(HWND, LPCWSTR szUserId, CZornahelper&)
{
    g_deleted.push_back(U(CString(szUserId)));
    if (g_deleteAnswer == 1)
        SetRegString(L"HistoryBindPath", L"10001|D:\\Tessaly|f");
    return g_deleteAnswer;
}

TEST_F(LoginPageTest, BindingsPageListsTheRememberedBindingsAndUsesTheOneClicked)
{
    Start("");
    SetRegString(L"HistoryBindPath", kHistory);
    SetRegString(L"LoginType", L"10001|qq|x|Demo");
    CDiskListPage page;
    page.SetDeleteDialog(RecordDelete);
    ASSERT_TRUE(page.Create(m_hFrame));
    m_frame.reset(new FakeNavigator(&Model()));
    page.SetNavigator(m_frame.get());
    page.Show(SW_SHOW);
    // The history holds three entries separated by "*", each with user id, path and kind separated
    // by "|". The third is dropped, which leaves two. The check is fatal because the lines below
    // index both.
    ASSERT_EQ(2u, page.Bindings().size());
    EXPECT_EQ("demo@example.com", U(page.Bindings()[0].strUserName));
    EXPECT_EQ("D:\\Tessaly", U(page.Bindings()[0].strPath));
    EXPECT_EQ("abc", U(page.Bindings()[1].strUserName));
    EXPECT_EQ("E:\\img\\{abc}.vdi", U(page.Bindings()[1].strPath));
    EXPECT_EQ(2, page.List().GetItemCount());

    // A click on the first row (a folder of a QQ account) logs in through the QQ page.
    CDiskListCtrl& list = page.List();
    // The move comes before the button messages because the list works with the row under the
    // mouse. The first row is user 10001, whose stored login type is "qq", hence the QQ page.
    list.SendMessage(WM_MOUSEMOVE, 0, uitest::PointParam(5, 30));
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, uitest::PointParam(5, 30));
    list.SendMessage(WM_LBUTTONUP, 0, uitest::PointParam(5, 30));
    EXPECT_EQ(std::vector<int>{LOGINPAGE_QQLOGIN}, m_frame->pages);
    EXPECT_EQ("D:\\Tessaly", U(GetRegString(L"SyncRoot", L"", FALSE)));
    EXPECT_EQ("10001", U(Model().GetUserId()));
    EXPECT_EQ("demo@example.com", U(Model().GetUserName()));

    // The delete button of the highlighted row asks; a removal fills the list again.
    { uitest::ClientPicture painted(list); }
    // Read after the painting above, when the highlighted row's delete link has its place. Two
    // pixels inside the corner, the click hits the link and not the row, which would start a
    // login.
    const POINT ptDelete = {list.m_rcLink.left + 2, list.m_rcLink.top + 2};
    // The answer 2 leaves the history alone and 1 removes an entry. The question is asked for
    // 10001 both times, and one row remains at the end.
    for (INT_PTR answer : {2, 1}) {
        g_deleteAnswer = answer;
        list.SendMessage(WM_MOUSEMOVE, 0, uitest::PointParam(ptDelete.x, ptDelete.y));
        list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, uitest::PointParam(ptDelete.x, ptDelete.y));
        list.SendMessage(WM_LBUTTONUP, 0, uitest::PointParam(ptDelete.x, ptDelete.y));
    }
    EXPECT_EQ((std::vector<std::string>{"10001", "10001"}), g_deleted);
    EXPECT_EQ(1, list.GetItemCount());
    EXPECT_EQ(std::vector<int>{LOGINPAGE_QQLOGIN}, m_frame->pages) << "no login from the delete button";

    // A new account: no sync folder, no account name.
    page.SendMessage(WM_COMMAND, MAKEWPARAM(CDiskListPage::kIdNewAccount, BN_CLICKED));
    EXPECT_EQ((std::vector<int>{LOGINPAGE_QQLOGIN, LOGINPAGE_AUTH}), m_frame->pages);
    EXPECT_EQ("", U(GetRegString(L"SyncRoot", L"", FALSE)));
    EXPECT_EQ("", U(Model().GetUserName()));
    page.DestroyWindow();
}

TEST_F(LoginPageTest, ABindingLeadsToTheLoginPageOfItsKind)
{
    // Kind and login type decide together. A folder goes straight to a login page; a virtual disk
    // is mounted first and names that page as the next one. Only the lower-case "qq" selects the
    // QQ page, since "QQ" leads to the account page. The unknown kind "x" leads to the choice of a
    // folder.
    const struct {
        const wchar_t* type;
        const wchar_t* loginType;
        std::vector<int> pages;
        int mountNext;  // 0: no mount
    } cases[] = {{L"f", L"qq", {LOGINPAGE_QQLOGIN}, 0},
                 {L"f", L"QQ", {LOGINPAGE_AUTH}, 0},
                 {L"v", L"", {}, LOGINPAGE_AUTH},
                 {L"v", L"qq", {}, LOGINPAGE_QQLOGIN},
                 {L"x", L"", {LOGINPAGE_BINDPATH}, 0}};
    Start("");
    SetRegString(L"BindEmail", L"demo@example.com");
    for (const auto& c : cases) {
        SCOPED_TRACE(U(CString(c.type)) + "/" + U(CString(c.loginType)));
        // The id 20002 is the one in the binding below, so the stored login type applies to it.
        SetRegString(L"LoginType", CString(L"20002|") + c.loginType + L"|x|Name");
        // No window is created: UseBinding works on the navigator, the model and the registry, so
        // a page object with a frame is sufficient.
        CDiskListPage page;
        m_frame.reset(new FakeNavigator(&Model()));
        page.SetNavigator(m_frame.get());
        page.UseBinding(CBindInfo{L"name", c.type, L"20002", L"D:\\Bound"});
        EXPECT_EQ(c.pages, m_frame->pages);
        ASSERT_EQ(c.mountNext ? 1u : 0u, m_frame->mounts.size());
        if (c.mountNext) {
            EXPECT_EQ("", U(m_frame->mounts[0].password));
            EXPECT_EQ(c.mountNext, m_frame->mounts[0].nextPage);
            EXPECT_EQ(LOGINPAGE_OPENVD, m_frame->mounts[0].passwordPage);
        }
        // The path and the address are placed in the model's login result for each kind, including
        // the disks whose mount has only been requested and the unknown kind.
        const LoginResult& result = *Model().GetLoginResult();
        EXPECT_EQ("D:\\Bound", U(result.Result.Login.wszBindPath));
        EXPECT_EQ("demo@example.com", U(result.Result.Login.wszEmail));
    }
}

// The deletion question: the first choice removes the account from the list at once; the second
// asks once more and stays open when the user says no.
int g_asked = 0;
int g_answer = IDCANCEL;
// Replaces the message box, which would otherwise wait for a user, and counts the questions so
// that a test can tell "not asked" from "asked and refused".
int WINAPI AnswerQuestion(HWND, LPCWSTR, LPCWSTR, UINT) { ++g_asked; return g_answer; }

// Drives the dialog once its modal loop runs: the choice, OK, then (when still open) Cancel.
UINT g_choice = 0;
void CALLBACK DriveDeleteDialog(HWND, UINT, UINT_PTR id, DWORD)
{
    // The timer may fire before the dialog exists. Returning without stopping it lets the next
    // tick try again; once the dialog is found the timer is stopped, so that the choice is made
    // once.
    HWND hDlg = ::FindWindowW(L"#32770", L"アカウント情報の削除");
    if (!hDlg) return;
    ::KillTimer(nullptr, id);
    // BM_SETCHECK does not clear the other buttons of a group as a click would, so the opposite
    // choice is unchecked by hand; otherwise both could be set when OK is handled.
    const UINT other = g_choice == CDelUserRegInfoDlg::kIdListOnly ? CDelUserRegInfoDlg::kIdWithData
                                                                   : CDelUserRegInfoDlg::kIdListOnly;
    ::SendDlgItemMessageW(hDlg, other, BM_SETCHECK, BST_UNCHECKED, 0);
    ::SendDlgItemMessageW(hDlg, g_choice, BM_SETCHECK, BST_CHECKED, 0);
    ::SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // The dialog is still open only if it asked and was refused. With the list-only choice g_asked
    // is 0, and after IDOK the dialog has ended, so neither gets a Cancel.
    if (g_asked && g_answer != IDOK) ::PostMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

TEST_F(LoginPageTest, DeletingARememberedAccountAsksBeforeItsDataGoes)
{
    // The result 1 means removed and 2 means kept, the same values that the bindings page gets
    // from its delete dialog. The second case ends through the posted Cancel.
    const struct {
        UINT choice;
        int answer;
        INT_PTR result;
        int asked;
        bool removed;
    } cases[] = {{CDelUserRegInfoDlg::kIdListOnly, IDCANCEL, 1, 0, true},
                 {CDelUserRegInfoDlg::kIdWithData, IDCANCEL, 2, 1, false},
                 {CDelUserRegInfoDlg::kIdWithData, IDOK, 1, 1, true}};
    Start("");
    for (const auto& c : cases) {
        SetRegString(L"HistoryBindPath", L"10001|D:\\Missing\\Tessaly|f");
        // The counter and the answer are globals left over from the previous case. A count still
        // at 1 would also make the timer procedure send a Cancel too early.
        g_asked = 0;
        g_answer = c.answer;
        CDelUserRegInfoDlg dlg(m_session->Gateway());
        dlg.SetMessageBox(AnswerQuestion);
        // The choice and the timer have to be ready before DoModal, which does not return until
        // the dialog closes; the timer's callback runs inside its message loop.
        g_choice = c.choice;
        ::SetTimer(nullptr, 0, 10, DriveDeleteDialog);
        EXPECT_EQ(c.result, dlg.DoModal(m_hFrame, reinterpret_cast<LPARAM>(L"10001")));
        EXPECT_EQ(c.asked, g_asked);
        // The history held this one account, so an empty value means it was removed, and after the
        // refusal it has to be there still.
        EXPECT_EQ(c.removed, GetRegString(L"HistoryBindPath", L"", FALSE).IsEmpty());
    }
}

}  // namespace
