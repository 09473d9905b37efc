/*
 * Opens the sync assistant modally over the given parent window.
 */
#include "dlg/photobackup/backupdlg.h"

INT_PTR CBackupDlg::DoModal(HWND hParent)
{
    return ATL::CDialogImpl<CBackupDlg>::DoModal(hParent);
}
