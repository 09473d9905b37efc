/*
 * Runs command lines through CCommandLineOption and checks how they split and how options and
 * their values are looked up. Parse fills the argument list, the lookups then search that list,
 * and ConsumeOption blanks entries of it in place. Tables drive the splitting and lookup tests,
 * with a fresh object for each row so that no row sees the state left by another.
 */
#include "commandlineoption.h"

#include "appcoretest.h"

#include <vector>

using appcoretest::Utf8;

namespace {

// Puts brackets round each value so that an empty one still shows: the values of -SendTo "" x
// become [][x], while an empty list gives an empty text.
std::string Joined(const std::vector<CString>& values)
{
    std::string text;
    for (const CString& value : values)
        text += "[" + Utf8(value.GetString()) + "]";
    return text;
}

TEST(CommandLineTest, ParseSplitsLikeTheShellAndKeepsTheText)
{
    struct Case {
        const wchar_t* cmdLine;
        std::vector<std::string> args;
    } cases[] = {
        {L"-Open", {"-Open"}},
        {L"-d   \"C:\\My Config\"  -silent", {"-d", "C:\\My Config", "-silent"}},
        {L"-SendTo \"\" x", {"-SendTo", "", "x"}},
    };
    for (const Case& c : cases) {
        CCommandLineOption cmd;
        cmd.Parse(c.cmdLine);
        // Stops the test when the counts differ, because the loop below indexes c.args up to
        // m_nArgNum and could run past its end.
        ASSERT_EQ(static_cast<int>(c.args.size()), cmd.m_nArgNum) << Utf8(c.cmdLine);
        for (int i = 0; i < cmd.m_nArgNum; ++i)
            EXPECT_EQ(c.args[i], Utf8(cmd.GetArg(i).GetString())) << Utf8(c.cmdLine);
        EXPECT_EQ(Utf8(c.cmdLine), Utf8(cmd.GetCmdLine().GetString()));
    }
    // An empty text gives the program's own path, as the shell's split does.
    CCommandLineOption empty;
    empty.Parse(L"");
    ASSERT_EQ(1, empty.m_nArgNum);
    EXPECT_NE("", Utf8(empty.GetArg(0).GetString()));
    EXPECT_FALSE(empty.HasOption(L"-Open", TRUE));
}

TEST(CommandLineTest, OptionsValuesAndValue)
{
    struct Case {
        const wchar_t* cmdLine;
        const wchar_t* option;
        bool has;
        bool hasValues;
        std::string values;  // GetOptionValues' list
        bool valuesResult;
        std::string value;   // GetOptionValue, "<unchanged>" when there is none
    } cases[] = {
        {L"-open", L"-Open", true, false, "", false, "<unchanged>"},
        {L"-SendTo a b -silent c", L"-sendto", true, true, "[a][b]", true, "a"},
        {L"-SendTo -silent", L"-SendTo", true, false, "", true, "-silent"},
        {L"-SendTo", L"-SendTo", true, false, "", false, "<unchanged>"},
        {L"-SendTo \"\" x", L"-SendTo", true, true, "[][x]", true, ""},
        {L"-CleanLast t k Clear -Restart 12", L"-CleanLast", true, true, "[t][k][Clear]", true, "t"},
        {L"-d -silent", L"-d", true, false, "", true, "-silent"},
        {L"-x a", L"-Open", false, false, "", false, "<unchanged>"},
        {L"-Restart 1 -Restart 2", L"-Restart", true, true, "[1]", true, "1"},
    };
    for (const Case& c : cases) {
        CCommandLineOption cmd;
        cmd.Parse(c.cmdLine);
        SCOPED_TRACE(Utf8(c.cmdLine));
        EXPECT_EQ(c.has, !!cmd.HasOption(c.option, TRUE));
        EXPECT_EQ(c.hasValues, !!cmd.HasOptionValues(c.option, TRUE));
        // The list is new for each row, so the joined text holds just what this call added. An
        // empty list can come with either result: a switch right after the option, as in -SendTo
        // -silent, gives true, and an option in the last place gives false.
        std::vector<CString> values;
        EXPECT_EQ(c.valuesResult, !!cmd.GetOptionValues(c.option, values, TRUE));
        EXPECT_EQ(c.values, Joined(values));
        // The result follows the option's presence, so -SendTo alone returns true and leaves this
        // marker in place. Unlike GetOptionValues, this call takes a following switch as the
        // value: -d -silent yields -silent.
        CString value = L"<unchanged>";
        EXPECT_EQ(c.has, !!cmd.GetOptionValue(c.option, value, TRUE));
        EXPECT_EQ(c.value, Utf8(value.GetString()));
    }
}

TEST(CommandLineTest, CaseFlagAndCompare)
{
    CCommandLineOption cmd;
    cmd.Parse(L"-Open");
    EXPECT_TRUE(cmd.HasOption(L"-open", TRUE));
    EXPECT_FALSE(cmd.HasOption(L"-open", FALSE));
    EXPECT_EQ(0, CCommandLineOption::CompareOption(L"-LOGIN", L"-Login", TRUE));
    EXPECT_NE(0, CCommandLineOption::CompareOption(L"-LOGIN", L"-Login", FALSE));
}

TEST(CommandLineTest, ValueInTheLastPlaceIsLoggedAndLeavesTheStringAlone)
{
    logtest::CapturedLog log;
    CCommandLineOption cmd;
    cmd.Parse(L"-silent -d");
    CString value = L"kept";
    EXPECT_TRUE(cmd.GetOptionValue(L"-d", value, TRUE));
    EXPECT_EQ("kept", Utf8(value.GetString()));
    EXPECT_TRUE(log.Contains("*ASSERT*: i + 1 < m_nArgNum"));
}

TEST(CommandLineTest, ConsumeOptionEmptiesTheFirstMatchOnly)
{
    CCommandLineOption cmd;
    cmd.Parse(L"-Open x -Open");
    EXPECT_TRUE(cmd.ConsumeOption(L"-open", TRUE));
    EXPECT_EQ("", Utf8(cmd.GetArg(0).GetString()));
    EXPECT_EQ("-Open", Utf8(cmd.GetArg(2).GetString()));
    // The blanked entry no longer matches, so this second call reaches index 2 and a third finds
    // nothing. Entries are emptied, not removed, which keeps the count at 3.
    EXPECT_TRUE(cmd.ConsumeOption(L"-open", TRUE));
    EXPECT_FALSE(cmd.ConsumeOption(L"-open", TRUE));
    EXPECT_FALSE(cmd.HasOption(L"-Open", TRUE));
    EXPECT_EQ(3, cmd.m_nArgNum);

    CCommandLineOption exact;
    exact.Parse(L"-Open");
    EXPECT_FALSE(exact.ConsumeOption(L"-open", FALSE));
    EXPECT_TRUE(exact.ConsumeOption(L"-Open", FALSE));
}

}  // namespace
