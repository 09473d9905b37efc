// Pending form of the photo backup dialog: it comes with its own subsystem; until then the program links this.
#include "dlg/maindlgmembers.h"
#include "pending/pendingform.h"

void CPhotoBackupDlg::SetOwner(HWND)
{
}

INT_PTR CPhotoBackupDlg::DoModal(HWND)
{
    return PendingNotice(L"CPhotoBackupDlg");
}
