// Pending form of the Explorer window watcher: it comes with its own subsystem; until then the program links this.
#include "dlg/maindlgmembers.h"
#include "pending/pendingform.h"

void CTabPosition::Init(HWND)
{
    PendingLog(L"CTabPosition");
}

void CTabPosition::SetRescan()
{
}

BOOL CTabPosition::IsExpanded() const
{
    return TRUE;
}

void CTabPosition::SetExpandState(BOOL, BOOL)
{
}

void CTabPosition::SetTabPos(HWND)
{
}

void CTabPosition::ScanExplorerWindows()
{
}

void CTabPosition::Release()
{
}
