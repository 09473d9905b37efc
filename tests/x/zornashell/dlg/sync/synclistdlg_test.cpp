// The sync activity window in real windows over an engine of the test's own: the once-a-second
// refresh, the rows under way, the history page's clear and open, the not-synchronised load on
// the pool (and a close while it is blocked), the syncing page's status band, switch and priority
// click.
#include "dlg/sync/synclistdlg.h"

#include "platform/atltest.h"
#include "skingui/gdiplusstartup.h"
#include "threadmanage/threadmanage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

CString Text(UINT nId)
{
    CString text;
    text.LoadString(nId);
    return text;
}

RecentSyncRecord Rec(LPCWSTR szPath, LPCWSTR szTime = L"0", BOOL bUpload = TRUE)
{
    RecentSyncRecord record;
    const CString strPath(szPath);
    ::lstrcpynW(record.szName, strPath.Mid(strPath.ReverseFind(L'\\') + 1), kZornaTextLength);
    ::lstrcpynW(record.szPath, szPath, kZornaTextLength);
    ::lstrcpynW(record.szTime, szTime, kZornaTextLength);
    record.bUpload = bUpload;
    return record;
}

// The engine of the tests: records and answers set by the test, calls recorded.
class CFakeEngine : public ISyncActivityEngine {
public:
    RecentSyncRecordList history, recent, added, vanished;
    HRESULT hrRecords = S_OK;
    int nCount1 = 0, nCount2 = 0;
    IgnoreFileList ignored;
    HANDLE hIgnoreGate = nullptr;  // GetIgnoreFiles waits for it when set
    std::atomic<int> nIgnoreLoads{0};
    std::atomic<bool> bInsideLoad{false};
    HANDLE hReloadGate = nullptr;  // ReloadRecords waits for it when set
    std::atomic<bool> bInsideReload{false};
    std::atomic<DWORD> dwReloadThread{0};
    BOOL bConfirm = TRUE;
    CString strCachePath = L"D:\\cache";
    CString strSyncRoot = L"C:\\Sync";
    std::vector<std::wstring> calls;

    HRESULT PrioritySync(LPCWSTR szPath) override
    {
        calls.push_back(std::wstring(L"PrioritySync ") + szPath);
        return S_OK;
    }
    HRESULT ClearHistoryRecords() override
    {
        calls.push_back(L"ClearHistoryRecords");
        return S_OK;
    }
    HRESULT GetIgnoreFileCount(int* pnCount) override
    {
        *pnCount = static_cast<int>(ignored.size());
        return S_OK;
    }
    HRESULT GetIgnoreFiles(IgnoreFileList* pFiles) override
    {
        bInsideLoad = true;
        if (hIgnoreGate != nullptr)
            ::WaitForSingleObject(hIgnoreGate, 10000);
        *pFiles = ignored;
        ++nIgnoreLoads;
        bInsideLoad = false;
        return S_OK;
    }
    CString GetCachePath() override { return strCachePath; }
    CString GetSyncRoot() override { return strSyncRoot; }
    HRESULT ReloadRecords(RecentSyncRecordList* pHistory, RecentSyncRecordList* pRecent, int* pn1, int* pn2) override
    {
        dwReloadThread = ::GetCurrentThreadId();
        bInsideReload = true;
        if (hReloadGate != nullptr)
            ::WaitForSingleObject(hReloadGate, 10000);
        bInsideReload = false;
        calls.push_back(L"Reload");
        *pHistory = history;
        *pRecent = recent;
        *pn1 = nCount1;
        *pn2 = nCount2;
        return hrRecords;
    }
    HRESULT GetHistoryChanges(RecentSyncRecordList* pAdded, RecentSyncRecordList* pVanished, int* pn1,
                              int* pn2) override
    {
        calls.push_back(L"GetHistoryChanges");
        *pAdded = added;
        *pVanished = vanished;
        *pn1 = nCount1;
        *pn2 = nCount2;
        return hrRecords;
    }
    HRESULT GetRecentRecords(RecentSyncRecordList* pRecords) override
    {
        *pRecords = recent;
        return S_OK;
    }
    void InvalidateRecords() override { calls.push_back(L"Invalidate"); }
    HRESULT OpenFolder(LPCWSTR szPath) override
    {
        calls.push_back(std::wstring(L"OpenFolder ") + szPath);
        return S_OK;
    }
    BOOL Confirm(HWND, LPCWSTR szText, LPCWSTR) override
    {
        calls.push_back(std::wstring(L"Confirm ") + szText);
        return bConfirm;
    }
};

