/*
 * Lists the accounts bound on this computer and turns a click on a row into a login or a deletion.
 * FillList rebuilds the row data and the list control together from the gateway, and runs again
 * whenever the navigator arrives or an account was removed. OnListClick fetches the clicked
 * binding and passes it to the deletion dialog or to UseBinding, which records it in the registry
 * and the login model before moving to the next page. The remaining handlers lay out, draw and
 * scroll the list.
 */
#include "dlg/account/disklistpage.h"

#include "dlg/account/deluserreginfodlg.h"
#include "dlg/account/loginmodel.h"
#include "dlg/account/loginwebpage.h"
#include "errorcheck/errorcheck.h"
#include "mainwndhlp.h"
#include "uitheme/uitheme.h"
#include "zorna/zorna_hlp.h"
#include "zornashell_hlp.h"

namespace {

constexpr UINT kIdsTitle = 10052;
constexpr UINT kIdsDeleteTip = 796;
constexpr UINT kIdsFaqLabel = 797;
constexpr POINT kTitlePos = {60, 50};
constexpr int kRowHeight = 60;
constexpr int kListLeft = 60;
constexpr int kListTop = 100;
constexpr int kListRows = 4;
constexpr int kButtonMargin = 60;
constexpr int kButtonBottom = 20;

}  // namespace

CZornahelper& CDiskListPage::Gateway()
{
    // The gateway is reached through the login model, so a model must exist before this is called.
    return GetLoginModel()->GetGateway();
}

void CDiskListPage::SetNavigator(ILoginNavigator* pNavigator)
{
    CLoginNavigatorPage::SetNavigator(pNavigator);
    // If the window came first, the FillList call in OnInitDialog stopped for want of a navigator,
    // and this one fills the rows. A repeated call adds no duplicates, since FillList empties both
    // stores first.
    if (IsWindow())
        FillList();
}

LRESULT CDiskListPage::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_fontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    FitControlsIntoUsersArea(m_hWnd, GetParent());
    loginpage::SetUpTitle(m_title, m_hWnd, kIdsTitle);
    m_title.MoveTo(kTitlePos.x, kTitlePos.y);
    m_list.SubclassWindow(GetDlgItem(kIdList));
    m_list.SetItemHeight(kRowHeight);
    m_list.SetToolTipText(LoadResString(kIdsDeleteTip));
    // The help link is made but never shown.
    m_faq.SetHyperLink(GetWebServerUrl(L"/blog/faq_login", TRUE));
    m_faq.SetLabel(LoadResString(kIdsFaqLabel));
    m_faq.SubclassWindow(GetDlgItem(kIdFaq));
    m_faq.ModifyStyle(WS_VISIBLE, 0);
    loginpage::SetUpImageButton(m_newAccount, m_hWnd, kIdNewAccount, {741, 742}, 0, 0, 1);
    FillList();
    return TRUE;
}

void CDiskListPage::FillList()
{
    m_vBindInfo.clear();
    m_list.DeleteAllItems();
    if (!m_pNavigator)
        return;
    Gateway().GetHistoryBindInfos(m_vBindInfo);
    // Taken by reference, so m_vBindInfo keeps the corrected path as well as the list: a stored
    // D:\\Sync becomes D:\Sync, and \\\\host\\share becomes \\host\share.
    for (CBindInfo& info : m_vBindInfo) {
        // The stored paths double every backslash.
        info.strPath.Replace(L"\\\\", L"\\");
        m_list.InsertItem(-1, info, 0, TRUE);
    }
}

LRESULT CDiskListPage::OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (wParam && m_list.IsWindow())
        m_list.SetFocus();
    // Left unhandled so that default processing of the message still runs.
    bHandled = FALSE;
    return 0;
}

LRESULT CDiskListPage::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    m_fontScaler.Detach();
    bHandled = FALSE;
    return 0;
}

LRESULT CDiskListPage::OnMouseWheel(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // Wheel messages that reach the page, for instance while a button has the focus, still scroll
    // the list this way.
    m_list.SendMessage(uMsg, wParam, lParam);
    return 0;
}

