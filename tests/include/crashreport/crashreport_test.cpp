/*
 * Checks the crash reporter both inside the test process and from outside, on a copy of this
 * program that really crashes. RunCrashingCopy starts the copy with a switch that main hands to
 * CrashChild; the child installs the handler, faults, and leaves its traces in the dump folder,
 * the user key and calls.log, which the parent reads after the exit. Exception texts, the setting
 * that turns the handler off and the deletion of old dumps need no crash and are tested directly.
 */
#include "crashreport/crashreport.h"

#include "logtestsupport.h"
#include "support/testsupport.h"

#include <atlbase.h>
#include <atlpath.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using testsupport::TempFolder;

namespace {

// FILETIME counts in steps of 100 nanoseconds, so one second is 10,000,000 of them.
constexpr ULONGLONG kUnitsPerSecond = 10000000;
// A bound for the crashing copy, never a measure: Wine's minidump writer reads the debug
// information of every loaded module and takes many seconds under load.
constexpr DWORD kCrashBoundMs = 100000;
const wchar_t kCrashSwitch[] = L"--crash";

// The sum is made on the 64-bit view of the two halves, so a carry out of the low half reaches the
// high one.
FILETIME Plus(const FILETIME& ft, ULONGLONG ullSeconds)
{
    ULARGE_INTEGER value = {};
    value.LowPart = ft.dwLowDateTime;
    value.HighPart = ft.dwHighDateTime;
    value.QuadPart += ullSeconds * kUnitsPerSecond;
    return {value.LowPart, value.HighPart};
}

void CreateEmptyFile(const std::wstring& strPath)
{
    HANDLE hFile = CreateFileW(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // A fatal assertion in a helper leaves only the helper; the calling test is marked as failed
    // but goes on.
    ASSERT_NE(INVALID_HANDLE_VALUE, hFile);
    CloseHandle(hFile);
}

// Runs the crashing copy with the configuration folder, the test's user key and, when given, the
// library to write dumps with; the engine stand-in logs its calls into calls.log of temp.
testsupport::ProcessResult RunCrashingCopy(const TempFolder& temp, const std::wstring& strConfig,
                                           const testsupport::UserKeyOverride& user,
                                           const std::wstring& strDumpLibrary = std::wstring())
{
    // The variable is set in this process for the child to inherit and removed after the run, so
    // that later children do not log into this test's folder.
    SetEnvironmentVariableW(L"VELTA_CALLLOG", (temp / L"calls.log").c_str());
    std::wstring strCmdLine = L"\"" + testsupport::BinDir() + L"crashreport_test.exe\" " + kCrashSwitch + L" \"" +
                              strConfig + L"\" " + user.Name();
    if (!strDumpLibrary.empty())
        strCmdLine += L" \"" + strDumpLibrary + L"\"";
    testsupport::ProcessResult result = testsupport::RunProcess(strCmdLine, kCrashBoundMs);
    SetEnvironmentVariableW(L"VELTA_CALLLOG", nullptr);
    return result;
}

// Gives "(none)" when the key or the value cannot be read, so a missing mark shows up as a
// readable mismatch. The buffer size counts characters, including the terminating null.
std::string RealCrashValue()
{
    CRegKey key;
    wchar_t szValue[16] = {};
    ULONG nChars = 16;
    if (key.Open(HKEY_CURRENT_USER, L"Software\\Velta", KEY_READ) != ERROR_SUCCESS ||
        key.QueryStringValue(L"realcrash", szValue, &nChars) != ERROR_SUCCESS)
        return "(none)";
    return logtest::Utf8(szValue);
}

// An absent folder gives an empty list, just as an empty one does. The order is whatever the file
// system returns, so callers that expect several names should sort them.
std::vector<std::string> FileNames(const std::wstring& strFolder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW data = {};
    HANDLE hFind = FindFirstFileW((strFolder + L"\\*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(logtest::Utf8(name.c_str()));
    } while (FindNextFileW(hFind, &data));
    FindClose(hFind);
    return names;
}

TEST(CrashReportTest, ExceptionNamesAndText)
{
    // The last code has no name of its own in the reporter and falls back to EXCEPTION_UNKNOWN.
    struct Case {
        DWORD code;
        const char* name;
    } cases[] = {{0xC0000005, "EXCEPTION_ACCESS_VIOLATION"},
                 {0xC0000091, "EXCEPTION_FLT_OVERFLOW "},
                 {0x80000003, "EXCEPTION_BREAKPOINT"},
                 {0xC00000FD, "EXCEPTION_STACK_OVERFLOW"},
                 {0xE06D7363, "EXCEPTION_UNKNOWN"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.name, logtest::Utf8(CCrashReport::GetExceptionName(c.code))) << std::hex << c.code;

    EXCEPTION_RECORD record = {};
    record.ExceptionCode = 0xC0000094;
    record.ExceptionAddress = reinterpret_cast<PVOID>(0x1234abcd);
    wchar_t szText[CCrashReport::kTextChars] = {};
    CCrashReport::Instance().GetExceptionText(&record, szText);
    std::string text = logtest::Utf8(szText);
    // The code is printed as eight lower-case hex digits and the address without a prefix. The
    // module line depends on where the address falls, so only its label, at the very start, is
    // checked.
    EXPECT_NE(std::string::npos, text.find("\nCode=c0000094\nDescription=EXCEPTION_INT_DIVIDE_BY_ZERO\nAdddress=1234abcd"))
        << text;
    EXPECT_EQ(0u, text.find("Module=")) << text;
}

TEST(CrashReportTest, NoHandlerWhenTheSettingSaysSo)
{
    TempFolder temp;
    HANDLE hFile = CreateFileW((temp / L"velta.ini").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const char ini[] = "[Velta]\r\nCrashReport=0\r\n";
    DWORD dwWritten = 0;
    // One byte less than the array, to keep the string's terminating null out of the file.
    WriteFile(hFile, ini, sizeof(ini) - 1, &dwWritten, nullptr);
    CloseHandle(hFile);
    InstallCrashHandler(temp.Path().c_str());
    // Installing would create the dump folder, so its absence shows that the handler was left out.
    EXPECT_FALSE(ATLPath::FileExists((temp / L"dump").c_str()));
}

// The crash: the test runs a copy of itself that installs the handler and writes through a null
// pointer. Files older than three days in the dump folder go at installation, the rest stays.
TEST(CrashReportTest, AnUnhandledFaultWritesADumpMarksTheCrashAndEndsWithOne)
{
    testsupport::UserKeyOverride user;
    TempFolder temp;
    std::wstring strConfig = temp / L"Cfg";  // no trailing backslash
    std::wstring strDump = strConfig + L"\\dump";
    CreateDirectoryW(strConfig.c_str(), nullptr);
    CreateDirectoryW(strDump.c_str(), nullptr);
    CreateDirectoryW((strDump + L"\\old folder").c_str(), nullptr);
    // The copy's clock runs three days and a minute ahead: these are old by then.
    CreateEmptyFile(strDump + L"\\old.dmp");
    CreateEmptyFile(strDump + L"\\old.txt");

    testsupport::ProcessResult result = RunCrashingCopy(temp, strConfig, user);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(static_cast<DWORD>(CCrashReport::kExitCode), result.exitCode) << result.output;

    // The dump's name contains the time of the crash and cannot be known beforehand; it is found
    // by its first 20 characters, the length of "crashreport_test.exe".
    std::vector<std::string> names = FileNames(strDump);
    std::string dump;
    for (const std::string& name : names) {
        if (name.compare(0, 20, "crashreport_test.exe") == 0)
            dump = name;
    }
    ASSERT_FALSE(dump.empty());
    // crashreport_test.exe_YYYY-MM-DD-hh-mm-ss.dmp
    EXPECT_EQ(std::string("crashreport_test.exe_2000-00-00-00-00-00.dmp").size(), dump.size()) << dump;
    EXPECT_EQ(".dmp", dump.substr(dump.size() - 4));
    std::wstring strDumpPath = strDump + L"\\" + std::wstring(dump.begin(), dump.end());
    // A minidump file starts with the signature "MDMP", so this tells a written dump from an empty
    // file.
    EXPECT_EQ("MDMP", testsupport::ReadFileBytes(strDumpPath).substr(0, 4));
    std::sort(names.begin(), names.end());
    // Both old files are gone whatever their extension, while the folder stays although it is just
    // as old. Sorted, the dump comes first because "c" precedes "o".
    EXPECT_EQ((std::vector<std::string>{dump, "old folder"}), names);

    EXPECT_EQ("1", RealCrashValue());
    // The engine library beside the program was asked to show its crash report.
    EXPECT_NE(std::string::npos, testsupport::ReadFileBytes(temp / L"calls.log").find("ShowCrashReport"));
}

// Without a dump writer there is no dump and no crash report of the engine; the crash is still
// marked and the process still ends with 1.
TEST(CrashReportTest, WithoutTheDumpWriterTheEngineIsNotAskedForItsReport)
{
    WCHAR szSystem[MAX_PATH] = {};
    GetSystemDirectoryW(szSystem, MAX_PATH);
    // Two ways to have no dump writer: the library cannot be loaded, or it loads but lacks the
    // function.
    const struct {
        const char* name;
        std::wstring library;
    } cases[] = {
        {"no library", L"C:\\no such folder\\dbghelp.dll"},
        {"a library without the export", std::wstring(szSystem) + L"\\version.dll"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh user key and folder for each case, so the crash mark of the first cannot satisfy
        // the check of the second.
        testsupport::UserKeyOverride user;
        TempFolder temp;
        std::wstring strConfig = temp / L"Cfg";
        CreateDirectoryW(strConfig.c_str(), nullptr);
        testsupport::ProcessResult result = RunCrashingCopy(temp, strConfig, user, c.library);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(static_cast<DWORD>(CCrashReport::kExitCode), result.exitCode) << result.output;
        EXPECT_TRUE(FileNames(strConfig + L"\\dump").empty());
        EXPECT_EQ("", testsupport::ReadFileBytes(temp / L"calls.log"));
        EXPECT_EQ("1", RealCrashValue());
    }
}

TEST(CrashReportTest, DumpsOlderThanThreeDaysGo)
{
    TempFolder temp;
    CCrashReport::Instance().Install(GetModuleHandleW(nullptr), L"velta.exe", 0, temp.Path().c_str(), nullptr);
    // Takes the handler just installed out of the test process again, so that a later fault in the
    // tests is not handled as a crash of the program.
    SetUnhandledExceptionFilter(nullptr);
    std::wstring strDump = temp / L"dump";
    EXPECT_EQ(logtest::Utf8(strDump.c_str()), logtest::Utf8(CCrashReport::Instance().GetDumpFolder().GetString()));
    // Creation times cannot be set everywhere: the clock moves instead.
    CreateEmptyFile(strDump + L"\\a.dmp");
    CreateDirectoryW((strDump + L"\\folder").c_str(), nullptr);
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExW((strDump + L"\\a.dmp").c_str(), GetFileExInfoStandard, &data);
    // One second below the age limit keeps the file, and one second above it deletes the file. The
    // folder survives both calls.
    CCrashReport::Instance().DeleteOldDumps(Plus(data.ftCreationTime, CCrashReport::kDumpMaxAgeSeconds - 1));
    EXPECT_EQ((std::vector<std::string>{"a.dmp", "folder"}), FileNames(strDump));
    CCrashReport::Instance().DeleteOldDumps(Plus(data.ftCreationTime, CCrashReport::kDumpMaxAgeSeconds + 1));
    EXPECT_EQ((std::vector<std::string>{"folder"}), FileNames(strDump));
}

// Arguments after the switch: configuration folder, user key and, optionally, the dump library.
// The results 2 for bad arguments and 3 for a fault that did not end the process differ from the
// handler's exit code of 1, so the parent can tell them apart.
int CrashChild(int argc, wchar_t** argv)
{
    if (argc < 4 || !testsupport::RedirectUserKey(argv[3]))
        return 2;
    // Has to come before Install, which already deletes old dumps by this clock. The extra 60
    // seconds put files made just before the start safely past the limit.
    CCrashReport::Instance().SetClock([](FILETIME* pftNow) {
        GetSystemTimeAsFileTime(pftNow);
        *pftNow = Plus(*pftNow, CCrashReport::kDumpMaxAgeSeconds + 60);
    });
    CCrashReport::Instance().Install(GetModuleHandleW(nullptr), L"velta.exe", 0, argv[2], nullptr);
    // Early enough after Install, since the library is needed only when the crash is handled.
    if (argc > 4)
        CCrashReport::Instance().SetDumpLibrary(argv[4]);
    // Volatile makes the store a real access that the optimizer may not drop as useless.
    volatile int* pNull = nullptr;
    *pNull = 1;
    return 3;
}

}  // namespace

// One program plays both parts: with the crash switch it becomes the child, otherwise it runs the
// tests.
int main(int argc, char** argv)
{
    return logtest::RunTestsOrChild(argc, argv, kCrashSwitch, CrashChild);
}
