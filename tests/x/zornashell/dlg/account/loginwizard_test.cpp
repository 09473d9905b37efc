// The login wizard and the re-login window as real windows, with page doubles in place of the
// login pages, on the engine stand-in: which page a request opens, moving between pages, the two
// message lines, how leaving the wizard answers the engine's waiting thread, what follows a
// successful login, and the re-login window's restart and cancel question.
#include "dlg/account/loginwizard.h"
#include "dlg/account/reloginsession.h"
#include "dlg/account/reloginwnd.h"

#include "dlg/mainwndmsg.h"
#include "loginmodeltest.h"
#include "modalrun.h"
#include "platform/atltest.h"
#include "skingui/gdiplusstartup.h"
#include "webviewtest.h"
#include "zorna/zorna_hlp.h"
#include "zornashell_hlp.h"

#include <map>
#include <thread>

using namespace logintest;

namespace {

// A page as the frames see it: a plain child window that records what it is asked.
class FakePage : public CLoginNavigatorPage {
public:
    FakePage(int nId, HWND hParent) : m_nId(nId)
    {
        m_hWnd = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, hParent, nullptr, nullptr, nullptr);
    }
    ~FakePage() override
    {
        if (::IsWindow(m_hWnd))
            ::DestroyWindow(m_hWnd);
    }
    BOOL Show(int nCmdShow) override { return ::ShowWindow(m_hWnd, nCmdShow); }
    HWND GetHWND() override { return m_hWnd; }
    BOOL CanClose() override { return m_bCanClose; }
    void SetErrorText(LPCWSTR szText) override
    {
        m_errors.push_back(U(CString(szText)));
        CLoginNavigatorPage::SetErrorText(szText);
    }
    bool Visible() const { return (::GetWindowLongW(m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0; }
    ILoginNavigator* Navigator() const { return m_pNavigator; }

    const int m_nId;
    HWND m_hWnd = nullptr;
    BOOL m_bCanClose = TRUE;
    std::vector<std::string> m_errors;
};

// The pages a frame made last, by id.
std::map<int, FakePage*> g_pages;

std::unique_ptr<CLoginNavigatorPage> MakeFakePage(int nId, HWND hParent)
{
    auto* pPage = new FakePage(nId, hParent);
    g_pages[nId] = pPage;
    return std::unique_ptr<CLoginNavigatorPage>(pPage);
}

bool Shown(HWND hWnd)
{
    return ::IsWindow(hWnd) && (::GetWindowLongW(hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

class WizardTest : public LoginModelTest {
protected:
    void SetUp() override { g_pages.clear(); }
    void TearDown() override
    {
        DropWizard();
        g_pages.clear();
        LoginModelTest::TearDown();
    }
    // A new engine session for the next case. The previous case's wizard goes first: it uses the
    // old session's engine, also from the pool, where its folder loader may still be asking for
    // the account's folders (the wizard's end stops the loader and waits for it).
    void Start(const std::string& members)
    {
        DropWizard();
        LoginModelTest::Start(members);
    }
    void DropWizard()
    {
        if (m_pWizard && m_pWizard->IsWindow())
            m_pWizard->DestroyWindow();
        m_pWizard.reset();
    }
    // A wizard on the session with every page of its table a double.
    CLoginWizard& NewWizard()
    {
        m_pWizard.reset(new CLoginWizard(m_session->Gateway(), m_pool));
        m_pWizard->SetPageFactory([](int nId, HWND hWizard) { return MakeFakePage(nId, hWizard); });
        m_pWizard->GetModel()->SetConnectionCheck([] { return true; });
        return *m_pWizard;
    }
    // Shows the wizard for the request and returns the page it opened on.
    int ShowFor(int nKind, LPCWSTR szLoginType)
    {
        LoginRequest* pRequest = new LoginRequest();
        pRequest->nKind = nKind;
        wcscpy_s(pRequest->szLoginType, szLoginType);
        m_pWizard->GetModel()->ResetResult();
        m_pWizard->GetModel()->SetLoginRequest(pRequest);
        delete pRequest;
        m_pWizard->Show(nullptr);
        uitest::PumpMessages();
        return m_pWizard->GetCurrentPageId();
    }

    CGdiPlusStartup m_gdiplus;
    std::unique_ptr<CLoginWizard> m_pWizard;
};

TEST_F(WizardTest, TheRequestChoosesTheStartPage)
{
    const struct {
        int kind;
        const wchar_t* loginType;
        int page;
        bool fixed;
        bool asserted;
    } cases[] = {
        {0, L"", LOGINPAGE_AUTH, false, false},      {1, L"", LOGINPAGE_DISKLIST, false, false},
        {2, L"qq", LOGINPAGE_AUTH, false, false},    {3, L"", LOGINPAGE_AUTH, true, false},
        {3, L"QQ", LOGINPAGE_QQLOGIN, true, false},  {4, L"", LOGINPAGE_OPENVD, false, false},
        {5, L"qq", LOGINPAGE_QQLOGIN, false, false}, {5, L"normal", LOGINPAGE_AUTH, false, false},
        {9, L"", LOGINPAGE_AUTH, false, true},
    };
    Start("");
    NewWizard();
    for (const auto& c : cases) {
        const size_t nFirstLine = Lines().size();
        auto asserted = [&] {
            for (const std::string& line : Lines(nFirstLine))
                if (line == "E *ASSERT*: 0")
                    return true;
            return false;
        };
        EXPECT_EQ(c.page, ShowFor(c.kind, c.loginType)) << c.kind << " " << U(CString(c.loginType));
        EXPECT_TRUE(m_pWizard->IsShown());
        // Only the start page shows.
        for (const auto& page : g_pages)
            EXPECT_EQ(page.first == c.page, page.second->Visible()) << c.kind << " page " << page.first;
        EXPECT_EQ(c.fixed, m_pWizard->GetModel()->IsAccountFixed()) << c.kind;
        EXPECT_EQ(c.asserted, asserted()) << c.kind;
        m_pWizard->DestroyWindow();
        EXPECT_FALSE(m_pWizard->IsShown());
    }
}

// The program's own pages: every id of the table has its page, a hidden child of the wizard
// until the wizard shows it.
TEST_F(WizardTest, EveryPageOfTheTableIsMade)
{
    webtest::BrowserWorld world;
    Start("");
    m_pWizard.reset(new CLoginWizard(m_session->Gateway(), m_pool));
    ShowFor(0, L"");
    for (int nId : {2, 3, 4, 5, 7, 8, 9, 10, 11, 12}) {
        CLoginNavigatorPage* pPage = m_pWizard->GetPage(nId);
        ASSERT_NE(nullptr, pPage) << nId;
        EXPECT_TRUE(::IsChild(m_pWizard->m_hWnd, pPage->GetHWND())) << nId;
        EXPECT_EQ(nId == LOGINPAGE_AUTH, Shown(pPage->GetHWND())) << nId;
    }
    m_pWizard->DestroyWindow();
    webtest::Pump();
}

// Every shown control of every page, also one a page moved onto a panel, lies inside the wizard's
// client area beside the banner, whatever the pages' dialog units come to in pixels with this
// machine's font (the wizard has the banner's fixed pixel size).
TEST_F(WizardTest, EveryPageKeepsItsControlsInsideTheWizard)
{
    webtest::BrowserWorld world;
    Start("");
    m_pWizard.reset(new CLoginWizard(m_session->Gateway(), m_pool));
    ShowFor(0, L"");
    RECT rcClient = {};
    m_pWizard->GetClientRect(&rcClient);
    struct Walk {
        HWND hWizard;
        RECT rcClient;
        int nPage;
        std::vector<std::string> outside;
    } walk = {m_pWizard->m_hWnd, rcClient, 0, {}};
    for (int nId : {2, 3, 4, 5, 7, 8, 9, 10, 11, 12}) {
        CLoginNavigatorPage* pPage = m_pWizard->GetPage(nId);
        ASSERT_NE(nullptr, pPage) << nId;
        walk.nPage = nId;
        ::EnumChildWindows(pPage->GetHWND(), [](HWND hCtrl, LPARAM lParam) -> BOOL {
            auto* pWalk = reinterpret_cast<Walk*>(lParam);
            for (HWND h = hCtrl; h != pWalk->hWizard; h = ::GetParent(h)) {
                // Hidden itself or on a hidden panel (the page itself shows later).
                const bool bHidden = !(::GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE);
                if (h == nullptr || (bHidden && ::GetParent(h) != pWalk->hWizard))
                    return TRUE;
            }
            RECT rc = {};
            ::GetWindowRect(hCtrl, &rc);
            ::MapWindowPoints(nullptr, pWalk->hWizard, reinterpret_cast<POINT*>(&rc), 2);
            const RECT& rcIn = pWalk->rcClient;
            if (rc.left < rcIn.left || rc.top < rcIn.top || rc.right > rcIn.right || rc.bottom > rcIn.bottom)
                pWalk->outside.push_back("page " + std::to_string(pWalk->nPage) + ": " +
                                         std::to_string(::GetDlgCtrlID(hCtrl)) + " at " + std::to_string(rc.left) +
                                         "," + std::to_string(rc.top) + ".." + std::to_string(rc.right) + "," +
                                         std::to_string(rc.bottom));
            return TRUE;
        }, reinterpret_cast<LPARAM>(&walk));
    }
    EXPECT_EQ(std::vector<std::string>(), walk.outside) << "client area " << rcClient.right << "x" << rcClient.bottom;
    m_pWizard->DestroyWindow();
    webtest::Pump();
}

TEST_F(WizardTest, GoToShowsOnePageAndReportsAMissingOne)
{
    Start("");
    NewWizard();
    ShowFor(0, L"");
    // The pages are made in order, each given the wizard as its navigator.
    ASSERT_EQ(10u, g_pages.size());
    for (const auto& page : g_pages)
        EXPECT_EQ(m_pWizard.get(), page.second->Navigator()) << page.first;

    FakePage* pAuth = g_pages[LOGINPAGE_AUTH];
    pAuth->m_errors.clear();
    m_pWizard->GoTo(LOGINPAGE_REGISTER);
    EXPECT_FALSE(pAuth->Visible());
    EXPECT_EQ(std::vector<std::string>{""}, pAuth->m_errors) << "the page left has its error line emptied";
    EXPECT_TRUE(g_pages[LOGINPAGE_REGISTER]->Visible());
    EXPECT_EQ(LOGINPAGE_REGISTER, m_pWizard->GetCurrentPageId());

    m_pWizard->GoTo(6);
    EXPECT_TRUE(Logged("E *ASSERT*: 0"));
    EXPECT_FALSE(g_pages[LOGINPAGE_REGISTER]->Visible()) << "the current page is hidden";
    EXPECT_EQ(LOGINPAGE_REGISTER, m_pWizard->GetCurrentPageId());
}

TEST_F(WizardTest, TheMessageLinesNeverShowTogether)
{
    Start("");
    NewWizard();
    ShowFor(0, L"");
    HWND hError = m_pWizard->Lines().ErrorLine();
    HWND hLink = m_pWizard->Lines().LinkLine();
    m_pWizard->SetErrorText(L"エラー");
    EXPECT_TRUE(Shown(hError));
    EXPECT_FALSE(Shown(hLink));
    m_pWizard->SetLinkText(L"<a>詳細</a>");
    EXPECT_FALSE(Shown(hError));
    EXPECT_TRUE(Shown(hLink));
    m_pWizard->SetErrorText(L"");
    EXPECT_TRUE(Shown(hLink)) << "an empty text hides only its own line";
    m_pWizard->SetErrorText(L"エラー");
    EXPECT_FALSE(Shown(hLink));

    // A visible line stands at the wizard's lower right corner.
    RECT rcClient = {}, rcLine = {};
    m_pWizard->GetClientRect(&rcClient);
    m_pWizard->ClientToScreen(&rcClient);
    ::GetWindowRect(hError, &rcLine);
    EXPECT_EQ(rcClient.right - 10, rcLine.right);
    EXPECT_EQ(rcClient.bottom - 60, rcLine.bottom);
}

// The engine's thread waits in RunLogin while the user works in the wizard; how the window is
// left decides what the engine receives.
TEST_F(WizardTest, TheEnginesThreadGetsTheResultOfTheWizardsEnd)
{
    const struct {
        int page;
        bool refusedFirst;
        int result;
    } cases[] = {{LOGINPAGE_FINISH, false, 1},
                 {LOGINPAGE_SELECTSYNC, false, 1},
                 {LOGINPAGE_AUTH, false, 2},
                 {LOGINPAGE_CREATEVD, true, 2}};
    for (const auto& c : cases) {
        Start("");
        CLoginWizard& wizard = NewWizard();
        MessageWindow mainWindow;
        bool bStayed = false;
        mainWindow.onMessage = [&](UINT uMsg, WPARAM, LPARAM) {
            if (uMsg != WM_MAIN_LOGIN)
                return false;
            wizard.Show(nullptr);
            wizard.GetModel()->SetUserName(L"logged-in");
            wizard.GoTo(c.page);
            if (c.refusedFirst) {
                g_pages[c.page]->m_bCanClose = FALSE;
                wizard.SendMessage(WM_CLOSE);
                bStayed = wizard.IsWindow() != FALSE;
                g_pages[c.page]->m_bCanClose = TRUE;
            }
            wizard.PostMessage(WM_CLOSE);
            return true;
        };
        LoginRequest request = {};
        LoginResult* pResult = new LoginResult();
        int nResult = 0;
        bool bDone = false;
        std::thread engine([&] {
            nResult = wizard.RunLogin(mainWindow.Handle(), &request, pResult);
            bDone = true;
        });
        EXPECT_TRUE(modalrun::PumpUntil([&] { return bDone; })) << c.page;
        engine.join();
        EXPECT_EQ(c.refusedFirst, bStayed) << c.page;
        EXPECT_FALSE(wizard.IsWindow()) << c.page;
        EXPECT_EQ(c.result, nResult) << c.page;
        EXPECT_EQ(c.result == 2 ? 1 : 0, pResult->bCancelled) << c.page;
        if (c.result == 1) {
            EXPECT_EQ("logged-in", U(pResult->Result.Login.wszUserName)) << c.page;
        }
        delete pResult;
    }
}

TEST_F(WizardTest, WhatFollowsASuccessfulLogin)
{
    SetAdminMembershipCheck([](PSID, BOOL* pbMember) {
        *pbMember = TRUE;
        return TRUE;
    });
    const struct {
        const char* name;
        const wchar_t* history;  // "HistoryBindPath"
        const char* replies;
        int page;    // the page shown after, or -1 when the wizard closed
        const char* bindType;
    } cases[] = {
        {"a remembered folder", L"10001|D:\\Sync\\|f", "", -1, "f"},
        {"nothing remembered", L"", "", LOGINPAGE_BINDPATH, ""},
        {"a disk mounted already", L"10001|Q:\\|v", R"("IsVirtualDiskMounted": {"result": 1})", -1, "v"},
        {"a disk with the user's password", L"10001|Q:\\|v",
         R"("IsVirtualDiskMounted": {"result": 0}, "MountVirtualDisk": {"hr": "0x80000016"})", LOGINPAGE_OPENVD, ""},
    };
    for (const auto& c : cases) {
        Start(std::string(R"("replies": {)") + c.replies + "}");
        SetRegString(L"HistoryBindPath", c.history);
        CLoginWizard& wizard = NewWizard();
        ShowFor(0, L"");
        wizard.GetModel()->SetLoginResult(L"", L"", L"demo@example.com", L"10001", L"tok-1", L"key-1", L"", L"", L"",
                                          L"", L"");
        g_pages[LOGINPAGE_AUTH]->Navigator()->OnLoginSucceeded();
        if (c.page < 0) {
            EXPECT_FALSE(wizard.IsWindow()) << c.name;
            EXPECT_EQ(1, wizard.GetResult()) << c.name;
        } else {
            EXPECT_TRUE(wizard.IsWindow()) << c.name;
            EXPECT_EQ(c.page, wizard.GetCurrentPageId()) << c.name;
        }
        EXPECT_EQ(c.bindType, U(wizard.GetModel()->GetLoginResult()->Result.Login.wszBindType)) << c.name;
    }
    SetAdminMembershipCheck(nullptr);
}

// ---- The re-login window ----------------------------------------------------------------------

std::vector<std::wstring> g_started;
BOOL RecordStart(LPCWSTR szProgram, LPCWSTR szCommandLine)
{
    g_started.push_back(std::wstring(szProgram) + L"|" + szCommandLine);
    return TRUE;
}
std::vector<std::wstring> g_asked;
int g_nAnswer = IDNO;
int Answer(HWND, LPCWSTR szText, LPCWSTR szCaption)
{
    g_asked.push_back(std::wstring(szCaption) + L"|" + szText);
    return g_nAnswer;
}
std::wstring g_program;
CString Program() { return g_program.c_str(); }

class ReloginWndTest : public LoginModelTest {
protected:
    void SetUp() override
    {
        g_pages.clear();
        g_started.clear();
        g_asked.clear();
        g_program = m_folder.Path() + L"velta.exe";
        ::CloseHandle(::CreateFileW(g_program.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    }
    void TearDown() override
    {
        m_pWnd.reset();
        g_pages.clear();
        LoginModelTest::TearDown();
    }
    // The window shown for the remembered account, with page doubles and the test's seams.
    void Open(int nClearLast)
    {
        SetRegString(L"UserName", L"demo@example.com");
        SetRegString(L"UserId", L"10001");
        m_pWnd.reset(new CReloginWnd(m_session->Gateway(), m_pool));
        m_pWnd->SetPageFactory(&MakeFakePage);
        m_pWnd->SetQuestion(&Answer);
        m_pWnd->SetProgramPath(&Program);
        m_pWnd->Session().SetProcessStarter(&RecordStart);
        m_pWnd->SetReloginInfo(0, nClearLast);
        m_pWnd->Show(m_owner);
        uitest::PumpMessages();
    }
    std::string EngineToken() { return U(m_session->Gateway().GetToken()); }

    CGdiPlusStartup m_gdiplus;
    testsupport::TempFolder m_folder;
    atltest::TopWindow m_owner;
    std::unique_ptr<CReloginWnd> m_pWnd;
};

TEST_F(ReloginWndTest, ASuccessfulLoginRestartsTheProgramWithTheProtectedSession)
{
    Start("");
    Open(1);
    ASSERT_TRUE(m_pWnd->IsWindow());
    ASSERT_EQ(1u, g_pages.count(LOGINPAGE_AUTH));
    EXPECT_TRUE(g_pages[LOGINPAGE_AUTH]->Visible());
    EXPECT_EQ("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", EngineToken()) << "the old session is held back";

    // The page's login: the engine holds the new session, the model its result.
    m_session->Gateway().SetToken(L"secret-token");
    m_pWnd->GetModel()->SetLoginResult(L"", L"", L"demo@example.com", L"10001", L"secret-token", L"secret-key", L"",
                                       L"", L"", L"", L"");
    g_pages[LOGINPAGE_AUTH]->Navigator()->OnLoginSucceeded();
    EXPECT_FALSE(m_pWnd->IsWindow());
    ASSERT_EQ(1u, g_started.size());
    const std::string started = U(CString(g_started[0].c_str()));
    EXPECT_EQ(0u, started.find(U(CString(g_program.c_str())) + "| -CleanLast ")) << started;
    EXPECT_EQ(std::string::npos, started.find("secret")) << started;
    EXPECT_NE(std::string::npos, started.find(" Clear")) << started;
    EXPECT_EQ("secret-token", EngineToken()) << "the new session stays with the engine";
    EXPECT_EQ(1u, CallsNamed("SetCurState").size()) << "the engine is told to exit";
}

TEST_F(ReloginWndTest, CancellingAsksWhetherToLogOut)
{
    Start("");
    Open(0);
    MSG msg;
    while (::PeekMessageW(&msg, m_owner, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
    }

    g_nAnswer = IDNO;
    m_pWnd->SendMessage(WM_COMMAND, IDCANCEL);
    ASSERT_EQ(1u, g_asked.size());
    EXPECT_EQ(U(LoadResString(146)) + "|" + U(LoadResString(148)), U(CString(g_asked[0].c_str())));
    EXPECT_TRUE(m_pWnd->IsWindow());
    EXPECT_EQ("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", EngineToken());

    // Only the account can log in here: another page is the same question.
    g_nAnswer = IDYES;
    g_pages[LOGINPAGE_AUTH]->Navigator()->GoTo(LOGINPAGE_REGISTER);
    EXPECT_EQ(2u, g_asked.size());
    EXPECT_FALSE(m_pWnd->IsWindow());
    EXPECT_EQ("tok-1", EngineToken()) << "the kept session is given back";
    ASSERT_TRUE(::PeekMessageW(&msg, m_owner, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(32777u, LOWORD(msg.wParam)) << "the program exits";
}

}  // namespace
