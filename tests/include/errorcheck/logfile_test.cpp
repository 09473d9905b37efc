/*
 * Tests CLogFile, the writer that appends lines to a file named after a base path and the current
 * date. Most tests drive it with a FakeClock and a temporary folder, then read the file back and
 * compare its lines, so dates, waits and ages are under their control. Retention tests move the
 * clock relative to real file creation times. The last two tests start this program again as child
 * processes, which meet the parent at named events, to check how writers share the file and the
 * mutex.
 */
#include "errorcheck/logfile.h"
#include "errorcheck/logmutex.h"

#include "logtestsupport.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using logtest::FakeClock;
using logtest::Parse;
using logtest::ReadLines;
using testsupport::TempFolder;

namespace {

// Eight lower-case hex digits with leading zeros, the form in which a log line shows its process
// and thread ids.
std::string Hex8(DWORD value)
{
    char text[16];
    snprintf(text, sizeof text, "%08lx", value);
    return text;
}

// Computed during static initialization, on the thread that later runs main. It fits only entries
// written from that thread, as the fixture's tests do.
const std::string kIds = Hex8(GetCurrentProcessId()) + ":" + Hex8(GetCurrentThreadId());

class LogFileTest : public ::testing::Test {
protected:
    // The writer is built from the clock, so m_clock has to be declared before m_log. Destruction
    // runs the other way: the writer goes first, then the clock, then the folder.
    LogFileTest() : m_log(m_clock.Make()) {}

    std::wstring Base() const { return m_temp / L"velta.log"; }
    // The writer puts the date between the name and the extension: velta.log becomes
    // velta_2012_07_16.log.
    std::wstring Dated(const wchar_t* date) const { return m_temp / (std::wstring(L"velta_") + date + L".log"); }
    // With the default flags of 0 no old files are deleted, so retention cannot disturb the tests
    // that do not ask for it.
    void Configure(int level, DWORD flags = 0, int keepDays = 0)
    {
        m_log.SetConfig(L"VeltaShell", Base().c_str(), level, flags, keepDays);
    }
    // The fake clock starts on this date, so tests that leave it alone find their lines here.
    std::vector<std::string> Lines() const { return ReadLines(Dated(L"2012_07_16")); }

    TempFolder m_temp;
    FakeClock m_clock;
    CLogFile m_log;
};

TEST_F(LogFileTest, LineFormsAndLevelLetters)
{
    const struct {
        int writerLevel;
        std::vector<std::string> letters;  // of entries at levels 0 to 9 that are written
        bool withWhere;
    } cases[] = {
        {4, {"E", "N", "N", "N", "I"}, false},
        {9, {"E", "N", "N", "N", "I", "W", "N", "R", "N", "T"}, true},
        {5, {"E", "N", "N", "N", "I", "W"}, true},
    };
    for (const auto& c : cases) {
        // A new folder for each case, since otherwise the lines of the previous one would be
        // counted too.
        TempFolder temp;
        m_log.SetConfig(L"VeltaShell", (temp / L"velta.log").c_str(), c.writerLevel, 0, 0);
        for (int level = 0; level <= 9; ++level)
            m_log.Write(level, "d:\\src\\x\\zornashell\\maindlg.cpp", 40 + level, L"text");
        std::vector<std::string> lines = ReadLines(temp / L"velta_2012_07_16.log");
        ASSERT_EQ(c.letters.size(), lines.size()) << "writer level " << c.writerLevel;
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string expected = "2012/07/16 10:05:03 \t" + c.letters[i] + " \tVeltaShell \t" + kIds + " \ttext";
            if (c.withWhere)
                expected += " \tFL:maindlg.cpp(" + std::to_string(40 + i) + ")";
            EXPECT_EQ(expected, lines[i]) << "writer level " << c.writerLevel << ", entry " << i;
        }
    }
}

