// A tour of every window of the program: tour.exe <output folder> <engine scenario> [name part]
//
// Starts velta.exe of its own folder with the engine stand-in, waits until the demo user is logged
// in and the first synchronisation has ended, then opens each window in turn through the doors the
// program has (its tray icon and tray commands, its private messages, the engine's calls on the
// program, an Explorer window on the sync folder, the Explorer extension's objects), waits until
// it has painted, saves it as
// NN-name.png, looks at it (shown, painted, every control's text fits) and closes it. Ends with
// index.html, a contact sheet of every picture with the window's title and size. Every wait is
// bounded. The exit code is 0 when every window opened and passed, 1 otherwise, 2 when the program
// could not be started.
#include "tourprobe.h"
#include "tourshot.h"
#include "support/uitest.h"

#include "dlg/account/disklistpage.h"
#include "dlg/maindlg.h"
#include "dlg/photobackup/photobackuptaskpage.h"
#include "dlg/mainwndmsg.h"
#include "zornashellext/shellextguids.h"

#include <atlbase.h>
#include <commctrl.h>
#include <prsht.h>
#include <shlobj.h>

#include <gdiplus.h>
#include <json/json.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr DWORD kStartBoundMs = 60000;   // the program's start, log-in and first synchronisation
constexpr DWORD kWindowBoundMs = 15000;  // a door's window
constexpr DWORD kPaintBoundMs = 4000;    // a window's painting and animation
constexpr DWORD kCloseBoundMs = 5000;
constexpr DWORD kPollMs = 100;
constexpr DWORD kExitBoundMs = 20000;
constexpr UINT kMenuShownMs = 300;  // the context menu's timer: it has been shown by then
constexpr int kMinSide = 8;  // pixels: a window smaller than this shows nothing a user could read
const wchar_t kSyncFolder[] = L"C:\\Tessaly";  // the demo installation's (scripts/demo.sh)
const wchar_t kSyncedFile[] = L"C:\\Tessaly\\report.docx";

// ---- Text ----

std::string Utf8(const std::wstring& str)
{
    if (str.empty())
        return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, str.c_str(), static_cast<int>(str.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, str.c_str(), static_cast<int>(str.size()), &out[0], n, nullptr, nullptr);
    return out;
}

