// The sync-status balloon: byte images of the engine's state record give its caption, links, text
// and rows; its link tells the owner (the main window) what to open, and in the recent view a
// file name opens its file. And the list's cell texts.
#include "balloontest.h"

#include "balloon/syncballoon.h"
#include "zorna/zorna_hlp.h"
#include "zornashell_hlp.h"

#include <algorithm>
#include <memory>

namespace balloontest {
namespace {

// Copies at most kZornaTextLength - 1 characters and fills the rest of that span with zeros. The
// last character isn't written, so a text of full length relies on it being zero already.
void SetText(WCHAR* szField, const wchar_t* szText)
{
    wcsncpy(szField, szText, kZornaTextLength - 1);
}

// Sets the type alone; the caller fills in the part that belongs to it, such as Sync or
// TaskFailed.
std::unique_ptr<ZornaState> NewState(eZornaStateType eType)
{
    std::unique_ptr<ZornaState> pState(new ZornaState);
    pState->eType = eType;
    return pState;
}

// The path is made from the name, so two entries with one name are one path, which the duplicate
// case uses. The sizes give a progress of 250 / 1000 = 25%. The reference lets a caller change
// single fields afterwards; i must be a valid slot of Transfers.
ZornaTransferInfo& AddTransfer(ZornaState& state, int i, const wchar_t* szName, double dSpeed, int nDirection = 1,
                               const wchar_t* szAction = L"")
{
    ZornaTransferInfo& entry = state.Sync.Transfers[i];
    entry.bActive = 1;
    entry.nDirection = nDirection;
    entry.dSpeed = dSpeed;
    entry.dSize = 1000;
    entry.dDone = 250;
    SetText(entry.szName, szName);
    SetText(entry.szPath, (std::wstring(L"C:\\Sync\\") + szName).c_str());
    SetText(entry.szAction, szAction);
    return entry;
}

// Slot 1 stays empty on purpose: the rows have to come from the slots with a name, not from the
// first nFailedCount slots. The reason, set in slot 0 only, decides between the list of files and
// the space or disk texts.
std::unique_ptr<ZornaState> FailedState(const wchar_t* szReason)
{
    std::unique_ptr<ZornaState> pState = NewState(ZNST_TaskFailed);
    pState->TaskFailed.nFailedCount = 3;
    SetText(pState->TaskFailed.Files[0].szName, L"a.doc");
    SetText(pState->TaskFailed.Files[2].szName, L"b.doc");
    SetText(pState->TaskFailed.Files[3].szName, L"c.doc");
    SetText(pState->TaskFailed.Files[0].szReason, szReason);
    return pState;
}

class SyncBalloonTest : public BalloonTest {
protected:
    // The balloon takes the engine's gateway, so m_engine must stay declared before m_balloon. The
    // owner has to exist before the body runs, as its window is the parent.
    SyncBalloonTest() : m_engine(Scenario()), m_balloon(m_engine.Gateway())
    {
        m_balloon.Create(m_owner.m_hWnd, CRect(100, 100, 500, 500), nullptr, WS_POPUP | WS_CLIPCHILDREN,
                         WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
    }

    // Static, because it runs in the initialiser list before any member exists. The six records
    // are one more than the balloon shows, and DelFile and deldir differ in case to cover both
    // spellings.
    static Json::Value Scenario()
    {
        Json::Value scenario;
        scenario["account"]["cachePath"] = "D:\\VeltaCache\\";
        scenario["recent"] = Array({
            Record("gone.txt", "C:\\Sync\\gone.txt", "DelFile", "1"),
            Record("big.iso", "C:\\Sync\\big.iso", "TooLarge", "2", 5e9),
            Record("up.txt", "C:\\Sync\\up.txt", "Upload", "3", 2048, 1),
            Record("down.txt", "C:\\Sync\\down.txt", "Download", "4", 1048576),
            Record("old", "C:\\Sync\\old", "deldir", "5"),
            Record("sixth.txt", "C:\\Sync\\sixth.txt", "Upload", "6"),
        });
        return scenario;
    }

    // Reads the list's own items rather than the screen, so the balloon needn't be visible.
    std::vector<std::string> RowNames()
    {
        std::vector<std::string> names;
        for (const SyncListItem& row : m_balloon.m_list.m_vecItems)
            names.push_back(Utf8(row.info.szName));
        return names;
    }
    std::vector<int> RowStates()
    {
        std::vector<int> states;
        for (const SyncListItem& row : m_balloon.m_list.m_vecItems)
            states.push_back(row.info.nState);
        return states;
    }
    std::string Link(WTL::CHyperLink& link)
    {
        CString strLabel;
        link.GetLabel(strLabel);
        return Utf8(strLabel);
    }

    CEngine m_engine;
    CNotifyWindow m_owner;
    CSyncBalloon m_balloon;
};

TEST_F(SyncBalloonTest, TransferViewShowsUpToFiveMovingFilesAndTheSpeed)
{
    // Set before the update, so that the batch entry's path can be recognised as the sync folder
    // although it is written in another case.
    SetRegString(L"SyncRoot", L"C:\\Sync\\");
    std::unique_ptr<ZornaState> pState = NewState(ZNST_Sync);
    pState->Sync.nUploadCount = 3;
    pState->Sync.nDownloadCount = 4;
    AddTransfer(*pState, 0, L"one.txt", 700);
    AddTransfer(*pState, 1, L"idle.txt", 0);                       // no speed: left out
    AddTransfer(*pState, 2, L"deleted.txt", 0, 1, L"delfile");     // a deletion: kept
    AddTransfer(*pState, 3, L"one.txt", 300);                      // a path shown already
    ZornaTransferInfo& batch = AddTransfer(*pState, 4, L"", 500, 0);
    SetText(batch.szPath, L"c:\\sync\\");                          // the sync folder itself
    batch.nFileCount = 12;
    AddTransfer(*pState, 5, L"two.txt", 0.5);                      // below 1 KB/s: left out
    AddTransfer(*pState, 6, L"three.txt", 1, 0);
    AddTransfer(*pState, 7, L"four.txt", 1);
    AddTransfer(*pState, 8, L"five.txt", 1);

    m_balloon.UpdateFromState(pState.get());
    // The title adds the two counts, 3 + 4 = 7, and has nothing to do with the number of rows.
    EXPECT_EQ("7個のファイルを同期しています", Utf8(m_balloon.m_strTitle));
    EXPECT_EQ("詳細の表示", Link(m_balloon.m_link2));
    EXPECT_EQ("", Link(m_balloon.m_link1));
    // The second one.txt, idle.txt and two.txt are left out by the rules above; five.txt would
    // pass them but comes sixth.
    EXPECT_EQ((std::vector<std::string>{"one.txt", "deleted.txt", "12個のファイルを一括同期します", "three.txt",
                                        "four.txt"}),
              RowNames());
    // Direction 1 gives state 2 and direction 0 gives 3, but a deletion is 8 whatever its
    // direction.
    EXPECT_EQ((std::vector<int>{2, 8, 3, 3, 2}), RowStates());
    const SyncItemInfo& batchRow = m_balloon.m_list.m_vecItems[2].info;
    EXPECT_EQ(1, batchRow.bWaiting);
    EXPECT_EQ(500, batchRow.nSpeed);
    EXPECT_EQ(25, m_balloon.m_list.m_vecItems[0].info.nProgress);
    EXPECT_EQ(1, m_balloon.m_list.m_vecItems[1].info.bDeleted);
    EXPECT_TRUE(std::all_of(m_balloon.m_list.m_vecItems.begin(), m_balloon.m_list.m_vecItems.end(),
                            [](const SyncListItem& row) { return row.bPriority == 1; }));
    // 700 + 300 + 500 + 0.5 + 3 x 1 = 1503.5 KB/s; nothing left to transfer.
    EXPECT_EQ("1.5MB/S", Utf8(m_balloon.m_strStatus));
}

// Below 5 the line gives only the bound, from 5 on a figure with one decimal. One balloon serves
// all rows, so each update must replace the text before it.
TEST_F(SyncBalloonTest, TheStatusLineReadsTheTotalSpeed)
{
    const struct {
        double dSpeed;
        const char* szStatus;
    } rows[] = {{4.9, "< 5KB/S"}, {5, "5.0KB/S"}, {999.9, "999.9KB/S"}, {1500, "1.5MB/S"}};
    for (const auto& row : rows) {
        std::unique_ptr<ZornaState> pState = NewState(ZNST_Sync);
        AddTransfer(*pState, 0, L"one.txt", row.dSpeed);
        m_balloon.UpdateFromState(pState.get());
        EXPECT_EQ(row.szStatus, Utf8(m_balloon.m_strStatus)) << row.dSpeed;
    }
}

TEST_F(SyncBalloonTest, FailedViewListsTheFailedFiles)
{
    std::unique_ptr<ZornaState> pState = FailedState(L"network");
    m_balloon.UpdateFromState(pState.get());
    // The number comes from nFailedCount, while the rows come from the named slots 0, 2 and 3.
    EXPECT_EQ("3個のファイルが同期エラー", Utf8(m_balloon.m_strTitle));
    EXPECT_EQ("再試行", Link(m_balloon.m_link2));
    EXPECT_EQ((std::vector<std::string>{"a.doc", "b.doc", "c.doc"}), RowNames());
    EXPECT_EQ((std::vector<int>{9, 9, 9}), RowStates());
    EXPECT_EQ("", Utf8(m_balloon.m_strMessage));
}

// The state is still ZNST_TaskFailed; the reason text alone turns the list of failures into the
// full-disk view.
TEST_F(SyncBalloonTest, AFullDiskFailureShowsTheFullDiskText)
{
    std::unique_ptr<ZornaState> pState = FailedState(L"容量がいっぱいです");
    m_balloon.OnStateChanged(pState.get());
    EXPECT_EQ("仮想ドライブの容量不足です。", Utf8(m_balloon.m_strTitle));
    // The drive letter is that of the cache path in the scenario, D, not that of the synced files
    // on C.
    EXPECT_EQ("Dドライブは空き容量が不足しています。不要なファイルを削除してください。", Utf8(m_balloon.m_strMessage));
    EXPECT_EQ("容量を確保する", Link(m_balloon.m_link2));
    EXPECT_FALSE(m_balloon.m_list.IsWindowVisible());
}

// Keeps the engine's order and drops sixth.txt. The action sets the state: deletions 8, TooLarge
// 6, Upload 3, Download 2.
TEST_F(SyncBalloonTest, RecentViewTakesTheEnginesFirstFiveRecords)
{
    std::unique_ptr<ZornaState> pState = NewState(ZNST_Idle);
    m_balloon.UpdateFromState(pState.get());
    EXPECT_EQ("すべてのファイルが同期完了", Utf8(m_balloon.m_strTitle));
    EXPECT_EQ("詳細の表示", Link(m_balloon.m_link2));
    EXPECT_EQ((std::vector<std::string>{"gone.txt", "big.iso", "up.txt", "down.txt", "old"}), RowNames());
    EXPECT_EQ((std::vector<int>{8, 6, 3, 2, 8}), RowStates());
    EXPECT_EQ("4", Utf8(m_balloon.m_list.m_vecItems[3].info.szTime));
}

struct ActionRow {
    const char* szCase;
    eZornaStateType eType;
    const wchar_t* szReason;  // for ZNST_TaskFailed
    UINT uMsg;
    WPARAM wParam;
};

TEST_F(SyncBalloonTest, TheLinkTellsTheOwnerAndHides)
{
    const ActionRow rows[] = {
        {"transfers", ZNST_Sync, nullptr, WM_COMMAND, 10007},
        {"recent files", ZNST_AllFileHasSync, nullptr, WM_COMMAND, 10007},
        {"failures", ZNST_TaskFailed, L"network", WM_COMMAND, 32828},
        {"failed: space short", ZNST_TaskFailed, L"容量が不足しています。", WM_MAIN_SPACEFULL, 0},
        {"failed: disk full", ZNST_TaskFailed, L"容量がいっぱいです", WM_MAIN_DISKFULL, 0},
        {"space full", ZNST_FullSpace, nullptr, WM_MAIN_SPACEFULL, 0},
        {"disk full", ZNST_FullDisk, nullptr, WM_MAIN_DISKFULL, 0},
    };
    for (const ActionRow& row : rows) {
        // A reason means a failed state built by FailedState, and the row's eType isn't used then.
        std::unique_ptr<ZornaState> pState = row.szReason ? FailedState(row.szReason) : NewState(row.eType);
        m_balloon.OnStateChanged(pState.get());
        // Must be visible first, or the check that the link hides it would pass for nothing.
        m_balloon.ShowWindow(SW_SHOWNA);
        // Emptied after the state change and the showing, so only what the link sends is counted.
        m_owner.m_messages.clear();
        m_balloon.m_link2.Navigate();
        Pump();
        // An assertion, because the lines below read the first message.
        ASSERT_EQ(1u, m_owner.m_messages.size()) << row.szCase;
        EXPECT_EQ(row.uMsg, m_owner.m_messages[0].uMsg) << row.szCase;
        EXPECT_EQ(row.wParam, m_owner.m_messages[0].wParam) << row.szCase;
        EXPECT_FALSE(m_balloon.IsWindowVisible()) << row.szCase;
    }
}

TEST_F(SyncBalloonTest, AnUnboundStateEmptiesTheRowsAlsoWithoutAWindow)
{
    // The state is gone at the end of this statement, so the rows counted next must be the list's
    // own copies.
    m_balloon.UpdateFromState(FailedState(L"network").get());
    ASSERT_EQ(3, m_balloon.m_list.GetItemCount());
    // From here on there is no window, yet the state change must still reach the list's items;
    // otherwise the three failed rows would remain.
    m_balloon.Destroy();
    m_balloon.OnStateChanged(NewState(ZNST_UnBind).get());
    EXPECT_EQ(0, m_balloon.m_list.GetItemCount());
}

// What the shell was asked to open (the file-name click opens through it).
std::vector<std::string> g_opened;

// Has to be a plain function to fit the pointer in ExplorerShell, hence the global list.
// ShellExecute reports success by a value above 32, so 42 passes for an opened file.
HINSTANCE WINAPI RecordOpen(HWND, LPCWSTR, LPCWSTR szFile, LPCWSTR, LPCWSTR, INT)
{
    g_opened.push_back(Utf8(szFile));
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

class SyncBalloonClickTest : public SyncBalloonTest {
protected:
    // Starts from the system's functions and replaces only the one that opens files, so a click
    // starts no program while the rest works as usual.
    SyncBalloonClickTest()
    {
        g_opened.clear();
        m_shell = ExplorerShell::System();
        m_shell.pfnShellExecute = RecordOpen;
        SetExplorerShell(&m_shell);
    }
    // The shell was set to the address of a member, so it must be reset before that member goes;
    // later tests would otherwise call through a dangling pointer.
    ~SyncBalloonClickTest() override { SetExplorerShell(nullptr); }

    // Shows the view of the state type and clicks the row at x.
    void ShowAndClick(eZornaStateType eType, int nItem, int x)
    {
        m_balloon.OnStateChanged(NewState(eType).get());
        m_balloon.ShowWindow(SW_SHOWNA);
        // Two pixels below the row's top edge: row 2 is hit at twice the item height plus 2.
        const LPARAM point = MAKELPARAM(x, nItem * m_balloon.m_list.GetItemHeight() + 2);
        m_balloon.m_list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, point);
        m_balloon.m_list.SendMessage(WM_LBUTTONUP, 0, point);
    }

    ExplorerShell m_shell;
};

TEST_F(SyncBalloonClickTest, InTheRecentViewAFileNameOpensItsFile)
{
    // Row 2 is up.txt. The same row is clicked in three cells, at x 180, 5 and 50, and only the
    // last, the name, may open it and hide the balloon.
    ShowAndClick(ZNST_Idle, 2, 180);  // the size cell
    ShowAndClick(ZNST_Idle, 2, 5);    // the state cell
    EXPECT_TRUE(g_opened.empty());
    EXPECT_TRUE(m_balloon.IsWindowVisible());

    ShowAndClick(ZNST_AllFileHasSync, 2, 50);
    EXPECT_EQ(std::vector<std::string>{"C:\\Sync\\up.txt"}, g_opened);
    EXPECT_FALSE(m_balloon.IsWindowVisible());
}

TEST_F(SyncBalloonClickTest, OtherViewsOpenNothing)
{
    std::unique_ptr<ZornaState> pState = NewState(ZNST_Sync);
    pState->Sync.nUploadCount = 1;
    // ShowAndClick can't be used here: its state carries no transfers, so there would be no row to
    // hit.
    AddTransfer(*pState, 0, L"a.txt", 20);
    m_balloon.OnStateChanged(pState.get());
    m_balloon.ShowWindow(SW_SHOWNA);
    // Without a row the click would open nothing in any view and prove nothing.
    ASSERT_EQ(1, m_balloon.m_list.GetItemCount());
    // The same x as the name cell that opens a file in the recent view, so only the view makes the
    // difference.
    m_balloon.m_list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 2));
    m_balloon.m_list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 2));
    EXPECT_TRUE(g_opened.empty());
    EXPECT_TRUE(m_balloon.IsWindowVisible());
}

