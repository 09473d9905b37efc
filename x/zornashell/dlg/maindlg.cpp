// The main window's life, its message map, its timers and its answers to system events.
#include "dlg/maindlg.h"

#include "errorcheck/errorcheck.h"
#include "mainwndhlp.h"
#include "messageloop.h"
#include "processhlp.h"
#include "startup.h"
#include "threadmanage/threadmanage.h"
#include "zorna/zorna_hlp.h"
#include "zornashell_hlp.h"

#include <atltypes.h>

#include <wtsapi32.h>

#include <new>

namespace {

// Runs the main window: it routes messages to handlers, drives the periodic work by timers, and
// opens and closes the windows that hang on it. CreateMainWindow leads to OnCreate, which starts
// the tray icon, the timers, the balloons and the Explorer tab tracking. From then on OnTimer
// polls the state, looks after the side panel and rebuilds a missing tray icon. CloseAllWindows
// and UnInit stop timers and close the dependent windows, and OnDestroy ends the message loop. A
// silent start leaves out the tray icon and its timers until ShowTrayIcon is called.
constexpr UINT kTrayIcons[] = {347, 244, 348, 349, 354, 324};
constexpr UINT kHotKeyModifiers = MOD_CONTROL | MOD_ALT;
constexpr DWORD kOtherInstanceGraceMs = 3000;

// Runs as a CThreadManage task. pParam must be the gateway, and the gateway must outlive the task.
void NotifyFirstIdleTask(LPVOID pParam)
{
    static_cast<CZornahelper*>(pParam)->NotifyFirstIdle();
}

}  // namespace

CMainDlg::CMainDlg(CZornahelper& gateway)
    : m_BalloonManager(gateway), m_OptionSheet(gateway), m_PublinkDlg(gateway), m_PublinkEncryptionDlg(gateway), m_BridgePanel(GatewayPanelEngine()),
      m_SelectiveDlg(gateway, CThreadManage::Instance()), m_StateDispatch(this, gateway), m_gateway(gateway)
{
}

CMainDlg::~CMainDlg()
{
    // The window is destroyed in the destructor body, while the members that its WM_DESTROY
    // handling uses still exist.
    CloseSpaceThread(kSpaceThreadWaitMs);
    if (IsWindow())
        DestroyWindow();
}

