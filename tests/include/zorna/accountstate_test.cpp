// The account state the login reads: remembered bindings, recycle history and login types, the
// administrator rule, the web API's addresses and the installation's default disk password.
#include "zorna/zorna_hlp.h"

#include "zorna/config.h"

#include "logtestsupport.h"
#include "support/testsupport.h"

#include <atlbase.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::TempFolder;
using testsupport::UserKeyOverride;

namespace {

// Turns the text into UTF-8 so that it can be compared with narrow literals and read in failure
// messages.
std::string U(const CString& text) { return logtest::Utf8(text); }

// The answer the administrator test gets from its membership seam, and the SID it was asked for.
BOOL g_bMember = FALSE;
// Set to FALSE, this makes the check itself fail, which is separate from the answer in g_bMember.
BOOL g_bAnswered = TRUE;
bool g_bAskedForAdministrators = false;
int g_nAsked = 0;

BOOL FakeMembership(PSID pSid, BOOL* pbMember)
{
    ++g_nAsked;
    // Recognises the group by its SID, which is the same on every Windows language, while the
    // group's name is not.
    g_bAskedForAdministrators = IsWellKnownSid(pSid, WinBuiltinAdministratorsSid) != FALSE;
    *pbMember = g_bMember;
    return g_bAnswered;
}

class AccountStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings file is found through the root path, so this has to come before any
        // WriteIni.
        CConfig::Instance().SetRootPath(m_temp.Path().c_str());
        SetAdminMembershipCheck(FakeMembership);
        // These are globals and would otherwise carry one test's answers into the next.
        g_bMember = FALSE;
        g_bAnswered = TRUE;
        g_nAsked = 0;
    }
    // The replaced check applies to the whole process, so the system's own is put back after each
    // test.
    void TearDown() override { SetAdminMembershipCheck(nullptr); }

    // A failed ASSERT leaves only this helper, not the calling test, which then goes on and fails
    // at its own checks. The same holds for WriteIni.
    void Put(LPCWSTR name, LPCWSTR value)
    {
        CRegKey key;
        ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, kVeltaRegKey));
        ASSERT_EQ(ERROR_SUCCESS, key.SetStringValue(name, value));
    }
    void WriteIni(LPCWSTR section, LPCWSTR key, LPCWSTR value)
    {
        ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, CConfig::Instance().GetIniPath()));
    }

    UserKeyOverride m_user;
    TempFolder m_temp;
    logtest::CapturedLog m_log;
};

