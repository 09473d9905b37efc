// The tray menu and the commands of the menu and the side window.
#include "dlg/maindlg.h"

#include "common/filehlper.h"
#include "configsetup.h"
#include "dlg/maindlgstrings.h"
#include "errorcheck/errorcheck.h"
#include "mainwndhlp.h"
#include "oneshotswitch.h"
#include "threadmanage/exitwait.h"
#include "threadmanage/threadmanage.h"
#include "zorna/zorna_hlp.h"
#include "zornashell_hlp.h"

#include <atldlgs.h>

#include <process.h>
#include <shlwapi.h>

#include <climits>
#include <new>

using WTL::CMenu;
using WTL::CMenuHandle;

namespace {

constexpr int kIconQuestion = 0;
constexpr int kButtonsYesNo = 2;
constexpr int kRebindState = 21;   // the engine's "sync folder missing" state
// Positions, unlike ids, depend on what is already in the menu: PrepareMenu uses these only after
// its insertions and its removals by id, so a new or moved item there changes what they hit.
constexpr int kFamilyHelpPositions = 3;
constexpr int kFamilyFirstPosition = 2;
constexpr int kIsentPosition = 3;
const wchar_t kBlockedToken[] = L"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF";  // 30 'F': a blocked account

BOOL WINAPI SystemAskSavePath(HWND hOwner, LPCWSTR szName, LPCWSTR szTitle, CString* pstrPath)
{
    // The filter is pairs of description and pattern, separated by nulls and closed by an empty
    // string, so the embedded \0 must stay. FALSE makes it a save dialog, and the system asks
    // before an existing file is chosen.
    WTL::CFileDialog dialog(FALSE, nullptr, szName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, L"*.*\0*.*\0\0", hOwner);
    dialog.m_ofn.lpstrTitle = szTitle;
    if (dialog.DoModal(hOwner) != IDOK)
        return FALSE;
    *pstrPath = dialog.m_szFileName;
    return TRUE;
}

const MainDlgSystemUi kSystemUi = {&::MessageBoxW, &SystemAskSavePath};
const MainDlgSystemUi* g_pSystemUi = &kSystemUi;

// What the space-figure worker is given; it owns it.
struct SpaceTask {
    // A copy of the handle, so the worker can post to the window without reaching into the
    // CMainDlg object.
    HWND hWnd;
    // Borrowed, not owned: the gateway has to outlive a worker that CloseSpaceThread has left
    // running.
    CZornahelper* pGateway;
};

// An id that is not in the menu makes DeleteMenu fail without changing anything, so the lists in
// PrepareMenu may name items that an earlier branch has already taken out.
void RemoveItems(CMenuHandle& menu, std::initializer_list<UINT> ids)
{
    // DeleteMenu: a popup taken out is destroyed with it, never left behind.
    for (UINT nId : ids)
        menu.DeleteMenu(nId, MF_BYCOMMAND);
}

// A grayed item keeps its place, so in contrast to RemoveItems this does not shift the positions
// that PrepareMenu deletes by.
void GrayItems(CMenuHandle& menu, std::initializer_list<UINT> ids)
{
    for (UINT nId : ids)
        menu.EnableMenuItem(nId, MF_BYCOMMAND | MF_GRAYED);
}

}  // namespace

void CMainDlg::SetSystemUi(const MainDlgSystemUi* pUi)
{
    // Only the pointer is kept, so a table passed in must live until it is replaced or reset with
    // null.
    g_pSystemUi = pUi ? pUi : &kSystemUi;
}

const MainDlgSystemUi& CMainDlg::SystemUi()
{
    return *g_pSystemUi;
}

// ---- The tray menu ----

void CMainDlg::LoadMenuBitmaps()
{
    // The order is a contract with PrepareMenu, which picks the pictures by index: 0 log-out, 1
    // settings, 2 sync, 3 resume, 4 pause.
    static const UINT kIds[] = {IDB_MENU_LOGOUT, IDB_MENU_SETTINGS, IDB_MENU_SYNC, IDB_MENU_RESUME, IDB_MENU_PAUSE};
    for (size_t i = 0; i < _countof(kIds); ++i) {
        // A picture is loaded once and reused by later menus; one that failed to load leaves its
        // slot empty and is tried again when the menu is next opened.
        if (!m_menuBitmaps[i])
            m_menuBitmaps[i] = WTL::AtlLoadBitmapImage(kIds[i], LR_LOADTRANSPARENT | LR_LOADMAP3DCOLORS);
    }
}

