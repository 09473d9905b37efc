// Pending form of the side window: it comes with its own subsystem; until then the program links this.
#include "dlg/maindlgmembers.h"
#include "pending/pendingform.h"

HWND CBridgePanel::Create(HWND)
{
    // Asked for by a timer: nothing to show.
    PendingLog(L"CBridgePanel");
    return nullptr;
}

void CBridgePanel::SetWatcher(CTabPosition*)
{
}

void CBridgePanel::SetMainWnd(HWND)
{
}

BOOL CBridgePanel::AddUpdateUIContainer(WTL::CUpdateUIBase*)
{
    return FALSE;
}

void CBridgePanel::SetStateDispatch(CZornaStateDispatch*)
{
}

void CBridgePanel::DestroyForGood()
{
}