std::string Html(const std::wstring& str)
{
    std::string out;
    for (char c : Utf8(str)) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

size_t CountInFile(const std::wstring& strPath, const std::string& strText)
{
    std::ifstream file(strPath.c_str(), std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    size_t n = 0;
    for (size_t at = content.find(strText); at != std::string::npos; at = content.find(strText, at + 1))
        ++n;
    return n;
}

bool FileHas(const std::wstring& strPath, const char* szText)
{
    return CountInFile(strPath, szText) > 0;
}

std::wstring OwnFolder()
{
    wchar_t szPath[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    std::wstring str(szPath);
    return str.substr(0, str.find_last_of(L'\\') + 1);
}

// Waits, at most dwBoundMs, until bDone says yes.
bool WaitFor(DWORD dwBoundMs, const std::function<bool()>& bDone)
{
    for (DWORD dwStart = GetTickCount();; tour::Pause(kPollMs)) {
        if (bDone())
            return true;
        if (GetTickCount() - dwStart >= dwBoundMs)
            return false;
    }
}

// Whether the window stands wholly on the screen with a size a user can see (a window whose page
// was to give its size is 1 x 1 pixels, or out of sight, until it has).
bool StandsOnScreen(HWND hWnd)
{
    RECT rc = {};
    if (!GetWindowRect(hWnd, &rc))
        return false;
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return rc.right - rc.left >= kMinSide && rc.bottom - rc.top >= kMinSide && rc.left >= x && rc.top >= y &&
           rc.right <= x + GetSystemMetrics(SM_CXVIRTUALSCREEN) && rc.bottom <= y + GetSystemMetrics(SM_CYVIRTUALSCREEN);
}

// ---- The doors ----

struct Program {
    PROCESS_INFORMATION pi = {};
    HWND hMain = nullptr;
    std::wstring strFolder;
};

enum class Door {
    Command,  // WM_COMMAND to the main window, as its tray menu and side window send
    Message,  // one of its private messages that carries no pointer
    Engine,   // the engine's calls on the program (the scenario's answer to the nth "sync now")
    TrayMenu, // a right click on the tray icon
    ShellPage,  // the extension's property page, on the sheet of the sync folder
    ShellMenu,  // the extension's context menu, for a file of the sync folder
    Explorer,   // an Explorer window on the sync folder, which the program gives its side window
};

// A further page of a window: what the user does in the window shown, then its picture. uMsg is a
// message posted to the window, or BM_CLICK (a click on its control of the id in wParam, wherever
// it sits in the window), or one of the user's actions below.
struct Page {
    const wchar_t* szName;  // nullptr: no picture after this action
    UINT uMsg;
    WPARAM wParam;
    POINT pt = {};  // kClickAt: the point in the client area of the control wParam
    const wchar_t* szText = nullptr;  // kTypeText: what is typed into the control wParam
    // Before the picture: the control of this id is shown and enabled (the work the action
    // started has ended), within kWindowBoundMs.
    int nReadyId = 0;
};

// The user's actions, numbered beyond every window message. The mouse's left button at a point of
// a control (a tab strip, a list), as the user clicks there:
constexpr UINT kClickAt = 0x10000;
// characters typed into an edit control, one WM_CHAR each, as the keyboard gives them:
constexpr UINT kTypeText = 0x10001;

// The button's click.
Page ClickButton(const wchar_t* szName, int nId, int nReadyId = 0)
{
    Page page = {szName, BM_CLICK, static_cast<WPARAM>(nId)};
    page.nReadyId = nReadyId;
    return page;
}

Page ClickAt(const wchar_t* szName, int nId, int x, int y)
{
    Page page = {szName, kClickAt, static_cast<WPARAM>(nId)};
    page.pt = {x, y};
    return page;
}

Page TypeInto(int nId, const wchar_t* szText)
{
    Page page = {nullptr, kTypeText, static_cast<WPARAM>(nId)};
    page.szText = szText;
    return page;
}

// A shown control of the id in the window, else in another shown window of its process (a page
// may open a window of its own).
HWND ShownControl(HWND hWnd, int nId)
{
    DWORD dwPid = 0;
    GetWindowThreadProcessId(hWnd, &dwPid);
    std::vector<HWND> windows = {hWnd};
    for (HWND hOther : tour::VisibleWindowsOf(dwPid))
        windows.push_back(hOther);
    for (HWND hTop : windows) {
        if (HWND hFound = uitest::ShownChild(hTop, nId))
            return hFound;
    }
    return nullptr;
}

// The messages the mouse gives a control when the user clicks at the point: a move, the press
// and the release.
void ClickOn(HWND hControl, POINT pt)
{
    const LPARAM lPoint = MAKELPARAM(pt.x, pt.y);
    PostMessageW(hControl, WM_MOUSEMOVE, 0, lPoint);
    PostMessageW(hControl, WM_LBUTTONDOWN, MK_LBUTTON, lPoint);
    PostMessageW(hControl, WM_LBUTTONUP, 0, lPoint);
}

// The control acted on, if any.
HWND TurnPage(HWND hWnd, const Page& page)
{
    if (page.uMsg != BM_CLICK && page.uMsg != kTypeText && page.uMsg != kClickAt) {
        PostMessageW(hWnd, page.uMsg, page.wParam, 0);
        return nullptr;
    }
    HWND hControl = ShownControl(hWnd, static_cast<int>(page.wParam));
    if (!hControl)
        return nullptr;
    if (page.uMsg == kClickAt)
        ClickOn(hControl, page.pt);
    if (page.uMsg == BM_CLICK)
        PostMessageW(hControl, BM_CLICK, 0, 0);
    for (const wchar_t* pch = page.szText; pch && *pch; ++pch)
        PostMessageW(hControl, WM_CHAR, *pch, 1);
    return hControl;
}

// The control of the id is shown and enabled, and it is not the one acted on (a page that has the
// same button, a page further on).
bool IsReady(HWND hWnd, int nId, HWND hActedOn)
{
    HWND hControl = ShownControl(hWnd, nId);
    return hControl && hControl != hActedOn && IsWindowEnabled(hControl);
}

struct Step {
    const wchar_t* szName;
    Door door;
    UINT uId;               // the command or message
    WPARAM wParam;
    LPARAM lParam;
    const char* szEngine;   // Engine: the calls as JSON
    std::vector<Page> pages;
    // Left open: closing it would log the user out (it goes with the program at the end).
    bool bLeftOpen = false;
    // A window that fills itself on a timer of its own: its picture is taken after that long.
    DWORD dwFillsAfterMs = 0;
    // Before the door: the user asks for a synchronisation (the tray's "sync now"), which the
    // engine answers with this reply (JSON), and the program has seen the engine in this state.
    const char* szSyncNowReply = nullptr;
    const char* szSyncNowState = nullptr;
};

WPARAM Click(WORD wId)
{
    return MAKEWPARAM(wId, BN_CLICKED);
}

Step ByCommand(const wchar_t* szName, WORD wId, std::vector<Page> pages = {})
{
    return {szName, Door::Command, wId, 0, 0, nullptr, std::move(pages)};
}

Step ByMessage(const wchar_t* szName, UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return {szName, Door::Message, uMsg, wParam, lParam, nullptr, {}};
}

Step ByEngine(const wchar_t* szName, const char* szCalls, std::vector<Page> pages = {})
{
    return {szName, Door::Engine, 0, 0, 0, szCalls, std::move(pages)};
}

Step LeftOpen(Step step)
{
    step.bLeftOpen = true;
    return step;
}

Step FillsAfter(DWORD dwMs, Step step)
{
    step.dwFillsAfterMs = dwMs;
    return step;
}

Step AfterSyncNow(const char* szReply, const char* szState, Step step)
{
    step.szSyncNowReply = szReply;
    step.szSyncNowState = szState;
    return step;
}

// The controls of the login wizard's pages that the tour uses.
constexpr int IDC_NEXT = 3;           // Next on the pages of the sync folder and the virtual drive
constexpr int kPageBack = 1261;       // Back on the virtual-drive pages
constexpr int kLoginAccount = 1297;   // the account page's e-mail address
constexpr int kLoginPassword = 1298;  // and its password
constexpr int kLoginButton = 1250;    // its login button
constexpr int kLoginBack = 1299;      // its way back to the remembered accounts
constexpr int kVirtualDriveLink = 1250;  // on the sync folder page

// The tour, in order. Engine steps answer the nth "sync now" with the nth entry of the scenario's
// SnapshotSync sequence, built from this table (ComposeScenario).
const std::vector<Step>& Steps()
{
    static const std::vector<Step> steps = {
        {L"traymenu", Door::TrayMenu, 0, 0, 0, nullptr, {}},
        ByCommand(L"about", kCmdAbout),
        ByCommand(L"settings-general", kCmdSettings,
                  {{L"settings-account", WM_COMMAND, Click(10002)},
                   {L"settings-transfer", WM_COMMAND, Click(10003)},
                   {L"settings-network", WM_COMMAND, Click(10004)},
                   {L"settings-sync", WM_COMMAND, Click(10005)}}),
        FillsAfter(CSyncListDlg::kRefreshMs + 500,
                   ByCommand(L"syncactivity", kCmdShowSyncList, {ClickAt(L"syncactivity-notsynced", CSyncListDlg::IDC_TAB, 300, 14)})),
        ByCommand(L"syncassistant", kCmdChooseDlg),
        ByCommand(L"checkin", kCmdCheckin),
        ByCommand(L"logout-question", kCmdLogout),
        ByMessage(L"bindemail", WM_MAIN_BINDEMAIL),
        ByMessage(L"accountsetup", WM_MAIN_ACCOUNTSETUP),
        ByMessage(L"selectivesync", WM_MAIN_SELECTIVE),
        ByMessage(L"cachefull", WM_MAIN_CACHEFULL, 0, 90),
        ByMessage(L"diskfull", WM_MAIN_DISKFULL),
        ByMessage(L"spacefull", WM_MAIN_SPACEFULL),
        ByEngine(L"whatsnew", R"([{"call": "ShowFirstGuide", "args": [1]}])"),
        ByEngine(L"balloon", R"([{"call": "ShowBalloon", "args": [0, "Tessaly", "report.docx をアップロードしました。", "", 8000, false]}])"),
        ByEngine(L"balloon-syncfailed", R"([{"call": "ShowBalloon", "args": [10, "Tessaly", "2 件のファイルを同期できませんでした。", "", 8000, false]}])"),
        // The balloons whose body is a page of the service: the page gives them their size and place.
        ByEngine(L"balloon-web", R"([{"call": "ShowBalloon", "args": [2, "Tessaly", "https://www.tessaly.example/client/notice/", "", 4000, false]}])"),
        ByEngine(L"updateoffer", R"([{"call": "ShowBalloon", "args": [8, "Tessaly", "https://download.tessaly.example/client/update/", "", 0, false]}])"),
        ByEngine(L"message", R"([{"call": "ShowMessageDlg", "args": ["Tessaly", "同期フォルダーの空き容量が少なくなっています。", "不要なファイルを削除してください。", 1, 0]}])"),
        ByEngine(L"history", R"([{"call": "OpenHistoryVersDlg", "args": ["1003*C:\\Tessaly\\report.docx"]}])"),
        ByEngine(L"publink", R"([{"call": "OpenPublinkDlg", "args": ["C:\\Tessaly\\photo.jpg", 0]}])"),
        ByEngine(L"share", R"([{"call": "OpenShareSettingDlg", "args": ["1001", "session", "demo@example.com"]}])",
                 {{L"share-list", BM_CLICK, 3}}),
        ByEngine(L"compressedfix", R"([{"call": "ShowCompressedFixDlg", "args": ["C:\\Tessaly\\Documents"]}])"),
        // Its status line fills when the count of the cache ends, a moment after it opens.
        FillsAfter(500, ByEngine(L"clearcache", R"([{"call": "ShowClearCacheDlg", "args": ["C:\\ProgramData\\Tessaly\\Cache"]}])")),
        ByEngine(L"keepshared", R"([{"call": "AskKeepSharedFiles", "args": ["C:\\Tessaly\\Documents"]}])"),
        // A new account's log-in, page by page: back to the remembered accounts, a new account, its
        // e-mail address and password, the sync folder (with a look at the virtual-drive pages and
        // back), what to synchronise, the end. The engine and the settings then hold the new account
        // until the next step logs the demo user in again from the remembered accounts.
        ByEngine(L"login", R"([{"call": "ShowLoginWizard", "args": [{"kind": 0}]}])",
                 {ClickButton(nullptr, kLoginBack), ClickButton(L"login-newaccount", CDiskListPage::kIdNewAccount),
                  TypeInto(kLoginAccount, L"new@example.com"), TypeInto(kLoginPassword, L"tessaly-demo"),
                  ClickButton(L"login-bindpath", kLoginButton, IDC_NEXT), ClickButton(L"login-vdpath", kVirtualDriveLink),
                  ClickButton(L"login-createvd", IDC_NEXT), ClickButton(nullptr, kPageBack), ClickButton(nullptr, kPageBack),
                  ClickButton(L"login-selectsync", IDC_NEXT), ClickButton(L"login-finish", IDC_NEXT)}),
        ByEngine(L"login-disklist", R"([{"call": "ShowLoginWizard", "args": [{"kind": 1}]}])",
                 {ClickAt(nullptr, CDiskListPage::kIdList, 60, 20), TypeInto(kLoginPassword, L"tessaly-demo"),
                  ClickButton(nullptr, kLoginButton)}),
        // The engine asks for the password of the demo user's encrypted drive, naming the user.
        ByEngine(L"login-virtualdisk",
                 R"([{"call": "ShowLoginWizard", "args": [{"kind": 4, "userName": "demo@example.com", "userId": "10001"}]}])"),
        {L"sidewindow", Door::Explorer, 0, 0, 0, nullptr, {}},
        {L"explorer-propertypage", Door::ShellPage, 0, 0, 0, nullptr, {}},
        {L"explorer-contextmenu", Door::ShellMenu, 0, 0, 0, nullptr, {}},
        // The photo backup wizard page by page, as the user goes: the award has come, the search
        // has found the albums, the tab of the albums backed up earlier, then the backup itself
        // (which adds albums to the sync folder; no later window shows them).
        ByCommand(L"photobackup", kCmdPhotoBackup,
                  {ClickButton(L"photobackup-albums", IDOK, IDOK), ClickAt(L"photobackup-backedup", CPhotoBackupTaskPage::IDC_TAB, 490, 14),
                   ClickAt(nullptr, CPhotoBackupTaskPage::IDC_TAB, 163, 14), ClickButton(L"photobackup-finish", IDOK, 1364)}),
        // The user asks for a synchronisation and opens the sync activity window while it runs: it
        // shows what is under way. The engine goes on synchronising to the end of the tour.
        AfterSyncNow(R"({"timeline": [{"type": "ZNST_Sync", "sync": {"upload": 3, "download": 2, "extraSeconds": 42,
                          "remainBytes": 3670016, "transfers": [
            {"direction": 0, "size": 4194304, "done": 2516582, "speed": 384, "name": "report.docx",
             "path": "C:\\Tessaly\\report.docx", "action": "Upload"},
            {"direction": 0, "size": 2097152, "done": 524288, "speed": 192, "name": "photo.jpg",
             "path": "C:\\Tessaly\\photo.jpg", "action": "Upload"},
            {"direction": 1, "size": 524288, "done": 209715, "speed": 96, "name": "海.jpg",
             "path": "C:\\Tessaly\\Photos\\2026\\海.jpg", "action": "Download"}]}}]})",
                     "ZNST_Sync",
                     FillsAfter(CSyncListDlg::kRefreshMs + 500, ByCommand(L"syncactivity-syncing", kCmdShowSyncList))),
        // Last: these two leave only by logging the user out.
        LeftOpen(ByEngine(L"rebindpath", R"([{"call": "ShowRebindPathDlg", "args": ["C:\\Tessaly"]}])")),
        LeftOpen(ByMessage(L"relogin", WM_MAIN_NEEDRELOGIN)),
    };
    return steps;
}

