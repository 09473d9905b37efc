// Pending form of the about box: it comes with its own subsystem; until then the program links this.
#include "dlg/maindlgmembers.h"
#include "pending/pendingform.h"

void CAboutDlg::SetVersion(LPCWSTR)
{
}

HWND CAboutDlg::Create(HWND)
{
    return nullptr;
}

void CAboutDlg::Show()
{
    PendingNotice(L"CAboutDlg");
}
