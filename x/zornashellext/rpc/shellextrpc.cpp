#include "rpc/shellextrpc.h"

#include "common/filehlper.h"
#include "errorcheck/errorcheck.h"
#include "rpc/ipc/ipc.h"
#include "zorna/zorna_hlp.h"

#include <mutex>

namespace {

// Who makes a request decides its bound (see the header): Explorer's thread asking for a badge or
// a menu item, Explorer's thread carrying out the command the user chose, or one of our workers.
enum class Caller { ShellThread, UserCommand, Worker };

DWORD(WINAPI* volatile g_pfnTickCount)() = ::GetTickCount;
DWORD(WINAPI* volatile g_pfnWaitForObject)(HANDLE, DWORD) = ::WaitForSingleObject;
BOOL(WINAPI* volatile g_pfnWaitNamedPipe)(LPCWSTR, DWORD) = ::WaitNamedPipeW;

DWORD Now() { return g_pfnTickCount(); }

// The deadline of the menu the calling thread is building, if any.
thread_local const CShellRequestDeadline* t_pDeadline = nullptr;

// The pause of Explorer's threads after a request that ran out its bound. Lock discipline: both
// values are only read and written under g_pauseLock.
std::mutex g_pauseLock;
bool g_bPaused = false;
DWORD g_dwPauseStart = 0;

// The bound of the next question on Explorer's threads; 0 when it is not to be sent.
DWORD ShellThreadBound()
{
    {
        std::lock_guard<std::mutex> lock(g_pauseLock);
        if (g_bPaused && Now() - g_dwPauseStart < kShellThreadPauseMs)
            return 0;
        g_bPaused = false;
    }
    const DWORD dwLeft = t_pDeadline ? t_pDeadline->Left() : kShellThreadRequestMs;
    return dwLeft < kShellThreadRequestMs ? dwLeft : kShellThreadRequestMs;
}

void StartPause()
{
    std::lock_guard<std::mutex> lock(g_pauseLock);
    g_bPaused = true;
    g_dwPauseStart = Now();
}

bool IsTransportFailure(HRESULT hr)
{
    return hr == RPC_E_SERVER_DIED || hr == RPC_E_CONNECTION_TERMINATED || hr == RPC_E_CLIENT_CANTMARSHAL_DATA ||
           hr == RPC_E_CLIENT_CANTUNMARSHAL_DATA;
}

// Sends the request (the values already pushed) and returns its result; the stream then holds the
// reply's out values.
HRESULT Call(LPCWSTR szMethodPath, CParamStream& stream, Caller caller)
{
    ClientCallOptions options;
    if (caller == Caller::Worker)
        return ClientCall(GetSyncCenterPipeName(), szMethodPath, stream, &options);
    const DWORD dwBound = caller == Caller::UserCommand ? kShellThreadRequestMs : ShellThreadBound();
    if (dwBound == 0) {
        stream.Clear();
        return SHELLRPC_E_PAUSED;
    }
    options.dwCallTimeoutMs = dwBound;
    options.pfnTickCount = g_pfnTickCount;
    options.pfnWaitForObject = g_pfnWaitForObject;
    options.pfnWaitNamedPipe = g_pfnWaitNamedPipe;
    const DWORD dwStart = Now();
    const HRESULT hr = ClientCall(GetSyncCenterPipeName(), szMethodPath, stream, &options);
    // A program that is not there fails at once; one that was given a request's whole bound and
    // gave nothing starts the pause. A request its menu's deadline cut short says nothing about
    // the program: each of a menu's questions may have been answered at once.
    if (IsTransportFailure(hr) && dwBound == kShellThreadRequestMs && Now() - dwStart >= dwBound)
        StartPause();
    return hr;
}

// A request whose parameters are the int32 1 and the given strings, and which pops nothing.
HRESULT CallWithStrings(LPCWSTR szMethodPath, std::initializer_list<LPCWSTR> strings, Caller caller)
{
    CParamStream stream;
    stream.PushInt(1);
    for (LPCWSTR sz : strings)
        stream.PushString(sz);
    return Call(szMethodPath, stream, caller);
}

HRESULT CallWithoutParams(LPCWSTR szMethodPath, Caller caller)
{
    CParamStream stream;
    return Call(szMethodPath, stream, caller);
}

// A failed request logged as "CHECK_COM hr = %x: hr" (level 9).
HRESULT TraceFailure(HRESULT hr)
{
    CHECK_COM(hr);
Exit0:
    return hr;
}

// A failed request logged as "ERROR_CHECK_COM hr = %x: hr" (level 5).
HRESULT LogFailure(HRESULT hr)
{
    ERROR_CHECK_COM(hr);
Exit0:
    return hr;
}

// The "SyncRoot" setting as last read, read again only once the key has changed: the badges ask
// for it for every item of every folder Explorer shows, and the registry's open, read and close
// cost Explorer's thread more than the badge's own pipe request. A change notification on the key,
// armed before each read, says when the remembered value is stale, so a change the program makes
// counts at the next question; while the key cannot be watched, every use reads afresh.
class CSyncRootSetting {
public:
    ~CSyncRootSetting()
    {
        if (m_hKey)
            ::RegCloseKey(m_hKey);
        if (m_hChanged)
            ::CloseHandle(m_hChanged);
    }