// The scenario the program runs with: the given one, and the engine calls of the tour as the
// answers of "sync now" in turn.
bool Visited(const Step& step, const std::wstring& strOnly)
{
    return strOnly.empty() || std::wstring(step.szName).find(strOnly) != std::wstring::npos;
}

bool ComposeScenario(const std::wstring& strBase, const std::wstring& strOut, const std::wstring& strOnly)
{
    std::ifstream in(strBase.c_str(), std::ios::binary);
    Json::Value root;
    Json::CharReaderBuilder reader;
    std::string strErrors;
    if (!Json::parseFromStream(reader, in, &root, &strErrors))
        return false;
    Json::Value sequence(Json::arrayValue);
    for (const Step& step : Steps()) {
        if (!Visited(step, strOnly))
            continue;
        if (step.szSyncNowReply) {
            Json::Value reply;
            std::istringstream text(step.szSyncNowReply);
            if (!Json::parseFromStream(reader, text, &reply, &strErrors))
                return false;
            sequence.append(reply);
        }
        if (step.door != Door::Engine)
            continue;
        Json::Value calls;
        std::istringstream text(step.szEngine);
        if (!Json::parseFromStream(reader, text, &calls, &strErrors))
            return false;
        Json::Value reply;
        reply["appCalls"] = calls;
        sequence.append(reply);
    }
    root["replies"]["SnapshotSync"]["sequence"] = sequence;
    std::ofstream out(strOut.c_str(), std::ios::binary);
    out << Json::writeString(Json::StreamWriterBuilder(), root);
    return static_cast<bool>(out);
}

