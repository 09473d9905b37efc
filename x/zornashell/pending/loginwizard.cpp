// Pending form of the login wizard: it comes with its own subsystem; until then the program links this.
#include "dlg/maindlgmembers.h"
#include "pending/pendingform.h"

INT_PTR CLoginWizard::Show(HWND)
{
    return PendingNotice(L"CLoginWizard::Show");
}

HRESULT CLoginWizard::RunLogin(HWND, const LoginRequest*, LoginResult*)
{
    // An engine thread waits here: it is answered at once.
    PendingLog(L"CLoginWizard::RunLogin");
    return E_NOTIMPL;
}

BOOL CLoginWizard::IsRunning() const
{
    return FALSE;
}
