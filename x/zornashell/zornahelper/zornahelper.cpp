#include "zornahelper/zornahelper.h"

#include "common/filehlper.h"
#include "errorcheck/errorcheck.h"
#include "recordtreehelper/json_helper2.h"
#include "recordtreehelper/xml_helper.h"
#include "zorna/zorna_hlp.h"
#include "zornahelper/zipwriter.h"
#include "zornahelper/zornatool.h"

#include <atltime.h>

#include <process.h>
#include <shlwapi.h>

#include <memory>
#include <set>
#include <string_view>
#include <unordered_set>
#include <utility>

// ---- The shape of the adapter members -----------------------------------------------------------
//
// Every member checks that the engine is bound, makes its one call and logs a failure. The log
// texts are the callers' contract (they search the log for them), so each check form below is
// spelled once, and the members are written with them. Each expects `hr` and the label Exit0.

// The bound checks and the text each one logs.
#define CHECK_INITED ERROR_CHECK_BOOLEX(IsInited(), E_FAIL)
#define CHECK_ADAPTER_A ERROR_CHECK_BOOLEX(m_spShellAdapter != NULL, E_FAIL)
#define CHECK_ADAPTER_B ERROR_CHECK_BOOLEX(m_spShellAdapter, E_FAIL)
#define CHECK_ADAPTER_C ERROR_CHECK_BOOL(m_spShellAdapter != NULL)
#define CHECK_ADAPTER_D ERROR_CHECK_BOOL(m_spShellAdapter)
#define CHECK_INITED_ADAPTER_A \
    CHECK_INITED;              \
    CHECK_ADAPTER_A
// Silent forms: leave without a line.
#define CHECK_INITED_SILENT \
    do {                    \
        if (!IsInited())    \
            goto Exit0;     \
    } while (0)
#define CHECK_ADAPTER_SILENT   \
    do {                       \
        if (!m_spShellAdapter) \
            goto Exit0;        \
    } while (0)

// How a failed call is logged.
#define LOG_L5 ERROR_CHECK_COM(hr)
#define LOG_L9 CHECK_COM(hr)
#define LOG_NONE (void)0

// A member with an HRESULT result: the check, the call, the log.
#define ADAPTER_CALL(check, log, call) \
    HRESULT hr = E_FAIL;               \
    check;                             \
    hr = m_spShellAdapter->call;       \
    log;                               \
    Exit0:                             \
    return hr

// A traced member (params: the trace's parameter text or nullptr) whose failed call becomes
// E_FAIL, logged with the call's own text; S_OK on success.
#define ADAPTER_CALL_X(trace, params, check, call)                         \
    HRESULT hr = E_FAIL;                                                   \
    CTraceStack traceStack(__FILE__, __LINE__, trace, &hr, params, TRUE);  \
    check;                                                                 \
    ERROR_CHECK_COMEX(m_spShellAdapter->call, E_FAIL);                     \
    hr = S_OK;                                                             \
    Exit0:                                                                 \
    return hr

// A member with a BOOL or int result that is `unbound` when the check fails; nothing is logged
// for the call's answer.
#define ADAPTER_VALUE(type, unbound, check, call) \
    type result = (unbound);                      \
    HRESULT hr = E_FAIL;                          \
    check;                                        \
    result = m_spShellAdapter->call;              \
    Exit0:                                        \
    (void)hr;                                     \
    return result

// ERROR_CHECK_COMEX for the two places whose logged text is not the checked expression itself.
#define CHECK_COMEX_TEXT(failed, text)                                                                   \
    do {                                                                                                 \
        if (failed) {                                                                                    \
            hr = E_FAIL;                                                                                 \
            LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_COMEX hr = %x: %s", hr, text); \
            goto Exit0;                                                                                  \
        }                                                                                                \
    } while (0)

#define TRACE_SCOPE(name) CTraceStack traceStack(__FILE__, __LINE__, name, &hr, nullptr, TRUE)

namespace {

// The program's own disk operations for RemoveUserRegInfo.
class CSystemFileRemover : public IFileRemover {
public:
    void SetNormalAttributes(LPCWSTR szPath) override { SetFileAttributesW(szPath, FILE_ATTRIBUTE_NORMAL); }
    HRESULT ToRecycleBin(LPCWSTR szPath) override { return DeleteFileToRecycleBin(szPath); }
    HRESULT Delete(LPCWSTR szPath) override { return ForceDeleteFile(szPath); }
};

IFileRemover* SystemFileRemover()
{
    static CSystemFileRemover remover;
    return &remover;
}

// The running program's folder with its trailing backslash; empty when it cannot be had.
CString GetProgramFolder()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return CString();
        if (length < buffer.size())
            break;
        buffer.resize(buffer.size() * 2);
    }
    CString strPath(buffer.data());
    return strPath.Left(strPath.ReverseFind(L'\\') + 1);
}

// A running thread of the C runtime, or NULL.
HANDLE BeginThread(unsigned(__stdcall* pfnProc)(void*), void* pArg, unsigned* puThreadId)
{
    return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, pfnProc, pArg, 0, puThreadId));
}

// An export of the module as the function type it has.
template <class PFN>
PFN GetExport(HMODULE hMod, const char* szName)
{
    return reinterpret_cast<PFN>(reinterpret_cast<void*>(GetProcAddress(hMod, szName)));
}

// The trace text of the usage-information members.
CString InformationParams(LPCWSTR szName, LPCWSTR szValue)
{
    CString strParams;
    strParams.Format(L"szName:%s, szValue:%s", szName, szValue);
    return strParams;
}

// A usage report's record as the engine takes it: the tree renamed "info", as XML. With
// bEmptyWithoutItems a tree that has no items stays as it is and gives the empty text.
CString ReportXml(CRecordTree& tree, bool bEmptyWithoutItems)
{
    if (bEmptyWithoutItems && tree.GetItemCount() == 0)
        return CString();
    tree.SetName(L"info");
    return RecordTreeToXml(tree);
}

// The pieces of a list "first:second|first:second|..." read in place, split at '|' and each at
// ':' as SplitString splits (an empty last piece or part is no piece or part): fn(first, second)
// for each piece of exactly two parts, fnOther() for any other piece. The views point into szList.
template <class Fn, class FnOther>
void ForEachPair(LPCWSTR szList, Fn fn, FnOther fnOther)
{
    if (IsStrEmpty(szList))
        return;
    for (LPCWSTR pPiece = szList;;) {
        LPCWSTR pEnd = pPiece;
        LPCWSTR pColons[2] = {};
        int nColons = 0;
        for (; *pEnd != L'\0' && *pEnd != L'|'; ++pEnd) {
            if (*pEnd == L':' && nColons++ < 2)
                pColons[nColons - 1] = pEnd;
        }
        const bool bLast = *pEnd == L'\0';
        if (bLast && pEnd == pPiece)
            return;  // the text ended with '|'
        // Parts: one per colon, and one more unless the piece ends with a colon.
        const int nParts = pEnd == pPiece ? 0 : nColons + (pEnd[-1] == L':' ? 0 : 1);
        if (nParts == 2)
            fn(std::wstring_view(pPiece, static_cast<size_t>(pColons[0] - pPiece)),
               std::wstring_view(pColons[0] + 1, static_cast<size_t>((nColons == 2 ? pColons[1] : pEnd) - pColons[0] - 1)));
        else
            fnOther();
        if (bLast)
            return;
        pPiece = pEnd + 1;
    }
}

struct ViewPairHash {
    size_t operator()(const std::pair<std::wstring_view, std::wstring_view>& pair) const
    {
        const std::hash<std::wstring_view> hash;
        return hash(pair.first) * 31 + hash(pair.second);
    }
};

}  // namespace

// ---- Calls in flight -------------------------------------------------------------------------------

namespace {
// The calls the current thread is inside (a thread waiting for the others never waits for itself).
thread_local int t_nEngineCalls = 0;
}  // namespace

CEngineCalls::CEngineCalls() : m_hIdle(::CreateEventW(nullptr, TRUE, TRUE, nullptr))
{
    ::InitializeCriticalSection(&m_lock);
}

CEngineCalls::~CEngineCalls()
{
    // A call left inside the engine at the end of the process still comes back through these.
    if (m_lCount != 0)
        return;
    ::DeleteCriticalSection(&m_lock);
    if (m_hIdle)
        ::CloseHandle(m_hIdle);
}

void CEngineCalls::Enter()
{
    ++t_nEngineCalls;
    ::EnterCriticalSection(&m_lock);
    if (m_lCount++ == 0 && m_hIdle)
        ::ResetEvent(m_hIdle);
    ::LeaveCriticalSection(&m_lock);
}

void CEngineCalls::Leave()
{
    --t_nEngineCalls;
    ::EnterCriticalSection(&m_lock);
    if (--m_lCount == 0 && m_hIdle)
        ::SetEvent(m_hIdle);
    ::LeaveCriticalSection(&m_lock);
}

