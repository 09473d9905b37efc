// The option pages in the sheet: what the general and transfer pages read and write, the network
// page's checks and its connection test, the sync page's folder, size and move, and the account
// page's links and commands.
#include "optionsheettest.h"

#include "dlg/mainwndmsg.h"

#include <atlbase.h>

namespace {

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

bool RunValueExists()
{
    ATL::CRegKey key;
    // Null buffers ask only whether the value exists; its text is not compared.
    return key.Open(HKEY_CURRENT_USER, kRunKey, KEY_READ) == ERROR_SUCCESS &&
           ::RegQueryValueExW(key, L"velta", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

void SetRunValue(bool bPresent)
{
    ATL::CRegKey key;
    // A failed ASSERT leaves only this helper, so the calling test would carry on after the
    // failure is recorded.
    ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, kRunKey));
    if (bPresent)
        key.SetStringValue(L"velta", L"\"C:\\old\\velta.exe\" -AutoRun", REG_SZ);
    else
        key.DeleteValue(L"velta");
}

// ---- General page ----

TEST_F(OptionSheetTest, GeneralPageWritesRunWithSystemOnlyWhenChanged)
{
    // Row one traced: nothing is stored, so the box opens ticked; unticking it is a change, so "0"
    // is written and the Run value goes. Row three stores "1" and leaves the box ticked, so the
    // missing Run value stays missing.
    struct Row {
        LPCWSTR szStored;  // "RunWithSys" before, null: none
        bool bRunValue;    // the "velta" Run value before
        bool bTicked;      // the box at OK
        std::wstring iniAfter;
        bool bRunValueAfter;
    } const rows[] = {
        {nullptr, true, false, L"0", false},  // unticked: written and the Run value deleted
        {L"0", false, true, L"1", true},      // ticked: written and the Run value added
        {L"1", false, true, L"1", false},     // unchanged: the missing Run value is left to the engine
        {L"0", true, false, L"0", true},      // unchanged: neither is touched
    };
    Start();
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << (row.szStored ? testsupport::Utf8(row.szStored) : "none") << " " << row.bTicked);
        // A null value removes the key from the file, which is how the "none" row clears what an
        // earlier row left.
        WriteIni(L"VeltaShell", L"RunWithSys", row.szStored);
        SetRunValue(row.bRunValue);
        Run(COptionSheet::kAllPages, COptionSheet::kGeneralPage, [&](COptionSheet& sheet) {
            const HWND hPage = sheet.GeneralPage();
            // Only a stored "0" shows the box unticked; a missing value counts as ticked.
            EXPECT_EQ(row.szStored && row.szStored[0] == L'0' ? BST_UNCHECKED : BST_CHECKED,
                      ::IsDlgButtonChecked(hPage, COptPageGeneral::kRunWithSys));
            // SetCheck also sends the click notification, since CheckDlgButton alone changes the
            // box without telling the page.
            SetCheck(hPage, COptPageGeneral::kRunWithSys, row.bTicked);
        });
        EXPECT_EQ(row.iniAfter, Ini(L"VeltaShell", L"RunWithSys"));
        EXPECT_EQ(row.bRunValueAfter, RunValueExists());
    }
}

TEST_F(OptionSheetTest, GeneralPageShowsTheHttpsNoteWithTheBoxAndWritesTheOtherBoxes)
{
    WriteIni(L"VeltaShell", L"UseHttps", L"0");
    SetRegDword(L"EnableLanDiscovery", 0);
    Start();
    Run(COptionSheet::kAllPages, COptionSheet::kGeneralPage, [&](COptionSheet& sheet) {
        const HWND hPage = sheet.GeneralPage();
        // With UseHttps stored as 0 the note starts empty, and it must follow the box on each
        // click, before anything is saved.
        EXPECT_EQ(L"", ItemText(hPage, COptPageGeneral::kHttpsNote));
        EXPECT_EQ(BST_UNCHECKED, ::IsDlgButtonChecked(hPage, COptPageGeneral::kLan));
        SetCheck(hPage, COptPageGeneral::kHttps, true);
        EXPECT_NE(std::wstring::npos, ItemText(hPage, COptPageGeneral::kHttpsNote).find(L"HTTPS"));
        SetCheck(hPage, COptPageGeneral::kHttps, false);
        EXPECT_EQ(L"", ItemText(hPage, COptPageGeneral::kHttpsNote));
        SetCheck(hPage, COptPageGeneral::kHttps, true);
        SetCheck(hPage, COptPageGeneral::kRecentBalloon, false);
        SetCheck(hPage, COptPageGeneral::kShowDrive, false);
    });
    EXPECT_EQ(L"1", Ini(L"VeltaShell", L"UseHttps"));
    EXPECT_EQ(L"0", Ini(L"VeltaShell", L"ShowDrive"));
    // 7 is the default returned for a missing value, so reading 0 proves that the value was really
    // written.
    EXPECT_EQ(0u, GetRegDword(L"EnableRecentlyBallon", 7, FALSE));
    EXPECT_EQ(0u, GetRegDword(L"EnableLanDiscovery", 7, FALSE)) << "written unchanged";
}