bool RunSwitch(const Program& program, const wchar_t* szSwitch)
{
    std::wstring strCommand = L"\"" + program.strFolder + L"velta.exe\" " + szSwitch;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    bool bEnded = WaitForSingleObject(pi.hProcess, kExitBoundMs) == WAIT_OBJECT_0;
    if (!bEnded)
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return bEnded;
}

bool OpenDoor(Program& program, const Step& step)
{
    switch (step.door) {
    case Door::Command: return PostMessageW(program.hMain, WM_COMMAND, MAKEWPARAM(step.uId, 0), 0) != FALSE;
    case Door::Message: return PostMessageW(program.hMain, step.uId, step.wParam, step.lParam) != FALSE;
    case Door::Engine:
        return PostMessageW(program.hMain, WM_COMMAND, MAKEWPARAM(kCmdSyncNow, 0), 0) != FALSE;
    case Door::TrayMenu:
        return PostMessageW(program.hMain, RegisterWindowMessageW(L"WM_TRAYICON"), CMainDlg::kTrayIconId,
                            WM_RBUTTONUP) != FALSE;
    case Door::ShellPage:
    case Door::ShellMenu:
    case Door::Explorer:
        return false;  // Tour::RunShellStep, Tour::RunExplorerStep
    }
    return false;
}