// Works in passes over the fresh popup: fixed items first, then the login state, then the account
// variants. Later passes override earlier ones and the deletions by position rely on that order,
// so the steps cannot be swapped freely.
LRESULT CMainDlg::PrepareMenu(HMENU hMenu)
{
    CMenuHandle menu(hMenu);
    BOOL bLogined = m_gateway.IsLogined();
    CString strToken = m_gateway.GetToken();
    CString strUserName = GetSettingUserName();

    CString strSyncRoot = GetSyncRoot();
    // The item stays visible but grayed when no sync folder is set or the folder is not on disk at
    // this moment; the test is made anew for each opening.
    UINT nOpenState = (!strSyncRoot.IsEmpty() && ::PathFileExistsW(strSyncRoot)) ? MF_ENABLED : MF_GRAYED;
    menu.InsertMenu(0, MF_BYPOSITION | MF_STRING | nOpenState, kCmdOpenSyncFolder, LoadResString(IDS_MAIN_OPENFOLDER));

    LoadMenuBitmaps();
    menu.SetMenuItemBitmaps(kCmdLogout, MF_BYCOMMAND, m_menuBitmaps[0], m_menuBitmaps[0]);
    menu.SetMenuItemBitmaps(kCmdSettings, MF_BYCOMMAND, m_menuBitmaps[1], m_menuBitmaps[1]);
    menu.SetMenuItemBitmaps(kCmdSyncNow, MF_BYCOMMAND, m_menuBitmaps[2], m_menuBitmaps[2]);
    if (m_bPaused)
        menu.SetMenuItemBitmaps(kCmdResume, MF_BYCOMMAND, m_menuBitmaps[3], m_menuBitmaps[3]);
    else
        menu.SetMenuItemBitmaps(kCmdPause, MF_BYCOMMAND, m_menuBitmaps[4], m_menuBitmaps[4]);

    // Cleared before the branches so that it stays null when nobody is logged in or
    // InsertAccountMenu gives up; OnSpaceText then drops its text.
    m_hAccountMenu = nullptr;
    if (bLogined) {
        RemoveItems(menu, {kCmdLogin});
        // Of the pause and resume items only the one that fits m_bPaused is kept, and an immediate
        // sync is offered only while not paused.
        if (m_bPaused) {
            RemoveItems(menu, {kCmdPause});
            menu.EnableMenuItem(kCmdResume, MF_BYCOMMAND | MF_ENABLED);
            GrayItems(menu, {kCmdSyncNow});
        } else {
            menu.EnableMenuItem(kCmdPause, MF_BYCOMMAND | MF_ENABLED);
            RemoveItems(menu, {kCmdResume});
            menu.EnableMenuItem(kCmdSyncNow, MF_BYCOMMAND | MF_ENABLED);
        }
        if (m_bShutDownAfterSync)
            menu.EnableMenuItem(kCmdCancelShutdown, MF_BYCOMMAND | MF_ENABLED);
        else
            RemoveItems(menu, {kCmdCancelShutdown});
        // Inserted before the graying and removing below, because a lookup by command id also
        // searches submenus and can reach the items of this popup.
        InsertAccountMenu(menu, strUserName);
        if (strToken.CompareNoCase(kBlockedToken) == 0) {
            // A blocked account that is also paused ends up with neither item: the pause item went
            // above and the resume item goes here. The space query is not started, so the account
            // submenu keeps its placeholder line.
            GrayItems(menu, {kCmdNoEffect1, kCmdInvite, kCmdRecycleWeb, kCmdNoEffect2, kCmdFeedback, kCmdSyncNow,
                             kCmdPause});
            RemoveItems(menu, {kCmdResume});
        } else {
            // The figure comes back as a posted message, which this thread handles only after the
            // menu is built; the worker cannot get ahead of m_hAccountMenu.
            StartSpaceInfoThread();
        }
    } else {
        // While logged out, login can be chosen only in the engine's unbound state; in other
        // states, such as a login under way, it is grayed.
        menu.EnableMenuItem(kCmdLogin, MF_BYCOMMAND | (m_gateway.IsUnBindState() ? MF_ENABLED : MF_GRAYED));
        GrayItems(menu, {kCmdInvite, kCmdNoEffect1, kCmdNoEffect2, kCmdLogout, kCmdOnlineSpace, kCmdRecycleWeb,
                         kCmdFeedback, kCmdSyncNow, kCmdPause});
        RemoveItems(menu, {kCmdResume, kCmdCancelShutdown});
    }
    if (!m_gateway.IsInited())
        GrayItems(menu, {kCmdAbout});
    if (HasFamilialAffectionAccount()) {
        RemoveItems(menu, {kCmdSettings, kCmdAccountMenu, kCmdInvite, kCmdNoEffect1, kCmdNoEffect2, kCmdRecycleWeb,
                           kCmdFeedback});
        // Deleting kCmdAccountMenu destroyed its popup too, so the handle must not be kept for
        // OnSpaceText.
        m_hAccountMenu = nullptr;
        // Positions 2, 3 and 4, each counted in the menu as the removal before it left it.
        for (int i = 0; i < kFamilyHelpPositions; ++i)
            menu.DeleteMenu(kFamilyFirstPosition + i, MF_BYPOSITION);
    } else if (IsIsentFlagSet() != 0) {
        RemoveItems(menu, {kCmdInvite, kCmdNoEffect1, kCmdNoEffect2});
        menu.DeleteMenu(kIsentPosition, MF_BYPOSITION);
    }
    RemoveItems(menu, {kCmdNoEffect2});
    return 0;
}

