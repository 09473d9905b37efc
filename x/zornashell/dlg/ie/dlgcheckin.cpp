// The daily check-in window (dlgcheckin.h).
#include "dlg/ie/dlgcheckin.h"

#include "dlg/ie/userinfojson.h"
#include "dlg/ssourl.h"
#include "threadmanage/threadmanage.h"
#include "uitheme/uitheme.h"
#include "zorna/config.h"
#include "zorna/zorna_hlp.h"
#include "zornahelper/zornahelper.h"

namespace {

const wchar_t kDefaultPage[] = L"res\\web\\default\\index.html";
const wchar_t kDownloadedPage[] = L"res\\web\\index.html";
const wchar_t kPeriodSetting[] = L"CheckinPeriod";

// A folder and a relative path, with exactly one backslash between them.
CString JoinPath(CString strFolder, LPCWSTR szRelative)
{
    // An empty folder gets no backslash, so the result stays relative. "C:\App" and "C:\App\" both
    // give "C:\App\res\web\index.html" for the downloaded page.
    if (!strFolder.IsEmpty() && strFolder.Right(1) != L"\\") strFolder += L"\\";
    return strFolder + szRelative;
}

BOOL IsCheckInActive()
{
    return CConfig::Instance().GetInt(L"CheckIn", L"active", 0) != 0;
}

}  // namespace

// What the pool task shares with the window. The window keeps it while a task may run; the task
// reads it only until the window's close path has waited for it.
struct CDlgCheckin::TaskState {
    TaskState() = default;
    // Runs when the last shared_ptr goes: in StopTask, when a later check-in replaces the state,
    // or at once when the event could not be created. In that last case evStop is still null and
    // there is nothing to close.
    ~TaskState()
    {
        if (evStop) ::CloseHandle(evStop);
    }
    TaskState(const TaskState&) = delete;
    TaskState& operator=(const TaskState&) = delete;

    HWND hWnd = nullptr;
    HANDLE evStop = nullptr;  // manual reset; owned
    // Set once and never cleared; the task reads it between its steps, while evStop serves the
    // engine's callback during a request.
    volatile LONG bStopped = FALSE;
    CZornahelper* pGateway = nullptr;
};

CDlgCheckin::CDlgCheckin() : m_pGateway(&CZornahelper::Instance()), m_pPool(&CThreadManage::Instance())
{
    m_crFrame = RGB(255, 255, 255);
    m_crBk = RGB(255, 255, 255);
}

CDlgCheckin::~CDlgCheckin()
{
    // Repeats what OnDestroy did; after that the id is 0 and the state is gone, so this call
    // changes nothing.
    StopTask();
    if (m_hWhiteBrush) ::DeleteObject(m_hWhiteBrush);
}

void CDlgCheckin::SetServices(CZornahelper& gateway, CThreadManage& pool)
{
    m_pGateway = &gateway;
    m_pPool = &pool;
}

const DISPSIMPLE_ENTRY<CDlgCheckin>* CDlgCheckin::GetDispatchMap(int* pnCount)
{
    // The order fixes the DISPIDs: onconfirm is 1, getjmpurl is 4. Each name must be found here by
    // the page's call, compared without case.
    static const DISPSIMPLE_ENTRY<CDlgCheckin> s_map[] = {
        {L"onconfirm", &CDlgCheckin::onconfirm},
        {L"onsetresult", &CDlgCheckin::onsetresult},
        {L"getuserinfo", &CDlgCheckin::getuserinfo},
        {L"getjmpurl", &CDlgCheckin::getjmpurl},
        {nullptr, nullptr},
    };
    // Leaves out the end entry. Invoke checks its range against this count, so a method added to
    // the table needs it raised; with 4, DISPID 5 is refused before the null entry could be
    // called.
    if (pnCount) *pnCount = 4;
    return s_map;
}

CString CDlgCheckin::DefaultPagePath()
{
    return JoinPath(GetBinPath(), kDefaultPage);
}

CString CDlgCheckin::DownloadedPagePath()
{
    return JoinPath(GetConfigPath(), kDownloadedPage);
}

INT_PTR CDlgCheckin::DoModal(HWND hWndParent, LPARAM dwInitParam)
{
    m_nResult = static_cast<int>(baseClass::DoModal(hWndParent, dwInitParam));
    return m_nResult;
}

