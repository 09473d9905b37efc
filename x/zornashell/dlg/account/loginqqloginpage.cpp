/*
 * Runs a wizard page that offers two ways into an account: a browser on an embedded HTML page and
 * a password form below it. Script calls and arrival addresses from the browser are handed to the
 * login model. OnInitDialog builds the controls once; OnShowWindow then decides whether the form
 * applies and records that in m_bShowLinkedAccount, which OnLogin and Layout read. The model's
 * busy state guards OnLogin, OnBack and CanClose, because a login pumps messages on this thread
 * and they can be reached while it runs.
 */
#include "dlg/account/loginqqloginpage.h"

#include "uitheme/uitheme.h"
#include "zorna/zorna_hlp.h"
#include "zornashell_hlp.h"

using namespace loginpage;

namespace {

constexpr UINT kIdsQQPrompt = 790;       // "“%s”でログインしてください"
constexpr UINT kIdsQQLoginPlease = 791;
constexpr UINT kIdsLinkedAccount = 792;
constexpr UINT kIdsNoLinkedAccount = 793;
constexpr UINT kIdsLoginNetworkError = 795;
constexpr UINT kIdsQQSuffix = 10059;

constexpr int kTitleTop = 60;
constexpr int kBottomRow = 40;
constexpr int kButtonGap = 20;
// Tops of the title, the prompt and the browser with and without the linked-account form.
constexpr int kTopsWithForm[] = {70, 110, 138};
constexpr int kTopsWithoutForm[] = {120, 170, 205};

}  // namespace

