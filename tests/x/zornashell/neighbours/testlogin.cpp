// The login windows that the main window holds as members, as far as holding them needs: made and
// destroyed without a window. What the main window asks of them is recorded where its tests need
// it (maindlg/testdialogs.cpp).
#include "dlg/maindlgmembers.h"
#include "zornahelper/zornahelper.h"

CBindEmailDlg::CBindEmailDlg() : CBindEmailDlg(CZornahelper::Instance()) {}
CBindEmailDlg::CBindEmailDlg(CZornahelper& gateway) : m_gateway(gateway) {}
CBindEmailDlg::~CBindEmailDlg() = default;
BOOL CBindEmailDlg::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD) { return FALSE; }
BOOL CBindEmailDlg::PreTranslateMessage(MSG*) { return FALSE; }
