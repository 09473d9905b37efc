/*
 * Runs the login form: fills it in, hands name and password to the login model and shows the
 * outcome. Each showing of the page sets m_bKnownAccount, which then governs the account box, the
 * visible buttons and the placement in Layout. OnLogin waits inside LoginOnThread while messages
 * are still dispatched, so other handlers can run meanwhile; OnLogin and OnBack therefore ask the
 * model whether it is busy. Some failures leave an error code in a member, from which OnErrorLink
 * builds its address together with the user name.
 */
#include "dlg/account/loginauthpage.h"

#include "common/filehlper.h"
#include "dlg/ssourl.h"
#include "mainwndhlp.h"
#include "zorna/exportdef/export_help.h"
#include "zorna/zorna_hlp.h"
#include "zornashell_hlp.h"

using namespace loginpage;

namespace {

constexpr UINT kIdsUserLocked = 799;
constexpr UINT kIdsAccountRestricted = 800;
constexpr UINT kIdsLoginFailed = 801;

constexpr HRESULT kUserLocked = static_cast<HRESULT>(0x8004103A);
constexpr HRESULT kAccountRestricted = static_cast<HRESULT>(0x8004103B);

constexpr POINT kTitlePos = {100, 80};
constexpr int kBottomRow = 40;  // the command buttons' distance from the bottom
constexpr int kButtonGap = 20;

CString Encoded(LPCWSTR szText) { return CString(UrlEncode(szText)); }

}  // namespace

// Takes the first two dot-separated pieces of the channel and ignores the rest: "12.34.5" gives
// oemh=12 and oeml=34. A single piece "34" goes into oeml and leaves oemh empty.
CString CLoginAuthPage::RegisterPageUrl(LPCWSTR szChannel)
{
    std::vector<CString> vecPieces;
    SplitString(szChannel, L'.', vecPieces);
    CString strHigh, strLow;
    if (vecPieces.size() >= 2) {
        strHigh = vecPieces[0];
        strLow = vecPieces[1];
    } else if (vecPieces.size() == 1) {
        strLow = vecPieces[0];
    }
    CString strUrl;
    strUrl.Format(L"%s?%s&oemh=%s&oeml=%s", GetWebServerUrl(L"/static/register.html", TRUE).GetString(), L"dev=pc",
                  Encoded(strHigh).GetString(), Encoded(strLow).GetString());
    return strUrl;
}

// Both base addresses already contain a query, so the encoded values are appended with "&".
CString CLoginAuthPage::ErrorLinkUrl(LPCWSTR szLink, LPCWSTR szUserName, LPCWSTR szErrorCode)
{
    CString strUrl;
    if (lstrcmpW(szLink, L"1") == 0)
        strUrl = GetWebServerUrl(L"/index.php?ac=appeal", FALSE) + L"&email=" + Encoded(szUserName);
    else if (lstrcmpW(szLink, L"2") == 0)
        strUrl = GetWebServerUrl(L"/api.php?ac=client&op=faq", FALSE) + L"&e=" + Encoded(szUserName);
    else
        return CString();
    return strUrl + L"&code=" + Encoded(szErrorCode);
}

LRESULT CLoginAuthPage::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_fontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    FitControlsIntoUsersArea(m_hWnd, GetParent());
    SetUpTitle(m_title, m_hWnd, kIdsLoginTitle);
    m_title.MoveTo(kTitlePos.x, kTitlePos.y);
    SetUpAccountBox(m_account, m_hWnd, false, true);
    SetUpPasswordBox(m_password, m_hWnd, kIdPassword, true);
    SetUpCommandButton(m_register, m_hWnd, kIdRegister, 770, true);
    SetUpCommandButton(m_proxy, m_hWnd, kIdProxy, 743, true);
    SetUpCommandButton(m_openSyncFolder, m_hWnd, kIdOpenSyncFolder, 746, true);
    SetUpCommandButton(m_retrievePassword, m_hWnd, kIdRetrievePassword, 0, true);
    SetUpImageButton(m_login, m_hWnd, kIdLogin, {747, 748}, 0, 0, 1);
    SetUpImageButton(m_back, m_hWnd, kIdBack, {738, 740, 739}, 0, 1, 2);
    ::ShowWindow(GetDlgItem(kIdBrowser), SW_HIDE);
    return TRUE;
}

LRESULT CLoginAuthPage::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    m_account.RemoveAllValidators();
    m_password.RemoveAllValidators();
    m_fontScaler.Detach();
    // Lets the message travel on to the base class map, which would otherwise not see it.
    bHandled = FALSE;
    return 0;
}

// Starts the form afresh at each showing: error text and password are emptied and the account is
// looked up again. An account fixed by the model wins over the one remembered for the sync folder,
// and it also hides the Back button.
LRESULT CLoginAuthPage::OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    if (!wParam)
        return 0;
    SetErrorText(L"");
    CLoginModel* pModel = GetLoginModel();
    if (!pModel)
        return 0;
    const bool bFixed = pModel->IsAccountFixed();
    const CString strAccount = bFixed ? pModel->GetUserName() : AccountOfSyncFolder(Gateway());
    m_strUserName = strAccount;
    m_strPassword.Empty();
    m_account.SetWindowText(m_strUserName);
    m_password.SetWindowText(L"");
    m_bKnownAccount = !strAccount.IsEmpty();
    m_account.EnableWindow(!m_bKnownAccount);
    ::ShowWindow(GetDlgItem(kIdOpenSyncFolder), m_bKnownAccount ? SW_SHOW : SW_HIDE);
    ::ShowWindow(GetDlgItem(kIdRegister), m_bKnownAccount ? SW_HIDE : SW_SHOW);
    ::ShowWindow(GetDlgItem(kIdBack), m_bKnownAccount && !bFixed ? SW_SHOW : SW_HIDE);
    // Showing or hiding buttons sends the page no WM_SIZE, so the row is laid out again here for
    // the new value of m_bKnownAccount.
    RECT rc = {};
    GetClientRect(&rc);
    Layout(rc.right, rc.bottom);
    return 0;
}

