// The main window's private messages and the requests the application object makes of it
// directly. A dialog that is open already is brought up instead of being opened a second time;
// a modal one blocks its handler (and the sender of a sent message) until it ends.
#include "dlg/maindlg.h"

#include "balloon/recentsyncrecords.h"
#include "commandlineoption.h"
#include "common/filehlper.h"
#include "dlg/maindlgstrings.h"
#include "errorcheck/errorcheck.h"
#include "mainwndhlp.h"
#include "threadmanage/threadmanage.h"
#include "zornashell_hlp.h"
#include "zorna/zornashell_hlp.h"

#include <atltypes.h>

#include <prsht.h>
#include <shlwapi.h>

#include <vector>

namespace {

// The kinds of balloon that this code treats specially; ShowBalloon and OnBalloonResult choose
// their route by these numbers.
constexpr int kBalloonCommon = 0;
constexpr int kBalloonWeb = 2;
constexpr int kBalloonUpdate = 8;
constexpr int kBalloonSyncFailed = 10;
constexpr DWORD kBalloonTextMs = 3000;
// The tab of the sync list dialog that opens when the user answers a sync failure balloon.
constexpr int kNotSyncedTab = 2;
constexpr int kIconQuestion = 0;
constexpr int kIconNotice = 2;
constexpr int kButtonsOkCancel = 1;
constexpr int kButtonsYesNo = 2;

const wchar_t kShowTaskDlg[] = L"showtaskdlg";

// The owner of a modal dialog "over the active window".
HWND ActiveWindow()
{
    // GetActiveWindow knows the windows of the calling thread alone and returns null when none of
    // them is active, so the dialog may run without an owner.
    return ::GetActiveWindow();
}

// A text message's text: the owned copy this process posted, or null (logged) for anything else.
std::unique_ptr<CString> PostedText(LPARAM lParam)
{
    // The caller owns the text from here on, and it is freed when the handler returns. Handlers
    // therefore take it before they look for an open dialog: a request that is dropped still frees
    // its copy.
    std::unique_ptr<CString> pText = TakePostedText(lParam);
    if (!pText)
        LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: lParam");
    return pText;
}

// Shows an open window again, brought to the top and focused.
void BringUp(CWindow& wnd, int nShow)
{
    // Shown first, because a hidden window cannot usefully take the focus.
    wnd.ShowWindow(nShow);
    wnd.BringWindowToTop();
    wnd.SetFocus();
}

}  // namespace

// ---- Private messages ----

LRESULT CMainDlg::OnCmdLine(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // DoCmdLineOption posts the text. It is compared as a whole and without regard to case, so one
    // message carries one switch.
    std::unique_ptr<CString> pSwitch = PostedText(lParam);
    if (!pSwitch)
        return 0;
    const CString& strSwitch = *pSwitch;
    if (strSwitch.CompareNoCase(L"-Open") == 0)
        return OpenX();
    if (strSwitch.CompareNoCase(L"-Login") == 0)
        return StartLogin(0);
    if (strSwitch.CompareNoCase(L"-Register") == 0)
        return StartLogin(1);
    if (strSwitch.CompareNoCase(L"-ShowTray") == 0) {
        ShowTrayIcon();
        return 0;
    }
    // The guide is opened by its own posted message, so this handler has returned before the
    // window is created; the result is that of PostMessage.
    if (strSwitch.CompareNoCase(L"-ShowGuide") == 0)
        return PostMessage(WM_MAIN_SHOWFIRSTGUIDE);
    if (strSwitch.CompareNoCase(L"-LoginOpen") == 0) {
        if (m_gateway.IsLogined())
            return OpenX();
        // A wizard whose window exists but is not shown does not count as open, and the request
        // goes on to StartLogin.
        if (m_LoginWizard.IsWindow() && m_LoginWizard.IsShown()) {
            ForceForegroundWindow(m_hWnd);
            m_LoginWizard.ShowWindow(SW_SHOWNORMAL);
            m_LoginWizard.SetActiveWindow();
            m_LoginWizard.BringWindowToTop();
            return 0;
        }
        return StartLogin(0);
    }
    ASSERT(0);
    return 0;
}