// Ownership of the popup moves twice: RemoveMenu detaches it from the resource menu, whose
// destructor would otherwise destroy it, and a successful insertion hands it to the tray menu. On
// an early return the tray menu simply has no account item and m_hAccountMenu stays null.
void CMainDlg::InsertAccountMenu(CMenuHandle& menu, const CString& strUserName)
{
    CMenu menuSub;
    if (!menuSub.LoadMenu(IDR_TRAYMENU_SUB))
        return;
    CMenuHandle popup = menuSub.GetSubMenu(0);
    if (popup.IsNull())
        return;
    // Out of its resource menu first: that one is destroyed here, the popup goes into the tray menu.
    menuSub.RemoveMenu(0, MF_BYPOSITION);
    // Taken out of the loaded popup and appended again as the last item below, but only for an
    // account with a bound e-mail address.
    popup.DeleteMenu(kCmdChangePassword, MF_BYCOMMAND);
    // Placeholder line: OnSpaceText finds it by kCmdResumeItem and replaces its text once the
    // worker has the figures. It is grayed because it only informs.
    popup.AppendMenu(MF_STRING | MF_GRAYED, kCmdResumeItem, LoadResString(IDS_MAIN_SPACECALCULATING));
    popup.AppendMenu(MF_SEPARATOR);
    popup.AppendMenu(MF_STRING, kCmdNoEffect2, LoadResString(IDS_MAIN_FAMILYEXPRESS));
    popup.AppendMenu(MF_STRING, kCmdInvite, LoadResString(IDS_MAIN_INVITE));
    popup.AppendMenu(MF_SEPARATOR);
    if (!GetSettingBindEmail().IsEmpty())
        popup.AppendMenu(MF_STRING, kCmdChangePassword, LoadResString(IDS_MAIN_CHANGEPASSWORD));
    MENUITEMINFOW mii = {};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    mii.wID = kCmdAccountMenu;
    mii.hSubMenu = popup;
    mii.dwTypeData = const_cast<LPWSTR>(strUserName.GetString());
    // Position 1 is directly below the open-folder item that PrepareMenu put at 0. If the
    // insertion fails no menu owns the popup, so it is destroyed here.
    if (!menu.InsertMenuItem(1, TRUE, &mii)) {
        popup.DestroyMenu();
        return;
    }
    m_hAccountMenu = popup;
}

void CMainDlg::OnTrayMenuClosed()
{
    // The menu is gone: a late space figure has nothing to change.
    m_hAccountMenu = nullptr;
}

// ---- The space-figure worker ----