// ---- The extension, loaded as Explorer loads it ----

// The shell's own data object of one item, as Explorer hands it to an extension.
CComPtr<IDataObject> DataObjectOf(const wchar_t* szPath)
{
    CComPtr<IDataObject> spData;
    PIDLIST_ABSOLUTE pidl = nullptr;
    if (FAILED(SHParseDisplayName(szPath, nullptr, &pidl, 0, nullptr)))
        return spData;
    CComPtr<IShellFolder> spParent;
    PCUITEMID_CHILD pidlChild = nullptr;
    if (SUCCEEDED(SHBindToParent(pidl, IID_IShellFolder, reinterpret_cast<void**>(&spParent), &pidlChild)))
        spParent->GetUIObjectOf(nullptr, 1, &pidlChild, IID_IDataObject, nullptr, reinterpret_cast<void**>(&spData));
    CoTaskMemFree(pidl);
    return spData;
}

// An extension object by its class id from the registry, initialised with the item.
template <class T>
CComPtr<T> ExtensionFor(const CLSID& clsid, const wchar_t* szPath)
{
    CComPtr<T> spExt;
    CComPtr<IDataObject> spData = DataObjectOf(szPath);
    if (!spData || FAILED(spExt.CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER)))
        return nullptr;
    CComQIPtr<IShellExtInit> spInit(spExt);
    if (!spInit || FAILED(spInit->Initialize(nullptr, spData, nullptr)))
        return nullptr;
    return spExt;
}

BOOL CALLBACK CollectPage(HPROPSHEETPAGE hPage, LPARAM lParam)
{
    reinterpret_cast<std::vector<HPROPSHEETPAGE>*>(lParam)->push_back(hPage);
    return TRUE;
}

// The sync folder's property sheet with the extension's page (modeless, in this process).
HWND OpenPropertySheet()
{
    CComPtr<IShellPropSheetExt> spExt = ExtensionFor<IShellPropSheetExt>(CLSID_PropertySheetExtImpl, kSyncFolder);
    std::vector<HPROPSHEETPAGE> pages;
    if (!spExt || FAILED(spExt->AddPages(&CollectPage, reinterpret_cast<LPARAM>(&pages))) || pages.empty())
        return nullptr;
    PROPSHEETHEADERW psh = {};
    psh.dwSize = sizeof(psh);
    psh.dwFlags = PSH_MODELESS | PSH_NOAPPLYNOW | PSH_PROPTITLE;
    psh.pszCaption = L"Tessaly";
    psh.nPages = static_cast<UINT>(pages.size());
    psh.phpage = pages.data();
    return reinterpret_cast<HWND>(PropertySheetW(&psh));
}

// ---- What was seen ----

struct Shot {
    std::wstring strFile;
    std::wstring strTitle;
    int nWidth = 0;
    int nHeight = 0;
    std::vector<std::wstring> problems;
};

class Tour {
public:
    Tour(const std::wstring& strOut, const std::wstring& strOnly) : m_strOut(strOut), m_strOnly(strOnly) {}

    void Run(Program& program)
    {
        for (const Step& step : Steps()) {
            if (Visited(step, m_strOnly))
                RunStep(program, step);
        }
    }

    bool WriteIndex() const;
    // One line a picture: its file, then what is wrong with it, if anything.
    bool WriteReport() const;
    int Failures() const
    {
        int n = 0;
        for (const Shot& shot : m_shots)
            n += shot.problems.empty() ? 0 : 1;
        return n;
    }

private:
    std::wstring NextFile(const wchar_t* szName)
    {
        wchar_t szFile[96];
        swprintf(szFile, _countof(szFile), L"%02d-%ls.png", static_cast<int>(m_shots.size()) + 1, szName);
        return szFile;
    }

