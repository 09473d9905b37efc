// The state handlers of CZornaStateDispatch: what each engine state does to the tray icon and its
// tooltip, the balloons, the main window's windows and the start-up switches, plus the award check
// and the balloons' result callbacks.
//
// A handler runs on every tick of its state (twice a second). Steps that must run once per state
// are guarded by IsFirstTick, which compares with the last state type: Poll changes that only
// after the handler has returned. Every handler except those of ZNST_Exit, ZNST_FullSpace and
// ZNST_FullDisk first chooses the filter set: the paused one (ZNST_Pause), the offline one
// (ZNST_DisConnect) or the normal one.
#include "zornahelper/zornastatedispatch.h"

#include "balloon/balloonmanager.h"
#include "commandlineoption.h"
#include "common/filehlper.h"
#include "dlg/maindlg.h"
#include "errorcheck/errorcheck.h"
#include "oneshotswitch.h"
#include "zorna/zorna_hlp.h"
#include "zornahelper/zornastatestrings.h"
#include "zornashell_hlp.h"

#include <atlpath.h>

namespace {

constexpr DWORD kBalloonMs = 3000;
constexpr DWORD kBalloonUntilClosed = static_cast<DWORD>(-1);
constexpr int kSharedBalloon = 0;  // the manager's one common balloon
constexpr int kNewBalloon = 1;     // a common balloon of its own
constexpr UINT_PTR kTrayRebuildTimer = 3;
constexpr UINT kTrayRebuildMs = 1000;
constexpr DWORD kUpdateWaitMs = 3000;
constexpr UINT kTrayCmdLogin = 3;  // the tray command a left click sends when no balloon asks for a login
constexpr int kLoginPage = 0;
constexpr int kRegisterPage = 1;

const wchar_t kOpenSwitch[] = L"-Open";
const wchar_t kLoginOpenSwitch[] = L"-LoginOpen";
const wchar_t kDbFull[] = L"DB_Full";
const wchar_t kDbDamage[] = L"Db_Damage";
const wchar_t kFullSpaceMessage[] = L"容量不足のため、同期できません。";

// Set while an update step runs: a poll nested in its exit (which pumps messages) returns 1 and
// so stops the polling.
BOOL g_bUpdateBusy = FALSE;

// A fixed text field of the engine's record, read within its bounds.
template <size_t N>
CString FieldText(const WCHAR (&field)[N])
{
    return CString(field, static_cast<int>(wcsnlen(field, N)));
}

// The error report's text: one line "name: reason" for each failed file the record holds (at most
// kZornaFailedFileCount), each ended by "\r\n".
CString FailureLines(const ZornaTaskFailedInfo& failed)
{
    CString strLines;
    const int nLines = failed.nFailedCount < kZornaFailedFileCount ? failed.nFailedCount : kZornaFailedFileCount;
    for (int i = 0; i < nLines; ++i)
        strLines += FieldText(failed.Files[i].szName) + L": " + FieldText(failed.Files[i].szReason) + L"\r\n";
    return strLines;
}

}  // namespace

// The handler's own checks, with the text of the state it handles.
#define CHECK_HANDLER(type) CheckHandler(state, type, L"*ASSERT*: " #type " == state.eZornaStateType")

void CZornaStateDispatch::CheckHandler(const ZornaState& state, eZornaStateType eHandled, const wchar_t* szCheck) const
{
    ASSERT(m_pMainDlg);
    if (state.eType != eHandled)
        LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, szCheck);
}

void CZornaStateDispatch::SetTooltip(UINT nTextId)
{
    m_pMainDlg->SetTooltipText(LoadResString(nTextId), FALSE);
}

void CZornaStateDispatch::ShowPlainBalloon(int nType, LPCWSTR szTitle, LPCWSTR szMessage, LPCWSTR szExtra,
                                           DWORD dwShowingTime)
{
    m_pBalloonManager->ShowBalloonWithCallback(nType, szTitle, szMessage, szExtra, dwShowingTime, nullptr, nullptr,
                                               nullptr);
}

