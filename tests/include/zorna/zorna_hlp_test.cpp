/*
 * Runs the registry, ini, path and window helpers against prepared input and compares what they
 * return, store and log. The SettingsTest cases mostly write raw values through the platform API,
 * call one helper and read the value back, so reading and writing are checked apart. They share a
 * fixture that holds a key override, a temporary folder and a log capture, and that points the
 * CConfig singleton at the folder before the test body runs. The window tests use no fixture: each
 * works on its own desktop and thread, joined before the desktop is closed.
 */
#include "zorna/zorna_hlp.h"

#include "zorna/config.h"
#include "zorna/zornashell_hlp.h"

#include "logtestsupport.h"
#include "support/testsupport.h"

#include <atlbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using testsupport::TempFolder;
using testsupport::UserKeyOverride;

namespace {

std::string Utf8(const CString& text)
{
    return logtest::Utf8(text);
}

// Google Test builds a new fixture object for every test, with its members ready before SetUp
// hands the folder path to CConfig. CConfig is one object for the whole process, so its root path
// stays as the last SetUp left it until another call replaces it.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { CConfig::Instance().SetRootPath(m_temp.Path().c_str()); }

    // Writes a value of any type straight into the program's key.
    void Put(LPCWSTR name, DWORD type, const void* data, DWORD bytes)
    {
        CRegKey key;
        // A failed ASSERT leaves only this helper, not the calling test, so the test body would go
        // on without the value.
        ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, kVeltaRegKey));
        ASSERT_EQ(ERROR_SUCCESS, key.SetValue(name, type, data, bytes));
    }
    void PutString(LPCWSTR name, const CString& value)
    {
        // The size is in bytes and includes the terminating null, which the string reader insists
        // on: "D:\\Cfg" has 6 characters and is stored as (6 + 1) * 2 = 14 bytes.
        Put(name, REG_SZ, value.GetString(), (value.GetLength() + 1) * sizeof(WCHAR));
    }
    // Reads through the helper under test, so its length limit applies; Stored is the way round
    // that. The default "<missing>" tells a failed read from a stored empty string, and FALSE
    // keeps these reads out of m_log.
    std::string Raw(LPCWSTR name) { return Utf8(GetRegString(name, L"<missing>", FALSE)); }
    // The value as the registry holds it, whatever its length.
    std::string Stored(LPCWSTR name)
    {
        CRegKey key;
        // The first query passes no buffer and only fetches the length, terminator included; the
        // second one fills a buffer of that size.
        ULONG nChars = 0;
        if (key.Open(HKEY_CURRENT_USER, kVeltaRegKey, KEY_READ) != ERROR_SUCCESS ||
            key.QueryStringValue(name, nullptr, &nChars) != ERROR_SUCCESS)
            return "<missing>";
        CString value;
        const LONG lResult = key.QueryStringValue(name, value.GetBuffer(nChars), &nChars);
        // Without an argument, ReleaseBuffer sets the length at the first null, so the terminator
        // counted in nChars does not become part of the text.
        value.ReleaseBuffer();
        return lResult == ERROR_SUCCESS ? Utf8(value) : "<unreadable>";
    }
    void WriteIni(LPCWSTR section, LPCWSTR key, LPCWSTR value)
    {
        ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, CConfig::Instance().GetIniPath()));
    }

    // Members are destroyed in reverse order: the log capture ends first, then the folder goes,
    // and the key override lasts longest.
    UserKeyOverride m_user;
    TempFolder m_temp;
    logtest::CapturedLog m_log;
};

