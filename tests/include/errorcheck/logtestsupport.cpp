/*
 * Gives tests a log they can read back: CapturedLog points the process-wide writer at a temp
 * folder under a fake clock, and its queries read the file afresh on each call. ReadLines splits
 * the bytes into lines, Parse splits a line into fields, and the other queries filter what Lines
 * returns. The remaining functions convert text between encodings and let one executable act as
 * test runner or child process.
 */
#include "logtestsupport.h"

#include "errorcheck/logmutex.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cwchar>

namespace logtest {

namespace {
constexpr DWORD kCapturedMutexWaitMs = 30000;
}  // namespace

std::vector<std::string> ReadLines(const std::wstring& path)
{
    std::string bytes = testsupport::ReadFileBytes(path);
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos)
            break;
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    // Bytes after the last line break are an unfinished entry; the mark keeps it from passing as a
    // whole one.
    if (start < bytes.size())
        lines.push_back("<cut>" + bytes.substr(start));
    return lines;
}

LogLine Parse(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t end = line.find(" \t", start);
        fields.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    // Pads a short line with empty fields and drops those past the sixth, so the indexes below
    // stay in range.
    fields.resize(6);
    return {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
}

std::wstring FromAnsi(const std::string& bytes)
{
    if (bytes.empty())
        return std::wstring();
    int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(length, L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], length);
    return text;
}

std::string Utf8(const wchar_t* text)
{
    // With length -1 the count includes the terminating zero: "abc" gives 4 and so a string of 3.
    // Null gives an empty string.
    int bytes = text ? WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr) : 0;
    std::string out(bytes > 0 ? bytes - 1 : 0, '\0');
    if (bytes > 1)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], bytes, nullptr, nullptr);
    return out;
}

int RunTestsOrChild(int argc, char** argv, const wchar_t* childSwitch, int (*child)(int, wchar_t**))
{
    int wideCount = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &wideCount);
    // Checked before gMock sees the arguments, so the child gets its own untouched.
    if (wide && wideCount > 1 && wcscmp(wide[1], childSwitch) == 0) {
        int result = child(wideCount, wide);
        LocalFree(wide);
        return result;
    }
    LocalFree(wide);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}

CapturedLog::CapturedLog()
{
    // Tests read back every entry: none may be dropped because other test processes keep the
    // shared mutex busy on a loaded machine.
    SetLogMutexWait(kCapturedMutexWaitMs);
    CLogFile::Instance().SetClock(m_clock.Make());
    CLogFile::Instance().SetConfig(L"VeltaShell", (m_temp / L"velta.log").c_str(), LOG_LEVEL_TRACE, 0, 0);
}

CapturedLog::~CapturedLog()
{
    SetLogMutexWait(0);
    // The fake clock's functions point into m_clock, so they must be replaced before the members
    // are destroyed.
    CLogFile::Instance().SetClock(CLogFile::Clock::System());
}

std::vector<LogLine> CapturedLog::Lines() const
{
    std::vector<LogLine> parsed;
    // The name holds the fake clock's initial date, so that day's file is read even if a test
    // moves the clock.
    for (const std::string& line : ReadLines(m_temp / L"velta_2012_07_16.log"))
        parsed.push_back(Parse(line));
    return parsed;
}

std::vector<std::string> CapturedLog::Texts() const
{
    std::vector<std::string> texts;
    for (const LogLine& line : Lines())
        texts.push_back(line.text);
    return texts;
}

std::vector<std::string> CapturedLog::ThreadTexts() const
{
    char ids[32];
    // Must match the ids field exactly: process 1234 and thread 5678 give "000004d2:0000162e".
    snprintf(ids, sizeof ids, "%08lx:%08lx", GetCurrentProcessId(), GetCurrentThreadId());
    std::vector<std::string> texts;
    for (const LogLine& line : Lines()) {
        if (line.ids == ids)
            texts.push_back(line.text);
    }
    return texts;
}

bool CapturedLog::Contains(const std::string& text) const
{
    std::vector<std::string> texts = Texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace logtest
