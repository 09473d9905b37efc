// The windows built on the embedded web page dialog: the what's-new window, the side window's
// browse panel and the check-in window, against the stand-in browser and the engine stand-in.
#include "webviewtest.h"

#include "bridge/browsepanel.h"
#include "dlg/ie/dlgcheckin.h"
#include "dlg/ie/updateballoon.h"
#include "dlg/ie/whatsnewdlg.h"
#include "enginesession.h"
#include "mainwndhlp.h"
#include "threadmanage/threadmanage.h"
#include "zorna/zorna_hlp.h"
#include "zornashell_hlp.h"

#include <gmock/gmock.h>

using namespace webtest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// This text has neither outer braces nor a trailing comma, because Start() puts the braces around
// it. A test that appends further members therefore begins its own part with ", ".
constexpr char kLoggedIn[] =
    R"("account": {"userName": "demo@example.com", "userId": "10001", "token": "tok-1", "key": "key-1",
                   "loggedIn": true})";

// A global because the opener is a plain function pointer and cannot carry the fixture. SetUp
// empties it, so addresses from one test do not show up in the next.
std::vector<std::wstring> g_opened;
void RecordOpen(LPCWSTR szUrl) { g_opened.push_back(szUrl); }

// Base for the dialog tests. A test calls Start() with the session's members before it asks for
// the gateway or the log, since m_session is empty until then. The pages are then registered, the
// dialog is opened and messages are pumped until the page double has acted.
class WebDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_opened.clear();
        SetWebAddressOpener(&RecordOpen);
        m_pool.Init(2);
    }
    void TearDown() override
    {
        // RecordOpen is taken out again, so that code running after this fixture does not write
        // into g_opened.
        SetWebAddressOpener(nullptr);
        m_pool.TerminateAll();
    }
    void Start(const std::string& members)
    {
        m_session.reset();  // one engine session at a time
        // The old session is already gone at this point. With this reset alone, the new session
        // would be built while the old one still existed, because the argument is evaluated before
        // the old object is deleted.
        m_session.reset(new EngineSession("{" + members + "}"));
        ASSERT_EQ(S_OK, m_session->Bind());
    }
    size_t Logged(const std::string& fragment) const { return CountLines(m_session->Log(), fragment); }
    // A hidden owner for the dialogs.
    HWND Owner()
    {
        // Made on the first call and reused after that. Without WS_VISIBLE the window never shows,
        // yet it is a real window that a dialog can have as its owner.
        if (!m_owner) m_owner = ::CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        return m_owner;
    }

    // Members are destroyed in reverse order: pool, browser world, session, then the user key
    // override. The dialogs that derived fixtures hold as members go before all of these, so the
    // session they got their gateway from still exists while they are torn down.
    testsupport::UserKeyOverride m_user;
    std::unique_ptr<EngineSession> m_session;
    BrowserWorld m_world;
    CThreadManage m_pool;
    HWND m_owner = nullptr;
};

// ---- What's new ----