TEST_F(SettingsTest, RegistryValuesRoundTripAndFallBackToTheirDefaults)
{
    EXPECT_EQ("dflt", Utf8(GetRegString(L"UserName", L"dflt", TRUE))) << "no key yet";
    EXPECT_EQ(7u, GetRegDword(L"DiskType", 7, FALSE));
    // Two reads failed but only one text is expected, because the second call passed FALSE for
    // logging.
    EXPECT_EQ(std::vector<std::string>({"Open Register HKEY_CURRENT_USER\\Software\\Velta Failed!"}), m_log.Texts());

    EXPECT_EQ(S_OK, SetRegString(L"UserName", L"\u5c71\u7530"));
    EXPECT_EQ(S_OK, SetRegDword(L"DiskType", 2));
    EXPECT_EQ(S_OK, SetRegString(L"Empty", L""));
    // The expected bytes are the UTF-8 form of the two characters: U+5C71 is e5 b1 b1 and U+7530
    // is e7 94 b0.
    EXPECT_EQ("\xe5\xb1\xb1\xe7\x94\xb0", Utf8(GetRegString(L"UserName", L"", TRUE)));
    EXPECT_EQ(2u, GetRegDword(L"DiskType", 0, TRUE));
    // A stored empty string counts as a value, so the default is not used.
    EXPECT_EQ("", Utf8(GetRegString(L"Empty", L"dflt", TRUE)));

    // Wrong types and missing values give the default; with the log flag the failure is logged.
    EXPECT_EQ("dflt", Utf8(GetRegString(L"DiskType", L"dflt", TRUE)));
    EXPECT_EQ(9u, GetRegDword(L"UserName", 9, TRUE));
    EXPECT_EQ(9u, GetRegDword(L"Nothing", 9, FALSE));
    std::vector<std::string> texts = m_log.Texts();
    // The three texts are the failed open from the start, the string read of DiskType and the
    // number read of UserName. The read of Nothing passed FALSE and adds none.
    ASSERT_EQ(3u, texts.size());
    EXPECT_EQ("Get Register Key/Value HKEY_CURRENT_USER\\Software\\Velta\\DiskType Failed!", texts[1]);
    EXPECT_EQ("T", m_log.Lines()[2].letter);
}

TEST_F(SettingsTest, RegistryStringsAreReadUpTo4096CharactersWithTheirTerminator)
{
    // The limit counts the terminator: 4095 + 1 = 4096 characters just fit, while 4096 + 1 = 4097
    // do not. A value that is too long gives the default, not a shortened text.
    const CString fits(L'a', 4095), tooLong(L'b', 4096);
    PutString(L"Fits", fits);
    PutString(L"TooLong", tooLong);
    // The braces list two characters and no null, so exactly 4 bytes are stored.
    const wchar_t unterminated[] = {L'x', L'y'};
    Put(L"Unterminated", REG_SZ, unterminated, sizeof unterminated);
    // sizeof a literal includes its terminator: 8 characters and the null make 18 bytes.
    Put(L"Expand", REG_EXPAND_SZ, L"%TEMP%\\x", sizeof L"%TEMP%\\x");
    EXPECT_EQ(Utf8(fits), Raw(L"Fits"));
    EXPECT_EQ("<missing>", Raw(L"TooLong"));
    EXPECT_EQ("<missing>", Raw(L"Unterminated"));
    EXPECT_EQ("%TEMP%\\x", Raw(L"Expand")) << "read as stored, not expanded";
}

TEST_F(SettingsTest, EmptyValueNamesAreLoggedAndTheCallGoesOn)
{
    EXPECT_EQ(S_OK, SetRegString(L"", L"default value"));
    // An empty name and a null name both address the key's unnamed default value, so this read
    // finds what the line before wrote.
    EXPECT_EQ("default value", Utf8(GetRegString(nullptr, L"x", FALSE)));
    EXPECT_EQ(S_OK, SetRegString(L"Null", nullptr));
    EXPECT_EQ(std::vector<std::string>({"*ASSERT*: !IsStrEmpty(szKey) && szValue", "*ASSERT*: !IsStrEmpty(szKey)",
                                        "*ASSERT*: !IsStrEmpty(szKey) && szValue"}),
              m_log.Texts());
    // An empty result rather than "<missing>" shows that a null text is stored as an empty string.
    EXPECT_EQ("", Raw(L"Null"));
}