void CMainDlg::StartSpaceInfoThread()
{
    // A zero wait that times out means the worker is still running. No second one is started: its
    // text goes to whichever account menu is open when it arrives.
    if (m_hThreadUpdateSpaceInfo && ::WaitForSingleObject(m_hThreadUpdateSpaceInfo, 0) == WAIT_TIMEOUT)
        return;
    CloseSpaceThread(0);  // one that has ended
    // The handle is null at this point, so the one test below covers both a failed allocation and
    // a failed thread start. The thread is created suspended so that its idle priority is set
    // before it runs any code.
    SpaceTask* pTask = new (std::nothrow) SpaceTask{m_hWnd, &m_gateway};
    if (pTask)
        m_hThreadUpdateSpaceInfo = reinterpret_cast<HANDLE>(
            _beginthreadex(nullptr, 0, &CMainDlg::UpdateSpaceInfoThread, pTask, CREATE_SUSPENDED, nullptr));
    if (!m_hThreadUpdateSpaceInfo) {
        // The thread never started, so the task still belongs to this function; deleting a null
        // pointer is harmless.
        delete pTask;
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:m_hThreadUpdateSpaceInfo");
        return;
    }
    ::SetThreadPriority(m_hThreadUpdateSpaceInfo, THREAD_PRIORITY_IDLE);
    ::ResumeThread(m_hThreadUpdateSpaceInfo);
}

// Runs on the worker thread and uses nothing but its SpaceTask. When the query fails it posts
// nothing: the menu keeps its placeholder, and the handle of the ended thread is closed by the
// next StartSpaceInfoThread or at the end of the program.
unsigned __stdcall CMainDlg::UpdateSpaceInfoThread(void* pParam)
{
    std::unique_ptr<SpaceTask> pUserData(static_cast<SpaceTask*>(pParam));
    HRESULT hr = E_FAIL;
    CComBSTR bstrTotal;
    CComBSTR bstrUsed;
    LONGLONG llTotal = 0;
    LONGLONG llUsed = 0;
    ASSERT(pUserData);
    if (!pUserData)
        return 0;
    hr = pUserData->pGateway->GetSpaceInfo(&bstrTotal, &bstrUsed);
    ERROR_CHECK_COM(hr);
    // A missing string counts as 0, and so does text that does not start with a number.
    llTotal = bstrTotal.m_str ? _wtoi64(bstrTotal.m_str) : 0;
    llUsed = bstrUsed.m_str ? _wtoi64(bstrUsed.m_str) : 0;
    PostOwnedText(pUserData->hWnd, WM_MAIN_SPACETEXT, 0,
                  FormatSpaceText(static_cast<double>(llUsed), static_cast<double>(llTotal)));
Exit0:
    return 0;
}

// Closes the handle whether or not the thread ended in time. Closing does not stop a thread, so
// after a timeout the worker runs on with its own task while the member is free for a new one.
void CMainDlg::CloseSpaceThread(DWORD dwWaitMs)
{
    if (!m_hThreadUpdateSpaceInfo)
        return;
    if (!exitwait::WaitThread(m_hThreadUpdateSpaceInfo, dwWaitMs, L"the space-figure worker")) {
        // It touches neither this object nor a window: left to end on its own.
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:the space-figure worker ended");
    }
    ::CloseHandle(m_hThreadUpdateSpaceInfo);
    m_hThreadUpdateSpaceInfo = nullptr;
}

LRESULT CMainDlg::OnSpaceText(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // Taken over before any test, so the text is freed even when the menu has closed in the
    // meantime.
    std::unique_ptr<CString> pText = TakePostedText(lParam);
    if (pText && m_hAccountMenu && ::IsMenu(m_hAccountMenu)) {
        MENUITEMINFOW mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_STRING;
        mii.dwTypeData = const_cast<LPWSTR>(pText->GetString());
        ::SetMenuItemInfoW(m_hAccountMenu, kCmdResumeItem, FALSE, &mii);
    }
    // Posting the text is the worker's last step, so this wait normally covers just its return.
    CloseSpaceThread(kSpaceThreadWaitMs);
    return 0;
}

// ---- Commands ----

