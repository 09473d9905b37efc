// The selective-sync dialog run modally against the engine stand-in: a folder map of three levels
// (one parent with three children, one of them with a child of its own below the loaded levels),
// a filter list with an exclusion below the loaded levels, an excluded top folder and file-type
// patterns. Initial check states, the toggle rules, what OK writes (and when it writes nothing),
// the sizes, login mode with the folder loader, closing while a worker is held by the engine, and
// a large account whose folders and sizes reach the tree in bulk.
#include "dlg/optiondlg/selectivedlg.h"

#include "dlg/optiondlg/folderloader.h"
#include "enginesession.h"
#include "modalrun.h"
#include "skingui/gdiplusstartup.h"
#include "skingui/picturecache.h"
#include "support/largeaccount.h"
#include "threadmanage/threadmanage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

CGdiPlusStartup g_gdiplus;

const char kAccount[] = R"("account": {"userName": "demo@example.com", "userId": "10001", "loggedIn": true})";
const char kEngineFolders[] = R"("GetFolderIdMap": {"list": [
    "\\:\\Docs", "\\:\\Photos", "\\:\\sharebox", "\\:*.tmp",
    "\\Docs:\\Docs\\A", "\\Docs:\\Docs\\B", "\\Docs:\\Docs\\C",
    "\\Docs\\A:\\Docs\\A\\Deep", "\\sharebox:\\sharebox\\bob"]})";
const char kFilters[] = R"("filters": ["\\Docs\\A\\Deep", "\\Photos", "*.tmp", "*.bak"])";
const char kListing[] =
    R"("GetFolderInfoAsync": {"result": "\\:Docs:1:0|\\Docs:A:1:0|\\Docs:a.txt:0:1048576|\\Docs\\A:b.bin:0:2097152"})";
const std::wstring kShareBox = L"\\共有されたファイル";

class SelectiveDlgTest : public ::testing::Test {
protected:
    void Start(const std::string& replies, const std::string& filters = kFilters)
    {
        m_session.reset(new EngineSession(std::string("{") + kAccount + ", " + filters + R"(, "replies": {)" + replies +
                                          "}}"));
        ASSERT_EQ(S_OK, m_session->Bind());
        if (!m_bPoolStarted)
            m_pool.Init(3);
        m_bPoolStarted = true;
    }
    void TearDown() override { m_pool.TerminateAll(); }

    // Runs the dialog: the script once it has loaded, then the closing command.
    INT_PTR Run(CSelectiveDlg& dlg, std::function<void()> script, WORD wClose = IDOK)
    {
        dlg.SetMessageSink([this](LPCWSTR szText) { m_messages.push_back(szText); });
        return modalrun::Run(dlg, [&dlg, script, wClose] {
            EXPECT_TRUE(modalrun::PumpUntil([&] { return dlg.IsIdle(); })) << "the workers ended";
            uitest::PumpMessages();
            if (script)
                script();
            ::PostMessageW(dlg, WM_COMMAND, wClose, 0);
        });
    }

    // Every item of the tree by its full path.
    static std::map<std::wstring, HTREEITEM> Items(CSelectiveDlg& dlg)
    {
        std::map<std::wstring, HTREEITEM> items;
        const CCustomTreeChildCtrl& tree = dlg.Tree().GetTreeCtrl();
        std::vector<HTREEITEM> stack;
        for (HTREEITEM h = tree.GetRootItem(); h != nullptr; h = tree.GetNextSiblingItem(h))
            stack.push_back(h);
        while (!stack.empty()) {
            HTREEITEM h = stack.back();
            stack.pop_back();
            auto* pNode = reinterpret_cast<FolderNodeData*>(tree.GetItemData(h));
            items[std::wstring(JoinFolderPath(pNode->strParentPath, pNode->strName))] = h;
            for (HTREEITEM c = tree.GetChildItem(h); c != nullptr; c = tree.GetNextSiblingItem(c))
                stack.push_back(c);
        }
        return items;
    }
    static int State(CSelectiveDlg& dlg, HTREEITEM hItem)
    {
        return static_cast<int>((TreeView_GetItemState(dlg.Tree().GetTreeCtrl(), hItem, TVIS_STATEIMAGEMASK) >> 12));
    }
    // As a click does: the control advances the box, then the dialog hears of it.
    static void Click(CSelectiveDlg& dlg, const std::wstring& strPath, int nNewState)
    {
        HTREEITEM hItem = Items(dlg).at(strPath);
        TreeView_SetItemState(dlg.Tree().GetTreeCtrl(), hItem, INDEXTOSTATEIMAGEMASK(nNewState), TVIS_STATEIMAGEMASK);
        ::SendMessageW(dlg, CSelectiveDlg::WM_TREE_CHECK, CSelectiveDlg::kTreePlaceholder,
                       reinterpret_cast<LPARAM>(hItem));
    }
    std::vector<Json::Value> Calls(const char* szName) const
    {
        std::vector<Json::Value> calls;
        for (const Json::Value& call : m_session->Calls("adapter"))
            if (call["name"] == szName)
                calls.push_back(call);
        return calls;
    }
    // The lists written with SetFilterList.
    std::vector<std::string> Written() const
    {
        std::vector<std::string> lists;
        for (const Json::Value& call : Calls("SetFilterList"))
            lists.push_back(call["args"][0].asString());
        return lists;
    }