TEST_F(SettingsTest, NamedAccessors)
{
    // With nothing stored, the string accessors give an empty text and the number accessor gives
    // 0.
    EXPECT_EQ("", Utf8(GetBinPath()));
    EXPECT_EQ("", Utf8(GetSyncRoot()));
    EXPECT_EQ(0u, GetDiskType());
    PutString(L"BinPath", L"C:\\Program Files\\Tessaly");
    PutString(L"SyncRoot", L"D:\\Tessaly");
    EXPECT_EQ(S_OK, SetRegToken(L"token+key"));
    EXPECT_EQ(S_OK, SetShowRegPageFlag(1));
    EXPECT_EQ(S_OK, SetBridgeWebPeriod(L"20121231"));
    EXPECT_EQ("C:\\Program Files\\Tessaly", Utf8(GetBinPath()));
    EXPECT_EQ("D:\\Tessaly", Utf8(GetSyncRoot()));
    // Stored protected for the current user, never in the clear; read back through GetRegToken.
    EXPECT_EQ(std::string::npos, Raw(L"{6b0dbd95-7956-71a8-1ca8-83693aa28aca}").find("token"));
    EXPECT_NE("", Raw(L"{6b0dbd95-7956-71a8-1ca8-83693aa28aca}"));
    EXPECT_EQ("token+key", Utf8(GetRegToken()));
    EXPECT_EQ(1u, GetRegDword(L"ShowRegPageFlag", 0, FALSE));
    EXPECT_EQ("20121231", Utf8(GetBridgeWebPeriod()));

    // An empty period is logged as a failed assertion, yet the call returns S_OK and replaces the
    // earlier date.
    EXPECT_EQ(S_OK, SetBridgeWebPeriod(L""));
    EXPECT_EQ("", Utf8(GetBridgeWebPeriod()));
    EXPECT_TRUE(m_log.Contains("*ASSERT*: !IsStrEmpty(szValue)"));
}

TEST_F(SettingsTest, HistoryAndRecycleListsByUser)
{
    // Records are separated by '*' and need exactly three fields separated by '|', the first being
    // the user id, compared without regard to case. A removal drops every match, so u1 and U1 both
    // go in the first row; a change renames the record where it stands. A record of two or four
    // fields makes the call return FALSE with the list unchanged, and an empty list counts as
    // success.
    const struct {
        const wchar_t* before;
        bool change;  // else removal of u1
        BOOL result;
        const char* after;
    } cases[] = {
        {L"u1|D:\\A|f*U1|E:\\B|v*u2|F:\\Data|f", false, TRUE, "u2|F:\\Data|f"},
        {L"u1|D:\\A|f*u2|F:\\Data|f", true, TRUE, "w1|D:\\A|f*u2|F:\\Data|f"},
        {L"u2|F:\\Data|f*U1|E:\\B|v", true, TRUE, "u2|F:\\Data|f*w1|E:\\B|v"},
        {L"u1|D:\\A*u2|F:\\Data|f", true, FALSE, "u1|D:\\A*u2|F:\\Data|f"},
        {L"u2|F:\\Data|f*u1|D:\\A|f|x", false, FALSE, "u2|F:\\Data|f*u1|D:\\A|f|x"},
        {L"", false, TRUE, ""},
        {L"", true, TRUE, ""},
    };
    // Both registry values use the same record format, so one table serves both pairs of
    // functions.
    for (const wchar_t* value : {L"HistoryBindPath", L"RecycleHistory"}) {
        const bool history = wcscmp(value, L"HistoryBindPath") == 0;
        for (const auto& c : cases) {
            PutString(value, c.before);
            BOOL result = c.change ? (history ? ChangeHistoryBindPathUser(L"u1", L"w1")
                                              : ChangeRecycleHistoryUser(L"u1", L"w1"))
                                   : (history ? RemoveHistoryBindPathOfUser(L"u1") : RemoveRecycleHistoryOfUser(L"u1"));
            EXPECT_EQ(c.result, result) << Utf8(value) << ": " << Utf8(c.before);
            EXPECT_EQ(c.after, Raw(value)) << Utf8(value) << ": " << Utf8(c.before);
        }
    }
    EXPECT_TRUE(m_log.Contains("ERROR_CHECK_BOOLEX:vecInfo.size() == 3"));

    PutString(L"HistoryBindPath", L"u1|D:\\A|f");
    // An empty or null id is refused, and the stored list must come through both calls unchanged.
    EXPECT_FALSE(RemoveHistoryBindPathOfUser(L""));
    EXPECT_FALSE(ChangeHistoryBindPathUser(L"u1", nullptr));
    EXPECT_EQ("u1|D:\\A|f", Raw(L"HistoryBindPath"));
}