TEST_F(LogFileTest, SourceFileIsItsNameWithoutFolders)
{
    // Both kinds of slash end a folder, even mixed in one path. A null file name is allowed and
    // leaves the name empty while the line number stays.
    const struct {
        const char* file;
        const char* shown;
    } cases[] = {
        {"x/zornashell/startup.cpp", "startup.cpp"},
        {"d:\\src\\include\\rpc/paramstream.h", "paramstream.h"},
        {"d:\\src\\threadpool.cpp", "threadpool.cpp"},
        {"threadpool.cpp", "threadpool.cpp"},
        {nullptr, ""},
    };
    // Source positions appear only above writer level 4, so this test needs a higher one.
    Configure(9);
    for (const auto& c : cases)
        m_log.Write(LOG_LEVEL_TRACE, c.file, 7, L"x");
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(std::size(cases), lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(std::string("FL:") + cases[i].shown + "(7)", Parse(lines[i]).where);
}

TEST_F(LogFileTest, EveryEntryWaitsFirstButDroppedFormatsCostNothing)
{
    Configure(4);
    m_log.Write(LOG_LEVEL_TRACE, "f.cpp", 1, L"dropped after the wait");
    m_log.Format(LOG_LEVEL_TRACE, "f.cpp", 1, L"dropped before the wait %d", 1);
    m_log.Format(LOG_LEVEL_INFO, "f.cpp", 1, L"kept %d", 2);
    // Two waits for three calls: Write waits before it looks at the level, while Format checks the
    // level first and so skips both the wait and the formatting of a dropped entry.
    EXPECT_EQ(std::vector<DWORD>({3, 3}), m_clock.sleeps);
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("kept 2", Parse(lines[0]).text);
}

TEST_F(LogFileTest, FormatUsesWideStringsAndCutsAt1023Characters)
{
    Configure(4);
    std::wstring longText(2000, L'a');
    // In this format %s takes a wide string. The non-ASCII text goes through the code page and is
    // converted back for the comparison.
    m_log.Format(LOG_LEVEL_ERROR, "f.cpp", 1, L"%s|%x|%d'.%d'", L"\u540c\u671f", 0x80004005, 1, 5);
    // The 2000 characters exceed the text limit; the entry is shortened to kMaxTextChars rather
    // than dropped.
    m_log.Format(LOG_LEVEL_ERROR, "f.cpp", 1, L"%s", longText.c_str());
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(L"\u540c\u671f|80004005|1'.5'", logtest::FromAnsi(Parse(lines[0]).text));
    EXPECT_EQ(std::string(CLogFile::kMaxTextChars, 'a'), Parse(lines[1]).text);
}

TEST_F(LogFileTest, OverlongLineIsCutOnACharacterBoundaryAndKeepsItsLineBreak)
{
    Configure(9);
    // Every kanji is two bytes in code page 932; the odd prefix moves the cut into a character.
    for (const wchar_t* prefix : {L"", L"a"}) {
        std::wstring text = prefix + std::wstring(1000, L'\u540c');
        m_log.Write(LOG_LEVEL_ERROR, "f.cpp", 1, text.c_str());
    }
    m_log.Write(LOG_LEVEL_ERROR, "f.cpp", 2, L"next");
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(3u, lines.size());
    for (int i = 0; i < 2; ++i) {
        // The limit includes the two bytes of the line break, so at most kMaxLineBytes - 2 remain.
        // One byte fewer is right when the cut would otherwise fall between the two halves of a
        // kanji.
        EXPECT_GE(static_cast<size_t>(CLogFile::kMaxLineBytes - 2), lines[i].size());
        EXPECT_LE(static_cast<size_t>(CLogFile::kMaxLineBytes - 3), lines[i].size());
        // With MB_ERR_INVALID_CHARS the conversion returns 0 when the line ends in half a
        // character, so a positive count shows a clean cut.
        int valid = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, lines[i].data(),
                                        static_cast<int>(lines[i].size()), nullptr, 0);
        EXPECT_LT(0, valid) << "line " << i << " ends inside a character";
    }
    // If a shortened line had lost its break, this entry would be joined to it and there would be
    // fewer than three lines.
    EXPECT_EQ("next", Parse(lines[2]).text);
}