struct CellRow {
    const char* szCase;
    int nMode;
    int nState;
    double dSize;
    int nSpeed;
    int bWaiting;
    const char* szText;
};

TEST(SyncBallonListTest, TheSizeOrSpeedCellByMode)
{
    // The size's unit is chosen before rounding: 1048575 bytes stay in KB and round up to 1024.0.
    // Speeds change over above 1000 and lose their fraction, so 1500 gives 1MB/S. Waiting comes
    // before the speed, and a deletion, state 8, shows none.
    const CellRow rows[] = {
        {"just under a MiB", ZNST_Idle, 3, 1048575, 0, 0, "1024.0KB"},
        {"a MiB", ZNST_AllFileHasSync, 3, 1048576, 0, 0, "1.0M"},
        {"no size", ZNST_Idle, 3, 0, 0, 0, ""},
        {"negative size", ZNST_Idle, 3, -5, 0, 0, ""},
        {"1000 KB/s", ZNST_Sync, 2, 5, 1000, 0, "1000KB/S"},
        {"1001 KB/s", ZNST_Sync, 2, 5, 1001, 0, "1MB/S"},
        {"1500 KB/s", ZNST_Sync, 3, 5, 1500, 0, "1MB/S"},
        {"waiting", ZNST_Sync, 3, 5, 1500, 1, "転送しています"},
        {"no speed", ZNST_Sync, 3, 5, 0, 0, ""},
        {"a deletion while syncing", ZNST_Sync, 8, 5, 100, 0, ""},
    };
    for (const CellRow& row : rows) {
        CSyncBallonList list;
        SyncItemInfo item;
        wcscpy(item.szName, L"a-rather-long-file-name.txt");
        item.nState = row.nState;
        item.dSize = row.dSize;
        item.nSpeed = row.nSpeed;
        item.bWaiting = row.bWaiting;
        // Index -1 appends. The list has no window here; its texts come from the items alone.
        list.InsertItem(-1, item, FALSE);
        // Set after the insertion, so the cell's text must be made when it is asked for, not when
        // the row goes in.
        list.SetMode(row.nMode);
        EXPECT_EQ(row.szText, Utf8(list.GetItemText(0, CSyncBallonList::kColSize))) << row.szCase;
        EXPECT_EQ("", Utf8(list.GetItemText(0, CSyncBallonList::kColState))) << row.szCase;
        // Row 1 doesn't exist; the answer must be an empty text, not a read past the items.
        EXPECT_EQ("", Utf8(list.GetItemText(1, CSyncBallonList::kColSize))) << row.szCase;
        EXPECT_EQ("a-rather-long-file-name.txt", Utf8(list.GetItemTipText(0, CSyncBallonList::kColName)));
    }
}

TEST(SyncBallonListTest, InsertsOnlyAtAnExistingRowOrTheEnd)
{
    CSyncBallonList list;
    SyncItemInfo item;
    EXPECT_FALSE(list.InsertItem(1, item, FALSE));
    // Index 0 is accepted in an empty list, while 1 is refused both there and once a row is in. Of
    // the negative values -2 is refused, unlike the -1 that appends.
    EXPECT_TRUE(list.InsertItem(0, item, FALSE));
    EXPECT_FALSE(list.InsertItem(-2, item, FALSE));
    EXPECT_FALSE(list.InsertItem(1, item, FALSE));
    wcscpy(item.szPath, L"C:\\x");
    // Goes in front of the row with the empty path, so the search, which ignores case, finds it at
    // 0. The TRUE ends up in bPriority.
    EXPECT_TRUE(list.InsertItem(0, item, TRUE));
    EXPECT_EQ(0, list.FindItem(L"c:\\X"));
    EXPECT_EQ(1, list.m_vecItems[0].bPriority);
    EXPECT_EQ(-1, list.FindItem(L"C:\\y"));
}

}  // namespace
}  // namespace balloontest