CString CLoginQQLoginPage::EntryPageUrl()
{
    WCHAR szPath[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    CString strUrl;
    strUrl.Format(L"res://%s/%d", szPath, kEntryPage);
    return strUrl;
}

CString CLoginQQLoginPage::PromptFor(const CString& strDisplayName)
{
    if (strDisplayName.IsEmpty())
        return LoadResString(kIdsQQLoginPlease);
    CString strName = strDisplayName;
    const CString strSuffix = LoadResString(kIdsQQSuffix);
    // The suffix is not doubled: a name that already carries it somewhere after its first
    // character is left as it is.
    if (strName.Find(strSuffix) <= 0)
        strName += strSuffix;
    CString strPrompt;
    strPrompt.Format(LoadResString(kIdsQQPrompt), strName.GetString());
    return strPrompt;
}

BOOL CLoginQQLoginPage::CanClose()
{
    CLoginModel* pModel = GetLoginModel();
    if (!pModel || !pModel->IsBusy())
        return TRUE;
    m_pfnMessageBox(GetParent(), LoadResString(kIdsBusy), LoadResString(kIdsProductName), MB_ICONINFORMATION);
    return FALSE;
}

const DISPSIMPLE_ENTRY<CLoginQQLoginPage>* CLoginQQLoginPage::GetDispatchMap(int* pnCount)
{
    static const DISPSIMPLE_ENTRY<CLoginQQLoginPage> s_map[] = {{L"QQLogin", &CLoginQQLoginPage::QQLogin},
                                                                {L"GetQQNickName", &CLoginQQLoginPage::GetQQNickName},
                                                                {L"SaveQQLoginRes", &CLoginQQLoginPage::SaveQQLoginRes},
                                                                {nullptr, nullptr}};
    // Counts the callable names without the null entry that ends the table, so adding a method
    // means raising this number as well.
    if (pnCount) *pnCount = 3;
    return s_map;
}

HRESULT CLoginQQLoginPage::QQLogin(UINT cArgs, VARIANTARG* pArgs, VARIANT* pResult)
{
    CLoginModel* pModel = GetLoginModel();
    return pModel ? pModel->QQLogin(cArgs, pArgs, pResult, this) : E_FAIL;
}

HRESULT CLoginQQLoginPage::GetQQNickName(UINT cArgs, VARIANTARG* pArgs, VARIANT* pResult)
{
    CLoginModel* pModel = GetLoginModel();
    return pModel ? pModel->GetQQNickName(cArgs, pArgs, pResult) : E_FAIL;
}

HRESULT CLoginQQLoginPage::SaveQQLoginRes(UINT cArgs, VARIANTARG* pArgs, VARIANT* pResult)
{
    CLoginModel* pModel = GetLoginModel();
    const HRESULT hr = pModel ? pModel->SaveQQLoginRes(cArgs, pArgs, pResult) : E_FAIL;
    // Compared with S_OK rather than tested with SUCCEEDED, so S_FALSE counts as a refusal too.
    // The script receives the same code either way.
    if (hr == S_OK)
        NotifyLoginSucceeded();
    else
        SetErrorTextById(kIdsQQLoginPlease);
    return hr;
}

void CLoginQQLoginPage::OnNavigateComplete(IDispatch*, LPCWSTR szUrl)
{
    if (CLoginModel* pModel = GetLoginModel())
        pModel->CheckQQRedirect(szUrl);
}

LRESULT CLoginQQLoginPage::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_fontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    FitControlsIntoUsersArea(m_hWnd, GetParent());
    m_bShowLinkedAccount = true;
    SetUpAccountBox(m_account, m_hWnd, false, true);
    SetUpPasswordBox(m_password, m_hWnd, kIdPassword, true);
    const HFONT hFont = CUITheme::Instance().GetFont(0);
    ::SendDlgItemMessageW(m_hWnd, kIdPrompt, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), TRUE);
    ::SendDlgItemMessageW(m_hWnd, kIdLinkedLine, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), TRUE);
    SetUpImageButton(m_login, m_hWnd, kIdLogin, {747, 748}, 0, 0, 1);
    SetUpImageButton(m_back, m_hWnd, kIdBack, {738, 740, 739}, 0, 1, 2);
    SetUpCommandButton(m_proxy, m_hWnd, kIdProxy, 743, false);
    SetUpCommandButton(m_openSyncFolder, m_hWnd, kIdOpenSyncFolder, 746, false);
    SetUpTitle(m_title, m_hWnd, kIdsLoginTitle);
    // The account box is measured after the controls were fitted, because its left edge becomes
    // the title's, and Layout later lines up the prompt and the browser with that edge.
    RECT rcAccount = {};
    m_account.GetWindowRect(&rcAccount);
    ScreenToClient(&rcAccount);
    m_title.MoveTo(rcAccount.left, kTitleTop);

    const CString strUrl = EntryPageUrl();
    // The page hands itself over as the object for script calls, which has to happen before the
    // entry page loads, since its link calls QQLogin. If the control cannot be made, nothing is
    // loaded.
    HRESULT hr = InitIECtrl(kIdBrowser, nullptr, static_cast<IDispatch*>(this));
    ASSERT((((HRESULT)(hr)) >= 0));
    if (SUCCEEDED(hr))
        Navigate(strUrl, TRUE);
    return TRUE;
}

LRESULT CLoginQQLoginPage::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    UnInitIECtrl();
    m_account.RemoveAllValidators();
    m_password.RemoveAllValidators();
    m_fontScaler.Detach();
    bHandled = FALSE;
    return 0;
}

LRESULT CLoginQQLoginPage::OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    SetErrorText(L"");
    CLoginModel* pModel = wParam ? GetLoginModel() : nullptr;
    if (!pModel)
        return 0;
    m_account.SetWindowText(L"");
    m_password.SetWindowText(L"");
    CString strLoginType, strExtra, strDisplayName;
    const BOOL bFound = ReadLoginType(pModel->GetUserId(), &strLoginType, &strExtra, &strDisplayName);
    const CString strAccount = pModel->IsAccountFixed() ? pModel->GetUserName() : AccountOfSyncFolder(Gateway());
    SetDlgItemText(kIdPrompt, PromptFor(strDisplayName));

    // The form needs both a login type on record and an account that is a valid e-mail address; a
    // record with any other account name leaves it hidden.
    m_bShowLinkedAccount = bFound && IsValidEmail(strAccount);
    const int nShow = m_bShowLinkedAccount ? SW_SHOW : SW_HIDE;
    SetDlgItemText(kIdLinkedLine, LoadResString(m_bShowLinkedAccount ? kIdsLinkedAccount : kIdsNoLinkedAccount));
    if (m_bShowLinkedAccount) {
        m_account.SetWindowText(strAccount);
        m_account.EnableWindow(FALSE);
    }
    for (UINT nId : {kIdLinkedLine, kIdAccount, kIdPassword, kIdLogin})
        ::ShowWindow(GetDlgItem(nId), nShow);
    ::ShowWindow(GetDlgItem(kIdBack), pModel->IsAccountFixed() ? SW_HIDE : SW_SHOW);
    RECT rc = {};
    GetClientRect(&rc);
    // Showing or hiding the form changes the tops of the controls without any WM_SIZE, so the
    // layout is redone here.
    Layout(rc.right, rc.bottom);
    return 0;
}

