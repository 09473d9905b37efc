// What the test implementations of the program's neighbours (the main window, the balloon manager,
// the recent sync records, the send-to command, the tips window, the shutdown countdown) were
// asked, in order, one text per call or handled message: "CMainDlg::CloseAllWindows",
// "WM_MAIN_SHARE x|y|z", ...
//
// Entries are kept in memory for in-process tests and, when the environment variable
// TESSALY_TEST_NEIGHBOUR_LOG names a file, appended to it as UTF-8 lines "<process id> <entry>"
// for tests that run the test build of the program in processes of their own; the auto-reset
// event that TESSALY_TEST_NEIGHBOUR_EVENT names is then set after each line. Any thread may
// record.
#pragma once

#include "dlg/forceshutdowndlg.h"

#include <windows.h>

#include <string>
#include <vector>

class CBalloonContext;

namespace neighbours {

constexpr wchar_t kNeighbourLogVariable[] = L"TESSALY_TEST_NEIGHBOUR_LOG";
constexpr wchar_t kNeighbourEventVariable[] = L"TESSALY_TEST_NEIGHBOUR_EVENT";

void Record(const std::wstring& strEntry);
std::vector<std::wstring> Entries();
void Clear();
// The recorded entries that start with szPrefix.
std::vector<std::wstring> EntriesStartingWith(const wchar_t* szPrefix);

// How the test implementations answer; tests change it, Reset restores these defaults.
struct Behaviour {
    bool bFailCreateWindow = false;  // CMainDlg::CreateMainWindow leaves the window null
    LRESULT lSentResult = 0;         // result of the sent messages
    HRESULT hrCall = S_OK;           // result of the CMainDlg operations that return one
    bool bExitInSentMessage = false; // WM_MAIN_BINDEMAIL ends the program (IShellApp::ExitApp)
    int nShutDownAfterSync = 1;      // what CMainDlg::GetShutDownAfterSync answers
    BOOL bNeedShowRegPage = FALSE;   // CMainDlg::NeedShowRegPage
    BOOL bShutDownDlgOpen = FALSE;   // CForceShutDownDlg::IsWindow
    BOOL bSyncBalloonShown = FALSE;  // CBalloonManager::ShowSyncBalloon
};
Behaviour& TestBehaviour();
void Reset();

// The contexts handed to CBalloonManager::ShowBalloon, in order; the test implementation owns them
// until Reset. A test answers a balloon with OnResult, as the balloon would.
std::vector<CBalloonContext*> BalloonContexts();
void ClearBalloonContexts();

// What the last CForceShutDownDlg::Show was given.
struct ShutDownCallback {
    ForceShutDownCallback pfnCallback = nullptr;
    LPVOID pContext = nullptr;
};
ShutDownCallback LastShutDownCallback();

// The lines of a neighbour log file written by another process (UTF-8 decoded).
std::vector<std::wstring> ReadLogFile(const std::wstring& strPath);

}  // namespace neighbours