// The notify window: records the forwarded commands, answers with a set result.
class CNotifyWindow : public ATL::CWindowImpl<CNotifyWindow, ATL::CWindow, ATL::CWinTraits<WS_POPUP, 0>> {
public:
    DECLARE_WND_CLASS(L"SyncListDlgTestNotify")
    std::vector<WPARAM> commands;
    LRESULT lAnswer = S_OK;
    HANDLE hOpenOnPing = nullptr;  // set when WM_APP arrives

    BEGIN_MSG_MAP(CNotifyWindow)
        MESSAGE_HANDLER(WM_COMMAND, OnCommand)
        MESSAGE_HANDLER(WM_APP, OnPing)
    END_MSG_MAP()

    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        commands.push_back(wParam);
        return lAnswer;
    }
    LRESULT OnPing(UINT, WPARAM, LPARAM, BOOL&)
    {
        if (hOpenOnPing != nullptr)
            ::SetEvent(hOpenOnPing);
        return 0;
    }
};

struct WindowFixture {
    CGdiPlusStartup gdiplus;
    CThreadManage threads;
    CFakeEngine engine;
    CNotifyWindow notify;
    CSyncListDlg dlg{engine, threads};

    WindowFixture()
    {
        threads.Init(2);
        notify.Create(nullptr, CRect(0, 0, 10, 10), L"notify");
        dlg.SetSyncRunning(TRUE);
        EXPECT_NE(nullptr, dlg.Create(notify));
        dlg.SetNotifyWindow(notify);
    }
    ~WindowFixture()
    {
        if (dlg.IsWindow())
            dlg.DestroyWindow();
        notify.DestroyWindow();
        threads.TerminateAll();
    }
    // A tick of the refresh timer, and the reload it may have started taken in.
    void Tick()
    {
        dlg.SendMessage(WM_TIMER, CSyncListDlg::kRefreshTimer, 0);
        EXPECT_TRUE(PumpUntil([this] { return !dlg.IsReloading(); }));
    }
    std::vector<std::wstring> SyncingPaths()
    {
        return Paths(dlg.GetSyncPage().GetList());
    }
    std::vector<std::wstring> HistoryPaths() { return Paths(dlg.GetSuccessPage().GetList()); }
    template <class TList>
    static std::vector<std::wstring> Paths(TList& list)
    {
        std::vector<std::wstring> paths;
        for (int i = 0; i < list.GetItemCount(); ++i) {
            SyncItemInfo info;
            list.GetItem(i, info);
            paths.push_back(info.szPath);
        }
        return paths;
    }
    // Two recent records, and the window's first reload started and held inside the engine until the
    // gate opens.
    bool HoldFirstReload(HANDLE hGate)
    {
        engine.hReloadGate = hGate;
        engine.recent = {Rec(L"C:\\Sync\\b.txt", L"5"), Rec(L"C:\\Sync\\a.txt", L"4")};
        dlg.SendMessage(WM_TIMER, CSyncListDlg::kRefreshTimer, 0);
        return PumpUntil([this] { return engine.bInsideReload.load(); });
    }
    // Pumps the thread's messages until the condition holds (at most 10 s).
    template <class F>
    bool PumpUntil(F condition)
    {
        for (int i = 0; i < 1000 && !condition(); ++i) {
            PumpMessages(nullptr, 50);
            ::Sleep(10);
        }
        return condition();
    }
    void ClickCell(HWND hPage, int nItem, int nColumnIndex)
    {
        NMLISTIMPL notify = {};
        notify.hdr.idFrom = IDC_SYNC_LIST;
        notify.hdr.code = LISTN_LEFTCLICK;
        notify.iItem = nItem;
        notify.iColumn = nColumnIndex;
        ::SendMessageW(hPage, WM_NOTIFY, IDC_SYNC_LIST, reinterpret_cast<LPARAM>(&notify));
    }
};

