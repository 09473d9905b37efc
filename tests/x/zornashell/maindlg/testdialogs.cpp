/*
 * Turns calls on the main window's dialogs into log entries, and lets tests decide how modal runs
 * end. Most modal runs go through one helper, which logs the call and then looks up the answer by
 * class name in a locked table. Dialogs that really open take another path: a hook on the thread
 * asks the installed finder what to record and which button to press, then posts that answer.
 * Reset clears the answers but leaves the finder and the hook in place; an empty finder removes
 * those.
 */
#include "testdialogs.h"

#include "dlg/maindlgmembers.h"
#include "neighbourlog.h"

#include <map>
#include <mutex>
#include <string>

namespace {

std::mutex g_lock;
std::map<std::wstring, INT_PTR> g_results;

std::wstring Text(LPCWSTR sz)
{
    return sz ? sz : L"(null)";
}

void Record(const std::wstring& strEntry)
{
    neighbours::Record(strEntry);
}

// Records before looking up the answer. Empty arguments add no trailing space: Run(L"CBackupDlg")
// logs "CBackupDlg::DoModal".
INT_PTR Run(const std::wstring& strClass, const std::wstring& strArgs = std::wstring())
{
    Record(strClass + L"::DoModal" + (strArgs.empty() ? L"" : L" " + strArgs));
    return dialogs::Result(strClass);
}

}  // namespace

namespace dialogs {

void SetResult(const std::wstring& strClass, INT_PTR nResult)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_results[strClass] = nResult;
}

INT_PTR Result(const std::wstring& strClass)
{
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_results.find(strClass);
    // Uses find because operator[] would insert 0 for an unset class and return that instead of
    // IDCANCEL.
    return it == g_results.end() ? IDCANCEL : it->second;
}

void Reset()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_results.clear();
}

}  // namespace dialogs

// ---- Login and account ----
void CLoginWizard::Show(HWND) { Record(L"CLoginWizard::Show"); }
// Ignores the result table and leaves the LoginResult untouched.
int CLoginWizard::RunLogin(HWND, const LoginRequest*, LoginResult*)
{
    Record(L"CLoginWizard::RunLogin");
    return kCancelled;
}
void CLoginWizard::Shutdown() { Record(L"CLoginWizard::Shutdown"); }
void CReloginWnd::SetReloginInfo(int n1, int n2)
{
    Record(L"CReloginWnd::SetReloginInfo " + std::to_wstring(n1) + L" " + std::to_wstring(n2));
}
void CReloginWnd::Show(HWND) { Record(L"CReloginWnd::Show"); }
INT_PTR CBindEmailDlg::DoModal(HWND) { return Run(L"CBindEmailDlg"); }

// ---- Options and maintenance ----
void COptionSheet::SetPageMode(int nMode) { Record(L"COptionSheet::SetPageMode " + std::to_wstring(nMode)); }
void COptionSheet::SetTitle(LPCWSTR szTitle) { Record(L"COptionSheet::SetTitle " + Text(szTitle)); }
void COptionSheet::SetOwner(IMainWindow*, HWND) { Record(L"COptionSheet::SetOwner"); }
INT_PTR COptionSheet::Run(HWND, int nPage)
{
    // Inside this class the name Run means this method, so the helper's two steps are written out
    // here.
    Record(L"COptionSheet::Run " + std::to_wstring(nPage));
    return dialogs::Result(L"COptionSheet");
}
INT_PTR CSelectiveDlg::DoModal(HWND) { return Run(L"CSelectiveDlg"); }

// ---- Photo backup and sync assistant ----
INT_PTR CBackupDlg::DoModal(HWND) { return Run(L"CBackupDlg"); }
INT_PTR CPhotoBackupDlg::DoModal(HWND) { return Run(L"CPhotoBackupDlg"); }

// ---- The dialogs that run for real ----
namespace {

dialogs::DialogFinder g_finder;
HHOOK g_hDialogHook = nullptr;

// Sees every message this thread's windows have answered; a dialog the finder knows is recorded
// and answered once its WM_INITDIALOG is done.
LRESULT CALLBACK AfterWindowProc(int nCode, WPARAM wParam, LPARAM lParam)
{
    const auto* pMsg = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (nCode == HC_ACTION && pMsg->message == WM_INITDIALOG && g_finder) {
        const dialogs::OpenedDialog opened = g_finder(pMsg->hwnd);
        if (!opened.strRecord.empty()) {
            Record(opened.strRecord);
            // Button 0 means close the box. Both answers are posted, not sent, so the dialog's own
            // message loop handles them after this hook has returned.
            if (opened.nButton != 0) {
                ::PostMessageW(pMsg->hwnd, WM_COMMAND, MAKEWPARAM(opened.nButton, BN_CLICKED),
                               reinterpret_cast<LPARAM>(::GetDlgItem(pMsg->hwnd, opened.nButton)));
            } else {
                ::PostMessageW(pMsg->hwnd, WM_CLOSE, 0, 0);
            }
        }
    }
    return ::CallNextHookEx(g_hDialogHook, nCode, wParam, lParam);
}

}  // namespace

// The hook covers the calling thread, so call this on the thread that will open the dialogs.
// Replacing one finder with another keeps the existing hook.
void dialogs::WatchDialogs(DialogFinder finder)
{
    g_finder = std::move(finder);
    if (!g_finder && g_hDialogHook) {
        ::UnhookWindowsHookEx(g_hDialogHook);
        g_hDialogHook = nullptr;
    } else if (g_finder && !g_hDialogHook) {
        g_hDialogHook = ::SetWindowsHookExW(WH_CALLWNDPROCRET, AfterWindowProc, nullptr, ::GetCurrentThreadId());
    }
}
