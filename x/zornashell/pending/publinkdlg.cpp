// Pending form of the public-link dialog: it comes with its own subsystem; until then the program links this.
#include "dlg/maindlgmembers.h"
#include "pending/pendingform.h"

INT_PTR CPublinkDlg::DoModal(HWND, const PublinkInfo&)
{
    return PendingNotice(L"CPublinkDlg");
}
