// The update balloon (updateballoon.h).
#include "dlg/ie/updateballoon.h"

#include "dlg/ie/webballoonlayout.h"
#include "threadmanage/exitwait.h"
#include "zorna/zorna_hlp.h"
#include "zornahelper/zornahelper.h"

#include <memory>
#include <string>

namespace {

// Runs the update balloon: it shows the page, takes the page's commands through ClickNotify and
// has the engine download on a worker thread. That worker calls DownloadUpdate, whose progress
// callback posts page calls to the window; when the download ends, unless stopped, it posts the
// result, and OnDownloadEnded joins it and tells the page. m_hStop is the signal from the window's
// thread to the worker, and m_hDownLoad marks a download as running until JoinWorker clears it.
// The finish timer or the page's "updatefin" leads to FinishUpdate and the end of the window.
CString LoadText(UINT nId)
{
    CString strText;
    if (!strText.LoadString(nId)) strText = L"ネットワークエラー";
    return strText;
}

}  // namespace

CUpdateBalloon::CUpdateBalloon() : m_pGateway(&CZornahelper::Instance()), m_nPageTimeout(kWebBalloonPageTimeout)
{
}

CUpdateBalloon::~CUpdateBalloon()
{
    if (IsWindow()) Close();
    // m_hStop is closed last, since the worker and its callback poll it until they end.
    JoinWorker();
    if (m_hStop) ::CloseHandle(m_hStop);
}

const DISPSIMPLE_ENTRY<CUpdateBalloon>* CUpdateBalloon::GetDispatchMap(int* pnCount)
{
    static const DISPSIMPLE_ENTRY<CUpdateBalloon> s_map[] = {
        {L"ClickNotify", &CUpdateBalloon::ClickNotify},
        {nullptr, nullptr},
    };
    if (pnCount) *pnCount = 1;
    return s_map;
}

HWND CUpdateBalloon::Create(HWND hParent, LPCWSTR szUrl)
{
    // Kept before the window is made: OnInitDialog runs inside the creation and navigates to it.
    m_strUrl = szUrl ? szUrl : L"";
    return baseClass::Create(hParent);
}

LRESULT CUpdateBalloon::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    InitIECtrl(kBrowserId, nullptr, static_cast<IDispatch*>(this));
    ResizeWebBalloon(m_hWnd, kBrowserId, 1, 1);
    Navigate(m_strUrl, TRUE);
    PlaceWebBalloonAtCorner(m_hWnd, 500);  // out of sight until the page gives its size
    SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ShowWindow(SW_SHOW);
    SetTimer(kPageTimer, m_nPageTimeout);
    return TRUE;
}

HRESULT CUpdateBalloon::ClickNotify(UINT cArgs, VARIANTARG* pArgs, VARIANT*)
{
    return HandleClickNotify(cArgs, pArgs, [this](const CString& strType, const CString& strContent) {
        HRESULT hr = S_OK;
        // Posted rather than closed directly: the page's script call is still on the stack here,
        // and Close takes the browser down.
        if (strType == L"windowclose" || strType == L"commandcancel") {
            PostMessage(WM_CLOSE);
        } else if (strType == L"commandok") {
            StartDownload();
        } else if (strType == L"updatefin") {
            // Without this a pending finish timer could run FinishUpdate a second time before the
            // posted WM_CLOSE is handled.
            KillTimer(kFinishTimer);
            m_pGateway->FinishUpdate();
            PostMessage(WM_CLOSE);
        } else if (strType == L"gotourl") {
            OpenWebAddress(strContent);
        } else if (strType == L"adjustcontainer") {
            hr = AdjustWebBalloonContainer(m_hWnd, kBrowserId, strContent);
            // A failed size leaves the page timer running, so the balloon still closes if no good
            // size follows.
            if (SUCCEEDED(hr)) KillTimer(kPageTimer);
        } else {
            hr = E_NOTIMPL;
        }
        return hr;
    });
}

void CUpdateBalloon::StartDownload()
{
    if (m_hDownLoad) return;  // one download at a time
    // Manual reset, as both the callback and the end of DownloadThread must see the same stop. The
    // event is kept for later downloads and therefore reset before each.
    if (!m_hStop) m_hStop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_hStop) return;
    ::ResetEvent(m_hStop);
    m_hDownLoad = ::CreateThread(nullptr, 0, &DownloadThread, this, CREATE_SUSPENDED, nullptr);
    ASSERT(m_hDownLoad);
    if (m_hDownLoad) ::ResumeThread(m_hDownLoad);
}

DWORD WINAPI CUpdateBalloon::DownloadThread(LPVOID pParam)
{
    CUpdateBalloon* pThis = static_cast<CUpdateBalloon*>(pParam);
    const HRESULT hr = pThis->m_pGateway->DownloadUpdate(&ProgressCallback, pThis);
    // Stopped: the closing window waits for this thread and does the rest.
    if (::WaitForSingleObject(pThis->m_hStop, 0) != WAIT_OBJECT_0)
        ::PostMessageW(pThis->m_hWnd, WM_DOWNLOADENDED, static_cast<WPARAM>(hr), 0);
    return 0;
}