BOOL CEngineCalls::WaitForOthers(DWORD dwMs)
{
    ::EnterCriticalSection(&m_lock);
    const LONG lOthers = m_lCount - t_nEngineCalls;
    ::LeaveCriticalSection(&m_lock);
    if (lOthers <= 0)
        return TRUE;
    // Inside a call itself, this thread keeps the count up: the others cannot be told apart.
    if (t_nEngineCalls > 0 || !m_hIdle)
        return FALSE;
    const DWORD dwStart = ::GetTickCount();
    for (;;) {
        const DWORD dwElapsed = ::GetTickCount() - dwStart;
        if (dwElapsed >= dwMs)
            return ::WaitForSingleObject(m_hIdle, 0) == WAIT_OBJECT_0;
        const DWORD dwResult = ::MsgWaitForMultipleObjects(1, &m_hIdle, FALSE, dwMs - dwElapsed, QS_SENDMESSAGE);
        if (dwResult == WAIT_OBJECT_0)
            return TRUE;
        if (dwResult != WAIT_OBJECT_0 + 1)
            return FALSE;
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

// ---- Binding and lifecycle -------------------------------------------------------------------------

CZornahelper& CZornahelper::Instance()
{
    static CZornahelper s_instance;
    return s_instance;
}

CZornahelper::CZornahelper()
    : m_hMod(nullptr), m_pfnInitZorna(nullptr), m_pfnTermZorna(nullptr), m_pfnEnvRebuldAfterUpdate(nullptr),
      m_pfnTryLogin(nullptr), m_pfnUpdateZorna(nullptr), m_spShellAdapter(m_calls), m_pShellApp(nullptr),
      m_lInited(0), m_lSkipTryLogin(0), m_hInitZornaThread(nullptr), m_hTryLoginThread(nullptr), m_bToolRun(FALSE),
      m_uInitZornaThreadId(0), m_uTryLoginThreadId(0), m_pFileRemover(SystemFileRemover())
{
    CTraceStack traceStack(__FILE__, __LINE__, L"CZornahelper::CZornahelper()", nullptr, nullptr, TRUE);
}

CZornahelper::~CZornahelper()
{
    CTraceStack traceStack(__FILE__, __LINE__, L"CZornahelper::~CZornahelper()", nullptr, nullptr, TRUE);
    m_pfnInitZorna = nullptr;
    m_pfnTermZorna = nullptr;
    m_pfnEnvRebuldAfterUpdate = nullptr;
    m_pfnTryLogin = nullptr;
    m_pfnUpdateZorna = nullptr;
    // The adapter stays referenced while a call of another thread is still inside it.
    if (m_calls.WaitForOthers(0))
        m_spShellAdapter.Release();
    else
        m_spShellAdapter.Abandon();
    // Handles of threads nobody waited for (UnInit not run): closed, not waited on, so that the
    // end of the process cannot hang here. The library itself stays loaded.
    if (m_hInitZornaThread)
        CloseHandle(m_hInitZornaThread);
    if (m_hTryLoginThread)
        CloseHandle(m_hTryLoginThread);
}

void CZornahelper::SetStartupInfo(LPCWSTR szConfigPath, LPCWSTR szCmdLine)
{
    if (szConfigPath)
        m_strConfigPath = szConfigPath;
    if (szCmdLine)
        m_strCmdLine = szCmdLine;
}

void CZornahelper::SetEngineFolder(LPCWSTR szFolder)
{
    m_strEngineFolder = szFolder;
}

HRESULT CZornahelper::Init(IShellApp* pShellApp)
{
    HRESULT hr = E_FAIL;
    ASSERT(pShellApp);
    m_pShellApp = pShellApp;
    if (m_strConfigPath.IsEmpty())
        m_strConfigPath = GetConfigPath();
    hr = LoadEngine();
    ERROR_CHECK_COM(hr);
    hr = _StartInitZorna();
    ERROR_CHECK_COM(hr);
Exit0:
    return hr;
}

HRESULT CZornahelper::LoadEngine()
{
    HRESULT hr = E_FAIL;
    // By its full path only: a bare name would let the search order pick another library.
    CString strFolder = m_strEngineFolder.IsEmpty() ? GetProgramFolder() : m_strEngineFolder;
    if (!strFolder.IsEmpty())
        m_hMod = LoadLibraryW(strFolder + kZornaLibraryName);
    ERROR_CHECK_BOOLEX(m_hMod, E_FAIL);
    m_pfnInitZorna = GetExport<PFN_InitZorna>(m_hMod, kInitZornaExport);
    ERROR_CHECK_BOOLEX(m_pfnInitZorna, E_FAIL);
    m_pfnTermZorna = GetExport<PFN_UnInitZorna>(m_hMod, kUnInitZornaExport);
    ERROR_CHECK_BOOLEX(m_pfnTermZorna, E_FAIL);
    m_pfnEnvRebuldAfterUpdate = GetExport<PFN_EnvRebuildAfterUpdate>(m_hMod, kEnvRebuildAfterUpdateExport);
    ERROR_CHECK_BOOLEX(m_pfnEnvRebuldAfterUpdate, E_FAIL);
    m_pfnTryLogin = GetExport<PFN_TryLogin>(m_hMod, kTryLoginExport);
    ERROR_CHECK_BOOLEX(m_pfnTryLogin, E_FAIL);
    m_pfnUpdateZorna = GetExport<PFN_UpdateZorna>(m_hMod, kUpdateZornaExport);
    ERROR_CHECK_BOOLEX(m_pfnUpdateZorna, E_FAIL);
    hr = S_OK;
Exit0:
    return hr;
}

HRESULT CZornahelper::IsLoaded() const
{
    return (m_pfnInitZorna && m_pfnTermZorna && m_pfnEnvRebuldAfterUpdate && m_pfnTryLogin) ? S_OK : E_FAIL;
}

HRESULT CZornahelper::_StartInitZorna()
{
    HRESULT hr = E_FAIL;
    TRACE_SCOPE(L"CZornahelper::_StartInitZorna()");
    m_hInitZornaThread = BeginThread(&CZornahelper::_InitZornaThreadProc, this, &m_uInitZornaThreadId);
    ERROR_CHECK_BOOLEX(m_hInitZornaThread, E_FAIL);
    hr = S_OK;
Exit0:
    return hr;
}

unsigned __stdcall CZornahelper::_InitZornaThreadProc(void* pData)
{
    ASSERT(pData);
    if (pData) {
        HRESULT hr = static_cast<CZornahelper*>(pData)->_ZornaInit();
        ASSERT((((HRESULT)(hr)) >= 0));
    }
    return 0;
}

HRESULT CZornahelper::_ZornaInit()
{
    HRESULT hr = E_FAIL;
    TRACE_SCOPE(L"CZornahelper::_ZornaInit()");
    hr = IsLoaded();
    ERROR_CHECK_COM(hr);
    hr = m_pfnInitZorna(m_strConfigPath, m_strCmdLine, &m_spShellAdapter);
    if (hr == kZornaInitNoLogin) {
        hr = S_OK;
        InterlockedExchange(&m_lSkipTryLogin, 1);
    }
    ERROR_CHECK_COM(hr);
    ERROR_CHECK_BOOLEX(m_spShellAdapter != NULL, E_FAIL);
    hr = m_spShellAdapter->SetShellApp(m_pShellApp);
    ERROR_CHECK_COM(hr);
    InterlockedExchange(&m_lInited, 1);
Exit0:
    return hr;
}

HRESULT CZornahelper::SetMainWnd(HWND hMainWnd)
{
    HRESULT hr = E_FAIL;
    _WaitInitThread();
    ERROR_CHECK_BOOL(m_spShellAdapter);
    hr = m_spShellAdapter->SetMainWnd(hMainWnd);
    ERROR_CHECK_COM(hr);
Exit0:
    return hr;
}

HRESULT CZornahelper::StartTryLogin()
{
    HRESULT hr = _StartTryLogin();
    ERROR_CHECK_COM(hr);
Exit0:
    return hr;
}

HRESULT CZornahelper::_StartTryLogin()
{
    HRESULT hr = E_FAIL;
    TRACE_SCOPE(L"CZornahelper::_StartTryLogin()");
    m_hTryLoginThread = BeginThread(&CZornahelper::_TryLoginThreadProc, this, &m_uTryLoginThreadId);
    ERROR_CHECK_BOOLEX(m_hTryLoginThread, E_FAIL);
    hr = S_OK;
Exit0:
    return hr;
}

unsigned __stdcall CZornahelper::_TryLoginThreadProc(void* pData)
{
    HRESULT hr = E_FAIL;
    CZornahelper* pThis = static_cast<CZornahelper*>(pData);
    ASSERT(pData);
    if (!pThis)
        return 0;
    pThis->_WaitInitThread();
    ERROR_CHECK_BOOL(pThis->IsInited());
    hr = pThis->Update();
    CHECK_COM(hr);
    if (!pThis->m_lSkipTryLogin) {
        hr = pThis->_TryLogin();
        ASSERT((((HRESULT)(hr)) >= 0));
    }
Exit0:
    return 0;
}

HRESULT CZornahelper::_TryLogin()
{
    HRESULT hr = E_FAIL;
    TRACE_SCOPE(L"CZornahelper::_TryLogin()");
    hr = IsLoaded();
    ERROR_CHECK_COM(hr);
    hr = m_pfnTryLogin(m_strCmdLine);
    ERROR_CHECK_COM(hr);
Exit0:
    return hr;
}

HRESULT CZornahelper::UnInit()
{
    // An engine shut down under a call still inside it would pull the engine out from under that
    // call; the end of the process ends such a thread instead.
    if (!m_calls.WaitForOthers(exitwait::Bound(m_dwCallsEndWaitMs))) {
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"UnInit: an engine call is still running, the engine is left");
        exitwait::NoteLeft(L"a call of ours into the engine");
        return S_FALSE;
    }
    HRESULT hr = _UnInitZorna();
    ERROR_CHECK_COM(hr);
    _WaitInitThread();
    _WaitTryLoginThread();
Exit0:
    return hr;
}

HRESULT CZornahelper::_UnInitZorna()
{
    HRESULT hr = E_FAIL;
    TRACE_SCOPE(L"CZornahelper::_UnInitZorna()");
    ERROR_CHECK_BOOLEX(m_pfnTermZorna, E_FAIL);
    hr = m_pfnTermZorna();
    ASSERT((((HRESULT)(hr)) >= 0));
Exit0:
    return hr;
}

namespace {

// Waits for the thread of *phThread (at exit within the exit's bound, exitwait.h), then closes
// and clears the handle; the handle is taken with an exchange, so that two threads never close it
// both. The thread that is itself the one waited for (the engine ending the program from inside
// InitZorna or TryLogin) only drops its handle: waiting for itself would never return.
void WaitAndCloseThread(HANDLE* phThread, unsigned uThreadId, LPCWSTR szWhat)
{
    HANDLE hThread = InterlockedExchangePointer(phThread, nullptr);
    if (!hThread)
        return;
    if (uThreadId != GetCurrentThreadId())
        exitwait::WaitThread(hThread, INFINITE, szWhat);
    CloseHandle(hThread);
}

}  // namespace

HRESULT CZornahelper::_WaitInitThread()
{
    WaitAndCloseThread(&m_hInitZornaThread, m_uInitZornaThreadId, L"the engine's init thread");
    return S_OK;
}

HRESULT CZornahelper::_WaitTryLoginThread()
{
    WaitAndCloseThread(&m_hTryLoginThread, m_uTryLoginThreadId, L"the engine's try-login thread");
    return S_OK;
}

HRESULT CZornahelper::Update()
{
    HRESULT hr = E_FAIL;
    TRACE_SCOPE(L"CZornahelper::Update");
    ERROR_CHECK_BOOLEX(IsInited() && m_pfnUpdateZorna, E_FAIL);
    hr = m_pfnUpdateZorna();
    ERROR_CHECK_COM(hr);
Exit0:
    return hr;
}

HRESULT CZornahelper::EnvRebuildAfterUpdate(WCHAR cUpdateType)
{
    HRESULT hr = E_FAIL;
    TRACE_SCOPE(L"CZornahelper::EnvRebuildAfterUpdate");
    CHECK_INITED;
    ERROR_CHECK_BOOLEX(m_pfnEnvRebuldAfterUpdate, E_FAIL);
    ERROR_CHECK_COMEX(m_pfnEnvRebuldAfterUpdate(cUpdateType), E_FAIL);
    hr = S_OK;
Exit0:
    return hr;
}

HRESULT CZornahelper::ShowBalloon(int eBalloonStype, LPCWSTR szTile, LPCWSTR szMessage, LPCWSTR szExtraParams,
                                  DWORD dwShowingTime, int* nWaitResult)
{
    HRESULT hr = E_FAIL;
    TRACE_SCOPE(L"CZornahelper::ShowBalloon");
    CHECK_INITED;
    ERROR_CHECK_BOOLEX(NULL != m_pShellApp, E_FAIL);
    CHECK_COMEX_TEXT(FAILED(m_pShellApp->ShowBalloon(eBalloonStype, szTile, szMessage, szExtraParams,
                                                      dwShowingTime, nWaitResult, nullptr)),
                     L"m_pShellApp->ShowBalloon(eBalloonStype, szTile, szMessage, szExtraParams, dwShowingTime, "
                     L"nWaitResult)");
    hr = S_OK;
Exit0:
    return hr;
}

HRESULT CZornahelper::SetExplorerInfo(ExplorerInfo info)
{
    HRESULT hr = E_FAIL;
    ERROR_CHECK_BOOLEX(m_pShellApp, E_FAIL);
    hr = m_pShellApp->SetExplorerInfo(info);
    ERROR_CHECK_COM(hr);
Exit0:
    return hr;
}

// ---- State record ----------------------------------------------------------------------------------

HRESULT CZornahelper::GetCurState(ZornaState* pZornaState)
{
    HRESULT hr = E_FAIL;
    CHECK_INITED_ADAPTER_A;
    ERROR_CHECK_BOOLEX(pZornaState, E_FAIL);
    ERROR_CHECK_COMEX(m_spShellAdapter->GetCurState(pZornaState), E_FAIL);
    hr = S_OK;
Exit0:
    return hr;
}

HRESULT CZornahelper::SetCurState(const ZornaState* pZornaState, BOOL bForce)
{
    HRESULT hr = E_FAIL;
    ERROR_CHECK_BOOLEX(pZornaState, E_FAIL);
    CHECK_ADAPTER_B;
    hr = m_spShellAdapter->SetCurState(pZornaState, bForce);
    ERROR_CHECK_COMEX(hr, E_FAIL);
Exit0:
    return hr;
}

BOOL CZornahelper::IsUnBindState()
{
    HRESULT hr = E_FAIL;
    BOOL bUnBind = FALSE;
    // The record is too large for a thread's stack to take lightly.
    std::unique_ptr<ZornaState> spState(new ZornaState);
    hr = GetCurState(spState.get());
    ERROR_CHECK_COM(hr);
    bUnBind = spState->eType == ZNST_UnBind;
Exit0:
    return bUnBind;
}

// ---- Adapter operations --------------------------------------------------------------------------

HRESULT CZornahelper::Login(LPCWSTR szUserName, LPCWSTR szPassword, LoginResult* pResult)
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_L5, Login(szUserName, szPassword, pResult));
}