    CThreadManage m_pool;
    bool m_bPoolStarted = false;
    std::unique_ptr<EngineSession> m_session;
    std::vector<std::wstring> m_messages;
};

TEST_F(SelectiveDlgTest, InitialCheckStatesFollowTheFilterList)
{
    Start(std::string(kEngineFolders) + ", " + kListing);
    CSelectiveDlg dlg(m_session->Gateway(), m_pool);
    std::map<std::wstring, int> states;
    std::vector<std::wstring> rootOrder;
    CString strDocsFiles;
    CString strDocsSize;
    EXPECT_EQ(IDOK, Run(dlg, [&] {
        for (const auto& item : Items(dlg))
            states[item.first] = State(dlg, item.second);
        const CCustomTreeChildCtrl& tree = dlg.Tree().GetTreeCtrl();
        for (HTREEITEM h = tree.GetRootItem(); h != nullptr; h = tree.GetNextSiblingItem(h))
            rootOrder.push_back(std::wstring(dlg.Tree().GetItemText(h, 0)));
        HTREEITEM hDocs = Items(dlg).at(L"\\Docs");
        strDocsFiles = dlg.Tree().GetItemText(hDocs, 1);
        strDocsSize = dlg.Tree().GetItemText(hDocs, 2);
    }));
    const std::map<std::wstring, int> expected = {
        {L"\\Docs", CSelectiveDlg::kCheckPartial},  // an exclusion lies below it
        {L"\\Docs\\A", CSelectiveDlg::kCheckPartial},
        {L"\\Docs\\B", CSelectiveDlg::kCheckChecked},
        {L"\\Docs\\C", CSelectiveDlg::kCheckChecked},
        {L"\\Photos", CSelectiveDlg::kCheckUnchecked},
        {kShareBox, CSelectiveDlg::kCheckChecked},
        {kShareBox + L"\\bob", CSelectiveDlg::kCheckChecked},
    };
    EXPECT_EQ(expected, states) << "two levels loaded, every child of a parent, no pattern as a folder";
    EXPECT_EQ(std::vector<std::wstring>({L"Docs", L"Photos", L"共有されたファイル"}), rootOrder);
    // The subtree's totals: a.txt (1 MB) and, below, b.bin (2 MB).
    EXPECT_EQ(L"2", std::wstring(strDocsFiles));
    EXPECT_EQ(L"3.00MB", std::wstring(strDocsSize));
    EXPECT_TRUE(Written().empty()) << "nothing changed: nothing written";
    EXPECT_TRUE(Calls("ReportAction").empty());
}

// The whole client area is painted, also below the background picture where a frame's caption and
// borders leave more room than the picture covers (the window is the picture's height plus a fixed
// allowance for them).
TEST_F(SelectiveDlgTest, TheWholeWindowIsPainted)
{
    Start(std::string(kEngineFolders) + ", " + kListing);
    CSelectiveDlg dlg(m_session->Gateway(), m_pool);
    int nBlack = -1;
    SIZE client = {};
    Run(dlg, [&] {
        // Painted through the off-screen buffer, whose unpainted pixels come out black.
        uitest::ClientPicture picture(dlg);
        client = {picture.Width(), picture.Height()};
        nBlack = picture.Count(RGB(0, 0, 0), {0, client.cy - 1, client.cx, client.cy});
    });
    EXPECT_EQ(0, nBlack) << "black pixels in the bottom row of the client area " << client.cx << "x" << client.cy;
}

