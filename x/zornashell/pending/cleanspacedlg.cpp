// Pending form of the clean-space dialog: it comes with its own subsystem; until then the program links this.
#include "dlg/maindlgmembers.h"
#include "pending/pendingform.h"

void CCleanSpaceDlg::SetOwner(HWND)
{
}

INT_PTR CCleanSpaceDlg::DoModal(HWND)
{
    return PendingNotice(L"CCleanSpaceDlg");
}
