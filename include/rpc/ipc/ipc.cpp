#include "rpc/ipc/ipc.h"

#include "common/systemfunction.h"
#include "errorcheck/errorcheck.h"
#include "rpc/ipc/npipe.h"

#include <atlbase.h>

#include <cwchar>
#include <mutex>
#include <utility>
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

// The last server process that passed the checks, held open: while the handle is held its id
// cannot pass to another process, so the same id of a process still running is the same server,
// and a process never changes its session or user. Spares the checks' calls on every request (the
// extension asks for every item Explorer shows).
class CVerifiedServer {
public:
    ~CVerifiedServer()
    {
        if (m_hProcess)
            ::CloseHandle(m_hProcess);
    }

    bool IsKnown(DWORD dwProcessId)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_hProcess && m_dwProcessId == dwProcessId && ::WaitForSingleObject(m_hProcess, 0) == WAIT_TIMEOUT;
    }

    void Remember(DWORD dwProcessId)
    {
        HANDLE hProcess = ::OpenProcess(SYNCHRONIZE, FALSE, dwProcessId);
        if (!hProcess)
            return;
        std::lock_guard<std::mutex> lock(m_lock);
        std::swap(hProcess, m_hProcess);
        m_dwProcessId = dwProcessId;
        if (hProcess)
            ::CloseHandle(hProcess);
    }

private:
    std::mutex m_lock;
    DWORD m_dwProcessId = 0;
    HANDLE m_hProcess = nullptr;
};

CVerifiedServer& VerifiedServer()
{
    static CVerifiedServer s_server;
    return s_server;
}

// The pipe is opened by a name anyone can create: only a server of the caller's own user, in the
// caller's own session, is told anything. A refused server is logged and the pipe closed.
// Windows XP cannot name the process that serves a pipe (the function came with Vista): there the
// checks are skipped and the call goes on as before they existed; wherever the function exists,
// its failure refuses the server like a foreign session or user does.
bool CheckServer(CNamedPipe& pipe, const ClientCallOptions& options)
{
    static const PFN_GetNamedPipeServerProcessId pfnServerProcessId =
        GetSystemFunction<PFN_GetNamedPipeServerProcessId>(L"kernel32.dll", "GetNamedPipeServerProcessId");
    if (!pfnServerProcessId)
        return true;
    // Only the program's own checks are remembered, never those a test puts in their place.
    const bool bDefaultCheck = !options.pfnCheckServer || options.pfnCheckServer == IsServerInCallerSession;
    BOOL (*pfnCheck)(DWORD) = bDefaultCheck ? IsServerInCallerSession : options.pfnCheckServer;
    ULONG ulServerProcessId = 0;
    if (!pfnServerProcessId(pipe.GetHandle(), &ulServerProcessId))
        ulServerProcessId = 0;
    else if (bDefaultCheck && VerifiedServer().IsKnown(ulServerProcessId))
        return true;
    if (ulServerProcessId && pfnCheck(ulServerProcessId) && IsServerRunAsCaller(ulServerProcessId)) {
        if (bDefaultCheck)
            VerifiedServer().Remember(ulServerProcessId);
        return true;
    }
    LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"Ipc Server Refused: process %u", ulServerProcessId);
    pipe.Close();
    return false;
}

// The time left of a call's bound (INFINITE: no bound). Tick counts wrap after 49.7 days; the
// difference of two of them does not.
class CCallDeadline {
public:
    CCallDeadline(DWORD dwBudgetMs, CNamedPipe::PFNTICKCOUNT pfnTickCount)
        : m_pfnTickCount(pfnTickCount ? pfnTickCount : ::GetTickCount), m_dwStart(m_pfnTickCount()),
          m_dwBudget(dwBudgetMs)
    {
    }

    // The smaller of dwStepMs and the time left; 0 once the bound has run out.
    DWORD Limit(DWORD dwStepMs) const
    {
        if (m_dwBudget == INFINITE)
            return dwStepMs;
        const DWORD dwSpent = m_pfnTickCount() - m_dwStart;
        const DWORD dwLeft = dwSpent >= m_dwBudget ? 0 : m_dwBudget - dwSpent;
        return dwLeft < dwStepMs ? dwLeft : dwStepMs;
    }

private:
    CNamedPipe::PFNTICKCOUNT m_pfnTickCount;
    DWORD m_dwStart;
    DWORD m_dwBudget;
};