void CZornaStateDispatch::ShowStateBalloon(int nType, LPCWSTR szTitle, LPCWSTR szMessage, LPCWSTR szExtra,
                                           DWORD dwShowingTime, eZornaStateType eType, LPCWSTR szText)
{
    CBalloonContext* pContext = m_pBalloonManager->CreateContext(&CZornaStateDispatch::OnBalloonClick, this, nullptr);
    if (pContext) {
        pContext->GetParams()->PushInt(eType);
        if (szText)
            pContext->GetParams()->PushString(szText);
    }
    m_pBalloonManager->ShowBalloon(nType, szTitle, szMessage, szExtra, dwShowingTime, pContext);
}

// ---- Start-up and login ------------------------------------------------------------------------

int CZornaStateDispatch::OnInitialize(const ZornaState& state, BOOL&)
{
    CHECK_HANDLER(ZNST_Initialize);
    m_pActiveSet = &m_setNormal;
    SetTooltip(IDS_STATE_INITIALIZING);
    m_pMainDlg->SetOfflineTrayIcon();
    return S_OK;
}

// "-Open": the sync folder opens once the engine is logging in. The switch is consumed only when
// that worked, so a failure is tried again on the next tick.
HRESULT CZornaStateDispatch::OpenSwitch()
{
    HRESULT hr = S_OK;
    if (!g_CmdLineOption.HasOption(kOpenSwitch, TRUE))
        goto Exit0;
    hr = OpenX();
    ERROR_CHECK_COM(hr);
    g_CmdLineOption.ConsumeOption(kOpenSwitch, TRUE);
Exit0:
    return hr;
}

int CZornaStateDispatch::OnLogining(const ZornaState& state, BOOL&)
{
    CHECK_HANDLER(ZNST_Logining);
    m_pActiveSet = &m_setNormal;
    SetTooltip(IDS_STATE_LOGINING);
    m_pMainDlg->SetOfflineTrayIcon();
    // A failed open is logged and not handed on: as the handler's result it would make every
    // tick of the login fail, so the once-step below would run twice a second and no receiver
    // would ever hear of the login.
    OpenSwitch();
    m_pMainDlg->SetTimer(kTrayRebuildTimer, kTrayRebuildMs);
    m_pMainDlg->SetShutDownAfterSync(FALSE);
    if (IsFirstTick(ZNST_Logining))
        _RemoveShellNameSpaceLink();
    return S_OK;
}

int CZornaStateDispatch::OnTryingLogin(const ZornaState& state, BOOL&)
{
    CHECK_HANDLER(ZNST_TryingLogin);
    m_pActiveSet = &m_setNormal;
    SetTooltip(IDS_STATE_LOGINING);
    m_pMainDlg->SetOfflineTrayIcon();
    if (IsFirstTick(ZNST_TryingLogin))
        ShowPlainBalloon(kSharedBalloon, LoadResString(IDS_STATE_DRIVELOADED), LoadResString(IDS_STATE_FILESREADY),
                         LoadResString(IDS_STATE_OK), kBalloonMs);
    return S_OK;
}

int CZornaStateDispatch::OnNeedRelogin(const ZornaState& state, BOOL&)
{
    CHECK_HANDLER(ZNST_NeedRelogin);
    m_pActiveSet = &m_setNormal;
    if (IsFirstTick(ZNST_NeedRelogin))
        m_pMainDlg->SendMessage(WM_MAIN_NEEDRELOGIN, static_cast<WPARAM>(state.Relogin.nReloginInfo1),
                                static_cast<LPARAM>(state.Relogin.nReloginInfo2));
    return S_OK;
}

// ---- Indexing and sync -------------------------------------------------------------------------

int CZornaStateDispatch::OnIndexingFile(const ZornaState& state, BOOL&)
{
    CHECK_HANDLER(ZNST_IndexingFile);
    m_pActiveSet = &m_setNormal;
    // The first indexing after a login: "-LoginOpen" opens the sync folder once, whatever the
    // open answers.
    if (m_eLastStateType == ZNST_Logining && g_CmdLineOption.HasOption(kLoginOpenSwitch, TRUE)) {
        OpenX();
        g_CmdLineOption.ConsumeOption(kLoginOpenSwitch, TRUE);
    }
    SetTooltip(IDS_STATE_INDEXING);
    m_pMainDlg->StepSyncingTrayIcon();
    StartAwardCheck();
    return S_OK;
}