TEST_F(WebDialogTest, WhatsNewShowsTheOfflinePageBesideTheProgramWhenTheOnlineOneFails)
{
    // No members at all, so the session is built from "{}" and has no account.
    Start("");
    const std::wstring offline = std::wstring(GetExeDir()) + L"res\\whatsnew\\offline\\index.html";
    // Only the offline address gets a page. The online address has none, so its navigation fails,
    // and that failure is what brings up the fallback.
    auto page = AddPage(offline);
    // E_UNEXPECTED stands for "the load action has not run yet". The wait below ends as soon as
    // the call stores another result.
    HRESULT hrExternal = E_UNEXPECTED;
    page->OnLoaded([&](webstandin::CPageContext& ctx) { hrExternal = ctx.CallExternal(L"anything", {}); });

    CWhatsNewDlg dlg;
    ASSERT_TRUE(dlg.Create(::GetDesktopWindow()));
    ASSERT_TRUE(PumpUntil([&] { return hrExternal != E_UNEXPECTED; }));
    const std::wstring online = (LPCWSTR)CWhatsNewDlg::OnlinePageUrl();
    EXPECT_EQ(L"https://download.tessaly.example/install/install_tessaly.htm", online);
    EXPECT_THAT(webstandin::Navigations(), ElementsAre(online, offline));
    EXPECT_EQ(1u, Logged("OnNavigateError(): StasusCode:"));
    EXPECT_EQ(E_FAIL, hrExternal);  // its pages cannot call the program
    WCHAR szTitle[64] = {};
    dlg.GetWindowText(szTitle, 64);
    EXPECT_STREQ(L"オンラインストレージ Tessaly", szTitle);

    // Closed and opened again: the online page is asked for again.
    dlg.SendMessage(WM_CLOSE);
    EXPECT_FALSE(dlg.IsWindow());
    ASSERT_TRUE(dlg.Create(::GetDesktopWindow()));
    // Each opening makes two navigations, online and then offline. Four entries therefore mean the
    // second round is complete, and index 2 is its online request.
    ASSERT_TRUE(PumpUntil([] { return webstandin::Navigations().size() == 4; }));
    EXPECT_EQ(online, webstandin::Navigations()[2]);
    dlg.SendMessage(WM_CLOSE);
}

// ---- Browse panel ----

struct UserInfoCase {
    const char* account;
    std::wstring expected;  // with %VERSION% and %WEBTOKEN% filled in
};

// The whole text is compared, so a changed member order fails as much as a changed value. In the
// second case the account still has a user name but is not logged in: user, token, key and userId
// must then be empty, while the client name, version and web token are still given.
TEST_F(WebDialogTest, BrowsePanelGivesTheUserInformationInItsMemberOrder)
{
    const UserInfoCase cases[] = {
        {kLoggedIn, L"{\"user\":\"demo@example.com\",\"token\":\"tok-1\",\"key\":\"key-1\",\"userId\":\"10001\","
                    L"\"clientName\":\"velta\",\"clientVersion\":\"%VERSION%\",\"webToken\":\"%WEBTOKEN%\"}"},
        {R"("account": {"userName": "demo@example.com", "loggedIn": false})",
         L"{\"user\":\"\",\"token\":\"\",\"key\":\"\",\"userId\":\"\",\"clientName\":\"velta\","
         L"\"clientVersion\":\"%VERSION%\",\"webToken\":\"%WEBTOKEN%\"}"},
    };
    for (const UserInfoCase& c : cases) {
        Start(c.account);
        const std::wstring url = L"https://www.tessaly.example/bridge/index.html";
        auto page = AddPage(url);
        CComVariant result;
        HRESULT hr = E_UNEXPECTED;
        // The two arguments have no meaning for GetUserInfo. They are passed to show that extra
        // arguments neither fail the call nor change its answer.
        page->OnLoaded([&](webstandin::CPageContext& ctx) {
            hr = ctx.CallExternal(L"GetUserInfo", {L"any", L"arguments"}, &result);
        });
        // The panel lives inside the loop body, so it is gone before the next round's Start()
        // replaces the session whose gateway it was given.
        CBrowsePanel panel;
        panel.SetGateway(m_session->Gateway());
        panel.SetPage(url.c_str());
        ASSERT_TRUE(panel.Create(Owner()));
        ASSERT_TRUE(PumpUntil([&] { return hr != E_UNEXPECTED; }));
        EXPECT_EQ(S_OK, hr);
        std::wstring expected = c.expected;
        // Version and web token are read at run time, because the expected text cannot hold fixed
        // values for them. The web token has to come from this round's session.
        const std::wstring version = (LPCWSTR)GetClientVersion();
        const std::wstring webToken = (LPCWSTR)m_session->Gateway().GetToken();
        // 9 and 10 are the lengths of the two placeholders, percent signs included. Each
        // placeholder must occur in the expected text, otherwise find() returns npos and replace()
        // throws.
        expected.replace(expected.find(L"%VERSION%"), 9, version);
        expected.replace(expected.find(L"%WEBTOKEN%"), 10, webToken);
        // A fatal check, because the next line reads bstrVal, which means something only for
        // VT_BSTR.
        ASSERT_EQ(VT_BSTR, result.vt);
        EXPECT_EQ(testsupport::Utf8(expected), testsupport::Utf8(result.bstrVal));
        panel.DestroyWindow();
        // The next round registers a new page double for the same address, so the old one is
        // removed first.
        webstandin::ClearPages();
    }
}