// The background picture and its frame do not change while the window is open: a repaint copies
// them instead of drawing the picture through GDI+ again (20-50 ms a paint).
TEST_F(SelectiveDlgTest, RepaintsCopyTheBackgroundDrawnOnce)
{
    Start(std::string(kEngineFolders) + ", " + kListing);
    CSelectiveDlg dlg(m_session->Gateway(), m_pool);
    LONG nDraws = -1;
    int nChanged = -1;
    Run(dlg, [&] {
        uitest::ClientPicture first(dlg);
        const LONG nBefore = PictureDrawCount();
        for (int i = 0; i < 3; ++i)
            uitest::ClientPicture again(dlg);
        uitest::ClientPicture last(dlg);
        nDraws = PictureDrawCount() - nBefore;
        nChanged = 0;
        for (int y = 0; y < first.Height(); ++y)
            for (int x = 0; x < first.Width(); ++x)
                nChanged += first.At(x, y) != last.At(x, y) ? 1 : 0;
    });
    EXPECT_EQ(0, nDraws) << "pictures drawn through GDI+ by four repaints";
    EXPECT_EQ(0, nChanged) << "pixels that differ between the first and the last paint";
}

TEST_F(SelectiveDlgTest, ToggleRulesOfThreeStateParents)
{
    Start(kEngineFolders, R"("filters": [])");
    CSelectiveDlg dlg(m_session->Gateway(), m_pool);
    Run(
        dlg,
        [&] {
            auto items = Items(dlg);
            // Unchecking every child leaves the parent partial: its own files still come.
            for (const wchar_t* szChild : {L"\\Docs\\A", L"\\Docs\\B", L"\\Docs\\C"})
                Click(dlg, szChild, CSelectiveDlg::kCheckUnchecked);
            EXPECT_EQ(CSelectiveDlg::kCheckPartial, State(dlg, items.at(L"\\Docs")));
            EXPECT_EQ(std::set<CString>({L"\\Docs\\A", L"\\Docs\\B", L"\\Docs\\C"}), dlg.Excluded());

            // A click on a partial box (the control leaves it partial) excludes the whole subtree.
            Click(dlg, L"\\Docs", CSelectiveDlg::kCheckPartial);
            for (const wchar_t* szPath : {L"\\Docs", L"\\Docs\\A", L"\\Docs\\B", L"\\Docs\\C"})
                EXPECT_EQ(CSelectiveDlg::kCheckUnchecked, State(dlg, items.at(szPath))) << szPath;

            // Checking it again brings everything back.
            Click(dlg, L"\\Docs", CSelectiveDlg::kCheckChecked);
            EXPECT_EQ(CSelectiveDlg::kCheckChecked, State(dlg, items.at(L"\\Docs\\B")));
            EXPECT_TRUE(dlg.Excluded().empty());

            // One child out: the parent partial and not itself excluded.
            Click(dlg, L"\\Docs\\B", CSelectiveDlg::kCheckUnchecked);
            EXPECT_EQ(CSelectiveDlg::kCheckPartial, State(dlg, items.at(L"\\Docs")));
            EXPECT_EQ(std::set<CString>({L"\\Docs\\B"}), dlg.Excluded());

            // Deselect all, then select all.
            ::SendMessageW(dlg, WM_COMMAND, CSelectiveDlg::kDeselectAll, 0);
            EXPECT_EQ(CSelectiveDlg::kCheckUnchecked, State(dlg, items.at(kShareBox + L"\\bob")));
            ::SendMessageW(dlg, WM_COMMAND, CSelectiveDlg::kSelectAll, 0);
            EXPECT_TRUE(dlg.Excluded().empty());
        },
        IDCANCEL);
    EXPECT_TRUE(Written().empty()) << "cancel writes nothing";
}

