/*
 * Shows two panels, each with a radio button, and opens the folder dialog on request. OnInitDialog
 * gathers the control handles, builds the panels and starts with the first choice; both radio
 * handlers then go through Choose, which leaves the switching to the shared wizard helper. Layout
 * does nothing until the panels exist, so it is called once more at the end of the set-up.
 */
#include "dlg/account/loginselectsyncpage.h"

#include "dlg/account/loginmodel.h"
#include "dlg/optiondlg/selectivedlg.h"

namespace {

constexpr UINT kIdsTitle = 10053;
constexpr POINT kTitlePos = {60, 70};
constexpr int kPanelLeft = 60;
constexpr int kAllPanelTop = 132;
constexpr int kAllPanelHeight = 68;
constexpr int kChosenPanelTop = 208;
constexpr int kChosenPanelHeight = 80;
constexpr int kRadioLeft = 18;
constexpr int kRadioTop = 10;
constexpr int kChooseLeft = 46;
constexpr int kChooseBelowRadio = 14;

// The selective-sync dialog in login mode, over the folder list the wizard started after the login,
// on the model's engine gateway and thread pool.
void RunSelectiveDlg(HWND hOwner, CLoginModel& model)
{
    // Expects a finished login in the model: the bind path is read straight from its login result.
    CSelectiveDlg dlg(model.GetGateway(), model.GetPool());
    dlg.SetSyncInfoEx(TRUE, model.GetToken(), model.GetKey(), model.GetLoginResult()->Result.Login.wszBindPath,
                      model.GetFolderLoader());
    dlg.DoModal(hOwner);
}

int Height(HWND hWnd)
{
    RECT rc = {};
    ::GetWindowRect(hWnd, &rc);
    return rc.bottom - rc.top;
}

}  // namespace

LRESULT CLoginSelectSyncPage::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_fontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    FitControlsIntoUsersArea(m_hWnd, GetParent());
    wizardpage::SetUpTitle(m_title, m_hWnd, kIdsTitle, kTitlePos.x, kTitlePos.y);
    // Taken before the panels are set up, because GetDlgItem finds only direct children of the
    // page and Layout later places these controls in panel coordinates.
    m_hChoose = GetDlgItem(kIdChoose);
    m_hAll = GetDlgItem(kIdAll);
    m_hChosen = GetDlgItem(kIdChosen);
    const HFONT hNormal = wizardpage::Font(wizardpage::kFontNormal);
    for (HWND hControl : {m_hChoose, m_hAll, m_hChosen})
        ::SendMessageW(hControl, WM_SETFONT, reinterpret_cast<WPARAM>(hNormal), FALSE);
    wizardpage::SetUpNextButton(m_next, m_hWnd, false);
    wizardpage::SetUpPanel(m_allPanel, m_hWnd, kIdAllPanel, kIdAll, {kIdAll});
    wizardpage::SetUpPanel(m_chosenPanel, m_hWnd, kIdChosenPanel, kIdChosen, {kIdChosen, kIdChoose});
    Choose(true);
    RECT rc = {};
    GetClientRect(&rc);
    Layout(rc.right, rc.bottom);
    return 1;
}

LRESULT CLoginSelectSyncPage::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // Layout must not use these handles again; it tests the first panel's window, which
    // unsubclassing detaches below.
    m_hChoose = m_hAll = m_hChosen = nullptr;
    m_next.UnsubclassWindow();
    m_allPanel.UnsubclassWindow();
    m_chosenPanel.UnsubclassWindow();
    m_fontScaler.Detach();
    bHandled = FALSE;
    return 0;
}

LRESULT CLoginSelectSyncPage::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    Layout(LOWORD(lParam), HIWORD(lParam));
    return 0;
}

void CLoginSelectSyncPage::Layout(int cx, int cy)
{
    if (!m_allPanel.IsWindow())
        return;
    // The panels take the page's width less 60 on both sides, so cx 600 gives 480. Radio and
    // button positions are offsets within a panel: a first radio 20 high sits at (68 - 20) / 2 =
    // 24. The choose button's top is the second radio's height plus 14, so with that radio 20 high
    // and starting at 10, it begins at 34, 4 below it.
    const UINT uMove = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    m_allPanel.SetWindowPos(HWND_BOTTOM, kPanelLeft, kAllPanelTop, cx - 2 * kPanelLeft, kAllPanelHeight,
                            SWP_NOACTIVATE);
    m_chosenPanel.SetWindowPos(HWND_BOTTOM, kPanelLeft, kChosenPanelTop, cx - 2 * kPanelLeft, kChosenPanelHeight,
                               SWP_NOACTIVATE);
    ::SetWindowPos(m_hAll, nullptr, kRadioLeft, (kAllPanelHeight - Height(m_hAll)) / 2, 0, 0, uMove);
    ::SetWindowPos(m_hChosen, nullptr, kRadioLeft, kRadioTop, 0, 0, uMove);
    ::SetWindowPos(m_hChoose, nullptr, kChooseLeft, Height(m_hChosen) + kChooseBelowRadio, 0, 0, uMove);
    wizardpage::PlaceNextAndBack(m_next, nullptr, cx, cy);
}

LRESULT CLoginSelectSyncPage::OnCtlColorStatic(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
    return 0;
}

LRESULT CLoginSelectSyncPage::OnNext(WORD, WORD, HWND, BOOL&)
{
    GoTo(LOGINPAGE_FINISH);
    return 0;
}

LRESULT CLoginSelectSyncPage::OnChooseAll(WORD, WORD, HWND, BOOL&)
{
    Choose(true);
    return 0;
}

LRESULT CLoginSelectSyncPage::OnChooseChosen(WORD, WORD, HWND, BOOL&)
{
    Choose(false);
    return 0;
}

void CLoginSelectSyncPage::Choose(bool bAll)
{
    wizardpage::SelectChoice(m_allPanel, m_hAll, m_chosenPanel, m_hChosen, m_hChoose, bAll);
}

LRESULT CLoginSelectSyncPage::OnChooseFolders(WORD, WORD, HWND, BOOL&)
{
    CLoginModel* pModel = GetLoginModel();
    if (!pModel)
        return 0;
    // A runner that was set replaces the real dialog. The owner is the thread's active window
    // rather than this child page.
    if (m_fnSelective)
        m_fnSelective(::GetActiveWindow(), *pModel);
    else
        RunSelectiveDlg(::GetActiveWindow(), *pModel);
    return 0;
}
