/*
 * Lets the engine drive the main window: a call either runs the window's method directly on the
 * caller's thread, posts a message and returns at once, or sends one and waits for the answer.
 * Init brings up the thread pool, the engine helper, the main window and the login in that order;
 * ExitApp hands the shutdown to the main thread, whatever thread asks. Texts that go with a posted
 * message are also kept in members, written under the object's lock. The object has to be created
 * on the thread that pumps messages, because its hidden exit window belongs to that thread.
 */
#include "shellapp.h"

#include "balloon/recentsyncrecords.h"
#include "commandlineoption.h"
#include "configsetup.h"
#include "errorcheck/errorcheck.h"
#include "threadmanage/exitwait.h"
#include "threadmanage/threadmanage.h"
#include "zorna/config.h"
#include "zornahelper/zornahelper.h"
#include "zornashell_hlp.h"

#include <new>
#include <vector>

namespace {

constexpr int kPoolThreads = 2;

// ExitApp has run (or been asked for) in this process.
volatile LONG g_lExitAppRan = 0;

// Null arguments are printed as "(null)". sz2 is passed even when the format holds a single %s;
// the surplus argument is then ignored.
CString Formatted(LPCWSTR szFormat, LPCWSTR sz1, LPCWSTR sz2 = nullptr)
{
    CString strText;
    strText.Format(szFormat, sz1 ? sz1 : L"(null)", sz2 ? sz2 : L"(null)");
    return strText;
}

// 1 means posted and 0 not posted. Neither is a failure code, so a caller that tests FAILED reacts
// only to the E_FAIL of a missing window.
HRESULT PostingResult(BOOL bPosted)
{
    return bPosted ? 1 : 0;
}

}  // namespace

// Calls _DoExit and not ExitApp: the flag g_lExitAppRan was set before the request was posted, so
// ExitApp would return without doing anything.
LRESULT CExitRequestWnd::OnExitRequest(UINT, WPARAM, LPARAM, BOOL&)
{
    m_app._DoExit();
    return 0;
}

// The exit window is message-only and receives its messages on the thread that runs this
// constructor, which is why ExitApp can use it to reach the main thread.
CShellApp::CShellApp() : m_dwMainThreadId(::GetCurrentThreadId()), m_exitWnd(*this)
{
    CTraceStack trace(__FILE__, __LINE__, L"CShellApp::CShellApp()", nullptr, nullptr, TRUE);
    m_exitWnd.Create(HWND_MESSAGE);
}

// A window can be destroyed only by the thread that created it, so the last reference has to be
// released on the constructing thread.
CShellApp::~CShellApp()
{
    CTraceStack trace(__FILE__, __LINE__, L"CShellApp::~CShellApp()", nullptr, nullptr, TRUE);
    if (m_exitWnd.IsWindow())
        m_exitWnd.DestroyWindow();
}

// A new CComObject starts with a reference count of zero; the AddRef here is the caller's
// reference, which the caller must release. On failure *ppShellApp stays null.
HRESULT CShellApp::CreateInstance(IShellApp** ppShellApp)
{
    HRESULT hr = E_FAIL;
    CComObject<CShellApp>* pShellApp = nullptr;
    *ppShellApp = nullptr;
    CComObject<CShellApp>::CreateInstance(&pShellApp);
    ERROR_CHECK_BOOLEX(pShellApp, E_FAIL);
    pShellApp->AddRef();
    *ppShellApp = pShellApp;
    hr = S_OK;
Exit0:
    return hr;
}

// Each step relies on the one before it: the helper needs this object to call back, and the login
// starts only once the helper knows the window. A failing step ends the sequence without undoing
// the earlier ones, so a shutdown is still needed after a failure.
HRESULT CShellApp::Init()
{
    HRESULT hr = E_FAIL;
    CTraceStack trace(__FILE__, __LINE__, L"CShellApp::Init()", &hr, nullptr, TRUE);
    m_dwMainThreadId = ::GetCurrentThreadId();
    CThreadManage::Instance().Init(kPoolThreads);
    hr = CZornahelper::Instance().Init(this);
    ERROR_CHECK_COM(hr);
    if (g_CmdLineOption.HasOption(L"-silent", TRUE))
        m_MainDlg.SetSilent();
    // The silent flag is set before this, so the window is already created with it. The call's own
    // result is not used; the window handle tells whether it worked.
    m_MainDlg.CreateMainWindow(this);
    ERROR_CHECK_BOOLEX(m_MainDlg.m_hWnd, E_FAIL);
    CZornahelper::Instance().SetMainWnd(m_MainDlg.m_hWnd);
    hr = CZornahelper::Instance().StartTryLogin();
    ERROR_CHECK_COM(hr);
Exit0:
    return hr;
}