// Looks a message up in a fixed order: system messages, commands, WM_DESTROY, private messages and
// last the tray icon's map. A handler that clears bHandled lets the search go on; the first one
// that leaves it TRUE ends it.
BOOL CMainDlg::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                    DWORD dwMsgMapID)
{
    BOOL bHandled = TRUE;
    (void)hWnd;
    // Only the default map exists here; a message for another map id is reported as not handled.
    if (dwMsgMapID != 0)
        return FALSE;
    // System messages.
    switch (uMsg) {
    case WM_POWERBROADCAST: lResult = OnPowerBroadcast(uMsg, wParam, lParam, bHandled); break;
    case WM_CREATE: lResult = OnCreate(uMsg, wParam, lParam, bHandled); break;
    case WM_TIMER: lResult = OnTimer(uMsg, wParam, lParam, bHandled); break;
    case WM_HOTKEY: lResult = OnHotKey(uMsg, wParam, lParam, bHandled); break;
    case WM_WTSSESSION_CHANGE: lResult = OnSessionChange(uMsg, wParam, lParam, bHandled); break;
    case WM_CLOSE: lResult = OnClose(uMsg, wParam, lParam, bHandled); break;
    default: bHandled = FALSE; break;
    }
    if (bHandled)
        return TRUE;
    // Commands.
    if (uMsg == WM_COMMAND) {
        WORD wId = LOWORD(wParam);
        WORD wCode = HIWORD(wParam);
        HWND hCtl = reinterpret_cast<HWND>(lParam);
        typedef LRESULT (CMainDlg::*CommandHandler)(WORD, WORD, HWND, BOOL&);
        struct CommandEntry {
            WORD wFirst;
            WORD wLast;
            CommandHandler pfn;
        };
        // Both ends of a range count. Apart from the recent files each entry covers a single id,
        // and the handler receives the id, so one handler can serve several commands.
        static const CommandEntry kCommands[] = {
            {kCmdExit, kCmdExit, &CMainDlg::OnExit},
            {kCmdLogin, kCmdLogin, &CMainDlg::OnOption},
            {kCmdInvite, kCmdInvite, &CMainDlg::OnInviteLink},
            {kCmdNoEffect1, kCmdNoEffect1, &CMainDlg::OnNoEffect},
            {kCmdOpenSyncFolder, kCmdOpenSyncFolder, &CMainDlg::OnOpenSyncFolder},
            {kCmdMoreSpace, kCmdMoreSpace, &CMainDlg::OnMoreSpace},
            {kCmdAbout, kCmdAbout, &CMainDlg::OnAbout},
            {kCmdFeedback, kCmdFeedback, &CMainDlg::OnFeedback},
            {kCmdOnlineSpace, kCmdOnlineSpace, &CMainDlg::OnOpenOnlineSpace},
            {kCmdRecycleWeb, kCmdRecycleWeb, &CMainDlg::OnRecycleBin},
            {kCmdChangePassword, kCmdChangePassword, &CMainDlg::OnChangePassword},
            {kCmdAccountEmail, kCmdAccountEmail, &CMainDlg::OnAccountEmail},
            {kCmdWebPage, kCmdWebPage, &CMainDlg::OnWebPage},
            {kCmdGetLogFile, kCmdGetLogFile, &CMainDlg::OnGetLogFile},
            {kCmdSettings, kCmdSettings, &CMainDlg::OnSettings},
            {kCmdNoEffect2, kCmdNoEffect2, &CMainDlg::OnNoEffect},
            {kCmdLogout, kCmdLogout, &CMainDlg::OnLogout},
            {kCmdSyncNow, kCmdSyncNow, &CMainDlg::OnSyncNow},
            {kCmdPause, kCmdPause, &CMainDlg::OnPauseSync},
            {kCmdResume, kCmdResume, &CMainDlg::OnRestartSync},
            {kCmdResumeItem, kCmdResumeItem, &CMainDlg::OnRestartSync},
            {kCmdCheckUpdate, kCmdCheckUpdate, &CMainDlg::OnCheckUpdate},
            {kCmdRecentFirst, kCmdRecentLast, &CMainDlg::OnRecentFile},
            {kCmdAutoShutdown, kCmdAutoShutdown, &CMainDlg::OnAutoShutdown},
            {kCmdCancelShutdown, kCmdCancelShutdown, &CMainDlg::CancelShutDown},
            {kCmdPauseResume, kCmdPauseResume, &CMainDlg::OnTogglePause},
            {kCmdShowSyncList, kCmdShowSyncList, &CMainDlg::OnShowSyncList},
            {kCmdShareSelected, kCmdShareSelected, &CMainDlg::OnShareSelected},
            {kCmdHistorySelected, kCmdHistorySelected, &CMainDlg::OnHistorySelected},
            {kCmdPublinkSelected, kCmdPublinkSelected, &CMainDlg::OnPublinkSelected},
            {kCmdChooseDlg, kCmdChooseDlg, &CMainDlg::OnSyncAssistant},
            {kCmdCheckin, kCmdCheckin, &CMainDlg::OnCheckin},
            {kCmdRecycleBin, kCmdRecycleBin, &CMainDlg::OnRecycleBin},
            {kCmdPhotoBackup, kCmdPhotoBackup, &CMainDlg::OnPhotoBackup},
            {kCmdPanelSettings, kCmdPanelSettings, &CMainDlg::OnSettings},
            {kCmdPanelFeedback, kCmdPanelFeedback, &CMainDlg::OnFeedback},
            {kCmdSpaceInfo, kCmdSpaceInfo, &CMainDlg::OnSpaceInfo},
        };
        for (const CommandEntry& entry : kCommands) {
            if (wId < entry.wFirst || wId > entry.wLast)
                continue;
            // Set again before each handler, since the system switch or an earlier handler has
            // left it FALSE.
            bHandled = TRUE;
            lResult = (this->*entry.pfn)(wCode, wId, hCtl, bHandled);
            if (bHandled)
                return TRUE;
        }
    }
    if (uMsg == WM_DESTROY) {
        bHandled = TRUE;
        lResult = OnDestroy(uMsg, wParam, lParam, bHandled);
        if (bHandled)
            return TRUE;
    }
    // Private messages.
    typedef LRESULT (CMainDlg::*MessageHandler)(UINT, WPARAM, LPARAM, BOOL&);
    struct MessageEntry {
        UINT uMsg;
        MessageHandler pfn;
    };
    static const MessageEntry kMessages[] = {
        {WM_MAIN_CMDLINE, &CMainDlg::OnCmdLine},
        {WM_MAIN_SHOWBALLOON, &CMainDlg::OnShowBalloonRequest},
        {WM_MAIN_SHARE, &CMainDlg::OnShare},
        {WM_MAIN_NOP, &CMainDlg::OnNop},
        {WM_MAIN_PUBLINK, &CMainDlg::OnPublink},
        {WM_MAIN_1031, &CMainDlg::OnNop},
        {WM_MAIN_OPTIONS, &CMainDlg::OnOptions},
        {WM_MAIN_BINDEMAIL, &CMainDlg::OnBindEmail},
        {WM_MAIN_SHOWTRAYARROW, &CMainDlg::OnShowTrayArrow},
        {WM_MAIN_HIDETRAYARROW, &CMainDlg::OnHideTrayArrow},
        {WM_MAIN_ACCOUNTSETUP, &CMainDlg::OnAccountSetup},
        {WM_MAIN_HISTORY, &CMainDlg::OnHistory},
        {WM_MAIN_COMPRESSEDFIX, &CMainDlg::OnCompressedFix},
        {WM_MAIN_CLEARCACHE, &CMainDlg::OnClearCache},
        {WM_MAIN_CACHEFULL, &CMainDlg::OnCacheFull},
        {WM_MAIN_REBINDPATH, &CMainDlg::OnRebindPath},
        {WM_MAIN_LOGOUT, &CMainDlg::OnLogoutRequest},
        {WM_MAIN_LOGIN, &CMainDlg::OnLoginWizard},
        {WM_MAIN_SELECTIVE, &CMainDlg::OnSelective},
        {WM_MAIN_BALLOONTEXT, &CMainDlg::OnBalloonText},
        {WM_MAIN_ASKENGINE, &CMainDlg::OnAskKeepSharedFiles},
        {WM_MAIN_UPDATEBALLOON, &CMainDlg::OnUpdateBalloon},
        {WM_MAIN_NEEDRELOGIN, &CMainDlg::OnNeedRelogin},
        {WM_MAIN_DISKFULL, &CMainDlg::OnDiskFull},
        {WM_MAIN_SPACEFULL, &CMainDlg::OnSpaceFull},
        {WM_MAIN_SHOWFIRSTGUIDE, &CMainDlg::OnShowFirstGuide},
        {WM_MAIN_SPACETEXT, &CMainDlg::OnSpaceText},
    };
    for (const MessageEntry& entry : kMessages) {
        if (entry.uMsg != uMsg)
            continue;
        bHandled = TRUE;
        lResult = (this->*entry.pfn)(uMsg, wParam, lParam, bHandled);
        if (bHandled)
            return TRUE;
    }
    // The tray icon's map.
    return CTrayIconImpl<CMainDlg>::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
}