LRESULT CMainDlg::OnShowBalloonRequest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    ASSERT(lParam);
    m_BalloonManager.OnBalloonRequest(uMsg, wParam, lParam);
    return 0;
}

LRESULT CMainDlg::OnShare(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    std::unique_ptr<CString> pText = PostedText(lParam);
    if (!pText)
        return 0;
    // DoModal below dispatches messages, so a second share request can arrive inside the first
    // one's run. A visible wizard is brought to the top and the new text is dropped.
    if (m_pShareWizard && m_pShareWizard->IsWindow()) {
        if (m_pShareWizard->IsWindowVisible()) {
            m_pShareWizard->BringWindowToTop();
            return 0;
        }
        if (m_bShareWizardRunning) {
            // Its modal run is further down this stack: end it there and take the request again
            // once that run has unwound and deleted it.
            m_pShareWizard->SendMessage(WM_CLOSE);
            // Covers a wizard that did not go away on WM_CLOSE. The object itself must stay, since
            // the outer DoModal is still running on it.
            if (m_pShareWizard->IsWindow())
                m_pShareWizard->DestroyWindow();
            // pText is freed when this call returns, so the request goes back into the queue with
            // a copy of its own.
            PostOwnedText(m_hWnd, WM_MAIN_SHARE, 0, *pText);
            return 0;
        }
        m_pShareWizard->DestroyWindow();
        m_pShareWizard.reset();
    }
    m_pShareWizard.reset(new CShareWizard(m_gateway, CThreadManage::Instance()));
    // Tells a nested call of this handler that the object is in use further down the stack and
    // must not be deleted there.
    m_bShareWizardRunning = true;
    m_pShareWizard->DoModal(ActiveWindow(), *pText);
    m_bShareWizardRunning = false;
    m_pShareWizard.reset();
    return 0;
}

LRESULT CMainDlg::OnNop(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

LRESULT CMainDlg::OnPublink(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    std::unique_ptr<CString> pPath = PostedText(lParam);
    // One request at a time for both dialogs: while either is open, a further path is dropped.
    if (!pPath || m_PublinkDlg.IsWindow() || m_PublinkEncryptionDlg.IsWindow())
        return 0;
    PublinkInfo info;
    CString strResult;
    info.m_strPath = *pPath;
    m_gateway.QueryPublink(info.m_strPath, &strResult, &info.m_strPassword);
    // The text and not a return value decides. "ok" means that the path has a link already, and
    // m_bWithPassword then follows from whether a password came with it; any other text leads to
    // the dialog for a new link.
    if (strResult == L"ok") {
        info.m_bExisting = 1;
        info.m_bWithPassword = info.m_strPassword.IsEmpty() ? 0 : 1;
        m_PublinkDlg.DoModal(ActiveWindow(), info);
    } else {
        info.m_bExisting = 0;
        m_PublinkEncryptionDlg.DoModal(ActiveWindow(), info);
    }
    return 0;
}

LRESULT CMainDlg::OnOptions(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // A vector of this process, for the time of the send (CSentPointer).
    const std::vector<int>* pPages = IsSentPointer(reinterpret_cast<const void*>(lParam))
                                         ? reinterpret_cast<const std::vector<int>*>(lParam)
                                         : nullptr;
    if (!pPages || pPages->empty()) {
        LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: lParam");
        return 0;
    }
    int nPage = pPages->front();
    // The first entry is the page to show, and the number of entries picks the mode: {3} gives
    // mode 1 and page 3, {2, 0} gives mode 5 and page 2.
    m_OptionSheet.SetPageMode(pPages->size() == 1 ? 1 : 5);
    if (m_OptionSheet.IsWindow()) {
        m_OptionSheet.ShowWindow(SW_SHOWNORMAL);
        // An open sheet is switched to the page and the handler returns at once; RunOptionSheet is
        // for a sheet that is not open yet.
        m_OptionSheet.SendMessage(PSM_SETCURSEL, static_cast<WPARAM>(nPage), 0);
        m_OptionSheet.SetFocus();
        return 0;
    }
    return RunOptionSheet(nPage);
}

LRESULT CMainDlg::OnBindEmail(UINT, WPARAM, LPARAM, BOOL&)
{
    // The sender gets 0 only when the dialog ended with OK. A cancelled dialog and one that was
    // open already both give 1.
    if (m_BindEmailDlg.IsWindow())
        return 1;
    return m_BindEmailDlg.DoModal(m_hWnd) == IDOK ? 0 : 1;
}

LRESULT CMainDlg::OnShowTrayArrow(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_TrayArrow.IsWindow()) {
        LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: !m_TrayArrow.IsWindow()");
        return 0;
    }
    m_TrayArrow.Create(m_hWnd, CRect(0, 0, 0, 0), L"trayArrow");
    return 0;
}

