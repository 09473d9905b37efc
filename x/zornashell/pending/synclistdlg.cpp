// Pending form of the sync activity window: it comes with its own subsystem; until then the program links this.
#include "dlg/maindlgmembers.h"
#include "pending/pendingform.h"

void CSyncListDlg::SetSyncRunning(BOOL)
{
}

HWND CSyncListDlg::Create(HWND)
{
    PendingNotice(L"CSyncListDlg");
    return nullptr;
}

void CSyncListDlg::SetMainWnd(HWND)
{
}

void CSyncListDlg::SetStateDispatch(CZornaStateDispatch*)
{
}

void CSyncListDlg::SetActiveTab(int)
{
}

void CSyncListDlg::Refresh(const ZornaState&)
{
}
