// CMainDlg: the hidden main window of the program. It owns the tray icon and its menu, every
// top-level dialog of the program (as members whose windows exist only while shown), the state
// dispatcher and the timers that drive the program; the application object (CShellApp) owns it as
// its member m_MainDlg and reaches the user interface through the operations below. Other threads
// and other windows ask it for work through its private messages (dlg/mainwndmsg.h).
//
// What the rest of the program relies on:
// - The window's title is kMainWndTitle; another start of the program finds it by that title
//   and this process's id, and asks it to end with WM_CLOSE, whose handler ends the program
//   through IShellApp::ExitApp.
// - Destroying the window posts the quit message with 0, which ends the main message loop.
// - Texts arrive as owned copies (dlg/mainwndmsg.h); the handlers take them over.
//
// Timers: 1 polls the engine (500 ms) and services the balloons every 20th tick; 2 and 4 tick
// without effect; 3 re-adds a lost tray icon while the engine logs in (1 s, gives up after 30
// ticks); 5 and 6 drive the side window; 7 tells the engine once that it became idle.
//
// Threads: everything runs on the main thread, except the space-figure worker, which reads the
// engine's space figures and posts their text back; it never touches a window or this object.
#pragma once

#include "balloon/balloonmanager.h"
#include "dlg/forceshutdowndlg.h"
#include "dlg/maindlgmembers.h"
#include "dlg/mainwndmsg.h"
#include "tray/trayarrow.h"
#include "tray/trayiconimpl.h"
#include "zornahelper/ishellapp.h"
#include "zornahelper/zornahelper.h"
#include "zornahelper/zornastatedispatch.h"

#include <atlapp.h>
#include <atlbase.h>
#include <atlframe.h>
#include <atlgdi.h>
#include <atlstr.h>
#include <atluser.h>
#include <atlwin.h>

#include <memory>
#include <vector>

constexpr wchar_t kMainWndTitle[] = L"Brenmoor_Zorna_Mainwnd";

// The space-figure worker's text (owned, dlg/mainwndmsg.h); an internal message of this window.
constexpr UINT WM_MAIN_SPACETEXT = WM_APP + 0x21;

typedef CWinTraits<WS_POPUP | WS_BORDER | WS_SYSMENU, WS_EX_TOOLWINDOW> CMainWndTraits;

// Called with every polled state record; nothing in the program sets one.
typedef void (*StateListener)(LPVOID pContext, const ZornaState& state);

// The system's own modal windows that the main window opens; tests put in their own.
struct MainDlgSystemUi {
    int(WINAPI* pfnMessageBox)(HWND hWnd, LPCWSTR szText, LPCWSTR szCaption, UINT uType);
    // The save dialog of the log export: TRUE with the chosen path.
    BOOL(WINAPI* pfnAskSavePath)(HWND hOwner, LPCWSTR szName, LPCWSTR szTitle, CString* pstrPath);
};

// The command line of a restart: the program's path and every argument of szArgs (separated by
// blanks) quoted.
CString MakeRestartCommandLine(LPCWSTR szExePath, LPCWSTR szArgs);