LRESULT CMainDlg::OnHideTrayArrow(UINT, WPARAM, LPARAM, BOOL&)
{
    m_TrayArrow.Close();
    return 0;
}

LRESULT CMainDlg::OnAccountSetup(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_AccountSetupDlg.IsWindow()) {
        m_AccountSetupDlg.ShowWindow(SW_SHOWNORMAL);
        return 0;
    }
    CString strDetail = LoadResString(IDS_MAIN_ACCOUNTDETAIL1) + L"\n" + LoadResString(IDS_MAIN_ACCOUNTDETAIL2);
    m_AccountSetupDlg.SetMessageWithDetail(LoadResString(IDS_MAIN_ACCOUNTTEXT), LoadResString(IDS_MAIN_ACCOUNTTITLE),
                                           strDetail, kIconNotice, kButtonsOkCancel);
    // Only the first caption changes: the second button keeps the dialog's own "Cancel".
    const CString strSecond = m_AccountSetupDlg.m_strSecondCaption;
    m_AccountSetupDlg.SetButtonTexts(LoadResString(IDS_MAIN_ACCOUNTBUTTON), strSecond);
    // The command is posted, so this handler has ended before the account page is opened. The zero
    // high word and lParam give it the form of a menu command.
    if (m_AccountSetupDlg.DoModal(ActiveWindow()) == IDOK)
        PostMessage(WM_COMMAND, MAKEWPARAM(kCmdAccountEmail, 0), 0);
    return 0;
}

LRESULT CMainDlg::OnHistory(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    std::unique_ptr<CString> pText = PostedText(lParam);
    if (!pText)
        return 0;
    // The dialog object is created at the first request and kept for later ones; only its window
    // comes and goes.
    if (!m_pHistoryDlg)
        m_pHistoryDlg.reset(new CHistoryVersDlg(m_gateway, nullptr));
    if (!m_pHistoryDlg->IsWindow())
        m_pHistoryDlg->DoModal(ActiveWindow(), *pText);
    return 0;
}

LRESULT CMainDlg::OnCompressedFix(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    std::unique_ptr<CString> pText = PostedText(lParam);
    if (pText && !m_CompressedFixDlg.IsWindow())
        m_CompressedFixDlg.DoModal(ActiveWindow(), reinterpret_cast<LPARAM>(pText->GetString()));
    return 0;
}

LRESULT CMainDlg::OnClearCache(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    std::unique_ptr<CString> pText = PostedText(lParam);
    if (pText && !m_ClearCacheDlg.IsWindow())
        m_ClearCacheDlg.DoModal(ActiveWindow(), reinterpret_cast<LPARAM>(pText->GetString()));
    return 0;
}

LRESULT CMainDlg::OnCacheFull(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    ASSERT(lParam);
    // This window is modeless, so the handler returns while it is open. lParam reaches it only at
    // its creation; a later request just activates it.
    if (!m_CacheRemindDlg.IsWindow())
        m_CacheRemindDlg.Create(m_hWnd, lParam);
    // Asked again because the creation may have failed.
    if (m_CacheRemindDlg.IsWindow()) {
        m_CacheRemindDlg.SetActiveWindow();
        m_CacheRemindDlg.ShowWindow(SW_SHOW);
    }
    return 0;
}

