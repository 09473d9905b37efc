// Pending form of the share wizard: it comes with its own subsystem; until then the program links this.
#include "dlg/maindlgmembers.h"
#include "pending/pendingform.h"

INT_PTR CShareWizard::DoModal(HWND, LPCWSTR)
{
    return PendingNotice(L"CShareWizard");
}