// ---- Message-loop hooks and IMainWindow ----

BOOL CMainDlg::PreTranslateMessage(MSG*)
{
    return FALSE;
}

BOOL CMainDlg::OnIdle()
{
    return FALSE;
}

// Id 0 gives this window and id 2 the option sheet's interface. For another id *ppObj stays as it
// was and the result is still 0, so the caller has to preset the pointer and test it afterwards.
HRESULT CMainDlg::GetObject(int nId, void** ppObj)
{
    if (!ppObj)
        return 0;
    if (nId == 0)
        *ppObj = this;
    else if (nId == 2)
        *ppObj = static_cast<IOptionSheetWindow*>(&m_OptionSheet);
    return 0;
}

HRESULT CMainDlg::ReStartTimer30min()
{
    // Killing and setting again makes both periods start anew. This also brings back the
    // first-idle timer, which OnFirstIdleTick stops once it has done its work.
    KillTimer(kHalfHourTimer);
    SetTimer(kHalfHourTimer, kHalfHourMs);
    KillTimer(kFirstIdleTimer);
    SetTimer(kFirstIdleTimer, kFirstIdleMs);
    LogFormat(LOG_LEVEL_INFO, __FILE__, __LINE__, L"CMainDlg::ReStartTimer30min: %s", L"restart Timer30min");
    return 0;
}