int CZornaStateDispatch::OnSync(const ZornaState& state, BOOL&)
{
    CHECK_HANDLER(ZNST_Sync);
    m_pActiveSet = &m_setNormal;
    m_pMainDlg->UpdateSyncTooltip(&state);
    m_pMainDlg->StepSyncingTrayIcon();
    StartAwardCheck();
    return S_OK;
}

int CZornaStateDispatch::OnIdle(const ZornaState& state, BOOL&)
{
    CHECK_HANDLER(ZNST_Idle);
    m_pActiveSet = &m_setNormal;
    if (IsFirstTick(ZNST_Idle)) {
        SetTooltip(IDS_STATE_SYNCED);
        m_pMainDlg->SetNormalTrayIcon();
    }
    StartAwardCheck();
    return S_OK;
}

// The shutdown after sync follows only a sync pass that indexed after the request: the main
// window sets stage 1, this moves it to 2, and the next ZNST_AllFileHasSync starts the countdown.
int CZornaStateDispatch::OnIndexFileFinished(const ZornaState& state, BOOL&)
{
    CHECK_HANDLER(ZNST_IndexFileFinished);
    m_pActiveSet = &m_setNormal;
    if (m_pMainDlg->m_nShutDownStage == 1)
        m_pMainDlg->m_nShutDownStage = 2;
    StartAwardCheck();
    return S_OK;
}

void CZornaStateDispatch::OnShutDownCancelled(LPVOID pContext)
{
    CMainDlg* pMainDlg = static_cast<CMainDlg*>(pContext);
    ASSERT(pMainDlg);
    if (pMainDlg)
        pMainDlg->SetShutDownAfterSync(FALSE);
}

int CZornaStateDispatch::OnAllFileHasSync(const ZornaState& state, BOOL&)
{
    int nShutDownAfterSync = 0;
    CHECK_HANDLER(ZNST_AllFileHasSync);
    m_pActiveSet = &m_setNormal;
    SetTooltip(IDS_STATE_SYNCED);
    m_pMainDlg->SetNormalTrayIcon();
    m_pMainDlg->GetShutDownAfterSync(&nShutDownAfterSync);
    if (nShutDownAfterSync && !m_pMainDlg->m_ForceShutDownDlg.IsWindow() && m_pMainDlg->m_nShutDownStage == 2) {
        m_pMainDlg->m_bCountdownRunning = m_pMainDlg->m_ForceShutDownDlg.Show(
            m_pMainDlg->m_hWnd, &CZornaStateDispatch::OnShutDownCancelled, m_pMainDlg);
        m_pMainDlg->m_nShutDownStage = 0;
    }
    return S_OK;
}

int CZornaStateDispatch::OnTaskFailed(const ZornaState& state, BOOL&)
{
    CHECK_HANDLER(ZNST_TaskFailed);
    m_pActiveSet = &m_setNormal;
    m_pMainDlg->SetErrorTrayIcon();
    // Once per failure, not on every tick: a report the user closed stays closed while the engine
    // stays in the state.
    if (IsFirstTick(ZNST_TaskFailed)) {
        const CString strLines = FailureLines(state.TaskFailed);
        if (!strLines.IsEmpty())
            m_pMainDlg->ShowErrorReport(strLines);
    }
    return S_OK;
}

// ---- Account -----------------------------------------------------------------------------------