class CMainDlg : public CWindowImpl<CMainDlg, CWindow, CMainWndTraits>,
                 public WTL::CMessageFilter,
                 public WTL::CIdleHandler,
                 public CTrayIconImpl<CMainDlg>,
                 public IMainWindow,
                 public WTL::CUpdateUI<CMainDlg> {
public:
    typedef CTrayIconImpl<CMainDlg> CTrayIcon;

    // The timers' ids and intervals.
    static constexpr UINT_PTR kPollTimer = 1;
    static constexpr UINT_PTR kHalfHourTimer = 2;
    static constexpr UINT_PTR kTrayRebuildTimer = 3;
    static constexpr UINT_PTR kWebSpanTimer = 4;
    static constexpr UINT_PTR kSidePanelTimer = 5;
    static constexpr UINT_PTR kExplorerScanTimer = 6;
    static constexpr UINT_PTR kFirstIdleTimer = 7;
    static constexpr UINT kPollMs = 500;
    static constexpr UINT kHalfHourMs = 1800000;
    static constexpr UINT kTrayRebuildMs = 1000;
    static constexpr UINT kFirstIdleMs = 30000;
    static constexpr int kBalloonServiceTicks = 20;  // timer 1 ticks between balloon services
    static constexpr int kTrayRebuildTries = 30;     // timer 3 ticks without an icon before the end
    static constexpr UINT kTrayIconId = 202;
    // How long the end of the program waits for the space-figure worker (an engine call): it
    // touches nothing of the window's, so one that takes longer is left to end by itself.
    static constexpr DWORD kSpaceThreadWaitMs = 10000;

    // The program uses the process's gateway; tests give their own.
    explicit CMainDlg(CZornahelper& gateway = CZornahelper::Instance());
    ~CMainDlg() override;
    CMainDlg(const CMainDlg&) = delete;
    CMainDlg& operator=(const CMainDlg&) = delete;

    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD dwMsgMapID = 0) override;

    BEGIN_UPDATE_UI_MAP(CMainDlg)
        UPDATE_ELEMENT(kCmdLogin, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(kCmdPauseResume, UPDUI_CHILDWINDOW)
        UPDATE_ELEMENT(kCmdShowSyncList, UPDUI_CHILDWINDOW)
        UPDATE_ELEMENT(kCmdShareSelected, UPDUI_CHILDWINDOW)
        UPDATE_ELEMENT(kCmdHistorySelected, UPDUI_CHILDWINDOW)
        UPDATE_ELEMENT(kCmdPublinkSelected, UPDUI_CHILDWINDOW)
        UPDATE_ELEMENT(kCmdCheckin, UPDUI_CHILDWINDOW)
    END_UPDATE_UI_MAP()

    // ---- Message-loop hooks ----
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnIdle() override;

    // ---- IMainWindow ----
    HRESULT GetObject(int nId, void** ppObj) override;
    // Restarts timers 2 and 7.
    HRESULT ReStartTimer30min() override;

    // ---- Tray-icon overrides ----
    // Builds the tray menu on a freshly loaded popup of "TRAYMENU" by login state.
    LRESULT PrepareMenu(HMENU hMenu) override;
    void OnTrayMenuClosed() override;
    // The sync-status balloon for this hover; while it shows, no tooltip covers it.
    void OnTrayIconHover(BOOL bEnter, POINT pt, BOOL bClicked) override;

    // ---- Life of the window ----
    // Keeps the application object (asserted non-null), creates the hidden window and registers
    // it for this session's change notifications. S_OK; a failed creation leaves m_hWnd null.
    HRESULT CreateMainWindow(IShellApp* pShellApp);
    // Start without the tray icon ("-silent"); a later forwarded "-ShowTray" adds it.
    void SetSilent();
    // Closes the windows of the logged-in user and the side window, stops the tool library.
    HRESULT CloseAllWindows();
    void StartUserServices();
    void PrepareExit();
    // Closes the remaining dialogs, ends the balloon manager, stops the timers and waits for the
    // space-figure worker.
    void UnInit();
    // Re-adds the My Computer entry, unregisters the session notifications, destroys the window.
    HRESULT DestroyMainWindow();
    // The tray set-up of WM_CREATE and "-ShowTray": icons, tray icon, timers 1, 2, 4 and 7.
    void InitTrayAndTimers();
    // "-ShowTray": adds the icon unless it is there (and leaves a silent start first).
    void ShowTrayIcon();
    BOOL IsTrayIconInstalled() const { return IsInstalled(); }
    // Timer 3 (the tray-icon rebuild) starts only when it is not running, and its try count starts
    // again each time; every other timer as the window's own SetTimer.
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse);
    BOOL KillTimer(UINT_PTR nIDEvent);

    // ---- Requests of the application object ----
    // Posts WM_MAIN_CMDLINE with its own copy of the switch; TRUE when posted.
    BOOL DoCmdLineOption(LPCWSTR szCmdLine);
    // Any thread.
    HRESULT ShowBalloon(int eBalloonStype, LPCWSTR szTile, LPCWSTR szMessage, LPCWSTR szExtraParams,
                        DWORD dwShowingTime, int* nWaitResult);
    static int OnBalloonResult(CBalloonContext* pContext, int nResult, WPARAM wParam, LPARAM lParam);
    // Called off the main thread: run the login wizard and block until it has ended.
    HRESULT ShowWebDialog(LPCWSTR szUrl, const LoginRequest* pRequest, LoginResult* pResult);
    HRESULT RunLoginWizard(const LoginRequest* pRequest, LoginResult* pResult);
    HRESULT CloseWebDialog();
    void SetTrayDefaultItem(int nCommandId);
    // TRUE offers the resume, FALSE the pause.
    void EnablePauseMenu(BOOL bEnable);
    HRESULT DisablePauseButton();
    HRESULT EnablePauseButton();
    HRESULT RefreshHistoryRecords(int nValue);
    HRESULT SetExplorerInfo(ExplorerInfo info);
    // A modal engine message over the active window; detail lines separated by '|'. The button.
    HRESULT ShowMessageDlg(LPCWSTR szTitle, LPCWSTR szText, LPCWSTR szButtons, int nIconType, int nButtonMode);
    // FALSE makes a right click on the icon open the settings instead of the menu.
    void EnableMenu(BOOL bEnable);
    void GetShutDownAfterSync(int* pbShutDown);
    void SetShutDownAfterSync(BOOL bShutDown);
    LRESULT OnAutoShutdown(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);
    LRESULT CancelShutDown(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);
    // Starts velta.exe of the program's folder with the arguments (each quoted) and ends this
    // instance; FALSE when it could not be started (this one keeps running).
    BOOL RestartClient(LPCWSTR szArgs);
    HRESULT StartLogin(int nPage);
    BOOL NeedShowRegPage();
    void OpenConflictFile();

    // ---- Tray icon and tooltip (the state handlers) ----
    void SetOfflineTrayIcon();
    void SetNormalTrayIcon();
    void SetErrorTrayIcon();
    void SetPauseTrayIcon();
    void StepSyncingTrayIcon();
    void UpdateSyncTooltip(const ZornaState* pZornaState);
    // The syncing tooltip of a record (the count, the remaining time, the speed).
    static CString MakeSyncTooltip(const ZornaState& state);
    void NotifyStateListener(const ZornaState& state);
    // Of the tray-icon mix-in, for the state handlers.
    int SetTooltipText(LPCWSTR szText, BOOL bUnused);
    void SetDefaultItem(UINT nCommandId);

    // ---- Closing the member windows (each acts only when the window is open) ----
    void DestroyReloginWnd();
    void ClosePublinkDlgs();
    void CloseForceShutDownDlg();
    void CloseBindEmailDlg();
    void CloseErrorReportDlg();
    // The error report with the text, in a window made when there is none; an open report is left
    // as it is.
    void ShowErrorReport(LPCWSTR szLines);
    void CloseCompressedFixDlg();
    void CloseClearCacheDlg();
    void CloseCacheRemindDlg();
    void CloseWhatsNewDlg();
    void CloseRebindPathDlg();
    void CloseSelectiveDlg();
    void CloseCheckinDlg();
    void CloseUpdateBalloon();
    void CloseKeepFilesDlg();
    void CloseLogoutConfirmDlg();
    void CloseExitConfirmDlg();
    void CloseEngineMessageDlg();
    void CloseAccountSetupDlg();
    void CloseExplorerTabWindow();
    void CloseCleanupDlgs();
    void CloseNewUserGuide();
    void CloseShareWizard();
    void ClosePhotoBackupDlg();

    // Null: the system's.
    static void SetSystemUi(const MainDlgSystemUi* pUi);
    static const MainDlgSystemUi& SystemUi();

    // ---- Commands and helpers ----
    void ShowSyncListDlg(int nTab);
    HRESULT RunOptionSheet(int nPage);
    void StartSpaceInfoThread();
    void RefreshBridge();
    // The kept Explorer selection as a full path; empty without one.
    CString GetExplorerSelection() const;

    // Read and written by the state handlers.
    CBalloonManager m_BalloonManager;
    CForceShutDownDlg m_ForceShutDownDlg;  // the shutdown countdown; its window may not exist
    int m_nShutDownStage = 0;              // 0 none, 1 armed while syncing, 2 an indexing pass ended since
    BOOL m_bCountdownRunning = FALSE;
    CString m_strConflictPath;             // what OpenConflictFile opens; empty when none

    // The application object it was created with (no reference is taken: it owns this window).
    IShellApp* m_pShellApp = nullptr;

    // ---- The member windows ----
    CAboutDlg m_AboutDlg;
    std::unique_ptr<CShareWizard> m_pShareWizard;
    bool m_bShareWizardRunning = false;  // its DoModal is on the stack
    CReloginWnd m_ReloginWnd;
    COptionSheet m_OptionSheet;
    CLoginWizard m_LoginWizard;
    CPublinkDlg m_PublinkDlg;
    CPublinkEncryptionDlg m_PublinkEncryptionDlg;
    CTrayArrow m_TrayArrow;
    CBindEmailDlg m_BindEmailDlg;
    CErrorReportDlg m_ErrorReportDlg;
    std::unique_ptr<CHistoryVersDlg> m_pHistoryDlg;
    CCompressedFixDlg m_CompressedFixDlg;
    CClearCacheDlg m_ClearCacheDlg;
    CCacheFullRemindDlg m_CacheRemindDlg;
    CRebindPathDlg m_RebindPathDlg;
    CCleanDiskDlg m_CleanDiskDlg;
    CCleanSpaceDlg m_CleanSpaceDlg;
    CNewUserGuidWnd m_NewUserGuide;
    CBridgePanel m_BridgePanel;
    CTabPosition m_TabPosition;
    CWhatsNewDlg m_WhatsNewDlg;
    CSelectiveDlg m_SelectiveDlg;
    CDlgCheckin m_CheckinDlg;
    CUpdateBalloon m_UpdateBalloon;
    CSyncListDlg m_SyncListDlg;
    CBackupDlg m_BackupDlg;
    CPhotoBackupDlg m_PhotoBackupDlg;
    CMessageDlg m_KeepFilesDlg;
    CMessageDlg m_LogoutConfirmDlg;
    CMessageDlg m_ExitConfirmDlg;
    CMessageDlg m_AccountSetupDlg;
    CMessageDlg m_EngineMessageDlg;

    CZornaStateDispatch m_StateDispatch;

