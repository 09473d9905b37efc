// The test implementation of the main window: a real hidden window with the program's title that
// records every operation and handled message (neighbourlog.h) and does nothing else, except what
// the application core relies on: WM_CLOSE ends the program through IShellApp::ExitApp, and the
// window's destruction ends the message loop.
#include "dlg/maindlg.h"

#include "errorcheck/errorcheck.h"
#include "neighbourlog.h"
#include "threadmanage/threadmanage.h"

#include <atltypes.h>

#include <string>
#include <vector>

namespace {

std::wstring Text(LPCWSTR sz)
{
    return sz ? sz : L"(null)";
}

// Names the messages whose lParam carries a text that the receiver has to take over, and gives
// null for the others. A message posted with PostOwnedText but not listed here would reach the
// switch in ProcessWindowMessage, where no case takes its text.
const wchar_t* OwnedTextMessageName(UINT uMsg)
{
    switch (uMsg) {
    case WM_MAIN_CMDLINE: return L"WM_MAIN_CMDLINE";
    case WM_MAIN_SHARE: return L"WM_MAIN_SHARE";
    case WM_MAIN_PUBLINK: return L"WM_MAIN_PUBLINK";
    case WM_MAIN_HISTORY: return L"WM_MAIN_HISTORY";
    case WM_MAIN_COMPRESSEDFIX: return L"WM_MAIN_COMPRESSEDFIX";
    case WM_MAIN_CLEARCACHE: return L"WM_MAIN_CLEARCACHE";
    case WM_MAIN_REBINDPATH: return L"WM_MAIN_REBINDPATH";
    case WM_MAIN_ASKENGINE: return L"WM_MAIN_ASKENGINE";
    case WM_MAIN_UPDATEBALLOON: return L"WM_MAIN_UPDATEBALLOON";
    default: return nullptr;
    }
}

}  // namespace

// Makes no window; m_hWnd stays null until CreateMainWindow.
CMainDlg::CMainDlg(CZornahelper& gateway)
    : m_SelectiveDlg(gateway, CThreadManage::Instance()), m_StateDispatch(this, gateway), m_gateway(gateway)
{
}

CMainDlg::~CMainDlg()
{
    // The window has to go while the object is still a CMainDlg, so that ProcessWindowMessage sees
    // WM_DESTROY and discards the texts still queued. After DestroyMainWindow there is no window
    // left and nothing happens here.
    if (IsWindow())
        DestroyWindow();
}

