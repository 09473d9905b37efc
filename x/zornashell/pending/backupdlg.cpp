// Pending form of the sync assistant: it comes with its own subsystem; until then the program links this.
#include "dlg/maindlgmembers.h"
#include "pending/pendingform.h"

void CBackupDlg::SetOwner(HWND)
{
}

INT_PTR CBackupDlg::DoModal(HWND)
{
    return PendingNotice(L"CBackupDlg");
}
