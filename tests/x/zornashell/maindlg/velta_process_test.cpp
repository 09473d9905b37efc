// velta.exe as a whole process under Wine: started with the engine stand-in's default scenario,
// it logs in, polls its way through indexing and syncing to the idle state, and a second start
// with "-exit" ends it in order; a failed task shows the error report. The program's instance is
// one per machine, so these tests run one at a time.
#include "appcoretest.h"
#include "outside/velta/veltastandin.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr DWORD kBoundMs = 90000;  // a bound for what must happen, never a measure

std::string ReadAll(const std::wstring& strPath)
{
    std::ifstream file(strPath.c_str(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool FileHas(const std::wstring& strPath, const std::string& text)
{
    return ReadAll(strPath).find(text) != std::string::npos;
}

struct WindowSearch {
    DWORD dwProcessId;
    const std::wstring* pTitle;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectTitled(HWND hWnd, LPARAM lParam)
{
    WindowSearch* pSearch = reinterpret_cast<WindowSearch*>(lParam);
    DWORD dwProcessId = 0;
    GetWindowThreadProcessId(hWnd, &dwProcessId);
    WCHAR szTitle[128] = {};
    GetWindowTextW(hWnd, szTitle, 128);
    if (dwProcessId == pSearch->dwProcessId && *pSearch->pTitle == szTitle)
        pSearch->found.push_back(hWnd);
    return TRUE;
}

class VeltaProcessTest : public ::testing::Test {
protected:
    ~VeltaProcessTest() override
    {
        if (m_pi.hProcess) {
            TerminateProcess(m_pi.hProcess, 99);
            CloseHandle(m_pi.hProcess);
        }
        SetEnvironmentVariableW(L"VELTA_SCENARIO", nullptr);
        SetEnvironmentVariableW(L"VELTA_CALLLOG", nullptr);
    }

    // velta.exe from a folder of its own, with the engine stand-in playing the scenario file.
    void Launch(const std::wstring& strScenario)
    {
        m_strBin = m_temp / L"bin\\";
        std::wstring strBuilt = testsupport::BinDir() + L"..\\";
        ASSERT_TRUE(CreateDirectoryW(m_strBin.c_str(), nullptr));
        for (const wchar_t* szName : {L"velta.exe", L"velta.dll", L"zornatool.dll"})
            ASSERT_TRUE(CopyFileW((strBuilt + szName).c_str(), (m_strBin + szName).c_str(), FALSE))
                << appcoretest::Utf8(szName);
        CopyFileW((testsupport::BinDir() + L"veltashellext.dll").c_str(), (m_strBin + L"veltashellext.dll").c_str(), FALSE);
        m_strCalls = m_temp / L"calls.log";
        SetEnvironmentVariableW(L"VELTA_SCENARIO", strScenario.c_str());
        SetEnvironmentVariableW(L"VELTA_CALLLOG", m_strCalls.c_str());

        std::wstring strCommand = L"\"" + m_strBin + L"velta.exe\" -d \"" + (m_temp / L"cfg") + L"\"";
        std::vector<wchar_t> line(strCommand.begin(), strCommand.end());
        line.push_back(L'\0');
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &m_pi));
        CloseHandle(m_pi.hThread);
    }

    // Waits until the condition holds or the program ends; the condition's last answer.
    template <class Condition>
    bool WaitFor(Condition condition)
    {
        for (DWORD dwStart = GetTickCount(); GetTickCount() - dwStart < kBoundMs;) {
            if (condition())
                return true;
            if (WaitForSingleObject(m_pi.hProcess, 200) == WAIT_OBJECT_0)
                break;
        }
        return condition();
    }

    // "-exit" from a second start; the first one's exit code.
    DWORD Exit()
    {
        testsupport::ProcessResult exitRun = testsupport::RunProcess(L"\"" + m_strBin + L"velta.exe\" -exit", kBoundMs);
        EXPECT_TRUE(exitRun.finished);
        DWORD dwCode = 0xFFFFFFFF;
        if (WaitForSingleObject(m_pi.hProcess, kBoundMs) == WAIT_OBJECT_0)
            GetExitCodeProcess(m_pi.hProcess, &dwCode);
        else
            TerminateProcess(m_pi.hProcess, 99);
        CloseHandle(m_pi.hProcess);
        m_pi.hProcess = nullptr;
        return dwCode;
    }

    // Every line the program logged (its log files under the configuration folder).
    std::string ProgramLog() const
    {
        std::string text;
        WIN32_FIND_DATAW data = {};
        const std::wstring strFolder = m_temp / L"cfg\\log\\";
        HANDLE hFind = FindFirstFileW((strFolder + L"*.log").c_str(), &data);
        if (hFind == INVALID_HANDLE_VALUE)
            return text;
        do {
            text += ReadAll(strFolder + data.cFileName);
        } while (FindNextFileW(hFind, &data));
        FindClose(hFind);
        return text;
    }

    // The program's top-level windows with the caption.
    std::vector<HWND> WindowsTitled(const std::wstring& strTitle) const
    {
        WindowSearch search = {m_pi.dwProcessId, &strTitle, {}};
        EnumWindows(&CollectTitled, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    // The first main window of the program (its class and title are the program's own).
    HWND MainWindow() const
    {
        const std::vector<HWND> found = WindowsTitled(L"Brenmoor_Zorna_Mainwnd");
        return found.empty() ? nullptr : found[0];
    }

    testsupport::TempFolder m_temp;
    std::wstring m_strBin;
    std::wstring m_strCalls;
    PROCESS_INFORMATION m_pi = {};
};

TEST_F(VeltaProcessTest, ReachesTheIdleStateAndEndsOnExit)
{
    Launch(testsupport::BinDir() + L"default_scenario.json");
    // Logged in, synchronised, idle: the engine's log shows the polls.
    EXPECT_TRUE(WaitFor([this] { return FileHas(m_strCalls, "ZNST_Idle"); }));
    EXPECT_TRUE(FileHas(m_strCalls, "TryLogin"));
    EXPECT_EQ(0u, Exit());
    EXPECT_TRUE(FileHas(m_strCalls, "UnInitZorna"));
}

// A failed task opens the error report with a line per failed file; a failure that follows while
// it is open leaves that window as it is.
TEST_F(VeltaProcessTest, AFailedTaskShowsTheErrorReportOnce)
{
    const std::wstring strScenario = m_temp / L"failed.json";
    std::ofstream(strScenario.c_str(), std::ios::binary) << R"({
        "init": {"hr": "S_OK"}, "update": {"hr": "S_OK"}, "tryLogin": {"hr": "S_OK", "login": true},
        "account": {"userName": "demo@example.com", "userId": "10001", "token": "demo-token", "key": "demo-key",
                    "bindPath": "C:\\Tessaly"},
        "timeline": [
            {"type": "ZNST_Initialize", "polls": 2},
            {"type": "ZNST_TaskFailed", "polls": 4, "failed": {"count": 2, "files": [
                {"name": "report.docx", "reason": "アクセスが拒否されました"}, {"name": "photo.jpg", "reason": "r2"}]}},
            {"type": "ZNST_Idle", "polls": 2},
            {"type": "ZNST_TaskFailed", "failed": {"count": 1, "files": [{"name": "notes.txt", "reason": "r3"}]}}
        ]})";
    Launch(strScenario);
    const std::wstring strTitle = L"Tessalyエラーレポート";
    // Shown once its text is in (the window exists a moment before).
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<HWND> reports = WindowsTitled(strTitle);
        return reports.size() == 1 && IsWindowVisible(reports[0]);
    }));
    const HWND hReport = WindowsTitled(strTitle)[0];
    auto reportText = [hReport] {
        WCHAR szText[512] = {};
        DWORD_PTR dwResult = 0;
        SendMessageTimeoutW(GetDlgItem(hReport, 1260), WM_GETTEXT, 512, reinterpret_cast<LPARAM>(szText),
                            SMTO_ABORTIFHUNG, kBoundMs, &dwResult);
        return std::wstring(szText);
    };
    EXPECT_EQ(L"report.docx: アクセスが拒否されました\r\nphoto.jpg: r2\r\n", reportText());

    // The second failure, polled a few times.
    EXPECT_TRUE(WaitFor([this] {
        const std::string log = ReadAll(m_strCalls);
        const size_t nIdle = log.rfind("ZNST_Idle");
        size_t nFailed = 0;
        for (size_t at = log.find("ZNST_TaskFailed", nIdle); nIdle != std::string::npos && at != std::string::npos;
             at = log.find("ZNST_TaskFailed", at + 1))
            ++nFailed;
        return nFailed >= 3;
    }));
    EXPECT_EQ(std::vector<HWND>({hReport}), WindowsTitled(strTitle));
    EXPECT_EQ(L"report.docx: アクセスが拒否されました\r\nphoto.jpg: r2\r\n", reportText());
    EXPECT_EQ(0u, Exit());
}

