#include "rpc/ipc/npipe.h"

#include "errorcheck/errorcheck.h"

#include <cwchar>

namespace {

constexpr wchar_t kPipePathFormat[] = L"\\\\.\\PIPE\\%s";
constexpr size_t kMaxPipePath = 256 + 10;  // the system's limit on pipe names, with the prefix

// False when the name is empty or too long for a pipe path.
bool BuildPipePath(LPCWSTR szPipeName, wchar_t (&szPath)[kMaxPipePath])
{
    if (!szPipeName || !*szPipeName)
        return false;
    int nLength = _snwprintf(szPath, kMaxPipePath, kPipePathFormat, szPipeName);
    return nLength > 0 && static_cast<size_t>(nLength) < kMaxPipePath;
}

}  // namespace

CNamedPipe::CNamedPipe()
    : m_hPipe(INVALID_HANDLE_VALUE), m_hIoEvent(nullptr), m_bOverlapped(false), m_dwIoTimeout(INFINITE),
      m_dwIoStart(0), m_pfnTickCount(::GetTickCount),
      m_pfnWait(::WaitForSingleObject)
{
}

CNamedPipe::~CNamedPipe()
{
    Close();
}

bool CNamedPipe::Open(LPCWSTR szPipeName, DWORD dwDesiredAccess, DWORD dwShareMode,
                      LPSECURITY_ATTRIBUTES pSecurityAttributes, DWORD dwFlagsAndAttributes)
{
    ASSERT(!IsOpen());
    ASSERT(szPipeName && wcslen(szPipeName));
    wchar_t szPath[kMaxPipePath];
    if (IsOpen() || !BuildPipePath(szPipeName, szPath))
        return false;
    m_hPipe = ::CreateFileW(szPath, dwDesiredAccess, dwShareMode, pSecurityAttributes, OPEN_EXISTING,
                            dwFlagsAndAttributes, nullptr);
    if (!IsOpen())
        return false;
    // The event of the overlapped operations only once there is a pipe: a missing or busy pipe
    // (a badge asked while the program is not running) costs no more than the attempt to open.
    m_bOverlapped = (dwFlagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0;
    if (m_bOverlapped) {
        m_hIoEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!m_hIoEvent) {
            DWORD dwError = ::GetLastError();
            Close();
            ::SetLastError(dwError);
            return false;
        }
    }
    return true;
}

bool CNamedPipe::Close()
{
    BOOL bRet = TRUE;
    if (IsOpen()) {
        bRet = ::CloseHandle(m_hPipe);
        ASSERT(bRet);
        m_hPipe = INVALID_HANDLE_VALUE;
    }
    if (m_hIoEvent) {
        ::CloseHandle(m_hIoEvent);
        m_hIoEvent = nullptr;
    }
    m_bOverlapped = false;
    return bRet != FALSE;
}

bool CNamedPipe::Write(const void* pBuffer, DWORD dwCount, DWORD* pdwWritten)
{
    return Transfer(true, const_cast<void*>(pBuffer), dwCount, pdwWritten);
}

bool CNamedPipe::Read(void* pBuffer, DWORD dwCount, DWORD* pdwRead)
{
    return Transfer(false, pBuffer, dwCount, pdwRead);
}

void CNamedPipe::SetIoTimeout(DWORD dwTimeoutMs, PFNTICKCOUNT pfnTickCount, PFNWAITFOROBJECT pfnWait)
{
    m_pfnTickCount = pfnTickCount ? pfnTickCount : ::GetTickCount;
    m_pfnWait = pfnWait ? pfnWait : ::WaitForSingleObject;
    m_dwIoTimeout = dwTimeoutMs;
    m_dwIoStart = m_pfnTickCount();
}

DWORD CNamedPipe::RemainingIoMs() const
{
    if (m_dwIoTimeout == INFINITE)
        return INFINITE;
    // Unsigned subtraction: right across the tick counter's wrap after 49.7 days.
    DWORD dwElapsed = m_pfnTickCount() - m_dwIoStart;
    return dwElapsed < m_dwIoTimeout ? m_dwIoTimeout - dwElapsed : 0;
}

