// The login windows that the main window holds as members, as far as holding them needs: made and
// destroyed without a window. What the main window asks of them is recorded where its tests need
// it (maindlg/testdialogs.cpp).
#include "dlg/maindlgmembers.h"
#include "dlg/account/loginhandover.h"
#include "dlg/account/loginmodel.h"
#include "dlg/account/reloginsession.h"
#include "zornahelper/zornahelper.h"

CBindEmailDlg::CBindEmailDlg() : CBindEmailDlg(CZornahelper::Instance()) {}
CBindEmailDlg::CBindEmailDlg(CZornahelper& gateway) : m_gateway(gateway) {}
CBindEmailDlg::~CBindEmailDlg() = default;
BOOL CBindEmailDlg::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD) { return FALSE; }
BOOL CBindEmailDlg::PreTranslateMessage(MSG*) { return FALSE; }

// The login wizard and the re-login window: their objects without a model, a session or pages.
CLoginWizard::CLoginWizard() = default;
CLoginWizard::~CLoginWizard() = default;
BOOL CLoginWizard::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD) { return FALSE; }
BOOL CLoginWizard::PreTranslateMessage(MSG*) { return FALSE; }
void CLoginWizard::GoTo(int) {}
void CLoginWizard::Close(int) {}
void CLoginWizard::OnLoginSucceeded() {}
void CLoginWizard::SetErrorText(LPCWSTR) {}
void CLoginWizard::SetLinkText(LPCWSTR) {}
HRESULT CLoginWizard::MountVirtualDisk(LPCWSTR, int, int) { return E_NOTIMPL; }

CReloginWnd::CReloginWnd() = default;
CReloginWnd::~CReloginWnd() = default;
BOOL CReloginWnd::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD) { return FALSE; }
BOOL CReloginWnd::PreTranslateMessage(MSG*) { return FALSE; }
void CReloginWnd::GoTo(int) {}
void CReloginWnd::Close(int) {}
void CReloginWnd::OnLoginSucceeded() {}
void CReloginWnd::SetErrorText(LPCWSTR) {}
void CReloginWnd::SetLinkText(LPCWSTR) {}
HRESULT CReloginWnd::MountVirtualDisk(LPCWSTR, int, int) { return E_NOTIMPL; }
