#include "rpc/ipc/ipc.h"

#include "common/systemfunction.h"
#include "errorcheck/errorcheck.h"
#include "rpc/ipc/npipe.h"

#include <atlbase.h>

#include <cwchar>
#include <vector>

const wchar_t kSyncCenterPipeName[] = L"_rpcfrm_pipname_zorna_";
const wchar_t kInstanceMutexName[] = L"Brenmoor_Pellacor_Instance_Mutex";

namespace {

// The client identifies itself but cannot be impersonated beyond that, and every read and write
// is overlapped so that it can be bounded.
constexpr DWORD kClientOpenFlags = SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION | FILE_FLAG_OVERLAPPED;

constexpr DWORD kNoSession = 0xFFFFFFFF;

// Room for the longest pipe name the system accepts.
constexpr size_t kMaxPipeNameChars = 256;
wchar_t g_szPipeName[kMaxPipeNameChars + 1];  // empty: kSyncCenterPipeName
wchar_t g_szMutexName[MAX_PATH + 1];           // empty: kInstanceMutexName; both under TestNameLock()

typedef ATL::CComCritSecLock<ATL::CComAutoCriticalSection> NameLock;

ATL::CComAutoCriticalSection& TestNameLock()
{
    static ATL::CComAutoCriticalSection s_lock;
    return s_lock;
}

// A name a test has chosen (empty: the program's own).
CString ReadTestName(const wchar_t* szChosen, const wchar_t* szDefault)
{
    NameLock lock(TestNameLock());
    return CString(szChosen[0] ? szChosen : szDefault);
}

void WriteTestName(wchar_t* szChosen, size_t nMaxChars, LPCWSTR szName)
{
    NameLock lock(TestNameLock());
    wcsncpy(szChosen, szName ? szName : L"", nMaxChars);
    szChosen[nMaxChars] = L'\0';
}

typedef BOOL(WINAPI* PFN_GetNamedPipeServerProcessId)(HANDLE hPipe, PULONG pulServerProcessId);

// The pipe is opened by a name anyone can create: only a server in the caller's own session is
// told anything. A refused server is logged and the pipe closed.
// Windows XP cannot name the process that serves a pipe (the function came with Vista): there the
// check is skipped and the call goes on as before it existed; wherever the function exists, its
// failure refuses the server like a foreign session does.
bool CheckServer(CNamedPipe& pipe, const ClientCallOptions& options)
{
    static const PFN_GetNamedPipeServerProcessId pfnServerProcessId =
        GetSystemFunction<PFN_GetNamedPipeServerProcessId>(L"kernel32.dll", "GetNamedPipeServerProcessId");
    if (!pfnServerProcessId)
        return true;
    BOOL (*pfnCheck)(DWORD) = options.pfnCheckServer ? options.pfnCheckServer : IsServerInCallerSession;
    ULONG ulServerProcessId = 0;
    if (pfnServerProcessId(pipe.GetHandle(), &ulServerProcessId) && pfnCheck(ulServerProcessId))
        return true;
    LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"Ipc Server Refused: process %u", ulServerProcessId);
    pipe.Close();
    return false;
}

