// Pending form of the compressed-map repair dialog: it comes with its own subsystem; until then the program links this.
#include "dlg/maindlgmembers.h"
#include "pending/pendingform.h"

INT_PTR CCompressedFixDlg::DoModal(HWND, LPARAM)
{
    return PendingNotice(L"CCompressedFixDlg");
}