// The page asks for six new windows. Each request is cancelled in the browser control, but only
// the http and https targets go on to the opener. File addresses, local paths, script and mail
// addresses are dropped without being opened.
TEST_F(WebDialogTest, ANewWindowOpensOnlyWebAddressesInTheUsersBrowser)
{
    Start(kLoggedIn);
    const std::wstring url = L"https://www.tessaly.example/bridge/index.html";
    auto page = AddPage(url);
    // Holds one answer per target in the order of the list. A size of 6 also tells the wait below
    // that the load action has been through them all.
    std::vector<BOOL> cancelled;
    page->OnLoaded([&](webstandin::CPageContext& ctx) {
        for (LPCWSTR target : {L"https://www.tessaly.example/news?id=1", L"http://example.test/",
                               L"file:///C:/Windows/system32/calc.exe", L"C:\\Windows\\notepad.exe",
                               L"javascript:alert(1)", L"mailto:someone@example.test"})
            cancelled.push_back(ctx.OpenNewWindow(target));
    });
    CBrowsePanel panel;
    panel.SetGateway(m_session->Gateway());
    panel.SetPage(url.c_str());
    ASSERT_TRUE(panel.Create(Owner()));
    ASSERT_TRUE(PumpUntil([&] { return cancelled.size() == 6; }));
    EXPECT_THAT(cancelled, ElementsAre(TRUE, TRUE, TRUE, TRUE, TRUE, TRUE));  // never the browser's own window
    EXPECT_THAT(g_opened, ElementsAre(L"https://www.tessaly.example/news?id=1", L"http://example.test/"));
    panel.DestroyWindow();
}

// ---- Check-in ----

