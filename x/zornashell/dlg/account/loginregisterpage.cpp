/*
 * Collects an address, a password typed twice and the user's agreement, then has the login model
 * send the registration and turns the outcome into a page change or an error text. OnInitDialog
 * builds the controls, and OnShowWindow empties the boxes and ticks the agreement at each showing.
 * The agreement drives the register button through OnAgreeClicked. OnRegister checks everything
 * locally before it calls the model, which pumps messages until the request ends.
 */
#include "dlg/account/loginregisterpage.h"

#include "errorcheck/errorcheck.h"
#include "uitheme/uitheme.h"
#include "zorna/zorna_hlp.h"
#include "zornashell_hlp.h"

using namespace loginpage;

namespace {

constexpr UINT kIdsRegisterTitle = 10050;
constexpr UINT kIdsPasswordsDiffer = 331;
constexpr UINT kIdsTermsLabel = 803;
constexpr UINT kIdsRegistering = 804;
constexpr UINT kIdsAlreadyRegistered = 805;
constexpr UINT kIdsRegisterFailed = 806;
constexpr UINT kImageUnchecked = 570;
constexpr UINT kImageChecked = 569;
constexpr int kThemeLinkColour = 2;
constexpr POINT kTitlePos = {60, 60};
constexpr int kBottomRow = 40;
constexpr UINT kLabelIds[] = {1295, 1301, 1302, 1365, CLoginRegisterPage::kIdHaveAccount,
                              CLoginRegisterPage::kIdPartnerLogin};
constexpr DWORD kTermsLinkStyle = 0x72;     // the text inside <a> is the link, underlined under the mouse, no tip
constexpr DWORD kLoginLinkStyle = 0x46;     // a click is a command to the page, underlined under the mouse, no tip

// The style goes in before subclassing, because WTL reads it when it sets the control up. The font
// goes in before GetIdealSize, which measures the label with it; if no size can be worked out, the
// control keeps the one it had.
void SetUpLink(WTL::CHyperLink& link, HWND hPage, UINT nId, DWORD dwStyle)
{
    link.SetHyperLinkExtendedStyle(dwStyle);
    link.SubclassWindow(::GetDlgItem(hPage, nId));
    const Gdiplus::Color colour = CUITheme::Instance().GetColor(kThemeLinkColour);
    link.m_clrLink = link.m_clrVisited = colour.ToCOLORREF();
    link.m_hFontNormal = CUITheme::Instance().GetFont(0);
    SIZE size = {};
    if (link.GetIdealSize(size))
        link.SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

LRESULT CLoginRegisterPage::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_fontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    FitControlsIntoUsersArea(m_hWnd, GetParent());
    SetUpTitle(m_title, m_hWnd, kIdsRegisterTitle);
    m_title.MoveTo(kTitlePos.x, kTitlePos.y);
    const HFONT hFont = CUITheme::Instance().GetFont(0);
    for (UINT nId : kLabelIds)
        ::SendDlgItemMessageW(m_hWnd, nId, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), TRUE);

    SetUpCommandButton(m_agree, m_hWnd, kIdAgree, kImageUnchecked, false);
    // Becomes image 1, after the unchecked image 0; OnAgreeClicked relies on these two numbers.
    m_agree.AddImage(kImageChecked, L"#10");
    SetUpAccountBox(m_account, m_hWnd, true, false);
    SetUpPasswordBox(m_password, m_hWnd, kIdPassword, false);
    SetUpPasswordBox(m_passwordConfirm, m_hWnd, kIdPasswordConfirm, false);

    m_terms.SetHyperLink(GetWebServerUrl(L"/privacy/", TRUE));
    m_terms.SetLabel(LoadResString(kIdsTermsLabel));
    SetUpLink(m_terms, m_hWnd, kIdTerms, kTermsLinkStyle);

    SetUpImageButton(m_register, m_hWnd, kIdRegister, {756, 758, 757, 759}, 0, 1, 2, 3);
    m_register.EnableWindow(FALSE);
    SetUpImageButton(m_back, m_hWnd, kIdBack, {738, 740, 739}, 0, 1, 2);

    // The question is fitted to its text because OnSize puts the login link at its right edge,
    // where any slack would show as a gap.
    CTextBlock question;
    question.m_hFont = hFont;
    GetDlgItemText(kIdHaveAccount, question.m_strText);
    question.CalcSize(m_hWnd);
    ::SetWindowPos(GetDlgItem(kIdHaveAccount), nullptr, 0, 0, question.m_rect.right - question.m_rect.left,
                   question.m_rect.bottom - question.m_rect.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CString strLogin;
    GetDlgItemText(kIdLoginNow, strLogin);
    m_loginNow.SetLabel(strLogin);
    SetUpLink(m_loginNow, m_hWnd, kIdLoginNow, kLoginLinkStyle);

    ::ShowWindow(GetDlgItem(kIdBrowser), SW_HIDE);
    ::ShowWindow(GetDlgItem(kIdPartnerLogin), SW_HIDE);
    return TRUE;
}

LRESULT CLoginRegisterPage::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    m_account.RemoveAllValidators();
    m_password.RemoveAllValidators();
    m_passwordConfirm.RemoveAllValidators();
    m_fontScaler.Detach();
    bHandled = FALSE;
    return 0;
}