// IDOK is routed here as well as the button, so the command can come while the form is hidden;
// that is why m_bShowLinkedAccount is tested along with the busy state.
LRESULT CLoginQQLoginPage::OnLogin(WORD, WORD, HWND, BOOL&)
{
    CLoginModel* pModel = GetLoginModel();
    // A second click or Enter while a login runs (this thread pumps during it) starts nothing.
    if (!pModel || pModel->IsBusy() || !m_bShowLinkedAccount)
        return 0;
    m_account.GetWindowText(m_strUserName);
    m_password.GetWindowText(m_strPassword);
    if (!m_account.IsValid() || !m_password.IsValid())
        return 0;
    EnableButtons(kIdLogin, FALSE);
    SetLinkTextById(kIdsLoggingIn);
    CLoginResult result;
    const HRESULT hr = pModel->LoginOnThread(m_strUserName, m_strPassword, &result);
    // Emptied before the window test so that it goes on both ways out. The page may have been
    // destroyed while the login pumped messages, and its controls must not be touched then.
    m_strPassword.Empty();
    if (!IsWindow())
        return 0;
    if (hr == kLoginAccountAlreadyLoggedIn)
        m_strUserName = result.userName;
    if (!ShowLoginResult(hr, result)) {
        SetErrorTextById(kIdsLoginNetworkError);
        m_account.SetFocus();
    }
    EnableButtons(kIdLogin, TRUE);
    return 0;
}

LRESULT CLoginQQLoginPage::OnBack(WORD, WORD, HWND, BOOL&)
{
    CLoginModel* pModel = GetLoginModel();
    if (!pModel || pModel->IsBusy())
        return 0;
    UnmountAccountDisk(Gateway(), pModel->GetUserId());
    pModel->ClearLoginResult();
    GoTo(LOGINPAGE_DISKLIST);
    return 0;
}

LRESULT CLoginQQLoginPage::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    Layout(LOWORD(lParam), HIWORD(lParam));
    return 0;
}

void CLoginQQLoginPage::Layout(int cx, int cy)
{
    if (!m_login.IsWindow())
        return;
    const int* pTops = m_bShowLinkedAccount ? kTopsWithForm : kTopsWithoutForm;
    const int nLeft = m_title.m_rect.left;
    m_title.MoveTo(nLeft, pTops[0]);
    MoveChild(GetDlgItem(kIdPrompt), nLeft, pTops[1]);
    MoveChild(GetDlgItem(kIdBrowser), nLeft, pTops[2]);

    // The login button's left edge anchors the bottom row even while the button is hidden, since a
    // hidden window keeps its rectangle.
    RECT rcLogin = {};
    m_login.GetWindowRect(&rcLogin);
    ScreenToClient(&rcLogin);
    RECT rcFolder = {};
    m_openSyncFolder.GetWindowRect(&rcFolder);
    const int y = cy - kBottomRow;
    MoveChild(m_openSyncFolder, rcLogin.left, y);
    // Starts 20 pixels to the right of the folder button: with the login button at 60 and a folder
    // button 100 wide, that is 60 + 100 + 20 = 180.
    MoveChild(m_proxy, rcLogin.left + (rcFolder.right - rcFolder.left) + kButtonGap, y);
    MoveToCorner(m_back, cx, cy);
    Invalidate();
}