void CZornaStateDispatch::CloseLoggedInWindows()
{
    m_pMainDlg->DestroyReloginWnd();
    m_pMainDlg->ClosePublinkDlgs();
    m_pMainDlg->CloseForceShutDownDlg();
    m_pMainDlg->CloseBindEmailDlg();
    m_pMainDlg->CloseErrorReportDlg();
    m_pMainDlg->CloseClearCacheDlg();
    m_pMainDlg->CloseCacheRemindDlg();
    m_pMainDlg->CloseSelectiveDlg();
    m_pMainDlg->CloseCheckinDlg();
    m_pMainDlg->CloseKeepFilesDlg();
    m_pMainDlg->CloseLogoutConfirmDlg();
    m_pMainDlg->CloseExitConfirmDlg();
    m_pMainDlg->CloseEngineMessageDlg();
    m_pMainDlg->CloseExplorerTabWindow();
    m_pMainDlg->CloseCleanupDlgs();
    m_pMainDlg->CloseNewUserGuide();
}

int CZornaStateDispatch::OnUnBind(const ZornaState& state, BOOL&)
{
    CHECK_HANDLER(ZNST_UnBind);
    m_pActiveSet = &m_setNormal;
    SetTooltip(IDS_STATE_PLEASELOGIN);
    if (!m_gateway.IsLogined()) {
        m_pMainDlg->m_strConflictPath.Empty();
        if (IsFirstTick(ZNST_UnBind)) {
            if (state.UnBind.bNoLoginBalloon)
                m_pMainDlg->SetDefaultItem(kTrayCmdLogin);
            else
                ShowStateBalloon(kSharedBalloon, LoadResString(IDS_STATE_APPNAME), LoadResString(IDS_STATE_PLEASELOGIN),
                                 LoadResString(IDS_STATE_LOGIN), kBalloonMs, ZNST_UnBind);
            CloseLoggedInWindows();
        }
        // On every tick while the engine asks for it.
        if (state.UnBind.bStartLogin)
            m_pMainDlg->StartLogin(m_pMainDlg->NeedShowRegPage() ? kRegisterPage : kLoginPage);
    }
    m_pMainDlg->SetOfflineTrayIcon();
    m_bAwardChecked = FALSE;
    return S_OK;
}

// ---- Connection and pause ----------------------------------------------------------------------

int CZornaStateDispatch::OnConnecting(const ZornaState& state, BOOL&)
{
    CHECK_HANDLER(ZNST_Connecting);
    m_pActiveSet = &m_setNormal;
    SetTooltip(IDS_STATE_CONNECTING);
    m_pMainDlg->SetOfflineTrayIcon();
    return S_OK;
}

int CZornaStateDispatch::OnMaintain(const ZornaState& state, BOOL&)
{
    CHECK_HANDLER(ZNST_Maintain);
    m_pActiveSet = &m_setNormal;
    SetTooltip(IDS_STATE_MAINTENANCE);
    m_pMainDlg->SetOfflineTrayIcon();
    return S_OK;
}

int CZornaStateDispatch::OnDisConnect(const ZornaState& state, BOOL&)
{
    CHECK_HANDLER(ZNST_DisConnect);
    m_pActiveSet = &m_setOffline;
    SetTooltip(IDS_STATE_OFFLINE);
    m_pMainDlg->SetOfflineTrayIcon();
    return S_OK;
}

int CZornaStateDispatch::OnPause(const ZornaState& state, BOOL&)
{
    CHECK_HANDLER(ZNST_Pause);
    m_pActiveSet = &m_setPaused;
    m_pMainDlg->EnablePauseMenu(FALSE);
    SetTooltip(IDS_STATE_PAUSED);
    m_pMainDlg->SetPauseTrayIcon();
    return S_OK;
}

int CZornaStateDispatch::OnRestart(const ZornaState& state, BOOL&)
{
    CHECK_HANDLER(ZNST_Restart);
    m_pActiveSet = &m_setNormal;
    m_pMainDlg->EnablePauseMenu(TRUE);
    m_pMainDlg->SetTooltipText(L"", FALSE);
    m_pMainDlg->SetNormalTrayIcon();
    return S_OK;
}

// ---- Notices -----------------------------------------------------------------------------------

