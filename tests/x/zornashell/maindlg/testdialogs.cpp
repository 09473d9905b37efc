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
    return it == g_results.end() ? IDCANCEL : it->second;
}

void Reset()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_results.clear();
}

}  // namespace dialogs

// ---- Login and account ----
INT_PTR CLoginWizard::Show(HWND) { return Run(L"CLoginWizard"); }
HRESULT CLoginWizard::RunLogin(HWND, const LoginRequest*, LoginResult*)
{
    Record(L"CLoginWizard::RunLogin");
    return S_OK;
}
BOOL CLoginWizard::IsRunning() const { return dialogs::Result(L"CLoginWizard::IsRunning") == TRUE; }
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
    Record(L"COptionSheet::Run " + std::to_wstring(nPage));
    return dialogs::Result(L"COptionSheet");
}
INT_PTR CSelectiveDlg::DoModal(HWND) { return Run(L"CSelectiveDlg"); }

// ---- Sharing, public links and file history ----
INT_PTR CShareWizard::DoModal(HWND, LPCWSTR szText) { return Run(L"CShareWizard", Text(szText)); }
INT_PTR CPublinkDlg::DoModal(HWND, const PublinkInfo& info)
{
    return Run(L"CPublinkDlg", std::wstring(info.strPath) + L"|" + info.strLink.GetString() + L"|" +
                                   std::to_wstring(info.bLinkExists) + L"|" + std::to_wstring(info.bHasLink));
}
INT_PTR CPublinkEncryptionDlg::DoModal(HWND, const PublinkInfo& info)
{
    return Run(L"CPublinkEncryptionDlg", std::wstring(info.strPath) + L"|" + std::to_wstring(info.bLinkExists));
}
INT_PTR CHistoryVersDlg::DoModal(HWND, LPCWSTR szText) { return Run(L"CHistoryVersDlg", Text(szText)); }

// ---- Photo backup and sync assistant ----
void CBackupDlg::SetOwner(HWND) { Record(L"CBackupDlg::SetOwner"); }
INT_PTR CBackupDlg::DoModal(HWND) { return Run(L"CBackupDlg"); }
void CPhotoBackupDlg::SetOwner(HWND) { Record(L"CPhotoBackupDlg::SetOwner"); }
INT_PTR CPhotoBackupDlg::DoModal(HWND) { return Run(L"CPhotoBackupDlg"); }

// ---- The main window's own later windows ----
void CSyncListDlg::SetSyncRunning(BOOL bRunning) { Record(L"CSyncListDlg::SetSyncRunning " + std::to_wstring(bRunning)); }
HWND CSyncListDlg::Create(HWND)
{
    Record(L"CSyncListDlg::Create");
    return nullptr;
}
void CSyncListDlg::SetMainWnd(HWND) { Record(L"CSyncListDlg::SetMainWnd"); }
void CSyncListDlg::SetStateDispatch(CZornaStateDispatch*) { Record(L"CSyncListDlg::SetStateDispatch"); }
void CSyncListDlg::SetActiveTab(int nIndex) { Record(L"CSyncListDlg::SetActiveTab " + std::to_wstring(nIndex)); }
void CSyncListDlg::Refresh(const ZornaState& state) { Record(L"CSyncListDlg::Refresh " + std::to_wstring(state.eType)); }

// ---- The message dialog ----
namespace {

std::vector<CMessageDlg*> g_messageDlgs;
HHOOK g_hMessageDlgHook = nullptr;

std::wstring JoinLines(const std::vector<CString>& vecLines)
{
    std::wstring strJoined;
    for (const CString& strLine : vecLines)
        strJoined += (strJoined.empty() ? L"" : L"\n") + std::wstring(strLine);
    return strJoined;
}

void Answer(HWND hDlg, INT_PTR nResult)
{
    if (nResult == IDOK || nResult == IDYES || nResult == IDNO) {
        const int nButton = nResult == IDNO ? CMessageDlg::kSecondButtonId : CMessageDlg::kFirstButtonId;
        ::PostMessageW(hDlg, WM_COMMAND, MAKEWPARAM(nButton, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(hDlg, nButton)));
    } else {
        ::PostMessageW(hDlg, WM_CLOSE, 0, 0);
    }
}

// Sees every message this thread's windows have answered; a watched dialog is recorded and
// answered once its WM_INITDIALOG is done.
LRESULT CALLBACK AfterWindowProc(int nCode, WPARAM wParam, LPARAM lParam)
{
    const auto* pMsg = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (nCode == HC_ACTION && pMsg->message == WM_INITDIALOG) {
        for (CMessageDlg* pDlg : g_messageDlgs) {
            if (pDlg->m_hWnd != pMsg->hwnd)
                continue;
            Record(L"CMessageDlg::DoModal " + std::wstring(pDlg->m_strMessage) + L"|" + pDlg->m_strTitle.GetString() +
                   L"|" + JoinLines(pDlg->m_vecLines) + L"|" + std::to_wstring(pDlg->m_nIconKind) + L"|" +
                   std::to_wstring(pDlg->m_nButtonMode) + L"|" + pDlg->m_strFirstCaption.GetString() + L"|" +
                   pDlg->m_strSecondCaption.GetString());
            Answer(pMsg->hwnd, dialogs::Result(L"CMessageDlg"));
        }
    }
    return ::CallNextHookEx(g_hMessageDlgHook, nCode, wParam, lParam);
}

}  // namespace

void dialogs::WatchMessageDlgs(const std::vector<CMessageDlg*>& vecDialogs)
{
    g_messageDlgs = vecDialogs;
    if (g_messageDlgs.empty() && g_hMessageDlgHook) {
        ::UnhookWindowsHookEx(g_hMessageDlgHook);
        g_hMessageDlgHook = nullptr;
    } else if (!g_messageDlgs.empty() && !g_hMessageDlgHook) {
        g_hMessageDlgHook = ::SetWindowsHookExW(WH_CALLWNDPROCRET, AfterWindowProc, nullptr, ::GetCurrentThreadId());
    }
}