TEST_F(LogFileTest, CharactersTheCodePageLacksBecomeItsDefaultCharacter)
{
    Configure(4);
    m_log.Write(LOG_LEVEL_ERROR, "f.cpp", 1, L"a\u0e01b");  // a Thai letter: not in code page 932
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("a?b", Parse(lines[0]).text);
}

TEST_F(LogFileTest, FirstEntryAfterMidnightGoesToTheNewDatedFile)
{
    Configure(4);
    // SYSTEMTIME order: year, month, day of the week, day, then the time. The 1 is Monday and the
    // 16 is the date.
    m_clock.local = {2012, 7, 1, 16, 23, 59, 59, 999};
    m_log.Write(LOG_LEVEL_ERROR, "f.cpp", 1, L"before");
    m_clock.local = {2012, 7, 2, 17, 0, 0, 0, 0};
    m_log.Write(LOG_LEVEL_ERROR, "f.cpp", 1, L"after");
    std::vector<std::string> before = ReadLines(Dated(L"2012_07_16"));
    std::vector<std::string> after = ReadLines(Dated(L"2012_07_17"));
    ASSERT_EQ(1u, before.size());
    // The file follows the date of each entry, with no new configuration in between.
    ASSERT_EQ(1u, after.size());
    EXPECT_EQ("before", Parse(before[0]).text);
    EXPECT_EQ("2012/07/17 00:00:00", Parse(after[0]).stamp);
}

TEST_F(LogFileTest, NextEntryAfterANewBasePathGoesToThatPathSameDay)
{
    Configure(4);
    m_log.Write(LOG_LEVEL_ERROR, "f.cpp", 1, L"first");
    TempFolder other;
    // The date alone would not call for a new file here, so the changed base path has to. The new
    // name keeps its own extension, giving shell_2012_07_16.txt.
    m_log.SetConfig(nullptr, (other / L"shell.txt").c_str(), LOG_LEVEL_INFO, 0, 0);
    m_log.Write(LOG_LEVEL_ERROR, "f.cpp", 1, L"second");
    // The first file keeps its single line; the second entry did not go to both places.
    ASSERT_EQ(1u, Lines().size());
    std::vector<std::string> moved = ReadLines(other / L"shell_2012_07_16.txt");
    ASSERT_EQ(1u, moved.size());
    EXPECT_EQ("VeltaShell", Parse(moved[0]).module);  // a null module name keeps the old one
    EXPECT_EQ("second", Parse(moved[0]).text);
}

TEST(LogFileDefaults, ModuleIsTheProgramAndTheFileLiesBesideIt)
{
    FakeClock clock;
    clock.local = {1999, 1, 5, 2, 3, 4, 5, 0};  // a date no other test writes
    // SetConfig is left out on purpose, so module name, path and level are the writer's defaults.
    CLogFile log(clock.Make());
    log.Write(LOG_LEVEL_INFO, "f.cpp", 1, L"default");
    log.Write(LOG_LEVEL_WARNING, "f.cpp", 1, L"above the default level");
    std::wstring exe = testsupport::BinDir() + L"errorcheck_test.exe";
    std::wstring file = exe + L"_1999_01_02.log";
    std::vector<std::string> lines = ReadLines(file);
    // Deleted before the checks, because this file lies beside the program and not in a temporary
    // folder; a failing check would leave it behind for the next run to append to.
    DeleteFileW(file.c_str());
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("errorcheck_test.exe", Parse(lines[0]).module);
    EXPECT_EQ("default", Parse(lines[0]).text);
}

