/*
 * Lets a thread other than the main window's run the login wizard and wait for its outcome.
 * RunLogin posts the request and blocks until End or Shutdown signals, without handling messages
 * itself, so calling it on the window's own thread would keep the wizard from opening.
 */
#include "dlg/account/loginhandover.h"

#include "dlg/account/loginmodel.h"
#include "dlg/mainwndmsg.h"
#include "errorcheck/errorcheck.h"

int CLoginHandOver::RunLogin(CLoginModel& model, HWND hMainWnd, const LoginRequest* pRequest, LoginResult* pResult)
{
    // The old outcome is cleared before the post, or a previous End could finish this run at once.
    model.ResetResult();
    model.SetLoginRequest(pRequest);
    ::InterlockedExchange(&m_nResult, kCancelled);
    ::ResetEvent(m_hEnd);

    bool bEnded = false;
    if (::WaitForSingleObject(m_hShutdown, 0) != WAIT_OBJECT_0 && ::PostMessageW(hMainWnd, WM_MAIN_LOGIN, 0, 0)) {
        // If both events are set, the lower index wins, so a finished login counts even during
        // shutdown.
        const HANDLE handles[] = {m_hEnd, m_hShutdown};
        for (;;) {
            const DWORD dwWait = ::WaitForMultipleObjects(2, handles, FALSE, kWindowCheckMs);
            if (dwWait == WAIT_OBJECT_0) {
                bEnded = true;
                break;
            }
            if (dwWait != WAIT_TIMEOUT || !::IsWindow(hMainWnd))
                break;  // the program is going, or the wizard can no longer be shown
        }
    } else {
        ASSERT(!L"the login request could not reach the main window");
    }

    const int nResult = bEnded ? static_cast<int>(m_nResult) : kCancelled;
    if (nResult == kSucceeded) {
        if (pResult)
            *pResult = *model.GetLoginResult();
        return kSucceeded;
    }
    // On cancellation the caller's other result fields stay untouched.
    if (pResult)
        pResult->bCancelled = 1;
    if (model.IsVirtualDiskAccount() && model.IsVirtualDiskMounted() && ::IsWindow(hMainWnd))
        ::PostMessageW(hMainWnd, WM_MAIN_LOGOUT, SilentLogoutCookie(), 0);
    return kCancelled;
}

void CLoginHandOver::End(int nResult)
{
    ::InterlockedExchange(&m_nResult, nResult);
    ::SetEvent(m_hEnd);
}

void CLoginHandOver::Shutdown()
{
    ::SetEvent(m_hShutdown);
}
