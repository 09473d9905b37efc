// One end of a named pipe: the client's connection ("\\.\PIPE\<name>"), or a server instance
// handed over with Attach.
//
// Read and Write are one ReadFile or WriteFile each. On a handle opened or attached as
// overlapped they wait at most the I/O time-out (SetIoTimeout) and then cancel the operation and
// let it complete before returning, so a peer that never answers cannot hold the caller and no
// pending operation outlives the caller's buffer; a time-out counts as a failed operation
// (GetLastError() gives ERROR_TIMEOUT). A handle without FILE_FLAG_OVERLAPPED blocks as the
// system does.
//
// One object belongs to one thread at a time.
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

    // Waits up to dwTimeout ms for a free instance of "\\.\PIPE\<szPipeName>".
    static bool Wait(LPCWSTR szPipeName, DWORD dwTimeout);

    // The bound of each Read and Write on an overlapped handle (INFINITE unless set).
    void SetIoTimeout(DWORD dwTimeoutMs) { m_dwIoTimeout = dwTimeoutMs; }

    // Server side: takes a pipe instance the caller created (and keeps owning: Detach gives it
    // back before the object ends).
    void Attach(HANDLE hPipe, bool bOverlapped);
    HANDLE Detach();

private:
    bool Transfer(bool bWrite, void* pBuffer, DWORD dwCount, DWORD* pdwDone);

    HANDLE m_hPipe;
    HANDLE m_hIoEvent;  // of the overlapped operations
    bool m_bOverlapped;
    DWORD m_dwIoTimeout;
};