// A remembered list longer than any fixed buffer is read whole, so a rewrite keeps every record.
TEST_F(SettingsTest, LongHistoryListsSurviveRewrites)
{
    CString strHistory;
    // Each pass adds one record, with a separator before all but the first: i = 1 appends
    // "*20001|D:\\Remembered\\Folder number 0001\\|f". The loop ends once the text has at least
    // 10000 characters, which puts the u1 record added afterwards well beyond 4096.
    for (int i = 0; strHistory.GetLength() < 10000; ++i)
        strHistory.AppendFormat(L"%s2%04d|D:\\Remembered\\Folder number %04d\\|f", i ? L"*" : L"", i, i);
    strHistory += L"*u1|E:\\Last\\|v";
    PutString(L"HistoryBindPath", strHistory);

    CString strPath, strType;
    FindHistoryBindPath(L"u1", &strPath, &strType);
    EXPECT_EQ("E:\\Last\\", Utf8(strPath)) << "the record past 4,096 characters is found";
    // Each change reads the whole list and writes it back. The second one therefore works on the
    // output of the first and would show records lost there.
    ASSERT_TRUE(ChangeHistoryBindPathUser(L"u1", L"w1"));
    ASSERT_TRUE(ChangeHistoryBindPathUser(L"w1", L"x1"));
    // The generated ids all start with 2, so this touches only the last record and yields the list
    // expected after both renames.
    strHistory.Replace(L"*u1|", L"*x1|");
    // Raw would answer "<missing>" for a list this long, hence Stored.
    EXPECT_EQ(Utf8(strHistory), Stored(L"HistoryBindPath"));
}

TEST_F(SettingsTest, LoginTypeListByUser)
{
    // A change takes out every record of the old id, in either case, and appends one for the new
    // id with three further fields, blank where the old record had none: "a|1|2" becomes "b|1|2|".
    // Of several matches the last supplies the fields, so "A|1|2|3" and "a|7|8" give "b|7|8|".
    // Without a match a blank "b|||" is added. Other users' records stay as they are, whatever
    // their field count.
    const struct {
        const wchar_t* before;
        const wchar_t* oldId;
        const wchar_t* newId;  // null: removal of oldId
        const char* after;
    } cases[] = {
        {L"a|1|2*c|3|4|5", L"a", L"b", "c|3|4|5*b|1|2|"},
        {L"", L"a", L"b", "b|||"},
        {L"A|1|2|3*c|3*a|7|8", L"a", L"b", "c|3*b|7|8|"},
        {L"c|3", L"a", L"b", "c|3*b|||"},
        {L"a|1*c|3|4*A|2", L"a", nullptr, "c|3|4"},
        {L"c|3|4", L"a", nullptr, "c|3|4"},
    };
    for (const auto& c : cases) {
        PutString(L"LoginType", c.before);
        if (c.newId)
            ChangeLoginTypeUser(c.oldId, c.newId);
        else
            RemoveLoginTypeOfUser(c.oldId);
        EXPECT_EQ(c.after, Raw(L"LoginType")) << Utf8(c.before);
    }
    // Short records and absent ids are normal input here, so no row of the table may have logged
    // anything.
    EXPECT_TRUE(m_log.Lines().empty());
    ChangeLoginTypeUser(L"", L"b");
    RemoveLoginTypeOfUser(nullptr);
    EXPECT_EQ(std::vector<std::string>({"*ASSERT*: !IsStrEmpty(szOldUserId) && !IsStrEmpty(szNewUserId)",
                                        "*ASSERT*: !IsStrEmpty(szUserId)"}),
              m_log.Texts());
}

