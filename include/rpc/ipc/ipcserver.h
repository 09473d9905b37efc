// The serving side of the engine's pipe: what the engine stand-in and the tests' server use to
// speak exactly the framing of ClientCall (see ipc.h).
//
// A server creates its instances with CreateServerPipe, waits for a client on each with
// AcceptPipeClient, reads one request with ReadRequestFrame, answers it with WriteReplyFrame,
// and disconnects the instance once the client has closed its end.
#pragma once

#include "rpc/ipc/npipe.h"
#include "rpc/paramstream.h"

#include <atlstr.h>

#include <windows.h>

#include <vector>

// Largest request a server accepts (L); a larger count is refused before anything is allocated.
constexpr DWORD kMaxRequestBytes = 1024 * 1024;
// In and out buffer sizes the server asks the system for.
constexpr DWORD kServerPipeBufferBytes = 4096;

// One instance of "\\.\PIPE\<szPipeName>": duplex, overlapped, message type and read mode, no
// limit on instances, remote clients refused, and a DACL that admits the current user only. The
// first instance (bFirstInstance) fails when the name is served already. INVALID_HANDLE_VALUE on
// failure (GetLastError says why).
HANDLE CreateServerPipe(LPCWSTR szPipeName, BOOL bFirstInstance);

// Waits for a client on the instance. S_OK: connected; S_FALSE: hStopEvent (may be null) was set
// first and the wait was cancelled; a failure otherwise (the instance is then to be disconnected).
HRESULT AcceptPipeClient(HANDLE hPipe, HANDLE hStopEvent);

// Reads one request frame: L and the L bytes that follow, which `frame` receives. The pipe's I/O
// time-out bounds each read.
HRESULT ReadRequestFrame(CNamedPipe& pipe, std::vector<BYTE>& frame);
// Splits the L bytes of a request into the method path and the parameters (appended to params).
// HRESULT_FROM_WIN32(ERROR_INVALID_DATA) for a header that does not fit the frame.
HRESULT ParseRequestFrame(const std::vector<BYTE>& frame, CString& strMethodPath, CParamStream& params);

// Writes R, hr and the out values in one write, so that the client's single read of R bytes
// receives all of them. The out values are taken from the stream.
HRESULT WriteReplyFrame(CNamedPipe& pipe, HRESULT hrResult, CParamStream& outValues);
