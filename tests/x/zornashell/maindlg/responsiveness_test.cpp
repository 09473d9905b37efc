// velta.exe as a whole process while it opens the windows that list the engine's data, each with
// 10,000 items: the tray program's main window must keep answering. One row of kLargeWindows per
// window: how the scenario holds its items, the user's way to the window, how the test sees that
// its list has been filled. For each row the program starts on the engine stand-in's default
// scenario with the row's items, as an installation where the user has logged in before (the
// values a login leaves in the registry), reaches the idle state, and the user opens the window:
// the tray menu by a right click on the icon and the item's key, buttons by the mouse at their
// place. From the first action on this thread pings the main window as a user's tray would feel it
// (SendMessageTimeout WM_NULL, 100 ms, every 100 ms) until the list is filled and a few pings more
// have been answered (the list has painted in between).
//
// What is asserted: the program's main thread stood still for fewer than kMissBound pings in all.
// A program that fills the list row by row on its main thread freezes for tens of seconds at this
// size (hundreds of missed pings); a loaded machine misses some now and then. The time from the
// last action to the filled list and the longest gap between answered pings are printed beside the
// count, never asserted: they are wall-clock figures.
//
// TESSALY_RESPONSIVENESS_ITEMS="100 1000 10000" runs each row at those sizes, one program each,
// and prints one table line per run ("| row | items | filled | longest gap | missed |").
#include "appcoretest.h"
#include "dlg/maindlg.h"
#include "dlg/mainwndmsg.h"
#include "support/largeaccount.h"
#include "support/uitest.h"

#include <commctrl.h>
#include <json/json.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kItems = 10000;
constexpr DWORD kStartBoundMs = 45000;  // start, log-in and first synchronisation: a bound, not a measure
constexpr DWORD kFillBoundMs = 45000;   // from the first action to the filled list
constexpr DWORD kPingMs = 100;          // the ping's time-out and its period
constexpr int kAnsweredAfterFill = 5;   // pings answered after the fill: the list painted meanwhile
// 50 missed pings are 5 s of a main thread that does not answer, summed over the whole opening:
// room for a machine under load (with eight builds on eight cores, the reload of 10,000 recent
// records and their fill hold the main thread two to three seconds), and an eighth of what a fill
// row by row on the main thread misses at this size (over 400: it had not ended after 45 s).
constexpr int kMissBound = 50;

// The item counts to run: TESSALY_RESPONSIVENESS_ITEMS (numbers apart by spaces), else kItems.
std::vector<int> ItemCounts()
{
    std::vector<int> counts;
    wchar_t szValue[256] = {};
    const DWORD cch = GetEnvironmentVariableW(L"TESSALY_RESPONSIVENESS_ITEMS", szValue, 256);
    if (cch > 0 && cch < 256) {
        std::wistringstream in(szValue);
        for (int n = 0; in >> n;)
            if (n > 0)
                counts.push_back(n);
    }
    if (counts.empty())
        counts.push_back(kItems);
    return counts;
}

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

    // A shown top-level window of the program with the caption (any caption: nullptr) and the
    // class (any class: nullptr).
    HWND Window(const wchar_t* szTitle, const wchar_t* szClass = nullptr) const;
    size_t CallsOf(const char* szName) const
    {
        return CountOf(ReadAll(strCalls), std::string("\"name\":\"") + szName + "\"");
    }
};

struct WindowSearch {
    DWORD dwProcessId;
    const wchar_t* szTitle;
    const wchar_t* szClass;
    HWND hFound;
};

BOOL CALLBACK FindWindowOf(HWND hWnd, LPARAM lParam)
{
    auto* pSearch = reinterpret_cast<WindowSearch*>(lParam);
    DWORD dwProcessId = 0;
    GetWindowThreadProcessId(hWnd, &dwProcessId);
    wchar_t szTitle[128] = {};
    GetWindowTextW(hWnd, szTitle, 128);
    wchar_t szClass[64] = {};
    GetClassNameW(hWnd, szClass, 64);
    if (dwProcessId != pSearch->dwProcessId || !IsWindowVisible(hWnd) ||
        (pSearch->szTitle && wcscmp(szTitle, pSearch->szTitle) != 0) ||
        (pSearch->szClass && wcscmp(szClass, pSearch->szClass) != 0))
        return TRUE;
    pSearch->hFound = hWnd;
    return FALSE;
}

