/*
 * Starts the launcher with different argument lists and checks its exit code, its message and what
 * the loaded library saw. Most tests call launcher::Run inside this process and collect its output
 * through Capture, while the last one runs the built program for the same outcomes. The test
 * library reports through a file named by an environment variable, which the fixture sets before
 * each test, so Record shows whether the library was loaded, called and freed.
 */
#include "launcher.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::TempFolder;

// Run takes a plain function without a context argument, so the output has to go to a global. It
// grows over several launches until SetUp clears it.
std::string g_output;
void Capture(const char* bytes, std::size_t length) { g_output.append(bytes, length); }

std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += static_cast<char>(c);  // test paths are plain ASCII
    return out;
}

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_output.clear();
        m_record = m_temp / L"record.txt";
        // The variable belongs to the whole process and is passed on to child processes, so the
        // library finds the same file when the real program loads it.
        SetEnvironmentVariableW(L"LAUNCHER_RECORD", m_record.c_str());
        m_dll = Narrow(testsupport::BinDir() + L"launcher_recorddll.dll");
    }
    void TearDown() override { SetEnvironmentVariableW(L"LAUNCHER_RECORD", nullptr); }

    int Launch(std::vector<std::string> args)
    {
        // The name goes in before the pointers are taken, because inserting moves the strings and
        // would leave the pointers dangling.
        args.insert(args.begin(), "VeltaUpdate.exe");
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        // argc leaves out this closing null: Launch({m_dll, "RecordArgs"}) passes argc 3 with four
        // entries.
        argv.push_back(nullptr);
        return launcher::Run(static_cast<int>(args.size()), argv.data(), Capture);
    }
    std::string Record() const { return testsupport::ReadFileBytes(m_record); }

    TempFolder m_temp;
    std::wstring m_record;
    std::string m_dll;
};

const std::string kUsageLine = std::string(launcher::kMsgUsage) + "\r\n";
const std::string kLoadFailedLine = std::string(launcher::kMsgLoadFailed) + "\r\n";
const std::string kNoExportLine = std::string(launcher::kMsgNoExport) + "\r\n";

TEST(LauncherMessages, AreTheStoredGbkBytes)
{
    // "请输入被调用的动态库路径和函数接口", "加载给定的dll失败", "获取dll指定接口失败" in code page 936.
    const struct {
        const char* message;
        std::wstring expected;
    } cases[] = {
        {launcher::kMsgUsage, L"\u8bf7\u8f93\u5165\u88ab\u8c03\u7528\u7684\u52a8\u6001\u5e93\u8def\u5f84\u548c\u51fd\u6570\u63a5\u53e3"},
        {launcher::kMsgLoadFailed, L"\u52a0\u8f7d\u7ed9\u5b9a\u7684dll\u5931\u8d25"},
        {launcher::kMsgNoExport, L"\u83b7\u53d6dll\u6307\u5b9a\u63a5\u53e3\u5931\u8d25"},
    };
    for (const auto& c : cases) {
        wchar_t wide[128] = {};
        // The length -1 makes the terminator part of the conversion, and the flag turns an invalid
        // byte into a result of 0 instead of a substitute character.
        int n = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, c.message, -1, wide, 128);
        ASSERT_GT(n, 0) << c.message;
        EXPECT_EQ(c.expected, std::wstring(wide));
    }
}

TEST_F(LauncherTest, TooFewArgumentsPrintsUsage)
{
    // Both the library and the export name are required. The two launches leave two usage lines,
    // as g_output is not cleared in between.
    EXPECT_EQ(launcher::kExitUsage, Launch({}));
    EXPECT_EQ(launcher::kExitUsage, Launch({m_dll}));
    EXPECT_EQ(kUsageLine + kUsageLine, g_output);
    EXPECT_EQ("", Record());  // nothing was loaded
}

TEST_F(LauncherTest, ExportAloneGetsZeroAndTheTerminatingEntry)
{
    EXPECT_EQ(launcher::kExitOk, Launch({m_dll, "RecordArgs"}));
    EXPECT_EQ("", g_output);
    // The count starts after the export name, hence 0, and argv[0] is already the null entry.
    EXPECT_EQ("argc=0\nterminated=1\nunload=free\n", Record());
}

TEST_F(LauncherTest, FurtherArgumentsArePassedInOrder)
{
    EXPECT_EQ(launcher::kExitOk, Launch({m_dll, "RecordArgs", "first", "-second two"}));
    EXPECT_EQ("argc=2\narg=first\narg=-second two\nterminated=1\nunload=free\n", Record());
}

TEST_F(LauncherTest, MissingLibrary)
{
    EXPECT_EQ(launcher::kExitLoadFailed, Launch({Narrow(m_temp / L"absent.dll"), "RecordArgs"}));
    EXPECT_EQ(kLoadFailedLine, g_output);
}

TEST_F(LauncherTest, MissingExportFreesTheLibrary)
{
    EXPECT_EQ(launcher::kExitNoExport, Launch({m_dll, "NoSuchExport", "x"}));
    EXPECT_EQ(kNoExportLine, g_output);
    // The library was loaded before the lookup failed, so it must be freed, and no argc line shows
    // that nothing was called.
    EXPECT_EQ("unload=free\n", Record());
}

// The real program: its bytes on standard output and its exit codes.
TEST_F(LauncherTest, ProgramWritesMessagesAndReportsFailure)
{
    const std::wstring exe = L"\"" + testsupport::BinDir() + L"VeltaUpdate.exe\"";
    const std::wstring dll = L" \"" + testsupport::BinDir() + L"launcher_recorddll.dll\"";
    const struct {
        std::wstring args;
        DWORD exitCode;
        std::string output;
    } cases[] = {
        {L"", launcher::kExitUsage, kUsageLine},
        {dll, launcher::kExitUsage, kUsageLine},
        {L" \"" + (m_temp / L"absent.dll") + L"\" RecordArgs", launcher::kExitLoadFailed, kLoadFailedLine},
        {dll + L" NoSuchExport", launcher::kExitNoExport, kNoExportLine},
        {dll + L" RecordArgs a b", launcher::kExitOk, ""},
    };
    for (const auto& c : cases) {
        auto result = testsupport::RunProcess(exe + c.args);
        ASSERT_TRUE(result.started);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(c.exitCode, result.exitCode) << testing::PrintToString(c.output);
        EXPECT_EQ(c.output, result.output);
    }
    // All rows write to one file. The first three never load the library, the fourth leaves only
    // "unload=free", and the last adds the call and its own unload.
    EXPECT_EQ("unload=free\nargc=2\narg=a\narg=b\nterminated=1\nunload=free\n", Record());
}

}  // namespace