// Must run on the main thread, since it destroys the main window. The result is that of the
// engine's UnInit; what the window steps return is not looked at.
HRESULT CShellApp::_DoExit()
{
    // Two stages of at most kExitWaitMs each: the program's own threads (the pool's jobs and the
    // windows' workers, waited for together), then the engine's calls and threads (the gateway).
    // What has not ended by then is left and logged, and the entry point ends the process.
    exitwait::BeginStage(kExitWaitMs);
    CThreadManage::Instance().TerminateAll(exitwait::Bound(INFINITE));
    m_MainDlg.CloseAllWindows();
    m_MainDlg.PrepareExit();
    m_MainDlg.UnInit();
    exitwait::BeginStage(kExitWaitMs);
    HRESULT hr = CZornahelper::Instance().UnInit();
    exitwait::EndStages();
    // Comes last, after the engine has been shut down, so that the window handle the helper was
    // given in Init is not destroyed before UnInit has returned.
    m_MainDlg.DestroyMainWindow();
    return hr;
}

// May be called from any thread and more than once: the first call wins, and later ones return
// S_OK at once without waiting for the shutdown to finish.
STDMETHODIMP CShellApp::ExitApp()
{
    HRESULT hr = S_OK;
    CTraceStack trace(__FILE__, __LINE__, L"CShellApp::ExitApp()", &hr, nullptr, TRUE);
    if (::InterlockedExchange(&g_lExitAppRan, 1) != 0)
        return S_OK;
    if (::GetCurrentThreadId() != m_dwMainThreadId) {
        // An engine thread: the shutdown destroys the main window (which only its own thread
        // can) and waits for the engine's threads (maybe this one). The main thread does it.
        if (!m_exitWnd.PostMessage(CExitRequestWnd::WM_EXITREQUEST))
            LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: m_exitWnd.PostMessage(WM_EXITREQUEST)");
        // S_OK says here that the request was handed over, not that the shutdown is done.
        return S_OK;
    }
    // Inside a message that an engine thread sent, that thread waits for this one; the shutdown
    // waits for the engine's threads. Answer the sender first.
    if (::InSendMessage())
        ::ReplyMessage(static_cast<LRESULT>(E_ABORT));
    hr = _DoExit();
    return hr;
}

// The caller passes its own file and line, so the warning in the log points at the check that
// failed and not at this helper.
BOOL CShellApp::_HasWindow(const char* szFile, int nLine)
{
    if (m_MainDlg.IsWindow())
        return TRUE;
    LogWrite(LOG_LEVEL_WARNING, szFile, nLine, L"ERROR_CHECK_BOOLEX:m_MainDlg.IsWindow()");
    return FALSE;
}

// Does not wait for the message to be handled: 1 when it was queued, 0 when it was not, E_FAIL
// without a window.
HRESULT CShellApp::_Post(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (!_HasWindow(__FILE__, __LINE__))
        return E_FAIL;
    return PostingResult(m_MainDlg.PostMessage(uMsg, wParam, lParam));
}

// The member keeps the latest text only, and a second call may replace it before the first message
// is handled, so the message carries the text as well. The lock covers just the assignment and is
// released before posting. A null text is stored as an empty one, and the member changes even when
// there is no window.
HRESULT CShellApp::_PostText(CString& strMember, UINT uMsg, LPCWSTR szText)
{
    Lock();
    strMember = szText ? szText : L"";
    Unlock();
    if (!_HasWindow(__FILE__, __LINE__))
        return E_FAIL;
    return PostingResult(PostOwnedText(m_MainDlg.m_hWnd, uMsg, 0, szText));
}

// Blocks until the main window's thread has handled the message, and takes the window's answer as
// the HRESULT. bLogNegative only decides whether a failure goes through the error check; the
// answer returned is the same either way.
HRESULT CShellApp::_Send(UINT uMsg, WPARAM wParam, LPARAM lParam, bool bLogNegative)
{
    HRESULT hr = E_FAIL;
    if (!_HasWindow(__FILE__, __LINE__))
        return E_FAIL;
    hr = static_cast<HRESULT>(m_MainDlg.SendMessage(uMsg, wParam, lParam));
    if (bLogNegative)
        ERROR_CHECK_COM(hr);
Exit0:
    return hr;
}