// ---- Life of the window ----

HRESULT CMainDlg::CreateMainWindow(IShellApp* pShellApp)
{
    ASSERT(pShellApp);
    // Stored before Create, because window creation runs OnCreate before it returns. For the same
    // reason SetSilent has to be called earlier to keep the tray icon away.
    m_pShellApp = pShellApp;
    Create(nullptr, CRect(0, 0, 0, 0), kMainWndTitle);
    // This session only: another user's session switching must not end this user's program.
    if (m_hWnd)
        m_bSessionRegistered = ::WTSRegisterSessionNotification(m_hWnd, NOTIFY_FOR_THIS_SESSION);
    return S_OK;
}

void CMainDlg::SetSilent()
{
    m_bSilent = TRUE;
}

HRESULT CMainDlg::DestroyMainWindow()
{
    CallAddShellNameSpaceLink();
    // Unregistering needs a live window handle, so it comes before DestroyWindow. The flag limits
    // it to a registration that succeeded.
    if (m_bSessionRegistered && m_hWnd) {
        ::WTSUnRegisterSessionNotification(m_hWnd);
        m_bSessionRegistered = FALSE;
    }
    if (IsWindow())
        DestroyWindow();
    return 0;
}

void CMainDlg::PrepareExit()
{
}

void CMainDlg::StartUserServices()
{
    BOOL bMulti = IsMultiProcessor();
    SetTimer(kSidePanelTimer, bMulti ? 300 : 400);
    SetTimer(kExplorerScanTimer, bMulti ? 200 : 400);
    // A run flag that is already set is cleared and both synchronizations are skipped. With the
    // flag clear, each one that is switched on and possible is started, and then the flag is set.
    if (m_gateway.ToolRun() != 0) {
        m_gateway.SetToolRun(FALSE);
        return;
    }
    if (m_gateway.GetSyncIEFavorite() && m_gateway.ToolCanSyncIEFavorite())
        m_gateway.ToolSyncIEFavorite(TRUE);
    if (m_gateway.GetSyncMsnMessage() && m_gateway.ToolCanSyncMsnMessage())
        m_gateway.ToolSyncMsnMessage(TRUE);
    m_gateway.SetToolRun(TRUE);
}

HRESULT CMainDlg::CloseAllWindows()
{
    // The timers go first: a side-panel tick that finds no panel window creates a new one, which
    // would undo the closing below.
    KillTimer(kSidePanelTimer);
    KillTimer(kExplorerScanTimer);
    if (m_pHistoryDlg && m_pHistoryDlg->IsWindow())
        m_pHistoryDlg->SendMessage(WM_CLOSE);
    CloseShareWizard();
    if (m_BackupDlg.IsWindow())
        m_BackupDlg.SendMessage(WM_CLOSE);
    CloseExplorerTabWindow();
    ClosePhotoBackupDlg();
    // The panel holds pointers to members of this object. They are taken back before the panel is
    // destroyed and before m_TabPosition is released.
    m_BridgePanel.SetStateDispatcher(nullptr);
    m_BridgePanel.SetTabPosition(nullptr);
    if (m_BridgePanel.IsWindow())
        m_BridgePanel.Destroy();
    m_gateway.ToolExit();
    // Keeps the expanded state for later: OnSidePanelTick reads it back as "not 0" before it
    // creates the panel. It has to be asked before Release.
    m_gateway.SetExplorerTabCount(m_TabPosition.IsExpanded());
    m_TabPosition.Release();
    return 0;
}