    // The first window shown since, leaving out those the mouse goes through (a frame's shadow,
    // which stands beside its window and holds none of its controls).
    static HWND NewWindow(const std::vector<HWND>& before, DWORD dwPid)
    {
        for (HWND hWnd : tour::VisibleWindowsOf(dwPid)) {
            if (GetWindowLongW(hWnd, GWL_EXSTYLE) & WS_EX_TRANSPARENT)
                continue;
            bool bKnown = false;
            for (HWND hOld : before)
                bKnown = bKnown || hOld == hWnd;
            if (!bKnown)
                return hWnd;
        }
        return nullptr;
    }

public:
    // hProbe: the window whose texts are probed, when it is not hWnd (the side window inside
    // the Explorer window).
    void TakeShot(const wchar_t* szName, HWND hWnd, const tour::Picture* pUnlike, HWND hProbe = nullptr);

private:
    void RunStep(Program& program, const Step& step);
    void RunShellStep(const Step& step);
    void RunExplorerStep(const Program& program, const Step& step);
    void NotOpened(const wchar_t* szName, const wchar_t* szProblem = L"no window appeared");
    static void Close(HWND hWnd, Shot* pShot);

    std::wstring m_strOut;
    std::wstring m_strOnly;  // only the steps whose name holds it; empty: all
    std::vector<Shot> m_shots;
};

void Tour::TakeShot(const wchar_t* szName, HWND hWnd, const tour::Picture* pUnlike, HWND hProbe)
{
    Shot shot;
    shot.strFile = NextFile(szName);
    if (pUnlike)  // a page posted for: wait until the window shows something else
        WaitFor(kPaintBoundMs, [&] { return !(tour::SettledPicture(hWnd, 0) == *pUnlike); });
    tour::Picture picture = tour::SettledPicture(hWnd, kPaintBoundMs);
    shot.strTitle = tour::TextOf(hWnd);
    shot.nWidth = picture.width;
    shot.nHeight = picture.height;
    if (!IsWindow(hWnd) || !IsWindowVisible(hWnd))
        shot.problems.push_back(L"the window is not shown");
    else if (!StandsOnScreen(hWnd))
        shot.problems.push_back(L"the window stands off the screen or has no size");
    if (!tour::SavePng(picture, m_strOut + shot.strFile))
        shot.problems.push_back(L"no picture could be saved");
    else if (tour::ClientIsFlat(hWnd, picture))
        shot.problems.push_back(L"the window shows one flat colour");
    for (const std::wstring& str : tour::TextsThatDoNotFit(hProbe ? hProbe : hWnd, m_strOut + L"probe.txt"))
        shot.problems.push_back(L"text cut off: " + str);
    m_shots.push_back(shot);
}