TEST_F(SettingsTest, IncompleteUserInfoIsClearedAtStart)
{
    // The stored data survives only when the name and the id are both non-empty; the last row has
    // neither value in the registry.
    const struct {
        const wchar_t* userName;
        const wchar_t* userId;
        bool cleared;
    } cases[] = {{L"name", L"id", false}, {L"name", L"", true}, {L"", L"id", true}, {nullptr, nullptr, true}};
    for (const auto& c : cases) {
        // Deletes the key with all its values. Otherwise the row with null names would still see
        // the name and id of the row before it.
        SHDeleteKeyW(HKEY_CURRENT_USER, kVeltaRegKey);
        if (c.userName) {
            PutString(L"UserName", c.userName);
            PutString(L"UserId", c.userId);
        }
        SetRegToken(L"token");
        PutString(L"SyncRoot", L"D:\\Sync");
        _ResetIncompleteUserInfo();
        EXPECT_EQ(c.cleared ? "" : "token", Utf8(GetRegToken())) << c.cleared;
        // Raw would return "<missing>" for a deleted value, so clearing means storing an empty
        // string. In the last row that applies even to the name and id, which were not there
        // before.
        EXPECT_EQ(c.cleared ? "" : "D:\\Sync", Raw(L"SyncRoot"));
        EXPECT_EQ(c.cleared ? "" : Utf8(c.userName), Raw(L"UserName"));
        EXPECT_EQ(c.cleared ? "" : Utf8(c.userId), Raw(L"UserId"));
    }
}

TEST_F(SettingsTest, ConfigReadsTheIniFileOfTheConfigurationFolder)
{
    // The file name is appended without a separator, so the temporary path has to end in a
    // backslash.
    EXPECT_EQ(Utf8(CString(m_temp.Path().c_str()) + L"velta.ini"), Utf8(CConfig::Instance().GetIniPath()));
    WriteIni(L"Velta", L"LogLevel", L"12abc");
    WriteIni(L"Velta", L"Bad", L"abc");
    WriteIni(L"Velta", L"Empty", L"");
    WriteIni(L"VeltaShell", L"Name", L"\u540c\u671f\u30d5\u30a9\u30eb\u30c0");
    CConfig& config = CConfig::Instance();
    // Leading digits are used and the rest is ignored, so "12abc" gives 12. Text without digits
    // gives 0, not the default; only an empty or missing entry gives 10.
    EXPECT_EQ(12, config.GetInt(L"Velta", L"LogLevel", 10));
    EXPECT_EQ(0, config.GetInt(L"Velta", L"Bad", 10));
    EXPECT_EQ(10, config.GetInt(L"Velta", L"Empty", 10));
    EXPECT_EQ(10, config.GetInt(L"Velta", L"Missing", 10));
    EXPECT_EQ(Utf8(L"\u540c\u671f\u30d5\u30a9\u30eb\u30c0"), Utf8(config.GetString(L"VeltaShell", L"Name", L"", 260)));
    // The size counts the terminator, so 3 leaves room for the first two of the six characters.
    EXPECT_EQ(Utf8(L"\u540c\u671f"), Utf8(config.GetString(L"VeltaShell", L"Name", L"", 3)));
    EXPECT_EQ("dflt", Utf8(config.GetString(L"VeltaShell", L"Missing", L"dflt", 260)));

    // A null path is logged and leaves the earlier root in force, although the call returns S_OK.
    EXPECT_EQ(S_OK, config.SetRootPath(nullptr));
    EXPECT_EQ(Utf8(CString(m_temp.Path().c_str()) + L"velta.ini"), Utf8(config.GetIniPath()));
    EXPECT_TRUE(m_log.Contains("*ASSERT*: szRootPath"));
}