HRESULT CZornahelper::UnBind(BOOL bShowLoginPage, BOOL bOnlyShowToolTip)
{
    ADAPTER_CALL_X(L"CZornahelper::UnBind()", nullptr, CHECK_INITED_ADAPTER_A,
                   UnBind(bShowLoginPage, bOnlyShowToolTip));
}

HRESULT CZornahelper::SnapshotSync(BOOL bNeedFullSyncRemote)
{
    ADAPTER_CALL_X(L"CZornahelper::SnapshotSync()", nullptr,
                   CHECK_INITED_ADAPTER_A, SnapshotSync(bNeedFullSyncRemote));
}

HRESULT CZornahelper::PrioritySync(LPCWSTR szRealPath)
{
    ADAPTER_CALL_X(L"CZornahelper::PrioritySync()", nullptr, CHECK_INITED_ADAPTER_A, PrioritySync(szRealPath));
}

HRESULT CZornahelper::GetUserInfo(BSTR* pbstrUserName, BSTR* pbstrToken, BSTR* pbstrUserId, BSTR* pbstrKey)
{
    ADAPTER_CALL(CHECK_INITED_SILENT; CHECK_ADAPTER_A, LOG_L5,
                 GetUserInfo(pbstrUserName, pbstrToken, pbstrUserId, pbstrKey));
}

HRESULT CZornahelper::GetCachePath(BSTR* pbstrCachePath)
{
    ADAPTER_CALL(CHECK_INITED_SILENT; CHECK_ADAPTER_A, LOG_L5, GetCachePath(pbstrCachePath));
}

HRESULT CZornahelper::GetSpaceInfo(BSTR* pbstrTotalSapce, BSTR* pbstrUsedSpace)
{
    ADAPTER_CALL(ERROR_CHECK_BOOLEX(pbstrTotalSapce, E_FAIL); ERROR_CHECK_BOOLEX(pbstrUsedSpace, E_FAIL);
                 CHECK_ADAPTER_B, LOG_L9, GetSpaceInfo(pbstrTotalSapce, pbstrUsedSpace));
}

HRESULT CZornahelper::AddShare(LPCWSTR szPath, LPCWSTR szAccounts, BOOL bWrite, int nValue, LPCWSTR szMessage,
                               AdapterCallback pfnCallback, LPVOID pContext, int nTimeoutSeconds, BSTR* pbstrResult)
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_L9,
                 AddShare(szPath, szAccounts, bWrite, nValue, szMessage, pfnCallback, pContext, nTimeoutSeconds,
                          pbstrResult));
}

HRESULT CZornahelper::CancelShare(LPCWSTR szPath, LPCWSTR szAccounts, int nValue1, int nValue2,
                                  AdapterCallback pfnCallback, LPVOID pContext, int nTimeoutSeconds,
                                  BSTR* pbstrResult)
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_L5,
                 CancelShare(szPath, szAccounts, nValue1, nValue2, pfnCallback, pContext, nTimeoutSeconds,
                             pbstrResult));
}

HRESULT CZornahelper::ShareRegister(LPCWSTR szPath, LPCWSTR szAccounts, int nValue1, int nValue2,
                                    LPCWSTR szMessage, AdapterCallback pfnCallback, LPVOID pContext,
                                    int nTimeoutSeconds, BSTR* pbstrResult)
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_L5,
                 ShareRegister(szPath, szAccounts, nValue1, nValue2, szMessage, pfnCallback, pContext,
                               nTimeoutSeconds, pbstrResult));
}