LRESULT CMainDlg::OnRebindPath(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    std::unique_ptr<CString> pPath = PostedText(lParam);
    if (!pPath)
        return 0;
    // The desktop is passed to DoModal, so the main window has to be named as the owner
    // separately, before the dialog runs.
    m_RebindPathDlg.SetOwner(m_hWnd);
    if (!m_RebindPathDlg.IsWindow())
        m_RebindPathDlg.DoModal(::GetDesktopWindow(), reinterpret_cast<LPARAM>(pPath->GetString()));
    return 0;
}

LRESULT CMainDlg::OnLogoutRequest(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // Only this process's cookie unbinds without asking: a bare 1 from another program asks.
    return Logout(wParam == SilentLogoutCookie(), FALSE);
}

HRESULT CMainDlg::Logout(BOOL bConfirmed, BOOL bFromMenu)
{
    HRESULT hr = S_OK;
    // A second request while the question is open only shows that dialog again. It returns 0, as a
    // refusal does, so a caller cannot tell from 0 that the account was unbound.
    if (!bConfirmed) {
        if (m_LogoutConfirmDlg.IsWindow()) {
            m_LogoutConfirmDlg.ShowWindow(SW_SHOWNORMAL);
            return 0;
        }
        m_LogoutConfirmDlg.SetMessageWithDetail(LoadResString(IDS_MAIN_LOGOUTQUESTION),
                                                LoadResString(IDS_MAIN_LOGOUTTITLE),
                                                LoadResString(IDS_MAIN_LOGOUTDETAIL), kIconQuestion, kButtonsOkCancel);
        if (m_LogoutConfirmDlg.DoModal(ActiveWindow()) != IDOK)
            return 0;
    }
    CloseCompressedFixDlg();
    // A logout from the menu closes the balloons, any other one the option sheet. The sheet's
    // WM_CLOSE is sent, so it has been handled before UnBind is called.
    if (bFromMenu)
        m_BalloonManager.CloseAllBalloons(FALSE);
    else if (m_OptionSheet.IsWindow())
        m_OptionSheet.SendMessage(WM_CLOSE);
    hr = m_gateway.UnBind(TRUE, FALSE);
    ERROR_CHECK_COM(hr);
    // Reached only after a successful unbind; when UnBind fails, the records stay and its error is
    // returned.
    CRecentSyncRecords::Instance().Clear();
Exit0:
    return hr;
}

LRESULT CMainDlg::OnLoginWizard(UINT, WPARAM, LPARAM, BOOL&)
{
    m_LoginWizard.Show(m_hWnd);
    if (g_CmdLineOption.HasOption(L"-ShowWhatsNew", TRUE))
        g_CmdLineOption.ConsumeOption(L"-ShowWhatsNew", TRUE);
    return 0;
}

LRESULT CMainDlg::OnSelective(UINT, WPARAM, LPARAM, BOOL&)
{
    if (!m_SelectiveDlg.IsWindow())
        m_SelectiveDlg.DoModal(ActiveWindow());
    return 0;
}

LRESULT CMainDlg::OnBalloonText(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // Two texts of this process for the time of the send: wParam the message, lParam the title.
    if (!IsSentPointer(reinterpret_cast<const void*>(wParam)) || !IsSentPointer(reinterpret_cast<const void*>(lParam))) {
        LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: lParam");
        return 0;
    }
    // The title goes first here although it arrives in lParam. The balloon is shown for 3000 ms
    // and has no callback.
    m_BalloonManager.ShowBalloonWithCallback(kBalloonCommon, reinterpret_cast<LPCWSTR>(lParam),
                                             reinterpret_cast<LPCWSTR>(wParam), nullptr, kBalloonTextMs, nullptr,
                                             nullptr, nullptr);
    return 0;
}

