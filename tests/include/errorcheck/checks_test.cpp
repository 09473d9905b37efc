// The check macros and the scope timers, through the process's own writer.
#include "errorcheck/errorcheck.h"

#include "logtestsupport.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

using logtest::FakeClock;
using logtest::Parse;

namespace {

// Captures what the process's own writer logs while a test runs. The clock is a reference into the
// captured log, so m_log must stay declared before it: members are initialized in the order of
// their declaration.
class GlobalLogTest : public ::testing::Test {
protected:
    std::vector<logtest::LogLine> Lines() const { return m_log.Lines(); }

    logtest::CapturedLog m_log;
    FakeClock& m_clock = m_log.Clock();
};

// These two pass their argument through, so that a check has a call to evaluate and the log a
// recognizable expression to repeat, such as "Returns(E_ACCESSDENIED)".
HRESULT Returns(HRESULT hr) { return hr; }
bool IsTrue(bool value) { return value; }

// One operation per check, each with the check failing: hr starts at `initial`, S_OK would
// follow the check, and `cleaned` shows that the exit label ran.
#define FAILING_OPERATION(name, initial, check) \
    HRESULT name(int& cleaned)                  \
    {                                           \
        HRESULT hr = initial;                   \
        check;                                  \
        hr = S_OK;                              \
    Exit0:                                      \
        ++cleaned;                              \
        return hr;                              \
    }

// The initial value shows what a failing check does to hr. ERROR_CHECK_COM replaces E_FAIL with
// the call's own code, the EX forms put in the code they are given, and the plain BOOL forms leave
// hr alone, so BoolFails still returns its initial E_FAIL.
FAILING_OPERATION(ComFails, E_FAIL, ERROR_CHECK_COM(Returns(E_ACCESSDENIED)))
FAILING_OPERATION(ComExFails, S_OK, ERROR_CHECK_COMEX(Returns(E_ACCESSDENIED), E_INVALIDARG))
FAILING_OPERATION(BoolFails, E_FAIL, int count = 2; ERROR_CHECK_BOOL(count == 3))
FAILING_OPERATION(BoolExFails, S_OK, ERROR_CHECK_BOOLEX(IsTrue(false), E_OUTOFMEMORY))
FAILING_OPERATION(CheckComFails, S_OK, CHECK_COM(Returns(E_NOTIMPL)))
FAILING_OPERATION(CheckComMsgFails, S_OK, CHECK_COM_MSG(Returns(E_POINTER), L"no pointer"))
FAILING_OPERATION(ErrorCheckComMsgFails, S_OK, ERROR_CHECK_COM_MSG(Returns(E_HANDLE), L"Add Register Key/Value Failed!"))
FAILING_OPERATION(CheckBoolMsgFails, E_FAIL, CHECK_BOOL_MSG(IsTrue(false), L"warned"))
FAILING_OPERATION(CheckBoolMsgAtInfoFails, E_ABORT,
                  CHECK_BOOL_MSG(IsTrue(false), L"cancelled by the user", LOG_LEVEL_INFO))
FAILING_OPERATION(BoolExMsgFails, S_OK, LONG lResult = ERROR_ACCESS_DENIED;
                  ERROR_CHECK_BOOLEX_MSG(lResult == ERROR_SUCCESS, E_FAIL,
                                         L"Create Register HKEY_CURRENT_USER\\Software\\Velta Failed!"))
FAILING_OPERATION(BoolExFmtFails, S_OK, const int ZR_OK = 0; int zRet = 5;
                  ERROR_CHECK_BOOLEX_FMT(ZR_OK == zRet, E_UNEXPECTED, L"ZipAdd failed:%d,%s ", zRet, L"a.log"))
// A "%" in the checked code is text, not a format.
FAILING_OPERATION(PercentInExpression, S_OK, ERROR_CHECK_COM(Returns(wcslen(L"%s%s%n") ? E_FAIL : S_OK)))

TEST_F(GlobalLogTest, EachCheckLogsItsPrefixAndExpressionAndLeaves)
{
    // Each row holds the result, the level letter and the text that one operation must produce.
    // For ERROR_CHECK_COMEX the logged hr is the replacement, 80070057 for E_INVALIDARG, while the
    // expression still shows the code the call returned.
    const struct {
        HRESULT (*operation)(int&);
        HRESULT result;
        const char* letter;
        const char* text;
    } cases[] = {
        {ComFails, E_ACCESSDENIED, "W", "ERROR_CHECK_COM hr = 80070005: Returns(E_ACCESSDENIED)"},
        {ComExFails, E_INVALIDARG, "W", "ERROR_CHECK_COMEX hr = 80070057: Returns(E_ACCESSDENIED)"},
        {BoolFails, E_FAIL, "W", "ERROR_CHECK_BOOL:count == 3"},
        {BoolExFails, E_OUTOFMEMORY, "W", "ERROR_CHECK_BOOLEX:IsTrue(false)"},
        {CheckComFails, E_NOTIMPL, "T", "CHECK_COM hr = 80004001: Returns(E_NOTIMPL)"},
        {CheckComMsgFails, E_POINTER, "E", "CHECK_COM: hr = 80004003 MSG: no pointer"},
        {ErrorCheckComMsgFails, E_HANDLE, "E", "ERROR_CHECK_COM: hr = 80070006 MSG: Add Register Key/Value Failed!"},
        {CheckBoolMsgFails, E_FAIL, "W", "CHECK_BOOL:IsTrue(false)MSG: warned"},
        {CheckBoolMsgAtInfoFails, E_ABORT, "I", "CHECK_BOOL:IsTrue(false)MSG: cancelled by the user"},
        {BoolExMsgFails, E_FAIL, "E",
         "ERROR_CHECK_BOOLEX:lResult == ERROR_SUCCESSMSG: Create Register HKEY_CURRENT_USER\\Software\\Velta Failed!"},
        {BoolExFmtFails, E_UNEXPECTED, "E", "ERROR_CHECK_BOOLEX:ZR_OK == zRetL\"ZipAdd failed:5,a.log \""},
        {PercentInExpression, E_FAIL, "W", "ERROR_CHECK_COM hr = 80004005: Returns(wcslen(L\"%s%s%n\") ? E_FAIL : S_OK)"},
    };
    for (const auto& c : cases) {
        int cleaned = 0;
        EXPECT_EQ(c.result, c.operation(cleaned)) << c.text;
        // Exactly one pass through the exit label: the check jumped there and skipped nothing of
        // the cleanup.
        EXPECT_EQ(1, cleaned) << c.text;
    }
    std::vector<logtest::LogLine> lines = Lines();
    // The operations ran in table order and logged one line each, so line i belongs to case i.
    // Without this check the loop below could index past the table.
    ASSERT_EQ(std::size(cases), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(cases[i].text, lines[i].text);
        EXPECT_EQ(cases[i].letter, lines[i].letter) << cases[i].text;
        // Only the start is compared, which leaves the source line number open: the checks must
        // report the file they are used in, not the header that defines them.
        EXPECT_EQ(0u, lines[i].where.find("FL:checks_test.cpp(")) << lines[i].where;
    }
}

// Counterpart of the failing operations. Since hr starts as a failure and becomes S_FALSE only
// after the last check, that result proves that none of the checks left early.
HRESULT Passes(int& cleaned)
{
    HRESULT hr = E_FAIL;
    ERROR_CHECK_COM(Returns(S_FALSE));  // a success code other than S_OK passes
    ERROR_CHECK_COMEX(Returns(S_OK), E_INVALIDARG);
    ERROR_CHECK_BOOL(IsTrue(true));
    CHECK_COM(Returns(S_OK));
    CHECK_BOOL_MSG(IsTrue(true), L"unused");
    hr = S_FALSE;
Exit0:
    ++cleaned;
    return hr;
}

TEST_F(GlobalLogTest, PassingChecksLogNothing)
{
    int cleaned = 0;
    EXPECT_EQ(S_FALSE, Passes(cleaned));
    EXPECT_EQ(1, cleaned);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(GlobalLogTest, AssertLogsAtLevelZeroAndGoesOn)
{
    bool bRet = false;
    int after = 0;
    // A failed assertion only logs. The second one negates a string literal, whose address is not
    // null, so it fails every time and its text serves as the message. The third holds and adds no
    // line, which leaves two.
    ASSERT(bRet);
    ASSERT(!L"CParamStream::PopBuffer Outof Params!");
    ASSERT(!bRet);
    ++after;
    EXPECT_EQ(1, after);
    std::vector<logtest::LogLine> lines = Lines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("*ASSERT*: bRet", lines[0].text);
    EXPECT_EQ("*ASSERT*: !L\"CParamStream::PopBuffer Outof Params!\"", lines[1].text);
    EXPECT_EQ("E", lines[1].letter);
}

TEST_F(GlobalLogTest, TraceStackLogsEntryAndResultWithDuration)
{
    const char* file = "d:\\src\\include\\threadmanage\\threadpool.cpp";
    {
        // From 4294967000, adding 1005 passes 2^32 and leaves 709. The unsigned difference is
        // still 1005 milliseconds, which the log shows as 1 second and 5 milliseconds.
        m_clock.tick = 4294967000u;  // the tick counter wraps during the operation
        HRESULT hr = S_OK;
        // The trace gets the address of hr and reads it when the scope ends, so the E_FAIL
        // assigned afterwards is what the closing line reports. The missing parameter text is
        // printed as "(null)".
        CTraceStack trace(file, 12, L"CThreadPool::Run", &hr, nullptr, TRUE);
        hr = E_FAIL;
        m_clock.tick += 1005;
    }
    {
        // Without an hr pointer the closing line has the duration alone, and the opening line
        // carries the parameter text.
        CTraceStack trace(file, 30, L"_IPCCallSyncCenter()", nullptr, L"method=/synccenter/x", TRUE);
        m_clock.tick += 60;
    }
    {
        // FALSE as the last argument silences both lines, so the three traces give four lines in
        // all.
        CTraceStack silent(file, 40, L"NotLogged", nullptr, nullptr, FALSE);
    }
    std::vector<logtest::LogLine> lines = Lines();
    ASSERT_EQ(4u, lines.size());
    const char* expected[] = {
        "CTraceStack In, CThreadPool::Run : (null)",
        "CTraceStack Out,CThreadPool::Run : hr = 80004005, UserTime: 1'.5'",
        "CTraceStack In, _IPCCallSyncCenter() : method=/synccenter/x",
        "CTraceStack Out,_IPCCallSyncCenter() : UserTime: 0'.60''",
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(expected[i], lines[i].text);
        EXPECT_EQ("T", lines[i].letter);
        // Entry and exit both carry the file and line given to the constructor, so the two lines
        // of a pair can be matched.
        EXPECT_EQ(i < 2 ? "FL:threadpool.cpp(12)" : "FL:threadpool.cpp(30)", lines[i].where);
    }
}

TEST_F(GlobalLogTest, TickCountLogsItsOwnFileAndTheDuration)
{
    {
        // The duration is logged when the timer leaves its scope: 2250 milliseconds become 2
        // seconds and 250. No source position is passed in, which is why the line names the
        // timer's own file.
        CTickCount timer(L"MOuntAndLogin::FormatVolume");
        m_clock.tick += 2250;
    }
    std::vector<logtest::LogLine> lines = Lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("TickCount,MOuntAndLogin::FormatVolume :2'.250''", lines[0].text);
    EXPECT_EQ("T", lines[0].letter);
    EXPECT_EQ(0u, lines[0].where.find("FL:tickcount.cpp(")) << lines[0].where;
}

TEST_F(GlobalLogTest, FreeEntryPointsActOnTheProcessWriter)
{
    LogWrite(LOG_LEVEL_INFO, "a.cpp", 3, L"written");
    LogFormat(LOG_LEVEL_INFO, "a.cpp", 4, L"%s %d", L"formatted", 7);
    // Renames the module and lowers the level to INFO; the null path leaves the file where it was.
    // The warning that follows is above that level and is dropped, so the third line is the
    // renamed one.
    LogSetConfig(L"veltashellext.dll", nullptr, LOG_LEVEL_INFO, 0, 0);
    LogFormat(LOG_LEVEL_WARNING, "a.cpp", 5, L"dropped at level 4");
    LogWrite(LOG_LEVEL_ERROR, "a.cpp", 6, L"renamed");
    std::vector<logtest::LogLine> lines = Lines();
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("written", lines[0].text);
    EXPECT_EQ("formatted 7", lines[1].text);
    EXPECT_EQ("veltashellext.dll", lines[2].module);
    // At this level the writer leaves out the source position.
    EXPECT_EQ("", lines[2].where);
}

}  // namespace
