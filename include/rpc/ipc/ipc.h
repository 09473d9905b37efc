// Requests to the engine's pipe: one connection carries one request and its reply.
//
// Request: int32 L (the bytes that follow), then the method header (int32 N = 2 * characters + 1,
// the UTF-16LE method path and ONE zero byte), then the parameters the caller pushed.
// Reply: int32 R > 0 (the bytes that follow), int32 hr (the method's result), then its out values.
// Both sides' framing lives here and in ipcserver.h, so the engine stand-in and the tests speak
// exactly what the client expects.
//
// Calls are synchronous on the caller's thread, each with its own connection and stream; any
// thread may call at any time (the shell extension calls from Explorer's threads). Nothing waits
// without a bound: the pipe waits are 1000 ms each, and the writes and reads of a call together
// get kReplyTimeoutMs from the moment the pipe is open; a caller may bound the whole call as well
// (ClientCallOptions::dwCallTimeoutMs).
#pragma once

#include "rpc/paramstream.h"

#include <atlstr.h>

#include <windows.h>

// The engine's pipe, served inside the first instance of the program.
extern const wchar_t kSyncCenterPipeName[];  // "_rpcfrm_pipname_zorna_"
// The single-instance mutex of the program, created by its first instance.
extern const wchar_t kInstanceMutexName[];   // "Brenmoor_Pellacor_Instance_Mutex"

// Time the client gives the pipe to free an instance, for each of its two waits.
constexpr DWORD kPipeWaitMs = 1000;
// Bound of all the writes and reads of one call together. The server may carry out slow work
// before it answers (ending a share, ejecting the disk: web requests with limits of up to 30 s),
// so the bound lies well beyond that and only ever ends a call to a server that has stopped
// answering or answers drop by drop.
constexpr DWORD kReplyTimeoutMs = 60000;
// Largest reply the client accepts (R); a larger count is refused before anything is allocated.
// Replies carry an HRESULT, a few integers and paths: far below this.
constexpr DWORD kMaxReplyBytes = 1024 * 1024;

// The checks the client makes of the process that serves the pipe before it sends anything
// (anyone can create a pipe of the name; only the user's own program is told anything):
// TRUE when the process dwProcessId runs in the caller's session.
BOOL IsServerInCallerSession(DWORD dwProcessId);
// TRUE when the process dwProcessId runs as the caller's user (the user of its token).
BOOL IsServerRunAsCaller(DWORD dwProcessId);

// What a call may be told besides its arguments; the defaults are the program's.
struct ClientCallOptions {
    DWORD dwReplyTimeoutMs = kReplyTimeoutMs;
    DWORD dwMaxReplyBytes = kMaxReplyBytes;
    // The session check (tests replace it); the user check is always made.
    BOOL (*pfnCheckServer)(DWORD dwServerProcessId) = IsServerInCallerSession;
    // The clock of the bounds, and the waits that run against it (see CNamedPipe).
    DWORD(WINAPI* pfnTickCount)() = ::GetTickCount;
    DWORD(WINAPI* pfnWaitForObject)(HANDLE, DWORD) = ::WaitForSingleObject;
    BOOL(WINAPI* pfnWaitNamedPipe)(LPCWSTR, DWORD) = ::WaitNamedPipeW;
    // Bound of the whole call: the waits for a free instance, every write and every read.
    // INFINITE: each step has only its own bound. Callers on a window's thread set it, so a busy
    // or hung server costs them at most this long.
    DWORD dwCallTimeoutMs = INFINITE;
};

// Result codes of the transport (besides the method's own hr).
//   RPC_E_SERVER_DIED             no instance became free within 1000 ms (or the call's bound):
//                                 nobody serves the pipe
//   RPC_E_CONNECTION_TERMINATED   the second wait or the open failed, or the server is not in the
//                                 caller's session or not run as the caller's user
//   RPC_E_CLIENT_CANTMARSHAL_DATA a write failed or was short
//   RPC_E_CLIENT_CANTUNMARSHAL_DATA a read failed, was short or timed out; R <= 0 or too large;
//                                 the call's bound ran out before the reply was read
//   RPC_E_FAULT                   an exception inside the call (e.g. a reply shorter than its hr)
// The stream holds the parameters when called; afterwards the reply's out values after a
// complete reply, or nothing. No exception leaves the call.
HRESULT ClientCall(LPCWSTR szPipeName, LPCWSTR szMethodPath, CParamStream& stream,
                   const ClientCallOptions* pOptions = nullptr);

// The pipe that the program's own calls use: kSyncCenterPipeName, unless a test has pointed them
// at a server of its own. SetSyncCenterPipeName(null) restores the default.
CString GetSyncCenterPipeName();
void SetSyncCenterPipeName(LPCWSTR szPipeName);
// The instance mutex that the program's own code creates and tests: kInstanceMutexName, unless a
// test has chosen one of its own. SetInstanceMutexName(null) restores the default.
CString GetInstanceMutexName();
void SetInstanceMutexName(LPCWSTR szMutexName);

// The program's calls by name: "/synccenter/" + name on the engine's pipe, traced, a failure
// logged. E_INVALIDARG for an empty name, without touching the pipe.
HRESULT _IPCCallSyncCenter(LPCWSTR pwszFuncName, CParamStream& stream);
// "openmain", only when the first instance's mutex exists; the result is logged, not returned.
void _IPCOpenMain();
// Hands a command-line switch (e.g. "-ShowTray") to the first instance.
HRESULT _IPCDoCmdLineOption(LPCWSTR szOption);
