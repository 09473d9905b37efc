// Pending form of the update balloon: it comes with its own subsystem; until then the program links this.
#include "dlg/maindlgmembers.h"
#include "pending/pendingform.h"

HWND CUpdateBalloon::Create(HWND, LPCWSTR)
{
    PendingLog(L"CUpdateBalloon");
    return nullptr;
}

void CUpdateBalloon::Close()
{
}
