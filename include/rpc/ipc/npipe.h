// One end of a named pipe: the client's connection ("\\.\PIPE\<name>"), or a server instance
// handed over with Attach.
//
// Read and Write are one ReadFile or WriteFile each. On a handle opened or attached as
// overlapped, every Read and Write after SetIoTimeout shares one time budget: each waits at most
// what is left of it (and none starts once it is spent), then cancels the operation and lets it
// complete before returning, so a peer that never answers, or answers drop by drop, cannot hold
// the caller beyond the budget, and no pending operation outlives the caller's buffer. A time-out
// counts as a failed operation (GetLastError() gives ERROR_TIMEOUT). A handle without
// FILE_FLAG_OVERLAPPED blocks as the system does.
//
// In message mode a Read whose buffer is smaller than the message takes what fits and succeeds
// with GetLastError() == ERROR_MORE_DATA: the rest of that message follows with the next Read.
//
// One object belongs to one thread at a time: the thread that issues an operation is the one
// that cancels it.
#pragma once

#include <windows.h>

class CNamedPipe {
public:
    CNamedPipe();
    ~CNamedPipe();  // closes what is open
    CNamedPipe(const CNamedPipe&) = delete;
    CNamedPipe& operator=(const CNamedPipe&) = delete;

    // Opens the existing pipe "\\.\PIPE\<szPipeName>" with CreateFile (OPEN_EXISTING).
    bool Open(LPCWSTR szPipeName, DWORD dwDesiredAccess, DWORD dwShareMode,
              LPSECURITY_ATTRIBUTES pSecurityAttributes, DWORD dwFlagsAndAttributes);
    // True when nothing was open or closing succeeded.
    bool Close();
    bool Write(const void* pBuffer, DWORD dwCount, DWORD* pdwWritten);
    bool Read(void* pBuffer, DWORD dwCount, DWORD* pdwRead);
    bool IsOpen() const { return m_hPipe != INVALID_HANDLE_VALUE; }
    HANDLE GetHandle() const { return m_hPipe; }

    // The clock of the budgets and the waits measured against it: the system's, unless a test
    // gives forms of its own (a clock that runs only while a wait runs out tells what a caller
    // would be held, whatever the machine's load).
    typedef DWORD(WINAPI* PFNTICKCOUNT)();
    typedef DWORD(WINAPI* PFNWAITFOROBJECT)(HANDLE hObject, DWORD dwMilliseconds);
    typedef BOOL(WINAPI* PFNWAITNAMEDPIPE)(LPCWSTR szPipePath, DWORD dwMilliseconds);

    // Waits up to dwTimeout ms for a free instance of "\\.\PIPE\<szPipeName>".
    static bool Wait(LPCWSTR szPipeName, DWORD dwTimeout, PFNWAITNAMEDPIPE pfnWait = ::WaitNamedPipeW);

    // Starts the time budget of the Reads and Writes that follow on an overlapped handle
    // (INFINITE, the default: no bound).
    void SetIoTimeout(DWORD dwTimeoutMs, PFNTICKCOUNT pfnTickCount = ::GetTickCount,
                      PFNWAITFOROBJECT pfnWait = ::WaitForSingleObject);

    // Server side: takes a pipe instance the caller created (and keeps owning: Detach gives it
    // back before the object ends).
    void Attach(HANDLE hPipe, bool bOverlapped);
    HANDLE Detach();

private:
    bool Transfer(bool bWrite, void* pBuffer, DWORD dwCount, DWORD* pdwDone);
    bool TransferOverlapped(bool bWrite, void* pBuffer, DWORD dwCount, DWORD* pdwDone);
    DWORD RemainingIoMs() const;

    HANDLE m_hPipe;
    HANDLE m_hIoEvent;  // of the overlapped operations
    bool m_bOverlapped;
    DWORD m_dwIoTimeout;
    DWORD m_dwIoStart;  // tick count when the budget started
    PFNTICKCOUNT m_pfnTickCount;
    PFNWAITFOROBJECT m_pfnWait;
};