TEST_F(OptionSheetTest, GeneralPageHidesTheDriveBoxForAVirtualDiskAndClosesTheGap)
{
    Start();
    std::vector<LONG> tops;  // the balloon box's top: plain folder, virtual disk
    LONG nRow = 0;           // from one box to the next, as the page area shows them
    // Measures in the page's client coordinates, so two runs can be compared even if the sheet
    // opens at another place on the screen.
    auto top = [](HWND hPage, int nId) {
        RECT rc = {};
        ::GetWindowRect(::GetDlgItem(hPage, nId), &rc);
        ::MapWindowPoints(nullptr, hPage, reinterpret_cast<POINT*>(&rc), 2);
        return rc.top;
    };
    // Disk type 0 has to run first: it supplies tops[0] and the row distance that the check after
    // the loop uses.
    for (const DWORD dwDiskType : {0u, 1u}) {
        SetRegDword(L"DiskType", dwDiskType);
        Run(COptionSheet::kAllPages, COptionSheet::kGeneralPage, [&](COptionSheet& sheet) {
            const HWND hPage = sheet.GeneralPage();
            EXPECT_EQ(dwDiskType == 0, ::IsWindowVisible(::GetDlgItem(hPage, COptPageGeneral::kShowDrive)) != FALSE);
            tops.push_back(top(hPage, COptPageGeneral::kRecentBalloon));
            // The distance is taken only while the drive box is visible, as that is the layout
            // whose gap must close.
            if (dwDiskType == 0)
                nRow = top(hPage, COptPageGeneral::kRecentBalloon) - top(hPage, COptPageGeneral::kShowDrive);
        });
    }
    ASSERT_EQ(2u, tops.size());
    // The stored top less one row is where the drive box stood. With the drive box at 60 and the
    // balloon box at 84, nRow is 24 and the balloon box must move to 60.
    EXPECT_NEAR(tops[0] - nRow, tops[1], 1);  // one row up, give or take the page area's rounding
}

// ---- Network page ----

struct ProxyInput {
    LPCWSTR szAddress;
    LPCWSTR szPort;
    // Owned strings, because the length cases are built at run time; the address and port are
    // literals.
    std::wstring user;
    std::wstring password;
};