// Without a window this still returns S_OK, and *nWaitResult keeps the value the caller gave it.
STDMETHODIMP CShellApp::ShowBalloon(int eBalloonStype, LPCWSTR szTile, LPCWSTR szMessage, LPCWSTR szExtraParams,
                                    DWORD dwShowingTime, int* nWaitResult, LPVOID)
{
    if (!m_MainDlg.IsWindow()) {
        ASSERT(m_MainDlg.IsWindow());
        return S_OK;
    }
    return m_MainDlg.ShowBalloon(eBalloonStype, szTile, szMessage, szExtraParams, dwShowingTime, nWaitResult);
}

// Packs the three values into one text separated by "|": "7", "s1" and "ann" become "7|s1|ann". A
// null value becomes an empty part, so the number of separators stays the same. The trace line
// names the file id and the user but leaves out the session.
STDMETHODIMP CShellApp::OpenShareSettingDlg(LPCWSTR szFileId, LPCWSTR szSession, LPCWSTR szUserName)
{
    HRESULT hr = S_OK;
    CTraceStack trace(__FILE__, __LINE__, L"CShellApp::OpenShareSettingDlg()", &hr,
                      Formatted(L"szFileId = %s, szUserName = %s", szFileId, szUserName), TRUE);
    std::vector<CString> vecParts = {szFileId, szSession, szUserName};
    CString strShareInfo = JoinString(vecParts, L"|");
    Lock();
    m_strShareInfo = strShareInfo;
    Unlock();
    PostOwnedText(m_MainDlg.m_hWnd, WM_MAIN_SHARE, 0, strShareInfo);
    return hr;
}

STDMETHODIMP CShellApp::OpenPublinkDlg(LPCWSTR szPath, int)
{
    HRESULT hr = S_OK;
    CTraceStack trace(__FILE__, __LINE__, L"CShellApp::OpenPublinkDlg()", &hr, nullptr, TRUE);
    hr = _PostText(m_strPublinkPath, WM_MAIN_PUBLINK, szPath);
    return hr;
}

STDMETHODIMP CShellApp::DoCmdLineOption(LPCWSTR szCmdLine)
{
    HRESULT hr = S_OK;
    CTraceStack trace(__FILE__, __LINE__, L"CShellApp::DoCmdLineOption()", &hr,
                      Formatted(L"szCmdLine = %s", szCmdLine), TRUE);
    hr = m_MainDlg.DoCmdLineOption(szCmdLine);
    return hr;
}

// The trace gets the address only in the form UrlForLog returns. Without a window the result is
// E_FAIL and *pResult is not touched.
STDMETHODIMP CShellApp::ShowWebDialog(LPCWSTR szUrl, const LoginRequest* pRequest, LoginResult* pResult)
{
    HRESULT hr = E_FAIL;
    CTraceStack trace(__FILE__, __LINE__, L"CShellApp::ShowWebDialog()", &hr,
                      Formatted(L"szUrl = %s", UrlForLog(szUrl)), TRUE);
    if (!m_MainDlg.IsWindow()) {
        ASSERT(m_MainDlg.IsWindow());
        return hr;
    }
    hr = m_MainDlg.ShowWebDialog(szUrl, pRequest, pResult);
    return hr;
}

STDMETHODIMP CShellApp::ColseWebDialog()
{
    HRESULT hr = E_FAIL;
    CTraceStack trace(__FILE__, __LINE__, L"CShellApp::ColseWebDialog()", &hr, nullptr, TRUE);
    if (!m_MainDlg.IsWindow()) {
        ASSERT(m_MainDlg.IsWindow());
        return hr;
    }
    m_MainDlg.CloseWebDialog();
    hr = S_OK;
    return hr;
}

STDMETHODIMP CShellApp::ReStartTimer30min()
{
    HRESULT hr = E_FAIL;
    CTraceStack trace(__FILE__, __LINE__, L"CShellApp::ReStartTimer30min()", &hr, nullptr, TRUE);
    if (_HasWindow(__FILE__, __LINE__))
        hr = m_MainDlg.ReStartTimer30min();
    return hr;
}

STDMETHODIMP CShellApp::SetTrayIconValue(int nCommandId)
{
    if (!_HasWindow(__FILE__, __LINE__))
        return E_FAIL;
    m_MainDlg.SetTrayDefaultItem(nCommandId);
    return S_OK;
}