TEST_F(SelectiveDlgTest, OkKeepsExclusionsBelowTheLoadedLevelsAndThePatterns)
{
    Start(kEngineFolders);
    CSelectiveDlg dlg(m_session->Gateway(), m_pool);
    EXPECT_EQ(IDOK, Run(dlg, [&] {
        Click(dlg, L"\\Docs\\C", CSelectiveDlg::kCheckUnchecked);
        Click(dlg, kShareBox + L"\\bob", CSelectiveDlg::kCheckUnchecked);
    }));
    EXPECT_EQ(std::vector<std::string>({R"(*.bak|*.tmp|\Docs\A\Deep|\Docs\C|\Photos|\sharebox\bob)"}), Written());
    ASSERT_EQ(1u, Calls("SetFilterList").size());
    EXPECT_EQ("", Calls("SetFilterList")[0]["args"][1].asString()) << "engine mode: no account";
    EXPECT_EQ(1u, Calls("ApplyFilterList").size());
    ASSERT_EQ(1u, Calls("SetFilterSet").size());
    EXPECT_EQ(Args({"*.bak", "*.tmp", "\\Docs\\A\\Deep", "\\Docs\\C", "\\Photos", "\\sharebox\\bob"}),
              Calls("SetFilterSet")[0]["args"][0]);
    ASSERT_EQ(1u, Calls("ReportAction").size());
    EXPECT_EQ("selectivesync", Calls("ReportAction")[0]["args"][0].asString());
}

TEST_F(SelectiveDlgTest, RecheckingAnAncestorDropsTheExclusionsBelowIt)
{
    Start(kEngineFolders);
    CSelectiveDlg dlg(m_session->Gateway(), m_pool);
    Run(dlg, [&] {
        Click(dlg, L"\\Docs", CSelectiveDlg::kCheckPartial);  // partial -> unchecked
        Click(dlg, L"\\Docs", CSelectiveDlg::kCheckChecked);
        Click(dlg, L"\\Photos", CSelectiveDlg::kCheckChecked);
    });
    EXPECT_EQ(std::vector<std::string>({"*.bak|*.tmp"}), Written());
}