HWND Program::Window(const wchar_t* szTitle, const wchar_t* szClass) const
{
    WindowSearch search = {dwProcessId, szTitle, szClass, nullptr};
    EnumWindows(&FindWindowOf, reinterpret_cast<LPARAM>(&search));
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

// ---- What the user does on the way to a window ----

// One action: it returns false, having done nothing, until what it acts on is there.
using Action = std::function<bool(const Program& program)>;

// A click on a button of the side window, which lives in an Explorer window (the test has none):
// the side window hands the main window the button's command, as it does on a user's machine.
Action SideWindowButton(WORD wId)
{
    return [wId](const Program& program) {
        return PostMessageW(program.hMain, WM_COMMAND, MAKEWPARAM(wId, 0), 0) != FALSE;
    };
}

// The right mouse button released on the tray icon: the shell's message to the icon's window.
Action RightClickOnTrayIcon()
{
    return [](const Program& program) {
        return PostMessageW(program.hMain, RegisterWindowMessageW(L"WM_TRAYICON"), CMainDlg::kTrayIconId,
                            WM_RBUTTONUP) != FALSE;
    };
}

// The key of an item of the open popup menu (its underlined letter), as the keyboard gives it: the
// menu carries out the item only when it is enabled.
Action MenuKey(wchar_t chKey)
{
    return [chKey](const Program& program) {
        const HWND hMenu = program.Window(nullptr, L"#32768");
        return hMenu != nullptr && PostMessageW(hMenu, WM_CHAR, chKey, 1) != FALSE;
    };
}

// The mouse's left button pressed and released on the middle of the control of the id, once the
// control is shown and enabled in a shown window of the caption (of any caption: nullptr).
Action Click(const wchar_t* szTitle, int nId)
{
    return [szTitle, nId](const Program& program) {
        HWND hControl = nullptr;
        if (szTitle != nullptr) {
            hControl = uitest::ShownChild(program.Window(szTitle), nId);
        } else {
            std::vector<HWND> windows;
            EnumWindows(
                [](HWND hWnd, LPARAM lParam) {
                    reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hWnd);
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&windows));
            for (HWND hWnd : windows) {
                DWORD dwProcessId = 0;
                GetWindowThreadProcessId(hWnd, &dwProcessId);
                if (dwProcessId == program.dwProcessId && IsWindowVisible(hWnd) &&
                    (hControl = uitest::ShownChild(hWnd, nId)) != nullptr)
                    break;
            }
        }
        if (hControl == nullptr || !IsWindowEnabled(hControl))
            return false;
        RECT rc = {};
        GetClientRect(hControl, &rc);
        const LPARAM lPoint = MAKELPARAM(rc.right / 2, rc.bottom / 2);
        PostMessageW(hControl, WM_MOUSEMOVE, 0, lPoint);
        PostMessageW(hControl, WM_LBUTTONDOWN, MK_LBUTTON, lPoint);
        return PostMessageW(hControl, WM_LBUTTONUP, 0, lPoint) != FALSE;
    };
}

// The sync activity window's list of the page shown (each page's list has the id 511).
BOOL CALLBACK FindShownSyncList(HWND hCtrl, LPARAM lParam)
{
    if (GetDlgCtrlID(hCtrl) != 511 || !IsWindowVisible(hCtrl))
        return TRUE;
    *reinterpret_cast<HWND*>(lParam) = hCtrl;
    return FALSE;
}

// ---- The windows ----

// One window that lists the engine's data.
struct LargeWindow {
    const char* szName;
    const wchar_t* szTitle;
    // The scenario holds the window's nItems items (files it needs go into strFolder).
    std::function<void(Json::Value& scenario, int nItems, const std::wstring& strFolder)> hold;
    // The user's way to the window, in order; the last action asks for the window.
    std::vector<Action> open;
    // The window's list holds the items and the program has answered since it filled them. The
    // window is the program's shown window of the title (null until it appears); nCallsBefore the
    // count of the engine's calls named szFillCall (if any) before the first action.
    const char* szFillCall;
    std::function<bool(const Program& program, HWND hWnd, size_t nCallsBefore, int nItems)> filled;
};

void PrintTo(const LargeWindow& window, std::ostream* pOut)
{
    *pOut << window.szName;
}