    CString Read()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_bWatched && ::WaitForSingleObject(m_hChanged, 0) == WAIT_TIMEOUT)
            return m_strValue;
        m_bWatched = Watch();
        m_strValue = GetRegString(L"SyncRoot", L"", FALSE);
        return m_strValue;
    }

private:
    bool Watch()
    {
        if (!m_hChanged)
            m_hChanged = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (!m_hChanged)
            return false;
        if (!m_hKey && ::RegOpenKeyExW(HKEY_CURRENT_USER, kVeltaRegKey, 0, KEY_NOTIFY, &m_hKey) != ERROR_SUCCESS) {
            m_hKey = nullptr;
            return false;
        }
        if (::RegNotifyChangeKeyValue(m_hKey, FALSE, REG_NOTIFY_CHANGE_LAST_SET, m_hChanged, TRUE) == ERROR_SUCCESS)
            return true;
        // A deleted key cannot be watched any more: the next use opens it anew.
        ::RegCloseKey(m_hKey);
        m_hKey = nullptr;
        return false;
    }

    std::mutex m_lock;  // over everything below
    HKEY m_hKey = nullptr;
    HANDLE m_hChanged = nullptr;  // auto-reset: taken by the test that finds it set
    bool m_bWatched = false;
    CString m_strValue;
};

}  // namespace

CShellRequestDeadline::CShellRequestDeadline() : m_dwStart(Now()), m_bOuter(t_pDeadline == nullptr)
{
    if (m_bOuter)
        t_pDeadline = this;
}

CShellRequestDeadline::~CShellRequestDeadline()
{
    if (m_bOuter)
        t_pDeadline = nullptr;
}

DWORD CShellRequestDeadline::Left() const
{
    const DWORD dwSpent = Now() - m_dwStart;
    return dwSpent < kShellThreadRequestMs ? kShellThreadRequestMs - dwSpent : 0;
}

void SetShellRequestClock(DWORD(WINAPI* pfnTickCount)())
{
    g_pfnTickCount = pfnTickCount ? pfnTickCount : ::GetTickCount;
}

void SetShellRequestWaits(DWORD(WINAPI* pfnWaitForObject)(HANDLE, DWORD), BOOL(WINAPI* pfnWaitNamedPipe)(LPCWSTR, DWORD))
{
    g_pfnWaitForObject = pfnWaitForObject ? pfnWaitForObject : ::WaitForSingleObject;
    g_pfnWaitNamedPipe = pfnWaitNamedPipe ? pfnWaitNamedPipe : ::WaitNamedPipeW;
}

CString ReadSyncRoot()
{
    static CSyncRootSetting s_setting;
    return s_setting.Read();
}

BOOL IsUnderSyncRoot(LPCWSTR szPath, BOOL bTrailing)
{
    const CString strSyncRoot = ReadSyncRoot();
    return !strSyncRoot.IsEmpty() && IsPathUnder(szPath, strSyncRoot, bTrailing);
}

CString MakeSyncRootRelativePath(LPCWSTR szPath) { return MakeSyncRootRelativePath(szPath, ReadSyncRoot()); }

CString MakeSyncRootRelativePath(LPCWSTR szPath, CString pathSyncRoot)
{
    ASSERT(!IsStrEmpty((LPCWSTR)pathSyncRoot));
    NormalizePathEnds(pathSyncRoot, FALSE, FALSE);
    CString strPath = szPath ? szPath : L"";
    if (!IsPathUnder(strPath, pathSyncRoot, TRUE))
        return strPath;
    CString strRelative = strPath.Mid(pathSyncRoot.GetLength());
    return strRelative.IsEmpty() ? CString(L"\\") : strRelative;
}

HRESULT QueryFileStateByPath(LPCWSTR szPath, int& nFlags)
{
    return RpcQueryFileState(MakeSyncRootRelativePath(szPath), nFlags);
}