class CheckinTest : public WebDialogTest {
protected:
    void SetUp() override
    {
        WebDialogTest::SetUp();
        // The install folder holds the default check-in page.
        SetRegString(L"BinPath", m_bin.Path().substr(0, m_bin.Path().size() - 1).c_str());
        ::CreateDirectoryW((m_bin / L"res").c_str(), nullptr);
        ::CreateDirectoryW((m_bin / L"res\\web").c_str(), nullptr);
        ::CreateDirectoryW((m_bin / L"res\\web\\default").c_str(), nullptr);
        ::CloseHandle(::CreateFileW((m_bin / L"res\\web\\default\\index.html").c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, 0, nullptr));
        // A known value is put in place, so that the success test can tell that the check-in
        // changed it.
        SetRegString(L"CheckinPeriod", L"20121212");
        // Asked for after BinPath and the page file are in place, so that the page double is
        // registered for the path that results from them.
        m_page = AddPage((LPCWSTR)CDlgCheckin::DefaultPagePath());
        // Registered without an action: the call is recorded for ScriptCalls() and does nothing
        // else.
        m_page->AddFunction(L"setcheckin");
        // Plays a user who confirms as soon as the missions arrive. onconfirm is called from
        // inside the script call and ends the dialog, so the tests that get this far need no
        // WM_CLOSE. The context comes from the load action in Run().
        m_page->AddFunction(L"setmission", [this](const std::vector<std::wstring>&, VARIANT*) {
            if (m_pContext) m_hrConfirm = m_pContext->CallExternal(L"onconfirm", {});
            return S_OK;
        });
    }
    // Runs the dialog; the page's load action gets the context first.
    INT_PTR Run(std::function<void(webstandin::CPageContext&)> onLoaded)
    {
        m_page->OnLoaded([this, onLoaded](webstandin::CPageContext& ctx) {
            // Stored before onLoaded runs, since setmission may need it once a request has been
            // started from there.
            m_pContext = &ctx;
            onLoaded(ctx);
        });
        m_dlg.SetServices(m_session->Gateway(), m_pool);
        // A dialog that the page never closes is closed after a while, so the test cannot hang.
        s_pDlg = &m_dlg;
        // With a null window the system ignores the given id and returns a new one, which
        // KillTimer needs. The modal loop of DoModal dispatches the timer message, so the callback
        // also runs while the test is blocked in there.
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 20000, &CloseLeftOpen);
        const INT_PTR result = m_dlg.DoModal(Owner());
        ::KillTimer(nullptr, timer);
        s_pDlg = nullptr;
        m_pContext = nullptr;
        // 1 follows a confirmed successful check-in and 2 a confirmed failed one. A plain WM_CLOSE
        // also gives 1, so a test that has to tell these apart looks at the script calls as well.
        return result;
    }
    // Builds the session's members: the logged-in account and a "web" list with the sign reply
    // first and the mission reply second. Without a second argument the mission request is
    // answered with "mission-list", the text that setmission later receives.
    std::string WebReplies(const std::string& sign, const std::string& mission = R"({"url": "/taskr/queryTaskDetail/", "reply": "mission-list"})")
    {
        return std::string(kLoggedIn) + R"(, "web": [)" + sign + ", " + mission + "]";
    }

    // A timer callback has to be a plain function, which is why the dialog is reached through the
    // static s_pDlg. The message is posted, not sent, so the dialog closes from its own loop after
    // this callback has returned.
    static void CALLBACK CloseLeftOpen(HWND, UINT, UINT_PTR, DWORD)
    {
        if (s_pDlg && s_pDlg->IsWindow()) s_pDlg->PostMessage(WM_CLOSE);
    }

    testsupport::TempFolder m_bin;
    std::shared_ptr<webstandin::CPageDouble> m_page;
    webstandin::CPageContext* m_pContext = nullptr;
    HRESULT m_hrConfirm = E_UNEXPECTED;
    CDlgCheckin m_dlg;
    static CDlgCheckin* s_pDlg;
};
CDlgCheckin* CheckinTest::s_pDlg = nullptr;

