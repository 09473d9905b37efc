/*
 * Shows the state of the virtual disk and starts actions on it. Each activation posts WM_REFRESH,
 * whose handler reads one view through the gateway and fills the labels, links and cached members
 * from it. Deleting happens while the sheet is open; converting and the password actions are only
 * noted, with the image path, and the sheet is told to close. RunPendingAction must then be called
 * once the modal loop is over, and ClearPendingAction before the next run.
 */
#include "dlg/optiondlg/optpagedisk.h"

#include "mainwndhlp.h"

namespace {

constexpr UINT IDS_DELETE_QUESTION = 242;
constexpr UINT IDS_RELOGIN_QUESTION = 250;
// The close box's command, as the system sends it from the caption.
constexpr LPARAM kCloseFromCaption = 0xFF00;

}  // namespace

COptPageDisk::COptPageDisk() : COptPageDisk(CZornahelper::Instance()) {}

COptPageDisk::COptPageDisk(CZornahelper& gateway) : CPropertyPageImpl(L"Tessalyの仮想ドライブ"), m_gateway(gateway)
{
    m_fnOpenSelective = OpenSelectiveSyncDlg;
    m_fnOpenFileFilter = OpenFileFilterDlg;
    // The lambda holds this, so the page must stay at one address while it is in use. The user id
    // is read when the action runs.
    m_fnRunAction = [this](DiskAction action, const CString& strImagePath) {
        RunDiskAction(m_gateway, action, strImagePath, GetSettingUserId());
    };
}

void COptPageDisk::ClearPendingAction()
{
    m_pendingAction = kDiskActionNone;
    m_strPendingPath.Empty();
}

void COptPageDisk::RunPendingAction()
{
    // Copied and cleared before the call, so a nested call finds nothing pending and the action
    // runs once.
    const DiskAction action = m_pendingAction;
    const CString strPath = m_strPendingPath;
    ClearPendingAction();
    if (action != kDiskActionNone)
        m_fnRunAction(action, strPath);
}

void COptPageDisk::Refresh()
{
    const DiskPageView view = ReadDiskPageView(m_gateway);
    m_strDiskPath = view.strDiskPath;
    m_strSizeLabel = view.strSizeLabel;
    // Taken from the same view as the link's label, so that a click matches what the link shows.
    m_passwordLinkAction = PasswordLinkAction(view);
    // The link draws its label; its window text stays the same for screen readers.
    CSkinHyperLink& linkPassword = m_links[2];
    linkPassword.SetLabel(view.strPasswordLink);
    linkPassword.SetWindowText(view.strPasswordLink);
    linkPassword.Invalidate();
    m_links[3].ShowWindow(view.bShowRemoveLink ? SW_SHOW : SW_HIDE);
    SetDlgItemText(kPath, m_strDiskPath);
    SetDlgItemText(kSizeLabel, m_strSizeLabel);
}

void COptPageDisk::CloseSheet()
{
    ::PostMessageW(GetParent(), WM_SYSCOMMAND, SC_CLOSE, kCloseFromCaption);
}

void COptPageDisk::EndSheetFor(DiskAction action)
{
    m_pendingAction = action;
    m_strPendingPath = m_strDiskPath;
    CloseSheet();
}

LRESULT COptPageDisk::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_fontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    // The order counts: Refresh reaches the password link as m_links[2] and the remove link as
    // m_links[3].
    const int ids[] = {kDelete, kConvert, kPassword, kRemovePassword};
    for (size_t i = 0; i < m_links.size(); ++i) {
        m_links[i].SetHyperLinkExtendedStyle(kLinkStyle | HLINK_USETAGS);
        m_links[i].SubclassWindow(GetDlgItem(ids[i]));
    }
    SetDlgItemText(kPath, m_strDiskPath);
    SetDlgItemText(kSizeLabel, m_strSizeLabel);
    return TRUE;
}

LRESULT COptPageDisk::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    m_fontScaler.Detach();
    bHandled = FALSE;
    return 0;
}

int COptPageDisk::OnSetActive()
{
    // The image path is read anew at every activation, once the page is shown.
    PostMessage(WM_REFRESH);
    return 0;
}

int COptPageDisk::OnApply()
{
    GetDlgItemText(kPath, m_strDiskPath);
    GetDlgItemText(kSizeLabel, m_strSizeLabel);
    return PSNRET_NOERROR;
}

LRESULT COptPageDisk::OnRefresh(UINT, WPARAM, LPARAM, BOOL&)
{
    Refresh();
    return 0;
}

LRESULT COptPageDisk::OnDelete(int, LPNMHDR, BOOL&)
{
    const UINT uStyle = MB_OKCANCEL | MB_ICONQUESTION | MB_SETFOREGROUND | MB_TOPMOST;
    // The sheet stays open when the image could not be deleted.
    if (Message(m_hWnd, LoadText(IDS_DELETE_QUESTION), uStyle) == IDOK &&
        DeleteVirtualDisk(m_gateway, m_strDiskPath) == S_OK)
        CloseSheet();
    // Runs after a refusal or failure too. CloseSheet just posts its message, so the page window
    // still exists here.
    Refresh();
    return 0;
}

LRESULT COptPageDisk::OnConvert(int, LPNMHDR, BOOL&)
{
    EndSheetFor(kDiskActionConvert);
    return 0;
}

LRESULT COptPageDisk::OnPasswordLink(int nId, LPNMHDR, BOOL&)
{
    if (Message(m_hWnd, LoadText(IDS_RELOGIN_QUESTION), MB_OKCANCEL | kInformation) != IDOK)
        return 0;
    // Both password links arrive here. The remove link has a fixed action; the other uses what the
    // last Refresh stored.
    EndSheetFor(nId == kRemovePassword ? kDiskActionRemovePassword : m_passwordLinkAction);
    return 0;
}

LRESULT COptPageDisk::OnSelective(WORD, WORD, HWND, BOOL&)
{
    // The page is a child window, so the active top-level window is taken as the owner.
    m_fnOpenSelective(::GetActiveWindow());
    return 0;
}

LRESULT COptPageDisk::OnFileFilter(WORD, WORD, HWND, BOOL&)
{
    m_fnOpenFileFilter(::GetActiveWindow());
    return 0;
}