// The two three-field lists follow one rule: the user's last record decides, a virtual disk only
// counts for an administrator, a malformed record before it ends the search.
TEST_F(AccountStateTest, RememberedBindingAndRecycleHistoryByUser)
{
    // In the lists "*" separates records and "|" separates user, path and type. Outputs and result
    // are independent: a virtual disk for a non-administrator gives FALSE but still fills path and
    // type. In "u1|D:\A|f*u0|X:\Y|f|z" the first record fills the outputs, then the second, with
    // four fields, turns the result to FALSE.
    const struct {
        const char* name;
        const wchar_t* list;
        const wchar_t* userId;
        BOOL admin;
        BOOL result;
        const char* path;  // "-": the outputs are not touched
        const char* type;
        bool malformedLogged;
    } cases[] = {
        {"a virtual disk of another letter case, non-administrator", L"u1|D:\\A|f*U2|E:\\.Tessaly\\{a}.vdi|v", L"u2",
         FALSE, FALSE, "E:\\.Tessaly\\{a}.vdi", "v", false},
        {"the same, administrator", L"u1|D:\\A|f*U2|E:\\.Tessaly\\{a}.vdi|v", L"u2", TRUE, TRUE,
         "E:\\.Tessaly\\{a}.vdi", "v", false},
        {"a folder counts for anyone", L"u1|D:\\A|f", L"U1", FALSE, TRUE, "D:\\A", "f", false},
        {"\"V\" is not a virtual disk", L"u1|D:\\A|V", L"u1", FALSE, TRUE, "D:\\A", "V", false},
        {"the user twice: the second record", L"u1|D:\\A|f*u1|E:\\B|f", L"u1", FALSE, TRUE, "E:\\B", "f", false},
        {"the later record decides the result too", L"u1|D:\\A|f*u1|E:\\i.vdi|v", L"u1", FALSE, FALSE, "E:\\i.vdi",
         "v", false},
        {"two fields before the user's record", L"u0|X:\\Y*u1|D:\\A|f", L"u1", TRUE, FALSE, "-", "-", true},
        {"a malformed record after a match", L"u1|D:\\A|f*u0|X:\\Y|f|z", L"u1", TRUE, FALSE, "D:\\A", "f", true},
        {"no record of the user", L"u1|D:\\A|f", L"u9", TRUE, FALSE, "-", "-", false},
        {"an empty list", L"", L"u1", TRUE, FALSE, "-", "-", false},
        {"an empty id", L"|D:\\A|f", L"", TRUE, FALSE, "-", "-", false},
    };
    // Both readers go through the same cases, each with its own registry value, so a difference
    // between them shows up as a failure.
    for (const wchar_t* value : {L"HistoryBindPath", L"RecycleHistory"}) {
        const bool history = wcscmp(value, L"HistoryBindPath") == 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(history ? "history: " : "recycle: ") + c.name);
            Put(value, c.list);
            g_bMember = c.admin;
            // The captured log grows over all cases, so only the lines after this position belong
            // to the current one. Comparing them exactly also means that a well-formed list must
            // log nothing.
            size_t nLines = m_log.Texts().size();
            // The dash marks an output that was never written, which an empty string could not
            // tell apart from one that was cleared.
            CString path = L"-", type = L"-";
            BOOL result = history ? FindHistoryBindPath(c.userId, &path, &type)
                                  : ReadRecycleHistory(c.userId, &path, &type);
            EXPECT_EQ(c.result, result);
            EXPECT_EQ(c.path, U(path));
            EXPECT_EQ(c.type, U(type));
            std::vector<std::string> texts = m_log.Texts();
            std::vector<std::string> expected;
            if (c.malformedLogged)
                expected.push_back("ERROR_CHECK_BOOLEX:vecInfo.size() == 3");
            EXPECT_EQ(expected, std::vector<std::string>(texts.begin() + nLines, texts.end()));
        }
    }
    // Null for the id and both outputs must simply give FALSE.
    EXPECT_FALSE(FindHistoryBindPath(nullptr, nullptr, nullptr));
}