TEST(SyncListDlg, WindowLayout)
{
    WindowFixture f;
    CString strTitle;
    f.dlg.GetWindowText(strTitle);
    EXPECT_EQ(Text(920), strTitle);
    CRect rc;
    f.dlg.GetClientRect(rc);
    EXPECT_EQ(CSize(510, 438), rc.Size());
    EXPECT_EQ(3, f.dlg.GetTab().GetTabCount());
    EXPECT_EQ(0, f.dlg.GetTab().GetActiveTab());
    EXPECT_TRUE(f.dlg.GetSyncPage().GetStyle() & WS_VISIBLE);
    EXPECT_EQ(1, f.dlg.GetSyncPage().GetSwitch().GetSlideState());
    EXPECT_TRUE(::IsWindow(f.dlg.GetDlgItem(CSyncListDlg::IDC_CLOSE)));
    f.dlg.SendMessage(WM_COMMAND, CSyncListDlg::IDC_CLOSE, 0);
    EXPECT_FALSE(f.dlg.IsWindow());
    EXPECT_NE(std::find(f.engine.calls.begin(), f.engine.calls.end(), L"Invalidate"), f.engine.calls.end());
}

TEST(SyncListDlg, RefreshFillsTheSyncingAndHistoryLists)
{
    WindowFixture f;
    RecentSyncRecord waiting = Rec(L"C:\\Sync\\w.txt");
    waiting.nSyncState = 1;
    RecentSyncRecord batch = Rec(L"c:\\sync");
    batch.nBatchCount = 3;
    RecentSyncRecord deleted = Rec(L"C:\\Sync\\gone.txt", L"30");
    ::lstrcpyW(deleted.szAction, L"delfile");
    f.engine.history = {Rec(L"C:\\Sync\\a.txt"), waiting, batch};
    f.engine.recent = {Rec(L"C:\\Sync\\new.txt", L"50"), deleted, Rec(L"C:\\Sync\\old.txt", L"10", FALSE)};
    f.engine.nCount1 = 3;
    f.engine.nCount2 = 4;
    f.Tick();
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\Sync\\a.txt", L"C:\\Sync\\w.txt", L"c:\\sync"}), f.SyncingPaths());
    // Newest first.
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\Sync\\new.txt", L"C:\\Sync\\gone.txt", L"C:\\Sync\\old.txt"}),
              f.HistoryPaths());
    CSyncList& syncing = f.dlg.GetSyncPage().GetList();
    SyncItemInfo info;
    syncing.GetItem(1, info);
    EXPECT_EQ(kSyncItemWaitUpload, info.nState);
    syncing.GetItem(2, info);
    CString strBatch;
    strBatch.Format(Text(921), 3);
    EXPECT_EQ(strBatch, CString(info.szName));
    EXPECT_TRUE(info.bWaiting);
    f.dlg.GetSuccessPage().GetList().GetItem(1, info);
    EXPECT_EQ(kSyncItemDeleted, info.nState);
    EXPECT_TRUE(info.bDeleted);

    // The next ticks read changes: a vanished record leaves, the batch row comes again, a
    // history record already shown moves to its time.
    f.engine.added = {batch, Rec(L"C:\\Sync\\A.TXT")};
    f.engine.vanished = {Rec(L"c:\\sync\\w.txt"), Rec(L"C:\\Sync\\unknown.txt")};
    f.engine.recent = {Rec(L"C:\\Sync\\old.txt", L"60")};
    f.Tick();
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\Sync\\A.TXT", L"c:\\sync", L"c:\\sync"}), f.SyncingPaths());
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\Sync\\old.txt", L"C:\\Sync\\new.txt", L"C:\\Sync\\gone.txt"}),
              f.HistoryPaths());
    EXPECT_EQ((std::vector<std::wstring>{L"Reload", L"GetHistoryChanges"}), f.engine.calls);

    // An empty history empties the syncing list.
    f.engine.hrRecords = 1;
    f.engine.recent.clear();
    f.Tick();
    EXPECT_TRUE(f.SyncingPaths().empty());
    EXPECT_EQ(3u, f.HistoryPaths().size());
}

