/*
 * Shows the closing title with one button centred under it, and ends the wizard when that button
 * or Enter is used. OnInitDialog attaches the button and sends itself a WM_SIZE, so that OnSize
 * does all the placing.
 */
#include "dlg/account/loginfinishpage.h"

#include "dlg/account/loginmodel.h"
#include "zornashell_hlp.h"

namespace {

constexpr UINT kIdsTitle = 10054;
constexpr POINT kTitlePos = {120, 150};
constexpr UINT kFinishImages[] = {751, 752};  // normal, hot
constexpr int kButtonBelowTitle = 8;

}  // namespace

LRESULT CLoginFinishPage::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_fontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    FitControlsIntoUsersArea(m_hWnd, GetParent());
    wizardpage::SetUpTitle(m_title, m_hWnd, kIdsTitle, kTitlePos.x, kTitlePos.y);
    m_finish.SubclassWindow(GetDlgItem(kIdFinish));
    m_finish.SetTransparent(TRUE);
    for (UINT nImage : kFinishImages)
        m_finish.AddImage(nImage, L"#10");
    // The indexes follow the order of AddImage: 0 is 751 and 1 is 752, so reordering kFinishImages
    // would swap the looks.
    m_finish.SetImages(0, 0, 1, -1);
    m_finish.SizeToImage();
    RECT rc = {};
    GetClientRect(&rc);
    SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
    return 0;
}

LRESULT CLoginFinishPage::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    m_finish.UnsubclassWindow();
    m_fontScaler.Detach();
    bHandled = FALSE;
    return 0;
}

LRESULT CLoginFinishPage::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    if (!m_finish.IsWindow())
        return 0;
    const int cx = LOWORD(lParam);
    const int cxTitle = m_title.m_rect.right - m_title.m_rect.left;
    // The title is centred across and keeps its top: a title 335 wide on a page of 535 starts at
    // 100. It moves first because the button is placed from its rectangle.
    m_title.MoveTo((cx - cxTitle) / 2, m_title.m_rect.top);
    RECT rc = {};
    m_finish.GetWindowRect(&rc);
    m_finish.SetWindowPos(nullptr, (cx - (rc.right - rc.left)) / 2, m_title.m_rect.bottom + kButtonBelowTitle, 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Invalidate();
    return 0;
}

LRESULT CLoginFinishPage::OnFinish(WORD, WORD, HWND, BOOL&)
{
    CLoginModel* pModel = GetLoginModel();
    if (!pModel)
        return 0;
    // The path comes from the login result, so the login must have filled it before this page is
    // used.
    OpenFolderInExplorer(pModel->GetLoginResult()->Result.Login.wszBindPath);
    CloseWizard(1);
    return 0;
}