// CB_SETCURSEL does not raise CBN_SELCHANGE, so the notification is sent by hand; without it the
// page would not react to the new type. The type constants serve as list indexes.
void SelectType(HWND hPage, int nType)
{
    ::SendDlgItemMessageW(hPage, COptPageProxy::kType, CB_SETCURSEL, nType, 0);
    ::SendMessageW(hPage, WM_COMMAND, MAKEWPARAM(COptPageProxy::kType, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(::GetDlgItem(hPage, COptPageProxy::kType)));
}

void Fill(HWND hPage, const ProxyInput& input)
{
    ::SetDlgItemTextW(hPage, COptPageProxy::kAddress, input.szAddress);
    ::SetDlgItemTextW(hPage, COptPageProxy::kPort, input.szPort);
    ::SetDlgItemTextW(hPage, COptPageProxy::kUser, input.user.c_str());
    ::SetDlgItemTextW(hPage, COptPageProxy::kPassword, input.password.c_str());
}

TEST_F(OptionSheetTest, NetworkPageRefusesBadValuesAndKeepsTheSheetOpen)
{
    // The two sides of the length limit: 255 characters are accepted and 256 are refused, for the
    // user and the password alike.
    const std::wstring k255(255, L'u'), k256(256, L'u');
    const wchar_t kPort[] = L"指定したポートがないか、指定したポートが無効です。正しいポート番号の範囲は、1から65535までの数字です。。";
    struct Row {
        ProxyInput input;
        LPCWSTR szMessage;  // null: accepted
        // The control that must hold the focus after a refusal; the accepted row leaves the loop
        // before this is read.
        int nFocus;
    } const rows[] = {
        {{L"10.0.0.1", L"0", L"", L""}, kPort, COptPageProxy::kPort},
        {{L"10.0.0.1", L"65536", L"", L""}, kPort, COptPageProxy::kPort},
        {{L"10.0.0.1", L"", L"", L""}, kPort, COptPageProxy::kPort},
        {{L"", L"8080", L"", L""}, L"指定したIPアドレスがないか、", COptPageProxy::kAddress},
        {{L"10.0.0.1", L"8080", k256, L""}, L"[ユーザー]は256文字以内で指定してください。", COptPageProxy::kUser},
        {{L"10.0.0.1", L"8080", L"", k256}, L"[パスワード]は256文字以内で指定してください。", COptPageProxy::kPassword},
        {{L"10.0.0.1", L"65535", k255, k255}, nullptr, 0},
    };
    Start();
    // Page 0 does not mean the general page here: in this mode the network page is the only one
    // and becomes current.
    Run(COptionSheet::kNetworkOnly, 0, [&](COptionSheet& sheet) {
        const HWND hPage = sheet.NetworkPage();
        SelectType(hPage, COptPageProxy::kHttp);
        // The rows share one open sheet, so each refusal must leave it usable for the next. The
        // accepted row has to stay last, since its OK closes the sheet and ends the loop.
        for (const Row& row : rows) {
            SCOPED_TRACE(testsupport::Utf8(std::wstring(row.input.szAddress) + L":" + row.input.szPort));
            m_messages.clear();
            Fill(hPage, row.input);
            // PressOk judges by the message count: no new message means accepted. It also sets
            // m_bAccepted, which keeps Run from pressing OK a second time.
            const bool bAccepted = PressOk();
            if (row.szMessage == nullptr) {
                EXPECT_TRUE(bAccepted);
                break;
            }
            // Stops here if the count is wrong, since the checks below read the first message.
            ASSERT_EQ(1u, m_messages.size());
            // Position 0 means the text begins with the row's message, so a row may give just the
            // beginning, as the empty address does.
            EXPECT_EQ(0u, m_messages[0].text.find(row.szMessage));
            EXPECT_EQ(UINT(MB_ICONWARNING | MB_SETFOREGROUND | MB_TOPMOST), m_messages[0].uStyle);
            EXPECT_EQ(::GetDlgItem(hPage, row.nFocus), ::GetFocus());
            // 99 is the default for a missing value, so one bad field must hold back the whole
            // page, the type included.
            EXPECT_EQ(99u, GetRegDword(L"ProxyServerType", 99, FALSE)) << "nothing written";
        }
    });
    // The HTTP type is stored as 2. The port and the password come from the last row, at the upper
    // limits of 65535 and 255 characters.
    EXPECT_EQ(2u, GetRegDword(L"ProxyServerType", 99, FALSE));
    EXPECT_EQ(L"65535", std::wstring(GetRegString(L"ProxyServerPort", L"", FALSE)));
    EXPECT_EQ(k255, std::wstring(GetRegString(L"ProxyServerPassword", L"", FALSE)));
}

TEST_F(OptionSheetTest, NetworkPageLoadsTheStoredTypeAndSwitchesPorts)
{
    Start();
    // Nothing stored: the browser's settings, an empty disabled port and no test.
    Run(COptionSheet::kNetworkOnly, 0, [&](COptionSheet& sheet) {
        const HWND hPage = sheet.NetworkPage();
        EXPECT_EQ(COptPageProxy::kBrowser, ::SendDlgItemMessageW(hPage, COptPageProxy::kType, CB_GETCURSEL, 0, 0));
        EXPECT_EQ(L"", ItemText(hPage, COptPageProxy::kPort));
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hPage, COptPageProxy::kPort)));
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hPage, COptPageProxy::kTest)));
        // Cancel leaves the registry without proxy values for the next run. The flag tells Run
        // that the sheet is dealt with, as its window may still exist until the modal loop ends.
        sheet.SendMessage(PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        m_bAccepted = true;
    });
    SetProxySettings(L"proxy.example.com", L"3128", L"u", L"p", COptPageProxy::kHttp);
    Run(COptionSheet::kNetworkOnly, 0, [&](COptionSheet& sheet) {
        const HWND hPage = sheet.NetworkPage();
        EXPECT_EQ(L"3128", ItemText(hPage, COptPageProxy::kPort));
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(hPage, COptPageProxy::kTest)));
        // A type other than the stored one gets its usual port, 1080 in place of 3128, while the
        // address stays as it is.
        SelectType(hPage, COptPageProxy::kSocks5);
        EXPECT_EQ(L"1080", ItemText(hPage, COptPageProxy::kPort));
        EXPECT_EQ(L"proxy.example.com", ItemText(hPage, COptPageProxy::kAddress));
        ::SetDlgItemTextW(hPage, COptPageProxy::kAddress, L"other.example.com");
        // Going back to the stored type reloads the stored values, which drops both the 1080 and
        // the address typed in between.
        SelectType(hPage, COptPageProxy::kHttp);
        EXPECT_EQ(L"3128", ItemText(hPage, COptPageProxy::kPort)) << "the stored type brings back its values";
        EXPECT_EQ(L"proxy.example.com", ItemText(hPage, COptPageProxy::kAddress));
        // The last choice before Run presses OK, so this is the type that gets written, as 0.
        SelectType(hPage, COptPageProxy::kNoProxy);
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hPage, COptPageProxy::kTest)));
    });
    EXPECT_EQ(0u, GetRegDword(L"ProxyServerType", 99, FALSE)) << "types without a server are written unchecked";
}