// Connects, sends the request and reads the whole reply into `reply` (steps that can fail without
// an exception). S_OK only when the reply was read completely.
HRESULT Exchange(LPCWSTR szPipeName, LPCWSTR szMethodPath, CParamStream& stream,
                 const ClientCallOptions& options, CNamedPipe& pipe, std::vector<BYTE>& reply)
{
    HRESULT hr = E_FAIL;
    bool bRet = false;
    BYTE* pBuf = nullptr;
    int nLength = 0;
    int nReplyLength = 0;
    // Wide enough for every count it is compared with: the request length, and the reply's R read
    // as a signed value.
    LONGLONG nStreamLen = 0;
    DWORD dwWrite = 0;
    DWORD dwRead = 0;

    // A free instance is taken at once: that is where both waits would return at once, and each
    // wait is a costly round trip. Otherwise (every instance busy, no pipe, no access) the two
    // waits and the one attempt to open follow, with their results.
    bRet = szPipeName && *szPipeName &&
           pipe.Open(szPipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, kClientOpenFlags);
    if (!bRet) {
        if (!CNamedPipe::Wait(szPipeName, kPipeWaitMs)) {
            hr = RPC_E_SERVER_DIED;  // nobody serves the pipe: the caller decides what that means
            goto Exit0;
        }
        if (CNamedPipe::Wait(szPipeName, kPipeWaitMs)) {
            bRet = pipe.Open(szPipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, kClientOpenFlags);
            if (!bRet)
                LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"Ipc Server Pipe Busy");
        }
    }
    if (bRet)
        bRet = CheckServer(pipe, options);
    ERROR_CHECK_BOOLEX(bRet, RPC_E_CONNECTION_TERMINATED);
    pipe.SetIoTimeout(options.dwReplyTimeoutMs, options.pfnTickCount);

    stream.PushFrontFuncName(szMethodPath);
    nLength = stream.Flatten(&pBuf);
    ERROR_CHECK_BOOLEX(pBuf, RPC_E_CLIENT_CANTMARSHAL_DATA);
    nStreamLen = nLength;
    bRet = pipe.Write(&nLength, sizeof(int), &dwWrite);
    ERROR_CHECK_BOOLEX(bRet && dwWrite == sizeof(int), RPC_E_CLIENT_CANTMARSHAL_DATA);
    bRet = pipe.Write(pBuf, nLength, &dwWrite);
    ERROR_CHECK_BOOLEX(bRet && dwWrite == nStreamLen, RPC_E_CLIENT_CANTMARSHAL_DATA);

    bRet = pipe.Read(&nReplyLength, sizeof(int), &dwRead);
    nStreamLen = nReplyLength;
    ERROR_CHECK_BOOLEX(bRet && nStreamLen > 0 && dwRead == sizeof(int), RPC_E_CLIENT_CANTUNMARSHAL_DATA);
    // R comes from whoever serves the pipe: checked before anything is allocated for it.
    ERROR_CHECK_BOOLEX(nStreamLen <= options.dwMaxReplyBytes, RPC_E_CLIENT_CANTUNMARSHAL_DATA);
    reply.resize(nReplyLength);
    bRet = pipe.Read(reply.data(), nReplyLength, &dwRead);
    ERROR_CHECK_BOOLEX(bRet && dwRead == nStreamLen, RPC_E_CLIENT_CANTUNMARSHAL_DATA);
    hr = S_OK;
Exit0:
    return hr;
}

}  // namespace

BOOL IsServerInCallerSession(DWORD dwProcessId)
{
    // A process never changes its session: the caller's own is asked once.
    static const DWORD s_dwOwnSession = [] {
        DWORD dwSession = 0;
        return ::ProcessIdToSessionId(::GetCurrentProcessId(), &dwSession) ? dwSession : kNoSession;
    }();
    DWORD dwServerSession = kNoSession;
    return s_dwOwnSession != kNoSession && ::ProcessIdToSessionId(dwProcessId, &dwServerSession) &&
           dwServerSession == s_dwOwnSession;
}

HRESULT ClientCall(LPCWSTR szPipeName, LPCWSTR szMethodPath, CParamStream& stream, const ClientCallOptions* pOptions)
{
    const ClientCallOptions defaults;
    const ClientCallOptions& options = pOptions ? *pOptions : defaults;
    HRESULT hr = RPC_E_FAULT;
    CNamedPipe pipe;
    try {
        std::vector<BYTE> reply;
        hr = Exchange(szPipeName, szMethodPath, stream, options, pipe, reply);
        stream.Clear();
        if (hr == S_OK) {
            stream.PushBuffer(reply.data(), static_cast<int>(reply.size()));
            std::vector<BYTE>().swap(reply);
            int nResult = 0;
            stream.PopInt(nResult);  // a reply shorter than its hr throws here
            hr = static_cast<HRESULT>(nResult);
        }
    } catch (...) {
        // Nothing may leave a call: the shell extension calls from Explorer's threads.
        stream.Clear();
        hr = RPC_E_FAULT;
        wchar_t szText[CLogFile::kMaxTextChars + 1];
        _snwprintf(szText, CLogFile::kMaxTextChars, L"Zorna-IPC: ClientCall %s Exception!",
                   szMethodPath ? szMethodPath : L"");
        szText[CLogFile::kMaxTextChars] = L'\0';
        ::OutputDebugStringW(szText);
        LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, szText);
    }
    pipe.Close();
    return hr;
}

CString GetSyncCenterPipeName()
{
    return ReadTestName(g_szPipeName, kSyncCenterPipeName);
}

void SetSyncCenterPipeName(LPCWSTR szPipeName)
{
    WriteTestName(g_szPipeName, kMaxPipeNameChars, szPipeName);
}

CString GetInstanceMutexName()
{
    return ReadTestName(g_szMutexName, kInstanceMutexName);
}

void SetInstanceMutexName(LPCWSTR szMutexName)
{
    WriteTestName(g_szMutexName, MAX_PATH, szMutexName);
}