int CZornaStateDispatch::OnConflict(const ZornaState& state, BOOL&)
{
    CString strConflictName;
    CString strSavedPath;
    CString strMessage;
    CPath pathConflict;
    CHECK_HANDLER(ZNST_Conflict);
    m_pActiveSet = &m_setNormal;
    strConflictName = GetFileName(FieldText(state.Conflicts[0].szConflictPath));
    strSavedPath = FieldText(state.Conflicts[0].szSavedPath);
    strMessage.Format(LoadResString(IDS_STATE_CONFLICT), strConflictName.GetString(),
                      GetFileName(strSavedPath).GetString());
    // The saved-as path is relative to the sync folder: its folder there is what "details" opens.
    pathConflict = CPath(GetRegString(L"SyncRoot", L"", TRUE));
    pathConflict.Append(GetFileDir(strSavedPath));
    m_pMainDlg->m_strConflictPath = static_cast<const CString&>(pathConflict);
    ShowStateBalloon(kSharedBalloon, LoadResString(IDS_STATE_APPNAME), strMessage, LoadResString(IDS_STATE_SHOWDETAILS),
                     kBalloonMs, ZNST_Conflict);
    return S_OK;
}

// On every tick of the state, as each one is a notice of its own: the engine reports the state
// for one poll.
int CZornaStateDispatch::OnBalloonNotify(const ZornaState& state, BOOL&)
{
    CHECK_HANDLER(ZNST_BalloonNotify);
    m_pActiveSet = &m_setNormal;
    ShowPlainBalloon(kSharedBalloon, LoadResString(IDS_STATE_APPNAME), FieldText(state.szBalloonText), nullptr,
                     kBalloonMs);
    return S_OK;
}

int CZornaStateDispatch::OnUpdateFinish(const ZornaState& state, BOOL&)
{
    CHECK_HANDLER(ZNST_UpdateFinish);
    m_pActiveSet = &m_setNormal;
    if (IsFirstTick(ZNST_UpdateFinish)) {
        m_pMainDlg->m_strConflictPath.Empty();
        ShowPlainBalloon(kSharedBalloon, LoadResString(IDS_STATE_APPNAME), LoadResString(IDS_STATE_UPTODATE),
                         LoadResString(IDS_STATE_OK), kBalloonMs);
    }
    return S_OK;
}

int CZornaStateDispatch::OnDbError(const ZornaState& state, BOOL&)
{
    CString strKind;
    CComBSTR bstrCachePath;
    CStringA strDrive;
    CString strMessage;
    CHECK_HANDLER(ZNST_DbError);
    m_pActiveSet = &m_setNormal;
    if (!IsFirstTick(ZNST_DbError))
        return S_OK;
    strKind = FieldText(state.szDbError);
    if (strKind.CompareNoCase(kDbFull) == 0) {
        m_gateway.GetCachePath(&bstrCachePath);
        // The text's "%S" takes a narrow text: the drive letter of the cache folder.
        strDrive = CStringA(CString(bstrCachePath.m_str).Left(1));
        strMessage.Format(LoadResString(IDS_STATE_DISKFULL), strDrive.GetString());
        ShowStateBalloon(kNewBalloon, LoadResString(IDS_STATE_DISKFULLTITLE), strMessage,
                         LoadResString(IDS_STATE_FREESPACE), kBalloonUntilClosed, ZNST_DbError, kDbFull);
    } else if (strKind.CompareNoCase(kDbDamage) == 0) {
        ShowStateBalloon(kNewBalloon, LoadResString(IDS_STATE_DBDAMAGETITLE), LoadResString(IDS_STATE_DBDAMAGE),
                         LoadResString(IDS_STATE_RETRY), kBalloonUntilClosed, ZNST_DbError, kDbDamage);
    }
    return S_OK;
}

int CZornaStateDispatch::OnFullSpace(const ZornaState& state, BOOL&)
{
    CHECK_HANDLER(ZNST_FullSpace);
    ShowStateBalloon(kSharedBalloon, LoadResString(IDS_STATE_SPACEFULL), kFullSpaceMessage,
                     LoadResString(IDS_STATE_DETAILS), kBalloonMs, ZNST_FullSpace);
    m_pMainDlg->SetErrorTrayIcon();
    return S_OK;
}