bool CNamedPipe::Transfer(bool bWrite, void* pBuffer, DWORD dwCount, DWORD* pdwDone)
{
    ASSERT(m_hPipe != ((HANDLE)(LONG_PTR)-1));
    DWORD dwDone = 0;
    BOOL bRet = FALSE;
    if (!IsOpen() || (m_bOverlapped && !m_hIoEvent)) {
        ::SetLastError(ERROR_INVALID_HANDLE);
    } else if (!m_bOverlapped) {
        bRet = bWrite ? ::WriteFile(m_hPipe, pBuffer, dwCount, &dwDone, nullptr)
                      : ::ReadFile(m_hPipe, pBuffer, dwCount, &dwDone, nullptr);
    } else {
        bRet = TransferOverlapped(bWrite, pBuffer, dwCount, &dwDone);
    }
    // A read in message mode that fills the buffer before the message ends: it delivered all it
    // was asked for, and the rest of the message stays in the pipe for the next read.
    if (!bRet && !bWrite && ::GetLastError() == ERROR_MORE_DATA)
        bRet = TRUE;
    DWORD dwError = ::GetLastError();
    ASSERT(bRet);
    if (pdwDone)
        *pdwDone = dwDone;
    ::SetLastError(dwError);
    return bRet != FALSE;
}

bool CNamedPipe::TransferOverlapped(bool bWrite, void* pBuffer, DWORD dwCount, DWORD* pdwDone)
{
    DWORD dwWaitMs = RemainingIoMs();
    if (dwWaitMs == 0) {
        ::SetLastError(ERROR_TIMEOUT);  // the budget is spent: nothing more is started
        return false;
    }
    OVERLAPPED ov = {};
    ov.hEvent = m_hIoEvent;
    BOOL bRet = bWrite ? ::WriteFile(m_hPipe, pBuffer, dwCount, nullptr, &ov)
                       : ::ReadFile(m_hPipe, pBuffer, dwCount, nullptr, &ov);
    DWORD dwError = bRet ? ERROR_SUCCESS : ::GetLastError();
    if (bRet || dwError == ERROR_MORE_DATA) {
        // Completed at once, a message-mode read also with ERROR_MORE_DATA: either way the byte
        // count is only in ov.
        return ::GetOverlappedResult(m_hPipe, &ov, pdwDone, FALSE) != FALSE;
    }
    if (dwError != ERROR_IO_PENDING)
        return false;
    // The operation owns pBuffer and ov until it has completed: on a time-out it is cancelled and
    // then waited for, never abandoned. CancelIo cancels what this thread issued on the handle,
    // which is this operation: the object belongs to one thread.
    bool bTimedOut = m_pfnWait(m_hIoEvent, dwWaitMs) != WAIT_OBJECT_0;
    if (bTimedOut)
        ::CancelIo(m_hPipe);
    bRet = ::GetOverlappedResult(m_hPipe, &ov, pdwDone, bTimedOut);
    if (!bRet && bTimedOut && ::GetLastError() == ERROR_OPERATION_ABORTED)
        ::SetLastError(ERROR_TIMEOUT);
    return bRet != FALSE;
}

bool CNamedPipe::Wait(LPCWSTR szPipeName, DWORD dwTimeout, PFNWAITNAMEDPIPE pfnWait)
{
    wchar_t szPath[kMaxPipePath];
    return BuildPipePath(szPipeName, szPath) && (pfnWait ? pfnWait : ::WaitNamedPipeW)(szPath, dwTimeout);
}

void CNamedPipe::Attach(HANDLE hPipe, bool bOverlapped)
{
    Close();
    m_hPipe = hPipe;
    m_bOverlapped = bOverlapped;
    if (bOverlapped)
        m_hIoEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

HANDLE CNamedPipe::Detach()
{
    HANDLE hPipe = m_hPipe;
    m_hPipe = INVALID_HANDLE_VALUE;
    Close();
    return hPipe;
}
