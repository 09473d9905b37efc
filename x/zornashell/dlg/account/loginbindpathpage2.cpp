/*
 * Lets the user settle which folder the login will bind to, and hands that path to the login
 * model. OnInitDialog attaches the controls, groups them into two panels and selects the default
 * choice; OnShowWindow then fills in the model's default path. Choose switches between the panels,
 * OnChooseFolder repeats the dialog and the checks until a folder passes, and OnNext reads the
 * radio button to decide which path goes to the model. Layout, the colour handler and OnNext share
 * the control handles kept in members, which hold from OnInitDialog to OnDestroy.
 */
#include "dlg/account/loginbindpathpage2.h"

#include "dlg/account/loginmodel.h"
#include "zorna/zorna_hlp.h"
#include "zornashell_hlp.h"

#include <shlobj.h>
#include <shlwapi.h>

namespace {

constexpr UINT kIdsTitle = 10051;
constexpr POINT kTitlePos = {60, 90};
constexpr UINT kIdsDefaultText = 768;
constexpr UINT kIdsPathRequired = 337;
constexpr UINT kIdsBrowsePrompt = 164;
constexpr UINT kIdsDriveRoot = 271;
constexpr UINT kIdsNetworkShare = 10049;
constexpr UINT kIdsNotEmpty = 272;
constexpr UINT kIdsNoAccess = 773;
constexpr UINT kLinkImage = 746;
constexpr COLORREF kChoiceText = RGB(123, 123, 123);

// Layout in pixels.
constexpr int kPanelLeft = 60;
// The panels must not overlap: the first spans 140 to 230 and the second starts at 238, which
// leaves a gap of 8.
constexpr int kDefaultPanelTop = 140;
constexpr int kDefaultPanelHeight = 90;
constexpr int kCustomPanelTop = 238;
constexpr int kCustomPanelHeight = 100;
constexpr int kRadioLeft = 18;
constexpr int kRadioTop = 10;
constexpr int kTextLeft = 46;
constexpr int kDefaultTextTop = 42;
constexpr int kChooseWidth = 60;
constexpr int kLinkBottom = 30;

// The folder dialog lets OK through only for a folder that is not a drive root.
int CALLBACK OnBrowseFolderCallback(HWND hDlg, UINT uMsg, LPARAM lParam, LPARAM)
{
    // Only with BFFM_SELCHANGED is lParam the item list of the new selection, so other messages
    // must leave before the cast below.
    if (uMsg != BFFM_SELCHANGED)
        return 0;
    WCHAR szPath[MAX_PATH] = {};
    const BOOL bFolder = ::SHGetPathFromIDListW(reinterpret_cast<LPCITEMIDLIST>(lParam), szPath) &&
                         ::PathIsDirectoryW(szPath) && !::PathIsRootW(szPath);
    ::SendMessageW(hDlg, BFFM_ENABLEOK, 0, bFolder);
    return 0;
}

bool BrowseForFolder(HWND hOwner, CString* pstrFolder)
{
    const CString strPrompt = LoadResString(kIdsBrowsePrompt);
    BROWSEINFOW bi = {};
    bi.hwndOwner = hOwner;
    bi.lpszTitle = strPrompt;
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    bi.lpfn = OnBrowseFolderCallback;
    // The item list belongs to the caller; it is freed below once its path has been copied out,
    // whether or not the copy worked.
    LPITEMIDLIST pidl = ::SHBrowseForFolderW(&bi);
    if (!pidl)
        return false;
    WCHAR szPath[MAX_PATH] = {};
    const BOOL bPath = ::SHGetPathFromIDListW(pidl, szPath);
    ::CoTaskMemFree(pidl);
    *pstrFolder = bPath ? szPath : L"";
    return true;
}

RECT ChildRect(HWND hChild)
{
    // The RECT is mapped as two points from screen coordinates to the client area of the child's
    // parent, the coordinates SetWindowPos takes for a child.
    RECT rc = {};
    ::GetWindowRect(hChild, &rc);
    ::MapWindowPoints(nullptr, ::GetParent(hChild), reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

}  // namespace

UINT CLoginBindPathPage2::RefusalOf(LPCWSTR szFolder)
{
    // A root is refused here as well as in the dialog callback, because a browser set through
    // SetFolderBrowser does not run that callback.
    if (::PathIsRootW(szFolder))
        return kIdsDriveRoot;
    if (szFolder[0] == L'\\')
        return kIdsNetworkShare;
    // The tests of the text come first, so \\server\share\docs gets 10049 before write access is
    // tried. A writable D:\Data passes all three and yields 0.
    if (!CDriverInfoHelper::TestWriteAccess(szFolder))
        return kIdsNoAccess;
    return 0;
}

LRESULT CLoginBindPathPage2::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_fontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    FitControlsIntoUsersArea(m_hWnd, GetParent());
    const HFONT hLarge = wizardpage::Font(wizardpage::kFontLarge);
    const HFONT hNormal = wizardpage::Font(wizardpage::kFontNormal);
    wizardpage::SetUpTitle(m_title, m_hWnd, kIdsTitle, kTitlePos.x, kTitlePos.y);
    // These handles must be fetched before SetUpPanel makes the controls children of the panels:
    // GetDlgItem searches only direct children and would no longer find them on the page.
    m_hDefault = GetDlgItem(kIdDefault);
    m_hCustom = GetDlgItem(kIdCustom);
    m_hDefaultText = GetDlgItem(kIdDefaultText);
    m_hCustomText = GetDlgItem(kIdCustomText);
    m_hChoose = GetDlgItem(kIdChoose);
    for (HWND hRadio : {m_hDefault, m_hCustom})
        ::SendMessageW(hRadio, WM_SETFONT, reinterpret_cast<WPARAM>(hLarge), FALSE);
    for (HWND hText : {m_hDefaultText, m_hCustomText, m_hChoose})
        ::SendMessageW(hText, WM_SETFONT, reinterpret_cast<WPARAM>(hNormal), FALSE);
    // The path is filled only by the folder dialog.
    wizardpage::SetUpEdit(m_path, m_hWnd, kIdPath, new CRequiredValidator(kIdsPathRequired));
    m_path.EnableWindow(FALSE);
    wizardpage::SetUpNextButton(m_next, m_hWnd, false);
    m_virtualDisk.SubclassWindow(GetDlgItem(kIdVirtualDisk));
    // "#10" is the string form of the resource type RT_RCDATA.
    m_virtualDisk.AddImage(kLinkImage, L"#10");
    m_virtualDisk.SetImageIndexes(0, -1, -1, -1);
    wizardpage::InitLinkButton(m_virtualDisk, hNormal, wizardpage::kStaticText);
    // A virtual disk is made and mounted only for an administrator.
    if (!IsUserInAdministrators())
        m_virtualDisk.EnableWindow(FALSE);
    wizardpage::SetUpPanel(m_defaultPanel, m_hWnd, kIdDefaultPanel, kIdDefault, {kIdDefault, kIdDefaultText});
    wizardpage::SetUpPanel(m_customPanel, m_hWnd, kIdCustomPanel, kIdCustom,
                           {kIdCustom, kIdCustomText, kIdPath, kIdChoose});
    Choose(true);
    // Layout ignores any size that arrives before the panels are attached, so the first placement
    // is made here from the current client area.
    RECT rc = {};
    GetClientRect(&rc);
    Layout(rc.right, rc.bottom);
    m_bFirstShow = true;
    return 0;
}

LRESULT CLoginBindPathPage2::OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    // Left unhandled, the message still reaches the chained base map and the default processing.
    bHandled = FALSE;
    CLoginModel* pModel = ModelOnFirstShow(wParam, m_bFirstShow);
    if (!pModel)
        return 0;
    CString strPath;
    pModel->GetDefaultBindPath(&strPath);
    // The edit starts with the default path too, so the custom choice has that path until another
    // folder is picked.
    m_path.SetWindowText(strPath);
    CString strText;
    strText.Format(LoadResString(kIdsDefaultText), static_cast<LPCWSTR>(strPath));
    ::SetWindowTextW(m_hDefaultText, strText);
    return 0;
}