HRESULT RpcSnapshotSync(LPCWSTR szText)
{
    return CallWithStrings(L"/synccenter/snapshotsync", {szText}, Caller::UserCommand);
}

HRESULT RpcPriorityTask(LPCWSTR szPath)
{
    return CallWithStrings(L"/synccenter/prioritytask", {szPath}, Caller::UserCommand);
}

HRESULT RpcIsFilterPath(LPCWSTR szPath, int& nFiltered)
{
    nFiltered = 0;
    CParamStream stream;
    stream.PushInt(1).PushString(MakeSyncRootRelativePath(szPath));
    HRESULT hr = Call(L"/synccenter/isfilterpath", stream, Caller::ShellThread);
    if (SUCCEEDED(hr)) {
        try {
            stream.PopInt(nFiltered);
        } catch (const CParamStreamException& e) {
            hr = e.GetResult();
        }
    }
    return TraceFailure(hr);
}

HRESULT RpcShowHistoryDlg(LPCWSTR szPath)
{
    return CallWithStrings(L"/synccenter/showhistorydlg", {MakeSyncRootRelativePath(szPath)}, Caller::UserCommand);
}

HRESULT RpcQueryFileState(LPCWSTR szRelPath, int& nFlags)
{
    nFlags = 0;
    CParamStream stream;
    stream.PushInt(1).PushString(szRelPath);
    HRESULT hr = Call(L"/synccenter/queryfilestate", stream, Caller::ShellThread);
    if (hr == S_OK) {
        try {
            stream.PopInt(nFlags);
        } catch (const CParamStreamException& e) {
            hr = e.GetResult();
            nFlags = 0;
        }
    }
    return hr;
}

HRESULT RpcShareFileSetting(LPCWSTR szFileId, LPCWSTR szSid, LPCWSTR szEmail)
{
    HRESULT hr = E_FAIL;
    CHECK_COM_MSG(CallWithStrings(L"/synccenter/sharefilesetting", {szFileId, szSid, szEmail}, Caller::UserCommand),
                  L"打开共享设置对话框失败!");
Exit0:
    return hr;
}

HRESULT RpcExitShare(LPCWSTR szFileId)
{
    return LogFailure(CallWithStrings(L"/synccenter/exitshare", {szFileId}, Caller::Worker));
}

HRESULT RpcQueryInfoForShareFile(LPCWSTR szPath, CString& strFileId, CString& strSid, CString& strEmail)
{
    strEmail.Empty();
    strSid.Empty();
    strFileId.Empty();
    if (!IsUnderSyncRoot(szPath, TRUE))
        return S_OK;
    CParamStream stream;
    stream.PushInt(1).PushString(MakeSyncRootRelativePath(szPath));
    HRESULT hr = Call(L"/synccenter/queryinfoforsharefile", stream, Caller::ShellThread);
    if (hr != SHARESTATE_SHAREABLE && hr != SHARESTATE_SHARED && hr != SHARESTATE_UNREGISTERED)
        return hr;
    try {
        int nHasInfo = 0;
        stream.PopInt(nHasInfo);
        if (nHasInfo)
            stream.PopString(strSid).PopString(strEmail).PopString(strFileId);
    } catch (const CParamStreamException& e) {
        hr = e.GetResult();
        strEmail.Empty();
        strSid.Empty();
        strFileId.Empty();
    }
    return hr;
}

HRESULT RpcGetUserSpaceInfo(CString& strTotal, CString& strUsed)
{
    strTotal.Empty();
    strUsed.Empty();
    CParamStream stream;
    HRESULT hr = Call(L"/synccenter/getuserspaceinfo", stream, Caller::Worker);
    if (SUCCEEDED(hr)) {
        try {
            stream.PopString(strTotal).PopString(strUsed);
        } catch (const CParamStreamException& e) {
            hr = e.GetResult();
            strTotal.Empty();
            strUsed.Empty();
        }
    }
    return TraceFailure(hr);
}

HRESULT RpcPopupDisk() { return TraceFailure(CallWithoutParams(L"/synccenter/popupdisk", Caller::Worker)); }

HRESULT RpcPubOutLink(LPCWSTR szPath)
{
    return LogFailure(CallWithStrings(L"/synccenter/puboutlink", {szPath}, Caller::UserCommand));
}

HRESULT RpcSyncHelper() { return TraceFailure(CallWithoutParams(L"/synccenter/synchelper", Caller::UserCommand)); }

HRESULT RpcFindDelFile() { return TraceFailure(CallWithoutParams(L"/synccenter/finddelfile", Caller::UserCommand)); }
