// The tray menu and the commands: the menu as it is prepared for each login state, the exit
// question, the engine calls of the sync commands, and the pages opened in the browser.
#include "maindlgtest.h"

#include "configsetup.h"
#include "dlg/ssourl.h"
#include "encrypt/c64/C64Codec.h"
#include "zorna/zorna_hlp.h"

#include <gmock/gmock.h>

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

TEST_F(MainDlgTest, RestartWithoutTheProgramFileKeepsRunning)
{
    Start();
    EXPECT_FALSE(Main().RestartClient(L" -CleanLast a b Clear"));
    EXPECT_THAT(CallsStartingWith("IShellApp"), IsEmpty());
}

}  // namespace
}  // namespace maindlgtest
