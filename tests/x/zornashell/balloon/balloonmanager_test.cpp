// The balloon manager: requests from worker threads (modal ones wait for the user's choice, and a
// dropped one wakes its waiter with 8), requests held back behind a full-screen window, one
// exclusive balloon at a time, the shared balloon, the factory's types, and the sync-status
// balloon that hovering the tray icon opens.
#include "balloontest.h"

#include "balloon/balloonadaptor.h"
#include "balloon/syncballoon.h"
#include "dlg/maindlg.h"
#include "threadmanage/threadmanage.h"
#include "zorna/zorna_hlp.h"
#include "zornahelper/zornastatedispatch.h"

#include <atomic>
#include <list>
#include <memory>
#include <thread>

namespace balloontest {
namespace {

// The answers one context received.
struct Answers {
    std::vector<int> results;
    static int Callback(CBalloonContext* pContext, int nResult, WPARAM, LPARAM)
    {
        static_cast<Answers*>(pContext->GetUserData())->results.push_back(nResult);
        return 0;
    }
};

// A worker thread that makes one request and says when the call has returned.
class CRequester {
public:
    CRequester(CBalloonManager& manager, int nType, Answers& answers, bool bModal)
    {
        m_thread = std::thread([this, &manager, nType, &answers, bModal] {
            CBalloonContext* pContext = manager.CreateContext(&Answers::Callback, &answers, bModal ? &m_nResult : nullptr);
            m_bShown = manager.ShowBalloon(nType, L"worker", L"asks", L"OK;Cancel", 3000, pContext);
            m_bReturned = true;
        });
    }
    // A requester still waiting when the test ends is a failure already reported; it is left to
    // the process's end rather than joined for ever.
    ~CRequester()
    {
        if (PumpUntil([this] { return Returned(); }))
            m_thread.join();
        else
            m_thread.detach();
    }
    bool Returned() const { return m_bReturned; }
    BOOL Shown() const { return m_bShown; }
    int Result() const { return m_nResult; }

private:
    std::atomic<bool> m_bReturned{false};
    BOOL m_bShown = FALSE;
    int m_nResult = -1;
    std::thread m_thread;
};

// The window in front as the manager sees it: the foreground is the whole session's, which tests
// running side by side share, so the manager's tests say it themselves.
HWND g_hForeground = nullptr;

HWND TestForeground()
{
    return g_hForeground;
}

class BalloonManagerTest : public BalloonTest {
protected:
    BalloonManagerTest()
    {
        m_notify.m_pManager = &m_manager;
        CBalloonManager::SetForegroundFinder(&TestForeground);
    }
    ~BalloonManagerTest() override
    {
        m_manager.CloseAllBalloons(TRUE);
        CBalloonManager::SetForegroundFinder(nullptr);
        g_hForeground = nullptr;
    }

    void Init(CZornaStateDispatch* pDispatch = nullptr)
    {
        ASSERT_EQ(S_OK, m_manager.Init(m_notify.m_hWnd, CBalloonManager::kTrayIconId, pDispatch));
    }
    CBalloonContext* Context(Answers& answers) { return m_manager.CreateContext(&Answers::Callback, &answers, nullptr); }
    // Answers that outlive the balloons (the fixture closes them last).
    Answers& NewAnswers()
    {
        m_answers.emplace_back();
        return m_answers.back();
    }
    std::vector<HWND> Shown() { return OwnedVisibleWindows(m_notify.m_hWnd); }

    std::list<Answers> m_answers;
    CNotifyWindow m_notify;
    CBalloonManager m_manager;
};

// A window of the screen's size on top of everything, in front as a full-screen program's (for
// the manager only: it is not activated, so other tests' processes never see it in front).
class CFullScreenWindow
    : public CWindowImpl<CFullScreenWindow, CWindow, CWinTraits<WS_POPUP, WS_EX_TOPMOST | WS_EX_NOACTIVATE>> {
public:
    CFullScreenWindow()
    {
        Create(nullptr, CRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)), L"full screen");
        ShowWindow(SW_SHOWNA);
        g_hForeground = m_hWnd;
    }
    ~CFullScreenWindow() override
    {
        g_hForeground = nullptr;
        if (IsWindow())
            DestroyWindow();
    }
    BEGIN_MSG_MAP(CFullScreenWindow)
    END_MSG_MAP()
};