STDMETHODIMP CShellApp::CheckMainWnd(LPVOID)
{
    return _HasWindow(__FILE__, __LINE__) ? S_OK : E_FAIL;
}

STDMETHODIMP CShellApp::EnablePauseMenu(BOOL bEnable)
{
    m_MainDlg.EnablePauseMenu(bEnable);
    return S_OK;
}

// Reports S_OK even when there is no window and nothing was posted.
STDMETHODIMP CShellApp::PostMainWndNotify()
{
    if (_HasWindow(__FILE__, __LINE__))
        m_MainDlg.PostMessage(WM_MAINWND_NOTIFY);
    return S_OK;
}

STDMETHODIMP CShellApp::ShowBindEmailDlg()
{
    return _Send(WM_MAIN_BINDEMAIL, 0, 0, false);
}

STDMETHODIMP CShellApp::ShowAccountSetting()
{
    return _Send(WM_MAIN_ACCOUNTSETUP, 0, 0, false);
}

// The leading :: selects the free function of the same name; without it the method would call
// itself without end.
STDMETHODIMP CShellApp::OpenPath(LPCWSTR szPath)
{
    ::OpenPath(szPath);
    return S_OK;
}

// Calls the message handler as a plain function, so it runs on the caller's thread and not through
// the message queue. The zero arguments and bHandled only fill the handler's signature. The action
// is reported whatever the handler returned.
STDMETHODIMP CShellApp::ForceShutDownAfterSync()
{
    HRESULT hr = E_FAIL;
    CTraceStack trace(__FILE__, __LINE__, L"CShellApp::ForceShutDownAfterSync()", &hr, nullptr, TRUE);
    BOOL bHandled = TRUE;
    hr = static_cast<HRESULT>(m_MainDlg.OnAutoShutdown(0, 0, nullptr, bHandled));
    CZornahelper::Instance().ReportAction(L"syncedshutdown");
    return hr;
}

STDMETHODIMP CShellApp::CancelShutDown()
{
    HRESULT hr = E_FAIL;
    CTraceStack trace(__FILE__, __LINE__, L"CShellApp::CancelShutDown()", &hr, nullptr, TRUE);
    BOOL bHandled = TRUE;
    hr = static_cast<HRESULT>(m_MainDlg.CancelShutDown(0, 0, nullptr, bHandled));
    return hr;
}

STDMETHODIMP CShellApp::GetShutDownAfterSync(int* pbShutDown)
{
    m_MainDlg.GetShutDownAfterSync(pbShutDown);
    return S_OK;
}

STDMETHODIMP CShellApp::OpenHistoryVersDlg(LPCWSTR szHistoryInfo)
{
    return _PostText(m_strHistoryInfo, WM_MAIN_HISTORY, szHistoryInfo);
}

// Posts what a menu choice would send: the command id in the low word and 0 in the high word. The
// 1 or 0 of _Post is folded into S_OK, leaving E_FAIL for a missing window.
STDMETHODIMP CShellApp::RestartSync()
{
    HRESULT hr = _Post(WM_COMMAND, MAKEWPARAM(kCmdResume, 0), 0);
    return FAILED(hr) ? hr : S_OK;
}

STDMETHODIMP CShellApp::CloseAllWindows()
{
    m_MainDlg.CloseAllWindows();
    return S_OK;
}

STDMETHODIMP CShellApp::StartUserServices()
{
    m_MainDlg.StartUserServices();
    return S_OK;
}

// A setting that is absent counts as 1, so auto-run is set up by default. A value of 0 merely
// skips the step; no existing entry is removed here.
STDMETHODIMP CShellApp::ApplyRunWithSys()
{
    if (CConfig::Instance().GetInt(L"VeltaShell", L"RunWithSys", 1) != 0)
        SetAutoRun();
    return S_OK;
}

STDMETHODIMP CShellApp::ShowCompressedFixDlg(LPCWSTR szMapFile)
{
    return _PostText(m_strCompressedFixInfo, WM_MAIN_COMPRESSEDFIX, szMapFile);
}

STDMETHODIMP CShellApp::ShowClearCacheDlg(LPCWSTR szCacheInfo)
{
    return _PostText(m_strCacheInfo, WM_MAIN_CLEARCACHE, szCacheInfo);
}

STDMETHODIMP CShellApp::ShowCacheRemindDlg(int nValue)
{
    return _Send(WM_MAIN_CACHEFULL, 0, static_cast<LPARAM>(nValue), true);
}