BOOL CMainDlg::ProcessWindowMessage(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult, DWORD)
{
    using neighbours::Record;
    // Checked before the switch because these messages share one treatment: take the text, record
    // it, answer 0.
    if (const wchar_t* szName = OwnedTextMessageName(uMsg)) {
        // The unique_ptr takes ownership and frees the text at the end of this block. A
        // WM_MAIN_SHARE carrying "x|y|z" is recorded as "WM_MAIN_SHARE x|y|z", and one without a
        // text as "WM_MAIN_SHARE (none)".
        std::unique_ptr<CString> pText = TakePostedText(lParam);
        Record(std::wstring(szName) + L" " + (pText ? pText->GetString() : L"(none)"));
        lResult = 0;
        return TRUE;
    }
    switch (uMsg) {
    case WM_MAIN_OPTIONS: {
        // The vector belongs to the sender, so it is only read here and not kept. Only its first
        // page is recorded: {3, 1} gives "WM_MAIN_OPTIONS 3", while a null pointer or an empty
        // vector gives -1.
        const std::vector<int>* pPages = reinterpret_cast<const std::vector<int>*>(lParam);
        Record(L"WM_MAIN_OPTIONS " + std::to_wstring(pPages && !pPages->empty() ? pPages->front() : -1));
        lResult = neighbours::TestBehaviour().lSentResult;
        return TRUE;
    }
    case WM_MAIN_BINDEMAIL:
        // Runs ExitApp while the sender is still waiting for its answer, which lets a test end the
        // program in the middle of a sent message. The suffix "(exit)" tells this entry from the
        // plain one. Without the flag, or before CreateMainWindow has set m_pShellApp, the message
        // is recorded like the two below.
        if (neighbours::TestBehaviour().bExitInSentMessage && m_pShellApp) {
            Record(L"WM_MAIN_BINDEMAIL (exit)");
            m_pShellApp->ExitApp();
            lResult = neighbours::TestBehaviour().lSentResult;
            return TRUE;
        }
        // fall through
    case WM_MAIN_ACCOUNTSETUP:
    case WM_MAIN_CACHEFULL:
        // Only WM_MAIN_CACHEFULL adds its lParam, so a value of 5 gives "WM_MAIN_CACHEFULL 5". The
        // other two are recorded by name alone.
        Record((uMsg == WM_MAIN_BINDEMAIL ? L"WM_MAIN_BINDEMAIL"
                : uMsg == WM_MAIN_ACCOUNTSETUP ? L"WM_MAIN_ACCOUNTSETUP"
                                               : L"WM_MAIN_CACHEFULL " + std::to_wstring(lParam)));
        lResult = neighbours::TestBehaviour().lSentResult;
        return TRUE;
    case WM_MAIN_SELECTIVE:
        Record(L"WM_MAIN_SELECTIVE");
        return TRUE;
    case WM_MAINWND_NOTIFY:
        Record(L"WM_MAINWND_NOTIFY");
        return TRUE;
    case WM_MAIN_SHOWFIRSTGUIDE:
        Record(L"WM_MAIN_SHOWFIRSTGUIDE " + std::to_wstring(wParam));
        return TRUE;
    case WM_MAIN_NEEDRELOGIN:
        // Both parameters are cast to int so that negative values stay readable: in a 64-bit build
        // a wParam of -1 would otherwise be written as 18446744073709551615.
        Record(L"WM_MAIN_NEEDRELOGIN " + std::to_wstring(static_cast<int>(wParam)) + L" " +
               std::to_wstring(static_cast<int>(lParam)));
        lResult = 0;
        return TRUE;
    case WM_MAIN_DISKFULL:
        Record(L"WM_MAIN_DISKFULL");
        return TRUE;
    case WM_MAIN_SPACEFULL:
        Record(L"WM_MAIN_SPACEFULL");
        return TRUE;
    case WM_COMMAND:
        // The low word of wParam is the command id; the high word tells a menu from an accelerator
        // or holds a notification code, and is left out. A wParam of 0x00010064 is recorded as
        // "WM_COMMAND 100".
        Record(L"WM_COMMAND " + std::to_wstring(LOWORD(wParam)));
        return TRUE;
    case WM_CLOSE:
        // Returning TRUE keeps the message from the default window procedure, which would destroy
        // the window at once. Here the window stays until DestroyMainWindow or the destructor
        // removes it.
        Record(L"WM_CLOSE");
        if (m_pShellApp)
            m_pShellApp->ExitApp();
        lResult = 0;
        return TRUE;
    case WM_DESTROY:
        // Has to happen while m_hWnd is still valid. Messages still queued for the window are not
        // delivered once it is gone, and the texts they own would leak.
        DiscardPostedTexts(m_hWnd, kOwnedTextMessages, kOwnedTextMessageCount);
        ::PostQuitMessage(0);
        return TRUE;
    default:
        // Unhandled messages go on to the default processing, which creation, timers and painting
        // need.
        return FALSE;
    }
}

// What the real window's bases ask of it: nothing here.
BOOL CMainDlg::PreTranslateMessage(MSG*) { return FALSE; }
BOOL CMainDlg::OnIdle() { return FALSE; }
HRESULT CMainDlg::GetObject(int, void**) { return 0; }
LRESULT CMainDlg::PrepareMenu(HMENU) { return 0; }
void CMainDlg::OnTrayIconHover(BOOL, POINT, BOOL) {}
void CMainDlg::OnTrayMenuClosed() {}
// The qualified call reaches the base class; without "CWindow::" the method would call itself
// without end. The same holds for KillTimer. ProcessWindowMessage has no case for WM_TIMER, so a
// timer that fires leaves no entry.
UINT_PTR CMainDlg::SetTimer(UINT_PTR nIDEvent, UINT nElapse) { return CWindow::SetTimer(nIDEvent, nElapse); }
BOOL CMainDlg::KillTimer(UINT_PTR nIDEvent) { return CWindow::KillTimer(nIDEvent); }