LRESULT CLoginBindPathPage2::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // A window gets WM_DESTROY before its children do, so the controls still exist here and can be
    // detached from their members.
    m_hDefault = m_hCustom = m_hDefaultText = m_hCustomText = m_hChoose = nullptr;
    m_path.RemoveAllValidators();
    m_path.UnsubclassWindow();
    m_virtualDisk.UnsubclassWindow();
    m_next.UnsubclassWindow();
    m_defaultPanel.UnsubclassWindow();
    m_customPanel.UnsubclassWindow();
    m_fontScaler.Detach();
    bHandled = FALSE;
    return 0;
}

LRESULT CLoginBindPathPage2::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    Layout(LOWORD(lParam), HIWORD(lParam));
    return 0;
}

void CLoginBindPathPage2::Layout(int cx, int cy)
{
    // Before the panels are attached and after OnDestroy there is nothing to place.
    if (!m_defaultPanel.IsWindow())
        return;
    const UINT uMove = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    // Both panels keep a margin of 60 on each side: a page 535 wide gives them a width of 415.
    m_defaultPanel.SetWindowPos(nullptr, kPanelLeft, kDefaultPanelTop, cx - 2 * kPanelLeft, kDefaultPanelHeight,
                                SWP_NOZORDER | SWP_NOACTIVATE);
    // The panel's contents below are stacked from the top down. Each step reads the bottom edge of
    // the control just moved, so changing the order would place a control by an outdated position.
    m_customPanel.SetWindowPos(nullptr, kPanelLeft, kCustomPanelTop, cx - 2 * kPanelLeft, kCustomPanelHeight,
                               SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(m_hDefault, nullptr, kRadioLeft, kRadioTop, 0, 0, uMove);
    ::SetWindowPos(m_hDefaultText, nullptr, kTextLeft, kDefaultTextTop, 0, 0, uMove);
    ::SetWindowPos(m_hCustom, nullptr, kRadioLeft, kRadioTop, 0, 0, uMove);
    ::SetWindowPos(m_hCustomText, nullptr, kTextLeft, ChildRect(m_hCustom).bottom + 2, 0, 0, uMove);
    ::SetWindowPos(m_path, nullptr, kTextLeft, ChildRect(m_hCustomText).bottom + 4, 0, 0, uMove);
    // Read after the edit has moved, so that the button stands 4 to its right with the same top
    // and height.
    const RECT rcPath = ChildRect(m_path);
    ::SetWindowPos(m_hChoose, nullptr, rcPath.right + 4, rcPath.top, kChooseWidth, rcPath.bottom - rcPath.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    wizardpage::PlaceNextAndBack(m_next, nullptr, cx, cy);
    ::SetWindowPos(m_virtualDisk, nullptr, kPanelLeft, cy - kLinkBottom, 0, 0, uMove);
}

LRESULT CLoginBindPathPage2::OnCtlColorStatic(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    const HDC hDC = reinterpret_cast<HDC>(wParam);
    const HWND hStatic = reinterpret_cast<HWND>(lParam);
    ::SetBkMode(hDC, TRANSPARENT);
    // Only the two explanatory texts get the grey colour and the null brush, which paints nothing
    // and so keeps the background behind the text visible.
    if (hStatic != m_hDefaultText && hStatic != m_hCustomText)
        return 0;
    ::SetTextColor(hDC, kChoiceText);
    return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
}

LRESULT CLoginBindPathPage2::OnNext(WORD, WORD, HWND, BOOL&)
{
    CLoginModel* pModel = GetLoginModel();
    if (!pModel)
        return 0;
    CString strPath;
    // The radio button decides, not the edit, since the edit holds a path even while the default
    // is selected.
    if (::SendMessageW(m_hDefault, BM_GETCHECK, 0, 0) == BST_CHECKED) {
        pModel->GetDefaultBindPath(&strPath);
    } else {
        if (!m_path.Validate())
            return 0;
        m_path.GetWindowText(strPath);
    }
    pModel->SetBindFolder(strPath);
    GoTo(LOGINPAGE_SELECTSYNC);
    return 0;
}

LRESULT CLoginBindPathPage2::OnChooseDefault(WORD, WORD, HWND, BOOL&)
{
    Choose(true);
    return 0;
}

LRESULT CLoginBindPathPage2::OnChooseCustom(WORD, WORD, HWND, BOOL&)
{
    Choose(false);
    return 0;
}

void CLoginBindPathPage2::Choose(bool bDefault)
{
    wizardpage::SelectChoice(m_defaultPanel, m_hDefault, m_customPanel, m_hCustom, m_hChoose, bDefault);
}

LRESULT CLoginBindPathPage2::OnChooseFolder(WORD, WORD, HWND, BOOL&)
{
    // The conditional yields a temporary function object, and binding it to a const reference
    // keeps it alive for the whole loop.
    const FolderBrowser& fnBrowse = m_fnBrowse ? m_fnBrowse : FolderBrowser(BrowseForFolder);
    CString strFolder;
    // The dialog opens again after every refusal, until a folder passes or the user cancels.
    for (;;) {
        if (!fnBrowse(::GetActiveWindow(), &strFolder))
            return 1;
        const UINT nRefusal = RefusalOf(strFolder);
        if (nRefusal == kIdsDriveRoot) {
            CString strText;
            strText.Format(LoadResString(kIdsDriveRoot), static_cast<LPCWSTR>(strFolder));
            wizardpage::PageMessageBox(m_hWnd, strText, MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        if (nRefusal == kIdsNetworkShare) {
            wizardpage::PageMessageBox(m_hWnd, LoadResString(nRefusal), MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        // The question about existing files comes before the write access message. Declining it
        // reopens the dialog, so a folder that is both non-empty and not writable shows the second
        // message only after IDOK.
        if (!::PathIsDirectoryEmptyW(strFolder) &&
            wizardpage::PageMessageBox(m_hWnd, LoadResString(kIdsNotEmpty), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            continue;
        if (nRefusal == kIdsNoAccess) {
            wizardpage::PageMessageBox(m_hWnd, LoadResString(nRefusal), MB_OK | MB_ICONINFORMATION);
            continue;
        }
        break;
    }
    // The stored path ends in one backslash: D:\Data becomes D:\Data\, and a path that already
    // ends in one is left alone.
    if (strFolder.Right(1) != L"\\")
        strFolder += L'\\';
    m_path.SetWindowText(strFolder);
    return 1;
}

LRESULT CLoginBindPathPage2::OnVirtualDisk(WORD, WORD, HWND, BOOL&)
{
    GoTo(LOGINPAGE_VDPATH);
    return 0;
}
