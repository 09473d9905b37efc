// A call into code the program does not control (an export of another library) that must not end
// the program when that code faults.
//
// g++ has no __try/__except, so the guard is a small thunk of our own with a frame-based handler:
// on x86-64 the thunk's unwind information names a language handler that unwinds to the thunk
// (RtlUnwindEx, so the termination handlers of the frames inside the call run); on x86 the thunk
// puts an exception registration record on the thread's chain, and the handler unwinds the inner
// records (RtlUnwind) and resumes in the thunk. Only exceptions that the called code does not
// handle itself reach the guard: its own handlers see every exception first.
#pragma once

#include <windows.h>

typedef HRESULT(__cdecl* PFN_GuardedProc)();

// Calls pfn. TRUE: it returned and *phr holds its result. FALSE: it raised an exception that it
// did not handle; *pdwExceptionCode holds the code and the call was abandoned.
BOOL GuardedCall(PFN_GuardedProc pfn, HRESULT* phr, DWORD* pdwExceptionCode);
