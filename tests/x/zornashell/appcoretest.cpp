/*
 * Gives the shell tests their common ground: helpers for registry values under HKEY_CURRENT_USER,
 * for files and for captured log lines, a fixture and a child process to act on. The fixture
 * points the process-wide mutex and pipe names at unique ones and resets the neighbours both
 * before and after a test. FakeInstance starts a copied program, waits until it reports ready,
 * lets a test ask how it ended and stops it on destruction.
 */
#include "appcoretest.h"

#include <shlobj.h>

#include <vector>

namespace appcoretest {

// "<missing>" stands for an absent key or value, but also for one that is not a string or does not
// fit into 4096 characters. RegHasValue tells whether a value exists at all.
std::string RegText(const wchar_t* szKey, const wchar_t* szValue)
{
    CRegKey key;
    if (key.Open(HKEY_CURRENT_USER, szKey, KEY_READ) != ERROR_SUCCESS)
        return "<missing>";
    std::vector<wchar_t> buffer(4096);
    ULONG nChars = static_cast<ULONG>(buffer.size());
    if (key.QueryStringValue(szValue, buffer.data(), &nChars) != ERROR_SUCCESS)
        return "<missing>";
    return Utf8(buffer.data());
}

// A value of another type also gives dwMissing, so pass a number that the test does not expect.
DWORD RegNumber(const wchar_t* szKey, const wchar_t* szValue, DWORD dwMissing)
{
    CRegKey key;
    DWORD dwValue = 0;
    if (key.Open(HKEY_CURRENT_USER, szKey, KEY_READ) != ERROR_SUCCESS ||
        key.QueryDWORDValue(szValue, dwValue) != ERROR_SUCCESS)
        return dwMissing;
    return dwValue;
}

bool RegHasValue(const wchar_t* szKey, const wchar_t* szValue)
{
    CRegKey key;
    DWORD dwType = 0;
    // With no data buffer the query checks existence alone, so a value of any type counts.
    return key.Open(HKEY_CURRENT_USER, szKey, KEY_READ) == ERROR_SUCCESS &&
           RegQueryValueExW(key, szValue, nullptr, &dwType, nullptr, nullptr) == ERROR_SUCCESS;
}

void RegPutText(const wchar_t* szKey, const wchar_t* szValue, const wchar_t* szText)
{
    CRegKey key;
    // A failed ASSERT leaves this helper but not the calling test, which carries on with the
    // failure recorded.
    ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, szKey));
    ASSERT_EQ(ERROR_SUCCESS, key.SetStringValue(szValue, szText));
}

void RegPutNumber(const wchar_t* szKey, const wchar_t* szValue, DWORD dwNumber)
{
    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, szKey));
    ASSERT_EQ(ERROR_SUCCESS, key.SetDWORDValue(szValue, dwNumber));
}

void WriteTextFile(const std::wstring& strPath, const std::string& text)
{
    HANDLE hFile = CreateFileW(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hFile);
    DWORD dwWritten = 0;
    WriteFile(hFile, text.data(), static_cast<DWORD>(text.size()), &dwWritten, nullptr);
    CloseHandle(hFile);
}

void StartShell()
{
    // The inner block releases the link object before CoUninitialize.
    CoInitialize(nullptr);
    {
        CComPtr<IShellLinkW> spLink;
        spLink.CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER);
    }
    CoUninitialize();
}

// The text has to lie within a single log line; a match across two lines is not found.
bool LogHas(const logtest::CapturedLog& log, const std::string& text)
{
    for (const std::string& line : log.Texts()) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

AppCoreTest::AppCoreTest()
    : m_strMutexName(testsupport::UniqueName(L"tessaly_test_mutex")),
      m_strPipeName(testsupport::UniqueName(L"tessaly_test_pipe"))
{
    // The members own these strings and outlive the test body. The destructor passes null before
    // they are destroyed.
    SetInstanceMutexName(m_strMutexName.c_str());
    SetSyncCenterPipeName(m_strPipeName.c_str());
    neighbours::Reset();
    neighbours::ClearBalloonContexts();
}

AppCoreTest::~AppCoreTest()
{
    SetInstanceMutexName(nullptr);
    SetSyncCenterPipeName(nullptr);
    neighbours::Reset();
    neighbours::ClearBalloonContexts();
}

// Any failure here leaves m_hProcess unset, which the destructor and EndedWith take to mean that
// there is no process.
FakeInstance::FakeInstance(const testsupport::TempFolder& folder, const std::wstring& strFileName, Answer answer)
{
    std::wstring strExe = folder / strFileName;
    if (!CopyFileW((testsupport::BinDir() + L"appcore_fakeinstance.exe").c_str(), strExe.c_str(), FALSE))
        return;
    std::wstring strEvent = testsupport::UniqueName(L"tessaly_test_ready");
    HANDLE hReady = CreateEventW(nullptr, TRUE, FALSE, strEvent.c_str());
    std::wstring strCommand = L"\"" + strExe + L"\" " + (answer == kObey ? L"obey " : L"ignore ") + strEvent;
    // CreateProcessW may write to its command line, so it gets a modifiable, terminated copy.
    std::vector<wchar_t> line(strCommand.begin(), strCommand.end());
    line.push_back(L'\0');
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        // Waiting on the process as well ends the wait at once if the child dies before it is
        // ready, instead of after 30 seconds. If both are signalled, the event counts, having the
        // lower index.
        HANDLE waits[] = {hReady, pi.hProcess};
        if (WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0) {
            m_hProcess = pi.hProcess;
            m_dwProcessId = pi.dwProcessId;
        } else {
            TerminateProcess(pi.hProcess, 1);
            CloseHandle(pi.hProcess);
        }
    }
    CloseHandle(hReady);
}

FakeInstance::~FakeInstance()
{
    if (!m_hProcess)
        return;
    if (WaitForSingleObject(m_hProcess, 0) != WAIT_OBJECT_0) {
        TerminateProcess(m_hProcess, 1);
        // TerminateProcess returns before the process is gone. Waiting lets go of the copied
        // program file before its folder is cleared.
        WaitForSingleObject(m_hProcess, 10000);
    }
    CloseHandle(m_hProcess);
}

// kStillRunning is the answer both when the time runs out and when no process was started.
DWORD FakeInstance::EndedWith(DWORD dwMs) const
{
    DWORD dwExitCode = kStillRunning;
    if (m_hProcess && WaitForSingleObject(m_hProcess, dwMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(m_hProcess, &dwExitCode);
    return dwExitCode;
}

}  // namespace appcoretest