LRESULT CMainDlg::OnAskKeepSharedFiles(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    std::unique_ptr<CString> pPath = PostedText(lParam);
    if (!pPath)
        return 0;
    // The open question belongs to the path it was opened for; the path of a further request is
    // dropped.
    if (m_KeepFilesDlg.IsWindow()) {
        m_KeepFilesDlg.ShowWindow(SW_SHOWNORMAL);
        return 0;
    }
    m_KeepFilesDlg.SetButtonTexts(LoadResString(IDS_MAIN_KEEP), LoadResString(IDS_MAIN_DONTKEEP));
    m_KeepFilesDlg.SetMessage(LoadResString(IDS_MAIN_KEEPQUESTION), LoadResString(IDS_MAIN_KEEPTITLE), kIconQuestion,
                              kButtonsYesNo);
    // Closing the dialog without Yes or No makes no call, so the gateway is not told of a decision
    // the user did not take.
    INT_PTR nAnswer = m_KeepFilesDlg.DoModal(ActiveWindow());
    if (nAnswer == IDYES)
        m_gateway.KeepSharedFiles(*pPath, TRUE);
    else if (nAnswer == IDNO)
        m_gateway.KeepSharedFiles(*pPath, FALSE);
    return 0;
}

LRESULT CMainDlg::OnUpdateBalloon(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    std::unique_ptr<CString> pText = PostedText(lParam);
    if (pText && !m_UpdateBalloon.IsWindow()) {
        m_UpdateBalloon.SetGateway(m_gateway);
        m_UpdateBalloon.Create(::GetDesktopWindow(), *pText);
    }
    return 0;
}

LRESULT CMainDlg::OnNeedRelogin(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    SetTooltipText(LoadResString(IDS_MAIN_RELOGIN), FALSE);
    // Set before the window is shown, and also when it is open already, because ShowReloginWnd
    // then does nothing.
    m_ReloginWnd.SetReloginInfo(static_cast<int>(wParam), static_cast<int>(lParam));
    ShowReloginWnd();
    SetOfflineTrayIcon();
    return 0;
}

void CMainDlg::ShowReloginWnd()
{
    if (!m_ReloginWnd.IsWindow())
        m_ReloginWnd.Show(m_hWnd);
}

LRESULT CMainDlg::OnDiskFull(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_CleanDiskDlg.IsWindow()) {
        BringUp(m_CleanDiskDlg, SW_SHOW);
        return 0;
    }
    CComBSTR bstrCachePath;
    m_gateway.GetCachePath(&bstrCachePath);
    // The path stays null when the gateway supplies none; the dialog then gets an empty text
    // instead of a null pointer.
    m_CleanDiskDlg.SetCachePath(bstrCachePath.m_str ? bstrCachePath.m_str : L"");
    m_CleanDiskDlg.DoModal(m_hWnd);
    return 0;
}

LRESULT CMainDlg::OnSpaceFull(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_CleanSpaceDlg.IsWindow()) {
        BringUp(m_CleanSpaceDlg, SW_SHOW);
        return 0;
    }
    m_CleanSpaceDlg.SetOwner(m_hWnd);
    m_CleanSpaceDlg.DoModal(m_hWnd);
    return 0;
}

LRESULT CMainDlg::OnShowFirstGuide(UINT, WPARAM, LPARAM, BOOL&)
{
    CTraceStack trace(__FILE__, __LINE__, L"CMainDlg::OnShowFirstGuide", nullptr, nullptr, TRUE);
    // The -ShowGuide switch ends up here. The window is modeless and an existing one is used
    // again.
    if (!m_WhatsNewDlg.IsWindow())
        m_WhatsNewDlg.Create(::GetDesktopWindow());
    if (m_WhatsNewDlg.IsWindow()) {
        m_WhatsNewDlg.SetActiveWindow();
        m_WhatsNewDlg.ShowWindow(SW_SHOW);
    }
    return 0;
}

// ---- Direct requests of the application object ----