void Tour::Close(HWND hWnd, Shot* pShot)
{
    auto gone = [hWnd] { return !IsWindow(hWnd) || !IsWindowVisible(hWnd); };
    if (GetClassLongPtrW(hWnd, GCW_ATOM) == 0x8000) {  // a menu: the keyboard closes it
        PostMessageW(hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
        if (WaitFor(kCloseBoundMs, gone))
            return;
    }
    PostMessageW(hWnd, WM_CLOSE, 0, 0);
    if (WaitFor(kCloseBoundMs, gone))
        return;
    PostMessageW(hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    if (!WaitFor(kCloseBoundMs, gone))
        pShot->problems.push_back(L"the window did not close");
}

void Tour::NotOpened(const wchar_t* szName, const wchar_t* szProblem)
{
    Shot missing;
    missing.strFile = NextFile(szName);
    missing.problems.push_back(szProblem);
    m_shots.push_back(missing);
}

// The context menu is shown by TrackPopupMenu, which returns only when it closes: its timer takes
// the picture from within the menu's own loop and then ends the menu.
struct MenuVisit {
    Tour* pTour;
    const wchar_t* szName;
    bool bShown;
};
MenuVisit* g_pMenuVisit = nullptr;

void CALLBACK OnMenuShown(HWND hOwner, UINT, UINT_PTR nId, DWORD)
{
    KillTimer(hOwner, nId);
    for (HWND hWnd : tour::VisibleWindowsOf(GetCurrentProcessId())) {
        if (GetClassLongPtrW(hWnd, GCW_ATOM) == 0x8000 && g_pMenuVisit && !g_pMenuVisit->bShown) {
            g_pMenuVisit->bShown = true;
            g_pMenuVisit->pTour->TakeShot(g_pMenuVisit->szName, hWnd, nullptr);
        }
    }
    EndMenu();
}

void Tour::RunShellStep(const Step& step)
{
    if (step.door == Door::ShellPage) {
        HWND hSheet = OpenPropertySheet();
        if (!hSheet)
            return NotOpened(step.szName);
        TakeShot(step.szName, hSheet, nullptr);
        DestroyWindow(hSheet);
        return;
    }
    CComPtr<IContextMenu> spMenu = ExtensionFor<IContextMenu>(CLSID_ContextMenuImpl, kSyncedFile);
    HMENU hMenu = CreatePopupMenu();
    HWND hOwner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    MenuVisit visit = {this, step.szName, false};
    if (spMenu && hMenu && hOwner && SUCCEEDED(spMenu->QueryContextMenu(hMenu, 0, 1, 0x7FFF, CMF_NORMAL)) &&
        GetMenuItemCount(hMenu) > 0) {
        g_pMenuVisit = &visit;
        SetForegroundWindow(hOwner);
        SetTimer(hOwner, 1, kMenuShownMs, &OnMenuShown);
        TrackPopupMenuEx(hMenu, TPM_RETURNCMD | TPM_LEFTALIGN, 320, 200, hOwner, nullptr);
        g_pMenuVisit = nullptr;
    }
    if (hOwner)
        DestroyWindow(hOwner);
    if (hMenu)
        DestroyMenu(hMenu);
    if (!visit.bShown)
        NotOpened(step.szName);
}

// The side window lives in the Explorer windows that show the sync folder: the tour opens one
// (tourexplorer.h), waits until the program has put its side window in, and shows it idle, with a
// file selected (its buttons then act on that file) and narrowed by its splitter button.
void Tour::RunExplorerStep(const Program& program, const Step& step)
{
    HWND hFrame = nullptr;
    HWND hSide = nullptr;
    auto placed = [&](int nWidth) {
        RECT rc = {};
        hSide = tour::ExplorerGuest(hFrame);
        return hSide && GetWindowRect(hSide, &rc) && rc.right - rc.left == nWidth;
    };
    if (tour::AskExplorer(program.hMain, tour::kExplorerOpen, kSyncFolder))
        WaitFor(kWindowBoundMs, [&] { return (hFrame = tour::FindExplorer(kSyncFolder)) != nullptr; });
    if (!hFrame || !WaitFor(kWindowBoundMs, [&] { return placed(CTabPosition::kExpandedWidth); })) {
        tour::AskExplorer(program.hMain, tour::kExplorerClose, L"");
        return NotOpened(step.szName);
    }
    TakeShot(step.szName, hFrame, nullptr, hSide);
    tour::AskExplorer(program.hMain, tour::kExplorerSelect, L"report.docx");
    const bool bTaken = WaitFor(kWindowBoundMs, [&] {
        const HWND hShare = uitest::ShownChild(hSide, kCmdShareSelected);
        return hShare && IsWindowEnabled(hShare);
    });
    TakeShot(L"sidewindow-selected", hFrame, nullptr, hSide);
    if (!bTaken)
        m_shots.back().problems.push_back(L"the side window's buttons did not take up the selected file");
    TurnPage(hSide, {nullptr, BM_CLICK, CBridgePanel::kSplitterId});
    const bool bNarrowed = WaitFor(kWindowBoundMs, [&] { return placed(CTabPosition::kNarrowWidth); });
    TakeShot(L"sidewindow-collapsed", hFrame, nullptr, hSide);
    if (!bNarrowed)
        m_shots.back().problems.push_back(L"the splitter button did not narrow the side window");
    tour::AskExplorer(program.hMain, tour::kExplorerClose, L"");
}

void Tour::RunStep(Program& program, const Step& step)
{
    if (step.door == Door::ShellPage || step.door == Door::ShellMenu)
        return RunShellStep(step);
    if (step.door == Door::Explorer)
        return RunExplorerStep(program, step);
    const DWORD dwPid = program.pi.dwProcessId;
    if (step.szSyncNowReply) {
        const std::wstring strCalls = m_strOut + L"calls.log";
        const std::string strState = std::string("\"state\":\"") + step.szSyncNowState + "\"";
        const size_t nSeen = CountInFile(strCalls, strState);
        PostMessageW(program.hMain, WM_COMMAND, MAKEWPARAM(kCmdSyncNow, 0), 0);
        WaitFor(kWindowBoundMs, [&] { return CountInFile(strCalls, strState) > nSeen; });
    }
    std::vector<HWND> before = tour::VisibleWindowsOf(dwPid);
    HWND hWnd = nullptr;
    if (OpenDoor(program, step))
        WaitFor(kWindowBoundMs, [&] { return (hWnd = NewWindow(before, dwPid)) != nullptr; });
    if (!hWnd)
        return NotOpened(step.szName);
    WaitFor(kPaintBoundMs, [&] { return StandsOnScreen(hWnd); });
    tour::Pause(step.dwFillsAfterMs);
    TakeShot(step.szName, hWnd, nullptr);
    for (const Page& page : step.pages) {
        tour::Picture last = tour::SettledPicture(hWnd, 0);
        HWND hActedOn = TurnPage(hWnd, page);
        if (!page.szName)  // the next action waits for what this one did
            WaitFor(kPaintBoundMs, [&] { return !(tour::SettledPicture(hWnd, 0) == last); });
        if (page.nReadyId != 0 &&
            !WaitFor(kWindowBoundMs, [&] { return IsReady(hWnd, page.nReadyId, hActedOn); })) {
            NotOpened(page.szName ? page.szName : step.szName, L"the page did not come within its time");
            continue;
        }
        if (page.szName)
            TakeShot(page.szName, hWnd, &last);
    }
    // Whatever the step opened is closed again, front first.
    for (int nRound = 0; nRound < 4 && !step.bLeftOpen; ++nRound) {
        HWND hOpen = NewWindow(before, dwPid);
        if (!hOpen)
            break;
        Close(hOpen, &m_shots.back());
    }
}

bool Tour::WriteIndex() const
{
    std::ofstream out((m_strOut + L"index.html").c_str(), std::ios::binary);
    out << "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\"><title>Tessaly: every window</title>\n"
           "<style>body{font-family:sans-serif;background:#eee}figure{display:inline-block;vertical-align:top;"
           "margin:8px;padding:8px;background:#fff}figcaption{max-width:480px}.bad{color:#b00}</style></head><body>\n"
           "<h1>Tessaly: every window</h1>\n";
    for (const Shot& shot : m_shots) {
        out << "<figure><img src=\"" << Html(shot.strFile) << "\" alt=\"\"><figcaption><b>" << Html(shot.strFile)
            << "</b><br>" << Html(shot.strTitle) << " (" << shot.nWidth << "&times;" << shot.nHeight << ")";
        for (const std::wstring& str : shot.problems)
            out << "<br><span class=\"bad\">" << Html(str) << "</span>";
        out << "</figcaption></figure>\n";
    }
    out << "</body></html>\n";
    return static_cast<bool>(out);
}

bool Tour::WriteReport() const
{
    std::ofstream out((m_strOut + L"report.txt").c_str(), std::ios::binary);
    for (const Shot& shot : m_shots) {
        out << Utf8(shot.strFile) << (shot.problems.empty() ? ": ok" : ": FAILED") << " (" << shot.nWidth << "x"
            << shot.nHeight << ") " << Utf8(shot.strTitle) << "\n";
        for (const std::wstring& str : shot.problems)
            out << "    " << Utf8(str) << "\n";
    }
    return static_cast<bool>(out);
}

// ---- The program ----

bool StartProgram(Program& program, const std::wstring& strScenario, const std::wstring& strCalls,
                  const std::wstring& strProbe)
{
    program.strFolder = OwnFolder();
    SetEnvironmentVariableW(L"VELTA_SCENARIO", strScenario.c_str());
    SetEnvironmentVariableW(L"VELTA_CALLLOG", strCalls.c_str());
    SetEnvironmentVariableW(tour::kProbeFileVariable, strProbe.c_str());
    std::wstring strCommand = L"\"" + program.strFolder + L"velta.exe\"";
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    if (!CreateProcessW(nullptr, &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &program.pi))
        return false;
    const bool bReady = WaitFor(kStartBoundMs, [&] {
        HWND hWnd = nullptr;
        while ((hWnd = FindWindowExW(nullptr, hWnd, nullptr, kMainWndTitle)) != nullptr) {
            DWORD dwPid = 0;
            GetWindowThreadProcessId(hWnd, &dwPid);
            if (dwPid == program.pi.dwProcessId)
                program.hMain = hWnd;
        }
        return program.hMain && FileHas(strCalls, "ZNST_Idle");
    });
    return bReady;
}

void EndProgram(Program& program)
{
    if (!program.pi.hProcess)
        return;
    RunSwitch(program, L"-exit");
    if (WaitForSingleObject(program.pi.hProcess, kExitBoundMs) != WAIT_OBJECT_0)
        TerminateProcess(program.pi.hProcess, 1);
    CloseHandle(program.pi.hThread);
    CloseHandle(program.pi.hProcess);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3 && argc != 4) {
        fwprintf(stderr, L"usage: tour.exe <output folder> <engine scenario> [part of a window's name]\n");
        return 2;
    }
    std::wstring strOut = argv[1];
    if (strOut.back() != L'\\')
        strOut += L'\\';
    CreateDirectoryW(strOut.c_str(), nullptr);
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok || FAILED(CoInitialize(nullptr)))
        return 2;
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);

    int nResult = 2;
    Program program;
    const std::wstring strScenario = strOut + L"scenario.json";
    const std::wstring strOnly = argc == 4 ? argv[3] : L"";
    if (!ComposeScenario(argv[2], strScenario, strOnly)) {
        std::ofstream((strOut + L"report.txt").c_str()) << "the scenario cannot be read\n";
    } else if (!StartProgram(program, strScenario, strOut + L"calls.log", strOut + L"probe.txt")) {
        std::ofstream((strOut + L"report.txt").c_str()) << "velta.exe did not start, log in and synchronise in time\n";
    } else {
        Tour tour(strOut, strOnly);
        tour.Run(program);
        tour.WriteIndex();
        tour.WriteReport();
        nResult = tour.Failures() == 0 ? 0 : 1;
    }
    EndProgram(program);
    CoUninitialize();
    Gdiplus::GdiplusShutdown(token);
    // Started in a virtual desktop, whose explorer does not pass the exit code on.
    std::ofstream((strOut + L"status").c_str(), std::ios::binary) << nResult << "\n";
    return nResult;
}