// Answers S_OK even when bFailCreateWindow leaves m_hWnd null, so a caller learns of the failure
// from the window handle and not from the result.
HRESULT CMainDlg::CreateMainWindow(IShellApp* pShellApp)
{
    ASSERT(pShellApp);
    neighbours::Record(L"CMainDlg::CreateMainWindow");
    // Kept for ProcessWindowMessage, which calls ExitApp through it, so the shell application has
    // to outlive the window.
    m_pShellApp = pShellApp;
    if (!neighbours::TestBehaviour().bFailCreateWindow)
        Create(nullptr, CRect(0, 0, 0, 0), kMainWndTitle);
    return S_OK;
}

void CMainDlg::SetSilent() { neighbours::Record(L"CMainDlg::SetSilent"); }

HRESULT CMainDlg::CloseAllWindows()
{
    neighbours::Record(L"CMainDlg::CloseAllWindows");
    return S_OK;
}

void CMainDlg::StartUserServices() { neighbours::Record(L"CMainDlg::StartUserServices"); }
void CMainDlg::PrepareExit() { neighbours::Record(L"CMainDlg::PrepareExit"); }
void CMainDlg::UnInit() { neighbours::Record(L"CMainDlg::UnInit"); }

HRESULT CMainDlg::DestroyMainWindow()
{
    neighbours::Record(L"CMainDlg::DestroyMainWindow");
    // The test makes a repeated call harmless. Destroying the window sends WM_DESTROY, which posts
    // the quit message to the calling thread, so this has to run on the thread that created the
    // window.
    if (IsWindow())
        DestroyWindow();
    return S_OK;
}

BOOL CMainDlg::DoCmdLineOption(LPCWSTR szCmdLine)
{
    // One option leaves two entries: this one at once, and a second when the message loop handles
    // the posted text. For "-exit" they are "CMainDlg::DoCmdLineOption -exit" and later
    // "WM_MAIN_CMDLINE -exit". The result tells only about the posting, not about the handling.
    neighbours::Record(L"CMainDlg::DoCmdLineOption " + Text(szCmdLine));
    return PostOwnedText(m_hWnd, WM_MAIN_CMDLINE, 0, szCmdLine);
}

HRESULT CMainDlg::ShowBalloon(int eBalloonStype, LPCWSTR szTile, LPCWSTR szMessage, LPCWSTR szExtraParams,
                              DWORD dwShowingTime, int*)
{
    // The time is written unsigned here, unlike in CBalloonManager::ShowBalloon: 0xFFFFFFFF
    // appears as 4294967295. The unnamed last parameter is not written to.
    neighbours::Record(L"CMainDlg::ShowBalloon " + std::to_wstring(eBalloonStype) + L" " + Text(szTile) + L" " +
                       Text(szMessage) + L" " + Text(szExtraParams) + L" " + std::to_wstring(dwShowingTime));
    return neighbours::TestBehaviour().hrCall;
}

HRESULT CMainDlg::ShowWebDialog(LPCWSTR szUrl, const LoginRequest*, LoginResult*)
{
    // Only the address is recorded. The login result is not filled in, so a caller must not expect
    // data in it even when hrCall is S_OK.
    neighbours::Record(L"CMainDlg::ShowWebDialog " + Text(szUrl));
    return neighbours::TestBehaviour().hrCall;
}

HRESULT CMainDlg::RunLoginWizard(const LoginRequest*, LoginResult*)
{
    neighbours::Record(L"CMainDlg::RunLoginWizard");
    return neighbours::TestBehaviour().hrCall;
}

HRESULT CMainDlg::CloseWebDialog()
{
    neighbours::Record(L"CMainDlg::CloseWebDialog");
    return S_OK;
}

HRESULT CMainDlg::ReStartTimer30min()
{
    neighbours::Record(L"CMainDlg::ReStartTimer30min");
    return S_OK;
}

void CMainDlg::SetTrayDefaultItem(int nCommandId)
{
    neighbours::Record(L"CMainDlg::SetTrayDefaultItem " + std::to_wstring(nCommandId));
}

void CMainDlg::EnablePauseMenu(BOOL bEnable)
{
    neighbours::Record(L"CMainDlg::EnablePauseMenu " + std::to_wstring(bEnable));
}