// The tray menu's items by their keys: "同期(&S)" and "設定(&O)".
constexpr wchar_t kSyncNowKey = L'S';
constexpr wchar_t kSettingsKey = L'O';
// The settings window's picture button of the sync folder's page, and that page's button of the
// folders to synchronise.
constexpr int kSyncPageButton = 10005;
constexpr int kSelectiveButton = 1154;
// The photo backup's introduction page and album page: "バックアップ開始", and the album page's
// "すべて選択" and "スキャンを停止する".
constexpr int kPhotoStart = IDOK;
constexpr int kPhotoSelectAll = 1250;
constexpr int kPhotoStopScan = 1251;

// A small picture for the photo albums: a 4 x 4 bitmap of 24 bits a pixel.
void WritePicture(const std::wstring& strPath)
{
    constexpr int kSide = 4;
    constexpr DWORD cbPixels = kSide * kSide * 3;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + cbPixels;
    info.biSize = sizeof(info);
    info.biWidth = kSide;
    info.biHeight = kSide;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biSizeImage = cbPixels;
    const std::string pixels(cbPixels, '\x80');
    std::ofstream out(strPath.c_str(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof(file));
    out.write(reinterpret_cast<const char*>(&info), sizeof(info));
    out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
}

// The windows. Each row's test is named after szName.
const LargeWindow kLargeWindows[] = {
    // The sync activity window on its completed tab (the engine is idle), from the side window's
    // button: the engine's recent records, one a file. Its first refresh reloads them off the
    // window's thread, which then takes all the rows in with one message: the shown list has its
    // scroll bar from then on.
    {"SyncActivityCompleted", L"Tessaly同期詳細",
     [](Json::Value& scenario, int nItems, const std::wstring&) {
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
     {SideWindowButton(kCmdShowSyncList)},
     "GetRecentRecordCount",
     [](const Program&, HWND hWnd, size_t, int) {
         HWND hList = nullptr;
         if (hWnd != nullptr)
             EnumChildWindows(hWnd, &FindShownSyncList, reinterpret_cast<LPARAM>(&hList));
         return hList != nullptr && (GetWindowLongW(hList, GWL_STYLE) & WS_VSCROLL) != 0;
     }},
    // The previous versions of one file: the engine's answer to "sync now", chosen in the tray
    // menu, asks the program to open the dialog, whose list then holds the local file and every
    // version.
    {"HistoryVersions", L"バージョン管理",
     [](Json::Value& scenario, int nItems, const std::wstring&) {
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
     {RightClickOnTrayIcon(), MenuKey(kSyncNowKey)},
     "GetHistoryVersions",
     [](const Program&, HWND hWnd, size_t, int nItems) {
         const HWND hList = hWnd ? GetDlgItem(hWnd, 1262) : nullptr;
         DWORD_PTR dwCount = 0;
         return hList && SendMessageTimeoutW(hList, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, kPingMs, &dwCount) &&
                static_cast<int>(dwCount) == nItems + 1;
     }},
    // The choice of the folders to synchronise, from the settings of the tray menu, the sync
    // folder's page and its button: every top-level folder of the account with the folder inside
    // it and their totals. Filled when the tree holds them all and the last folder (the root
    // before the share box, the last root) shows its totals.
    {"SelectiveSync", L"同期するフォルダの選択",
     [](Json::Value& scenario, int nItems, const std::wstring&) {
         Json::Value replies;
         Json::CharReaderBuilder reader;
         std::string strErrors;
         std::istringstream in("{" + largeaccount::FolderReplies(nItems) + "}");
         if (Json::parseFromStream(reader, in, &replies, &strErrors))
             for (const std::string& name : replies.getMemberNames())
                 scenario["replies"][name] = replies[name];
     },
     {RightClickOnTrayIcon(), MenuKey(kSettingsKey), Click(nullptr, kSyncPageButton), Click(nullptr, kSelectiveButton)},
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
    // The photo backup's albums, from the side window's button and the introduction page's start:
    // the tool library's search finds nItems albums of one picture each (and nothing else). Filled
    // when the search has ended on the album page: its stop button is gone and the choice of all
    // albums is enabled.
    {"PhotoBackupAlbums", L"写真のオンラインバックアップ",
     [](Json::Value& scenario, int nItems, const std::wstring& strFolder) {
         const std::wstring strPicture = strFolder + L"album.bmp";
         WritePicture(strPicture);
         Json::Value& tool = scenario["tool"];
         tool["photoRoots"] = Json::Value(Json::arrayValue);
         tool["generatedAlbums"]["root"] = appcoretest::Utf8(strFolder + L"Pictures");
         tool["generatedAlbums"]["count"] = nItems;
         tool["generatedAlbums"]["pictures"].append(appcoretest::Utf8(strPicture));
     },
     {SideWindowButton(kCmdPhotoBackup), Click(L"写真のオンラインバックアップ", kPhotoStart)},
     nullptr,
     [](const Program&, HWND hWnd, size_t, int) {
         const HWND hSelectAll = uitest::ShownChild(hWnd, kPhotoSelectAll);
         const HWND hStop = hSelectAll ? GetDlgItem(GetParent(hSelectAll), kPhotoStopScan) : nullptr;
         return hStop != nullptr && IsWindowEnabled(hSelectAll) && !IsWindowVisible(hStop);
     }},
};

// What a login leaves under the program's registry key, as the last login of the scenario's
// account wrote it, for the life of a test; the values that were there before come back after.
class RememberedLogin {
public:
    RememberedLogin(const Json::Value& account, const std::wstring& strSyncRoot)
    {
        const std::wstring strUser = Wide(account["userName"].asString());
        const std::wstring strUserId = Wide(account["userId"].asString());
        const std::pair<const wchar_t*, std::wstring> values[] = {
            {L"UserName", strUser},
            {L"UserId", strUserId},
            {L"SyncRoot", strSyncRoot},
            {L"BindEmail", strUser},
            {L"HistoryBindPath", strUserId + L"|" + strSyncRoot + L"|f"},
        };
        if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Velta", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                            &m_hKey, nullptr) != ERROR_SUCCESS)
            return;
        for (const auto& value : values) {
            Saved saved;
            saved.szName = value.first;
            DWORD cb = 0;
            if (RegQueryValueExW(m_hKey, value.first, nullptr, &saved.dwType, nullptr, &cb) == ERROR_SUCCESS) {
                saved.bytes.resize(cb);
                saved.bPresent = RegQueryValueExW(m_hKey, value.first, nullptr, &saved.dwType, saved.bytes.data(),
                                                  &cb) == ERROR_SUCCESS;
                saved.bytes.resize(cb);
            }
            m_saved.push_back(saved);
            RegSetValueExW(m_hKey, value.first, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.second.c_str()),
                           static_cast<DWORD>((value.second.size() + 1) * sizeof(wchar_t)));
        }
    }
    ~RememberedLogin()
    {
        for (const Saved& saved : m_saved) {
            if (saved.bPresent)
                RegSetValueExW(m_hKey, saved.szName, 0, saved.dwType, saved.bytes.data(),
                               static_cast<DWORD>(saved.bytes.size()));
            else
                RegDeleteValueW(m_hKey, saved.szName);
        }
        if (m_hKey != nullptr)
            RegCloseKey(m_hKey);
    }
    RememberedLogin(const RememberedLogin&) = delete;
    RememberedLogin& operator=(const RememberedLogin&) = delete;

private:
    struct Saved {
        const wchar_t* szName = nullptr;
        bool bPresent = false;
        DWORD dwType = REG_NONE;
        std::vector<BYTE> bytes;
    };
    static std::wstring Wide(const std::string& strUtf8)
    {
        std::wstring strWide(strUtf8.size(), L'\0');
        strWide.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, strUtf8.data(),
                                                                static_cast<int>(strUtf8.size()), &strWide[0],
                                                                static_cast<int>(strWide.size()))));
        return strWide;
    }
    HKEY m_hKey = nullptr;
    std::vector<Saved> m_saved;
};

