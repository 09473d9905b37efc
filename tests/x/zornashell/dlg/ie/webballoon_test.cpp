// The web balloon (balloon type 2) against the stand-in browser: the page's size, its commands
// and the request's context.
#include "webviewtest.h"

#include "balloon/balloonmanager.h"
#include "dlg/ie/webballoondlg.h"
#include "dlg/mainwndmsg.h"

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

using namespace webtest;
using ::testing::ElementsAre;

namespace {

// A context that records what it is answered.
class CRecordingContext : public CBalloonContext {
public:
    CRecordingContext() : CBalloonContext(nullptr, nullptr) {}
    int OnResult(int nResult, WPARAM wParam, LPARAM lParam) override
    {
        std::wstring text = std::to_wstring(nResult);
        if (wParam) text += L" " + std::wstring(reinterpret_cast<LPCWSTR>(wParam));
        if (lParam) text += L" " + std::wstring(reinterpret_cast<LPCWSTR>(lParam));
        m_results.push_back(text);
        return 0;
    }
    int OnPageCommand(LPCWSTR szCommand, LPCWSTR szContent) override
    {
        m_results.push_back(L"command " + std::wstring(szCommand) + L" " + szContent);
        return 0;
    }
    std::vector<std::wstring> m_results;
};

class WebBalloonTest : public WebViewTest {
protected:
    // Shows the balloon for the page; the page's load action runs with the context.
    void Show(LPCWSTR szParams, int nShowingTime, std::function<void(webstandin::CPageContext&)> onLoaded)
    {
        m_page = AddPage(kOurPage);
        m_page->OnLoaded([this, onLoaded](webstandin::CPageContext& ctx) {
            m_pContext = &ctx;
            onLoaded(ctx);
        });
        m_balloon.SetPageOrigins(TestOrigins());
        ASSERT_TRUE(m_balloon.Show(nullptr, BST_WEB, L"title", kOurPage, szParams, nullptr, nShowingTime, &m_context));
    }
    HRESULT Click(LPCWSTR szType, LPCWSTR szContent = L"")
    {
        return m_pContext ? m_pContext->CallExternal(L"ClickNotify", {szType, szContent}) : E_UNEXPECTED;
    }

