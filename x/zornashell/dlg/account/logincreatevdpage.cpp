/*
 * Takes an optional password, then has the login model create and mount the virtual disk while the
 * page stays responsive. OnNext runs CheckPasswords, which copies the edits into the two string
 * members, then CreateDisk, which uses the first of them, and wipes both at the end. Because
 * messages are still handled during the creation, m_bBusy guards OnNext, OnBack and CanClose
 * against acting a second time or leaving too early.
 */
#include "dlg/account/logincreatevdpage.h"

#include "dlg/account/imposedstate.h"
#include "dlg/account/loginfields.h"
#include "dlg/account/loginmodel.h"
#include "zornashell_hlp.h"

namespace {

constexpr UINT kIdsTitle = 10056;
constexpr POINT kTitlePos = {60, 74};
constexpr UINT kIdsPasswordLength = 330;
constexpr UINT kIdsPasswordsDiffer = 331;
constexpr UINT kIdsCreating = 343;
constexpr UINT kIdsCreateFailed = 344;
constexpr UINT kPictureImage = 745;
constexpr int kMinPassword = 6;
constexpr int kMaxPassword = 32;

}  // namespace

LRESULT CLoginCreateVDPage::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_fontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    FitControlsIntoUsersArea(m_hWnd, GetParent());
    const HFONT hNormal = wizardpage::Font(wizardpage::kFontNormal);
    wizardpage::SetUpTitle(m_title, m_hWnd, kIdsTitle, kTitlePos.x, kTitlePos.y);
    for (UINT nId : {kIdWarning, kIdPasswordLabel, kIdRepeatLabel})
        GetDlgItem(nId).SetFont(hNormal);
    m_picture.SubclassWindow(GetDlgItem(kIdPicture));
    m_picture.SetTransparent(TRUE);
    m_picture.LoadImage(kPictureImage, RT_RCDATA);
    m_picture.SizeToImage();
    wizardpage::SetUpEdit(m_password, m_hWnd, kIdPassword,
                          new CLengthValidator(kMinPassword, kMaxPassword, kIdsPasswordLength));
    wizardpage::SetUpEdit(m_repeat, m_hWnd, kIdRepeat,
                          new CLengthValidator(kMinPassword, kMaxPassword, kIdsPasswordLength));
    wizardpage::SetUpBackButton(m_back, m_hWnd, kIdBack, true);
    wizardpage::SetUpNextButton(m_next, m_hWnd, true);
    m_password.SetWindowText(m_strPassword);
    m_repeat.SetWindowText(m_strRepeat);
    RECT rc = {};
    GetClientRect(&rc);
    wizardpage::PlaceNextAndBack(m_next, m_back, rc.right, rc.bottom);
    return 1;
}

LRESULT CLoginCreateVDPage::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    m_picture.UnsubclassWindow();
    // Each edit drops its validators and is detached while its window still exists, since the
    // children are destroyed after the page gets WM_DESTROY.
    for (CEditEx* pEdit : {&m_password, &m_repeat}) {
        pEdit->RemoveAllValidators();
        pEdit->UnsubclassWindow();
    }
    m_back.UnsubclassWindow();
    m_next.UnsubclassWindow();
    m_fontScaler.Detach();
    bHandled = FALSE;
    return 0;
}

LRESULT CLoginCreateVDPage::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    wizardpage::PlaceNextAndBack(m_next, m_back, LOWORD(lParam), HIWORD(lParam));
    return 0;
}

BOOL CLoginCreateVDPage::CanClose()
{
    if (!m_bBusy)
        return TRUE;
    wizardpage::PageMessageBox(GetParent(), LoadResString(kIdsCreating), MB_OK | MB_ICONINFORMATION);
    return FALSE;
}

bool CLoginCreateVDPage::CheckPasswords()
{
    // Both members are refilled on every attempt, because OnNext wipes them after the previous
    // one.
    m_password.GetWindowText(m_strPassword);
    m_repeat.GetWindowText(m_strRepeat);
    // No password of the user's own: the disk gets the installation's default password.
    if (m_strPassword.IsEmpty() && m_strRepeat.IsEmpty())
        return true;
    // Text in just one edit is not the empty case above and is refused: it has to pass the range
    // of 6 to 32 and then the comparison.
    if (!m_password.Validate() || !m_repeat.Validate())
        return false;
    // The comparison is case-sensitive, so Secret1 and secret1 differ.
    if (m_strPassword != m_strRepeat) {
        m_repeat.ShowError(kIdsPasswordsDiffer);
        return false;
    }
    return true;
}

LRESULT CLoginCreateVDPage::OnNext(WORD, WORD, HWND, BOOL&)
{
    // Enter reaches the page while it pumps during the creation.
    if (m_bBusy || !GetLoginModel())
        return 0;
    if (CheckPasswords())
        CreateDisk();
    // The wipe must follow CreateDisk, which reads m_strPassword. It also touches members after a
    // possible GoTo, so the page object has to outlive that call.
    loginfields::WipeText(m_strPassword);
    loginfields::WipeText(m_strRepeat);
    return 0;
}

void CLoginCreateVDPage::CreateDisk()
{
    CLoginModel* pModel = GetLoginModel();
    m_back.ShowWindow(SW_HIDE);
    SetLinkText(LoadResString(kIdsCreating));
    m_next.EnableWindow(FALSE);
    // Set before the model call starts handling messages, so that an Enter or a close request
    // arriving meanwhile already meets the guards.
    m_bBusy = true;

    CImposedState state(pModel->GetGateway());
    state.Impose(ZNST_MountingDisk);
    // Starts as a failure, so a mount step that never reports is not taken for a success.
    HRESULT hrMount = E_ABORT;
    CString strImagePath;
    const HRESULT hrCreate = pModel->CreateAndMountOnThread(m_strPassword, &hrMount, &strImagePath);
    state.Restore();

    // The controls come back and the busy flag drops before any outcome is handled, so after a
    // failure the user can retry or go back.
    m_back.ShowWindow(SW_SHOW);
    m_bBusy = false;
    m_next.EnableWindow(TRUE);
    // The "creating" line goes whatever the outcome: a failure has its own text on the error line.
    SetLinkText(L"");
    // Only S_OK counts as created; another success code such as S_FALSE also ends here with the
    // error text, and the page stays.
    if (hrCreate != S_OK) {
        CString strText;
        strText.Format(LoadResString(kIdsCreateFailed), hrCreate);
        SetErrorText(strText);
        return;
    }
    if (!wizardpage::ReportMountFailure(m_pNavigator, pModel->GetGateway(), hrMount, strImagePath))
        GoTo(LOGINPAGE_SELECTSYNC);
}

LRESULT CLoginCreateVDPage::OnBack(WORD, WORD, HWND, BOOL&)
{
    if (!m_bBusy)
        GoTo(LOGINPAGE_VDPATH);
    return 0;
}