// Waits for a free instance within the step's share of the call's bound. (A wait of 0 would be
// the pipe's own default time-out, so a spent bound does not wait at all.)
bool WaitForInstance(LPCWSTR szPipeName, const CCallDeadline& deadline, const ClientCallOptions& options)
{
    const DWORD dwWait = deadline.Limit(kPipeWaitMs);
    return dwWait > 0 && CNamedPipe::Wait(szPipeName, dwWait, options.pfnWaitNamedPipe);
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
    const CCallDeadline deadline(options.dwCallTimeoutMs, options.pfnTickCount);

    // A free instance is taken at once: that is where both waits would return at once, and each
    // wait is a costly round trip. Otherwise (every instance busy, no pipe, no access) the two
    // waits and the one attempt to open follow, with their results.
    bRet = szPipeName && *szPipeName &&
           pipe.Open(szPipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, kClientOpenFlags);
    if (!bRet) {
        if (!WaitForInstance(szPipeName, deadline, options)) {
            hr = RPC_E_SERVER_DIED;  // nobody serves the pipe: the caller decides what that means
            goto Exit0;
        }
        if (WaitForInstance(szPipeName, deadline, options)) {
            bRet = pipe.Open(szPipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, kClientOpenFlags);
            if (!bRet)
                LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"Ipc Server Pipe Busy");
        }
    }
    if (bRet)
        bRet = CheckServer(pipe, options);
    ERROR_CHECK_BOOLEX(bRet, RPC_E_CONNECTION_TERMINATED);
    // The writes and reads get their own bound, and no more than what is left of the call's.
    pipe.SetIoTimeout(deadline.Limit(options.dwReplyTimeoutMs), options.pfnTickCount, options.pfnWaitForObject);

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

namespace {

// The user of the calling process, read once: a process never changes its user.
const std::vector<BYTE>& OwnUserSid()
{
    static const std::vector<BYTE> s_sid = [] {
        std::vector<BYTE> sid;
        HANDLE hToken = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &hToken))
            return sid;
        BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
        DWORD cb = 0;
        if (::GetTokenInformation(hToken, TokenUser, buffer, sizeof(buffer), &cb)) {
            PSID pSid = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
            if (::IsValidSid(pSid)) {
                const BYTE* p = static_cast<const BYTE*>(pSid);
                sid.assign(p, p + ::GetLengthSid(pSid));
            }
        }
        ::CloseHandle(hToken);
        return sid;
    }();
    return s_sid;
}

}  // namespace

BOOL IsServerRunAsCaller(DWORD dwProcessId)
{
    const std::vector<BYTE>& ownSid = OwnUserSid();
    if (ownSid.empty())
        return FALSE;
    // The limited right (enough for the token) is what a process of another integrity level
    // grants; Windows XP knows only the full query right.
    constexpr DWORD kQueryLimitedInformation = 0x1000;  // PROCESS_QUERY_LIMITED_INFORMATION
    HANDLE hProcess = ::OpenProcess(kQueryLimitedInformation, FALSE, dwProcessId);
    if (!hProcess)
        hProcess = ::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, dwProcessId);
    if (!hProcess)
        return FALSE;
    BOOL bSame = FALSE;
    HANDLE hToken = nullptr;
    if (::OpenProcessToken(hProcess, TOKEN_QUERY, &hToken)) {
        BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
        DWORD cb = 0;
        if (::GetTokenInformation(hToken, TokenUser, buffer, sizeof(buffer), &cb)) {
            PSID pSid = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
            bSame = ::IsValidSid(pSid) && ::EqualSid(pSid, const_cast<BYTE*>(ownSid.data()));
        }
        ::CloseHandle(hToken);
    }
    ::CloseHandle(hProcess);
    return bSame;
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
