// Pending form of the check-in page: it comes with its own subsystem; until then the program links this.
#include "dlg/maindlgmembers.h"
#include "pending/pendingform.h"

INT_PTR CDlgCheckin::DoModal(HWND)
{
    return PendingNotice(L"CDlgCheckin");
}

int CDlgCheckin::GetResultValue() const
{
    return 0;
}
