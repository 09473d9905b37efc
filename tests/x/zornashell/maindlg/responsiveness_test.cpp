// velta.exe as a whole process while it opens the windows that list the engine's data, each with
// 10,000 items: the tray program's main window must keep answering. One row of kLargeWindows per
// window: how the scenario holds its items, the door the user opens it by, how the test sees that
// its list has been filled. For each row the program starts on the engine stand-in's default
// scenario with the row's items, reaches the idle state, and the window is asked for; from then
// on this thread pings the main window as a user's tray would feel it (SendMessageTimeout WM_NULL,
// 100 ms, every 100 ms) until the list is filled and a few pings more have been answered (the list
// has painted in between).
//
// What is asserted: the program's main thread stood still for fewer than kMissBound pings in all.
// A program that fills the list row by row on its main thread freezes for tens of seconds at this
// size (hundreds of missed pings); a loaded machine misses some now and then. The longest gap
// between answered pings is printed beside the count, never asserted: it is a wall-clock figure.
#include "appcoretest.h"
#include "dlg/maindlg.h"
#include "dlg/mainwndmsg.h"
#include "support/largeaccount.h"

#include <commctrl.h>
#include <json/json.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kItems = 10000;
constexpr DWORD kStartBoundMs = 45000;  // start, log-in and first synchronisation: a bound, not a measure
constexpr DWORD kFillBoundMs = 45000;   // from the request to the filled list
constexpr DWORD kPingMs = 100;          // the ping's time-out and its period
constexpr int kAnsweredAfterFill = 5;   // pings answered after the fill: the list painted meanwhile
// 50 missed pings are 5 s of a main thread that does not answer, summed over the whole opening:
// room for a machine under load (with eight builds on eight cores, the reload of 10,000 recent
// records and their fill hold the main thread two to three seconds), and an eighth of what a fill
// row by row on the main thread misses at this size (over 400: it had not ended after 45 s).
constexpr int kMissBound = 50;