void CMainDlg::GetShutDownAfterSync(int* pbShutDown)
{
    neighbours::Record(L"CMainDlg::GetShutDownAfterSync");
    // A null pointer is tolerated and the call is still recorded. By default the value written is
    // 1.
    if (pbShutDown)
        *pbShutDown = neighbours::TestBehaviour().nShutDownAfterSync;
}

LRESULT CMainDlg::OnAutoShutdown(WORD, WORD, HWND, BOOL&)
{
    // ProcessWindowMessage records WM_COMMAND itself and does not route ids to this handler, so
    // this entry appears only when the method is called directly. The same holds for
    // CancelShutDown.
    neighbours::Record(L"CMainDlg::OnAutoShutdown");
    return neighbours::TestBehaviour().hrCall;
}

LRESULT CMainDlg::CancelShutDown(WORD, WORD, HWND, BOOL&)
{
    neighbours::Record(L"CMainDlg::CancelShutDown");
    return neighbours::TestBehaviour().hrCall;
}

HRESULT CMainDlg::DisablePauseButton()
{
    neighbours::Record(L"CMainDlg::DisablePauseButton");
    return neighbours::TestBehaviour().hrCall;
}

HRESULT CMainDlg::EnablePauseButton()
{
    neighbours::Record(L"CMainDlg::EnablePauseButton");
    return neighbours::TestBehaviour().hrCall;
}

HRESULT CMainDlg::RefreshHistoryRecords(int nValue)
{
    neighbours::Record(L"CMainDlg::RefreshHistoryRecords " + std::to_wstring(nValue));
    return neighbours::TestBehaviour().hrCall;
}

HRESULT CMainDlg::SetExplorerInfo(ExplorerInfo info)
{
    neighbours::Record(L"CMainDlg::SetExplorerInfo " + std::wstring(info.szFolderPath) + L" " + info.szItemName);
    return neighbours::TestBehaviour().hrCall;
}

HRESULT CMainDlg::ShowMessageDlg(LPCWSTR szTitle, LPCWSTR szText, LPCWSTR szButtons, int nIconType, int nButtonMode)
{
    // The fields are separated by spaces and not quoted, so a text that itself has spaces runs
    // into the next field; expected entries have to be compared as a whole.
    neighbours::Record(L"CMainDlg::ShowMessageDlg " + Text(szTitle) + L" " + Text(szText) + L" " + Text(szButtons) +
                       L" " + std::to_wstring(nIconType) + L" " + std::to_wstring(nButtonMode));
    return neighbours::TestBehaviour().hrCall;
}

void CMainDlg::EnableMenu(BOOL bEnable)
{
    neighbours::Record(L"CMainDlg::EnableMenu " + std::to_wstring(bEnable));
}

// ---- Used by the state handlers ----

void CMainDlg::SetOfflineTrayIcon() { neighbours::Record(L"CMainDlg::SetOfflineTrayIcon"); }
void CMainDlg::SetNormalTrayIcon() { neighbours::Record(L"CMainDlg::SetNormalTrayIcon"); }
void CMainDlg::SetErrorTrayIcon() { neighbours::Record(L"CMainDlg::SetErrorTrayIcon"); }
void CMainDlg::SetPauseTrayIcon() { neighbours::Record(L"CMainDlg::SetPauseTrayIcon"); }
void CMainDlg::StepSyncingTrayIcon() { neighbours::Record(L"CMainDlg::StepSyncingTrayIcon"); }

void CMainDlg::UpdateSyncTooltip(const ZornaState* pZornaState)
{
    // Only the upload count stands for the state: a count of 3 gives "CMainDlg::UpdateSyncTooltip
    // 3", and a null state gives "(null)".
    neighbours::Record(L"CMainDlg::UpdateSyncTooltip " +
                       (pZornaState ? std::to_wstring(pZornaState->Sync.nUploadCount) : std::wstring(L"(null)")));
}

void CMainDlg::NotifyStateListener(const ZornaState& state)
{
    // Only the type is recorded, so changes elsewhere in the state do not show in the log.
    neighbours::Record(L"CMainDlg::NotifyStateListener " + std::to_wstring(state.eType));
}

