// Shared pieces of the application core's tests: a fixture with the registry, the log, the
// instance mutex and the pipe of its own, and another "instance" of the program to find and end.
#pragma once

#include "logtestsupport.h"
#include "neighbourlog.h"
#include "support/testsupport.h"

#include "rpc/ipc/ipc.h"

#include <atlbase.h>
#include <atlpath.h>
#include <atlstr.h>
#include <atltypes.h>
#include <atlwin.h>

#include <gtest/gtest.h>

#include <string>

namespace appcoretest {

inline std::string Utf8(const wchar_t* text)
{
    return logtest::Utf8(text ? text : L"");
}
inline std::string Utf8(const std::wstring& text)
{
    return Utf8(text.c_str());
}

// A registry value under HKEY_CURRENT_USER (the test's own): its text, its number, or "<missing>".
std::string RegText(const wchar_t* szKey, const wchar_t* szValue);
DWORD RegNumber(const wchar_t* szKey, const wchar_t* szValue, DWORD dwMissing = 0xFFFFFFFF);
bool RegHasValue(const wchar_t* szKey, const wchar_t* szValue);
void RegPutText(const wchar_t* szKey, const wchar_t* szValue, const wchar_t* szText);
void RegPutNumber(const wchar_t* szKey, const wchar_t* szValue, DWORD dwNumber);

void WriteTextFile(const std::wstring& strPath, const std::string& text);

// Starts the shell's link object once in this process (the shell then writes its folder values
// under HKEY_CURRENT_USER): called before HKEY_CURRENT_USER is redirected, so that the shell never
// fills the test's own key with the real folders.
void StartShell();

// TRUE when a line of the captured log contains the text (lines are in the ANSI code page: a
// character it lacks reads "?").
bool LogHas(const logtest::CapturedLog& log, const std::string& text);

// Everything a test of the application core changes is its own: HKEY_CURRENT_USER, the log, the
// instance mutex and pipe names, the neighbours' records.
class AppCoreTest : public ::testing::Test {
protected:
    AppCoreTest();
    ~AppCoreTest() override;

    testsupport::UserKeyOverride m_user;
    testsupport::TempFolder m_temp;
    logtest::CapturedLog m_log;
    std::wstring m_strMutexName;
    std::wstring m_strPipeName;
};

// Another process that passes for a running instance of the program: a copy of fakeinstance.exe
// under the file name the test gives, with the main window's title. Ended at destruction.
class FakeInstance {
public:
    enum Answer { kObey, kIgnore };
    static constexpr DWORD kObeyExitCode = 7;

    FakeInstance(const testsupport::TempFolder& folder, const std::wstring& strFileName, Answer answer);
    ~FakeInstance();
    FakeInstance(const FakeInstance&) = delete;
    FakeInstance& operator=(const FakeInstance&) = delete;

    static constexpr DWORD kStillRunning = 0xFFFFFFFF;
    static constexpr DWORD kEndBoundMs = 30000;  // a bound for what must happen, never a measure

    bool Started() const { return m_hProcess != nullptr; }
    DWORD Id() const { return m_dwProcessId; }
    bool Running() const { return EndedWith(0) == kStillRunning; }
    // Its exit code once it has ended, waiting up to dwMs; kStillRunning when it has not.
    DWORD EndedWith(DWORD dwMs = kEndBoundMs) const;

private:
    HANDLE m_hProcess = nullptr;
    DWORD m_dwProcessId = 0;
};

}  // namespace appcoretest