LRESULT CMainDlg::OnExit(WORD, WORD, HWND, BOOL&)
{
    CString strQuestion;
    // Without the engine, or without its state, there is nothing to warn about: the user still
    // gets out.
    if (m_gateway.IsInited()) {
        // If the record cannot be allocated or read, strQuestion stays empty and the exit goes
        // ahead without a question.
        std::unique_ptr<ZornaState> pState(new (std::nothrow) ZornaState);
        if (pState && SUCCEEDED(m_gateway.GetCurState(pState.get()))) {
            CString strCaption = LoadResString(IDS_MAIN_APPNAME);
            switch (pState->eType) {
            // While the engine mounts the disk or converts it to a folder, the exit is refused
            // with a notice; these two cases return before ExitApp.
            case ZNST_MountingDisk:
                SystemUi().pfnMessageBox(GetParent(), LoadResString(IDS_MAIN_MOUNTINGDISK), strCaption,
                                           MB_ICONINFORMATION);
                return 0;
            case ZNST_DiskToFolder:
                SystemUi().pfnMessageBox(GetParent(), LoadResString(IDS_MAIN_DISKTOFOLDER), strCaption,
                                           MB_ICONINFORMATION);
                return 0;
            case ZNST_IndexingFile: strQuestion = LoadResString(IDS_MAIN_EXITINDEXING); break;
            case ZNST_Sync: {
                // Counts from the engine: summed in 64 bits so that nothing wraps into a negative.
                long long llCount = static_cast<long long>(pState->Sync.nUploadCount) + pState->Sync.nDownloadCount;
                // The text takes an int, so the sum is capped: 3 uploads and 4 downloads show 7,
                // while 2147483647 and 1 would sum to 2147483648 and show 2147483647.
                strQuestion.Format(LoadResString(IDS_MAIN_EXITSYNCING), static_cast<int>(llCount > INT_MAX ? INT_MAX : llCount));
                break;
            }
            case ZNST_Pause: strQuestion = LoadResString(IDS_MAIN_EXITPAUSED); break;
            case ZNST_TaskFailed: strQuestion = LoadResString(IDS_MAIN_EXITFAILED); break;
            default: break;
            }
        }
    }
    // The question is modal but its loop still delivers tray commands, so exit can be chosen again
    // meanwhile. The open question is brought up, and this test stands before SetMessage so that
    // its text is not replaced.
    if (m_ExitConfirmDlg.IsWindow()) {
        m_ExitConfirmDlg.ShowWindow(SW_SHOWNORMAL);
        return 0;
    }
    if (!strQuestion.IsEmpty()) {
        m_ExitConfirmDlg.SetMessage(strQuestion, LoadResString(IDS_MAIN_EXITTITLE), kIconQuestion, kButtonsYesNo);
        if (m_ExitConfirmDlg.DoModal(::GetActiveWindow()) != IDYES)
            return 0;
    }
    if (m_pShellApp)
        m_pShellApp->ExitApp();
    NotifyGalleryOnExit();
    return 0;
}

// Chooses what to open by the last state the dispatcher saw, after an already open settings sheet,
// which takes precedence. While logging in or with the sync folder missing it only brings up a
// window that exists; otherwise it does nothing.
LRESULT CMainDlg::OnOption(WORD, WORD, HWND, BOOL&)
{
    CTraceStack trace(__FILE__, __LINE__, L"CMainDlg::OnOption()", nullptr, nullptr, TRUE);
    if (m_OptionSheet.IsWindow()) {
        m_OptionSheet.ShowWindow(SW_SHOWNORMAL);
        m_OptionSheet.SetFocus();
        return 0;
    }
    switch (static_cast<int>(m_StateDispatch.GetLastStateType())) {
    case ZNST_UnBind:
        StartLogin(NeedShowRegPage() ? 1 : 0);
        break;
    case ZNST_Logining:
        if (m_LoginWizard.IsWindow())
            m_LoginWizard.ShowWindow(SW_SHOWNORMAL);
        break;
    case kRebindState:
        if (m_RebindPathDlg.IsWindow()) {
            m_RebindPathDlg.SetActiveWindow();
            m_RebindPathDlg.ShowWindow(SW_SHOW);
        }
        break;
    default:
        m_gateway.AddInformation(L"user_op", L"operation", L"open_from_trayicon");
        OpenSyncFolder();
        break;
    }
    return 0;
}

void CMainDlg::OpenSyncFolder()
{
    m_TabPosition.SetRescanFlag(1);
    if (HasFamilialAffectionAccount())
        OpenFamilialFolder(TRUE);
    else
        OpenX();
}

LRESULT CMainDlg::OnOpenSyncFolder(WORD, WORD, HWND, BOOL&)
{
    OpenSyncFolder();
    return 0;
}