BOOL CMainDlg::DoCmdLineOption(LPCWSTR szCmdLine)
{
    // TRUE means that the text was queued for OnCmdLine, not that the switch has been carried out.
    // The text is copied, so the caller's buffer may go away after the call.
    return PostOwnedText(m_hWnd, WM_MAIN_CMDLINE, 0, szCmdLine);
}

// Page 0 is the one for -Login and page 1 the one for -Register, as OnCmdLine passes them.
HRESULT CMainDlg::StartLogin(int nPage)
{
    return m_gateway.StartLogin(0, nPage);
}

BOOL CMainDlg::NeedShowRegPage()
{
    return IsShowRegPageFlagSet();
}

HRESULT CMainDlg::ShowBalloon(int eBalloonStype, LPCWSTR szTile, LPCWSTR szMessage, LPCWSTR szExtraParams,
                              DWORD dwShowingTime, int* nWaitResult)
{
    // These two kinds need an answer handled later, so the context carries this window and the
    // kind to OnBalloonResult. When no context can be made, the balloon is still shown.
    if (eBalloonStype == kBalloonWeb || eBalloonStype == kBalloonSyncFailed) {
        CBalloonContext* pContext = m_BalloonManager.CreateContext(&CMainDlg::OnBalloonResult, this, nWaitResult);
        if (pContext)
            pContext->GetParams()->PushInt(eBalloonStype);
        m_BalloonManager.ShowBalloon(eBalloonStype, szTile, szMessage, szExtraParams, dwShowingTime, pContext);
        return S_OK;
    }
    // The update balloon takes only the message and is created later by OnUpdateBalloon. S_OK
    // means that it was posted, and nWaitResult is not written.
    if (eBalloonStype == kBalloonUpdate)
        return PostOwnedText(m_hWnd, WM_MAIN_UPDATEBALLOON, 0, szMessage) ? S_OK : E_FAIL;
    m_BalloonManager.ShowBalloonWithCallback(eBalloonStype, szTile, szMessage, szExtraParams, dwShowingTime, nullptr,
                                             nullptr, nWaitResult);
    return S_OK;
}

int CMainDlg::OnBalloonResult(CBalloonContext* pContext, int nResult, WPARAM wParam, LPARAM)
{
    int nType = 0;
    if (!pContext)
        return 0;
    try {
        // The type stays in the context: a web balloon's page may send several commands before
        // the balloon ends with its answer.
        pContext->GetParams()->PopInt(nType);
        pContext->GetParams()->PushInt(nType);
    } catch (const CParamStreamException&) {
        ASSERT(!L"the balloon's context holds its type");
        return 0;
    }
    CMainDlg* pThis = static_cast<CMainDlg*>(pContext->GetUserData());
    // A web balloon's page command comes as the first value, its content as the second.
    LPCWSTR szResultText = reinterpret_cast<LPCWSTR>(wParam);
    // Tested before the closing and window checks below, so this command ends here with 0 whatever
    // nResult says.
    if (nType == kBalloonWeb && szResultText && _wcsicmp(szResultText, kShowTaskDlg) == 0) {
        // Asks for the task list, which this program does not have.
        if (!pThis)
            LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: pContext->GetUserData() != 0");
        return 0;
    }
    // A balloon that closed without an answer needs no action, and without the window there is
    // nothing to act on.
    if (nResult == kBalloonClosed || !pThis)
        return 0;
    if (nType == kBalloonSyncFailed) {
        pThis->ShowSyncListDlg(kNotSyncedTab);
        return 0;
    }
    // An answered web balloon has no action here and reports E_NOTIMPL; the remaining kinds give
    // 0.
    return nType == kBalloonWeb ? E_NOTIMPL : 0;
}

HRESULT CMainDlg::ShowWebDialog(LPCWSTR szUrl, const LoginRequest* pRequest, LoginResult* pResult)
{
    // The address is only asserted not to be empty; the login wizard takes the request and fills
    // in the result.
    ASSERT(!IsStrEmpty(szUrl));
    return RunLoginWizard(pRequest, pResult);
}

HRESULT CMainDlg::RunLoginWizard(const LoginRequest* pRequest, LoginResult* pResult)
{
    return m_LoginWizard.RunLogin(m_hWnd, pRequest, pResult);
}

