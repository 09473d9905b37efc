// velta.exe as a whole process under Wine: started with the engine stand-in's default scenario,
// it logs in, polls its way through indexing and syncing to the idle state, and a second start
// with "-exit" ends it in order.
#include "appcoretest.h"
#include "outside/velta/veltastandin.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

constexpr DWORD kBoundMs = 90000;  // a bound for what must happen, never a measure

bool FileHas(const std::wstring& strPath, const std::string& text)
{
    std::ifstream file(strPath.c_str(), std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return content.find(text) != std::string::npos;
}

TEST(VeltaProcessTest, ReachesTheIdleStateAndEndsOnExit)
{
    testsupport::TempFolder temp;
    std::wstring strBin = temp / L"bin\\";
    std::wstring strBuilt = testsupport::BinDir() + L"..\\";
    ASSERT_TRUE(CreateDirectoryW(strBin.c_str(), nullptr));
    for (const wchar_t* szName : {L"velta.exe", L"velta.dll", L"zornatool.dll"})
        ASSERT_TRUE(CopyFileW((strBuilt + szName).c_str(), (strBin + szName).c_str(), FALSE)) << appcoretest::Utf8(szName);
    CopyFileW((testsupport::BinDir() + L"veltashellext.dll").c_str(), (strBin + L"veltashellext.dll").c_str(), FALSE);
    std::wstring strCalls = temp / L"calls.log";
    SetEnvironmentVariableW(L"VELTA_SCENARIO", (testsupport::BinDir() + L"default_scenario.json").c_str());
    SetEnvironmentVariableW(L"VELTA_CALLLOG", strCalls.c_str());

    std::wstring strCommand = L"\"" + strBin + L"velta.exe\" -d \"" + (temp / L"cfg") + L"\"";
    std::vector<wchar_t> line(strCommand.begin(), strCommand.end());
    line.push_back(L'\0');
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hThread);

    // Logged in, synchronised, idle: the engine's log shows the polls.
    bool bIdle = false;
    for (DWORD dwStart = GetTickCount(); !bIdle && GetTickCount() - dwStart < kBoundMs;) {
        if (WaitForSingleObject(pi.hProcess, 200) == WAIT_OBJECT_0)
            break;
        bIdle = FileHas(strCalls, "ZNST_Idle");
    }
    EXPECT_TRUE(bIdle);
    EXPECT_TRUE(FileHas(strCalls, "TryLogin"));

    testsupport::ProcessResult exitRun = testsupport::RunProcess(L"\"" + strBin + L"velta.exe\" -exit", kBoundMs);
    EXPECT_TRUE(exitRun.finished);
    DWORD dwCode = 0xFFFFFFFF;
    if (WaitForSingleObject(pi.hProcess, kBoundMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &dwCode);
    else
        TerminateProcess(pi.hProcess, 99);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(0u, dwCode);
    EXPECT_TRUE(FileHas(strCalls, "UnInitZorna"));
    SetEnvironmentVariableW(L"VELTA_SCENARIO", nullptr);
    SetEnvironmentVariableW(L"VELTA_CALLLOG", nullptr);
}

}  // namespace
