// Pending form of the clear-cache dialog: it comes with its own subsystem; until then the program links this.
#include "dlg/maindlgmembers.h"
#include "pending/pendingform.h"

INT_PTR CClearCacheDlg::DoModal(HWND, LPARAM)
{
    return PendingNotice(L"CClearCacheDlg");
}
