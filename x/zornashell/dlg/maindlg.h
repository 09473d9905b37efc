// CMainDlg: the hidden main window of the program. It owns the tray icon and menu, every top-level
// dialog and the state timer; the application object (CShellApp) owns it as its member m_MainDlg
// and reaches the user interface through the operations below.
//
// Declared here with what the application core and the state handlers use of it; the window
// itself comes with the main window's own sources. The window runs on the main thread: every
// operation below is called there unless its comment says otherwise.
//
// What the rest of the program relies on:
// - The window's title is kMainWndTitle; another start of the program finds it by that title
//   and this process's id, and asks it to end with WM_CLOSE, whose handler ends the program
//   through IShellApp::ExitApp.
// - Destroying the window posts the quit message with 0, which ends the main message loop.
// - Texts arrive as owned copies (dlg/mainwndmsg.h); the handlers free them.
#pragma once

#include "balloon/balloonmanager.h"
#include "dlg/forceshutdowndlg.h"
#include "dlg/mainwndmsg.h"
#include "zornahelper/ishellapp.h"

#include <atlbase.h>
#include <atlstr.h>
#include <atlwin.h>

constexpr wchar_t kMainWndTitle[] = L"Brenmoor_Zorna_Mainwnd";

typedef CWinTraits<WS_POPUP | WS_BORDER | WS_SYSMENU, WS_EX_TOOLWINDOW> CMainWndTraits;

class CMainDlg : public CWindowImpl<CMainDlg, CWindow, CMainWndTraits> {
public:
    CMainDlg();
    ~CMainDlg();
    CMainDlg(const CMainDlg&) = delete;
    CMainDlg& operator=(const CMainDlg&) = delete;

    // The message map.
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD dwMsgMapID = 0) override;

    // ---- Life of the window ----
    // Keeps the application object (asserted non-null), creates the hidden window and registers
    // it for the session's change notifications. S_OK; a failed creation leaves m_hWnd null.
    HRESULT CreateMainWindow(IShellApp* pShellApp);
    // Start without the tray icon ("-silent"); a later forwarded "-ShowTray" adds it.
    void SetSilent();
    // Closes the windows of the logged-in user, stops the tool library; the result is not used.
    HRESULT CloseAllWindows();
    void StartUserServices();
    void PrepareExit();
    // Closes the remaining dialogs, ends the balloon manager, stops the timers and waits for the
    // space-figure worker.
    void UnInit();
    // Re-adds the My Computer entry, unregisters the session notifications, destroys the window.
    HRESULT DestroyMainWindow();

    // ---- Requests of the application object ----
    // Keeps its own copy of the switch and posts WM_MAIN_CMDLINE with it; TRUE when posted.
    BOOL DoCmdLineOption(LPCWSTR szCmdLine);
    HRESULT ShowBalloon(int eBalloonStype, LPCWSTR szTile, LPCWSTR szMessage, LPCWSTR szExtraParams,
                        DWORD dwShowingTime, int* nWaitResult);
    // Called off the main thread: run the login wizard and block until it has ended.
    HRESULT ShowWebDialog(LPCWSTR szUrl, const LoginRequest* pRequest, LoginResult* pResult);
    HRESULT RunLoginWizard(const LoginRequest* pRequest, LoginResult* pResult);
    HRESULT CloseWebDialog();
    HRESULT ReStartTimer30min();
    void SetTrayDefaultItem(int nCommandId);
    void EnablePauseMenu(BOOL bEnable);
    void GetShutDownAfterSync(int* pbShutDown);
    LRESULT OnAutoShutdown(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);
    LRESULT CancelShutDown(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);
    HRESULT DisablePauseButton();
    HRESULT EnablePauseButton();
    HRESULT RefreshHistoryRecords(int nValue);
    HRESULT SetExplorerInfo(ExplorerInfo info);
    // A modal message dialog over the active window; the chosen button.
    HRESULT ShowMessageDlg(LPCWSTR szTitle, LPCWSTR szText, LPCWSTR szButtons, int nIconType, int nButtonMode);
    // Of the tray-icon mix-in: FALSE makes a right click open the settings instead of the menu.
    void EnableMenu(BOOL bEnable);

    // ---- Used by the state handlers ----
    void SetOfflineTrayIcon();
    void SetNormalTrayIcon();
    void SetErrorTrayIcon();
    void SetPauseTrayIcon();
    void StepSyncingTrayIcon();
    void UpdateSyncTooltip(const ZornaState* pZornaState);
    // The record is large (ZornaState): passed by reference.
    void NotifyStateListener(const ZornaState& state);
    HRESULT StartLogin(int nPage);
    BOOL NeedShowRegPage();
    void OpenConflictFile();
    BOOL RestartClient(LPCWSTR szArgs);
    void SetShutDownAfterSync(BOOL bShutDown);
    // Of the tray-icon mix-in: keeps the text as the icon's tooltip and shows it at once when the
    // cursor rests on the icon; a null text returns 0 and changes nothing. The flag is not read.
    int SetTooltipText(LPCWSTR szText, BOOL bUnused);
    // Of the tray-icon mix-in: the command a left click on the icon sends (0: the menu's first item).
    void SetDefaultItem(UINT nCommandId);
    // The windows that need a logged-in user: each is closed (WM_CLOSE) or destroyed when it is
    // open, and nothing happens otherwise.
    void DestroyReloginWnd();
    void ClosePublinkDlgs();
    void CloseForceShutDownDlg();
    void CloseBindEmailDlg();
    void CloseErrorReportDlg();
    void CloseClearCacheDlg();
    void CloseCacheRemindDlg();
    void CloseSelectiveDlg();
    void CloseCheckinDlg();
    void CloseKeepFilesDlg();
    void CloseLogoutConfirmDlg();
    void CloseExitConfirmDlg();
    void CloseEngineMessageDlg();
    void CloseExplorerTabWindow();
    void CloseCleanupDlgs();
    void CloseNewUserGuide();

    // Read and written by the state handlers.
    CBalloonManager m_BalloonManager;
    CForceShutDownDlg m_ForceShutDownDlg;  // the shutdown countdown; its window may not exist
    int m_nShutDownStage = 0;              // 0 none, 1 requested, 2 an indexing pass ended since
    BOOL m_bCountdownRunning = FALSE;
    CString m_strConflictPath;             // what OpenConflictFile opens; empty when none

    // The application object it was created with (no reference is taken: it owns this window).
    IShellApp* m_pShellApp = nullptr;
};