LRESULT CMainDlg::OnAbout(WORD, WORD, HWND, BOOL&)
{
    CString strVersion = GetClientVersion();
    if (!m_AboutDlg.IsWindow()) {
        // The version is handed over before the window is created; a window that still exists is
        // just shown again.
        m_AboutDlg.SetVersion(strVersion);
        m_AboutDlg.Create(m_hWnd);
    }
    m_AboutDlg.Show();
    return 0;
}

LRESULT CMainDlg::OnSettings(WORD, WORD, HWND, BOOL&)
{
    // Set before the test for an open sheet, so a login or log-out since it was opened reaches
    // that sheet as well.
    m_OptionSheet.SetPageMode(m_gateway.IsLogined() ? 5 : 1);
    if (m_OptionSheet.IsWindow()) {
        m_OptionSheet.ShowWindow(SW_SHOWNORMAL);
        m_OptionSheet.SetFocus();
        return 0;
    }
    RunOptionSheet(0);
    return 0;
}

LRESULT CMainDlg::OnNoEffect(WORD, WORD, HWND, BOOL&)
{
    return 0;
}

LRESULT CMainDlg::OnLogout(WORD, WORD, HWND, BOOL&)
{
    Logout(FALSE, TRUE);
    return 0;
}

LRESULT CMainDlg::OnSyncNow(WORD, WORD, HWND, BOOL&)
{
    HRESULT hr = m_gateway.SnapshotSync(TRUE);
    ERROR_CHECK_COM(hr);
    // Only S_OK is reported as a user action; another success code passes the check above but is
    // not counted.
    if (hr == S_OK)
        m_gateway.ReportAction(L"imsync");
Exit0:
    return 0;
}

LRESULT CMainDlg::OnPauseSync(WORD, WORD, HWND, BOOL&)
{
    HRESULT hr = E_FAIL;
    CTraceStack trace(__FILE__, __LINE__, L"CMainDlg::OnPauseSync", &hr, nullptr, TRUE);
    // Set before the engine is asked and left as it is whatever the answer; OnTogglePause uses the
    // returned result to put the flag back.
    m_bPaused = TRUE;
    hr = m_gateway.PauseSync();
    return hr;
}

LRESULT CMainDlg::OnRestartSync(WORD, WORD, HWND, BOOL&)
{
    HRESULT hr = E_FAIL;
    CTraceStack trace(__FILE__, __LINE__, L"CMainDlg::OnRestartSync", &hr, nullptr, TRUE);
    m_bPaused = FALSE;
    hr = m_gateway.RestartSync();
    return hr;
}

LRESULT CMainDlg::OnRecentFile(WORD, WORD wID, HWND, BOOL&)
{
    // An id below kCmdRecentFirst turns into a huge unsigned index, so the single upper-bound test
    // rejects ids on both sides of the range.
    size_t nIndex = static_cast<size_t>(wID - kCmdRecentFirst);
    if (nIndex < m_vecRecentFiles.size())
        OpenPath(m_vecRecentFiles[nIndex]);
    return 0;
}

LRESULT CMainDlg::OnGetLogFile(WORD, WORD, HWND, BOOL&)
{
    HRESULT hr = E_FAIL;
    CTraceStack trace(__FILE__, __LINE__, L"CMainDlg::OnGetLogFile", &hr, nullptr, TRUE);
    CString strName;
    CString strFilePath;
    SYSTEMTIME today = {};
    ::GetLocalTime(&today);
    // Month and day are padded to two digits: month 3 and day 7 give 03-07.
    strName.Format(L"Tessalyログファイル(%04u-%02u-%02u).zip", today.wYear, today.wMonth, today.wDay);
    // Cancelling the dialog returns the initial E_FAIL, and no log is generated.
    if (!SystemUi().pfnAskSavePath(::GetActiveWindow(), strName, LoadResString(IDS_MAIN_LOGFILETITLE), &strFilePath))
        return hr;
    ERROR_CHECK_BOOLEX(!IsStrEmpty(strFilePath), E_FAIL);
    hr = m_gateway.GenerateLogFile(strFilePath);
    ERROR_CHECK_COM(hr);
Exit0:
    return hr;
}

LRESULT CMainDlg::OnCheckUpdate(WORD, WORD, HWND, BOOL&)
{
    return m_gateway.CheckUpdate();
}

