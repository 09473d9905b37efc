/*
 * Gives the stubs two answers: a message box that blocks until it is dismissed, or a log line.
 */
#include "pending/pendingform.h"

#include "dlg/maindlgstrings.h"
#include "errorcheck/errorcheck.h"
#include "zornashell_hlp.h"

#include <mutex>
#include <set>
#include <string>

INT_PTR PendingNotice(LPCWSTR szDialog)
{
    LogFormat(LOG_LEVEL_INFO, __FILE__, __LINE__, L"pending: %s", szDialog);
    ::MessageBoxW(::GetActiveWindow(), LoadResString(IDS_MAIN_PENDING), LoadResString(IDS_MAIN_APPNAME),
                  MB_OK | MB_ICONINFORMATION);
    return IDCANCEL;
}

void PendingLog(LPCWSTR szWhat)
{
    static std::mutex lock;
    static std::set<std::wstring> logged;
    std::lock_guard<std::mutex> guard(lock);
    // insert reports true only for a name not yet in the set, so repeated calls log nothing more.
    if (logged.insert(szWhat).second)
        LogFormat(LOG_LEVEL_INFO, __FILE__, __LINE__, L"pending: %s", szWhat);
}