// Every proxy type shows whole in the closed list, the browser's settings with its long name too.
TEST_F(OptionSheetTest, NetworkPageShowsEveryProxyTypeWhole)
{
    Start();
    Run(COptionSheet::kNetworkOnly, 0, [&](COptionSheet& sheet) {
        const HWND hType = ::GetDlgItem(sheet.NetworkPage(), COptPageProxy::kType);
        // GetComboBoxInfo fails unless the structure's size is filled in first.
        COMBOBOXINFO info = {sizeof(info)};
        ASSERT_TRUE(::GetComboBoxInfo(hType, &info));
        const HDC hDC = ::GetDC(hType);
        // A fresh DC carries the system font; the widths mean something only in the font the list
        // draws with.
        const HGDIOBJ hOld = ::SelectObject(hDC, reinterpret_cast<HFONT>(::SendMessageW(hType, WM_GETFONT, 0, 0)));
        const int nCount = static_cast<int>(::SendMessageW(hType, CB_GETCOUNT, 0, 0));
        // Guards the loop below, which would pass without checking anything if the list were
        // empty.
        EXPECT_GT(nCount, 0);
        for (int i = 0; i < nCount; ++i) {
            WCHAR szText[128] = {};
            ::SendMessageW(hType, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(szText));
            SIZE size = {};
            ::GetTextExtentPoint32W(hDC, szText, lstrlenW(szText), &size);
            // rcItem is the text area of the closed list without its drop button, so an entry
            // wider than this would be cut off.
            EXPECT_LE(size.cx, info.rcItem.right - info.rcItem.left) << i;
        }
        ::SelectObject(hDC, hOld);
        ::ReleaseDC(hType, hDC);
        // Closes without saving; the flag stops Run from pressing OK afterwards.
        sheet.SendMessage(PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        m_bAccepted = true;
    });
}

TEST_F(OptionSheetTest, NetworkTestAsksTheEngineUpToThreeTimes)
{
    // -2147467259 is 0x80004005, E_FAIL.
    const std::string kFail = R"({"hr": -2147467259})", kOk = R"({"hr": 0})";
    struct Row {
        std::string sequence;
        size_t nCalls;
        LPCWSTR szMessage;
    } const rows[] = {
        {kOk, 1, L"プロキシサーバーに接続しました。"},
        {kFail + ", " + kFail + ", " + kOk, 3, L"プロキシサーバーに接続しました。"},
        {kFail, 3, L"プロキシサーバーに接続できません。"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sequence);
        m_messages.clear();
        // A new engine for each row, so the call count starts at zero. For the first row the reply
        // text becomes "TestProxy": {"sequence": [{"hr": 0}]}.
        Start(R"("TestProxy": {"sequence": [)" + row.sequence + "]}");
        Run(COptionSheet::kNetworkOnly, 0, [&](COptionSheet& sheet) {
            const HWND hPage = sheet.NetworkPage();
            SelectType(hPage, COptPageProxy::kSocks4);
            Fill(hPage, {L"10.0.0.2", L"1080", L"", L""});
            Click(hPage, COptPageProxy::kTest);
            // SOCKS4 is stored as 3, and it is already there when the click returns, before any
            // result is awaited.
            EXPECT_EQ(3u, GetRegDword(L"ProxyServerType", 99, FALSE)) << "stored before the test";
            // The result arrives while messages are being dispatched, so the script has to pump
            // instead of just waiting.
            EXPECT_TRUE(modalrun::PumpUntil([&] { return !m_messages.empty(); }));
            EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(hPage, COptPageProxy::kTest)));
            // The test thread must have ended before the script returns and Run closes the sheet.
            EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(sheet.NetworkPage().TestThread(), 10000));
        });
        size_t nCalls = 0;
        for (const std::string& name : m_session->Names("adapter"))
            nCalls += name == "TestProxy" ? 1 : 0;
        // A success ends the tries at once, after one call or on the third; three failures end
        // them too.
        EXPECT_EQ(row.nCalls, nCalls);
        ASSERT_FALSE(m_messages.empty());
        EXPECT_EQ(row.szMessage, m_messages[0].text);
    }
}