LRESULT CDlgCheckin::OnInitDialog(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // The fields are reset here and not only in the constructor, so a second DoModal on the same
    // object starts without the previous run's success.
    m_bSucceeded = FALSE;
    m_strCheckinResult.Empty();
    m_strMission.Empty();
    SetFont(CUITheme::Instance().GetFont(0));

    const CString strDefault = DefaultPagePath();
    if (!GetRegString(kPeriodSetting, L"", FALSE).IsEmpty() && IsCheckInActive() &&
        ::GetFileAttributesW(DownloadedPagePath()) != INVALID_FILE_ATTRIBUTES)
        ResizeTo(kPageWidth, kPageHeight);
    if (::GetFileAttributesW(strDefault) != INVALID_FILE_ATTRIBUTES) {
        // InitIECtrl must come before Navigate: it stores the control id by which Navigate finds
        // the browser, and connects the events that tell whether the page may use window.external.
        InitIECtrl(kBrowserId, strDefault, static_cast<IDispatch*>(this));
        Navigate(strDefault, TRUE);
        SetRegString(kPeriodSetting, L"");
        ResizeTo(kPageWidth, kPageHeight);
    } else {
        InitIECtrl(kBrowserId, L"", static_cast<IDispatch*>(this));
        Navigate(L"", TRUE);
        ASSERT(!L"default web disappeard!");
        SetRegString(kPeriodSetting, L"");
    }
    SetWindowText(L"");
    CenterWindow(GetParent());
    bHandled = FALSE;  // the frame's initialisation follows
    return TRUE;
}

// cx and cy are the page's size. The browser moves to the client area's corner, while the window
// keeps its place and grows by the caption: a 340 high page under a 22 pixel caption needs 362.
void CDlgCheckin::ResizeTo(int cx, int cy)
{
    CWindow browser = GetDlgItem(kBrowserId);
    if (browser.IsWindow()) {
        browser.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
        browser.Invalidate();
    }
    SetWindowPos(nullptr, 0, 0, cx, cy + ::GetSystemMetrics(SM_CYCAPTION), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Invalidate();
}

LRESULT CDlgCheckin::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    EndDialog(1);
    return 0;
}

HRESULT CDlgCheckin::onconfirm(UINT, VARIANTARG*, VARIANT*)
{
    CTraceStack trace(__FILE__, __LINE__, L"CDlgCheckin::onconfirm", nullptr, nullptr, TRUE);
    EndDialog(m_bSucceeded ? 1 : 2);
    return m_bSucceeded;
}

HRESULT CDlgCheckin::onsetresult(UINT, VARIANTARG*, VARIANT*)
{
    CTraceStack trace(__FILE__, __LINE__, L"CDlgCheckin::onsetresult", nullptr, nullptr, TRUE);
    // One request at a time: a second one while the first runs would race it for the results.
    if (m_nTaskId && m_pPool->HasTask(m_nTaskId)) {
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"check-in already running, request refused");
        return E_FAIL;
    }
    auto spTask = std::make_shared<TaskState>();
    spTask->hWnd = m_hWnd;
    spTask->pGateway = m_pGateway;
    spTask->evStop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Leaves before any member has changed; the new state is freed on return.
    if (!spTask->evStop) return E_FAIL;
    // The member must own the state before the pool starts, since the pool gets only a raw
    // pointer. Replacing the former state relies on the HasTask check above: no task may still be
    // using it.
    m_spTask = spTask;
    // S_OK to the page means only that the task was handed to the pool; the outcome arrives later
    // through "setcheckin".
    m_nTaskId = m_pPool->RunFunc(&CDlgCheckin::CheckinTask, spTask.get(), &CDlgCheckin::StopCheckinTask, spTask.get());
    return S_OK;
}

HRESULT CDlgCheckin::getuserinfo(UINT, VARIANTARG*, VARIANT* pResult)
{
    SetScriptResult(pResult, MakeUserInfoJson(*m_pGateway));
    return S_OK;
}

HRESULT CDlgCheckin::getjmpurl(UINT cArgs, VARIANTARG* pArgs, VARIANT* pResult)
{
    // Without an argument the page's result is left untouched.
    if (cArgs < 1) return S_OK;
    // The signed link goes over https: it carries the session token.
    SetScriptResult(pResult, MakeSsoActionUrl(GetScriptArg(cArgs, pArgs, 0), *m_pGateway));
    return S_OK;
}

void CDlgCheckin::OnNewWindow3(IDispatch**, VARIANT_BOOL* pbCancel, DWORD, BSTR, BSTR bstrUrl)
{
    OpenWebAddress(bstrUrl);
    // Cancelling keeps the browser from also opening a window of its own.
    if (pbCancel) *pbCancel = VARIANT_TRUE;
}

