// Pending form of the sync-folder-missing dialog: it comes with its own subsystem; until then the program links this.
#include "dlg/maindlgmembers.h"
#include "pending/pendingform.h"

void CRebindPathDlg::SetOwner(HWND)
{
}

INT_PTR CRebindPathDlg::DoModal(HWND, LPARAM)
{
    return PendingNotice(L"CRebindPathDlg");
}