void CMainDlg::UnInit()
{
    DestroyReloginWnd();
    ClosePublinkDlgs();
    CloseForceShutDownDlg();
    CloseBindEmailDlg();
    CloseErrorReportDlg();
    CloseWebDialog();
    // An engine thread waiting for a login returns now, whether the wizard went or not.
    m_LoginWizard.Shutdown();
    CloseCompressedFixDlg();
    CloseClearCacheDlg();
    CloseCacheRemindDlg();
    CloseWhatsNewDlg();
    CloseRebindPathDlg();
    CloseSelectiveDlg();
    CloseCheckinDlg();
    CloseUpdateBalloon();
    CloseKeepFilesDlg();
    CloseLogoutConfirmDlg();
    CloseExitConfirmDlg();
    CloseEngineMessageDlg();
    CloseAccountSetupDlg();
    CloseCleanupDlgs();
    CloseNewUserGuide();
    m_BalloonManager.UnInit();
    // The tray rebuild timer is not among these; OnTrayRebuildTick stops it itself, either when
    // the icon is back or when the tries are used up.
    KillTimer(kPollTimer);
    KillTimer(kHalfHourTimer);
    KillTimer(kWebSpanTimer);
    KillTimer(kFirstIdleTimer);
    CloseSpaceThread(kSpaceThreadWaitMs);
}

void CMainDlg::LoadTrayIcons()
{
    int cx = ::GetSystemMetrics(SM_CXSMICON);
    int cy = ::GetSystemMetrics(SM_CYSMICON);
    // Must stay in the order of kTrayIcons, since both are walked with one index: m_iconOffline at
    // index 1 loads 244 and m_iconPause at index 5 loads 324.
    WTL::CIcon* pIcons[] = {&m_iconNormal, &m_iconOffline, &m_iconSync1, &m_iconSync2, &m_iconError, &m_iconPause};
    for (size_t i = 0; i < _countof(pIcons); ++i) {
        // Icons already loaded are kept, so the function can run before each install of the tray
        // icon. One that failed is logged and tried again at the next call.
        if (pIcons[i]->IsNull() && !pIcons[i]->LoadIcon(kTrayIcons[i], cx, cy))
            LogFormat(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: icon %u", kTrayIcons[i]);
    }
}

void CMainDlg::InitTrayAndTimers()
{
    // A silent start gets neither icon nor timers, so nothing is polled until ShowTrayIcon clears
    // the flag and calls this again.
    if (m_bSilent)
        return;
    LoadTrayIcons();
    InstallIconWithHooker(m_hWnd, L"", m_iconOffline, kTrayIconId);
    if (GetEnableSyncFinishBallon() != 0)
        SetEnableSyncFinishBallon(0);
    SetTimer(kPollTimer, kPollMs);
    SetTimer(kHalfHourTimer, kHalfHourMs);
    SetTimer(kWebSpanTimer, GetRegDword(L"getwebspan", kHalfHourMs, FALSE));
    SetTimer(kFirstIdleTimer, kFirstIdleMs);
}

void CMainDlg::ShowTrayIcon()
{
    if (IsInstalled())
        return;
    // The first showing after a silent start does the whole set-up that was left out. Otherwise
    // the timers have been dealt with already and only the icon is put back.
    if (m_bSilent) {
        m_bSilent = FALSE;
        InitTrayAndTimers();
        return;
    }
    LoadTrayIcons();
    InstallIcon(L"", m_iconOffline, kTrayIconId);
}

// Stands in front of CWindow::SetTimer, so the rebuild timer's running flag and try count stay in
// step with the real timer. Other timers pass straight through, and setting one again restarts its
// period.
UINT_PTR CMainDlg::SetTimer(UINT_PTR nIDEvent, UINT nElapse)
{
    if (nIDEvent == kTrayRebuildTimer) {
        // The state handler asks on every tick while the engine logs in: a running rebuild keeps
        // its period and its count; a new one counts its tries from 0.
        if (m_bTrayRebuildRunning)
            return nIDEvent;
        m_nTrayRebuildTries = 0;
        m_bTrayRebuildRunning = TRUE;
    }
    return CWindow::SetTimer(nIDEvent, nElapse);
}

BOOL CMainDlg::KillTimer(UINT_PTR nIDEvent)
{
    // Clearing the flag lets the next SetTimer for this id begin a fresh rebuild with its count at
    // 0. Stopping the timer through CWindow directly would leave the flag set and block later
    // rebuilds.
    if (nIDEvent == kTrayRebuildTimer)
        m_bTrayRebuildRunning = FALSE;
    return CWindow::KillTimer(nIDEvent);
}

// ---- System messages ----

LRESULT CMainDlg::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    // OnDestroy takes both registrations back. Without a message loop for this thread the step is
    // skipped.
    if (WTL::CMessageLoop* pLoop = GetMainMessageLoop()) {
        pLoop->AddMessageFilter(this);
        pLoop->AddIdleHandler(this);
    }
    InitTrayAndTimers();
    m_BalloonManager.Init(m_hWnd, kTrayIconId, &m_StateDispatch);
    // Each Explorer selection goes straight to the gateway. The function holds this object's
    // address, so it may only be called while the window object lives.
    m_TabPosition.SetSelectionReceiver([this](const ExplorerInfo& info) { m_gateway.SetExplorerInfo(info); });
    m_TabPosition.Init();
    return 0;
}