TEST_F(BalloonManagerTest, AModalRequestFromAWorkerReturnsOnlyWithTheUsersChoice)
{
    Init();
    Answers& answers = NewAnswers();
    CRequester requester(m_manager, BST_COMMON1, answers, true);
    std::vector<HWND> shown;
    ASSERT_TRUE(PumpUntil([&] { return !(shown = Shown()).empty(); }));
    EXPECT_FALSE(requester.Returned());

    // The second link of "OK;Cancel".
    SendMessageW(shown[0], WM_COMMAND, MAKEWPARAM(CBalloon::kLink2Id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(shown[0], CBalloon::kLink2Id)));
    ASSERT_TRUE(PumpUntil([&] { return requester.Returned(); }));
    EXPECT_TRUE(requester.Shown());
    EXPECT_EQ(kBalloonSecondLink, requester.Result());
    EXPECT_EQ((std::vector<int>{kBalloonSecondLink}), answers.results);

    // Without a modal context the worker does not wait.
    Answers& plain = NewAnswers();
    CRequester quick(m_manager, BST_COMMON1, plain, false);
    ASSERT_TRUE(PumpUntil([&] { return quick.Returned(); }));
    EXPECT_TRUE(quick.Shown());
}

TEST_F(BalloonManagerTest, ARequestStillParkedAtUnInitWakesItsWaiterWith8)
{
    Init();
    Answers& answers = NewAnswers();
    CRequester requester(m_manager, BST_COMMON1, answers, true);
    // Posted, not yet handled: nothing is pumped here.
    MSG msg;
    const DWORD dwStart = GetTickCount();
    while (!PeekMessageW(&msg, m_notify.m_hWnd, WM_MAIN_SHOWBALLOON, WM_MAIN_SHOWBALLOON, PM_NOREMOVE) &&
           GetTickCount() - dwStart < kBoundMs)
        Sleep(5);
    EXPECT_EQ(S_FALSE, m_manager.UnInit());  // no dispatcher
    ASSERT_TRUE(PumpUntil([&] { return requester.Returned(); }));
    EXPECT_TRUE(requester.Shown());
    EXPECT_EQ(kBalloonClosed, requester.Result());
    EXPECT_TRUE(Shown().empty());

    // Not initialised: refused at once, and answered.
    Answers& late = NewAnswers();
    CRequester refused(m_manager, BST_COMMON1, late, true);
    ASSERT_TRUE(PumpUntil([&] { return refused.Returned(); }));
    EXPECT_FALSE(refused.Shown());
    EXPECT_EQ(kBalloonClosed, refused.Result());
}

TEST_F(BalloonManagerTest, AFullScreenWindowHoldsRequestsBackUntilItGoes)
{
    Init();
    Answers& held = NewAnswers();
    Answers& closed = NewAnswers();
    {
        CFullScreenWindow full;
        EXPECT_FALSE(m_manager.ShowBalloon(BST_SHARED, L"held", L"back", nullptr, 3000, Context(held)));
        EXPECT_TRUE(Shown().empty());
        EXPECT_FALSE(m_manager.ShowPendingBalloons());
    }
    EXPECT_TRUE(m_manager.ShowPendingBalloons());
    EXPECT_TRUE(m_manager.GetCommonBalloon()->IsVisible());
    EXPECT_EQ("held", Utf8(m_manager.GetCommonBalloon()->m_strTitle));
    EXPECT_FALSE(m_manager.ShowPendingBalloons());  // nothing left

    // Closing every balloon answers what is still held back.
    CFullScreenWindow full;
    EXPECT_FALSE(m_manager.ShowBalloon(BST_COMMON1, L"held", L"again", nullptr, 3000, Context(closed)));
    m_manager.CloseAllBalloons(FALSE);
    EXPECT_EQ((std::vector<int>{kBalloonClosed}), held.results);
    EXPECT_EQ((std::vector<int>{kBalloonClosed}), closed.results);
}