// onsetresult answers S_OK at once and the results come later as script calls. The reply's
// increase 5 and rewardsize 100 reach the page joined as "5:100". Then the missions follow,
// setmission confirms, and DoModal returns 1.
TEST_F(CheckinTest, ASuccessfulCheckinHandsTheResultThenTheMissionsAndConfirmsWithOne)
{
    Start(WebReplies(R"({"url": "/tpoints/submit/sign/", "reply": "{\"state\": \"1\", \"increase\": \"5\", \"rewardsize\": \"100\"}"})"));
    HRESULT hrStart = E_UNEXPECTED;
    EXPECT_EQ(1, Run([&](webstandin::CPageContext& ctx) { hrStart = ctx.CallExternal(L"onsetresult", {}); }));
    EXPECT_EQ(S_OK, hrStart);
    EXPECT_THAT(m_page->ScriptCalls(), ElementsAre(L"setcheckin(5:100)", L"setmission(mission-list)"));
    EXPECT_EQ(1, m_hrConfirm);  // onconfirm answers the success as its result
    EXPECT_EQ(1, m_dlg.GetResultValue());
    // The expected text is empty: neither the 20121212 written in SetUp nor the "unset" passed
    // here.
    EXPECT_EQ(L"", std::wstring(GetRegString(L"CheckinPeriod", L"unset", FALSE)));
}

// The failed sign request does not stop the sequence: the page gets "error" in place of the
// numbers, and the missions are still fetched and handed over. onconfirm then answers 0, and the
// dialog ends with 2.
TEST_F(CheckinTest, AFailedCheckinHandsErrorAndConfirmsWithTwo)
{
    Start(WebReplies(R"({"url": "/tpoints/submit/sign/", "hr": "E_FAIL"})"));
    EXPECT_EQ(2, Run([&](webstandin::CPageContext& ctx) { ctx.CallExternal(L"onsetresult", {}); }));
    EXPECT_THAT(m_page->ScriptCalls(), ElementsAre(L"setcheckin(error)", L"setmission(mission-list)"));
    EXPECT_EQ(0, m_hrConfirm);
}

TEST_F(CheckinTest, ASecondRequestWhileOneRunsIsRefusedAndClosingAbortsTheRequest)
{
    // untilCancelled keeps the sign request open, so the second onsetresult is certain to meet a
    // running one. The reply would count as a success, so a setcheckin call after closing would
    // show up in the list.
    Start(WebReplies(R"({"url": "/tpoints/submit/sign/", "untilCancelled": true, "reply": "{\"state\": \"1\"}"})"));
    HRESULT hrFirst = E_UNEXPECTED, hrSecond = E_UNEXPECTED;
    EXPECT_EQ(1, Run([&](webstandin::CPageContext& ctx) {
        hrFirst = ctx.CallExternal(L"onsetresult", {});
        hrSecond = ctx.CallExternal(L"onsetresult", {});
        // Posted, so that the load action returns to the page before the dialog starts to close.
        s_pDlg->PostMessage(WM_CLOSE);
    }));
    EXPECT_EQ(S_OK, hrFirst);
    EXPECT_EQ(E_FAIL, hrSecond);
    // Handles what is still queued after the dialog has ended. A late result would reach the page
    // here and be seen by the next check.
    Pump();
    EXPECT_THAT(m_page->ScriptCalls(), IsEmpty());  // nothing reaches the page after closing
    size_t nAborted = 0;
    for (const Json::Value& call : m_session->Calls("adapter"))
        if (call["name"] == "HttpRequest" && call["hr"] != "S_OK") ++nAborted;
    EXPECT_EQ(1u, nAborted);
}

// Without its argument getjmpurl still answers S_OK but leaves the result empty, so the caller has
// to look at the result and not at the return value. With "mission" the argument turns up as acmod
// in the link.
TEST_F(CheckinTest, TheSignedLinkGoesOverHttpsAndNeedsItsArgument)
{
    Start(kLoggedIn);
    CComVariant none, link;
    HRESULT hrNone = E_UNEXPECTED;
    Run([&](webstandin::CPageContext& ctx) {
        hrNone = ctx.CallExternal(L"getjmpurl", {}, &none);
        ctx.CallExternal(L"getjmpurl", {L"mission"}, &link);
        s_pDlg->PostMessage(WM_CLOSE);
    });
    EXPECT_EQ(S_OK, hrNone);
    EXPECT_EQ(VT_EMPTY, none.vt);
    ASSERT_EQ(VT_BSTR, link.vt);
    const std::wstring strLink = link.bstrVal;
    const std::wstring strBase = L"https://www.tessaly.example/api.php?ac=client&op=clientsso&acmod=mission&t=";
    // Only the part up to "t=" is compared; what follows it is left open.
    EXPECT_EQ(strBase, strLink.substr(0, strBase.size()));
}

}  // namespace

// ---- Update balloon ----

namespace {

const wchar_t kUpdatePage[] = L"https://www.tessaly.example/update/index.html";

class UpdateBalloonTest : public WebDialogTest {
protected:
    void SetUp() override
    {
        WebDialogTest::SetUp();
        m_page = AddPage(kUpdatePage);
        // The page double records calls only for functions it has, so the three that the balloon
        // calls are added here.
        for (LPCWSTR fn : {L"showSetupProgress", L"complete", L"showError"}) m_page->AddFunction(fn);
    }
    // Opens the balloon; the page's load action runs with the context.
    void Open(std::function<void(webstandin::CPageContext&)> onLoaded)
    {
        m_page->OnLoaded([this, onLoaded](webstandin::CPageContext& ctx) {
            // Kept after the load action, so that Click() also works later, from the body of a
            // test.
            m_pContext = &ctx;
            onLoaded(ctx);
        });
        m_balloon.SetGateway(m_session->Gateway());
        // Taken over at this moment, so a test that wants another delay sets m_nFinishDelay before
        // it calls Open().
        m_balloon.SetFinishDelay(m_nFinishDelay);
        ASSERT_TRUE(m_balloon.Create(::GetDesktopWindow(), kUpdatePage));
    }
    // Acts as the page's own call to the program. Before the page has loaded there is no context,
    // and the answer is E_UNEXPECTED.
    HRESULT Click(LPCWSTR szType, LPCWSTR szContent = L"")
    {
        return m_pContext ? m_pContext->CallExternal(L"ClickNotify", {szType, szContent}) : E_UNEXPECTED;
    }
    size_t EngineCalls(const char* name) const
    {
        size_t n = 0;
        for (const Json::Value& call : m_session->Calls("adapter"))
            if (call["name"] == name) ++n;
        return n;
    }

    std::shared_ptr<webstandin::CPageDouble> m_page;
    webstandin::CPageContext* m_pContext = nullptr;
    CUpdateBalloon m_balloon;
    // Short, so that the balloon soon finishes by itself after the download.
    UINT m_nFinishDelay = 50;
};

// The engine reports 1048576 as the total and 524288.7 as done. The page gets them the other way
// round and without the fraction, as (524288,1048576). The end of the download is shown as
// (100,100), followed by complete(). After the finish delay the update is finished once and the
// window closes.
TEST_F(UpdateBalloonTest, TheDownloadDrivesTheProgressThenCompletesAndFinishesTheUpdate)
{
    Start(std::string(kLoggedIn) + R"(, "replies": {"DownloadUpdate": {"progress": [[1048576.0, 524288.7]]}})");
    HRESULT hrFirst = E_UNEXPECTED, hrSecond = E_UNEXPECTED;
    Open([&](webstandin::CPageContext&) {
        hrFirst = Click(L"CommandOK");
        // The other spelling also shows that the type is compared without case.
        hrSecond = Click(L"commandok");  // a second accept starts nothing
    });
    ASSERT_TRUE(PumpUntil([&] { return !m_balloon.IsWindow(); }));
    EXPECT_EQ(S_OK, hrFirst);
    EXPECT_EQ(S_OK, hrSecond);
    EXPECT_THAT(m_page->ScriptCalls(),
                ElementsAre(L"showSetupProgress(524288,1048576)", L"showSetupProgress(100,100)", L"complete()"));
    EXPECT_EQ(1u, EngineCalls("DownloadUpdate"));
    EXPECT_EQ(1u, EngineCalls("FinishUpdate"));
}

TEST_F(UpdateBalloonTest, UpdateFinishedByThePageFinishesOnceAndCloses)
{
    Start(kLoggedIn);
    m_nFinishDelay = 60000;  // the timer does not come first
    Open([&](webstandin::CPageContext&) { Click(L"commandok"); });
    ASSERT_TRUE(PumpUntil([&] { return m_page->ScriptCalls().size() == 2; }));
    EXPECT_EQ(S_OK, Click(L"updatefin"));
    ASSERT_TRUE(PumpUntil([&] { return !m_balloon.IsWindow(); }));
    // The condition is never met, so this pumps for its full waiting time and a second
    // FinishUpdate would have time to appear. The result is ignored on purpose.
    PumpUntil([] { return false; });
    EXPECT_EQ(1u, EngineCalls("FinishUpdate"));
}

TEST_F(UpdateBalloonTest, AFailedDownloadShowsTheNetworkErrorExceptWhenNoUpdateIsNeeded)
{
    // One balloon object serves both rounds, so each round closes its window before the next
    // Open(). The second code is the one that means no update is needed, and it must leave the
    // page without any call.
    for (const char* hr : {"E_FAIL", "0x80041017"}) {
        Start(std::string(kLoggedIn) + R"(, "replies": {"DownloadUpdate": {"hr": ")" + hr + R"("}})");
        // A new page double gives the round an empty call list. The second round also needs it
        // because ClearPages() has removed the earlier one.
        m_page = AddPage(kUpdatePage);
        for (LPCWSTR fn : {L"showSetupProgress", L"complete", L"showError"}) m_page->AddFunction(fn);
        Open([&](webstandin::CPageContext&) { Click(L"commandok"); });
        ASSERT_TRUE(PumpUntil([&] { return EngineCalls("DownloadUpdate") == 1; })) << hr;
        PumpUntil([] { return false; });
        if (std::string(hr) == "E_FAIL") {
            EXPECT_THAT(m_page->ScriptCalls(), ElementsAre(L"showError(ネットワークエラー)"));
        } else {
            EXPECT_THAT(m_page->ScriptCalls(), IsEmpty());
        }
        EXPECT_TRUE(m_balloon.IsWindow()) << hr;  // the balloon stays
        m_balloon.Close();
        webstandin::ClearPages();
    }
}

TEST_F(UpdateBalloonTest, ClosingDuringTheDownloadStopsItAndNothingReachesThePageAfterwards)
{
    Start(std::string(kLoggedIn) + R"(, "replies": {"DownloadUpdate": {"untilCancelled": true}})");
    Open([&](webstandin::CPageContext&) { Click(L"commandok"); });
    // Closing earlier could come before the download had begun. Once a script call has arrived,
    // the download is known to be running.
    ASSERT_TRUE(PumpUntil([&] { return !m_page->ScriptCalls().empty(); }));  // progress arrives
    EXPECT_EQ(S_OK, Click(L"windowclose"));
    ASSERT_TRUE(PumpUntil([&] { return !m_balloon.IsWindow(); }));
    const size_t nCalls = m_page->ScriptCalls().size();
    PumpUntil([] { return false; });
    EXPECT_EQ(nCalls, m_page->ScriptCalls().size());
    // A fatal check for exactly one call; without it, the loop below could pass without having
    // compared anything.
    ASSERT_EQ(1u, EngineCalls("DownloadUpdate"));
    for (const Json::Value& call : m_session->Calls("adapter")) {
        if (call["name"] == "DownloadUpdate") {
            EXPECT_EQ("0x80004004", call["hr"].asString());  // E_ABORT
        }
    }
    EXPECT_EQ(0u, EngineCalls("FinishUpdate"));
}

TEST_F(UpdateBalloonTest, APageTheOriginCheckRefusesEndsTheBalloonAndTheNextOfferIsTaken)
{
    Start(kLoggedIn);
    // Plain http: the page loads, but its calls never reach the program, so it cannot give a size.
    const wchar_t kRefused[] = L"http://www.tessaly.example/update/index.html";
    auto refused = AddPage(kRefused);
    // Starts as a success, so the check below holds only if the call really was refused. For that
    // reason bLoaded, and not this value, tells that the load action has run.
    HRESULT hrSize = S_OK;
    bool bLoaded = false;
    refused->OnLoaded([&](webstandin::CPageContext& ctx) {
        hrSize = ctx.CallExternal(L"ClickNotify", {L"adjustcontainer", L"320:180"});
        bLoaded = true;
    });
    m_balloon.SetGateway(m_session->Gateway());
    // A page has this long to give its size through adjustcontainer. The refused page's call does
    // not count, so the balloon closes itself.
    m_balloon.SetPageTimeout(50);
    ASSERT_TRUE(m_balloon.Create(::GetDesktopWindow(), kRefused));
    ASSERT_TRUE(PumpUntil([&] { return bLoaded; }));
    EXPECT_TRUE(FAILED(hrSize));
    EXPECT_TRUE(PumpUntil([&] { return !m_balloon.IsWindow(); })) << "the page time-out ends the balloon";

    // The next offer opens; a page that gives its size in time keeps it.
    bool bSized = false;
    // Raised before the same balloon object is opened again, so the window that is still there at
    // the end does not depend on how fast the page answers.
    m_balloon.SetPageTimeout(60000);
    Open([&](webstandin::CPageContext&) { bSized = Click(L"adjustcontainer", L"320:180") == S_OK; });
    ASSERT_TRUE(PumpUntil([&] { return bSized; }));
    PumpUntil([] { return false; });
    EXPECT_TRUE(m_balloon.IsWindow());
    m_balloon.Close();
}

// The place follows from size and taskbar: left is the screen width minus 320 and a gap of 12, top
// is the screen height minus 180, a gap of 2 and the taskbar's 30. On a 1024 by 768 screen that
// gives 692 and 556.
TEST_F(UpdateBalloonTest, ThePageSizesAndPlacesTheBalloonAboveTheTaskbar)
{
    Start(kLoggedIn);
    // A taskbar 30 pixels high along the bottom of the screen.
    const int cxScreen = ::GetSystemMetrics(SM_CXSCREEN), cyScreen = ::GetSystemMetrics(SM_CYSCREEN);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = ::DefWindowProcW;
    // The class name of the Windows taskbar, so a search by class finds this window.
    wc.lpszClassName = L"Shell_TrayWnd";
    ::RegisterClassW(&wc);
    HWND hTaskbar = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"Shell_TrayWnd", L"", WS_POPUP, 0, cyScreen - 30, cxScreen,
                                      30, nullptr, nullptr, nullptr, nullptr);
    struct Case {
        LPCWSTR content;
        HRESULT hr;
        SIZE size;
    };
    // The order of the rows matters. A refused text leaves the balloon as it was, so rows two and
    // three expect the 320 by 180 set by the first. In the last row both parts are present but are
    // not numbers; they count as 0, and the call still succeeds.
    const Case cases[] = {
        {L"320:180", S_OK, {320, 180}},
        {L"320:", E_FAIL, {320, 180}},
        {L"320:180:1", E_FAIL, {320, 180}},
        {L"wide:high", S_OK, {0, 0}},
    };
    bool bLoaded = false;
    Open([&](webstandin::CPageContext&) { bLoaded = true; });
    // Click() needs the context, which exists only once the page has loaded.
    ASSERT_TRUE(PumpUntil([&] { return bLoaded; }));
    for (const Case& c : cases) {
        EXPECT_EQ(c.hr, Click(L"adjustcontainer", c.content)) << testsupport::Utf8(c.content);
        RECT rc = {};
        m_balloon.GetWindowRect(&rc);
        EXPECT_EQ(c.size.cx, rc.right - rc.left) << testsupport::Utf8(c.content);
        EXPECT_EQ(c.size.cy, rc.bottom - rc.top) << testsupport::Utf8(c.content);
        if (c.size.cx == 320) {
            EXPECT_EQ(cxScreen - 332, rc.left);
            EXPECT_EQ(cyScreen - 182 - 30, rc.top);
            // GetWindowRgn copies into a region that must already exist, hence the empty one. It
            // answers COMPLEXREGION when the shape is more than a single rectangle. The copy
            // belongs to the test, which deletes it.
            HRGN hRgn = ::CreateRectRgn(0, 0, 0, 0);
            EXPECT_EQ(COMPLEXREGION, ::GetWindowRgn(m_balloon, hRgn));  // rounded corners
            ::DeleteObject(hRgn);
        }
    }
    ::DestroyWindow(hTaskbar);
    m_balloon.Close();
}

}  // namespace