// OK writes what the tree shows: every unchecked folder that is not inside an unchecked folder,
// and the entries of the old list that no loaded folder stands for.
TEST_F(SelectiveDlgTest, OkWritesExactlyWhatTheTreeShows)
{
    enum Step { kTick, kUntick, kExpand };
    struct Action {
        Step step;
        const wchar_t* szPath;
    };
    const struct Row {
        const char* szCase;
        const char* szFilters;
        std::vector<Action> actions;
        const char* szWritten;
    } rows[] = {
        {"one child ticked under an excluded parent", R"(["\\Docs"])", {{kTick, L"\\Docs\\A"}},
         R"(\Docs\B|\Docs\C)"},
        {"unticked then ticked again", R"([])",
         {{kUntick, L"\\Docs"}, {kTick, L"\\Docs"}, {kUntick, L"\\Docs\\B"}}, R"(\Docs\B)"},
        {"a whole parent unticked", R"([])", {{kUntick, L"\\Docs"}}, R"(\Docs)"},
        {"a partial parent", R"(["\\Docs\\B"])", {{kUntick, L"\\Docs\\C"}}, R"(\Docs\B|\Docs\C)"},
        {"a folder loaded after its parent was unticked", R"(["\\Docs"])",
         {{kExpand, L"\\Docs"}, {kTick, L"\\Docs\\B"}}, R"(\Docs\A|\Docs\C)"},
        {"an unrelated old entry kept", R"(["\\Gone\\X", "\\Docs"])", {{kTick, L"\\Docs\\A"}},
         R"(\Docs\B|\Docs\C|\Gone\X)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.szCase);
        Start(kEngineFolders, std::string(R"("filters": )") + row.szFilters);
        CSelectiveDlg dlg(m_session->Gateway(), m_pool);
        EXPECT_EQ(IDOK, Run(dlg, [&] {
            for (const Action& action : row.actions) {
                if (action.step == kExpand) {
                    ::SendMessageW(dlg, CSelectiveDlg::WM_TREE_EXPAND, 0,
                                   reinterpret_cast<LPARAM>(Items(dlg).at(action.szPath)));
                    continue;
                }
                Click(dlg, action.szPath,
                      action.step == kTick ? CSelectiveDlg::kCheckChecked : CSelectiveDlg::kCheckUnchecked);
            }
        }));
        EXPECT_EQ(std::vector<std::string>({row.szWritten}), Written());
        m_session.reset();
    }
}

TEST_F(SelectiveDlgTest, AFailedReadOfTheFilterListWritesNothing)
{
    struct Row {
        const char* szReply;
        const char* szCase;
    } rows[] = {
        {R"("GetFilterList": {"hr": "E_FAIL"})", "when the dialog opens"},
        {R"("GetFilterList": {"sequence": [{"hr": "S_OK"}, {"hr": "E_FAIL"}]})", "when OK reads it again"},
    };
    for (const Row& row : rows) {
        Start(std::string(kEngineFolders) + ", " + row.szReply);
        m_messages.clear();
        CSelectiveDlg dlg(m_session->Gateway(), m_pool);
        EXPECT_EQ(IDOK, Run(dlg, [&] { Click(dlg, L"\\Docs\\B", CSelectiveDlg::kCheckUnchecked); })) << row.szCase;
        EXPECT_TRUE(Written().empty()) << row.szCase;
        EXPECT_TRUE(Calls("ApplyFilterList").empty()) << row.szCase;
        EXPECT_EQ(std::vector<std::wstring>({L"同期の除外設定を読み込めなかったため、変更は保存されませんでした。"}),
                  m_messages)
            << row.szCase;
        m_session.reset();
    }
}

TEST_F(SelectiveDlgTest, AFailedWriteStopsBeforeApplying)
{
    Start(std::string(kEngineFolders) + R"(, "SetFilterList": {"hr": "E_FAIL"})");
    CSelectiveDlg dlg(m_session->Gateway(), m_pool);
    EXPECT_EQ(IDOK, Run(dlg, [&] { Click(dlg, L"\\Docs\\B", CSelectiveDlg::kCheckUnchecked); }));
    EXPECT_EQ(1u, Calls("SetFilterList").size());
    EXPECT_TRUE(Calls("ApplyFilterList").empty());
    EXPECT_TRUE(Calls("SetFilterSet").empty());
    EXPECT_TRUE(Calls("ReportAction").empty());
}

TEST_F(SelectiveDlgTest, ExpandingLoadsOneLevelAhead)
{
    Start(kEngineFolders);
    CSelectiveDlg dlg(m_session->Gateway(), m_pool);
    Run(dlg, [&] {
        EXPECT_EQ(0u, Items(dlg).count(L"\\Docs\\A\\Deep"));
        ::SendMessageW(dlg, CSelectiveDlg::WM_TREE_EXPAND, 0, reinterpret_cast<LPARAM>(Items(dlg).at(L"\\Docs")));
        auto items = Items(dlg);
        ASSERT_EQ(1u, items.count(L"\\Docs\\A\\Deep"));
        EXPECT_EQ(CSelectiveDlg::kCheckUnchecked, State(dlg, items.at(L"\\Docs\\A\\Deep"))) << "an entry of the list";
    });
    EXPECT_TRUE(Written().empty()) << "the exclusion now shown is unchanged";
}

TEST_F(SelectiveDlgTest, LoginModeReadsTheTreeWithTheAccountsToken)
{
    Start(R"("GetSubFolders": {"byPath": {"": ["Docs:f1", "Photos:f2"], "f1": ["A:f11", "B:f12"], "f2": []}},
             "GetFolderList": {"list": ["alice\\Shared1", "alice\\Shared2\\", "bob\\Proj"]})",
          R"("filters": ["\\Docs\\B"])");
    CFolderLoader loader(m_session->Gateway(), m_pool);
    loader.SetParams(L"tok-1", L"key-1");
    ASSERT_TRUE(loader.Start());
    CSelectiveDlg dlg(m_session->Gateway(), m_pool);
    dlg.SetSyncInfoEx(TRUE, L"tok-1", L"key-1", L"D:\\Tessaly", &loader);
    std::map<std::wstring, int> states;
    int nColumns = 0;
    EXPECT_EQ(IDOK, Run(dlg, [&] {
        for (const auto& item : Items(dlg))
            states[item.first] = State(dlg, item.second);
        nColumns = dlg.Tree().GetColumnCount();
        Click(dlg, L"\\Docs\\A", CSelectiveDlg::kCheckUnchecked);
    }));
    const std::map<std::wstring, int> expected = {
        {L"\\Docs", CSelectiveDlg::kCheckPartial},
        {L"\\Docs\\A", CSelectiveDlg::kCheckChecked},
        {L"\\Docs\\B", CSelectiveDlg::kCheckUnchecked},
        {L"\\Photos", CSelectiveDlg::kCheckChecked},
        {L"\\sharebox", CSelectiveDlg::kCheckChecked},
        {L"\\sharebox\\alice", CSelectiveDlg::kCheckChecked},
        {L"\\sharebox\\alice\\Shared1", CSelectiveDlg::kCheckChecked},
        {L"\\sharebox\\alice\\Shared2", CSelectiveDlg::kCheckChecked},
        {L"\\sharebox\\bob", CSelectiveDlg::kCheckChecked},
        {L"\\sharebox\\bob\\Proj", CSelectiveDlg::kCheckChecked},
    };
    EXPECT_EQ(expected, states);
    EXPECT_EQ(1, nColumns) << "no sizes before the engine is logged in";

    // The loader's top level, then one request per top folder, all with the token and the second string.
    std::vector<std::string> ids;
    for (const Json::Value& call : Calls("GetSubFolders")) {
        ids.push_back(call["args"][0].asString());
        EXPECT_EQ("<secret>", call["args"][4].asString());
        EXPECT_EQ("key-1", call["args"][5].asString());
    }
    EXPECT_EQ(std::vector<std::string>({"", "f1", "f2"}), ids);
    ASSERT_EQ(1u, Calls("GetFolderList").size());
    // The exclusions are the account's sync folder's.
    EXPECT_EQ("D:\\Tessaly", Calls("GetFilterList").at(0)["args"][1].asString());
    EXPECT_EQ("D:\\Tessaly", Calls("SetFilterList").at(0)["args"][1].asString());
    EXPECT_EQ("D:\\Tessaly", Calls("ApplyFilterList").at(0)["args"][0].asString());
    EXPECT_EQ(std::vector<std::string>({R"(\Docs\A|\Docs\B)"}), Written());
    EXPECT_TRUE(Calls("SetFilterSet").empty()) << "login mode hands the engine no set";
    EXPECT_EQ(1u, Calls("ReportAction").size());
}