HRESULT CZornahelper::GetBindPath(BSTR* bstrPath)
{
    ADAPTER_CALL_X(L"CZornahelper::GetBindPath", nullptr,
                   CHECK_INITED; ERROR_CHECK_BOOLEX(bstrPath, E_FAIL); CHECK_ADAPTER_A,
                   GetBindPath(bstrPath));
}

HRESULT CZornahelper::AddInformation(LPCWSTR szAction, LPCWSTR szName, LPCWSTR szValue)
{
    ADAPTER_CALL_X(L"CZornahelper::AddInformation", InformationParams(szName, szValue), CHECK_INITED_ADAPTER_A,
                   AddInformation(szAction, szName, szValue));
}

HRESULT CZornahelper::SendInformation(LPCWSTR szAction, LPCWSTR szName, LPCWSTR szValue)
{
    ADAPTER_CALL_X(L"CZornahelper::SendInformation", InformationParams(szName, szValue), CHECK_INITED_ADAPTER_A,
                   SendInformation(szAction, szName, szValue));
}

HRESULT CZornahelper::OpenShareSettingDlg(LPCWSTR szFileId, LPCWSTR szToken, LPCWSTR szUserName)
{
    ADAPTER_CALL(CHECK_ADAPTER_A, LOG_L5, OpenShareSettingDlg(szFileId, szToken, szUserName));
}

HRESULT CZornahelper::OpenPublinkDlg(LPCWSTR szPath, int nValue)
{
    ADAPTER_CALL(CHECK_ADAPTER_A, LOG_L5, OpenPublinkDlg(szPath, nValue));
}

BOOL CZornahelper::IsAllFileSynced()
{
    ADAPTER_VALUE(BOOL, FALSE, CHECK_ADAPTER_SILENT, IsAllFileSynced());
}

HRESULT CZornahelper::GetFileId(CString strPath, CString* pstrFileId)
{
    HRESULT hr = S_OK;
    CHECK_ADAPTER_SILENT;
    hr = m_spShellAdapter->GetFileId(strPath, nullptr, pstrFileId);
Exit0:
    return hr;
}

HRESULT CZornahelper::GetBalloonNotice(BOOL* pbShow, CString* pstrText)
{
    ADAPTER_CALL(CHECK_ADAPTER_A, LOG_L5, GetBalloonNotice(pbShow, pstrText));
}

HRESULT CZornahelper::GetHistoryRecords(RecentSyncRecordList* pRecords, int nMaxCount)
{
    ADAPTER_CALL(CHECK_ADAPTER_A, LOG_L5, GetHistoryRecords(pRecords, nMaxCount));
}

HRESULT CZornahelper::GetSyncingCount(int* pnCount1, int* pnCount2)
{
    HRESULT hr = E_FAIL;
    if (pnCount1)
        *pnCount1 = 0;
    if (pnCount2)
        *pnCount2 = 0;
    CHECK_COMEX_TEXT(!m_spShellAdapter, L"m_spShellAdapter != NULL");
    m_spShellAdapter->GetSyncingCount(pnCount1, pnCount2);
    hr = S_OK;
Exit0:
    return hr;
}

HRESULT CZornahelper::GetRecentRecords(RecentSyncRecordList* pRecords)
{
    ADAPTER_CALL(CHECK_ADAPTER_A, LOG_L5, GetRecentRecords(pRecords));
}

HRESULT CZornahelper::GetIgnoreFileCount(int* pnCount)
{
    ADAPTER_CALL(CHECK_ADAPTER_A, LOG_L5, GetIgnoreFileCount(pnCount));
}

HRESULT CZornahelper::GetIgnoreFiles(IgnoreFileList* pFiles)
{
    ADAPTER_CALL(CHECK_ADAPTER_A, LOG_L5, GetIgnoreFiles(pFiles));
}

HRESULT CZornahelper::GetRecentRecordCount(int* pnCount1, int* pnCount2, int* pnCount3)
{
    ADAPTER_CALL(CHECK_ADAPTER_A, LOG_L5, GetRecentRecordCount(pnCount1, pnCount2, pnCount3));
}

HRESULT CZornahelper::TestProxy()
{
    ADAPTER_CALL(CHECK_ADAPTER_A, LOG_L5, TestProxy());
}

HRESULT CZornahelper::GetFolderList(FolderList& vecFolders, AdapterCallback pfnCallback, LPVOID pContext,
                                    LPCWSTR szToken)
{
    HRESULT hr = E_FAIL;
    CComBSTR bstrList;
    CHECK_ADAPTER_A;
    hr = m_spShellAdapter->GetFolderList(&bstrList, pfnCallback, pContext, szToken);
    ERROR_CHECK_COM(hr);
    SplitString(bstrList, L'|', vecFolders);
Exit0:
    return hr;
}

HRESULT CZornahelper::GetSubFolders(LPCWSTR szPath, NameIdList& vecFolders, AdapterCallback pfnCallback,
                                    LPVOID pContext, LPCWSTR szToken, LPCWSTR szSecond)
{
    HRESULT hr = E_FAIL;
    CComBSTR bstrPath(szPath);
    CComBSTR bstrList;
    CHECK_ADAPTER_A;
    hr = m_spShellAdapter->GetSubFolders(bstrPath, &bstrList, pfnCallback, pContext, szToken, szSecond);
    ERROR_CHECK_COM(hr);
    ForEachPair(
        bstrList,
        [&](std::wstring_view name, std::wstring_view id) {
            vecFolders.emplace_back(CString(name.data(), static_cast<int>(name.size())),
                                    CString(id.data(), static_cast<int>(id.size())));
        },
        [] { LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: vecNameAndId.size() == 2"); });
Exit0:
    return hr;
}

HRESULT CZornahelper::GetFilterList(FilterSet& setFilters, LPCWSTR szAccount)
{
    HRESULT hr = E_FAIL;
    CComBSTR bstrList;
    std::vector<CString> vecPieces;
    CHECK_ADAPTER_A;
    hr = m_spShellAdapter->GetFilterList(&bstrList, szAccount);
    ERROR_CHECK_COM(hr);
    SplitString(bstrList, L'|', vecPieces);
    setFilters.insert(vecPieces.begin(), vecPieces.end());
Exit0:
    return hr;
}

HRESULT CZornahelper::SetFilterList(const FilterSet& setFilters, LPCWSTR szAccount)
{
    HRESULT hr = E_FAIL;
    CString strList;
    CComBSTR bstrList;
    CHECK_ADAPTER_A;
    for (auto it = setFilters.begin(); it != setFilters.end(); ++it) {
        if (it != setFilters.begin())
            strList += L'|';
        strList += *it;
    }
    bstrList = strList;
    hr = m_spShellAdapter->SetFilterList(bstrList, szAccount);
    ERROR_CHECK_COM(hr);
Exit0:
    return hr;
}

HRESULT CZornahelper::ApplyFilterList(LPCWSTR szAccount)
{
    ADAPTER_CALL(CHECK_ADAPTER_A, LOG_L5, ApplyFilterList(szAccount));
}

BOOL CZornahelper::IsLogined()
{
    ADAPTER_VALUE(BOOL, FALSE, CHECK_ADAPTER_C, IsLogined());
}

CString CZornahelper::GetToken()
{
    HRESULT hr = E_FAIL;
    CString strToken;
    CHECK_ADAPTER_C;
    hr = m_spShellAdapter->GetToken(&strToken);
    ERROR_CHECK_COM(hr);
Exit0:
    if (hr != S_OK)
        strToken.Empty();
    return strToken;
}

HRESULT CZornahelper::SetToken(LPCWSTR szToken)
{
    ADAPTER_CALL(ERROR_CHECK_BOOL(szToken); CHECK_ADAPTER_C, LOG_L5, SetToken(szToken));
}

HRESULT CZornahelper::StartLogin(int nValue, int nPage)
{
    ADAPTER_CALL(CHECK_ADAPTER_C, LOG_L5, StartLogin(nValue, nPage));
}

HRESULT CZornahelper::FormatVolume(int nFirst, LPCWSTR szImagePath, int nValue512, int nSizeGB, int nValue0,
                                   LPCWSTR szPassword, int nValue1, BOOL bNtfs)
{
    ADAPTER_CALL(CHECK_ADAPTER_C, LOG_L5,
                 FormatVolume(nFirst, szImagePath, nValue512, nSizeGB, nValue0, szPassword, nValue1, bNtfs));
}

HRESULT CZornahelper::MountVirtualDisk(LPCWSTR szImagePath, LPCWSTR szPassword, LPWSTR szDriveRoot)
{
    ADAPTER_CALL(CHECK_ADAPTER_C, LOG_L9, MountVirtualDisk(szImagePath, szPassword, szDriveRoot));
}

HRESULT CZornahelper::UnmountVirtualDisk(LPCWSTR szDrive)
{
    ADAPTER_CALL(CHECK_ADAPTER_C, LOG_L9, UnmountVirtualDisk(szDrive));
}

HRESULT CZornahelper::GetVirtualDiskPath(CString* pstrValue, CString* pstrImagePath)
{
    ADAPTER_CALL(CHECK_ADAPTER_C, LOG_L5, GetVirtualDiskPath(pstrValue, pstrImagePath));
}

HRESULT CZornahelper::CreateFilePublink(LPCWSTR szPath, BSTR* pbstrResult)
{
    ADAPTER_CALL(CHECK_ADAPTER_C, LOG_L5, CreateFilePublink(szPath, pbstrResult));
}

HRESULT CZornahelper::CreateFilePublinkWithPassword(LPCWSTR szPath, LPCWSTR szPassword, BSTR* pbstrValue,
                                                    BSTR* pbstrResult)
{
    ADAPTER_CALL(CHECK_ADAPTER_C, LOG_L5, CreateFilePublinkWithPassword(szPath, szPassword, pbstrValue, pbstrResult));
}

HRESULT CZornahelper::CreateFolderPublink(LPCWSTR szPath, BSTR* pbstrResult)
{
    ADAPTER_CALL(CHECK_ADAPTER_C, LOG_L5, CreateFolderPublink(szPath, pbstrResult));
}

HRESULT CZornahelper::CreateFolderPublinkWithPassword(LPCWSTR szPath, LPCWSTR szPassword, BSTR* pbstrValue,
                                                      BSTR* pbstrResult)
{
    ADAPTER_CALL(CHECK_ADAPTER_C, LOG_L5,
                 CreateFolderPublinkWithPassword(szPath, szPassword, pbstrValue, pbstrResult));
}

HRESULT CZornahelper::QueryPublink(LPCWSTR szPath, CString* pstrResult, CString* pstrPassword)
{
    ADAPTER_CALL(CHECK_ADAPTER_C, LOG_L5, QueryPublink(szPath, pstrResult, pstrPassword));
}

HRESULT CZornahelper::ClearHistoryRecords()
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_L5, ClearHistoryRecords());
}