// The way out while a thread of the program is inside the engine, which holds the call until the
// test lets it go (or 30 s have passed): the award check on the pool, and the space figures that
// the program's workers ask for. Closing the main window and "-exit" both end the
// program by itself, well before the engine lets go; its log has the exit's own lines and names
// what it left (a second start that ends it after its grace leaves neither).
struct HeldExit {
    const char* szName;
    const char* szHeld;     // the call the engine holds
    bool bAwardNotice;      // the engine has an award notice to check
    bool bSwitch;           // "-exit" from a second start; else the main window is closed
};

void PrintTo(const HeldExit& held, std::ostream* os) { *os << held.szName; }

class VeltaHeldExitTest : public VeltaProcessTest, public ::testing::WithParamInterface<HeldExit> {};

TEST_P(VeltaHeldExitTest, EndsWithinItsBoundAndLogsWhatItLeft)
{
    // What a user waits at most is about 10 s (two stages of 5 s); on a loaded machine the whole
    // exit has taken 14-15 s here. The bound only has to tell an exit that ended by itself from
    // one that waited for the engine, which lets go after 30 s.
    constexpr DWORD kExitBoundMs = 27000;
    const HeldExit& c = GetParam();
    Json::Value scenario;
    ASSERT_TRUE(Json::Reader().parse(ReadAll(testsupport::BinDir() + L"default_scenario.json"), scenario));
    const std::wstring strEvent = testsupport::UniqueName(L"TessalyTestHoldAtExit");
    HANDLE hRelease = CreateEventW(nullptr, TRUE, FALSE, strEvent.c_str());
    ASSERT_TRUE(hRelease);
    Json::Value& replies = scenario["replies"];
    if (c.bAwardNotice)
        replies["GetAwardNotice"]["value"] = "photo";
    Json::Value& held = replies[c.szHeld];
    held["holdEvent"] = appcoretest::Utf8(strEvent.c_str());
    held["hr"] = "S_OK";
    held["value"] = "1048576";
    const std::wstring strScenario = m_temp / L"held.json";
    std::ofstream(strScenario.c_str(), std::ios::binary) << Json::FastWriter().write(scenario);
    Launch(strScenario);
    const std::string strHeld = std::string(R"("kind":"held","name":")") + c.szHeld + "\"";
    ASSERT_TRUE(WaitFor([&] { return FileHas(m_strCalls, strHeld) && MainWindow() != nullptr; }));

    const DWORD dwStart = GetTickCount();
    DWORD dwCode = 0xFFFFFFFF;
    if (c.bSwitch) {
        dwCode = Exit();
    } else {
        PostMessageW(MainWindow(), WM_CLOSE, 0, 0);
        if (WaitForSingleObject(m_pi.hProcess, kBoundMs) == WAIT_OBJECT_0)
            GetExitCodeProcess(m_pi.hProcess, &dwCode);
    }
    const DWORD dwTook = GetTickCount() - dwStart;
    SetEvent(hRelease);
    CloseHandle(hRelease);
    EXPECT_EQ(0u, dwCode);
    EXPECT_LT(dwTook, kExitBoundMs);
    const std::string strLog = ProgramLog();
    EXPECT_NE(std::string::npos, strLog.find("CShellApp::ExitApp()"));
    EXPECT_NE(std::string::npos, strLog.find("is still inside a call: left"));
    EXPECT_NE(std::string::npos, strLog.find("the program ends with threads left inside calls"))
        << strLog.substr(strLog.size() > 3000 ? strLog.size() - 3000 : 0);
    printf("%s: the exit took %lu ms\n", c.szName, dwTook);
}

INSTANTIATE_TEST_SUITE_P(Held, VeltaHeldExitTest,
                         ::testing::Values(HeldExit{"AwardCheckClose", "CheckAwardNotice", true, false},
                                           HeldExit{"AwardCheckExitSwitch", "CheckAwardNotice", true, true},
                                           HeldExit{"SpaceQueryClose", "GetSpaceInfo", false, false},
                                           HeldExit{"SpaceQueryExitSwitch", "GetSpaceInfo", false, true}),
                         [](const ::testing::TestParamInfo<HeldExit>& info) { return std::string(info.param.szName); });

}  // namespace