// The lists fill as soon as the window has opened, not at the refresh timer's first tick a second
// later.
TEST(SyncListDlg, TheFirstRefreshComesAsTheWindowOpens)
{
    WindowFixture f;
    f.engine.recent = {Rec(L"C:\\Sync\\b.txt", L"5"), Rec(L"C:\\Sync\\a.txt", L"4")};
    // Only what the opening queued: the reload has started (or has already been taken in).
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    EXPECT_TRUE(f.dlg.IsReloading() || !f.HistoryPaths().empty());
    ASSERT_TRUE(f.PumpUntil([&] { return !f.dlg.IsReloading(); }));
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\Sync\\b.txt", L"C:\\Sync\\a.txt"}), f.HistoryPaths());
    ASSERT_FALSE(f.engine.calls.empty());
    EXPECT_EQ(L"Reload", f.engine.calls.front());
}

// A large account has tens of thousands of recent records: the cache's reload (the engine's calls
// and the copies) runs off the window's thread, which keeps answering while the reload is blocked,
// starts no second one on its ticks, and waits for it when it is closed before the cache is let go.
TEST(SyncListDlg, TheRecordsAreReloadedOffTheWindowsThread)
{
    WindowFixture f;
    const HANDLE hGate = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(f.HoldFirstReload(hGate));
    EXPECT_NE(::GetCurrentThreadId(), f.engine.dwReloadThread.load());
    f.dlg.SendMessage(WM_TIMER, CSyncListDlg::kRefreshTimer, 0);
    EXPECT_TRUE(f.HistoryPaths().empty());
    ::SetEvent(hGate);
    ASSERT_TRUE(f.PumpUntil([&] { return f.HistoryPaths().size() == 2; }));
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\Sync\\b.txt", L"C:\\Sync\\a.txt"}), f.HistoryPaths());

    // Opened again and closed while its reload is blocked: the close handles the thread's messages
    // while it waits, and the ping opens the gate.
    ::ResetEvent(hGate);
    f.dlg.DestroyWindow();
    ASSERT_NE(nullptr, f.dlg.Create(f.notify));
    ASSERT_TRUE(f.PumpUntil([&] { return f.engine.bInsideReload.load(); }));
    f.notify.hOpenOnPing = hGate;
    f.notify.PostMessage(WM_APP);
    f.dlg.DestroyWindow();
    EXPECT_FALSE(f.dlg.IsWindow());
    // One reload an opening (ticks while the pump waited read changes, if any came), and the cache
    // let go only after it.
    std::vector<std::wstring> reloads;
    std::copy_if(f.engine.calls.begin(), f.engine.calls.end(), std::back_inserter(reloads),
                 [](const std::wstring& call) { return call != L"GetHistoryChanges"; });
    EXPECT_EQ((std::vector<std::wstring>{L"Reload", L"Invalidate", L"Reload", L"Invalidate"}), reloads);
    ::CloseHandle(hGate);
}