HRESULT CALLBACK CUpdateBalloon::ProgressCallback(LPVOID pContext, double dValue1, double dValue2, LONGLONG, LONGLONG,
                                                  LONGLONG)
{
    CUpdateBalloon* pThis = static_cast<CUpdateBalloon*>(pContext);
    if (::WaitForSingleObject(pThis->m_hStop, 0) == WAIT_OBJECT_0) return E_FAIL;
    // The numbers cut toward zero: the second one first.
    const CString strDone = std::to_wstring(static_cast<long long>(dValue2)).c_str();
    const CString strTotal = std::to_wstring(static_cast<long long>(dValue1)).c_str();
    // With dValue1 200.0 and dValue2 57.9 the page gets "57" and "200".
    pThis->PostPageCall(L"showSetupProgress", {strDone, strTotal});
    return S_OK;
}

void CUpdateBalloon::PostPageCall(LPCWSTR szFunction, std::vector<CString> vecArgs)
{
    // The message owns the copy: OnCallPage frees it, or Close when it is still queued. If the
    // post fails nobody else will, so it is deleted here.
    PageCall* pCall = new PageCall{szFunction, std::move(vecArgs)};
    if (!::PostMessageW(m_hWnd, WM_CALLPAGE, 0, reinterpret_cast<LPARAM>(pCall))) delete pCall;
}

LRESULT CUpdateBalloon::OnCallPage(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    std::unique_ptr<PageCall> spCall(reinterpret_cast<PageCall*>(lParam));
    if (spCall) CallJScript(spCall->strFunction, spCall->vecArgs, nullptr);
    return 0;
}

LRESULT CUpdateBalloon::OnDownloadEnded(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // The worker posted this message as its last step, so the wait is short; clearing m_hDownLoad
    // lets a later "commandok" start again.
    JoinWorker();
    // Progress the worker posted before it ended is shown first.
    MSG msg;
    BOOL bHandled = TRUE;
    while (::PeekMessageW(&msg, m_hWnd, WM_CALLPAGE, WM_CALLPAGE, PM_REMOVE)) OnCallPage(0, 0, msg.lParam, bHandled);
    const HRESULT hr = static_cast<HRESULT>(wParam);
    // After a failure the window stays open and no finish timer starts; kUpdateNotNeeded does not
    // even reach the page.
    if (FAILED(hr)) {
        if (hr == kUpdateNotNeeded) {
            LogWrite(LOG_LEVEL_INFO, __FILE__, __LINE__, L"else");
        } else {
            LogWrite(LOG_LEVEL_INFO, __FILE__, __LINE__, L"netError");
            CallJScript(L"showError", {LoadText(kNetworkErrorText)}, nullptr);
        }
        return 0;
    }
    LogWrite(LOG_LEVEL_INFO, __FILE__, __LINE__, L"showSetupProgress");
    // The last progress report may have stopped short of the total, so the page is taken to the
    // full mark first.
    CallJScript(L"showSetupProgress", {L"100", L"100"}, nullptr);
    LogWrite(LOG_LEVEL_INFO, __FILE__, __LINE__, L"complete");
    CallJScript(L"complete", {}, nullptr);
    SetTimer(kFinishTimer, m_nFinishDelay);
    return 0;
}

LRESULT CUpdateBalloon::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (wParam == kPageTimer) {
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"the update page gave no size: closed");
        Close();
        return 0;
    }
    if (wParam != kFinishTimer) {
        bHandled = FALSE;
        return 0;
    }
    // A window timer repeats, and FinishUpdate must run once for it.
    KillTimer(kFinishTimer);
    m_pGateway->FinishUpdate();
    Close();
    return 0;
}

void CUpdateBalloon::OnNavigateError(IDispatch*, VARIANT*, VARIANT*, VARIANT*, VARIANT_BOOL*)
{
    CTraceStack trace(__FILE__, __LINE__, L"CWebBalloonDlg::OnNavigateError()", nullptr, nullptr, TRUE);
    // Closed once the browser's event has returned: the window is not destroyed under it.
    PostMessage(WM_CLOSE);
}

LRESULT CUpdateBalloon::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    Close();
    return 0;
}

void CUpdateBalloon::JoinWorker()
{
    if (!m_hDownLoad) return;
    // The worker never waits for this thread, so this wait ends once the engine has returned; at
    // the program's exit it is bounded, and a download still inside the engine is left.
    exitwait::WaitThread(m_hDownLoad, INFINITE, L"the update download");
    ::CloseHandle(m_hDownLoad);
    m_hDownLoad = nullptr;
}

void CUpdateBalloon::Close()
{
    // Set before the join: the callback then answers E_FAIL at its next report, where JoinWorker
    // would otherwise wait for the whole download.
    if (m_hDownLoad && m_hStop) ::SetEvent(m_hStop);
    // Joined before the queue is emptied below, so that the worker does not add a PageCall after
    // the last PeekMessageW.
    JoinWorker();
    if (!IsWindow()) return;
    KillTimer(kFinishTimer);
    KillTimer(kPageTimer);
    UnInitIECtrl();
    // What the worker posted and nobody will show: the calls are ours to free.
    MSG msg;
    while (::PeekMessageW(&msg, m_hWnd, WM_CALLPAGE, WM_CALLPAGE, PM_REMOVE))
        delete reinterpret_cast<PageCall*>(msg.lParam);
    ::PeekMessageW(&msg, m_hWnd, WM_DOWNLOADENDED, WM_DOWNLOADENDED, PM_REMOVE);
    DestroyWindow();
}