HRESULT CZornahelper::KeepSharedFiles(LPCWSTR szPath, BOOL bKeep)
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_L5, KeepSharedFiles(szPath, bKeep));
}

BOOL CZornahelper::GetBindPathByUserId(LPCWSTR szUserId, BSTR* pbstrPath)
{
    ADAPTER_VALUE(BOOL, FALSE, CHECK_ADAPTER_C, GetBindPathByUserId(szUserId, pbstrPath));
}

HRESULT CZornahelper::ChangeVirtualDiskPassword(LPCWSTR szImagePath, LPCWSTR szOldPassword, LPCWSTR szNewPassword)
{
    ADAPTER_CALL(CHECK_ADAPTER_C, LOG_L9, ChangeVirtualDiskPassword(szImagePath, szOldPassword, szNewPassword));
}

int CZornahelper::IsVirtualDiskMounted(LPCWSTR szUserId, CString* pstrDrive)
{
    ADAPTER_VALUE(int, 0, CHECK_ADAPTER_C, IsVirtualDiskMounted(szUserId, pstrDrive));
}

BOOL CZornahelper::GetUserNameByBindPath(LPCWSTR szPath, BSTR* pbstrUserName)
{
    ADAPTER_VALUE(BOOL, FALSE, CHECK_ADAPTER_C, GetUserNameByBindPath(szPath, pbstrUserName));
}

HRESULT CZornahelper::PauseSync()
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_L5, PauseSync());
}

HRESULT CZornahelper::RestartSync()
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_L5, RestartSync());
}

HRESULT CZornahelper::OnSyncRootChanged(int nValue)
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_L5, OnSyncRootChanged(nValue));
}

HRESULT CZornahelper::HmacSha1(LPCWSTR szData, LPCWSTR szKey, BSTR* pbstrResult)
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_L5, HmacSha1(szData, szKey, pbstrResult));
}

HRESULT CZornahelper::SetFilterSet(const FilterSet& setFilters)
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_L5, SetFilterSet(&setFilters));
}

HRESULT CZornahelper::GetFolderIdMap(FolderIdMap& mapFolders)
{
    HRESULT hr = E_FAIL;
    CComBSTR bstrList;
    // The pairs seen, as views into the reply: the reply of an account of thousands of folders is
    // read without a copy of each piece.
    std::unordered_set<std::pair<std::wstring_view, std::wstring_view>, ViewPairHash> setSeen;
    CHECK_ADAPTER_A;
    hr = m_spShellAdapter->GetFolderIdMap(&bstrList);
    ERROR_CHECK_COM(hr);
    ForEachPair(
        bstrList,
        [&](std::wstring_view parent, std::wstring_view child) {
            // A parent has as many children as it has sub-folders: all of them are kept, in the
            // engine's order (a map of one child per parent showed only the first sub-folder in
            // the selective-sync tree, and the hidden ones lost their exclusion on the next
            // save). Only a pair that is already there is not added twice: the pairs seen are
            // kept apart, as looking through a parent's children for each new one costs as much
            // as all of them (the top level of an account holds thousands).
            if (setSeen.emplace(parent, child).second)
                mapFolders.emplace(CString(parent.data(), static_cast<int>(parent.size())),
                                   CString(child.data(), static_cast<int>(child.size())));  // after the parent's children so far
        },
        [] { LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: vecTemps.size() == 2"); });
Exit0:
    return hr;
}

HRESULT CZornahelper::GetFolderInfoAsync(BSTR* pbstrResult, AdapterCallback pfnCallback, LPVOID pContext)
{
    ADAPTER_CALL(CHECK_ADAPTER_A, LOG_L5, GetFolderInfoAsync(pbstrResult, pfnCallback, pContext));
}

HRESULT CZornahelper::SetUserEmail(LPCWSTR szEmail)
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_L5, SetUserEmail(szEmail));
}

HRESULT CZornahelper::GetHistoryVersions(LPCWSTR szPath, CString* pstrList)
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_L5, GetHistoryVersions(szPath, pstrList));
}

HRESULT CZornahelper::OpenHistoryVersDlg(LPCWSTR szParam)
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_L5, OpenHistoryVersDlg(szParam));
}

HRESULT CZornahelper::SaveHistoryVersion(LPCWSTR szFilePath, LPCWSTR szSavePath, LPCWSTR szVersion)
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_L5, SaveHistoryVersion(szFilePath, szSavePath, szVersion));
}

HRESULT CZornahelper::GetFileHistoryId(LPCWSTR szRelPath, CString* pstrId)
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_L9, GetFileHistoryId(szRelPath, pstrId));
}

HRESULT CZornahelper::GetPathByFileId(LPCWSTR szId, CString* pstrPath)
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_L9, GetPathByFileId(szId, pstrPath));
}

BOOL CZornahelper::IsFileSynced(LPCWSTR szRelPath)
{
    ADAPTER_VALUE(BOOL, FALSE, CHECK_ADAPTER_D, IsFileSynced(szRelPath));
}

BOOL CZornahelper::CanShare(LPCWSTR szRelPath)
{
    ADAPTER_VALUE(BOOL, TRUE, CHECK_ADAPTER_B, CanShare(szRelPath));
}

HRESULT CZornahelper::ShowCompressedFixDlg(LPCWSTR szMapFile)
{
    ADAPTER_CALL(CHECK_ADAPTER_C, LOG_L5, ShowCompressedFixDlg(szMapFile));
}

HRESULT CZornahelper::OpenClearCache()
{
    ADAPTER_CALL(CHECK_ADAPTER_C, LOG_L5, OpenClearCache(L""));
}

HRESULT CZornahelper::OpenNotifySetting(int nValue)
{
    ADAPTER_CALL(CHECK_ADAPTER_C, LOG_L5, OpenNotifySetting(nValue));
}

HRESULT CZornahelper::NotifyFirstIdle()
{
    ADAPTER_CALL(CHECK_ADAPTER_C, LOG_L5, NotifyFirstIdle());
}

HRESULT CZornahelper::SetSyncIEFavorite(BOOL bSync)
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_L5, SetSyncIEFavorite(bSync));
}

BOOL CZornahelper::GetSyncIEFavorite()
{
    ADAPTER_VALUE(BOOL, FALSE, CHECK_ADAPTER_D, GetSyncIEFavorite());
}

HRESULT CZornahelper::SetSyncMsnMessage(BOOL bSync)
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_L5, SetSyncMsnMessage(bSync));
}

BOOL CZornahelper::GetSyncMsnMessage()
{
    ADAPTER_VALUE(BOOL, FALSE, CHECK_ADAPTER_D, GetSyncMsnMessage());
}

HRESULT CZornahelper::SetLoginRetryMode(BOOL bRetry)
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_NONE, SetLoginRetryMode(bRetry));
}

BOOL CZornahelper::IsLoginRetryMode()
{
    ADAPTER_VALUE(BOOL, FALSE, CHECK_ADAPTER_B, IsLoginRetryMode());
}

HRESULT CZornahelper::GetShareList(LPCWSTR szPath, BSTR* pbstrResult, AdapterCallback pfnCallback, LPVOID pContext)
{
    ADAPTER_CALL(CHECK_ADAPTER_C, LOG_L5, GetShareList(szPath, pbstrResult, pfnCallback, pContext));
}

HRESULT CZornahelper::ReportInfo(LPCWSTR szName, CRecordTree& tree)
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_L5, ReportInfo(szName, ReportXml(tree, false)));
}

HRESULT CZornahelper::ReportAction(LPCWSTR szAction)
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_L5, ReportAction(szAction));
}

HRESULT CZornahelper::ReportSyncInfo(LPCWSTR szName, CRecordTree& tree)
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_L5, ReportSyncInfo(szName, ReportXml(tree, true)));
}

HRESULT CZornahelper::SetExplorerTabCount(int nCount)
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_L5, SetExplorerTabCount(nCount));
}