TEST_F(SelectiveDlgTest, ClosingWhileTheEngineHoldsAWorkerEndsPromptlyWithoutAWrite)
{
    struct Row {
        bool bLogin;
        WORD wClose;
    } rows[] = {{true, IDCANCEL}, {false, IDOK}};
    for (const Row& row : rows) {
        // Login mode: the folders of the first top folder never come; engine mode: the sizes.
        Start(row.bLogin ? R"("GetSubFolders": {"sequence": [{"list": ["Docs:f1"]}, {"untilCancelled": true}]})"
                         : std::string(kEngineFolders) + R"(, "GetFolderInfoAsync": {"untilCancelled": true})");
        CFolderLoader loader(m_session->Gateway(), m_pool);
        CSelectiveDlg dlg(m_session->Gateway(), m_pool);
        if (row.bLogin) {
            loader.SetParams(L"tok-1", L"");
            ASSERT_TRUE(loader.Start());
            dlg.SetSyncInfoEx(TRUE, L"tok-1", L"", L"D:\\Tessaly", &loader);
        }
        dlg.SetMessageSink([](LPCWSTR) {});
        bool bHeld = false;
        const INT_PTR nResult = modalrun::Run(dlg, [&] {
            // The worker is inside the engine's call.
            // (The stand-in logs a call when it returns: the held one is not in the log yet.)
            modalrun::PumpUntil([&] { return row.bLogin ? !loader.IsBusy() : Items(dlg).count(L"\\Docs\\B") != 0; });
            for (int i = 0; i < 20; ++i) {
                uitest::PumpMessages();
                ::Sleep(10);
            }
            bHeld = !dlg.IsIdle();
            if (!row.bLogin)
                Click(dlg, L"\\Docs\\B", CSelectiveDlg::kCheckUnchecked);
            ::PostMessageW(dlg, WM_COMMAND, row.wClose, 0);
        });
        EXPECT_TRUE(bHeld) << "login " << row.bLogin;
        EXPECT_EQ(row.wClose, nResult) << "login " << row.bLogin;
        if (row.bLogin) {
            EXPECT_TRUE(Written().empty());
        } else {
            // OK waited for the worker, then wrote what the user changed, once.
            EXPECT_EQ(std::vector<std::string>({R"(*.bak|*.tmp|\Docs\A\Deep|\Docs\B|\Photos)"}), Written());
        }
        for (int i = 0; i < 20; ++i) {
            uitest::PumpMessages();
            ::Sleep(10);
        }
        EXPECT_EQ(row.bLogin ? 0u : 1u, Written().size()) << "no late write";
        m_session.reset();
    }
}

