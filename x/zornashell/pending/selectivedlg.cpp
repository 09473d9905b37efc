// Pending form of the selective-sync dialog: it comes with its own subsystem; until then the program links this.
#include "dlg/maindlgmembers.h"
#include "pending/pendingform.h"

INT_PTR CSelectiveDlg::DoModal(HWND)
{
    return PendingNotice(L"CSelectiveDlg");
}
