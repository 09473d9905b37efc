// Pending form of the file history dialog: it comes with its own subsystem; until then the program links this.
#include "dlg/maindlgmembers.h"
#include "pending/pendingform.h"

INT_PTR CHistoryVersDlg::DoModal(HWND, LPCWSTR)
{
    return PendingNotice(L"CHistoryVersDlg");
}