int CZornahelper::GetExplorerTabCount()
{
    ADAPTER_VALUE(int, 1, CHECK_ADAPTER_D, GetExplorerTabCount());
}

HRESULT CZornahelper::DownloadUpdate(AdapterCallback pfnProgress, LPVOID pContext)
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_NONE, DownloadUpdate(pfnProgress, pContext));
}

HRESULT CZornahelper::CheckUpdate()
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_NONE, CheckUpdate());
}

HRESULT CZornahelper::FinishUpdate()
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_NONE, FinishUpdate());
}

HRESULT CZornahelper::NotifyPowerUp()
{
    HRESULT hr = E_FAIL;
    TRACE_SCOPE(L"CZornahelper::NotifyPowerUp");
    CHECK_ADAPTER_B;
    m_spShellAdapter->NotifyPowerUp();
    hr = S_OK;
Exit0:
    return hr;
}

HRESULT CZornahelper::EnableContextMenu(BOOL bEnable)
{
    HRESULT hr = E_FAIL;
    TRACE_SCOPE(L"CZornahelper::EnableContextMenu");
    CHECK_ADAPTER_B;
    m_spShellAdapter->EnableContextMenu(bEnable);
    hr = S_OK;
Exit0:
    return hr;
}

HRESULT CZornahelper::GetUserConfig(LPCWSTR szKey, CString& strValue, LPCWSTR szDefault)
{
    HRESULT hr = E_FAIL;
    CComBSTR bstrValue;
    CHECK_ADAPTER_B;
    hr = m_spShellAdapter->GetUserConfig(szKey, &bstrValue, szDefault);
    ERROR_CHECK_COM(hr);
    strValue = bstrValue.m_str;
Exit0:
    return hr;
}

HRESULT CZornahelper::SetUserConfig(LPCWSTR szKey, LPCWSTR szValue)
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_L5, SetUserConfig(szKey, szValue));
}

HRESULT CZornahelper::GetAwardInfo(int nValue1, int nValue2, CString* pstrValue1, CString* pstrValue2,
                                   CString* pstrValue3)
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_L5, GetAwardInfo(nValue1, nValue2, pstrValue1, pstrValue2, pstrValue3));
}

HRESULT CZornahelper::CheckAwardNotice(LPCWSTR szNoticeId, int nValue1, int nValue2, CString* pstrFigure)
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_L5, CheckAwardNotice(szNoticeId, nValue1, nValue2, pstrFigure));
}

HRESULT CZornahelper::ConfirmAwardNotice(CString strNoticeId)
{
    ADAPTER_CALL(CHECK_ADAPTER_SILENT, LOG_L5, ConfirmAwardNotice(strNoticeId));
}

HRESULT CZornahelper::GetAwardNotice(CString* pstrNoticeId)
{
    ADAPTER_CALL(CHECK_ADAPTER_SILENT, LOG_L5, GetAwardNotice(pstrNoticeId));
}

// ---- Web requests through the engine ---------------------------------------------------------------

namespace {

// The flag the engine gets with every posted request.
constexpr BOOL kPostFlag = TRUE;
constexpr int kCheckInTimeoutSeconds = 60;
constexpr int kQueryMissionTimeoutSeconds = 30;
const wchar_t kCheckInPath[] = L"/tpoints/submit/sign/";
const wchar_t kQueryMissionPath[] = L"/taskr/queryTaskDetail/";
const wchar_t kPostMode[] = L"1";        // HttpRequest: a POST
const wchar_t kParamsPostMode[] = L"2";  // HttpRequestByParams: what every caller passes
// Both requests carry the account's token: they go to the https address only.
constexpr BOOL kTokenRequestsHttps = TRUE;

// The check-in reply's "state" values.
const wchar_t kCheckInDone[] = L"1";
const wchar_t kCheckInNoIncrease[] = L"0";
const wchar_t kCheckInTakenToday[] = L"-102";

}  // namespace

HRESULT CZornahelper::HttpRequestByParams(const std::vector<CString>& vecParams, BSTR* pbstrReply,
                                          int nTimeoutSeconds, AdapterCallback pfnCallback, LPVOID pContext)
{
    HRESULT hr = E_FAIL;
    CHECK_ADAPTER_A;
    ERROR_CHECK_BOOLEX(vecParams.size() >= 3, E_INVALIDARG);
    hr = m_spShellAdapter->HttpRequest(vecParams[0], vecParams[2].IsEmpty() ? nullptr : vecParams[2].GetString(),
                                       pbstrReply, nTimeoutSeconds, pfnCallback, pContext, kPostFlag);
    ERROR_CHECK_COM(hr);
Exit0:
    return hr;
}

HRESULT CZornahelper::HttpRequest(LPCWSTR szURL, LPCWSTR szPost, LPCWSTR szMode, BSTR* pbstrReply,
                                  int nTimeoutSeconds, BOOL bFlag)
{
    HRESULT hr = E_FAIL;
    CHECK_ADAPTER_A;
    ASSERT(!IsStrEmpty(szURL) && !IsStrEmpty(szPost));
    if (szMode && _wcsicmp(szMode, kPostMode) == 0) {
        hr = m_spShellAdapter->HttpRequest(szURL, szPost, pbstrReply, nTimeoutSeconds, nullptr, nullptr, kPostFlag);
    } else {
        CString strURL(szURL);
        strURL += szPost;
        hr = m_spShellAdapter->HttpRequest(strURL, nullptr, pbstrReply, nTimeoutSeconds, nullptr, nullptr, bFlag);
    }
    ERROR_CHECK_COM(hr);
Exit0:
    return hr;
}

HRESULT CZornahelper::HttpRequestEx(LPCWSTR szURL, LPCWSTR szParams, BSTR* pbstrReply, int nTimeoutSeconds,
                                    AdapterCallback pfnCallback, LPVOID pContext, BOOL bFlag)
{
    ADAPTER_CALL(CHECK_ADAPTER_B, LOG_L5,
                 HttpRequestEx(szURL, szParams, pbstrReply, nTimeoutSeconds, pfnCallback, pContext, bFlag));
}

HRESULT CZornahelper::CheckIn(CString& strIncrease, CString& strRewardSize, CString& strStatus,
                              AdapterCallback pfnCallback, LPVOID pContext)
{
    HRESULT hr = E_FAIL;
    TRACE_SCOPE(L"CZornahelper::CheckIn");
    CComBSTR bstrUserName;
    CComBSTR bstrUserId;
    CComBSTR bstrReply;
    CRecordTree request(L"zOrna");
    CRecordTree reply(L"");
    CString strState;
    strStatus = L"error";
    CHECK_ADAPTER_A;
    hr = GetUserInfo(&bstrUserName, nullptr, &bstrUserId, nullptr);
    ERROR_CHECK_COM(hr);
    ERROR_CHECK_BOOLEX(!IsStrEmpty(bstrUserName), E_FAIL);
    request.AddItem(L"token", GetToken());
    request.AddItem(L"userId", CString(bstrUserId));
    hr = HttpRequestByParams({GetPointServerUrl(kCheckInPath, kTokenRequestsHttps), kParamsPostMode,
                              RecordTreeToXml(request)},
                             &bstrReply, kCheckInTimeoutSeconds, pfnCallback, pContext);
    ERROR_CHECK_COM(hr);
    hr = RecordTreeFromJson(reply, bstrReply);
    ERROR_CHECK_COM(hr);
    strState = reply.GetValue(L"state");
    if (strState == kCheckInDone) {
        strRewardSize = reply.GetValue(L"rewardsize");
        strIncrease = reply.GetValue(L"increase");
        strStatus.Empty();
    } else if (strState == kCheckInNoIncrease) {
        strIncrease = L"-1";
        strRewardSize = reply.GetValue(L"rewardsize");
        if (strRewardSize.IsEmpty())
            strRewardSize = L"0";
        strStatus.Empty();
    } else if (strState == kCheckInTakenToday) {
        strStatus = L"havegot";
    }
    hr = S_OK;
Exit0:
    return hr;
}

HRESULT CZornahelper::QueryMission(CString& strReply, AdapterCallback pfnCallback, LPVOID pContext)
{
    HRESULT hr = E_FAIL;
    TRACE_SCOPE(L"CZornahelper::QueryMission");
    CComBSTR bstrReply;
    CHECK_ADAPTER_A;
    hr = HttpRequestByParams({GetWebServerUrl(kQueryMissionPath, kTokenRequestsHttps), kParamsPostMode,
                              L"token=" + GetToken()},
                             &bstrReply, kQueryMissionTimeoutSeconds, pfnCallback, pContext);
    ERROR_CHECK_COM(hr);
    strReply = bstrReply.m_str;
Exit0:
    return hr;
}

// ---- Account history in the registry ---------------------------------------------------------------

