/*
 * Hands the modal run to ATL's dialog base and returns its result unchanged.
 */
#include "dlg/photobackup/photobackupdlg.h"

INT_PTR CPhotoBackupDlg::DoModal(HWND hParent)
{
    return ATL::CDialogImpl<CPhotoBackupDlg>::DoModal(hParent);
}
