// Pending form of the re-login window: it comes with its own subsystem; until then the program links this.
#include "dlg/maindlgmembers.h"
#include "pending/pendingform.h"

void CReloginWnd::SetReloginInfo(int, int)
{
}

void CReloginWnd::Show(HWND)
{
    PendingLog(L"CReloginWnd::Show");
}