// The totals of the engine's listing: each folder with its whole subtree, a file listed before
// its folder not counted, a neighbour whose name starts alike kept apart, and the sizes' units.
TEST(FolderTotalsTest, EachFolderSumsItsWholeSubtree)
{
    const FolderSizeList totals = ComputeFolderTotals(
        L"\\:Docs:1:0|\\:Doc:1:0|\\Docs\\A:early.bin:0:1048576|\\Docs:A:1:0|\\Docs:a.txt:0:1048576|"
        L"\\Doc:d.txt:0:3145728|\\Docs\\A:B:1:0|\\Docs\\A\\B:b.bin:0:2097152|\\Docs\\A:c.bin:0:1048576");
    std::vector<std::wstring> rows;
    for (const auto& entry : totals)
        rows.push_back(std::wstring(entry.first) + L" " + std::wstring(entry.second.first) + L" " +
                       std::wstring(entry.second.second));
    EXPECT_EQ(std::vector<std::wstring>({L"\\Docs 4.00 3", L"\\Doc 3.00 1", L"\\Docs\\A 3.00 2", L"\\Docs\\A\\B 2.00 1"}),
              rows);
    EXPECT_EQ(L"1024.00MB", std::wstring(FormatFolderSize(L"1024.00")));
    EXPECT_EQ(L"1.00GB", std::wstring(FormatFolderSize(L"1024.01")));
}

// Watches the column tree's tree window on this thread: how many item insertions and changes it
// received while its redraw was on (each of those repaints and re-measures the whole tree), how
// many it received in all, and the most insertions that one message of the thread's queue made.
class TreeWatch {
public:
    TreeWatch()
    {
        s_pThis = this;
        m_hHook = ::SetWindowsHookExW(WH_CALLWNDPROC, Hook, nullptr, ::GetCurrentThreadId());
        m_hQueueHook = ::SetWindowsHookExW(WH_GETMESSAGE, QueueHook, nullptr, ::GetCurrentThreadId());
    }
    ~TreeWatch()
    {
        ::UnhookWindowsHookEx(m_hQueueHook);
        ::UnhookWindowsHookEx(m_hHook);
        s_pThis = nullptr;
    }
    TreeWatch(const TreeWatch&) = delete;
    TreeWatch& operator=(const TreeWatch&) = delete;

    int nItemChangesWhileDrawing = 0;
    int nItemChanges = 0;
    int nMostInsertionsInOneMessage = 0;

private:
    static LRESULT CALLBACK Hook(int nCode, WPARAM wParam, LPARAM lParam)
    {
        const CWPSTRUCT* pMsg = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (nCode == HC_ACTION && s_pThis != nullptr) {
            wchar_t szClass[64] = {};
            ::GetClassNameW(pMsg->hwnd, szClass, 64);
            if (std::wstring(szClass) == L"VeltaColumnTreeChild")
                s_pThis->Seen(*pMsg);
        }
        return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
    }
    // A message taken from the queue: what follows is its handling.
    static LRESULT CALLBACK QueueHook(int nCode, WPARAM wParam, LPARAM lParam)
    {
        if (nCode == HC_ACTION && wParam == PM_REMOVE && s_pThis != nullptr)
            s_pThis->m_nInsertionsInThisMessage = 0;
        return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
    }
    void Seen(const CWPSTRUCT& msg)
    {
        if (msg.message == WM_SETREDRAW)
            m_bRedraw = msg.wParam != 0;
        else if (msg.message == TVM_INSERTITEMW || msg.message == TVM_SETITEMW) {
            ++nItemChanges;
            nItemChangesWhileDrawing += m_bRedraw ? 1 : 0;
            if (msg.message == TVM_INSERTITEMW)
                nMostInsertionsInOneMessage = std::max(nMostInsertionsInOneMessage, ++m_nInsertionsInThisMessage);
        }
    }

