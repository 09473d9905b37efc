// Shared pieces of the runtime libraries' tests: a clock that the test sets, the lines of a log
// file, the process's writer pointed at a temp folder, and an entry point that can also act as a
// child process of a test.
#pragma once

#include "errorcheck/logfile.h"
#include "support/testsupport.h"

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

namespace logtest {

// 16 July 2012, 10:05:03, unless the test moves it.
struct FakeClock {
    SYSTEMTIME local = {2012, 7, 1, 16, 10, 5, 3, 0};
    FILETIME now = {};
    DWORD tick = 0;
    // Every thread that logs adds to it: the writer waits before it takes its lock. Read it once
    // they are done.
    std::vector<DWORD> sleeps;
    std::mutex sleepsLock;

    CLogFile::Clock Make()
    {
        CLogFile::Clock clock;
        clock.sleep = [this](DWORD ms) {
            std::lock_guard<std::mutex> lock(sleepsLock);
            sleeps.push_back(ms);
        };
        clock.localTime = [this](SYSTEMTIME* out) { *out = local; };
        clock.now = [this](FILETIME* out) { *out = now; };
        clock.tickCount = [this] { return tick; };
        return clock;
    }
};

// One log line taken apart at its " \t" separators.
struct LogLine {
    std::string stamp, letter, module, ids, text, where;
};

// The file's lines without their "\r\n"; a file whose last line lacks it yields that line as "<cut>".
std::vector<std::string> ReadLines(const std::wstring& path);
LogLine Parse(const std::string& line);

// Bytes of the ANSI code page as UTF-16 (the test locale's code page is 932).
std::wstring FromAnsi(const std::string& bytes);
// UTF-16 as UTF-8, for readable comparisons in test messages.
std::string Utf8(const wchar_t* text);

// The body of a test program's main: with childSwitch as its first argument the program runs
// child(argc, argv) on its wide arguments instead of the tests.
int RunTestsOrChild(int argc, char** argv, const wchar_t* childSwitch, int (*child)(int, wchar_t**));

// Points the process's writer at a temp folder, at the trace level and with a fake clock, for the
// life of the object; the system clock is back afterwards.
class CapturedLog {
public:
    CapturedLog();
    ~CapturedLog();
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    FakeClock& Clock() { return m_clock; }
    std::vector<LogLine> Lines() const;
    std::vector<std::string> Texts() const;  // the text fields only
    // The texts of the calling thread's lines only (other threads, such as a test's pipe server,
    // log at moments the test does not control).
    std::vector<std::string> ThreadTexts() const;
    bool Contains(const std::string& text) const;

private:
    testsupport::TempFolder m_temp;
    FakeClock m_clock;
};

}  // namespace logtest