LRESULT CMainDlg::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    switch (wParam) {
    case kPollTimer: OnPollTick(); break;
    // These two ticks do no work here; their cases keep them from reaching the ASSERT for unknown
    // timers.
    case kHalfHourTimer:
    case kWebSpanTimer: break;
    case kTrayRebuildTimer: OnTrayRebuildTick(); break;
    case kSidePanelTimer: OnSidePanelTick(); break;
    case kExplorerScanTimer: m_TabPosition.ScanExplorerWindows(); break;
    case kFirstIdleTimer: OnFirstIdleTick(); break;
    default: ASSERT(0); break;
    }
    return 0;
}

void CMainDlg::OnPollTick()
{
    HRESULT hr = m_StateDispatch.Poll();
    // Balloons are served on every kBalloonServiceTicks-th poll. With a value of 4, for example,
    // polls 4, 8 and 12 would show pending ones. This comes before the result is looked at, so
    // balloons that are due still appear on the last poll.
    if (++m_nPollTicks >= kBalloonServiceTicks) {
        m_nPollTicks = 0;
        m_BalloonManager.ShowPendingBalloons();
    }
    // S_FALSE from the dispatcher means no more polling: the four timers that InitTrayAndTimers
    // started are stopped together.
    if (hr == S_FALSE) {
        KillTimer(kPollTimer);
        KillTimer(kHalfHourTimer);
        KillTimer(kWebSpanTimer);
        KillTimer(kFirstIdleTimer);
    }
}

void CMainDlg::OnTrayRebuildTick()
{
    // The success of an install is noticed here, one tick after it was made.
    if (IsInstalled()) {
        KillTimer(kTrayRebuildTimer);
        return;
    }
    // The count goes up before it is compared, so with 10 tries the first nine ticks install the
    // icon and the tenth, still finding none, ends the program.
    if (++m_nTrayRebuildTries < kTrayRebuildTries) {
        LoadTrayIcons();
        InstallIcon(L"", m_iconOffline, kTrayIconId);
        return;
    }
    KillTimer(kTrayRebuildTimer);
    if (m_pShellApp)
        m_pShellApp->ExitApp();
    // The text support searches for names ten tries; the count is kTrayRebuildTries.
    LogWrite(LOG_LEVEL_INFO, __FILE__, __LINE__, L"托盘图标重建10次都不成功");
}

void CMainDlg::OnSidePanelTick()
{
    // The panel is made on the first tick, and again whenever its window is gone. If Create fails,
    // the next tick simply tries once more.
    if (!m_BridgePanel.IsWindow()) {
        UISetState(kCmdShareSelected, 0);
        UISetState(kCmdHistorySelected, 0);
        UISetState(kCmdPublinkSelected, 0);
        // The saved state is restored before the panel exists, so the panel is created with the
        // tab position already set up.
        m_TabPosition.SetExpanded(m_gateway.GetExplorerTabCount() != 0);
        if (m_BridgePanel.Create(m_hWnd)) {
            m_BridgePanel.SetTabPosition(&m_TabPosition);
            m_BridgePanel.SetMainWnd(m_hWnd);
            m_BridgePanel.AddUpdateUIContainer(this);
            m_BridgePanel.SetStateDispatcher(&m_StateDispatch);
            RefreshBridge();
        }
    }
    m_TabPosition.SetTabPos(m_BridgePanel.m_hWnd);
}