std::string ReadAll(const std::wstring& strPath)
{
    std::ifstream file(strPath.c_str(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

size_t CountOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The running program as the rows see it.
struct Program {
    DWORD dwProcessId = 0;
    HWND hMain = nullptr;
    std::wstring strCalls;  // the engine stand-in's call log

    // A shown top-level window of the program with the caption.
    HWND Window(const wchar_t* szTitle) const;
    size_t CallsOf(const char* szName) const
    {
        return CountOf(ReadAll(strCalls), std::string("\"name\":\"") + szName + "\"");
    }
};

struct TitleSearch {
    DWORD dwProcessId;
    const wchar_t* szTitle;
    HWND hFound;
};

BOOL CALLBACK FindTitled(HWND hWnd, LPARAM lParam)
{
    auto* pSearch = reinterpret_cast<TitleSearch*>(lParam);
    DWORD dwProcessId = 0;
    GetWindowThreadProcessId(hWnd, &dwProcessId);
    wchar_t szTitle[128] = {};
    GetWindowTextW(hWnd, szTitle, 128);
    if (dwProcessId != pSearch->dwProcessId || !IsWindowVisible(hWnd) || wcscmp(szTitle, pSearch->szTitle) != 0)
        return TRUE;
    pSearch->hFound = hWnd;
    return FALSE;
}

HWND Program::Window(const wchar_t* szTitle) const
{
    TitleSearch search = {dwProcessId, szTitle, nullptr};
    EnumWindows(&FindTitled, reinterpret_cast<LPARAM>(&search));
    return search.hFound;
}

// The text of a tree item of another process, read through a block of that process's memory.
std::wstring RemoteTreeItemText(DWORD dwProcessId, HWND hTree, HTREEITEM hItem)
{
    constexpr size_t kChars = 256;
    std::wstring strText;
    const HANDLE hProcess = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, dwProcessId);
    if (hProcess == nullptr)
        return strText;
    const SIZE_T cbBlock = sizeof(TVITEMW) + kChars * sizeof(wchar_t);
    auto* pBlock = static_cast<BYTE*>(VirtualAllocEx(hProcess, nullptr, cbBlock, MEM_COMMIT, PAGE_READWRITE));
    if (pBlock != nullptr) {
        TVITEMW item = {};
        item.mask = TVIF_TEXT;
        item.hItem = hItem;
        item.pszText = reinterpret_cast<wchar_t*>(pBlock + sizeof(TVITEMW));
        item.cchTextMax = static_cast<int>(kChars);
        wchar_t szText[kChars] = {};
        DWORD_PTR dwResult = 0;
        if (WriteProcessMemory(hProcess, pBlock, &item, sizeof(item), nullptr) &&
            SendMessageTimeoutW(hTree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(pBlock), SMTO_NORMAL, kPingMs,
                                &dwResult) &&
            dwResult != 0 && ReadProcessMemory(hProcess, item.pszText, szText, sizeof(szText) - sizeof(wchar_t), nullptr))
            strText = szText;
        VirtualFreeEx(hProcess, pBlock, 0, MEM_RELEASE);
    }
    CloseHandle(hProcess);
    return strText;
}

BOOL CALLBACK FindTree(HWND hCtrl, LPARAM lParam)
{
    wchar_t szClass[64] = {};
    GetClassNameW(hCtrl, szClass, 64);
    if (wcscmp(szClass, L"VeltaColumnTreeChild") != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(lParam) = hCtrl;
    return FALSE;
}

// The sync activity window's list of the page shown (each page's list has the id 511).
BOOL CALLBACK FindShownSyncList(HWND hCtrl, LPARAM lParam)
{
    if (GetDlgCtrlID(hCtrl) != 511 || !IsWindowVisible(hCtrl))
        return TRUE;
    *reinterpret_cast<HWND*>(lParam) = hCtrl;
    return FALSE;
}

// One window that lists the engine's data.
struct LargeWindow {
    const char* szName;
    const wchar_t* szTitle;
    // The scenario holds the window's nItems items.
    std::function<void(Json::Value& scenario, int nItems)> hold;
    // The user's door to the window.
    std::function<void(const Program& program)> open;
    // The window's list holds the items and the program has answered since it filled them. The
    // window is the program's shown window of the title (null until it appears); nCallsBefore the
    // count of the call named by szFillCall before the request.
    const char* szFillCall;
    std::function<bool(const Program& program, HWND hWnd, size_t nCallsBefore, int nItems)> filled;
};

void PostCommand(const Program& program, WORD wId)
{
    PostMessageW(program.hMain, WM_COMMAND, MAKEWPARAM(wId, 0), 0);
}

const wchar_t kSyncFile[] = L"C:\\Tessaly\\report.docx";

// The windows. Each row's test is named after szName.
const LargeWindow kLargeWindows[] = {
    // The sync activity window on its completed tab (the engine is idle): the engine's recent
    // records, one a file. Its first refresh reloads them off the window's thread, which then takes
    // all the rows in with one message: the shown list has its scroll bar from then on.
    {"SyncActivityCompleted", L"Tessaly同期詳細",
     [](Json::Value& scenario, int nItems) {
         Json::Value& recent = scenario["recent"] = Json::Value(Json::arrayValue);
         for (int i = 0; i < nItems; ++i) {
             char szName[32], szTime[32];
             std::snprintf(szName, sizeof(szName), "file%05d.txt", i);
             std::snprintf(szTime, sizeof(szTime), "now-%d", i);
             Json::Value record;
             record["name"] = szName;
             record["path"] = std::string("C:\\Tessaly\\large\\") + szName;
             record["action"] = "Upload";
             record["time"] = szTime;
             record["size"] = 1024 * (i % 4096 + 1);
             record["upload"] = 1;
             recent.append(record);
         }
     },
     [](const Program& program) { PostCommand(program, kCmdShowSyncList); },
     "GetRecentRecordCount",
     [](const Program&, HWND hWnd, size_t, int) {
         HWND hList = nullptr;
         if (hWnd != nullptr)
             EnumChildWindows(hWnd, &FindShownSyncList, reinterpret_cast<LPARAM>(&hList));
         return hList != nullptr && (GetWindowLongW(hList, GWL_STYLE) & WS_VSCROLL) != 0;
     }},
    // The previous versions of one file: the engine's answer to "sync now" asks the program to
    // open the dialog, whose list then holds the local file and every version.
    {"HistoryVersions", L"バージョン管理",
     [](Json::Value& scenario, int nItems) {
         Json::Value& list = scenario["replies"]["GetHistoryVersions"]["list"] = Json::Value(Json::arrayValue);
         for (int i = 0; i < nItems; ++i) {
             char szVersion[64];
             std::snprintf(szVersion, sizeof(szVersion), "report.docx|now-%dm|%d", i + 1, nItems - i);
             list.append(szVersion);
         }
         Json::Value call;
         call["call"] = "OpenHistoryVersDlg";
         call["args"].append("1003*C:\\Tessaly\\report.docx");
         scenario["replies"]["SnapshotSync"]["appCalls"].append(call);
     },
     [](const Program& program) { PostCommand(program, kCmdSyncNow); },
     "GetHistoryVersions",
     [](const Program&, HWND hWnd, size_t, int nItems) {
         const HWND hList = hWnd ? GetDlgItem(hWnd, 1262) : nullptr;
         DWORD_PTR dwCount = 0;
         return hList && SendMessageTimeoutW(hList, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, kPingMs, &dwCount) &&
                static_cast<int>(dwCount) == nItems + 1;
     }},
    // The choice of the folders to synchronise, which the engine asks the program to open in its
    // answer to "sync now": every top-level folder of the account with the folder inside it and
    // their totals. Filled when the tree holds them all and the last folder (the root before the
    // share box, the last root) shows its totals.
    {"SelectiveSync", L"同期するフォルダの選択",
     [](Json::Value& scenario, int nItems) {
         Json::Value replies;
         Json::CharReaderBuilder reader;
         std::string strErrors;
         std::istringstream in("{" + largeaccount::FolderReplies(nItems) + "}");
         if (Json::parseFromStream(reader, in, &replies, &strErrors))
             for (const std::string& name : replies.getMemberNames())
                 scenario["replies"][name] = replies[name];
         Json::Value call;
         call["call"] = "ShowSelectiveDlg";
         call["args"] = Json::Value(Json::arrayValue);
         scenario["replies"]["SnapshotSync"]["appCalls"].append(call);
     },
     [](const Program& program) { PostCommand(program, kCmdSyncNow); },
     "GetFolderInfoAsync",
     [](const Program& program, HWND hWnd, size_t, int nItems) {
         HWND hTree = nullptr;
         if (hWnd != nullptr)
             EnumChildWindows(hWnd, &FindTree, reinterpret_cast<LPARAM>(&hTree));
         DWORD_PTR dwCount = 0;
         if (hTree == nullptr ||
             !SendMessageTimeoutW(hTree, TVM_GETCOUNT, 0, 0, SMTO_NORMAL, kPingMs, &dwCount) ||
             static_cast<int>(dwCount) < 2 * nItems + 1)
             return false;
         auto next = [hTree](HTREEITEM hItem, WPARAM wWhich) {
             DWORD_PTR dwItem = 0;
             SendMessageTimeoutW(hTree, TVM_GETNEXTITEM, wWhich, reinterpret_cast<LPARAM>(hItem), SMTO_NORMAL,
                                 kPingMs, &dwItem);
             return reinterpret_cast<HTREEITEM>(dwItem);
         };
         HTREEITEM hLastRoot = next(nullptr, TVGN_LASTVISIBLE);
         for (HTREEITEM hParent; hLastRoot != nullptr && (hParent = next(hLastRoot, TVGN_PARENT)) != nullptr;)
             hLastRoot = hParent;
         const HTREEITEM hLast = hLastRoot ? next(hLastRoot, TVGN_PREVIOUS) : nullptr;
         const std::wstring strText = hLast ? RemoteTreeItemText(program.dwProcessId, hTree, hLast) : L"";
         const std::string strFolder = largeaccount::FolderName(nItems - 1);
         const std::wstring strName(strFolder.begin(), strFolder.end());
         return strText.rfind(strName + L"\t2\t2.00MB\t", 0) == 0;
     }},
};

class Responsiveness : public ::testing::TestWithParam<LargeWindow> {
protected:
    ~Responsiveness() override
    {
        if (m_pi.hProcess) {
            TerminateProcess(m_pi.hProcess, 99);
            WaitForSingleObject(m_pi.hProcess, 10000);
            CloseHandle(m_pi.hProcess);
        }
        SetEnvironmentVariableW(L"VELTA_SCENARIO", nullptr);
        SetEnvironmentVariableW(L"VELTA_CALLLOG", nullptr);
    }

    // velta.exe from a folder of its own on the default scenario with the row's items, until it
    // is idle.
    void Start(const LargeWindow& window)
    {
        Json::Value scenario;
        {
            std::ifstream in((testsupport::BinDir() + L"default_scenario.json").c_str(), std::ios::binary);
            Json::CharReaderBuilder reader;
            std::string strErrors;
            ASSERT_TRUE(Json::parseFromStream(reader, in, &scenario, &strErrors)) << strErrors;
        }
        window.hold(scenario, kItems);
        const std::wstring strScenario = m_temp / L"scenario.json";
        std::ofstream(strScenario.c_str(), std::ios::binary) << Json::FastWriter().write(scenario);

        const std::wstring strBin = m_temp / L"bin\\";
        const std::wstring strBuilt = testsupport::BinDir() + L"..\\";
        ASSERT_TRUE(CreateDirectoryW(strBin.c_str(), nullptr));
        for (const wchar_t* szName : {L"velta.exe", L"velta.dll", L"zornatool.dll"})
            ASSERT_TRUE(CopyFileW((strBuilt + szName).c_str(), (strBin + szName).c_str(), FALSE))
                << appcoretest::Utf8(szName);
        CopyFileW((testsupport::BinDir() + L"veltashellext.dll").c_str(), (strBin + L"veltashellext.dll").c_str(), FALSE);
        m_program.strCalls = m_temp / L"calls.log";
        SetEnvironmentVariableW(L"VELTA_SCENARIO", strScenario.c_str());
        SetEnvironmentVariableW(L"VELTA_CALLLOG", m_program.strCalls.c_str());
        std::wstring strCommand = L"\"" + strBin + L"velta.exe\" -d \"" + (m_temp / L"cfg") + L"\"";
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        ASSERT_TRUE(CreateProcessW(nullptr, &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &m_pi));
        CloseHandle(m_pi.hThread);
        m_program.dwProcessId = m_pi.dwProcessId;
        const DWORD dwStart = GetTickCount();
        while (GetTickCount() - dwStart < kStartBoundMs && WaitForSingleObject(m_pi.hProcess, 200) == WAIT_TIMEOUT) {
            m_program.hMain = nullptr;
            for (HWND hWnd = nullptr; (hWnd = FindWindowExW(nullptr, hWnd, nullptr, kMainWndTitle)) != nullptr;) {
                DWORD dwProcessId = 0;
                GetWindowThreadProcessId(hWnd, &dwProcessId);
                if (dwProcessId == m_pi.dwProcessId)
                    m_program.hMain = hWnd;
            }
            if (m_program.hMain && ReadAll(m_program.strCalls).find("ZNST_Idle") != std::string::npos)
                return;
        }
        FAIL() << "velta.exe did not reach the idle state";
    }

    testsupport::TempFolder m_temp;
    PROCESS_INFORMATION m_pi = {};
    Program m_program;
};

TEST_P(Responsiveness, TheMainWindowAnswersWhileTheWindowOpens)
{
    const LargeWindow& window = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(window));
    const size_t nCallsBefore = m_program.CallsOf(window.szFillCall);
    const DWORD dwRequest = GetTickCount();
    window.open(m_program);

    int nMissed = 0;
    int nAnsweredAfterFill = -1;  // -1 until the list is filled
    DWORD dwFilledAt = 0;
    DWORD dwLastAnswer = dwRequest;
    DWORD dwLongestGap = 0;
    while (nAnsweredAfterFill < kAnsweredAfterFill && GetTickCount() - dwRequest < kFillBoundMs) {
        const DWORD dwSent = GetTickCount();
        DWORD_PTR dwResult = 0;
        const bool bAnswered =
            SendMessageTimeoutW(m_program.hMain, WM_NULL, 0, 0, SMTO_NORMAL, kPingMs, &dwResult) != 0;
        const DWORD dwNow = GetTickCount();
        if (bAnswered) {
            dwLongestGap = std::max(dwLongestGap, dwNow - dwLastAnswer);
            dwLastAnswer = dwNow;
            // The condition is read after an answer: a fill that runs in one message has ended.
            if (nAnsweredAfterFill >= 0)
                ++nAnsweredAfterFill;
            else if (window.filled(m_program, m_program.Window(window.szTitle), nCallsBefore, kItems)) {
                nAnsweredAfterFill = 0;
                dwFilledAt = dwNow;
            }
        } else {
            ++nMissed;
        }
        const DWORD dwSpent = GetTickCount() - dwSent;
        if (dwSpent < kPingMs)
            Sleep(kPingMs - dwSpent);
    }
    dwLongestGap = std::max(dwLongestGap, GetTickCount() - dwLastAnswer);
    if (dwFilledAt != 0)
        std::printf("%s with %d items: list filled after %lu ms", window.szName, kItems,
                    static_cast<unsigned long>(dwFilledAt - dwRequest));
    else
        std::printf("%s with %d items: list not filled", window.szName, kItems);
    std::printf("; %d pings missed, longest gap between answers %lu ms\n", nMissed,
                static_cast<unsigned long>(dwLongestGap));
    EXPECT_NE(0u, dwFilledAt) << "the list was not filled within " << kFillBoundMs << " ms";
    EXPECT_LT(nMissed, kMissBound) << "the main window stopped answering; longest gap " << dwLongestGap << " ms";
}

INSTANTIATE_TEST_SUITE_P(LargeWindows, Responsiveness, ::testing::ValuesIn(kLargeWindows),
                         [](const ::testing::TestParamInfo<LargeWindow>& info) { return info.param.szName; });

}  // namespace