    static TreeWatch* s_pThis;
    HHOOK m_hHook = nullptr;
    HHOOK m_hQueueHook = nullptr;
    bool m_bRedraw = true;
    int m_nInsertionsInThisMessage = 0;
};
TreeWatch* TreeWatch::s_pThis = nullptr;

// A large account: every folder, its child and its size reach the tree with the tree's redraw
// off, each in one insertion with its check state and, when the totals came first, its totals
// (or one change more when they come later), and the last folder shows its totals like the first.
TEST_F(SelectiveDlgTest, ALargeAccountFillsTheTreeInBulk)
{
    constexpr int kFolders = 400;
    Start(largeaccount::FolderReplies(kFolders), R"("filters": [])");
    CSelectiveDlg dlg(m_session->Gateway(), m_pool);
    TreeWatch watch;
    size_t nItems = 0;
    CString strFirst;
    CString strLast;
    EXPECT_EQ(IDOK, Run(dlg, [&] {
        auto items = Items(dlg);
        nItems = items.size();
        strFirst = dlg.Tree().GetItemText(items.at(L"\\F00000"), 1) + L" " + dlg.Tree().GetItemText(items.at(L"\\F00000"), 2);
        strLast = dlg.Tree().GetItemText(items.at(L"\\F00399"), 1) + L" " + dlg.Tree().GetItemText(items.at(L"\\F00399"), 2);
    }));
    EXPECT_EQ(2u * kFolders + 1, nItems) << "every folder, its child and the share box";
    EXPECT_EQ(L"2 2.00MB", std::wstring(strFirst));
    EXPECT_EQ(L"2 2.00MB", std::wstring(strLast));
    EXPECT_GT(watch.nItemChanges, 2 * kFolders);
    EXPECT_LE(watch.nItemChanges, 2 * static_cast<int>(nItems)) << "insertions and changes for " << nItems << " items";
    EXPECT_EQ(0, watch.nItemChangesWhileDrawing) << "of " << watch.nItemChanges << " insertions and changes";
}

// The tree of a large account is built in slices in both modes, the folders read before the
// engine is logged in too: no message of the dialog's queue inserts half of it, however fast the
// machine (the dialog's clock advances a millisecond at each reading).
TEST_F(SelectiveDlgTest, ALargeTreeIsBuiltInSlicesInBothModes)
{
    constexpr int kFolders = 200;
    for (const bool bLogin : {false, true}) {
        std::string strReplies = largeaccount::FolderReplies(kFolders);
        if (bLogin) {
            // The service's folders by id: every top-level folder with one folder inside.
            std::string strTop;
            std::string strChildren;
            for (int i = 0; i < kFolders; ++i) {
                const std::string strId = "f" + std::to_string(i);
                strTop += (i ? ", \"" : "\"") + largeaccount::FolderName(i) + ":" + strId + "\"";
                strChildren += ", \"" + strId + "\": [\"Sub:s" + std::to_string(i) + "\"]";
            }
            strReplies = R"("GetSubFolders": {"byPath": {"": [)" + strTop + "]" + strChildren +
                         R"(}}, "GetFolderList": {"list": []})";
        }
        Start(strReplies, R"("filters": [])");
        CFolderLoader loader(m_session->Gateway(), m_pool);
        CSelectiveDlg dlg(m_session->Gateway(), m_pool);
        if (bLogin) {
            loader.SetParams(L"tok-1", L"");
            ASSERT_TRUE(loader.Start());
            dlg.SetSyncInfoEx(TRUE, L"tok-1", L"", L"D:\\Tessaly", &loader);
        }
        DWORD dwClock = 0;
        dlg.SetClock([&dwClock] { return ++dwClock; });
        TreeWatch watch;
        size_t nItems = 0;
        Run(dlg, [&] { nItems = Items(dlg).size(); }, IDCANCEL);
        EXPECT_EQ(2u * kFolders + 1, nItems) << "login mode " << bLogin;
        EXPECT_LE(watch.nMostInsertionsInOneMessage, kFolders) << "login mode " << bLogin;
        m_session.reset();
    }
}

}  // namespace
