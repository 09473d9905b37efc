/*
 * Shows who is signed in and hands the page's three actions to others. Refresh brings the name and
 * the password link up to date, both when the page window is made and whenever the page becomes
 * active. Log-out and password change go as posted messages to the window given to SetOwner and do
 * nothing while that is NULL; clearing the cache is a call to the gateway.
 */
#include "dlg/optiondlg/optpageaccount.h"

#include "dlg/mainwndmsg.h"
#include "mainwndhlp.h"

#include <gdiplus.h>

namespace {

constexpr int kPictureX = 15;
constexpr int kPictureY = 15;

}  // namespace

COptPageAccount::COptPageAccount() : COptPageAccount(CZornahelper::Instance()) {}

COptPageAccount::COptPageAccount(CZornahelper& gateway) : CPropertyPageImpl(L"アカウント"), m_gateway(gateway) {}

void COptPageAccount::SetOwner(IMainWindow* pOwner, HWND hWndOwner)
{
    m_pOwner = pOwner;
    m_hWndOwner = hWndOwner;
}

void COptPageAccount::Refresh()
{
    SetDlgItemText(kName, m_gateway.IsLogined() ? GetSettingUserName() : CString());
    // The link is hidden when GetSettingBindEmail gives an empty string.
    GetDlgItem(kChangePassword).ShowWindow(GetSettingBindEmail().IsEmpty() ? SW_HIDE : SW_SHOW);
}

LRESULT COptPageAccount::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_fontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    m_picture.Load(kPictureId, RT_RCDATA);
    for (CSkinHyperLink* pLink : {&m_linkClearCache, &m_linkChangePassword}) {
        pLink->SetHyperLinkExtendedStyle(kLinkStyle);
        pLink->SubclassWindow(GetDlgItem(pLink == &m_linkClearCache ? kClearCache : kChangePassword));
    }
    // Set once per page window; OnSwitch asks for the login state again because it can change
    // meanwhile.
    GetDlgItem(kSwitch).EnableWindow(m_gateway.IsLogined());
    Refresh();
    return TRUE;
}

LRESULT COptPageAccount::OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    PAINTSTRUCT ps = {};
    HDC hDC = wParam != 0 ? reinterpret_cast<HDC>(wParam) : BeginPaint(&ps);
    const int nOldMode = ::SetBkMode(hDC, TRANSPARENT);
    if (Gdiplus::Bitmap* pBitmap = m_picture.GetBitmap()) {
        Gdiplus::Graphics graphics(hDC);
        graphics.DrawImage(pBitmap, kPictureX, kPictureY, static_cast<INT>(pBitmap->GetWidth()),
                           static_cast<INT>(pBitmap->GetHeight()));
    }
    ::SetBkMode(hDC, nOldMode);
    // BeginPaint and EndPaint must pair, so a DC passed in wParam gets neither.
    if (wParam == 0)
        EndPaint(&ps);
    return 0;
}

LRESULT COptPageAccount::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    m_fontScaler.Detach();
    m_picture.Empty();
    bHandled = FALSE;
    return 0;
}

int COptPageAccount::OnSetActive()
{
    Refresh();
    return 0;
}

LRESULT COptPageAccount::OnSwitch(WORD, WORD, HWND, BOOL&)
{
    // Posting lets this handler return before the main window starts the log-out.
    if (m_hWndOwner != NULL && m_gateway.IsLogined())
        ::PostMessageW(m_hWndOwner, WM_MAIN_LOGOUT, 0, 0);
    return 0;
}

LRESULT COptPageAccount::OnClearCache(int, LPNMHDR, BOOL&)
{
    m_gateway.OpenClearCache();
    return 0;
}

LRESULT COptPageAccount::OnChangePassword(int, LPNMHDR, BOOL&)
{
    if (m_hWndOwner != NULL)
        ::PostMessageW(m_hWndOwner, WM_COMMAND, kCmdChangePassword, 0);
    return 0;
}