// Runs on a pool thread, so it touches no member of the dialog, only the shared state. It makes
// two requests in turn, check-in and then missions, and looks at bStopped after each so that a
// closing window gets no further posts.
void CDlgCheckin::CheckinTask(LPVOID pParam)
{
    TaskState* pTask = static_cast<TaskState*>(pParam);
    CString strIncrease, strRewardSize, strError;
    const HRESULT hr = pTask->pGateway->CheckIn(strIncrease, strRewardSize, strError, &CheckinCancelCallback, pTask);
    if (pTask->bStopped) return;
    BOOL bSucceeded = FALSE;
    CString strResult;
    // Any code other than S_OK counts as failure, even a success code such as S_FALSE. The page
    // then gets the fixed word "error", whereas a refusal by the service passes its own text on.
    if (hr != S_OK) {
        strResult = L"error";
    } else if (strError.IsEmpty()) {
        // An increase of "5" and a size of "100" reach the page as "5:100".
        strResult.Format(L"%s:%s", (LPCWSTR)strIncrease, (LPCWSTR)strRewardSize);
        bSucceeded = TRUE;
    } else {
        strResult = strError;
    }
    CString* pText = new CString(strResult);
    // A successful post hands the text to the window, which frees it in the handler or in
    // OnDestroy; after a failed post it is still ours to delete.
    if (!::PostMessageW(pTask->hWnd, WM_SETCHECKINRESULT, bSucceeded, reinterpret_cast<LPARAM>(pText))) delete pText;

    if (pTask->bStopped) return;
    CString strMission;
    // A failed mission query is silent: "setmission" is not called, and the check-in result
    // already posted stands.
    if (pTask->pGateway->QueryMission(strMission, &CheckinCancelCallback, pTask) != S_OK || pTask->bStopped) return;
    pText = new CString(strMission);
    if (!::PostMessageW(pTask->hWnd, WM_SETMISSION, 0, reinterpret_cast<LPARAM>(pText))) delete pText;
}

// The flag is set before the event. A request aborted through the event therefore returns to a
// task that already sees bStopped, and no "error" is posted for it.
void CDlgCheckin::StopCheckinTask(LPVOID pParam)
{
    TaskState* pTask = static_cast<TaskState*>(pParam);
    ::InterlockedExchange(&pTask->bStopped, TRUE);
    ::SetEvent(pTask->evStop);
}

HRESULT CALLBACK CDlgCheckin::CheckinCancelCallback(LPVOID pContext, double, double, LONGLONG, LONGLONG, LONGLONG)
{
    TaskState* pTask = static_cast<TaskState*>(pContext);
    // A wait of zero only polls. The event is manual reset, so once set it answers E_FAIL to every
    // later poll too.
    return ::WaitForSingleObject(pTask->evStop, 0) == WAIT_OBJECT_0 ? E_FAIL : S_OK;
}

LRESULT CDlgCheckin::OnSetCheckinResult(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // Takes over the text the task allocated and frees it on every way out.
    std::unique_ptr<CString> spText(reinterpret_cast<CString*>(lParam));
    if (!spText) return 0;
    // Success is only ever set here, so a later failed request in the same run does not take it
    // back and "onconfirm" still ends with 1.
    if (wParam) m_bSucceeded = TRUE;
    m_strCheckinResult = *spText;
    LogWrite(LOG_LEVEL_INFO, __FILE__, __LINE__, m_strCheckinResult);
    CallJScript(L"setcheckin", {m_strCheckinResult}, nullptr);
    return 0;
}

LRESULT CDlgCheckin::OnSetMission(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    std::unique_ptr<CString> spText(reinterpret_cast<CString*>(lParam));
    if (!spText) return 0;
    m_strMission = *spText;
    LogWrite(LOG_LEVEL_INFO, __FILE__, __LINE__, m_strMission);
    CallJScript(L"setmission", {m_strMission}, nullptr);
    return 0;
}

void CDlgCheckin::StopTask()
{
    // The task must be ended before the state is released below, because it works on a raw pointer
    // to it.
    if (m_nTaskId) m_pPool->TerminateTask(m_nTaskId);
    m_nTaskId = 0;
    m_spTask.reset();
}

LRESULT CDlgCheckin::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // Stopping comes before emptying the queue; otherwise the task could post another text after
    // the loop, and nobody would free it.
    StopTask();
    // Results the task posted before it was stopped: their texts are ours to free.
    MSG msg;
    // The range covers exactly the two neighbouring messages, WM_USER + 1 and + 2. A message
    // number placed between or inside it would have its lParam deleted as a CString.
    while (::PeekMessageW(&msg, m_hWnd, WM_SETCHECKINRESULT, WM_SETMISSION, PM_REMOVE))
        delete reinterpret_cast<CString*>(msg.lParam);
    // The child browser still exists during WM_DESTROY, so its events can be disconnected here.
    UnInitIECtrl();
    bHandled = FALSE;
    return 0;
}

LRESULT CDlgCheckin::OnCtlColor(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // Created at the first request and kept, since the system goes on using the returned brush;
    // the destructor deletes it.
    if (!m_hWhiteBrush) m_hWhiteBrush = ::CreateSolidBrush(RGB(255, 255, 255));
    ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
    return reinterpret_cast<LRESULT>(m_hWhiteBrush);
}