HRESULT CMainDlg::CloseWebDialog()
{
    if (m_LoginWizard.IsWindow())
        m_LoginWizard.SendMessage(WM_CLOSE);
    return S_OK;
}

HRESULT CMainDlg::ShowMessageDlg(LPCWSTR szTitle, LPCWSTR szText, LPCWSTR szButtons, int nIconType, int nButtonMode)
{
    // The engine's third text holds the detail lines, separated by '|'. The lines are always
    // replaced, so a message without any never shows the lines of an earlier one.
    std::vector<CString> vecLines;
    // "a|b" gives the two lines a and b.
    SplitString(szButtons, L'|', vecLines);
    m_EngineMessageDlg.SetMessageWithLines(szText, szTitle, vecLines, nIconType, nButtonMode);
    // The value is the identifier of the button pressed, not an error code: IDOK is 1 and counts
    // as success like the others, so the caller has to compare it.
    return static_cast<HRESULT>(m_EngineMessageDlg.DoModal(ActiveWindow()));
}

void CMainDlg::SetTrayDefaultItem(int nCommandId)
{
    SetDefaultItem(static_cast<UINT>(nCommandId));
}

void CMainDlg::EnablePauseMenu(BOOL bEnable)
{
    CTraceStack trace(__FILE__, __LINE__, L"CMainDlg::EnablePauseMenu", nullptr, nullptr, TRUE);
    // Records the state alone: TRUE gives m_bPaused FALSE. The check mark follows at the next
    // RefreshBridge or at one of the two pause button methods below.
    m_bPaused = !bEnable;
}

HRESULT CMainDlg::DisablePauseButton()
{
    // Disabling the button leaves m_bPaused alone; the mark is set again from it, so the greyed
    // button still shows the real state.
    UISetCheck(kCmdPauseResume, m_bPaused ? 0 : 1);
    UIEnable(kCmdPauseResume, FALSE);
    UIUpdateChildWindows();
    return S_OK;
}

HRESULT CMainDlg::EnablePauseButton()
{
    UISetCheck(kCmdPauseResume, m_bPaused ? 0 : 1);
    UIEnable(kCmdPauseResume, TRUE);
    UIUpdateChildWindows();
    return S_OK;
}

HRESULT CMainDlg::RefreshHistoryRecords(int)
{
    return CRecentSyncRecords::Instance().RefreshHistory();
}

void CMainDlg::GetShutDownAfterSync(int* pbShutDown)
{
    if (pbShutDown)
        *pbShutDown = m_bShutDownAfterSync;
}

void CMainDlg::SetShutDownAfterSync(BOOL bShutDown)
{
    // This is the flag that OnAutoShutdown sets. Clearing it here does not stop a countdown that
    // is already running; CancelShutDown does both.
    if (m_bShutDownAfterSync != bShutDown)
        m_bShutDownAfterSync = bShutDown;
}

void CMainDlg::NotifyStateListener(const ZornaState& state)
{
    // Both must be set: a listener registered with a null context is not called.
    if (m_pfnStateListener && m_pStateListenerContext)
        m_pfnStateListener(m_pStateListenerContext, state);
}

void CMainDlg::OpenConflictFile()
{
    CString strPath = m_strConflictPath;
    // Cleared before the path is used, so one conflict is opened once; a second call finds an
    // empty path and does nothing.
    m_strConflictPath.Empty();
    // Only an existing folder is opened; the path of a file is passed over.
    if (!strPath.IsEmpty() && ::PathIsDirectoryW(strPath))
        ShellOpen(strPath, SW_SHOWNORMAL);
}

// ---- Closing the member windows ----

namespace {

// Returns after the window has handled WM_CLOSE, so the caller can rely on the message having been
// dealt with.
void SendClose(CWindow& wnd)
{
    if (wnd.IsWindow())
        wnd.SendMessage(WM_CLOSE);
}

// Returns at once; the window gets WM_CLOSE from its message loop later and may still be open when
// the caller goes on.
void PostClose(CWindow& wnd)
{
    if (wnd.IsWindow())
        wnd.PostMessage(WM_CLOSE);
}

}  // namespace

