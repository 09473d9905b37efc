/*
 * Exercises IsWindows7 and IsWindowsVista by swapping the version query behind them through
 * SetVersionQuery. A fake answers from two globals, so a test sets the numbers first and then
 * calls the helpers. The previous query, which SetVersionQuery returns, is put back at the end
 * because the replacement would otherwise outlast the test.
 */
#include "common/versionhlper.h"

#include "logtestsupport.h"

#include <gtest/gtest.h>

namespace {

// The version the fake query reports; a zero major version makes it fail.
DWORD g_major = 0;
DWORD g_minor = 0;

BOOL WINAPI FakeVersionQuery(LPOSVERSIONINFOW info)
{
    if (g_major == 0)
        return FALSE;
    info->dwMajorVersion = g_major;
    info->dwMinorVersion = g_minor;
    return TRUE;
}

TEST(VersionTests, SevenAndVistaAreThoseVersionsAlone)
{
    // Both numbers have to match: 6.1 is seven and 6.0 is Vista, while 6.2 and 5.1 share only one
    // number with them and count as neither.
    const struct {
        DWORD major, minor;
        BOOL seven, vista;
    } cases[] = {
        {5, 1, FALSE, FALSE}, {6, 0, FALSE, TRUE}, {6, 1, TRUE, FALSE},
        {6, 2, FALSE, FALSE}, {10, 0, FALSE, FALSE}, {5, 0, FALSE, FALSE},
    };
    PFN_VERSIONQUERY saved = SetVersionQuery(FakeVersionQuery);
    for (const auto& c : cases) {
        g_major = c.major;
        g_minor = c.minor;
        EXPECT_EQ(c.seven, IsWindows7()) << c.major << "." << c.minor;
        EXPECT_EQ(c.vista, IsWindowsVista()) << c.major << "." << c.minor;
    }
    SetVersionQuery(saved);
}

TEST(VersionTests, AFailedQueryIsLoggedAndCountsAsNeither)
{
    logtest::CapturedLog log;
    PFN_VERSIONQUERY saved = SetVersionQuery(FakeVersionQuery);
    g_major = 0;
    EXPECT_FALSE(IsWindows7());
    EXPECT_FALSE(IsWindowsVista());
    SetVersionQuery(saved);
    // One entry per call: the second helper runs the query again instead of relying on the first
    // failure.
    EXPECT_EQ((std::vector<std::string>{"ERROR_CHECK_BOOL:bRet", "ERROR_CHECK_BOOL:bRet"}), log.Texts());
}

TEST(VersionTests, TheSystemQueryIsBackAfterNull)
{
    SetVersionQuery(FakeVersionQuery);
    EXPECT_EQ(FakeVersionQuery, SetVersionQuery(nullptr));
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_EQ(info.dwMajorVersion == 6 && info.dwMinorVersion == 1, IsWindows7() != FALSE);
}

}  // namespace