LRESULT CLoginRegisterPage::OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    if (!wParam)
        return 0;
    m_account.SetWindowText(L"");
    m_password.SetWindowText(L"");
    m_passwordConfirm.SetWindowText(L"");
    // Setting the check from code sends no click, so the handler is called directly to bring the
    // image and the register button into line with it.
    m_agree.SetCheck(BST_CHECKED);
    BOOL bHandled = TRUE;
    OnAgreeClicked(0, kIdAgree, m_agree, bHandled);
    return 0;
}

LRESULT CLoginRegisterPage::OnAgreeClicked(WORD, WORD, HWND, BOOL&)
{
    const bool bChecked = m_agree.GetCheck() == BST_CHECKED;
    // The four indexes are equal, so the box keeps one look in every button state: image 1 when
    // checked, 0 when not.
    m_agree.SetImageIndexes(bChecked ? 1 : 0, bChecked ? 1 : 0, bChecked ? 1 : 0, bChecked ? 1 : 0);
    m_register.EnableWindow(bChecked);
    return 1;
}

// IDOK is routed here too, and a disabled register button does not stop that command, so the
// agreement is tested again.
LRESULT CLoginRegisterPage::OnRegister(WORD, WORD, HWND, BOOL&)
{
    CLoginModel* pModel = GetLoginModel();
    // Not agreed, or a click reached while a request runs (this thread pumps during it).
    if (m_agree.GetCheck() != BST_CHECKED || !pModel || pModel->IsBusy())
        return 0;
    m_account.GetWindowText(m_strEmail);
    m_password.GetWindowText(m_strPassword);
    m_passwordConfirm.GetWindowText(m_strPasswordConfirm);
    if (!m_account.IsValid() || !m_password.IsValid() || !m_passwordConfirm.IsValid())
        return 1;
    if (m_strPassword != m_strPasswordConfirm) {
        m_passwordConfirm.ShowError(LoadResString(kIdsPasswordsDiffer));
        return 1;
    }
    SetLinkTextById(kIdsRegistering);
    EnableButtons(kIdRegister, FALSE);
    CRegisterResult result;
    const HRESULT hr = pModel->RegisterOnThread(m_strEmail, m_strPassword, &result);
    // Both copies are emptied before the window test, so they go on either way out. The page may
    // have been destroyed while the request pumped messages; its controls must not be touched
    // then.
    m_strPassword.Empty();
    m_strPasswordConfirm.Empty();
    if (!IsWindow())
        return 0;
    SetLinkText(L"");
    // A failing hr means the request itself failed, and a network failure goes to OnError. With a
    // succeeding hr the service's verdict is in result, where kAlreadyRegistered has a text of its
    // own and other refusals are logged.
    if (FAILED(hr) && IsNetworkFailure(hr)) {
        OnError(hr);
    } else if (FAILED(hr)) {
        LogFormat(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"Register() unknow error:%d", hr);
        SetErrorTextById(kIdsRegisterFailed);
    } else if (result.IsOk()) {
        SetLinkTextById(kIdsLoggingIn);
        GoTo(LOGINPAGE_AUTH);
    } else if (result.nCode == CRegisterResult::kAlreadyRegistered) {
        SetErrorTextById(kIdsAlreadyRegistered);
    } else {
        LogFormat(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"register error.result:%s", result.msg.GetString());
        SetErrorTextById(kIdsRegisterFailed);
    }
    EnableButtons(kIdRegister, TRUE);
    return 0;
}

// Serves both the back button and the login link, and does nothing while a request runs.
LRESULT CLoginRegisterPage::OnBack(WORD, WORD, HWND, BOOL&)
{
    CLoginModel* pModel = GetLoginModel();
    if (pModel && !pModel->IsBusy())
        GoTo(LOGINPAGE_AUTH);
    return 0;
}

// wParam points to a string; "1" leads to the login page and other values are ignored.
LRESULT CLoginRegisterPage::OnErrorLink(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    if (lstrcmpW(reinterpret_cast<LPCWSTR>(wParam), L"1") == 0)
        GoTo(LOGINPAGE_AUTH);
    return 0;
}

LRESULT CLoginRegisterPage::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    if (!m_agree.IsWindow())
        return 0;
    const int cx = LOWORD(lParam);
    const int cy = HIWORD(lParam);
    MoveToCorner(m_back, cx, cy);
    // Measured before the question moves. That move is vertical, so its right edge still holds for
    // the link. With cy 400 and a question 16 high, y is 400 - 16 - 40 = 344.
    RECT rcQuestion = {};
    ::GetWindowRect(GetDlgItem(kIdHaveAccount), &rcQuestion);
    ScreenToClient(&rcQuestion);
    const int y = cy - (rcQuestion.bottom - rcQuestion.top) - kBottomRow;
    MoveChild(GetDlgItem(kIdHaveAccount), rcQuestion.left, y);
    MoveChild(m_loginNow, rcQuestion.right, y);
    return 0;
}