TEST_F(AccountStateTest, LoginTypeOfAUser)
{
    // The fields are user, login type, extra and display name. Later records overwrite only what
    // they contain: "u1|qq|a|A*u1|mail|c" first gives qq, a, A, then mail and c replace two of
    // them and A stays. A display name is taken only from a record of exactly four fields, so five
    // fields leave it untouched.
    const struct {
        const char* name;
        const wchar_t* list;
        BOOL found;
        const char* loginType;
        const char* extra;
        const char* displayName;  // "-": untouched
    } cases[] = {
        {"four fields", L"u1|qq|x1|Yamada(QQアカウント)", TRUE, "qq", "x1", "Yamada(QQアカウント)"},
        {"three fields leave the display name", L"u1|qq|x1", TRUE, "qq", "x1", "-"},
        {"ids in other letter case: the later record", L"U1|qq|a|A*u2|qq|b|B*u1|mail|c|C", TRUE, "mail", "c", "C"},
        {"a later record of three fields keeps the earlier display name", L"u1|qq|a|A*u1|mail|c", TRUE, "mail", "c",
         "A"},
        {"records of fewer than three fields are skipped", L"u1|qq*u2|mail|c|C", FALSE, "-", "-", "-"},
        {"five fields: found, no display name", L"u1|qq|a|A|z", TRUE, "qq", "a", "-"},
        {"nothing stored", L"", FALSE, "-", "-", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put(L"LoginType", c.list);
        // Filled anew for each case, so that a dash at the end proves the output was not written
        // in this round.
        CString loginType = L"-", extra = L"-", displayName = L"-";
        EXPECT_EQ(c.found, ReadLoginType(L"u1", &loginType, &extra, &displayName));
        EXPECT_EQ(c.loginType, U(loginType));
        EXPECT_EQ(c.extra, U(extra));
        EXPECT_EQ(c.displayName, U(displayName));
    }
}

// The membership is asked of the well-known Administrators SID, not of a group's name.
TEST_F(AccountStateTest, AdministratorTestAsksForTheWellKnownGroup)
{
    const struct {
        BOOL answered;
        BOOL member;
        // In the last case the check fails while its output says member. A failed check must count
        // as not being an administrator.
        BOOL expected;
    } cases[] = {{TRUE, TRUE, TRUE}, {TRUE, FALSE, FALSE}, {FALSE, TRUE, FALSE}};
    for (const auto& c : cases) {
        g_bAnswered = c.answered;
        g_bMember = c.member;
        // Cleared in each round, so the flag can only come from the call that follows.
        g_bAskedForAdministrators = false;
        EXPECT_EQ(c.expected, IsUserInAdministrators());
        EXPECT_TRUE(g_bAskedForAdministrators);
    }
    // The system's own test answers for this process without failing.
    SetAdminMembershipCheck(nullptr);
    BOOL bSystem = IsUserInAdministrators();
    // The answer depends on the account that runs the tests, so either is accepted, but it must be
    // exactly TRUE or FALSE.
    EXPECT_TRUE(bSystem == TRUE || bSystem == FALSE);
}

TEST_F(AccountStateTest, WebApiAddressesAndTheSecureSwitch)
{
    EXPECT_TRUE(IsHttpsEnabled()) << "secure unless switched off";
    EXPECT_EQ("https://api.tessaly.example:443/zsvr/reLogin/", U(GetApiServerUrl(L"/zsvr/reLogin/", TRUE)));
    EXPECT_EQ("http://api.tessaly.example:8000/zsvr/reLogin/", U(GetApiServerUrl(L"/zsvr/reLogin/", FALSE)));

    // The stored root replaces host and port together, and only for the plain address. The secure
    // one keeps its fixed host, so editing the file cannot redirect it.
    WriteIni(L"Velta", L"ServerRoot", L"edited.example:81");
    EXPECT_EQ("https://api.tessaly.example:443/a", U(GetApiServerUrl(L"/a", TRUE))) << "the edited root is ignored";
    EXPECT_EQ("http://edited.example:81/a", U(GetApiServerUrl(L"/a", FALSE)));

    WriteIni(L"VeltaShell", L"UseHttps", L"0");
    EXPECT_FALSE(IsHttpsEnabled());
    // 2 counts as switched on, so the value is not compared with 1.
    WriteIni(L"VeltaShell", L"UseHttps", L"2");
    EXPECT_TRUE(IsHttpsEnabled());

    EXPECT_EQ(S_OK, SetSettingBindEmail(L"a@b.example|T"));
    // The whole text is stored unchanged, including the part after the bar.
    EXPECT_EQ("a@b.example|T", U(GetRegString(L"BindEmail", L"", FALSE)));
}

TEST_F(AccountStateTest, DefaultDiskPasswordIsTheDeliveredOneUnlessTheInstallationNamesAGuid)
{
    testsupport::PredefinedKeyOverride machine(HKEY_LOCAL_MACHINE);
    const std::string kDelivered = "{9C2D7A10-5BF8-4E63-A7D0-2E8B95F4C61A}";
    EXPECT_EQ(kDelivered, U(GetDefaultDiskPassword())) << "no installation value";

    // A value is accepted only as a braced GUID of 38 characters: 32 hexadecimal digits, 4 dashes
    // in their places and 2 braces. It is then returned exactly as stored, including its letter
    // case. Everything else, an empty value too, falls back to the delivered password.
    const struct {
        const wchar_t* szValue;
        std::string expected;
    } rows[] = {
        {L"{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}", "{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}"},
        {L"{0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0}", "{0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0}"},
        {L"", kDelivered},
        {L"default-pw", kDelivered},
        {L"0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0", kDelivered},        // no braces
        {L"{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F}", kDelivered},       // 37 characters
        {L"{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}x", kDelivered},     // 39 characters
        {L"{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9FG}", kDelivered},      // not hexadecimal
        {L"{0B1C2D3E+4F50-6172-8394-A5B6C7D8E9F0}", kDelivered},      // a dash out of place
    };
    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_LOCAL_MACHINE, kVeltaRegKey));
    for (const auto& row : rows) {
        // Each row overwrites the same value, so the function has to read the registry on every
        // call; a password kept from the first call would fail the first row.
        ASSERT_EQ(ERROR_SUCCESS, key.SetStringValue(L"DiskDefaultPassword", row.szValue));
        EXPECT_EQ(row.expected, U(GetDefaultDiskPassword())) << U(row.szValue);
    }
    // Passwords must not reach the log. Searching for the leading group alone also finds one that
    // was logged without braces or cut short.
    for (const std::string& text : m_log.Texts()) {
        EXPECT_EQ(std::string::npos, text.find("9C2D7A10")) << text;
        EXPECT_EQ(std::string::npos, text.find("0B1C2D3E")) << text;
    }
}

}  // namespace