// ---- Transfer page ----

TEST_F(OptionSheetTest, TransferPageLoadsAndSavesSpeedsAndCounts)
{
    // The page shows KB/s and the file holds bytes: a stored 4096 shows as 4, and 10240 is saved
    // as 10485760. The largest speed is 2097151, which gives 2147482624; one more would make
    // 2147483648, past a signed 32-bit number.
    struct Row {
        // A speed in the Debug section wins over the normal one: with 4096 and 2048 stored the
        // page shows 2, and OK then saves 2048 as the normal speed.
        LPCWSTR szLimit, szUpload, szDebugUpload;  // stored; null: none
        std::wstring shownUpload;
        bool bSpeedsEnabled;
        // A typed speed of 0 is refused while the limit is on but accepted with the no-limit box
        // ticked, so the third and fourth rows differ in that box.
        LPCWSTR szTypedUpload, szTypedCount;  // null: left as shown
        bool bNoLimit;
        LPCWSTR szMessage;                    // null: accepted
        // After a refusal the file keeps what it had: 4096 stays, and a key that was never stored
        // stays missing.
        std::wstring uploadAfter, limitAfter;
    } const rows[] = {
        {nullptr, nullptr, nullptr, L"10240", false, nullptr, nullptr, true, nullptr, L"10485760", L"0"},
        {L"1", L"4096", L"2048", L"2", true, nullptr, nullptr, false, nullptr, L"2048", L"1"},
        {L"1", L"4096", nullptr, L"4", true, L"0", nullptr, false, L"スピード制限は0以上に設定してください。", L"4096", L"1"},
        {L"0", L"4096", nullptr, L"4", false, L"0", nullptr, true, nullptr, L"0", L"0"},
        {L"1", nullptr, nullptr, L"10240", true, nullptr, L"0", false, L"同時転送ファイル数を1から10までの整数で入力してください。", L"<missing>", L"1"},
        {L"1", nullptr, nullptr, L"10240", true, nullptr, L"11", false, L"同時転送ファイル数を1から10までの整数で入力してください。", L"<missing>", L"1"},
        {L"1", nullptr, nullptr, L"10240", true, L"2097152", L"10", false, L"転送スピードは2097151KB/s以下で指定してください。", L"<missing>", L"1"},
        {L"1", nullptr, nullptr, L"10240", true, L"2097151", L"1", false, nullptr, L"2147482624", L"1"},
    };
    Start();
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << (row.szUpload ? testsupport::Utf8(row.szUpload) : "-") << " typed "
                                        << (row.szTypedUpload ? testsupport::Utf8(row.szTypedUpload) : "-"));
        ::DeleteFileW((m_config.Path() + L"velta.ini").c_str());
        // The file has just been deleted, so nothing saved by the row before can leak in; null
        // values leave their keys out.
        WriteIni(L"Velta", L"SpeedLimitEnable", row.szLimit);
        WriteIni(L"Velta", L"UploadSpeed", row.szUpload);
        WriteIni(L"Debug", L"UploadSpeed", row.szDebugUpload);
        m_messages.clear();
        Run(COptionSheet::kAllPages, COptionSheet::kTransferPage, [&](COptionSheet& sheet) {
            const HWND hPage = sheet.TransferPage();
            EXPECT_EQ(row.shownUpload, ItemText(hPage, COptPageTrans::kUpload));
            // The speed boxes follow the stored switch: they are enabled for "1" and disabled for
            // "0" or no value.
            EXPECT_EQ(row.bSpeedsEnabled, ::IsWindowEnabled(::GetDlgItem(hPage, COptPageTrans::kUpload)) != FALSE);
            if (row.szTypedUpload)
                SetItemText(hPage, COptPageTrans::kUpload, row.szTypedUpload);
            if (row.szTypedCount)
                SetItemText(hPage, COptPageTrans::kCount, row.szTypedCount);
            // Sets the box in every row, even to the state it already has, so limitAfter depends
            // on the row alone.
            SetCheck(hPage, COptPageTrans::kNoLimit, row.bNoLimit);
            // The speed boxes must follow the no-limit box at once, not only at the next opening.
            EXPECT_EQ(!row.bNoLimit, ::IsWindowEnabled(::GetDlgItem(hPage, COptPageTrans::kDownload)) != FALSE);
        });
        // Compares the whole list, so an accepted row must show no message and a refused one
        // exactly its own.
        EXPECT_EQ(row.szMessage ? std::vector<std::wstring>{row.szMessage} : std::vector<std::wstring>(), Texts());
        EXPECT_EQ(row.uploadAfter, Ini(L"Velta", L"UploadSpeed"));
        EXPECT_EQ(row.limitAfter, Ini(L"Velta", L"SpeedLimitEnable"));
        // OK must leave the Debug section alone, though its value was the one shown.
        EXPECT_EQ(row.szDebugUpload ? row.szDebugUpload : L"<missing>", Ini(L"Debug", L"UploadSpeed"));
    }
}

