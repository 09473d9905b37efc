// Pending form of the cache-full reminder: it comes with its own subsystem; until then the program links this.
#include "dlg/maindlgmembers.h"
#include "pending/pendingform.h"

HWND CCacheFullRemindDlg::Create(HWND, LPARAM)
{
    PendingNotice(L"CCacheFullRemindDlg");
    return nullptr;
}