// The engine's answer goes back to the switch that asked: a failure gives it back at once.
LRESULT CMainDlg::OnTogglePause(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled)
{
    // Remembered first because both handlers overwrite m_bPaused before they call the engine. From
    // paused, OnRestartSync sets FALSE; if the engine refuses, TRUE is restored.
    const BOOL bWasPaused = m_bPaused;
    const LRESULT hr = bWasPaused ? OnRestartSync(wNotifyCode, wID, hWndCtl, bHandled)
                                  : OnPauseSync(wNotifyCode, wID, hWndCtl, bHandled);
    if (FAILED(static_cast<HRESULT>(hr)))
        m_bPaused = bWasPaused;
    return hr;
}

LRESULT CMainDlg::OnShowSyncList(WORD, WORD, HWND, BOOL&)
{
    ShowSyncListDlg(-1);
    return 1;
}

LRESULT CMainDlg::OnSyncAssistant(WORD, WORD, HWND, BOOL&)
{
    if (m_BackupDlg.IsWindow()) {
        m_BackupDlg.ShowWindow(SW_SHOWNORMAL);
        return 1;
    }
    m_BackupDlg.SetMainWnd(m_hWnd);
    m_BackupDlg.DoModal(::GetActiveWindow());
    return 1;
}

LRESULT CMainDlg::OnCheckin(WORD, WORD, HWND, BOOL&)
{
    if (m_CheckinDlg.IsWindow()) {
        m_CheckinDlg.ShowWindow(SW_SHOWNORMAL);
    } else {
        m_CheckinDlg.SetServices(m_gateway, CThreadManage::Instance());
        m_CheckinDlg.DoModal(::GetActiveWindow());
    }
    // After a modal run this is the result of the finished dialog; when the window was already
    // open, it is read at once without waiting for the user.
    return m_CheckinDlg.GetResultValue();
}

LRESULT CMainDlg::OnPhotoBackup(WORD, WORD, HWND, BOOL&)
{
    if (m_PhotoBackupDlg.IsWindow()) {
        // A hidden window is shown, a minimized one restored, and one in plain view only gets the
        // focus, so its size and state are left alone.
        if (!m_PhotoBackupDlg.IsWindowVisible())
            m_PhotoBackupDlg.ShowWindow(SW_SHOW);
        else if (m_PhotoBackupDlg.IsIconic())
            m_PhotoBackupDlg.ShowWindow(SW_SHOWNORMAL);
        m_PhotoBackupDlg.SetFocus();
        return 1;
    }
    m_PhotoBackupDlg.SetMainWnd(m_hWnd);
    m_PhotoBackupDlg.DoModal(::GetActiveWindow());
    return 1;
}

// Creates the list on first use and reuses it afterwards. A negative nTab, as OnShowSyncList
// passes, keeps the current page; the second window test covers a failed creation.
void CMainDlg::ShowSyncListDlg(int nTab)
{
    if (!m_SyncListDlg.IsWindow()) {
        // Given only when the window is about to be created; an existing list does not get the
        // pause state from here.
        m_SyncListDlg.SetSyncRunning(!m_bPaused);
        m_SyncListDlg.Create(m_hWnd);
        m_SyncListDlg.SetNotifyWindow(m_hWnd);
        m_SyncListDlg.SetDispatcher(&m_StateDispatch);
    }
    if (!m_SyncListDlg.IsWindow())
        return;
    if (nTab >= 0)
        m_SyncListDlg.SelectPage(nTab);
    m_SyncListDlg.ShowWindow(SW_RESTORE);
    m_SyncListDlg.BringWindowToTop();
}

HRESULT CMainDlg::RunOptionSheet(int nPage)
{
    HRESULT hr = S_OK;
    // While the sheet runs, a right click on the tray icon leads to the settings instead of the
    // menu, and OnSettings then brings the open sheet forward.
    EnableMenu(FALSE);
    m_OptionSheet.SetTitle(LoadResString(IDS_MAIN_SETTINGS));
    m_OptionSheet.SetOwner(this, m_hWnd);
    INT_PTR rtVal = m_OptionSheet.Run(m_hWnd, nPage);
    // Has to stand before the check below, which leaves through Exit0 on failure and would
    // otherwise keep the tray menu switched off.
    EnableMenu(TRUE);
    ERROR_CHECK_BOOLEX(-1 != rtVal, E_FAIL);
Exit0:
    return hr;
}