TEST_F(SettingsTest, ServiceAddressesComeFromTheIniFileOrTheDefaults)
{
    const wchar_t* path = L"/api.php?ac=client&op=clientsso&acmod=";
    // The flag picks the scheme, TRUE for https and FALSE for http; the path is appended to the
    // host unchanged.
    EXPECT_EQ("https://www.tessaly.example/api.php?ac=client&op=clientsso&acmod=", Utf8(GetWebServerUrl(path, TRUE)));
    EXPECT_EQ("http://points.tessaly.example/tpoints/submit/task/",
              Utf8(GetPointServerUrl(L"/tpoints/submit/task/", FALSE)));
    // The ini entry holds the host with an optional port and no scheme, since the scheme is put in
    // front of it.
    WriteIni(L"VeltaShell", L"WebServerRoot", L"web.test.example:8080");
    WriteIni(L"VeltaShell", L"PointServerRoot", L"pt.test.example");
    EXPECT_EQ("http://web.test.example:8080/index.php", Utf8(GetWebServerUrl(L"/index.php", FALSE)));
    EXPECT_EQ("https://pt.test.example/x", Utf8(GetPointServerUrl(L"/x", TRUE)));
}

TEST_F(SettingsTest, ConfigPathFromTheRegistryOrTheRoamingFolder)
{
    WCHAR appData[MAX_PATH] = {};
    ASSERT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData));
    EXPECT_EQ(Utf8(CString(appData) + L"\\Brenmoor\\Velta\\"), Utf8(GetConfigPath()));
    // The registry value wins over the default and comes back as stored: no closing backslash is
    // added, though the default path has one.
    PutString(L"ConfigPath", L"D:\\Cfg");
    EXPECT_EQ("D:\\Cfg", Utf8(GetConfigPath()));
}