    std::shared_ptr<webstandin::CPageDouble> m_page;
    webstandin::CPageContext* m_pContext = nullptr;
    CRecordingContext m_context;
    CBalloonAdaptor<CWebBalloonDlg> m_balloon;
};

TEST_F(WebBalloonTest, ThePageEndsTheBalloonWithItsChoice)
{
    struct Case {
        LPCWSTR command;
        LPCWSTR result;
    };
    for (const Case& c : {Case{L"commandok", L"1"}, Case{L"commandcancel", L"2"}, Case{L"WINDOWCLOSE", L"8"}}) {
        m_context.m_results.clear();
        HRESULT hr = E_UNEXPECTED;
        Show(L"", 0, [&](webstandin::CPageContext&) { hr = Click(c.command); });
        ASSERT_TRUE(PumpUntil([&] { return !m_balloon.IsWindow(); })) << testsupport::Utf8(c.command);
        EXPECT_EQ(S_OK, hr);
        EXPECT_THAT(m_context.m_results, ElementsAre(c.result));
        m_balloon.SetContext(nullptr);
    }
}

TEST_F(WebBalloonTest, ThePageSizeShowsTheBalloonAndUnknownCommandsGoToTheContext)
{
    bool bLoaded = false;
    Show(L"a=1&b=2", 0, [&](webstandin::CPageContext&) { bLoaded = true; });
    ASSERT_TRUE(PumpUntil([&] { return bLoaded; }));
    EXPECT_FALSE(m_balloon.IsVisible());  // hidden until the page gives its size
    EXPECT_EQ(S_OK, Click(L"adjustcontainer", L"320:180"));
    EXPECT_TRUE(m_balloon.IsVisible());
    EXPECT_EQ(180, m_balloon.GetHeight());

    CComVariant params, other;
    EXPECT_EQ(S_OK, m_pContext->CallExternal(L"GetNormalData", {L"GetBubbleParams"}, &params));
    EXPECT_STREQ(L"a=1&b=2", params.bstrVal);
    EXPECT_EQ(S_OK, m_pContext->CallExternal(L"GetNormalData", {L"other"}, &other));
    EXPECT_EQ(VT_EMPTY, other.vt);
    EXPECT_EQ(E_FAIL, m_pContext->CallExternal(L"GetNormalData", {}));

    EXPECT_EQ(S_OK, Click(L"Subscribe", L"plan-2"));
    EXPECT_THAT(m_context.m_results, ElementsAre(L"command subscribe plan-2"));
    EXPECT_TRUE(m_balloon.IsWindow());  // the balloon stays
    m_balloon.Close();
    EXPECT_THAT(m_context.m_results, ElementsAre(L"command subscribe plan-2", L"8"));
}

TEST_F(WebBalloonTest, APageThatNeverGivesItsSizeEndsTheBalloonUnseenAfterTheTimeOut)
{
    bool bLoaded = false;
    m_balloon.SetPageTimeout(50);
    Show(L"", 0, [&](webstandin::CPageContext&) { bLoaded = true; });
    ASSERT_TRUE(PumpUntil([&] { return bLoaded; }));
    bool bSeen = false;
    EXPECT_TRUE(PumpUntil([&] {
        bSeen = bSeen || m_balloon.IsVisible();
        return !m_balloon.IsWindow();
    }));
    EXPECT_FALSE(bSeen) << "never shown at 1 x 1 pixels";
    EXPECT_THAT(m_context.m_results, ElementsAre(L"8"));
}

TEST_F(WebBalloonTest, APageThatCannotBeLoadedEndsTheBalloonWithZero)
{
    m_balloon.SetPageOrigins(TestOrigins());
    ASSERT_TRUE(m_balloon.Show(nullptr, BST_WEB, L"", L"https://www.tessaly.example/gone", L"", nullptr, 0, &m_context));
    ASSERT_TRUE(PumpUntil([&] { return !m_balloon.IsWindow(); }));
    EXPECT_THAT(m_context.m_results, ElementsAre(L"0"));
}

// ---- Through the balloon manager, with a requester that waits for the answer ----

// The main window's part for the manager: the requests posted to it.
class CNotifyWindow : public ATL::CWindowImpl<CNotifyWindow, ATL::CWindow, ATL::CWinTraits<WS_POPUP>> {
public:
    BEGIN_MSG_MAP(CNotifyWindow)
        MESSAGE_HANDLER(WM_MAIN_SHOWBALLOON, OnShowBalloon)
    END_MSG_MAP()
    CBalloonManager* m_pManager = nullptr;

private:
    LRESULT OnShowBalloon(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        return m_pManager->OnBalloonRequest(uMsg, wParam, lParam);
    }
};

// A worker that asks for a web balloon and waits for its answer. One still waiting when the test
// ends has failed already; it is left to the end of the process rather than joined for ever.
class CWaitingRequester {
public:
    CWaitingRequester(CBalloonManager& manager, LPCWSTR szPage, BalloonCallback pfnCallback = nullptr,
                      LPVOID pUserData = nullptr)
    {
        m_thread = std::thread([this, &manager, szPage, pfnCallback, pUserData] {
            manager.ShowBalloon(BST_WEB, L"", szPage, L"", 0, manager.CreateContext(pfnCallback, pUserData, &m_nResult));
            m_nResultOnReturn = m_nResult;
            m_bReturned = true;
        });
    }
    ~CWaitingRequester()
    {
        if (PumpUntil([this] { return Returned(); }))
            m_thread.join();
        else
            m_thread.detach();
    }
    bool Returned() const { return m_bReturned; }
    int Result() const { return m_nResult; }
    // The answer as the requester found it when its wait ended (nothing may write it later).
    int ResultOnReturn() const { return m_nResultOnReturn; }
    // The requester's variable, as the balloon's callback sees it.
    int ResultNow() const { return m_nResult; }

private:
    std::atomic<bool> m_bReturned{false};
    int m_nResult = -1;
    int m_nResultOnReturn = -1;
    std::thread m_thread;
};

// The foreground is the whole session's, shared by tests running side by side: none is in front.
HWND NoForeground() { return nullptr; }

// Activation follows that foreground too (another program coming to the front takes it from this
// thread): the window a test makes active is the one the balloon finds.
HWND g_hActive = nullptr;
HWND TestActiveWindow() { return g_hActive; }

class WebBalloonRequestTest : public WebViewTest {
protected:
    void SetUp() override
    {
        CBalloonManager::SetForegroundFinder(&NoForeground);
        CWebBalloonDlg::SetActiveWindowFinder(&TestActiveWindow);
        // The page never gives its size: the balloon stays hidden, waiting for it.
        m_page = AddPage(kOurPage);
        m_page->OnLoaded([this](webstandin::CPageContext& ctx) {
            m_pPage = &ctx;
            m_bLoaded = true;
        });
        ASSERT_TRUE(m_notify.Create(nullptr) != NULL);
        m_notify.m_pManager = &m_manager;
        ASSERT_EQ(S_OK, m_manager.Init(m_notify, CBalloonManager::kTrayIconId, nullptr));
    }
    void TearDown() override
    {
        if (m_bInit) m_manager.UnInit();
        m_notify.DestroyWindow();
        CBalloonManager::SetForegroundFinder(nullptr);
        CWebBalloonDlg::SetActiveWindowFinder(nullptr);
        g_hActive = nullptr;
    }
    // The dialog windows of this thread owned by the window. (Its own windows only: walking the
    // whole desktop's order while other programs change it can step past a window.)
    static std::vector<HWND> OwnedDialogs(HWND hOwner)
    {
        struct Search {
            HWND hOwner;
            std::vector<HWND> found;
        } search{hOwner, {}};
        ::EnumThreadWindows(
            ::GetCurrentThreadId(),
            [](HWND h, LPARAM lParam) -> BOOL {
                auto* pSearch = reinterpret_cast<Search*>(lParam);
                WCHAR szClass[16] = {};
                ::GetClassNameW(h, szClass, 16);
                if (::GetWindow(h, GW_OWNER) == pSearch->hOwner && std::wstring(szClass) == L"#32770")
                    pSearch->found.push_back(h);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    std::shared_ptr<webstandin::CPageDouble> m_page;
    webstandin::CPageContext* m_pPage = nullptr;
    bool m_bLoaded = false;
    bool m_bInit = true;
    CNotifyWindow m_notify;
    CBalloonManager m_manager;
};

TEST_F(WebBalloonRequestTest, ClosingAllBalloonsAtTheEndAnswersOneStillWaitingForItsPage)
{
    CWaitingRequester requester(m_manager, kOurPage);
    ASSERT_TRUE(PumpUntil([this] { return m_bLoaded; }));
    EXPECT_FALSE(requester.Returned());
    EXPECT_EQ(S_FALSE, m_manager.UnInit());  // no dispatcher
    m_bInit = false;
    ASSERT_TRUE(PumpUntil([&] { return requester.Returned(); }));
    EXPECT_EQ(kBalloonClosed, requester.Result());
}

// What the balloon's callback was told, and the requester's variable at each call.
struct CallbackLog {
    const CWaitingRequester* pRequester = nullptr;
    std::vector<std::wstring> calls;
};

int RecordCallback(CBalloonContext* pContext, int nResult, WPARAM wParam, LPARAM lParam)
{
    auto* pLog = static_cast<CallbackLog*>(pContext->GetUserData());
    std::wstring text = std::to_wstring(nResult) + L" " + (wParam ? reinterpret_cast<LPCWSTR>(wParam) : L"-") + L" " +
                        (lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"-") + L", waiting with " +
                        std::to_wstring(pLog->pRequester->ResultNow());
    pLog->calls.push_back(text);
    return 0;
}

TEST_F(WebBalloonRequestTest, APageCommandGoesToTheCallbackAndTheRequesterWaitsForTheChoice)
{
    CallbackLog log;
    CWaitingRequester requester(m_manager, kOurPage, &RecordCallback, &log);
    log.pRequester = &requester;
    ASSERT_TRUE(PumpUntil([this] { return m_bLoaded; }));
    EXPECT_EQ(S_OK, m_pPage->CallExternal(L"ClickNotify", {L"showtaskdlg", L""}));
    EXPECT_EQ(S_OK, m_pPage->CallExternal(L"ClickNotify", {L"showtaskdlg", L"again"}));
    EXPECT_FALSE(requester.Returned());
    EXPECT_EQ(-1, requester.ResultNow());

    EXPECT_EQ(S_OK, m_pPage->CallExternal(L"ClickNotify", {L"commandok", L""}));
    ASSERT_TRUE(PumpUntil([&] { return requester.Returned(); }));
    EXPECT_EQ(kBalloonFirstLink, requester.ResultOnReturn());
    EXPECT_EQ(kBalloonFirstLink, requester.Result());
    // The callback learnt both commands while the requester still waited, then the one answer.
    EXPECT_THAT(log.calls, ElementsAre(L"0 showtaskdlg , waiting with -1", L"0 showtaskdlg again, waiting with -1",
                                       L"1 - -, waiting with 1"));
}

TEST_F(WebBalloonRequestTest, TheOwnerWindowClosingAnswersTheBalloon)
{
    // The balloon is owned by the window active when it appears.
    const HWND hOwner = ::CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                                          nullptr, nullptr);
    g_hActive = hOwner;
    CWaitingRequester requester(m_manager, kOurPage);
    ASSERT_TRUE(PumpUntil([this] { return m_bLoaded; }));
    ASSERT_EQ(1u, OwnedDialogs(hOwner).size()) << "the balloon is owned by the active window";
    EXPECT_FALSE(requester.Returned());
    ::DestroyWindow(hOwner);
    ASSERT_TRUE(PumpUntil([&] { return requester.Returned(); }));
    EXPECT_EQ(kBalloonClosed, requester.Result());
}

// Refuses every window this thread makes while it is set.
LRESULT CALLBACK RefuseWindows(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode == HCBT_CREATEWND) return 1;
    return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
}

TEST_F(WebBalloonRequestTest, ABalloonWhoseWindowCannotBeMadeFailsItsShowAndAnswers)
{
    const HHOOK hHook = ::SetWindowsHookExW(WH_CBT, &RefuseWindows, nullptr, ::GetCurrentThreadId());
    ASSERT_TRUE(hHook != NULL);
    {
        CWaitingRequester requester(m_manager, kOurPage);
        EXPECT_TRUE(PumpUntil([&] { return requester.Returned(); }));
        EXPECT_EQ(kBalloonClosed, requester.Result());
    }
    ::UnhookWindowsHookEx(hHook);

    // On the main thread the failed show is the manager's answer.
    const HHOOK hAgain = ::SetWindowsHookExW(WH_CBT, &RefuseWindows, nullptr, ::GetCurrentThreadId());
    int nResult = -1;
    EXPECT_FALSE(m_manager.ShowBalloon(BST_WEB, L"", kOurPage, L"", 0, m_manager.CreateContext(nullptr, nullptr, &nResult)));
    ::UnhookWindowsHookEx(hAgain);
    EXPECT_EQ(kBalloonClosed, nResult);
}

}  // namespace
