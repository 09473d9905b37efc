// Pending form of the e-mail binding dialog: it comes with its own subsystem; until then the program links this.
#include "dlg/maindlgmembers.h"
#include "pending/pendingform.h"

INT_PTR CBindEmailDlg::DoModal(HWND)
{
    return PendingNotice(L"CBindEmailDlg");
}