LRESULT CLoginAuthPage::OnLogin(WORD, WORD, HWND, BOOL&)
{
    CLoginModel* pModel = GetLoginModel();
    // A click or Enter reached while a login runs (this thread pumps during it) starts nothing.
    if (!pModel || pModel->IsBusy() || !::IsWindowEnabled(GetDlgItem(kIdLogin)))
        return 0;
    if (!m_account.IsValid() || !m_password.IsValid())
        return 0;
    m_account.GetWindowText(m_strUserName);
    // The password goes on exactly as typed: spaces are part of it, as at registration.
    m_password.GetWindowText(m_strPassword);
    EnableButtons(kIdLogin, FALSE);
    SetLinkTextById(kIdsLoggingIn);

    CLoginResult result;
    const HRESULT hr = pModel->LoginOnThread(m_strUserName, m_strPassword, &result);
    // The typed password is dropped from the member as soon as the attempt ends, whatever the
    // result.
    m_strPassword.Empty();
    // The page may have been destroyed while messages were pumped; from here on its controls may
    // be used only if the window still exists.
    if (!IsWindow())
        return 0;
    // The name from the result replaces the typed one, so a later error link carries that account.
    if (hr == kLoginAccountAlreadyLoggedIn)
        m_strUserName = result.userName;
    // These two results have their own texts and bypass ShowLoginResult. Of the others, those it
    // does not handle get the general failure text and the focus returns to the account box.
    if (hr == kUserLocked || hr == kAccountRestricted) {
        SetErrorTextById(hr == kUserLocked ? kIdsUserLocked : kIdsAccountRestricted);
        m_strErrorCode = HResultToServerResult(hr);
    } else if (!ShowLoginResult(hr, result)) {
        SetErrorTextById(kIdsLoginFailed);
        m_account.SetFocus();
        m_strErrorCode = HResultToServerResult(hr);
    }
    EnableButtons(kIdLogin, TRUE);
    return 0;
}

LRESULT CLoginAuthPage::OnBack(WORD, WORD, HWND, BOOL&)
{
    CLoginModel* pModel = GetLoginModel();
    if (!pModel || pModel->IsBusy())
        return 0;
    // The user id is read for the unmount before ClearLoginResult discards the login result.
    UnmountAccountDisk(Gateway(), pModel->GetUserId());
    pModel->ClearLoginResult();
    ASSERT(m_bKnownAccount);
    // OnShowWindow shows the Back button only for a known account, so the disk list is opened only
    // in that case.
    if (m_bKnownAccount)
        GoTo(LOGINPAGE_DISKLIST);
    return 0;
}

LRESULT CLoginAuthPage::OnRegisterAccount(WORD, WORD, HWND, BOOL&)
{
    ShellOpen(RegisterPageUrl(GetJpChannel()), SW_SHOWNORMAL);
    return 0;
}

LRESULT CLoginAuthPage::OnRetrievePassword(WORD, WORD, HWND, BOOL&)
{
    ShellOpen(GetWebServerUrl(L"/static/retrieve_password.html", FALSE), SW_SHOW);
    return 0;
}

// wParam is the address of the link text, so the sender must keep that string alive until the
// handler returns. An unknown link gives an empty address and opens nothing.
LRESULT CLoginAuthPage::OnErrorLink(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    const CString strUrl = ErrorLinkUrl(reinterpret_cast<LPCWSTR>(wParam), m_strUserName, m_strErrorCode);
    if (!strUrl.IsEmpty())
        ShellOpen(strUrl, SW_SHOWNORMAL);
    return 0;
}

LRESULT CLoginAuthPage::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    Layout(LOWORD(lParam), HIWORD(lParam));
    return 0;
}

void CLoginAuthPage::Layout(int cx, int cy)
{
    // A size message can arrive before OnInitDialog has set up the buttons.
    if (!m_login.IsWindow())
        return;
    RECT rcLogin = {};
    m_login.GetWindowRect(&rcLogin);
    ScreenToClient(&rcLogin);
    const int y = cy - kBottomRow;
    // The two buttons share one place, as only one of them is visible at a time.
    CCmdButton& first = m_bKnownAccount ? m_openSyncFolder : m_register;
    // Left in screen coordinates because only the width is used. With the login button at x = 100
    // and a first button 80 wide, the proxy button goes to 100 + 80 + 20 = 200.
    RECT rcFirst = {};
    first.GetWindowRect(&rcFirst);
    MoveChild(first, rcLogin.left, y);
    MoveChild(m_proxy, rcLogin.left + (rcFirst.right - rcFirst.left) + kButtonGap, y);
    MoveToCorner(m_back, cx, cy);
}