private:
    // ---- Handlers (maindlg.cpp: system messages and timers) ----
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnHotKey(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPowerBroadcast(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSessionChange(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    void OnPollTick();
    void OnTrayRebuildTick();
    void OnSidePanelTick();
    void OnFirstIdleTick();
    void LoadTrayIcons();
    void ShowTrayState(HICON hIcon);

    // ---- Private messages (maindlgrequests.cpp) ----
    LRESULT OnCmdLine(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowBalloonRequest(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShare(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNop(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPublink(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnOptions(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnBindEmail(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowTrayArrow(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnHideTrayArrow(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnAccountSetup(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnHistory(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCompressedFix(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClearCache(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCacheFull(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnRebindPath(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLogoutRequest(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLoginWizard(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSelective(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnBalloonText(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnAskKeepSharedFiles(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnUpdateBalloon(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNeedRelogin(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDiskFull(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSpaceFull(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowFirstGuide(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSpaceText(UINT, WPARAM, LPARAM, BOOL&);
    void ShowReloginWnd();
    // The log-out question (unless bConfirmed) and the unbind; the unbind's result, 0 when not
    // confirmed.
    HRESULT Logout(BOOL bConfirmed, BOOL bFromMenu);

    // ---- Tray menu and commands (maindlgcommands.cpp) ----
    LRESULT OnExit(WORD, WORD, HWND, BOOL&);
    LRESULT OnOption(WORD, WORD, HWND, BOOL&);
    LRESULT OnOpenSyncFolder(WORD, WORD, HWND, BOOL&);
    LRESULT OnAbout(WORD, WORD, HWND, BOOL&);
    LRESULT OnSettings(WORD, WORD, HWND, BOOL&);
    LRESULT OnNoEffect(WORD, WORD, HWND, BOOL&);
    LRESULT OnLogout(WORD, WORD, HWND, BOOL&);
    LRESULT OnSyncNow(WORD, WORD, HWND, BOOL&);
    LRESULT OnPauseSync(WORD, WORD, HWND, BOOL&);
    LRESULT OnRestartSync(WORD, WORD, HWND, BOOL&);
    LRESULT OnRecentFile(WORD, WORD, HWND, BOOL&);
    LRESULT OnGetLogFile(WORD, WORD, HWND, BOOL&);
    LRESULT OnCheckUpdate(WORD, WORD, HWND, BOOL&);
    LRESULT OnTogglePause(WORD, WORD, HWND, BOOL&);
    LRESULT OnShowSyncList(WORD, WORD, HWND, BOOL&);
    LRESULT OnSyncAssistant(WORD, WORD, HWND, BOOL&);
    LRESULT OnCheckin(WORD, WORD, HWND, BOOL&);
    LRESULT OnPhotoBackup(WORD, WORD, HWND, BOOL&);
    // Opens the family folder or the sync folder and tells the watcher it was asked for.
    void OpenSyncFolder();
    void LoadMenuBitmaps();
    void InsertAccountMenu(WTL::CMenuHandle& menu, const CString& strUserName);
    static unsigned __stdcall UpdateSpaceInfoThread(void* pParam);
    void CloseSpaceThread(DWORD dwWaitMs);

    // ---- Web links, Explorer selection (maindlglinks.cpp) ----
    LRESULT OnInviteLink(WORD, WORD, HWND, BOOL&);
    LRESULT OnOpenOnlineSpace(WORD, WORD, HWND, BOOL&);
    LRESULT OnRecycleBin(WORD, WORD, HWND, BOOL&);
    LRESULT OnChangePassword(WORD, WORD, HWND, BOOL&);
    LRESULT OnAccountEmail(WORD, WORD, HWND, BOOL&);
    LRESULT OnWebPage(WORD, WORD, HWND, BOOL&);
    LRESULT OnFeedback(WORD, WORD, HWND, BOOL&);
    LRESULT OnMoreSpace(WORD, WORD, HWND, BOOL&);
    LRESULT OnSpaceInfo(WORD, WORD, HWND, BOOL&);
    LRESULT OnShareSelected(WORD, WORD, HWND, BOOL&);
    LRESULT OnHistorySelected(WORD, WORD, HWND, BOOL&);
    LRESULT OnPublinkSelected(WORD, WORD, HWND, BOOL&);
    void OpenSignedLink(LPCWSTR szAction);

    CZornahelper& m_gateway;

    // The tray pictures, loaded at the small-icon size.
    WTL::CIcon m_iconNormal;
    WTL::CIcon m_iconOffline;
    WTL::CIcon m_iconSync1;
    WTL::CIcon m_iconSync2;
    WTL::CIcon m_iconError;
    WTL::CIcon m_iconPause;
    // The menu item pictures (log-out, settings, sync, resume, pause): they outlive every menu.
    WTL::CBitmap m_menuBitmaps[5];

    StateListener m_pfnStateListener = nullptr;
    LPVOID m_pStateListenerContext = nullptr;
    BOOL m_bPaused = FALSE;
    BOOL m_bSilent = FALSE;
    BOOL m_bShutDownAfterSync = FALSE;
    BOOL m_bSessionRegistered = FALSE;
    int m_nPollTicks = 0;         // timer 1 ticks since the last balloon service
    int m_nTrayRebuildTries = 0;  // timer 3 ticks without an icon since it started
    BOOL m_bTrayRebuildRunning = FALSE;
    ExplorerInfo m_ExplorerInfo = {};
    std::vector<CString> m_vecRecentFiles;  // empty in this program

    // The space-figure worker: started and closed by the main thread only.
    HANDLE m_hThreadUpdateSpaceInfo = nullptr;
    HMENU m_hAccountMenu = nullptr;  // the account submenu of the open tray menu
};
