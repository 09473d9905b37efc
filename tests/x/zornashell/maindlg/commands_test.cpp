// The tray menu and the commands: the menu as it is prepared for each login state, the exit
// question, the engine calls of the sync commands, and the pages opened in the browser.
#include "maindlgtest.h"

#include "configsetup.h"
#include "dlg/ssourl.h"
#include "encrypt/c64/C64Codec.h"
#include "zorna/zorna_hlp.h"

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

using appcoretest::Utf8;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace maindlgtest {
namespace {

// The menu's items by id, in order: "-" a separator, "[103]" the account submenu, "[help]" the
// help submenu; " gray" follows a grayed item.
std::vector<std::string> Items(HMENU hMenu)
{
    std::vector<std::string> items;
    for (int i = 0; i < GetMenuItemCount(hMenu); ++i) {
        MENUITEMINFOW mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_STATE | MIIM_FTYPE;
        GetMenuItemInfoW(hMenu, i, TRUE, &mii);
        std::string item;
        if (mii.fType & MFT_SEPARATOR)
            item = "-";
        else if (mii.hSubMenu)
            item = mii.wID == kCmdAccountMenu ? "[103]" : "[help]";
        else
            item = std::to_string(mii.wID);
        if ((mii.fState & MFS_GRAYED) && !(mii.fType & MFT_SEPARATOR))
            item += " gray";
        items.push_back(item);
    }
    return items;
}

class TrayMenuTest : public MainDlgTest {
protected:
    // The tray menu's popup as a right click prepares it.
    std::vector<std::string> Prepare()
    {
        m_menu.DestroyMenu();
        EXPECT_TRUE(m_menu.LoadMenu(CMainDlg::kTrayIconId));
        m_popup = m_menu.GetSubMenu(0);
        Main().PrepareMenu(m_popup);
        return Items(m_popup);
    }
    std::vector<std::string> Account()
    {
        return Items(m_popup.GetSubMenu(1));
    }

    WTL::CMenu m_menu;
    WTL::CMenuHandle m_popup;
};

TEST_F(TrayMenuTest, LoggedInNotPausedThenPaused)
{
    Start(R"("account": {"loggedIn": true, "token": "tok"}, "replies": {"GetSpaceInfo": {"total": "5368709120", "used": "1288490189"}})");
    SetRegString(L"UserName", L"demo@example.com");
    EXPECT_THAT(Prepare(), ElementsAre("32780 gray", "[103]", "32827", "-", "32828", "32829", "-", "32843", "32862", "32803",
                                       "32863", "-", "[help]", "32777"));
    EXPECT_THAT(Account(), ElementsAre("102 gray", "-", "32812", "-"));
    WCHAR szText[128] = {};
    GetMenuStringW(m_popup, 1, szText, 128, MF_BYPOSITION);
    EXPECT_EQ("demo@example.com", Utf8(szText));
    GetMenuStringW(m_popup.GetSubMenu(1), kCmdResumeItem, szText, 128, MF_BYCOMMAND);
    EXPECT_EQ("空き領域を計算しています...", Utf8(szText));
    // The worker's figure arrives while the menu is open.
    for (DWORD dwStart = GetTickCount(); GetTickCount() - dwStart < kWaitMs; Sleep(10)) {
        Pump();
        GetMenuStringW(m_popup.GetSubMenu(1), kCmdResumeItem, szText, 128, MF_BYCOMMAND);
        if (std::wstring(szText) != L"空き領域を計算しています...")
            break;
    }
    EXPECT_EQ("1.20GB/5.00GB 使用領域24.0%", Utf8(szText));

    Main().EnablePauseMenu(FALSE);
    SetRegString(L"BindEmail", L"demo@example.com");
    EXPECT_THAT(Prepare(), ElementsAre("32780 gray", "[103]", "32827", "-", "32828 gray", "32830", "-", "32843", "32862",
                                       "32803", "32863", "-", "[help]", "32777"));
    EXPECT_THAT(Account(), ElementsAre("102 gray", "-", "32812", "-", "32817"));
}

TEST_F(TrayMenuTest, LoggedOutAndBlockedAccounts)
{
    Start(R"("account": {"loggedIn": false}, "timeline": [{"type": "ZNST_Logining"}])");
    SetRegString(L"SyncRoot", m_temp.Path().c_str());
    EXPECT_THAT(Prepare(), ElementsAre("32780", "32778 gray", "32827 gray", "-", "32828 gray", "32829 gray", "-",
                                       "32843 gray", "32862", "32803", "32863", "-", "[help]", "32777"));
    EXPECT_THAT(Items(m_popup.GetSubMenu(12)), ElementsAre("32861", "32832", "32794", "32797 gray"));

    // 30 "F": the web items grayed, no resume, no space figure asked for.
    Start(R"("account": {"loggedIn": true, "token": "ffffffffffffffffffffffffffffff"})");
    EXPECT_THAT(Prepare(), ElementsAre("32780", "[103]", "32827", "-", "32828 gray", "32829 gray", "-", "32843", "32862",
                                       "32803", "32863", "-", "[help]", "32777"));
    EXPECT_THAT(Account(), ElementsAre("102 gray", "-", "32812 gray", "-"));
    Pump();
    EXPECT_THAT(EngineCalls("GetSpaceInfo"), IsEmpty());

    // "isent": no invitation, and the item at position 3 (the first separator) goes.
    SetRegDword(L"isent", 1);
    EXPECT_THAT(Prepare(), ElementsAre("32780", "[103]", "32827", "32828 gray", "32829 gray", "-", "32843", "32862", "32803",
                                       "32863", "-", "[help]", "32777"));
    EXPECT_THAT(Account(), ElementsAre("102 gray", "-", "-"));
}

// A family account: its entries go, then the items at positions 2, 3 and 4, each counted after
// the item before it went.
TEST_F(TrayMenuTest, FamilyAccountMenu)
{
    std::vector<BYTE> password;
    C64Codec::Encode(reinterpret_cast<const BYTE*>("pw"), 2, password);
    appcoretest::WriteTextFile(m_temp / L"velta.ini", "[FamilialAffection]\r\nUserName=family\r\nUserPsw=" +
                                                          std::string(password.begin(), password.end()) +
                                                          "\r\nShareboxUser=box\r\n");
    SetFamilyIniFolder(m_temp.Path().c_str());
    struct Restore {
        ~Restore() { SetFamilyIniFolder(nullptr); }
    } restore;
    ASSERT_TRUE(HasFamilialAffectionAccount());
    struct Row {
        const char* scenario;
        std::vector<std::string> menu;
    };
    const Row rows[] = {
        {R"("account": {"loggedIn": true, "token": "tok"})",
         {"32780 gray", "32827", "32828", "-", "32862", "32863", "-", "[help]", "32777"}},
        {R"("account": {"loggedIn": false}, "timeline": [{"type": "ZNST_Logining"}])",
         {"32780 gray", "32778 gray", "-", "32829 gray", "32843 gray", "32862", "32863", "-", "[help]", "32777"}},
    };
    for (const Row& row : rows) {
        Start(row.scenario);
        EXPECT_EQ(row.menu, Prepare()) << row.scenario;
        EXPECT_THAT(Items(m_popup.GetSubMenu(static_cast<int>(row.menu.size()) - 2)), ElementsAre("32861", "32832", "32794"));
    }
}

TEST_F(MainDlgTest, ExitAsksWhileFilesAreSynchronised)
{
    Start(R"("timeline": [{"type": "ZNST_Sync", "sync": {"upload": 3, "download": 2}}])");
    dialogs::SetResult(L"CMessageDlg", IDNO);
    Command(kCmdExit);
    EXPECT_THAT(Calls(), ElementsAre("CMessageDlg::DoModal 5個の更新を同期しています。Tessalyを終了しますか？|Tessalyを終了||0|2|OK|キャンセル"));
    Mark();
    dialogs::SetResult(L"CMessageDlg", IDYES);
    Command(kCmdExit);
    EXPECT_THAT(CallsStartingWith("IShellApp"), ElementsAre("IShellApp::ExitApp"));
}

TEST_F(MainDlgTest, ExitWithoutAQuestionOrNotAtAll)
{
    struct Row {
        const char* state;
        const char* first;  // the first thing the exit command does
    };
    const Row rows[] = {{"ZNST_Idle", "IShellApp::ExitApp"},
                        {"ZNST_MountingDisk", "MessageBox 仮想ドライブを作成しています...|Tessaly|64"},
                        {"ZNST_DiskToFolder", "MessageBox 仮想ドライブをフォルダモードで操作しています...|Tessaly|64"}};
    for (const Row& row : rows) {
        Start(std::string(R"("timeline": [{"type": ")") + row.state + R"("}])");
        Command(kCmdExit);
        EXPECT_THAT(Calls(), ElementsAre(row.first)) << row.state;
    }
    // The engine unbound, or its state not to be had: the user still gets out.
    StartUnbound();
    Command(kCmdExit);
    EXPECT_THAT(Calls(), ElementsAre("IShellApp::ExitApp"));
    Start(R"("replies": {"GetCurState": {"hr": "E_FAIL"}})");
    Command(kCmdExit);
    EXPECT_THAT(Calls(), ElementsAre("IShellApp::ExitApp"));
}

TEST_F(MainDlgTest, SyncCommandsCallTheEngine)
{
    Start();
    Command(kCmdSyncNow);
    Command(kCmdPause);
    Command(kCmdPauseResume);  // resumes: paused
    Command(kCmdPauseResume);  // pauses again
    Command(kCmdCheckUpdate);
    ASSERT_EQ(1u, EngineCalls("SnapshotSync").size());
    EXPECT_EQ(1, EngineCalls("SnapshotSync")[0]["args"][0].asInt());
    EXPECT_EQ("imsync", EngineCalls("ReportAction")[0]["args"][0].asString());
    EXPECT_EQ(2u, EngineCalls("PauseSync").size());
    EXPECT_EQ(1u, EngineCalls("RestartSync").size());
    EXPECT_EQ(1u, EngineCalls("CheckUpdate").size());
}

// A failed engine call of a command is logged as the check of its result: the line support
// searches for, the same for every call.
TEST_F(MainDlgTest, FailedEngineCallsAreLoggedAsTheCheckOfTheResult)
{
    const struct {
        const char* call;
        std::function<void()> action;
    } rows[] = {
        {"SnapshotSync", [this] { Command(kCmdSyncNow); }},
        {"GenerateLogFile",
         [this] {
             // A folder that is not there: the gateway cannot write the archive.
             s_strSavePath = (m_temp / L"missing\\logs.zip").c_str();
             Command(kCmdGetLogFile);
         }},
        {"GetCurState", [this] { Command(kCmdAutoShutdown); }},
        {"UnBind",
         [this] {
             ASSERT_TRUE(PostSilentLogout(Main().m_hWnd));
             Pump();
         }},
    };
    for (const auto& row : rows) {
        Start(std::string(R"("account": {"loggedIn": true}, "replies": {")") + row.call + R"(": {"hr": "E_FAIL"}})");
        const size_t nBefore = m_log.Texts().size();
        row.action();
        // The main window's own lines (the gateway logs the call in its words too).
        const std::vector<logtest::LogLine> lines = m_log.Lines();
        std::vector<std::string> checks;
        for (size_t i = nBefore; i < lines.size(); ++i) {
            if (lines[i].text.compare(0, 15, "ERROR_CHECK_COM") == 0 && lines[i].where.find("maindlg") != std::string::npos)
                checks.push_back(lines[i].text);
        }
        EXPECT_THAT(checks, ElementsAre("ERROR_CHECK_COM hr = 80004005: hr")) << row.call;
    }
}

TEST_F(MainDlgTest, LogExportIsCancelledOrWritten)
{
    Start();
    EXPECT_EQ(E_FAIL, static_cast<HRESULT>(Command(kCmdGetLogFile)));
    ASSERT_EQ(1u, CallsStartingWith("SaveDialog").size());
    EXPECT_THAT(CallsStartingWith("SaveDialog")[0], testing::MatchesRegex("SaveDialog Tessalyログファイル\\(....-..-..\\)\\.zip"));
    s_strSavePath = (m_temp / L"logs.zip").c_str();
    EXPECT_EQ(S_OK, static_cast<HRESULT>(Command(kCmdGetLogFile)));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((m_temp / L"logs.zip").c_str()));
}

// ---- Pages in the browser ----

int64_t FixedNow()
{
    return 1700000000;
}

uint32_t FixedNonce()
{
    return 12345;
}

const SsoSeams kFixedSeams = {&FixedNow, &FixedNonce};

class LinkTest : public MainDlgTest {
protected:
    LinkTest() { SetSsoSeams(&kFixedSeams); }
    ~LinkTest() override { SetSsoSeams(nullptr); }
    std::string Opened()
    {
        std::vector<std::string> opened = CallsStartingWith("Open ");
        Mark();
        return opened.size() == 1 ? opened[0].substr(5) : "(" + std::to_string(opened.size()) + " pages)";
    }
};

TEST_F(LinkTest, SignedLinksAreByteExact)
{
    Start(R"("account": {"loggedIn": true, "token": "tok~~??>"})");
    WriteIni(L"VeltaShell", L"SsoSignKey", L"0123456789abcdefgh");
    Command(kCmdInvite);
    EXPECT_EQ("https://www.tessaly.example/api.php?ac=client&op=clientsso&acmod=invite&t=1700000000&n=12345"
              "&sid=dG9rfn4%2FPz4%3D&s=UQi%2FRRLgXChbUAxReVJ5CEPd2K0%3D 5",
              Opened());
    EXPECT_EQ("sso" "tok~~?\?>&1700000000&12345&invite", EngineCalls("HmacSha1")[0]["args"][0].asString());
    EXPECT_FALSE(appcoretest::LogHas(m_log, "0123456789abcdefgh"));

    // The account page by the bound e-mail address; the space page signed, never with "?sid=".
    Command(kCmdAccountEmail);
    EXPECT_THAT(Opened(), HasSubstr("acmod=accountmerge&t="));
    SetRegString(L"BindEmail", L"demo@example.com");
    Command(kCmdAccountEmail);
    EXPECT_THAT(Opened(), HasSubstr("acmod=changeemail&t="));
    Command(kCmdSpaceInfo);
    std::string strSpace = Opened();
    EXPECT_THAT(strSpace, testing::StartsWith("https://space.tessaly.example/index.php?ac=space&op=getinfo&t=1700000000&n=12345&sid="));
    EXPECT_THAT(strSpace, Not(HasSubstr("?sid")));
    EXPECT_THAT(strSpace, Not(HasSubstr("tok~")));
}

TEST_F(LinkTest, PlainPagesOverHttps)
{
    Start();
    Command(kCmdWebPage);
    EXPECT_EQ("https://www.tessaly.example/static/product/index.html 1", Opened());
    Command(kCmdPanelFeedback);
    EXPECT_EQ("https://support.tessaly.example/static/support/index.html 5", Opened());
    Command(kCmdMoreSpace);
    EXPECT_EQ("https://shop.brenmoor.example/shopping/products/list.php?category_id=10&bb=0 1", Opened());
    // Without a signing key the link goes out unsigned (the site refuses it), and says so in the log.
    Command(kCmdRecycleBin);
    EXPECT_THAT(Opened(), testing::EndsWith("&s= 5"));
    EXPECT_EQ("recycleweb", EngineCalls("ReportAction")[0]["args"][0].asString());
    EXPECT_TRUE(appcoretest::LogHas(m_log, "SsoSignKey"));
}

// ---- The Explorer selection: the side window's buttons and their commands ----

struct ChildSearch {
    int nId;
    HWND hFound;
};

BOOL CALLBACK FindChildById(HWND hWnd, LPARAM lParam)
{
    ChildSearch* pSearch = reinterpret_cast<ChildSearch*>(lParam);
    if (GetDlgCtrlID(hWnd) != pSearch->nId)
        return TRUE;
    pSearch->hFound = hWnd;
    return FALSE;
}

class SelectionTest : public MainDlgTest {
protected:
    SelectionTest()
    {
        m_strSync = m_temp / L"Sync";
        for (const wchar_t* szFolder : {L"", L"\\Docs", L"\\.velta", L"\\Photos"})
            CreateDirectoryW((m_strSync + szFolder).c_str(), nullptr);
        appcoretest::WriteTextFile(m_strSync + L"\\Docs\\Report.txt", "r");
        appcoretest::WriteTextFile(m_strSync + L"\\.velta\\x.txt", "x");
    }
    // The main window with its side window (as its timer makes it) over the sync folder.
    void StartWithSideWindow(const std::string& scenario)
    {
        Start(scenario);
        SetRegString(L"SyncRoot", m_strSync.c_str());
        SetRegString(L"UserName", L"demo@example.com");
        Send(WM_TIMER, CMainDlg::kSidePanelTimer);
        ASSERT_TRUE(Main().m_BridgePanel.IsWindow());
    }
    // What the user sees of the share, history and public-link buttons: "+" enabled, "-" not.
    std::string Buttons()
    {
        std::string states;
        for (int nId : {kCmdShareSelected, kCmdHistorySelected, kCmdPublinkSelected}) {
            ChildSearch search = {nId, nullptr};
            EnumChildWindows(Main().m_BridgePanel.m_hWnd, &FindChildById, reinterpret_cast<LPARAM>(&search));
            states += !search.hFound ? "?" : IsWindowEnabled(search.hFound) ? "+" : "-";
        }
        return states;
    }
    void Select(const std::wstring& strFolder, const std::wstring& strItem, int32_t bFlag = 0)
    {
        ExplorerInfo info = {};
        lstrcpynW(info.szFolderPath, strFolder.c_str(), kZornaTextLength);
        lstrcpynW(info.szItemName, strItem.c_str(), kZornaTextLength);
        info.bIsFolder = bFlag;
        Main().SetExplorerInfo(info);
    }
    std::string Args(const char* szCall, size_t nIndex = 0) const
    {
        const std::vector<Json::Value> calls = EngineCalls(szCall);
        if (calls.size() <= nIndex)
            return "(no " + std::string(szCall) + ")";
        std::string text;
        for (const Json::Value& arg : calls[nIndex]["args"])
            text += (text.empty() ? "" : "|") + (arg.isString() ? arg.asString()
                                                 : arg.isBool() ? (arg.asBool() ? "true" : "false")
                                                                : std::to_string(arg.asInt()));
        return text;
    }

    std::wstring m_strSync;
};

TEST_F(SelectionTest, ButtonsFollowTheSelectionAndItsCommandsAskForItsPath)
{
    StartWithSideWindow(R"("account": {"loggedIn": true, "token": "tok"},
        "replies": {"GetFileId": {"value": "fid-7"}, "GetFileHistoryId": {"value": "h9"}})");
    EXPECT_EQ("---", Buttons()) << "nothing selected";

    const std::string strReport = Utf8(m_strSync) + "\\Docs\\Report.txt";
    Select(m_strSync + L"\\Docs", L"Report.txt");
    EXPECT_EQ("+++", Buttons());
    EXPECT_EQ(1, static_cast<int>(Command(kCmdShareSelected)));
    EXPECT_EQ(strReport + "|false|true", Args("GetFileId"));
    EXPECT_EQ("fid-7|<secret>|demo@example.com", Args("OpenShareSettingDlg"));
    EXPECT_EQ(1, static_cast<int>(Command(kCmdHistorySelected)));
    EXPECT_EQ("\\Docs\\Report.txt|true", Args("GetFileHistoryId"));
    EXPECT_EQ("h9*" + strReport, Args("OpenHistoryVersDlg"));
    EXPECT_EQ(1, static_cast<int>(Command(kCmdPublinkSelected)));
    EXPECT_EQ(strReport + "|0", Args("OpenPublinkDlg"));

    // The same selection in another letter case asks the engine nothing again.
    const size_t nAsked = EngineCalls("IsFileSynced").size();
    Select(m_strSync + L"\\DOCS", L"report.TXT");
    EXPECT_EQ(nAsked, EngineCalls("IsFileSynced").size());

    struct Row {
        std::wstring folder;
        const wchar_t* item;
        int32_t flag;
        const char* buttons;
    };
    const Row rows[] = {
        {m_strSync + L"\\.velta", L"x.txt", 0, "++-"},   // the engine's own folder has no public link
        {m_strSync, L"Photos", 0, "++-"},                  // nor has a folder
        {m_strSync + L"\\Docs", L"Report.txt", 1, "+-+"},  // no previous versions for this item
    };
    for (const Row& row : rows) {
        Select(row.folder, row.item, row.flag);
        EXPECT_EQ(row.buttons, Buttons()) << Utf8(row.folder) << " " << Utf8(row.item);
    }

    // Nothing selected: the commands ask nothing.
    Select(L"", L"");
    EXPECT_EQ("---", Buttons());
    Mark();
    for (WORD wId : {kCmdShareSelected, kCmdHistorySelected, kCmdPublinkSelected})
        EXPECT_EQ(1, static_cast<int>(Command(wId)));
    EXPECT_EQ(1u, EngineCalls("GetFileId").size());
    EXPECT_EQ(1u, EngineCalls("OpenPublinkDlg").size());
}

TEST_F(SelectionTest, FilesTheEngineDoesNotKnowOrMayNotShare)
{
    StartWithSideWindow(R"("replies": {"IsFileSynced": {"result": 0}})");
    Select(m_strSync + L"\\Docs", L"Report.txt");
    EXPECT_EQ("---", Buttons());
    StartWithSideWindow(R"("replies": {"CanShare": {"result": 0}})");
    Select(m_strSync + L"\\Docs", L"Report.txt");
    EXPECT_EQ("-++", Buttons());
}

// ---- The shutdown after sync ----

// Whether a freshly prepared tray menu holds "PC自動シャットダウンをオフ".
bool MenuOffersCancel(CMainDlg& mainDlg)
{
    WTL::CMenu menu;
    EXPECT_TRUE(menu.LoadMenu(CMainDlg::kTrayIconId));
    mainDlg.PrepareMenu(menu.GetSubMenu(0));
    return GetMenuState(menu.GetSubMenu(0), kCmdCancelShutdown, MF_BYCOMMAND) != static_cast<UINT>(-1);
}

TEST_F(MainDlgTest, AutoShutdownIsAnnouncedWhileSyncingAndCountsDownAfterTheNextPass)
{
    const std::string strAnnounce = "MessageBox サーバーとの同期完了後、PCを自動シャットダウンします。|Tessaly|" +
                                    std::to_string(MB_OK | MB_SYSTEMMODAL | MB_TOPMOST);
    Start(R"("account": {"loggedIn": true, "token": "tok"}, "timeline": [{"type": "ZNST_Sync", "polls": 2},
        {"type": "ZNST_IndexFileFinished"}, {"type": "ZNST_AllFileHasSync"}, {"type": "ZNST_Idle"}])");
    EXPECT_EQ(0, static_cast<int>(Command(kCmdAutoShutdown)));
    EXPECT_THAT(CallsStartingWith("MessageBox"), ElementsAre(strAnnounce));
    EXPECT_THAT(testsupport::ReadFileBytes(m_temp / L"shellext.log"), HasSubstr("AddShellNameSpaceLink"));
    // The tray menu now offers to call it off.
    EXPECT_TRUE(MenuOffersCancel(Main()));

    // The sync pass goes on, ends, and the countdown starts; calling it off ends the countdown.
    for (int i = 0; i < 4; ++i)
        Send(WM_TIMER, CMainDlg::kPollTimer);
    EXPECT_THAT(CallsStartingWith("CForceShutDownDlg"), ElementsAre("CForceShutDownDlg::Show"));
    neighbours::TestBehaviour().bShutDownDlgOpen = TRUE;
    Command(kCmdCancelShutdown);
    neighbours::TestBehaviour().bShutDownDlgOpen = FALSE;
    EXPECT_THAT(CallsStartingWith("CForceShutDownDlg"), ElementsAre("CForceShutDownDlg::Show", "CForceShutDownDlg::Cancel"));
    EXPECT_FALSE(MenuOffersCancel(Main()));

    // While the engine logs in there is no announcement, but the request is kept; without a
    // countdown, calling it off only forgets the request.
    Start(R"("timeline": [{"type": "ZNST_Logining"}])");
    Command(kCmdAutoShutdown);
    EXPECT_THAT(CallsStartingWith("MessageBox"), IsEmpty());
    int nRequested = 0;
    Main().GetShutDownAfterSync(&nRequested);
    EXPECT_EQ(1, nRequested);
    Command(kCmdCancelShutdown);
    Main().GetShutDownAfterSync(&nRequested);
    EXPECT_EQ(0, nRequested);
    EXPECT_THAT(CallsStartingWith("CForceShutDownDlg"), IsEmpty());
}

TEST_F(MainDlgTest, RestartWithoutTheProgramFileKeepsRunning)
{
    Start();
    EXPECT_FALSE(Main().RestartClient(L" -CleanLast a b Clear"));
    EXPECT_THAT(CallsStartingWith("IShellApp"), IsEmpty());
}

}  // namespace
}  // namespace maindlgtest