namespace {

const wchar_t kHistoryBindPath[] = L"HistoryBindPath";
const wchar_t kRecycleHistory[] = L"RecycleHistory";
const wchar_t kRecordSeparator = L'*';
const wchar_t kFieldSeparator = L'|';
const wchar_t kKindFolder[] = L"f";
const wchar_t kKindVirtualDisk[] = L"v";
const wchar_t kEngineFolderName[] = L".velta";

// The three fields of a record, or FALSE for a record of another shape.
BOOL SplitRecord(const CString& strRecord, std::vector<CString>& vecFields)
{
    vecFields.clear();
    SplitString(strRecord, kFieldSeparator, vecFields);
    return vecFields.size() == 3;
}

CString JoinRecord(const std::vector<CString>& vecFields)
{
    CString strRecord;
    strRecord.Format(L"%s|%s|%s", vecFields[0].GetString(), vecFields[1].GetString(), vecFields[2].GetString());
    return strRecord;
}

// The stored path of a binding is outside input: before anything of it is moved or deleted it
// must be a full path of its own. "E:" (a drive root without its backslash) names the current
// folder of E:, a relative path the program's current folder, "..", "." or a wildcard somewhere
// else entirely; SHFileOperation expands wildcards. The file functions also drop trailing dots
// and blanks of a name and take '/' for '\': "D:\..." is "D:\", and so is "D:\A/..". With
// bRootAllowed a drive root itself passes (its ".velta" folder belongs to the account bound to
// the whole drive).
bool IsDrivePath(const CString& strPath)
{
    const wchar_t chDrive = strPath.IsEmpty() ? L'\0' : static_cast<wchar_t>(towupper(strPath[0]));
    return strPath.GetLength() >= 3 && chDrive >= L'A' && chDrive <= L'Z' && strPath[1] == L':'
           && strPath[2] == L'\\';
}

// "\\server\share...", not the device forms "\\?\" and "\\.\".
bool IsUncPath(const CString& strPath)
{
    return strPath.GetLength() > 2 && strPath[0] == L'\\' && strPath[1] == L'\\' && strPath[2] != L'?'
           && strPath[2] != L'.';
}

// "X:\", "\\server" or "\\server\share", with or without a trailing backslash.
bool IsRootPath(const CString& strPath)
{
    CString strTrimmed(strPath);
    if (strTrimmed.Right(1) == L"\\")
        strTrimmed.Truncate(strTrimmed.GetLength() - 1);
    if (IsDrivePath(strTrimmed + L'\\'))
        return strTrimmed.GetLength() == 2;
    if (!IsUncPath(strTrimmed))
        return false;
    int nSeparators = 0;
    for (int i = 2; i < strTrimmed.GetLength(); ++i)
        nSeparators += strTrimmed[i] == L'\\' ? 1 : 0;
    return nSeparators <= 1;
}

// From nFirst on, no name of the path is empty (a trailing backslash aside), ends in a dot or a
// blank, or holds a character that makes it mean another file (wildcards, '/', a stream's ':',
// controls).
bool HasPlainNames(const CString& strPath, int nFirst)
{
    const int nLength = strPath.GetLength();
    for (int i = nFirst; i < nLength; ++i) {
        const wchar_t ch = strPath[i];
        if (ch < L' ' || wcschr(L"*?/:<>\"|", ch))
            return false;
        const bool bNameEnds = i + 1 == nLength || strPath[i + 1] == L'\\';
        if (ch == L'\\' ? (i + 1 < nLength && strPath[i + 1] == L'\\') : (bNameEnds && (ch == L'.' || ch == L' ')))
            return false;
    }
    return true;
}

bool IsOwnFullPath(const CString& strPath, bool bRootAllowed)
{
    if (strPath.GetLength() >= MAX_PATH || !(IsDrivePath(strPath) || IsUncPath(strPath))
        || !HasPlainNames(strPath, 2))
        return false;
    // What the file functions make of it must be the path itself.
    wchar_t szFull[MAX_PATH] = {};
    const DWORD dwChars = GetFullPathNameW(strPath, MAX_PATH, szFull, nullptr);
    if (dwChars == 0 || dwChars >= MAX_PATH || _wcsicmp(szFull, strPath) != 0)
        return false;
    return bRootAllowed || !IsRootPath(strPath);
}

// What RemoveUserRegInfo does on disk after the list was rewritten: a folder ("f") or disk image
// ("v") deleted with bDeleteLocal, else a folder's ".velta".
HRESULT RemoveLocalData(const CString& strKind, const CString& strPath, BOOL bDeleteLocal, IFileRemover& remover)
{
    HRESULT hr = E_FAIL;
    CString strTarget(strPath);
    if (strTarget.Right(1) == L"\\")
        strTarget.Truncate(strTarget.GetLength() - 1);
    if (bDeleteLocal && strKind == kKindFolder) {
        ERROR_CHECK_BOOLEX(IsOwnFullPath(strTarget, false), E_FAIL);
        hr = remover.ToRecycleBin(strTarget);
    } else if (bDeleteLocal) {
        ERROR_CHECK_BOOLEX(IsOwnFullPath(strTarget, false) && !PathIsDirectoryW(strTarget), E_FAIL);
        hr = remover.Delete(strTarget);
    } else {
        ERROR_CHECK_BOOLEX(IsOwnFullPath(strPath, true), E_FAIL);
        // A drive root keeps its backslash: "E:" alone is the current folder of E:.
        remover.SetNormalAttributes(IsRootPath(strTarget) ? strTarget + L'\\' : strTarget);
        hr = remover.ToRecycleBin(strTarget + L'\\' + kEngineFolderName);
    }
Exit0:
    return hr;
}

// RemoveUserRegInfo without its trace and its failure line.
HRESULT RemoveUserRecord(CZornahelper& gateway, LPCWSTR szUserId, BOOL bDeleteLocal, IFileRemover& remover)
{
    HRESULT hr = E_FAIL;
    CString strHistory = GetRegStringWhole(kHistoryBindPath, L"", FALSE);
    std::vector<CString> vecRecords;
    std::vector<CString> vecKept;
    std::vector<CString> vecFields;
    CString strRemoved;
    CString strKind;
    CString strPath;
    bool bFound = false;
    LogFormat(LOG_LEVEL_INFO, __FILE__, __LINE__, L"historyBindPath = %s ", strHistory.GetString());
    SplitString(strHistory, kRecordSeparator, vecRecords);
    for (const CString& strRecord : vecRecords) {
        if (strRecord.IsEmpty()) {
            ASSERT(0);
            continue;
        }
        if (!SplitRecord(strRecord, vecFields))
            continue;
        if (wcscmp(vecFields[0], szUserId ? szUserId : L"") != 0) {
            vecKept.push_back(JoinRecord(vecFields));
        } else if (!bFound) {
            bFound = true;
            strPath = vecFields[1];
            strKind = vecFields[2];
            strRemoved = JoinRecord(vecFields);
        }
    }
    if (!bFound || strKind.IsEmpty())
        return E_FAIL;
    strHistory = JoinRecords(vecKept);
    LogFormat(LOG_LEVEL_INFO, __FILE__, __LINE__, L"new historyBindPath = %s ", strHistory.GetString());
    hr = SetRegString(kHistoryBindPath, strHistory);
    if (strKind == kKindFolder || (bDeleteLocal && strKind == kKindVirtualDisk))
        hr = RemoveLocalData(strKind, strPath, bDeleteLocal, remover);
    if (!bDeleteLocal)
        gateway._AddRecycleUser(szUserId, strRemoved);
    return hr;
}

}  // namespace

HRESULT CZornahelper::GetHistoryBindInfos(std::vector<CBindInfo>& vecInfos)
{
    std::vector<CString> vecRecords;
    std::vector<CString> vecFields;
    vecRecords = ReadRecords(kHistoryBindPath);
    for (const CString& strRecord : vecRecords) {
        vecFields.clear();
        SplitString(strRecord, kFieldSeparator, vecFields);
        if (vecFields.size() < 3)
            continue;
        CBindInfo info;
        info.strUserId = vecFields[0];
        info.strPath = vecFields[1];
        info.strType = vecFields[2];
        if (info.strType.CompareNoCase(kKindVirtualDisk) == 0) {
            info.strUserName = GetVirtualDiskIdFromPath(info.strPath);
        } else {
            CComBSTR bstrUserName;
            if (!GetUserNameByBindPath(info.strPath, &bstrUserName))
                continue;
            info.strUserName = bstrUserName.m_str;
        }
        info.strPath.Replace(L"\\", L"\\\\");
        vecInfos.push_back(info);
    }
    return S_OK;
}

HRESULT CZornahelper::RemoveUserRegInfo(LPCWSTR szUserId, BOOL bDeleteLocal)
{
    HRESULT hr = E_FAIL;
    CString strParams;
    strParams.Format(L"szUserId=%s", szUserId ? szUserId : L"");
    CTraceStack traceStack(__FILE__, __LINE__, L"CZornahelper::RemoveUserRegInfo()", &hr, strParams, TRUE);
    hr = RemoveUserRecord(*this, szUserId, bDeleteLocal, *m_pFileRemover);
    ERROR_CHECK_COM(hr);
Exit0:
    return hr;
}

void CZornahelper::SetFileRemover(IFileRemover* pRemover)
{
    m_pFileRemover = pRemover ? pRemover : SystemFileRemover();
}