STDMETHODIMP CShellApp::ShowOptionDlg(int nPage)
{
    // On this stack until the send returns, and known to the main window as this process's.
    std::vector<int> vecPages(1, nPage);
    // Declared after vecPages and therefore destroyed before it, so it never outlives the vector
    // it refers to. The message has to be sent, not posted, for the same reason: the handler reads
    // this stack frame.
    CSentPointer sent(&vecPages);
    return _Send(WM_MAIN_OPTIONS, 0, reinterpret_cast<LPARAM>(&vecPages), true);
}

// Shares m_strCacheInfo with ShowClearCacheDlg, so the member holds whichever text came last; the
// message number tells the two requests apart.
STDMETHODIMP CShellApp::ShowRebindPathDlg(LPCWSTR szPath)
{
    return _PostText(m_strCacheInfo, WM_MAIN_REBINDPATH, szPath);
}

// Runs directly on the caller's thread. Without a window *pResult is left as it was.
STDMETHODIMP CShellApp::ShowLoginWizard(const LoginRequest* pRequest, LoginResult* pResult)
{
    if (!m_MainDlg.IsWindow()) {
        ASSERT(m_MainDlg.IsWindow());
        return E_FAIL;
    }
    return m_MainDlg.RunLoginWizard(pRequest, pResult);
}

STDMETHODIMP CShellApp::ShowSelectiveDlg()
{
    return _Post(WM_MAIN_SELECTIVE, 0, 0);
}

void CShellApp::Reserved1()
{
}

HRESULT CShellApp::DisablePauseButton()
{
    return m_MainDlg.DisablePauseButton();
}

HRESULT CShellApp::EnablePauseButton()
{
    return m_MainDlg.EnablePauseButton();
}

STDMETHODIMP CShellApp::ShowFirstGuide(int nGuide)
{
    HRESULT hr = _Post(WM_MAIN_SHOWFIRSTGUIDE, static_cast<WPARAM>(nGuide), 0);
    return FAILED(hr) ? hr : S_OK;
}

STDMETHODIMP CShellApp::RefreshHistoryRecords(int nValue)
{
    HRESULT hr = E_FAIL;
    if (!_HasWindow(__FILE__, __LINE__))
        return hr;
    hr = m_MainDlg.RefreshHistoryRecords(nValue);
    ERROR_CHECK_COM(hr);
Exit0:
    return hr;
}

// Goes straight to the shared record list, so it works without a main window.
STDMETHODIMP CShellApp::AddRecentRecord(const RecentSyncRecord* pRecord)
{
    return CRecentSyncRecords::Instance().AddRecentRecord(pRecord);
}

STDMETHODIMP CShellApp::SetExplorerInfo(ExplorerInfo info)
{
    HRESULT hr = E_FAIL;
    if (!_HasWindow(__FILE__, __LINE__))
        return hr;
    hr = m_MainDlg.SetExplorerInfo(info);
    ERROR_CHECK_COM(hr);
Exit0:
    return hr;
}

STDMETHODIMP CShellApp::OpenRecycleBin()
{
    return _Post(WM_COMMAND, MAKEWPARAM(kCmdRecycleBin, 0), 0);
}

STDMETHODIMP CShellApp::ShowChooseDlg()
{
    return _Post(WM_COMMAND, MAKEWPARAM(kCmdChooseDlg, 0), 0);
}

// _PostText tests the window too, but only after storing the text; testing first leaves
// m_strKeepSharedPath unchanged when there is no window.
STDMETHODIMP CShellApp::AskKeepSharedFiles(LPCWSTR szPath)
{
    if (!_HasWindow(__FILE__, __LINE__))
        return E_FAIL;
    return _PostText(m_strKeepSharedPath, WM_MAIN_ASKENGINE, szPath);
}

STDMETHODIMP CShellApp::ShowMessageDlg(LPCWSTR szTitle, LPCWSTR szText, LPCWSTR szButtons, int nIconType,
                                       int nButtonMode)
{
    if (!_HasWindow(__FILE__, __LINE__))
        return E_FAIL;
    return m_MainDlg.ShowMessageDlg(szTitle, szText, szButtons, nIconType, nButtonMode);
}

STDMETHODIMP CShellApp::SetTrayIconFlag(BOOL bEnableMenu)
{
    m_MainDlg.EnableMenu(bEnableMenu);
    return S_OK;
}

STDMETHODIMP CShellApp::Reserved2()
{
    return S_OK;
}