// The user clears the history while the window's first reload is still reading the records: what
// that reload read is older than the clearing and never shows.
TEST(SyncListDlg, HistoryClearedDuringTheReloadStaysCleared)
{
    WindowFixture f;
    const HANDLE hGate = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(f.HoldFirstReload(hGate));
    const HWND hClear = f.dlg.GetSuccessPage().GetDlgItem(IDC_SYNC_CLEAR);
    ASSERT_NE(nullptr, hClear);
    ::SendMessageW(hClear, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::SendMessageW(hClear, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    ::SetEvent(hGate);
    ASSERT_TRUE(f.PumpUntil([&] { return !f.dlg.IsReloading(); }));
    EXPECT_TRUE(f.HistoryPaths().empty());
    EXPECT_EQ(0, f.dlg.GetSuccessPage().GetRecordCount());
    EXPECT_NE(f.engine.calls.end(), std::find(f.engine.calls.begin(), f.engine.calls.end(), L"ClearHistoryRecords"));
    ::CloseHandle(hGate);
}

TEST(SyncListDlg, AFailedReloadIsTriedAgain)
{
    WindowFixture f;
    f.engine.hrRecords = E_FAIL;
    f.Tick();
    f.engine.hrRecords = S_OK;
    f.Tick();
    f.Tick();
    EXPECT_EQ((std::vector<std::wstring>{L"Reload", L"Reload", L"GetHistoryChanges"}), f.engine.calls);
}

TEST(SyncListDlg, TransfersUpdateTheRowsUnderWay)
{
    WindowFixture f;
    f.engine.history = {Rec(L"C:\\Sync\\a.txt"), Rec(L"C:\\Sync\\b.txt"), Rec(L"C:\\Sync\\c.txt")};
    f.Tick();
    std::unique_ptr<ZornaState> pState(new ZornaState);
    pState->eType = ZNST_Sync;
    ZornaTransferInfo& down = pState->Sync.Transfers[0];
    ::lstrcpyW(down.szPath, L"c:\\sync\\C.txt");
    down.nDirection = 1;
    down.dSize = 200;
    down.dDone = 50;
    down.dSpeed = 12.7;
    ZornaTransferInfo& over = pState->Sync.Transfers[1];
    ::lstrcpyW(over.szPath, L"C:\\Sync\\b.txt");
    over.dSize = 100;
    over.dDone = 150;
    ZornaTransferInfo& empty = pState->Sync.Transfers[2];
    ::lstrcpyW(empty.szPath, L"C:\\Sync\\a.txt");  // size 0: skipped
    f.dlg.UpdateActiveRows(*pState);
    // Both rows under way are pinned at the top, in the order they came.
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\Sync\\c.txt", L"C:\\Sync\\b.txt", L"C:\\Sync\\a.txt"}),
              f.SyncingPaths());
    SyncItemInfo info;
    f.dlg.GetSyncPage().GetList().GetItem(0, info);
    EXPECT_EQ(kSyncItemDownload, info.nState);
    EXPECT_EQ(25, info.nProgress);
    EXPECT_EQ(12, info.nSpeed);
    f.dlg.GetSyncPage().GetList().GetItem(1, info);
    EXPECT_EQ(kSyncItemUpload, info.nState);
    EXPECT_EQ(100, info.nProgress);
    EXPECT_EQ(2, f.dlg.GetSyncPage().GetList().GetFirstUnpinned());
}

TEST(SyncListDlg, HistoryPageClearsAndOpens)
{
    WindowFixture f;
    f.engine.recent = {Rec(L"C:\\Sync\\a.txt", L"5")};
    f.Tick();
    f.engine.calls.clear();
    CSyncSuccessPage& page = f.dlg.GetSuccessPage();
    // "表示" (column 4) opens the row's path; another column nothing.
    f.ClickCell(page, 0, 4);
    f.ClickCell(page, 0, 1);
    f.ClickCell(page, -1, -1);
    EXPECT_EQ((std::vector<std::wstring>{L"OpenFolder C:\\Sync\\a.txt"}), f.engine.calls);

    f.engine.calls.clear();
    f.engine.bConfirm = FALSE;
    page.SendMessage(WM_COMMAND, IDC_SYNC_CLEAR, 0);
    EXPECT_EQ(1, page.GetRecordCount());
    f.engine.bConfirm = TRUE;
    page.SendMessage(WM_COMMAND, IDC_SYNC_CLEAR, 0);
    EXPECT_EQ(0, page.GetRecordCount());
    const std::wstring strQuestion = std::wstring(L"Confirm ") + Text(940).GetString();
    EXPECT_EQ((std::vector<std::wstring>{strQuestion, strQuestion, L"ClearHistoryRecords"}), f.engine.calls);
}

// The clear and refresh buttons fill their own background: the band does not show in their corners.
TEST(SyncListDlg, TheBandButtonsPaintTheirOwnBackground)
{
    WindowFixture f;
    const COLORREF kButtonFill = RGB(223, 239, 252);
    const struct {
        HWND page;
        int id;
    } buttons[] = {{f.dlg.GetSuccessPage(), IDC_SYNC_CLEAR}, {f.dlg.GetIgnorePage(), IDC_SYNC_REFRESH}};
    for (const auto& b : buttons) {
        const HWND hButton = ::GetDlgItem(b.page, b.id);
        ASSERT_TRUE(::IsWindow(hButton)) << b.id;
        RECT rc = {};
        ::GetClientRect(hButton, &rc);
        atltest::PixelCanvas canvas(rc.right, rc.bottom, RGB(0, 0, 0));
        ::SendMessageW(hButton, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
        EXPECT_EQ(kButtonFill, canvas.At(0, 0)) << b.id;
        EXPECT_EQ(kButtonFill, canvas.At(rc.right - 1, rc.bottom - 1)) << b.id;
    }
}

TEST(SyncListDlg, NotSyncedPageLoadsOnThePool)
{
    WindowFixture f;
    f.engine.ignored = {{L"C:\\Sync\\a\\big.iso", L"TooLarge"}, {L"C:\\Sync\\.profile", L"CustomNaming"}};
    f.dlg.SelectPage(CSyncListDlg::kNotSyncedTab);
    CSyncIgnoreList& list = f.dlg.GetIgnorePage().GetList();
    ASSERT_TRUE(f.PumpUntil([&] { return list.GetItemCount() == 2; }));
    SyncItemInfo info;
    list.GetItem(0, info);
    EXPECT_STREQ(L"big.iso", info.szName);
    EXPECT_STREQ(L"C:\\Sync\\a\\big.iso", info.szPath);
    EXPECT_STREQ(L"TooLarge", info.szReason);

    // Choosing the tab again loads nothing; the page's refresh loads again.
    f.dlg.SelectPage(CSyncListDlg::kSyncingTab);
    f.dlg.SelectPage(CSyncListDlg::kNotSyncedTab);
    f.PumpUntil([&] { return !f.dlg.IsLoading(); });
    EXPECT_EQ(1, f.engine.nIgnoreLoads.load());
    f.engine.ignored.pop_back();
    f.dlg.GetIgnorePage().SendMessage(WM_COMMAND, IDC_SYNC_REFRESH, 0);
    ASSERT_TRUE(f.PumpUntil([&] { return list.GetItemCount() == 1; }));
    EXPECT_EQ(2, f.engine.nIgnoreLoads.load());
    f.ClickCell(f.dlg.GetIgnorePage(), 0, 3);
    EXPECT_EQ(L"OpenFolder C:\\Sync\\a\\big.iso", f.engine.calls.back());
}

TEST(SyncListDlg, ClosingDuringABlockedLoadWaitsForIt)
{
    WindowFixture f;
    const HANDLE hGate = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    f.engine.hIgnoreGate = hGate;
    f.notify.hOpenOnPing = hGate;
    f.engine.ignored = {{L"C:\\Sync\\x", L"BadFile"}};
    f.dlg.LoadIgnoreFiles();
    f.dlg.LoadIgnoreFiles();  // one at a time
    ASSERT_TRUE(f.PumpUntil([&] { return f.engine.bInsideLoad.load(); }));
    // The close handles the thread's messages while it waits: the ping opens the gate.
    f.notify.PostMessage(WM_APP);
    f.dlg.DestroyWindow();
    EXPECT_FALSE(f.dlg.IsWindow());
    EXPECT_FALSE(f.dlg.IsLoading());
    EXPECT_EQ(1, f.engine.nIgnoreLoads.load());
    ::CloseHandle(hGate);
}

TEST(SyncPage, StatusTextsFollowTheEngine)
{
    WindowFixture f;
    CSyncPage& page = f.dlg.GetSyncPage();
    page.SetCounts(3, 4);
    auto state = [](eZornaStateType eType, double dSpeed = 0, LPCWSTR szReason = L"") {
        std::unique_ptr<ZornaState> pState(new ZornaState);
        pState->eType = eType;
        pState->Sync.Transfers[0].dSpeed = dSpeed;
        if (eType == ZNST_TaskFailed)
            ::lstrcpyW(pState->TaskFailed.Files[0].szReason, szReason);
        return pState;
    };
    auto speedPart = [](const CString& strStatus) {
        const int nFirst = strStatus.Find(L"  ");
        const int nSecond = strStatus.Find(L"  ", nFirst + 2);
        return strStatus.Mid(nFirst + 2, nSecond - nFirst - 2);
    };
    CString strMb, strKb5, strKb999;
    strMb.Format(Text(826), 1000 / 1024.0);
    strKb5.Format(Text(827), 5.0);
    strKb999.Format(Text(827), 999.9);
    const struct {
        double dSpeed;
        CString text;
    } speeds[] = {{4.9, Text(825)}, {5, strKb5}, {999.9, strKb999}, {1000, strMb}};
    CString strCount;
    strCount.Format(Text(922), 7);
    for (const auto& s : speeds) {
        page.OnStateChanged(state(ZNST_Sync, s.dSpeed).get());
        EXPECT_EQ(0, page.GetStatusText().Find(strCount)) << s.dSpeed;
        EXPECT_EQ(s.text, speedPart(page.GetStatusText())) << s.dSpeed;
        EXPECT_FALSE(page.GetLink().GetStyle() & WS_VISIBLE);
    }

    const struct {
        eZornaStateType eType;
        LPCWSTR szReason;
        CString status;
        CString link;  // empty: hidden
    } cases[] = {
        {ZNST_IndexingFile, L"", Text(923), L""},
        {ZNST_Idle, L"", Text(924), L""},
        {ZNST_DisConnect, L"", Text(925), L""},
        {ZNST_FullSpace, L"", Text(10109), Text(991)},
        {ZNST_FullDisk, L"", L"Dドライブの容量がいっぱいになりました。", Text(991)},
        {ZNST_TaskFailed, L"容量が不足しています。", Text(10109), Text(991)},
        {ZNST_TaskFailed, L"other", L"0個のファイルの同期でエラーが発生しました", Text(239)},
        {ZNST_Conflict, L"", L"0個のファイルの同期でエラーが発生しました", Text(239)},  // unchanged
    };
    for (const auto& c : cases) {
        page.OnStateChanged(state(c.eType, 0, c.szReason).get());
        EXPECT_EQ(c.status, page.GetStatusText()) << c.eType;
        EXPECT_EQ(!c.link.IsEmpty(), (page.GetLink().GetStyle() & WS_VISIBLE) != 0) << c.eType;
        if (!c.link.IsEmpty()) {
            CString strLink;
            page.GetLink().GetWindowText(strLink);
            EXPECT_EQ(c.link, strLink) << c.eType;
        }
    }
    // "%S" is replaced as text: a path cannot act as a format.
    f.engine.strCachePath = L"%n\\x";
    page.OnStateChanged(state(ZNST_FullDisk).get());
    EXPECT_EQ(CString(L"%ドライブの容量がいっぱいになりました。"), page.GetStatusText());
    // The retry link asks the main window for a full synchronisation.
    page.OnStateChanged(state(ZNST_TaskFailed, 0, L"other").get());
    f.notify.commands.clear();
    page.SendMessage(WM_COMMAND, IDC_SYNC_LINK, 0);
    EXPECT_EQ((std::vector<WPARAM>{ID_SYNC_NOW}), f.notify.commands);
}

// Each label of the pause switch shows whole in its half, clear of the knob beside it, in both
// positions ("一時停止" in the band font is wider than the knob picture's 44 pixels).
TEST(SyncPage, PauseSwitchLabelsKeepClearOfTheKnob)
{
    WindowFixture f;
    CImageSlideBtn& slide = f.dlg.GetSyncPage().GetSwitch();
    CRect rcSwitch;
    slide.GetClientRect(rcSwitch);
    const int w = rcSwitch.Width();
    const int h = rcSwitch.Height();
    // The columns in which the label colour shows: first and last.
    auto inkColumns = [&](const atltest::PixelCanvas& canvas, COLORREF crLabel) {
        std::pair<int, int> columns(w, -1);
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) {
                if (canvas.At(x, y) == crLabel) {
                    columns.first = std::min(columns.first, x);
                    columns.second = std::max(columns.second, x);
                }
            }
        }
        return columns;
    };
    constexpr COLORREF kActive = RGB(55, 72, 34);
    constexpr COLORREF kInactive = RGB(106, 106, 106);
    constexpr int kAir = 2;  // at least this many pixels between a label and the knob's or switch's edge
    for (int nState : {1, 0}) {
        slide.SetSlideState(nState);
        atltest::PixelCanvas canvas(w, h, RGB(0, 0, 0));
        slide.DoPaint(canvas.Dc());
        // On: "同期" on the knob at the left, "一時停止" beside it; paused: the other way round.
        const std::pair<int, int> left = inkColumns(canvas, nState == 1 ? kActive : kInactive);
        const std::pair<int, int> right = inkColumns(canvas, nState == 1 ? kInactive : kActive);
        ASSERT_LE(left.first, left.second) << nState;
        ASSERT_LE(right.first, right.second) << nState;
        EXPECT_GE(left.first, kAir) << nState;
        EXPECT_LT(left.second, w / 2 - kAir) << nState;
        EXPECT_GE(right.first, w / 2 + kAir) << nState;
        EXPECT_LT(right.second, w - kAir) << nState;
    }
    // The switch keeps to the band's right end, right of the status text.
    CRect rcPage, rcInPage = rcSwitch;
    f.dlg.GetSyncPage().GetClientRect(rcPage);
    slide.MapWindowPoints(f.dlg.GetSyncPage(), rcInPage);
    EXPECT_EQ(rcPage.right - 10, rcInPage.right);
}