HRESULT CZornahelper::_AddRecycleUser(LPCWSTR szUserId, LPCWSTR szItem)
{
    HRESULT hr = E_FAIL;
    CString strParams;
    strParams.Format(L"szUserId=%s,item=%s", szUserId ? szUserId : L"", szItem ? szItem : L"");
    CTraceStack traceStack(__FILE__, __LINE__, L"CZornahelper::_AddRecycleUser()", &hr, strParams, TRUE);
    std::vector<CString> vecRecords;
    std::vector<CString> vecKept;
    std::vector<CString> vecFields;
    bool bReplaced = false;
    vecRecords = ReadRecords(kRecycleHistory);
    for (const CString& strRecord : vecRecords) {
        if (strRecord.IsEmpty()) {
            ASSERT(0);
            continue;
        }
        if (!SplitRecord(strRecord, vecFields))
            continue;
        if (wcscmp(vecFields[0], szUserId ? szUserId : L"") == 0) {
            vecKept.push_back(szItem ? szItem : L"");
            bReplaced = true;
        } else {
            vecKept.push_back(JoinRecord(vecFields));
        }
    }
    if (!bReplaced)
        vecKept.push_back(szItem ? szItem : L"");
    hr = SetRegString(kRecycleHistory, JoinRecords(vecKept));
    ERROR_CHECK_COM(hr);
Exit0:
    return hr;
}

HRESULT CZornahelper::DelOldUIDInfo(LPCWSTR szUserId)
{
    HRESULT hr = S_OK;
    TRACE_SCOPE(L"CZornahelper::DelOldUIDInfo");
    RemoveLoginTypeOfUser(szUserId);
    RemoveRecycleHistoryOfUser(szUserId);
    RemoveHistoryBindPathOfUser(szUserId);
    return hr;
}

HRESULT CZornahelper::ChangeOldUidInfoToNew(LPCWSTR szOldUserId, LPCWSTR szNewUserId)
{
    HRESULT hr = S_OK;
    TRACE_SCOPE(L"CZornahelper::ChangeOldUidInfoToNew");
    ChangeLoginTypeUser(szOldUserId, szNewUserId);
    ChangeRecycleHistoryUser(szOldUserId, szNewUserId);
    ChangeHistoryBindPathUser(szOldUserId, szNewUserId);
    return hr;
}

// ---- Error report ----------------------------------------------------------------------------------

namespace {

constexpr int kMaxLogFiles = 7;
constexpr int kMaxDumpFiles = 3;

// FindNewestFiles' callback for the report: files only. A sub-folder would take one of the few
// places and then fail the whole report when it is added.
BOOL AppendFilePath(LPCWSTR szFolder, LPCWSTR szName, const WIN32_FIND_DATAW& findData, LPVOID pUserData)
{
    if (!(findData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        static_cast<std::vector<CString>*>(pUserData)->push_back(CString(szFolder) + szName);
    return TRUE;
}

CString ConfigSubFolder(LPCWSTR szName)
{
    CString strFolder = GetConfigPath();
    if (!strFolder.IsEmpty() && strFolder.Right(1) != L"\\")
        strFolder += L'\\';
    return strFolder + szName;
}

// The full form of a path, for comparing two names of one file.
CString FullPathOf(LPCWSTR szPath)
{
    wchar_t szFull[MAX_PATH] = {};
    DWORD dwChars = GetFullPathNameW(szPath, MAX_PATH, szFull, nullptr);
    return dwChars > 0 && dwChars < MAX_PATH ? CString(szFull) : CString(szPath);
}

}  // namespace

HRESULT CZornahelper::GenerateLogFile(LPCWSTR szZipPath)
{
    HRESULT hr = E_FAIL;
    TRACE_SCOPE(L"CZornahelper::GenerateLogFile");
    std::vector<CString> vecFiles;
    std::vector<CString> vecDumps;
    CZipWriter hZip;
    ZRESULT zRet = ZR_OK;
    CString strZipPath;
    FindNewestFiles(ConfigSubFolder(L"log"), kMaxLogFiles, vecFiles, AppendFilePath);
    FindNewestFiles(ConfigSubFolder(L"dump"), kMaxDumpFiles, vecDumps, AppendFilePath);
    vecFiles.insert(vecFiles.end(), vecDumps.begin(), vecDumps.end());
    // Creating the archive over one of its own sources would destroy that file before it is read.
    strZipPath = FullPathOf(szZipPath ? szZipPath : L"");
    for (const CString& strFile : vecFiles)
        ERROR_CHECK_BOOLEX(FullPathOf(strFile).CompareNoCase(strZipPath) != 0, E_INVALIDARG);
    hZip.Create(szZipPath);
    ERROR_CHECK_BOOLEX(hZip, E_FAIL);
    for (const CString& strFile : vecFiles) {
        // A file that went away since it was listed is left out quietly.
        if (!PathFileExistsW(strFile))
            continue;
        zRet = hZip.Add(PathFindFileNameW(strFile), strFile);
        // After a failed addition hZip still completes the archive as it goes: what went in
        // before stays readable.
        ERROR_CHECK_BOOLEX_FMT(ZR_OK == zRet, E_FAIL, L"ZipAdd failed:%d,%s ", zRet, strFile.GetString());
    }
    // An archive whose closing fails is incomplete: that is a failure too.
    zRet = hZip.Close();
    ERROR_CHECK_BOOLEX(ZR_OK == zRet, E_FAIL);
    hr = S_OK;
Exit0:
    return hr;
}

// ---- The tool library -------------------------------------------------------------------------------

// A tool function's int result, a negative one logged as a failure.
#define TOOL_CALL(call) \
    HRESULT hr = call;  \
    ERROR_CHECK_COM(hr); \
    Exit0:              \
    return hr

int CZornahelper::ToolRun()
{
    TOOL_CALL(zOrnaTool_Run());
}

HRESULT CZornahelper::ToolExit()
{
    zOrnaTool_Exit();
    return S_OK;
}

int CZornahelper::ToolCanSyncIEFavorite()
{
    return zOrnaTool_CanSyncIEFavorite() ? 1 : 0;
}

int CZornahelper::ToolCanSyncMsnMessage()
{
    return zOrnaTool_CanSyncMsnMessage() ? 1 : 0;
}

int CZornahelper::ToolSyncIEFavorite(BOOL bOn)
{
    TOOL_CALL(zOrnaTool_SyncIEFavorite(bOn != FALSE));
}

int CZornahelper::ToolSyncMsnMessage(BOOL bOn)
{
    TOOL_CALL(zOrnaTool_SyncMsnMessage(bOn != FALSE));
}

BOOL CZornahelper::IsToolRun()
{
    BOOL bToolRun = FALSE;
    CHECK_ADAPTER_D;
    bToolRun = m_bToolRun;
Exit0:
    return bToolRun;
}

// ---- Transfer figures and size texts ---------------------------------------------------------------

float CZornahelper::GetTotalSpeed(const ZornaState* pZornaState)
{
    float fSpeed = 0;
    if (!pZornaState)
        return fSpeed;
    for (const ZornaTransferInfo& transfer : pZornaState->Sync.Transfers)
        fSpeed = static_cast<float>(fSpeed + transfer.dSpeed);
    return fSpeed;
}

CString CZornahelper::GetRemainTimeText(const ZornaState* pZornaState)
{
    CString strText;
    if (!pZornaState)
        return strText;
    const ZornaSyncInfo& sync = pZornaState->Sync;
    double dSpeed = 0;
    LONGLONG llRemain = sync.llRemainBytes;
    for (const ZornaTransferInfo& transfer : sync.Transfers) {
        if (!transfer.bActive)
            continue;
        dSpeed += transfer.dSpeed;
        llRemain = static_cast<LONGLONG>(static_cast<double>(llRemain) - transfer.dDone);
    }
    LONGLONG llSeconds = 0;
    // Below 1 KB per second the division says nothing (and by 0 it is undefined): one second for
    // each file still to sync instead.
    if (static_cast<int>(dSpeed) != 0)
        llSeconds = static_cast<LONGLONG>(static_cast<double>(llRemain / 1024) / dSpeed) + sync.nExtraSeconds;
    else
        llSeconds = static_cast<LONGLONG>(sync.nUploadCount) + sync.nDownloadCount;
    // More done than announced as remaining gives a negative estimate: nothing to show, rather
    // than a time with minus signs.
    if (llSeconds <= 0)
        return strText;
    if (llSeconds / 3600 >= 24)
        return CString(L"1日以上");
    wchar_t szTime[16] = {};
    CTimeSpan(llSeconds).Format(szTime, _countof(szTime), L"%H:%M:%S");
    strText = szTime;
    return strText;
}

CString CZornahelper::FormatSize(ULONGLONG ullSize, int nDecimals)
{
    constexpr ULONGLONG kKB = 1024;
    constexpr ULONGLONG kMB = kKB * 1024;
    constexpr ULONGLONG kGB = kMB * 1024;
    // The switch to the larger unit comes at 1000 of the smaller one.
    constexpr ULONGLONG kUnitStep = 1000;
    if (ullSize == 0)
        return CString(L"0KB");
    LPCWSTR szUnitFormat = L"%dfKB";
    double dValue = static_cast<double>(ullSize) / kKB;
    if (ullSize >= kUnitStep * kMB) {
        szUnitFormat = L"%dfGB";
        dValue = static_cast<double>(ullSize) / kGB;
    } else if (ullSize >= kUnitStep * kKB) {
        szUnitFormat = L"%dfMB";
        dValue = static_cast<double>(ullSize) / kMB;
    }
    CString strFormat;
    strFormat.Format(szUnitFormat, nDecimals);
    strFormat = L"%." + strFormat;
    CString strText;
    strText.Format(strFormat, dValue);
    return strText;
}
