/*
 * Asks for the password of an encrypted disk, mounts the disk and picks the next step of the
 * login. The account and its disk image path come from the frame's model, which also does the
 * mounting. A wrong password keeps the user on the page, other mount failures go to the wizard's
 * shared reporting, and success closes the wizard or leads to a login page. Going back drops the
 * login result and returns to the disk list.
 */
#include "dlg/account/loginopenvdpage.h"

#include "dlg/account/loginfields.h"
#include "dlg/account/loginmodel.h"
#include "dlg/account/loginwebpage.h"
#include "zorna/zorna_hlp.h"
#include "zornashell_hlp.h"

namespace {

constexpr UINT kIdsTitle = 10058;
constexpr POINT kTitlePos = {60, 98};
constexpr UINT kIdsPasswordRequired = 342;
constexpr UINT kIdsWrongPassword = 341;
constexpr UINT kIdsPrompt = 780;
constexpr UINT kPictureImage = 745;
constexpr int kRequestOpenDisk = 4;  // the engine asks only for the disk to be opened
constexpr int kRequestLogin = 1;

}  // namespace

LRESULT CLoginOpenVDPage::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_fontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    FitControlsIntoUsersArea(m_hWnd, GetParent());
    const HFONT hNormal = wizardpage::Font(wizardpage::kFontNormal);
    wizardpage::SetUpTitle(m_title, m_hWnd, kIdsTitle, kTitlePos.x, kTitlePos.y);
    for (UINT nId : {kIdPrompt, kIdLabel})
        GetDlgItem(nId).SetFont(hNormal);
    m_picture.SubclassWindow(GetDlgItem(kIdPicture));
    m_picture.SetTransparent(TRUE);
    m_picture.LoadImage(kPictureImage, RT_RCDATA);
    m_picture.SizeToImage();
    wizardpage::SetUpEdit(m_password, m_hWnd, kIdPassword, new CRequiredValidator(kIdsPasswordRequired));
    // The forgotten-password link is made but never shown.
    m_forgot.SubclassWindow(GetDlgItem(kIdForgot));
    wizardpage::InitLinkButton(m_forgot, hNormal, wizardpage::kStaticText);
    m_forgot.SetTextGap(0);
    m_forgot.ShowWindow(SW_HIDE);
    wizardpage::SetUpBackButton(m_back, m_hWnd, kIdBack, true);
    wizardpage::SetUpNextButton(m_next, m_hWnd, false);
    RECT rc = {};
    GetClientRect(&rc);
    wizardpage::PlaceNextAndBack(m_next, m_back, rc.right, rc.bottom);
    return 1;
}

LRESULT CLoginOpenVDPage::OnShowWindow(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    bHandled = FALSE;
    // wParam is not looked at, so this runs on hiding as well as on showing, and a typed password
    // does not stay in the box between visits.
    m_password.SetWindowText(L"");
    CLoginModel* pModel = GetLoginModel();
    if (!pModel)
        return 0;
    CString strPrompt;
    // Built on each visit because the model's user may have changed since the last one.
    strPrompt.Format(LoadResString(kIdsPrompt), static_cast<LPCWSTR>(pModel->GetUserName()));
    SetDlgItemText(kIdPrompt, strPrompt);
    return 0;
}

LRESULT CLoginOpenVDPage::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // The child windows still exist while the dialog handles WM_DESTROY, so the controls can be
    // taken off them here.
    m_password.RemoveAllValidators();
    m_password.UnsubclassWindow();
    m_forgot.UnsubclassWindow();
    m_picture.UnsubclassWindow();
    m_back.UnsubclassWindow();
    m_next.UnsubclassWindow();
    m_fontScaler.Detach();
    bHandled = FALSE;
    return 0;
}

LRESULT CLoginOpenVDPage::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    wizardpage::PlaceNextAndBack(m_next, m_back, LOWORD(lParam), HIWORD(lParam));
    return 0;
}

LRESULT CLoginOpenVDPage::OnNext(WORD, WORD, HWND, BOOL&)
{
    CLoginModel* pModel = GetLoginModel();
    if (!pModel || !m_password.Validate())
        return 0;
    m_password.GetWindowText(m_strPassword);
    CString strLoginType, strExtra, strDisplayName;
    ReadLoginType(pModel->GetUserId(), &strLoginType, &strExtra, &strDisplayName);
    CString strImagePath;
    pModel->GetUserBindPath(&strImagePath);
    const HRESULT hr = pModel->MountVirtualDisk(strImagePath, m_strPassword);
    // Wiped before the result is examined, so that the early returns below cannot leave the
    // password in the member.
    loginfields::WipeText(m_strPassword);
    if (hr == kDiskWrongPassword) {
        m_password.ShowError(kIdsWrongPassword);
        return 0;
    }
    if (wizardpage::ReportMountFailure(m_pNavigator, pModel->GetGateway(), hr, strImagePath))
        return 0;
    // Example: kind 4, or a token already held, closes the wizard with 1 (success). Kind 1 without
    // a token goes to page 10 when the stored login type is qq in any case, otherwise to page 9.
    if (pModel->GetLoginRequest().nKind == kRequestOpenDisk || !pModel->GetToken().IsEmpty())
        CloseWizard(1);
    else
        GoTo(strLoginType.CompareNoCase(L"qq") == 0 ? LOGINPAGE_QQLOGIN : LOGINPAGE_AUTH);
    return 0;
}

LRESULT CLoginOpenVDPage::OnBack(WORD, WORD, HWND, BOOL&)
{
    CLoginModel* pModel = GetLoginModel();
    if (!pModel)
        return 0;
    // Only a login request unmounts the account's disk. The user id is read from the model, so
    // this comes before the login result is cleared.
    if (pModel->GetLoginRequest().nKind == kRequestLogin)
        loginpage::UnmountAccountDisk(pModel->GetGateway(), pModel->GetUserId());
    pModel->ClearLoginResult();
    GoTo(LOGINPAGE_DISKLIST);
    return 0;
}
