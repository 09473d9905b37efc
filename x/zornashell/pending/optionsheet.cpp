// Pending form of the option sheet: it comes with its own subsystem; until then the program links this.
#include "dlg/maindlgmembers.h"
#include "pending/pendingform.h"

void COptionSheet::SetPageMode(int)
{
}

void COptionSheet::SetTitle(LPCWSTR)
{
}

void COptionSheet::SetOwner(IMainWindow*, HWND)
{
}

INT_PTR COptionSheet::Run(HWND, int)
{
    return PendingNotice(L"COptionSheet");
}