// velta.exe from a folder of its own on the default scenario with a window's items, on an
// installation where the scenario's account has logged in before, until it is idle; ended when
// it goes.
class RunningProgram {
public:
    RunningProgram() = default;
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    ~RunningProgram()
    {
        if (m_pi.hProcess) {
            TerminateProcess(m_pi.hProcess, 99);
            WaitForSingleObject(m_pi.hProcess, 10000);
            CloseHandle(m_pi.hProcess);
        }
        SetEnvironmentVariableW(L"VELTA_SCENARIO", nullptr);
        SetEnvironmentVariableW(L"VELTA_CALLLOG", nullptr);
    }

    void Start(const LargeWindow& window, int nItems)
    {
        Json::Value scenario;
        {
            std::ifstream in((testsupport::BinDir() + L"default_scenario.json").c_str(), std::ios::binary);
            Json::CharReaderBuilder reader;
            std::string strErrors;
            ASSERT_TRUE(Json::parseFromStream(reader, in, &scenario, &strErrors)) << strErrors;
        }
        // The sync folder of the account: the engine's binding and the login's "SyncRoot".
        const std::wstring strSyncRoot = m_temp / L"Tessaly";
        ASSERT_TRUE(CreateDirectoryW(strSyncRoot.c_str(), nullptr));
        Json::Value& account = scenario["account"];
        account["bindPath"] = appcoretest::Utf8(strSyncRoot);
        scenario["accounts"][account["userName"].asString()]["bindPath"] = account["bindPath"];
        m_login.reset(new RememberedLogin(account, strSyncRoot));
        window.hold(scenario, nItems, m_temp.Path());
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

    const Program& program() const { return m_program; }

private:
    testsupport::TempFolder m_temp;
    std::unique_ptr<RememberedLogin> m_login;
    PROCESS_INFORMATION m_pi = {};
    Program m_program;
};

class Responsiveness : public ::testing::TestWithParam<LargeWindow> {};

TEST_P(Responsiveness, TheMainWindowAnswersWhileTheWindowOpens)
{
    const LargeWindow& window = GetParam();
    for (const int nItems : ItemCounts()) {
        RunningProgram running;
        ASSERT_NO_FATAL_FAILURE(running.Start(window, nItems));
        const Program& program = running.program();
        const size_t nCallsBefore = window.szFillCall ? program.CallsOf(window.szFillCall) : 0;
        const DWORD dwFirstAction = GetTickCount();
        size_t nActed = 0;
        DWORD dwRequest = 0;  // the last action, which asks for the window

        int nMissed = 0;
        int nAnsweredAfterFill = -1;  // -1 until the list is filled
        DWORD dwFilledAt = 0;
        DWORD dwLastAnswer = dwFirstAction;
        DWORD dwLongestGap = 0;
        while (nAnsweredAfterFill < kAnsweredAfterFill && GetTickCount() - dwFirstAction < kFillBoundMs) {
            const DWORD dwSent = GetTickCount();
            // The user acts between two pings, as soon as what the action needs is there.
            if (nActed < window.open.size() && window.open[nActed](program) && ++nActed == window.open.size())
                dwRequest = GetTickCount();
            DWORD_PTR dwResult = 0;
            const bool bAnswered =
                SendMessageTimeoutW(program.hMain, WM_NULL, 0, 0, SMTO_NORMAL, kPingMs, &dwResult) != 0;
            const DWORD dwNow = GetTickCount();
            if (bAnswered) {
                dwLongestGap = std::max(dwLongestGap, dwNow - dwLastAnswer);
                dwLastAnswer = dwNow;
                // The condition is read after an answer: a fill that runs in one message has ended.
                if (nAnsweredAfterFill >= 0)
                    ++nAnsweredAfterFill;
                else if (dwRequest != 0 &&
                         window.filled(program, program.Window(window.szTitle), nCallsBefore, nItems)) {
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
        std::printf("| %s | %d | ", window.szName, nItems);
        if (dwFilledAt != 0)
            std::printf("%lu ms", static_cast<unsigned long>(dwFilledAt - dwRequest));
        else if (dwRequest != 0)
            std::printf("not filled");
        else
            std::printf("not opened (%u of %u actions)", static_cast<unsigned>(nActed),
                        static_cast<unsigned>(window.open.size()));
        std::printf(" | %lu ms | %d |\n", static_cast<unsigned long>(dwLongestGap), nMissed);
        EXPECT_NE(0u, dwRequest) << nItems << " items: the user's way to the window stopped after " << nActed
                                 << " of " << window.open.size() << " actions";
        EXPECT_NE(0u, dwFilledAt) << nItems << " items: the list was not filled within " << kFillBoundMs << " ms";
        EXPECT_LT(nMissed, kMissBound) << nItems << " items: the main window stopped answering; longest gap "
                                       << dwLongestGap << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(LargeWindows, Responsiveness, ::testing::ValuesIn(kLargeWindows),
                         [](const ::testing::TestParamInfo<LargeWindow>& info) { return info.param.szName; });

}  // namespace