// Grows the file to the given size without writing its bytes.
void Extend(const std::wstring& path, LONGLONG size)
{
    // The file must exist already. Sharing only for reading makes the open fail if the writer
    // still holds a handle for writing, so this relies on the file being closed between entries.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD unused = 0;
    // A sparse file takes no disk space for the gap. The result is ignored because the size is set
    // either way.
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr);  // Wine: sparse anyway
    LARGE_INTEGER end;
    end.QuadPart = size;
    EXPECT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
    EXPECT_TRUE(SetEndOfFile(file));
    CloseHandle(file);
}

// A missing file gives -1, which is below any limit, so the size checks that use it fail instead
// of passing by accident.
LONGLONG SizeOf(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

TEST_F(LogFileTest, EveryHundredthEntryDeletesAFileLargerThanTheLimit)
{
    Configure(4);
    std::wstring file = Dated(L"2012_07_16");
    const LONGLONG limit = static_cast<LONGLONG>(CLogFile::kMaxFileBytes);
    m_log.Write(LOG_LEVEL_ERROR, "f.cpp", 1, L"1");
    Extend(file, limit + 1);
    // With the first entry this makes 99 written ones. The trace entry after the loop is dropped
    // by its level; if it counted, the file would be gone before the next check.
    for (int entry = 2; entry <= 99; ++entry)
        m_log.Write(LOG_LEVEL_ERROR, "f.cpp", 1, L"x");
    m_log.Write(LOG_LEVEL_TRACE, "f.cpp", 1, L"dropped by level: not counted");
    EXPECT_LT(limit, SizeOf(file));
    m_log.Write(LOG_LEVEL_ERROR, "f.cpp", 1, L"100");
    std::vector<std::string> lines = Lines();
    // The check comes before the write: the oversized file is deleted and the 100th entry becomes
    // the first line of a new one.
    ASSERT_EQ(1u, lines.size()) << "the 100th entry starts a new file";
    EXPECT_EQ("100", Parse(lines[0]).text);

    for (int entry = 101; entry <= 199; ++entry)
        m_log.Write(LOG_LEVEL_ERROR, "f.cpp", 1, L"x");
    // Only a file above the limit goes. At exactly the limit it stays, and the 200th entry then
    // pushes it over, which is why the size is larger afterwards.
    Extend(file, limit);
    m_log.Write(LOG_LEVEL_ERROR, "f.cpp", 1, L"200");
    EXPECT_LT(limit, SizeOf(file)) << "a file of exactly the limit is kept at the 200th entry";
}

// The log folder of one retention case: a log, files of other kinds and a sub-folder.
class RetentionFolder {
public:
    RetentionFolder()
    {
        // The cases count in whole seconds from one creation time: files created across a
        // second's turn are made again, in a new folder.
        const wchar_t* const names[] = {L"velta_2012_06_01.log", L"notes.txt", L"dump.dmp", L"sub\\inner.log"};
        // Ten attempts at most; should each of them cross a second, the last folder is used as it
        // is.
        for (int attempt = 0; attempt < 10; ++attempt) {
            m_folder = m_temp / (L"log" + std::to_wstring(attempt) + L"\\");
            CreateDirectoryW(m_folder.c_str(), nullptr);
            CreateDirectoryW((m_folder + L"sub").c_str(), nullptr);
            bool bOneSecond = true;
            for (const wchar_t* name : names) {
                // The sub-folder has to exist by now, since inner.log is created in it. CREATE_NEW
                // is enough because each attempt has its own folder.
                HANDLE file = CreateFileW((m_folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
                if (file != INVALID_HANDLE_VALUE)
                    CloseHandle(file);
                const ULARGE_INTEGER created = CreationTime(name);
                if (name == names[0])
                    m_created = created;
                // Dividing by the units per second drops the fraction, so this compares whole
                // seconds with those of the first file.
                bOneSecond = bOneSecond && created.QuadPart / kUnitsPerSecond == m_created.QuadPart / kUnitsPerSecond;
            }
            if (bOneSecond)
                break;
        }
    }

    // Creation times cannot be set everywhere (Wine keeps the real one), so the clock is moved
    // relative to the time the files were really created.
    void ConfigureAt(LONGLONG secondsAfterCreation, DWORD flags, int keepDays)
    {
        ULARGE_INTEGER now = m_created;
        now.QuadPart += secondsAfterCreation * kUnitsPerSecond;
        // Deletion happens inside SetConfig, so a writer that lives for this call is enough. It
        // writes no entry and adds no log of its own to the folder.
        FakeClock clock;
        clock.now.dwLowDateTime = now.LowPart;
        clock.now.dwHighDateTime = now.HighPart;
        CLogFile log(clock.Make());
        log.SetConfig(L"VeltaShell", (m_folder + L"velta.log").c_str(), 4, flags, keepDays);
    }
    bool Exists(const wchar_t* name) const
    {
        // Attributes can be read for folders as well as files, so this also answers for the
        // sub-folder.
        return GetFileAttributesW((m_folder + name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

private:
    static constexpr ULONGLONG kUnitsPerSecond = 10000000;

    // The structure starts zeroed, so a file that cannot be read counts as created at time 0.
    ULARGE_INTEGER CreationTime(const wchar_t* name) const
    {
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        GetFileAttributesExW((m_folder + name).c_str(), GetFileExInfoStandard, &data);
        ULARGE_INTEGER created = {};
        created.LowPart = data.ftCreationTime.dwLowDateTime;
        created.HighPart = data.ftCreationTime.dwHighDateTime;
        return created;
    }

    TempFolder m_temp;
    // Ends with a backslash, so file names are appended directly.
    std::wstring m_folder;
    // Creation time of the first file, from which ConfigureAt counts.
    ULARGE_INTEGER m_created = {};
};

TEST(LogRetention, FilesOlderThanTheRetentionAreDeletedAtConfiguration)
{
    const LONGLONG day = 86400;
    const struct {
        LONGLONG age;  // seconds between creation and configuration
        DWORD flags;
        int keepDays;
        bool deleted;
    } cases[] = {
        {29 * day, 0x10000001, 30, false},
        {30 * day, 1, 30, false},
        {31 * day, 0x10000001, 30, true},
        {31 * day, 0, 30, false},  // without flag bit 0 nothing is looked at
        {100000 * day, 1, CLogFile::kKeepForever, false},
        {100000 * day, 1, -7, false},  // any negative retention keeps everything
        {0, 1, 0, false},              // created in the current second
        {1, 1, 0, true},
    };
    for (const auto& c : cases) {
        RetentionFolder folder;
        folder.ConfigureAt(c.age, c.flags, c.keepDays);
        // Age alone decides; text files and dumps in the log folder go together with the logs.
        for (const wchar_t* name : {L"velta_2012_06_01.log", L"notes.txt", L"dump.dmp"})
            EXPECT_EQ(!c.deleted, folder.Exists(name)) << "age " << c.age << " s, keep " << c.keepDays << " days";
        EXPECT_TRUE(folder.Exists(L"sub")) << "sub-folders are left alone";
        EXPECT_TRUE(folder.Exists(L"sub\\inner.log"));
    }
}

// Two processes append to one file at once: every line arrives whole.
TEST(LogFileProcesses, TwoWritersNeverInterleaveLines)
{
    TempFolder temp;
    const int kLinesEach = 150;
    // Process id and tick count make the event names differ between runs on the same machine, so
    // that two runs do not signal each other.
    std::wstring tag = std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(GetTickCount());
    std::wstring goName = L"logchild_go_" + tag;
    // A manual-reset event, so a single SetEvent releases both children and a child that comes to
    // it late still passes.
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, goName.c_str());
    ASSERT_NE(nullptr, go);
    HANDLE ready[2];
    std::vector<std::thread> children;
    std::vector<testsupport::ProcessResult> results(2);
    for (int i = 0; i < 2; ++i) {
        std::wstring readyName = L"logchild_ready" + std::to_wstring(i) + L"_" + tag;
        ready[i] = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
        ASSERT_NE(nullptr, ready[i]);
        std::wstring command = L"\"" + testsupport::BinDir() + L"errorcheck_test.exe\" --log-child \"" +
                               (temp / L"velta.log") + L"\" " + (i ? L"B " : L"A ") +
                               std::to_wstring(kLinesEach) + L" " + readyName + L" " + goName;
        // Each thread waits for one child and fills its own element of results. The vector has its
        // final size already, so the reference stays valid; command and i change with each turn
        // and are copied.
        children.emplace_back([command, &results, i] { results[i] = testsupport::RunProcess(command, 60000); });
    }
    DWORD bothReady = WaitForMultipleObjects(2, ready, TRUE, 30000);
    // Signalled even when the children were not ready in time, so that they do not sit waiting for
    // it while the joins below wait for them.
    SetEvent(go);
    for (auto& child : children)
        child.join();
    CloseHandle(ready[0]);
    CloseHandle(ready[1]);
    CloseHandle(go);
    // Checked only after the joins and the closing of handles, because a fatal assertion returns
    // at once and a std::thread that is still joinable ends the process when destroyed.
    ASSERT_EQ(WAIT_OBJECT_0, bothReady);
    for (const auto& result : results)
        ASSERT_TRUE(result.finished && result.exitCode == 0) << result.output;

    std::vector<std::string> lines = ReadLines(temp / L"velta_2012_07_16.log");
    ASSERT_EQ(static_cast<size_t>(2 * kLinesEach), lines.size());
    int perWriter[2] = {};
    for (const std::string& line : lines) {
        logtest::LogLine parsed = Parse(line);
        ASSERT_TRUE(parsed.module == "A" || parsed.module == "B") << line;
        // Each writer fills its lines with 900 copies of its own letter, so a piece of the other's
        // line or a missing piece breaks the comparison.
        ASSERT_EQ(std::string(900, parsed.module[0]), parsed.text) << line;
        // The comparison serves as the index: 0 for A and 1 for B.
        ++perWriter[parsed.module == "B"];
    }
    EXPECT_EQ(kLinesEach, perWriter[0]);
    EXPECT_EQ(kLinesEach, perWriter[1]);
}

// Another process holds the writers' mutex and does not let go (hung, or held in a debugger): an
// entry waits a short while and is dropped, and the next one after the release is written.
TEST(LogFileProcesses, AStalledWriterElsewhereCostsAnEntryNotAHang)
{
    TempFolder temp;
    const std::wstring tag = std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(GetTickCount());
    const std::wstring mutexName = L"logchild_mutex_" + tag;
    const std::wstring heldName = L"logchild_held_" + tag;
    const std::wstring releaseName = L"logchild_release_" + tag;
    HANDLE held = CreateEventW(nullptr, TRUE, FALSE, heldName.c_str());
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str());
    ASSERT_TRUE(held && release);
    FakeClock clock;
    // The writer takes its mutex name when it is built, so the test's name is set just around the
    // construction and other writers keep the usual mutex.
    SetLogMutexName(mutexName.c_str());
    CLogFile log(clock.Make());
    SetLogMutexName(nullptr);
    log.SetConfig(L"VeltaShell", (temp / L"velta.log").c_str(), LOG_LEVEL_INFO, 0, 0);

    // The holder lets go by itself after 5 s, so a writer that waits for it fails here, not hangs.
    const std::wstring command = L"\"" + testsupport::BinDir() + L"errorcheck_test.exe\" --log-child hold " +
                                 mutexName + L" " + heldName + L" " + releaseName;
    testsupport::ProcessResult result;
    // The thread fills result, which may therefore be read only after the join.
    std::thread holder([&] { result = testsupport::RunProcess(command, 60000); });
    // The holder signals this event once it owns the mutex. Writing earlier could find the mutex
    // free and prove nothing.
    const DWORD heldWait = WaitForSingleObject(held, 30000);
    DWORD spent = 0;
    if (heldWait == WAIT_OBJECT_0) {
        const DWORD start = GetTickCount();
        log.Write(LOG_LEVEL_ERROR, "a.cpp", 1, L"while held");
        spent = GetTickCount() - start;
    }
    // Set in any case, so the holder does not sit out its full wait before the join returns.
    SetEvent(release);
    holder.join();
    log.Write(LOG_LEVEL_ERROR, "a.cpp", 2, L"after release");
    CloseHandle(held);
    CloseHandle(release);
    ASSERT_EQ(WAIT_OBJECT_0, heldWait) << result.output;
    ASSERT_TRUE(result.finished && result.exitCode == 0) << result.output;

    // Five times the writer's own limit leaves room for a slow machine.
    EXPECT_LT(spent, 5 * kLogMutexWaitMs);
    const std::vector<std::string> lines = ReadLines(temp / L"velta_2012_07_16.log");
    // A single line, the later one: the entry made while the mutex was held was dropped, not kept
    // for a later write.
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("after release", Parse(lines[0]).text);
}

}  // namespace

// Holds the mutex until told to let go (at most 5 s):
//   --log-child hold <mutex> <held event> <release event>
static int RunMutexHolder(wchar_t** argv)
{
    HANDLE mutex = CreateMutexW(nullptr, FALSE, argv[3]);  // the test's writer made it already
    HANDLE held = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[4]);
    HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, argv[5]);
    // The mutex was opened without asking for ownership, so it has to be acquired here before the
    // test is told that it is held.
    if (!mutex || !held || !release || WaitForSingleObject(mutex, 5000) != WAIT_OBJECT_0)
        return 3;
    SetEvent(held);
    // The result does not matter: after a signal or after 5 seconds the mutex is released just the
    // same.
    WaitForSingleObject(release, 5000);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    CloseHandle(held);
    CloseHandle(release);
    return 0;
}

// The child side of TwoWritersNeverInterleaveLines:
//   --log-child <base path> <module> <count> <ready event> <go event>
int RunLogChild(int argc, wchar_t** argv)
{
    // The argument count separates the two roles, 6 for the holder and 7 for a writer; a writer
    // whose base path is "hold" is therefore not mistaken for one. The exit codes 2, 3 and 4 mean
    // wrong arguments, a missing event and no start signal.
    if (argc == 6 && wcscmp(argv[2], L"hold") == 0)
        return RunMutexHolder(argv);
    if (argc != 7)
        return 2;
    FakeClock clock;
    CLogFile log(clock.Make());  // no wait between entries: as much contention as possible
    log.SetConfig(argv[3], argv[2], LOG_LEVEL_INFO, 0, 0);
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[5]);
    HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, argv[6]);
    if (!ready || !go)
        return 3;
    // Sent only after the writer is configured, so that both children have nothing left to do but
    // write when the start signal comes.
    SetEvent(ready);
    DWORD started = WaitForSingleObject(go, 30000);
    CloseHandle(ready);
    CloseHandle(go);
    if (started != WAIT_OBJECT_0)
        return 4;
    // The parent checks for exactly this: 900 copies of the first letter of the module name.
    std::wstring text(900, argv[3][0]);
    for (int i = _wtoi(argv[4]); i > 0; --i)
        log.Write(LOG_LEVEL_ERROR, "child.cpp", 1, text.c_str());
    return 0;
}

// With --log-child the program acts as one of the children above; otherwise it runs the tests.
int main(int argc, char** argv)
{
    return logtest::RunTestsOrChild(argc, argv, L"--log-child", RunLogChild);
}
