// Pending form of the shutdown countdown (options and maintenance): until it lands, a shutdown
// after the sync does not count down and never starts.
#include "dlg/forceshutdowndlg.h"
#include "pending/pendingform.h"

int CForceShutDownDlg::Show(HWND, ForceShutDownCallback, LPVOID)
{
    PendingLog(L"CForceShutDownDlg");
    return 0;
}

BOOL CForceShutDownDlg::IsWindow() const
{
    return FALSE;
}

void CForceShutDownDlg::Cancel()
{
}

void CForceShutDownDlg::Close()
{
}