int CZornaStateDispatch::OnFullDisk(const ZornaState& state, BOOL&)
{
    CHECK_HANDLER(ZNST_FullDisk);
    m_pMainDlg->SetErrorTrayIcon();
    return S_OK;
}

// ---- Update and exit ---------------------------------------------------------------------------

int CZornaStateDispatch::RunUpdateStep(WCHAR chUpdateType)
{
    HRESULT hr = E_FAIL;
    if (g_bUpdateBusy)
        return 1;
    g_bUpdateBusy = TRUE;
    if (chUpdateType == L'P') {
        m_gateway.EnvRebuildAfterUpdate(L'P');
        m_pfnSleep(kUpdateWaitMs);
        if (m_pMainDlg->m_pShellApp)
            m_pMainDlg->m_pShellApp->ExitApp();
        hr = E_FAIL;
        ERROR_CHECK_COM(hr);
    } else if (chUpdateType == L'I') {
        m_gateway.EnvRebuildAfterUpdate(L'I');
        m_gateway.SendInformation(L"update_install", nullptr, nullptr);
        if (m_pMainDlg->m_pShellApp)
            m_pMainDlg->m_pShellApp->ExitApp();
        hr = E_FAIL;
        ERROR_CHECK_COM(hr);
    } else {
        ERROR_CHECK_BOOLEX(FALSE, E_FAIL);
    }
Exit0:
    g_bUpdateBusy = FALSE;
    return E_FAIL;
}

int CZornaStateDispatch::OnForceVeltaUpdate(const ZornaState& state, BOOL&)
{
    CHECK_HANDLER(ZNST_ForceVeltaUpdate);
    m_pActiveSet = &m_setNormal;
    if (!IsFirstTick(ZNST_ForceVeltaUpdate))
        return S_OK;
    RunUpdateStep(state.chUpdateType);
    return 1;
}

int CZornaStateDispatch::OnUpdate(const ZornaState& state, BOOL&)
{
    CHECK_HANDLER(ZNST_Update);
    m_pActiveSet = &m_setNormal;
    return RunUpdateStep(state.chUpdateType);
}

int CZornaStateDispatch::OnExit(const ZornaState& state, BOOL&)
{
    CHECK_HANDLER(ZNST_Exit);
    if (IsFirstTick(ZNST_Exit)) {
        ASSERT(m_pMainDlg->m_pShellApp);
        if (m_pMainDlg->m_pShellApp)
            m_pMainDlg->m_pShellApp->ExitApp();
    }
    return S_OK;
}

// ---- Award check -------------------------------------------------------------------------------

// Once per login (the flag is cleared by ZNST_UnBind), and never while a check is queued or
// running.
void CZornaStateDispatch::StartAwardCheck()
{
    if (m_bAwardChecked || m_awardCaller.IsRunning())
        return;
    m_bAwardChecked = TRUE;
    m_awardCaller.Start([this] { return OnAwardCheck(); });
}