void CMainDlg::DestroyReloginWnd()
{
    if (m_ReloginWnd.IsWindow())
        m_ReloginWnd.DestroyWindow();
}

void CMainDlg::ClosePublinkDlgs()
{
    SendClose(m_PublinkEncryptionDlg);
    SendClose(m_PublinkDlg);
}

void CMainDlg::CloseForceShutDownDlg()
{
    // Uses the dialog's Close, where CancelShutDown uses Cancel; the shutdown flags are not
    // touched here.
    if (m_ForceShutDownDlg.IsWindow())
        m_ForceShutDownDlg.Close();
}

void CMainDlg::CloseBindEmailDlg() { SendClose(m_BindEmailDlg); }
void CMainDlg::CloseErrorReportDlg() { SendClose(m_ErrorReportDlg); }

void CMainDlg::ShowErrorReport(LPCWSTR szLines)
{
    // While a report is open, the lines of a further one are dropped.
    if (m_ErrorReportDlg.IsWindow())
        return;
    if (!m_ErrorReportDlg.Create(m_hWnd)) {
        LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:m_ErrorReportDlg.Create(m_hWnd)");
        return;
    }
    // Filled in between creation and showing, so the window does not appear without its text.
    m_ErrorReportDlg.ShowError(szLines);
    m_ErrorReportDlg.ShowWindow(SW_SHOWNORMAL);
}
void CMainDlg::CloseCompressedFixDlg() { SendClose(m_CompressedFixDlg); }
void CMainDlg::CloseClearCacheDlg() { SendClose(m_ClearCacheDlg); }
void CMainDlg::CloseCacheRemindDlg() { SendClose(m_CacheRemindDlg); }
void CMainDlg::CloseWhatsNewDlg() { SendClose(m_WhatsNewDlg); }
void CMainDlg::CloseSelectiveDlg() { SendClose(m_SelectiveDlg); }
void CMainDlg::CloseCheckinDlg() { SendClose(m_CheckinDlg); }
void CMainDlg::CloseKeepFilesDlg() { SendClose(m_KeepFilesDlg); }
void CMainDlg::CloseLogoutConfirmDlg() { SendClose(m_LogoutConfirmDlg); }
void CMainDlg::CloseExitConfirmDlg() { SendClose(m_ExitConfirmDlg); }
// Posted and not sent, as for the account setup dialog below: both may still be open when the call
// returns.
void CMainDlg::CloseEngineMessageDlg() { PostClose(m_EngineMessageDlg); }
void CMainDlg::CloseAccountSetupDlg() { PostClose(m_AccountSetupDlg); }
void CMainDlg::CloseExplorerTabWindow() { SendClose(m_SyncListDlg); }
void CMainDlg::ClosePhotoBackupDlg() { SendClose(m_PhotoBackupDlg); }

void CMainDlg::CloseRebindPathDlg()
{
    // The main window's handle in lParam marks this close; the system's own WM_CLOSE carries 0
    // there.
    if (m_RebindPathDlg.IsWindow())
        m_RebindPathDlg.SendMessage(WM_CLOSE, 0, reinterpret_cast<LPARAM>(m_hWnd));
}

void CMainDlg::CloseUpdateBalloon()
{
    if (m_UpdateBalloon.IsWindow())
        m_UpdateBalloon.Close();
}

void CMainDlg::CloseCleanupDlgs()
{
    PostClose(m_CleanSpaceDlg);
    PostClose(m_CleanDiskDlg);
}

void CMainDlg::CloseNewUserGuide()
{
    PostClose(m_NewUserGuide);
    m_TrayArrow.Close();
}

void CMainDlg::CloseShareWizard()
{
    // The wizard object is not deleted here: OnShare does that once its DoModal has returned.
    if (m_pShareWizard)
        SendClose(*m_pShareWizard);
}