TEST_F(BalloonManagerTest, OnlyOneExclusiveBalloonIsVisible)
{
    Init();
    Answers& first = NewAnswers();
    Answers& second = NewAnswers();
    Answers& third = NewAnswers();
    EXPECT_TRUE(m_manager.ShowBalloon(BST_EXCLUSIVE, L"one", L"message", nullptr, -1, Context(first)));
    EXPECT_FALSE(m_manager.ShowBalloon(BST_EXCLUSIVE, L"two", L"message", nullptr, -1, Context(second)));
    EXPECT_EQ((std::vector<int>{kBalloonClosed}), second.results);
    std::vector<HWND> shown = Shown();
    ASSERT_EQ(1u, shown.size());
    SendMessageW(shown[0], WM_CLOSE, 0, 0);
    EXPECT_EQ((std::vector<int>{kBalloonClosed}), first.results);
    EXPECT_TRUE(m_manager.ShowBalloon(BST_EXCLUSIVE, L"three", L"message", nullptr, -1, Context(third)));
    EXPECT_EQ(1u, Shown().size());
}

TEST_F(BalloonManagerTest, TheSharedBalloonAnswersItsPreviousRequestAndShowsTheNewOne)
{
    Init();
    Answers& first = NewAnswers();
    Answers& second = NewAnswers();
    EXPECT_TRUE(m_manager.ShowBalloon(BST_SHARED, L"first", L"message", nullptr, -1, Context(first)));
    EXPECT_TRUE(m_manager.ShowBalloon(BST_SHARED, L"second", L"message", L"OK", -1, Context(second)));
    EXPECT_EQ((std::vector<int>{kBalloonClosed}), first.results);
    EXPECT_TRUE(second.results.empty());
    EXPECT_EQ(1u, Shown().size());
    EXPECT_EQ("second", Utf8(m_manager.GetCommonBalloon()->m_strTitle));
    m_manager.GetCommonBalloon()->m_link1.Navigate();
    EXPECT_EQ((std::vector<int>{kBalloonFirstLink}), second.results);
    EXPECT_TRUE(Shown().empty());
}

IBalloon2* MakeNothing()
{
    return nullptr;
}

TEST_F(BalloonManagerTest, TypesWithoutACreatorAreRefused)
{
    for (int nType : {6, 7, 8, 9, 11, 12})
        EXPECT_EQ(nullptr, GetBalloonFactory().Create(nType)) << nType;
    // A later registration of a type changes nothing.
    EXPECT_FALSE(GetBalloonFactory().Register(BST_COMMON1, &MakeNothing));
    std::unique_ptr<IBalloon2> pBalloon(GetBalloonFactory().Create(BST_COMMON1));
    EXPECT_NE(nullptr, pBalloon);

    // The web balloon's type makes a web balloon.
    std::unique_ptr<IBalloon2> pWeb(GetBalloonFactory().Create(BST_WEB));
    EXPECT_NE(nullptr, pWeb);
}

TEST(BalloonContextTest, AModalContextWritesTheResultBeforeItWakesTheWaiter)
{
    int nResult = -1;
    Answers answers;
    CBalloonModalContext context(&Answers::Callback, &answers, &nResult);
    HANDLE hEvent = context.DuplicateEvent();
    ASSERT_NE(nullptr, hEvent);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(hEvent, 0));
    EXPECT_EQ(0, context.OnResult(kBalloonFirstLink, 0, 0));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hEvent, 0));
    EXPECT_EQ(kBalloonFirstLink, nResult);
    CloseHandle(hEvent);

    // Without a result variable: no event, only the callback.
    CBalloonModalContext noResult(nullptr, nullptr, nullptr);
    EXPECT_EQ(nullptr, noResult.DuplicateEvent());
    EXPECT_EQ(0, noResult.OnResult(kBalloonClosed, 0, 0));
}

// ---- Hovering the tray icon ------------------------------------------------------------------

class HoverTest : public BalloonManagerTest {
protected:
    HoverTest()
        : m_engine(Scenario()), m_dispatch(&m_mainDlg, m_engine.Gateway(), m_threads), m_hoverManager(m_engine.Gateway())
    {
        m_threads.Init(2);
        m_mainDlg.CreateMainWindow(&m_app);
        m_notify.m_pManager = &m_hoverManager;
        m_hoverManager.Init(m_notify.m_hWnd, CBalloonManager::kTrayIconId, &m_dispatch);
    }
    ~HoverTest() override
    {
        m_hoverManager.UnInit();
        m_notify.m_pManager = &m_manager;
        m_threads.TerminateAll();
        m_mainDlg.DestroyMainWindow();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }

    // A transfer, then the idle state with recent files.
    static Json::Value Scenario()
    {
        Json::Value transfer;
        transfer["active"] = 1;
        transfer["direction"] = 1;
        transfer["size"] = 100;
        transfer["done"] = 50;
        transfer["speed"] = 10;
        transfer["name"] = "x.txt";
        transfer["path"] = "C:\\Sync\\x.txt";
        Json::Value sync;
        sync["type"] = "ZNST_Sync";
        sync["sync"]["upload"] = 2;
        sync["sync"]["download"] = 1;
        sync["sync"]["transfers"] = Array({transfer});
        Json::Value idle;
        idle["type"] = "ZNST_Idle";
        Json::Value scenario;
        scenario["timeline"] = Array({sync, idle});
        scenario["recent"] = Array({Record("r.txt", "C:\\Sync\\r.txt", "Upload", "1", 10, 1)});
        return scenario;
    }

    CSyncBalloon& SyncBalloon() { return *m_hoverManager.GetSyncBalloon(); }
    bool SyncBalloonShown() { return SyncBalloon().CWindow::IsWindow() && SyncBalloon().IsWindowVisible(); }

    CEngine m_engine;
    CThreadManage m_threads;
    veltatest::CFakeShellApp m_app;
    CMainDlg m_mainDlg;
    CZornaStateDispatch m_dispatch;
    // Over the engine's gateway: the sync-status balloon reads recent records from it.
    CBalloonManager m_hoverManager;
    const POINT m_ptIcon = {5, 5};
};

TEST_F(HoverTest, HoveringTheIconShowsTheSyncBalloonUnlessANotificationIsUp)
{
    m_dispatch.Poll();
    ASSERT_EQ(ZNST_Sync, m_dispatch.GetLastStateType());
    EXPECT_TRUE(m_hoverManager.ShowSyncBalloon(TRUE, m_ptIcon, TRUE));
    EXPECT_TRUE(SyncBalloonShown());
    EXPECT_EQ("3個のファイルを同期しています", Utf8(SyncBalloon().m_strTitle));
    EXPECT_EQ(1, SyncBalloon().m_list.GetItemCount());

    // Left at once (the icon was clicked): hidden.
    EXPECT_TRUE(m_hoverManager.ShowSyncBalloon(FALSE, m_ptIcon, TRUE));
    EXPECT_FALSE(SyncBalloonShown());

    // A notification on screen comes to the top instead.
    Answers& answers = NewAnswers();
    ASSERT_TRUE(m_hoverManager.ShowBalloon(BST_SHARED, L"note", L"message", nullptr, -1, m_hoverManager.CreateContext(&Answers::Callback, &answers, nullptr)));
    EXPECT_TRUE(m_hoverManager.ShowSyncBalloon(TRUE, m_ptIcon, TRUE));
    EXPECT_FALSE(SyncBalloonShown());
    EXPECT_TRUE(m_hoverManager.GetCommonBalloon()->IsVisible());
}

TEST_F(HoverTest, ThePauseClosesTheSyncBalloon)
{
    m_dispatch.Poll();
    ASSERT_TRUE(m_hoverManager.ShowSyncBalloon(TRUE, m_ptIcon, TRUE));
    ZornaState pause;
    pause.eType = ZNST_Pause;
    m_hoverManager.OnStateChanged(&pause);
    EXPECT_FALSE(SyncBalloonShown());
}

TEST_F(HoverTest, InTheIdleStateTheSettingDecides)
{
    m_dispatch.Poll();
    m_dispatch.Poll();
    ASSERT_EQ(ZNST_Idle, m_dispatch.GetLastStateType());
    SetRegDword(L"EnableRecentlyBallon", 0);
    EXPECT_FALSE(m_hoverManager.ShowSyncBalloon(TRUE, m_ptIcon, TRUE));
    EXPECT_FALSE(SyncBalloonShown());

    SetRegDword(L"EnableRecentlyBallon", 1);
    EXPECT_TRUE(m_hoverManager.ShowSyncBalloon(TRUE, m_ptIcon, TRUE));
    EXPECT_TRUE(SyncBalloonShown());
    EXPECT_EQ("すべてのファイルが同期完了", Utf8(SyncBalloon().m_strTitle));
    EXPECT_EQ(1, SyncBalloon().m_list.GetItemCount());
}

}  // namespace
}  // namespace balloontest