// On a pool thread: only the gateway and the balloon manager, which hands the balloon over to the
// main thread.
int CZornaStateDispatch::OnAwardCheck()
{
    HRESULT hr = S_OK;
    CString strNoticeId;
    CString strWon;
    CString strFirst;
    CString strSecond;
    CString strThird;
    LONGLONG llWon = 0;
    LONGLONG llRest = 0;
    CString strMessage;
    CBalloonContext* pContext = nullptr;

    m_gateway.GetAwardNotice(&strNoticeId);
    if (strNoticeId.IsEmpty())
        return 0;
    if (m_gateway.CheckAwardNotice(strNoticeId, 0, 0, &strWon) != S_OK) {
        m_gateway.ConfirmAwardNotice(strNoticeId);
        return 0;
    }
    llWon = _wtoi64(strWon);
    hr = m_gateway.GetAwardInfo(0, 0, &strFirst, &strSecond, &strThird);
    ERROR_CHECK_COM(hr);
    // Sizes are shown unsigned: a negative figure would read as some million gigabytes, so it
    // counts as nothing won (or nothing left to win).
    if (llWon <= 0)
        goto Exit0;
    strMessage = LoadResString(IDS_STATE_AWARDWON) + CZornahelper::FormatSize(static_cast<ULONGLONG>(llWon), 2) +
                 LoadResString(IDS_STATE_SPACE);
    llRest = _wtoi64(strFirst) - _wtoi64(strSecond);
    if (llRest > 0)
        strMessage += L"，" + LoadResString(IDS_STATE_AWARDMORE) +
                      CZornahelper::FormatSize(static_cast<ULONGLONG>(llRest), 2) + LoadResString(IDS_STATE_SPACE) +
                      L"。";
    else
        strMessage += L"。";
    pContext = m_pBalloonManager->CreateContext(&CZornaStateDispatch::OnAwardBalloonClick, this, nullptr);
    m_pBalloonManager->ShowBalloon(kNewBalloon, LoadResString(IDS_STATE_AWARDTITLE), strMessage,
                                   LoadResString(IDS_STATE_AWARDCONTINUE) + L";" + LoadResString(IDS_STATE_OK),
                                   kBalloonMs, pContext);
Exit0:
    return hr;
}

// ---- Balloon answers ---------------------------------------------------------------------------

int CZornaStateDispatch::OnAwardBalloonClick(CBalloonContext* pContext, int nResult, WPARAM, LPARAM)
{
    CZornaStateDispatch* pThis = pContext ? static_cast<CZornaStateDispatch*>(pContext->GetUserData()) : nullptr;
    if (nResult == kBalloonFirstLink && pThis && pThis->m_pMainDlg)
        pThis->m_pMainDlg->PostMessage(WM_COMMAND, MAKEWPARAM(kCmdPhotoBackup, 0), 0);
    return 0;
}

int CZornaStateDispatch::OnBalloonClick(CBalloonContext* pContext, int nResult, WPARAM, LPARAM)
{
    int nStateType = 0;
    CString strKind;
    CZornaStateDispatch* pThis = nullptr;
    CMainDlg* pMainDlg = nullptr;
    if (nResult == kBalloonClosed || !pContext)
        return 0;
    // The stream holds what the handler pushed; a context answered twice (or made elsewhere)
    // runs dry, and that must not end the program from inside a balloon's window procedure.
    try {
        pContext->GetParams()->PopInt(nStateType);
        if (nResult != kBalloonFirstLink)
            return 0;
        pThis = static_cast<CZornaStateDispatch*>(pContext->GetUserData());
        pMainDlg = pThis ? pThis->m_pMainDlg : nullptr;
        ASSERT(pMainDlg);
        if (!pMainDlg)
            return 0;
        switch (nStateType) {
        case ZNST_UnBind:
            pMainDlg->StartLogin(kLoginPage);
            break;
        case ZNST_Conflict:
            pMainDlg->OpenConflictFile();
            break;
        case ZNST_DbError:
            pContext->GetParams()->PopString(strKind);
            if (strKind.CompareNoCase(kDbFull) == 0) {
                pMainDlg->PostMessage(WM_MAIN_DISKFULL);
            } else if (strKind.CompareNoCase(kDbDamage) == 0) {
                CComBSTR bstrToken;
                CComBSTR bstrKey;
                CString strArgs;
                pThis->m_gateway.GetUserInfo(nullptr, &bstrToken, nullptr, &bstrKey);
                // The token and the key travel protected: a command line is readable by every
                // program of the session. The new instance's "-CleanLast" takes this form only.
                strArgs = CleanLastArgs(CString(bstrToken.m_str), CString(bstrKey.m_str), L"Clear");
                pMainDlg->RestartClient(strArgs);
            }
            break;
        case ZNST_FullSpace:
            pMainDlg->PostMessage(WM_MAIN_SPACEFULL);
            break;
        default:
            break;
        }
    } catch (const CParamStreamException&) {
        ASSERT(!L"the balloon's context holds fewer values than its state pushed");
    }
    return 0;
}
