// Pending form of the what's-new dialog: it comes with its own subsystem; until then the program links this.
#include "dlg/maindlgmembers.h"
#include "pending/pendingform.h"

HWND CWhatsNewDlg::Create(HWND)
{
    PendingNotice(L"CWhatsNewDlg");
    return nullptr;
}
