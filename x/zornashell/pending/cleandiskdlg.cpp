// Pending form of the clean-disk dialog: it comes with its own subsystem; until then the program links this.
#include "dlg/maindlgmembers.h"
#include "pending/pendingform.h"

void CCleanDiskDlg::SetCachePath(LPCWSTR)
{
}

INT_PTR CCleanDiskDlg::DoModal(HWND)
{
    return PendingNotice(L"CCleanDiskDlg");
}