TEST_F(SettingsTest, VirtualDiskIdFromTheImageName)
{
    // The id is the text between '{' and '}' in the file name, with its case kept; the extension
    // must be .vdi in either case. Braces in a folder name do not count, and a '}' before the '{'
    // gives no id.
    const struct {
        const wchar_t* path;
        const char* id;
        const char* logged;  // or null
    } cases[] = {
        {L"D:\\.Tessaly\\disk{ab12}.vdi", "ab12", nullptr},
        {L"D:\\.Tessaly\\DISK{AB12}.VDI", "AB12", nullptr},
        {L"D:\\x{y}\\disk}ab12{.vdi", "", nullptr},
        {L"D:\\x{y}\\disk.vdi", "", nullptr},
        {L"D:\\.Tessaly\\disk{ab12}.img", "",
         "ERROR_CHECK_BOOL:0 == _wcsicmp(ATLPath::FindExtension(strPath), L\".\"defVeltaDiskFielExt)"},
        {L"", "", "ERROR_CHECK_BOOL:!IsStrEmpty(strPath)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.id, Utf8(GetVirtualDiskIdFromPath(c.path))) << Utf8(c.path);
        if (c.logged) {
            EXPECT_TRUE(m_log.Contains(c.logged)) << c.logged;
        }
    }
    // Only the wrong extension and the empty path are logged. The total also proves that the rows
    // without an id stayed silent.
    EXPECT_EQ(2u, m_log.Lines().size());
}

TEST(SystemHelpers, IsWow64AnswersForThisProcess)
{
    BOOL expected = FALSE;
    IsWow64Process(GetCurrentProcess(), &expected);
    EXPECT_EQ(expected, IsWow64());
#ifdef _WIN64
    // WOW64 runs 32-bit programs on 64-bit Windows, so a 64-bit build has to answer FALSE.
    EXPECT_FALSE(IsWow64());
#endif
}

// The windows live on a desktop of their own, so that windows of tests running side by side in
// other processes cannot take the foreground in between. They stay hidden: activation works the
// same, and under Wine on Xvfb a visible window takes seconds to destroy.
TEST(SystemHelpers, ForceForegroundWindowBringsTheWindowForward)
{
    logtest::CapturedLog log;
    // The process id keeps the desktop names of test processes running at the same time apart.
    std::wstring name = L"fgtest_" + std::to_wstring(GetCurrentProcessId());
    HDESK desktop = CreateDesktopW(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    ASSERT_NE(nullptr, desktop);
    std::thread onDesktop([desktop] {
        // SetThreadDesktop fails for a thread that already has windows on another desktop, so this
        // has to come before the first window, on a fresh thread.
        ASSERT_TRUE(SetThreadDesktop(desktop));
        auto make = [] {
            return CreateWindowExW(0, L"STATIC", L"fg", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        };
        HWND first = make();
        HWND second = make();
        ASSERT_TRUE(first && second);
        ForceForegroundWindow(first);
        EXPECT_EQ(first, GetForegroundWindow());
        ForceForegroundWindow(second);
        EXPECT_EQ(second, GetForegroundWindow());
        // The bit 0x8000 is set while a key is down.
        EXPECT_EQ(0, GetAsyncKeyState(VK_MENU) & 0x8000) << "the Alt key is released again";

        DestroyWindow(first);
        // The handle is not null but no longer names a window. This call must log nothing, as the
        // only text expected at the end comes from the null handle below.
        ForceForegroundWindow(first);  // gone: nothing happens
        EXPECT_NE(first, GetForegroundWindow());
        DestroyWindow(second);
        ForceForegroundWindow(nullptr);
    });
    // CloseDesktop fails while a thread of the process still uses the desktop, so the thread has
    // to end first.
    onDesktop.join();
    CloseDesktop(desktop);
    EXPECT_EQ(std::vector<std::string>({"*ASSERT*: hWnd"}), log.Texts());
}

// Counts the system-menu keyboard requests that the synthetic Alt key would cause.
int g_nKeyMenus = 0;
LRESULT CALLBACK KeyMenuCountingProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // The system uses the low four bits of wParam for itself, so they are masked off before the
    // comparison. Returning 0 keeps the request from DefWindowProcW, which would start the menu
    // mode.
    if (uMsg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU) {
        ++g_nKeyMenus;
        return 0;
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// With a window of this process in front already, no Alt press and release is made: both would
// come back to this process and put the new window into the menu's keyboard mode.
TEST(SystemHelpers, ForceForegroundWindowMakesNoAltPressWhileOurWindowIsInFront)
{
    std::wstring name = L"fgmenu_" + std::to_wstring(GetCurrentProcessId());
    HDESK desktop = CreateDesktopW(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    ASSERT_NE(nullptr, desktop);
    std::thread onDesktop([desktop] {
        ASSERT_TRUE(SetThreadDesktop(desktop));
        WNDCLASSW wc = {};
        wc.lpfnWndProc = KeyMenuCountingProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"KeyMenuCounting";
        RegisterClassW(&wc);
        auto make = [] {
            return CreateWindowExW(0, L"KeyMenuCounting", L"fg", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 50, 50,
                                   nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        };
        HWND first = make();
        HWND second = make();
        ASSERT_TRUE(first && second);
        // Puts the first window in front with the plain API, so that the starting condition does
        // not depend on the function under test.
        SetForegroundWindow(first);
        SetFocus(first);
        ASSERT_EQ(first, GetForegroundWindow());
        // Activating the first window may have sent messages too; only those after this point
        // count.
        g_nKeyMenus = 0;
        ForceForegroundWindow(second);
        EXPECT_EQ(second, GetForegroundWindow());
        // Key input arrives as queued messages and turns into WM_SYSCOMMAND only when dispatched.
        // Without this pump of about 200 ms (20 rounds of 10 ms) the count would stay 0 whatever
        // the function did.
        for (int i = 0; i < 20; ++i) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            Sleep(10);
        }
        EXPECT_EQ(0, g_nKeyMenus);
        DestroyWindow(first);
        DestroyWindow(second);
    });
    onDesktop.join();
    CloseDesktop(desktop);
}

}  // namespace