LRESULT CDiskListPage::OnNewAccount(WORD, WORD, HWND, BOOL&)
{
    // IDOK is mapped here too, so Enter can start a new account like the button. The folder and
    // user name that UseBinding may have set are overwritten before the page changes.
    SetRegString(L"SyncRoot", L"");
    if (CLoginModel* pModel = GetLoginModel())
        pModel->SetUserName(L"");
    GoTo(LOGINPAGE_AUTH);
    return 1;
}

LRESULT CDiskListPage::OnDrawItem(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
{
    // For WM_DRAWITEM, wParam is the control's id; other owner-drawn controls are passed on.
    if (wParam != kIdList) {
        bHandled = FALSE;
        return 0;
    }
    m_list.DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    return TRUE;
}

LRESULT CDiskListPage::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // WM_SIZE can arrive before OnInitDialog has run. The button is attached after the list, so
    // once it is a window the list is one too.
    if (!m_newAccount.IsWindow())
        return 0;
    const int cx = LOWORD(lParam);
    const int cy = HIWORD(lParam);
    // With a client width of 600 the list is 600 - 2 * 60 = 480 wide, and four rows of 60 make it
    // 240 high.
    m_list.SetWindowPos(nullptr, kListLeft, kListTop, cx - 2 * kListLeft, kListRows * m_list.GetItemHeight(),
                        SWP_NOZORDER | SWP_NOACTIVATE);
    RECT rc = {};
    // These are screen coordinates, but only the differences are used, so no conversion is needed.
    // A button 120 wide on a page of 600 starts at 600 - 120 - 60 = 420.
    m_newAccount.GetWindowRect(&rc);
    loginpage::MoveChild(m_newAccount, cx - (rc.right - rc.left) - kButtonMargin,
                         cy - (rc.bottom - rc.top) - kButtonBottom);
    return 0;
}

LRESULT CDiskListPage::OnListClick(int, LPNMHDR pnmh, BOOL&)
{
    const int nItem = reinterpret_cast<LPNMLISTVIEW>(pnmh)->iItem;
    CBindInfo info;
    // A click on empty space below the rows arrives with item -1.
    if (nItem < 0 || !m_list.GetItem(nItem, info))
        return 0;
    if (m_list.m_bLinkHot) {
        INT_PTR (*pfnDelete)(HWND, LPCWSTR, CZornahelper&) = m_pfnDelete ? m_pfnDelete : CDelUserRegInfoDlg::Run;
        // Only result 1 means an account was removed; after a cancel the rows stay as they are.
        if (pfnDelete(m_hWnd, info.strUserId, Gateway()) == 1)
            FillList();
        return 0;
    }
    UseBinding(info);
    return 0;
}

void CDiskListPage::UseBinding(const CBindInfo& info)
{
    CLoginModel* pModel = GetLoginModel();
    if (!pModel)
        return;
    CString strLoginType, strExtra, strDisplayName;
    ReadLoginType(info.strUserId, &strLoginType, &strExtra, &strDisplayName);
    // A failed registry write is only logged, and the login goes on with the path held in the
    // model.
    HRESULT hr = SetRegString(L"SyncRoot", info.strPath);
    if (FAILED(hr))
        LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_COM hr = %x: hr", hr);
    pModel->SetLoginResult(info.strPath, info.strType, info.strUserName, info.strUserId, L"", L"", strLoginType,
                           strExtra, strDisplayName, GetSettingBindEmail(), L"");
    // The login type picks the login page, the binding type the route to it. A "qq" account bound
    // as "f" goes straight to LOGINPAGE_QQLOGIN; bound as "v", it has that page handed to
    // MountVirtualDisk instead. Other binding types go to LOGINPAGE_BINDPATH.
    const int nLoginPage = strLoginType == L"qq" ? LOGINPAGE_QQLOGIN : LOGINPAGE_AUTH;
    if (info.strType == L"f")
        GoTo(nLoginPage);
    else if (info.strType == L"v" && m_pNavigator)
        m_pNavigator->MountVirtualDisk(L"", nLoginPage, LOGINPAGE_OPENVD);
    else
        GoTo(LOGINPAGE_BINDPATH);
}

LRESULT CDiskListPage::OnCtlColorStatic(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    return loginpage::PaintStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
}

void CDiskListPage::DoPaint(WTL::CDCHandle dc)
{
    RECT rc = {};
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, loginpage::kPageBack);
    m_title.Draw(dc);
}