// ---- Account page ----

std::vector<std::pair<UINT, WPARAM>> g_ownerMessages;

// A window procedure cannot capture the test's locals, so it records into the global list. It
// keeps just the two messages the test cares about and passes each message on to the default
// handling.
LRESULT CALLBACK OwnerProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_MAIN_LOGOUT || uMsg == WM_COMMAND)
        g_ownerMessages.emplace_back(uMsg, wParam);
    return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

TEST_F(OptionSheetTest, AccountPageShowsTheNameAndPostsItsCommandsToTheOwner)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = L"OptionSheetTestOwner";
    ::RegisterClassW(&wc);
    // A message-only window is enough: it is never shown but still receives what is posted to it.
    const HWND hOwner = ::CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetRegString(L"UserName", L"demo@example.com");
    Start(R"("OpenClearCache": {"hr": 0})");
    // An empty BindEmail must hide the password link; an address followed by "|1" must show it.
    for (const LPCWSTR szBindEmail : {L"", L"demo@example.com|1"}) {
        SCOPED_TRACE(testsupport::Utf8(szBindEmail));
        SetRegString(L"BindEmail", szBindEmail);
        g_ownerMessages.clear();
        // The owner is set before Run, which itself passes no parent window, so the page's
        // commands have this window to go to.
        m_sheet->SetOwner(nullptr, hOwner);
        Run(COptionSheet::kAllPages, COptionSheet::kAccountPage, [&](COptionSheet& sheet) {
            const HWND hPage = sheet.AccountPage();
            EXPECT_EQ(L"demo@example.com", ItemText(hPage, COptPageAccount::kName));
            const HWND hLink = ::GetDlgItem(hPage, COptPageAccount::kChangePassword);
            EXPECT_EQ(szBindEmail[0] != L'\0', ::IsWindowVisible(hLink) != FALSE);
            Click(hPage, COptPageAccount::kSwitch);
            // The links report clicks through WM_NOTIFY with NM_CLICK, not WM_COMMAND, so the
            // notification is built by hand. It is sent in both rows, also while the password link
            // is hidden.
            for (const int nId : {COptPageAccount::kChangePassword, COptPageAccount::kClearCache}) {
                NMHDR nmh = {::GetDlgItem(hPage, nId), static_cast<UINT_PTR>(nId), static_cast<UINT>(NM_CLICK)};
                ::SendMessageW(hPage, WM_NOTIFY, nId, reinterpret_cast<LPARAM>(&nmh));
            }
            // The commands are posted, so they reach OwnerProc only once the queue is pumped; this
            // is done before OK closes the sheet.
            uitest::PumpMessages();
        });
        // The order counts: logout first, then the password command. Clearing the cache must not
        // appear here, as it goes to the engine.
        EXPECT_EQ((std::vector<std::pair<UINT, WPARAM>>{{WM_MAIN_LOGOUT, 0}, {WM_COMMAND, kCmdChangePassword}}),
                  g_ownerMessages);
    }
    size_t nClearCache = 0;
    for (const std::string& name : m_session->Names("adapter"))
        nClearCache += name == "OpenClearCache" ? 1 : 0;
    // One call for each of the two rows; the engine is started once, so its record covers both.
    EXPECT_EQ(2u, nClearCache);
    ::DestroyWindow(hOwner);
}

}  // namespace