void CMainDlg::OnFirstIdleTick()
{
    // The state of the last poll (twice a second) is the engine's current one.
    if (!HasRememberedUser() || m_StateDispatch.GetLastStateType() != ZNST_Idle)
        return;
    // Handed to the thread manager so that this timer handler does not make the gateway call
    // itself. Stopping the timer afterwards keeps it to one notification until ReStartTimer30min
    // sets the timer again.
    CThreadManage::Instance().RunFunc(&NotifyFirstIdleTask, &m_gateway, nullptr, nullptr);
    KillTimer(kFirstIdleTimer);
}

LRESULT CMainDlg::OnHotKey(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    (void)wParam;
    // WM_HOTKEY carries the modifiers in the low word of lParam and the virtual key in the high
    // word. The modifiers must match exactly, so only Ctrl+Alt with the numeric pad's plus key
    // opens the same handler as kCmdLogin.
    if (LOWORD(lParam) == kHotKeyModifiers && HIWORD(lParam) == VK_ADD) {
        BOOL bHandled = TRUE;
        OnOption(0, kCmdLogin, nullptr, bHandled);
    }
    return 0;
}

LRESULT CMainDlg::OnPowerBroadcast(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // Windows sends this event on every resume, including one that no user started, so the gateway
    // is told in each case.
    if (wParam == PBT_APMRESUMEAUTOMATIC)
        m_gateway.NotifyPowerUp();
    return 0;
}

LRESULT CMainDlg::OnSessionChange(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    if (wParam != WTS_CONSOLE_DISCONNECT)
        return 0;
    // Posted, not sent, so this handler finishes with the other instance before the exit command
    // runs in this window.
    PostMessage(WM_COMMAND, MAKEWPARAM(kCmdExit, 0), 0);
    // Another instance of this program (the same file, in this session) is asked to end, and
    // ended when it does not.
    const CStartupSettings& settings = StartupSettings();
    DWORD dwProcessId = FindProcess(settings.strImageName, TRUE);
    if (dwProcessId == 0)
        return 0;
    WCHAR szOwn[MAX_PATH] = {};
    WCHAR szOther[MAX_PATH] = {};
    DWORD cchOwn = ::GetModuleFileNameW(nullptr, szOwn, MAX_PATH);
    DWORD cchOther = GetProcessPath(dwProcessId, szOther, MAX_PATH);
    // The image name alone is not enough, since a different program may share it. A path that
    // could not be read, or an own path cut off at MAX_PATH, counts as no match and leaves the
    // other process running. The comparison ignores case, as Windows file names do.
    if (cchOwn == 0 || cchOwn >= MAX_PATH || cchOther == 0 || _wcsicmp(szOwn, szOther) != 0)
        return 0;
    EndOtherInstance(dwProcessId, settings.strImageName, kOtherInstanceGraceMs);
    return 0;
}

LRESULT CMainDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    // "-exit" and "-Restart" of another start end this one in order.
    if (m_pShellApp)
        m_pShellApp->ExitApp();
    // The message is answered without destroying the window; that is left to the exit path, which
    // ends in DestroyMainWindow.
    return 0;
}

LRESULT CMainDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL&)
{
    if (WTL::CMessageLoop* pLoop = GetMainMessageLoop()) {
        pLoop->RemoveMessageFilter(this);
        pLoop->RemoveIdleHandler(this);
    }
    // Texts still waiting in the queue will not reach their handlers once the window is gone, so
    // they are discarded while its handle is valid.
    DiscardPostedTexts(m_hWnd, kOwnedTextMessages, kOwnedTextMessageCount);
    // Not part of the shared list, so it is passed as an array of one.
    const UINT uSpaceText = WM_MAIN_SPACETEXT;
    DiscardPostedTexts(m_hWnd, &uSpaceText, 1);
    ::PostQuitMessage(0);
    return 0;
}