HRESULT CMainDlg::StartLogin(int nPage)
{
    neighbours::Record(L"CMainDlg::StartLogin " + std::to_wstring(nPage));
    return neighbours::TestBehaviour().hrCall;
}

BOOL CMainDlg::NeedShowRegPage()
{
    // Not recorded, unlike its neighbours: asking leaves no trace, and tests that compare the
    // whole log need no entry for it.
    return neighbours::TestBehaviour().bNeedShowRegPage;
}

void CMainDlg::OpenConflictFile()
{
    // The path comes from the member and not from an argument, so it must be set before the call
    // to appear in the entry.
    neighbours::Record(L"CMainDlg::OpenConflictFile " + std::wstring(m_strConflictPath.GetString()));
}

BOOL CMainDlg::RestartClient(LPCWSTR szArgs)
{
    neighbours::Record(L"CMainDlg::RestartClient" + Text(szArgs));
    // Reports success although no process is started, so the caller goes on as after a restart.
    return TRUE;
}

void CMainDlg::SetShutDownAfterSync(BOOL bShutDown)
{
    neighbours::Record(L"CMainDlg::SetShutDownAfterSync " + std::to_wstring(bShutDown));
}

int CMainDlg::SetTooltipText(LPCWSTR szText, BOOL)
{
    neighbours::Record(L"CMainDlg::SetTooltipText " + Text(szText));
    // Gives 1 for any text, the empty one included, and 0 only for null.
    return szText ? 1 : 0;
}

void CMainDlg::SetDefaultItem(UINT nCommandId)
{
    // Its entry name differs from that of SetTrayDefaultItem, so a test can tell which of the two
    // was called.
    neighbours::Record(L"CMainDlg::SetDefaultItem " + std::to_wstring(nCommandId));
}

// Each of the closing methods below leaves an entry of its own, so a test can check which windows
// were closed and in which order. No window state is kept, so closing twice gives two entries.
void CMainDlg::DestroyReloginWnd() { neighbours::Record(L"CMainDlg::DestroyReloginWnd"); }
void CMainDlg::ClosePublinkDlgs() { neighbours::Record(L"CMainDlg::ClosePublinkDlgs"); }
void CMainDlg::CloseForceShutDownDlg() { neighbours::Record(L"CMainDlg::CloseForceShutDownDlg"); }
void CMainDlg::CloseBindEmailDlg() { neighbours::Record(L"CMainDlg::CloseBindEmailDlg"); }
void CMainDlg::CloseErrorReportDlg() { neighbours::Record(L"CMainDlg::CloseErrorReportDlg"); }
void CMainDlg::ShowErrorReport(LPCWSTR szLines)
{
    neighbours::Record(L"CMainDlg::ShowErrorReport " + std::wstring(szLines));
}
void CMainDlg::CloseClearCacheDlg() { neighbours::Record(L"CMainDlg::CloseClearCacheDlg"); }
void CMainDlg::CloseCacheRemindDlg() { neighbours::Record(L"CMainDlg::CloseCacheRemindDlg"); }
void CMainDlg::CloseSelectiveDlg() { neighbours::Record(L"CMainDlg::CloseSelectiveDlg"); }
void CMainDlg::CloseCheckinDlg() { neighbours::Record(L"CMainDlg::CloseCheckinDlg"); }
void CMainDlg::CloseKeepFilesDlg() { neighbours::Record(L"CMainDlg::CloseKeepFilesDlg"); }
void CMainDlg::CloseLogoutConfirmDlg() { neighbours::Record(L"CMainDlg::CloseLogoutConfirmDlg"); }
void CMainDlg::CloseExitConfirmDlg() { neighbours::Record(L"CMainDlg::CloseExitConfirmDlg"); }
void CMainDlg::CloseEngineMessageDlg() { neighbours::Record(L"CMainDlg::CloseEngineMessageDlg"); }
void CMainDlg::CloseExplorerTabWindow() { neighbours::Record(L"CMainDlg::CloseExplorerTabWindow"); }
void CMainDlg::CloseCleanupDlgs() { neighbours::Record(L"CMainDlg::CloseCleanupDlgs"); }
void CMainDlg::CloseNewUserGuide() { neighbours::Record(L"CMainDlg::CloseNewUserGuide"); }