TEST(SyncPage, PauseSwitchWaitsForTheEngine)
{
    WindowFixture f;
    CSyncPage& page = f.dlg.GetSyncPage();
    CImageSlideBtn& slide = page.GetSwitch();
    auto state = [](eZornaStateType eType) {
        std::unique_ptr<ZornaState> pState(new ZornaState);
        pState->eType = eType;
        return pState;
    };
    page.SendMessage(WM_COMMAND, IDC_SYNC_PAUSE, 0);
    EXPECT_EQ((std::vector<WPARAM>{IDC_SYNC_PAUSE}), f.notify.commands);
    EXPECT_EQ(0, slide.GetSlideState());
    EXPECT_FALSE(slide.IsWindowEnabled());
    page.OnStateChanged(state(ZNST_Pause).get());
    EXPECT_EQ(0, slide.GetSlideState());
    EXPECT_TRUE(slide.IsWindowEnabled());
    EXPECT_EQ(Text(927), page.GetStatusText());

    // A refused request gives the switch back as it was.
    f.notify.lAnswer = E_FAIL;
    page.SendMessage(WM_COMMAND, IDC_SYNC_PAUSE, 0);
    EXPECT_EQ(0, slide.GetSlideState());
    EXPECT_TRUE(slide.IsWindowEnabled());
    // No report at all: the reply timer gives it back.
    f.notify.lAnswer = S_OK;
    page.SendMessage(WM_COMMAND, IDC_SYNC_PAUSE, 0);
    EXPECT_FALSE(slide.IsWindowEnabled());
    page.SendMessage(WM_TIMER, CSyncPage::kPauseReplyTimer, 0);
    EXPECT_TRUE(slide.IsWindowEnabled());
    page.OnStateChanged(state(ZNST_Restart).get());
    EXPECT_EQ(1, slide.GetSlideState());
}

TEST(SyncPage, PriorityClickMovesTheRowUpAndAsksTheEngine)
{
    WindowFixture f;
    f.engine.history = {Rec(L"C:\\Sync\\0"), Rec(L"C:\\Sync\\1"), Rec(L"C:\\Sync\\2")};
    f.Tick();
    f.engine.calls.clear();
    CSyncPage& page = f.dlg.GetSyncPage();
    f.ClickCell(page, 2, 4);
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\Sync\\2", L"C:\\Sync\\0", L"C:\\Sync\\1"}), f.SyncingPaths());
    f.ClickCell(page, 2, 1);  // another column
    f.ClickCell(page, 5, 4);  // no row
    EXPECT_EQ((std::vector<std::wstring>{L"PrioritySync C:\\Sync\\2"}), f.engine.calls);
    // A row already under way is left alone.
    SyncItemInfo info;
    page.GetList().GetItem(2, info);
    info.nSpeed = 3;
    page.GetList().UpdateItem(2, info, FALSE);
    f.ClickCell(page, 2, 4);
    EXPECT_EQ(1u, f.engine.calls.size());
}

}  // namespace
