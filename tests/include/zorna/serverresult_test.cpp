/*
 * Checks how the server's result names are turned into HRESULTs and back, how mail domains lead to
 * login pages, and how strings compare without regard to case. The lookups are called directly and
 * need no setup. Input they do not know gives a fallback value, and some of it is also reported in
 * the log, so the fixture captures the log and the tests check both.
 */
#include "zorna/exportdef/export_help.h"
#include "zorna/mailloginurlmap.h"
#include "zorna/nocasestring.h"

#include "logtestsupport.h"
#include "platform/atltest.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

class ServerResultTest : public ::testing::Test {
protected:
    bool Logged(const std::string& text) const { return m_log.Contains(text); }
    logtest::CapturedLog m_log;
};

TEST(NoCaseString, EveryComparisonIgnoresCase)
{
    const CNoCaseString name(L"ServerError");
    const CString plain(L"SERVERERROR");
    EXPECT_TRUE(name == L"servererror");
    EXPECT_TRUE(L"SERVERerror" == name);
    EXPECT_TRUE(name == plain);
    EXPECT_TRUE(plain == name);
    EXPECT_FALSE(name != plain);
    EXPECT_FALSE(name == L"server error");
    EXPECT_TRUE(CNoCaseString(L"abc") < CNoCaseString(L"ABD"));
    // Texts that differ only in case must not be less than each other, or the map below would keep
    // them as separate keys.
    EXPECT_FALSE(CNoCaseString(L"ABC") < CNoCaseString(L"abc"));

    std::map<CNoCaseString, int> map;
    map[L"Key"] = 1;
    // Finds the entry made for "Key" and overwrites it, so the map keeps one element with the
    // value 2.
    map[L"KEY"] = 2;
    EXPECT_EQ(1u, map.size());
    EXPECT_EQ(2, map[L"key"]);
}

TEST_F(ServerResultTest, NamesGiveTheirResultsWhateverTheCase)
{
    const struct {
        const wchar_t* name;
        HRESULT hr;
    } cases[] = {
        {L"ok", S_OK},
        {L"OK", S_OK},
        {L"Ok", S_OK},
        {L"forbidden", static_cast<HRESULT>(0x80049009)},  // the later of its two entries
        {L"FORBIDDEN", static_cast<HRESULT>(0x80049009)},
        {L"serverError", static_cast<HRESULT>(0x80041011)},
        {L"server error", static_cast<HRESULT>(0x8004901B)},
        {L"clientTokenExpired", static_cast<HRESULT>(0x80041015)},
        {L"shared", static_cast<HRESULT>(0x80041040)},
        {L"psa_bad_sha1", static_cast<HRESULT>(0x80041043)},
        {L"no right to call this api", static_cast<HRESULT>(0x80049019)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.hr, ServerResultToHResult(c.name)) << logtest::Utf8(c.name);
    // Known names must pass without a logged assertion. The space in a name counts: "serverError"
    // and "server error" have different results.
    EXPECT_FALSE(Logged("*ASSERT*"));
}

TEST_F(ServerResultTest, UnknownAndNullNamesAreLogged)
{
    EXPECT_EQ(E_UNKNOWN_SERVER_RESULT, ServerResultToHResult(L""));
    EXPECT_EQ(static_cast<HRESULT>(0x80041010), ServerResultToHResult(L"serverErr"));
    EXPECT_TRUE(Logged("*ASSERT*: false && L\"ServerResultMap::[] Catched UnKnown Server Error\""));
    EXPECT_TRUE(Logged("ServerResultMap::[] Catched UnKnown Server Error, Code = serverErr"));
    EXPECT_TRUE(Logged("ServerResultMap::[] Catched UnKnown Server Error, Code = "));

    // Null gives E_FAIL, not the result for an unknown name.
    EXPECT_EQ(E_FAIL, ServerResultToHResult(nullptr));
    EXPECT_TRUE(Logged("*ASSERT*: false"));
    for (const logtest::LogLine& line : m_log.Lines())
        EXPECT_EQ("E", line.letter) << line.text;  // all at level 0
}

TEST_F(ServerResultTest, ResultsGiveTheirNames)
{
    EXPECT_EQ(CString(L"timeout"), HResultToServerResult(static_cast<HRESULT>(0x80041027)));
    EXPECT_EQ(CString(L"ok"), HResultToServerResult(S_OK));
    EXPECT_EQ(CString(L"server error"), HResultToServerResult(static_cast<HRESULT>(0x8004901B)));
    // A result without a name gives the text "ERROR" instead of an empty string.
    EXPECT_EQ(CString(L"ERROR"), HResultToServerResult(static_cast<HRESULT>(0x12345678)));
    EXPECT_EQ(CString(L"ERROR"), HResultToServerResult(static_cast<HRESULT>(0x8004101F)));  // overwritten
    // A table of its own gives the same answers.
    ServerResultMap table;
    EXPECT_EQ(static_cast<HRESULT>(0x80041027), table[L"TIMEOUT"]);
    // Goes there and back through one table: the name gives 0x80049009, and that gives the name
    // again.
    EXPECT_EQ(CString(L"forbidden"), table.GetName(table[L"forbidden"]));
}

TEST_F(ServerResultTest, MailDomainsGiveTheirLoginPages)
{
    EXPECT_EQ(GetMailLoginUrl(L"qq.com"), GetMailLoginUrl(L"QQ.COM"));
    EXPECT_EQ(GetMailLoginUrl(L"qq.com"), GetMailLoginUrl(L"foxmail.com"));
    EXPECT_EQ(GetMailLoginUrl(L"hotmail.com"), GetMailLoginUrl(L"Live.com"));
    // Find returns the position of the match, so 0 means that the address begins with this scheme;
    // a missing one would give -1.
    EXPECT_EQ(0, GetMailLoginUrl(L"gmail.com").Find(L"https://"));
    EXPECT_EQ(0, GetMailLoginUrl(L"163.com").Find(L"http://"));
    EXPECT_NE(GetMailLoginUrl(L"163.com"), GetMailLoginUrl(L"126.com"));
    EXPECT_EQ(CString(L"http://www.example.org"), GetMailLoginUrl(L"example.org"));
    // Has to come before the null call, which logs an assertion itself.
    EXPECT_FALSE(Logged("*ASSERT*"));
    EXPECT_EQ(CString(L"Error"), GetMailLoginUrl(nullptr));
    EXPECT_TRUE(Logged("*ASSERT*: false"));
}

}  // namespace
