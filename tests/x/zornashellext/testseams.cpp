// The seams of the tests' build of veltashellext.dll (bin/shellext): the pipe and instance mutex
// the extension uses, the clock and waits of Explorer's requests, and whether it takes its host for
// elevated (Wine's own answer depends on its version and the prefix). The product DLL has none of
// them.
#include "rpc/ipc/ipc.h"
#include "rpc/shellextrpc.h"
#include "shellexthlp.h"

namespace {

BOOL Elevated() { return TRUE; }
BOOL NotElevated() { return FALSE; }

}  // namespace

extern "C" void __cdecl TestSetPipeName(LPCWSTR szName) { SetSyncCenterPipeName(szName); }

extern "C" void __cdecl TestSetInstanceMutexName(LPCWSTR szName) { SetInstanceMutexName(szName); }

extern "C" void __cdecl TestSetElevatedHost(int nElevated) { SetElevatedHostCheck(nElevated ? Elevated : NotElevated); }

// Null members restore the system's.
extern "C" void __cdecl TestSetRequestClock(DWORD(WINAPI* pfnTickCount)(), DWORD(WINAPI* pfnWaitForObject)(HANDLE, DWORD),
                                            BOOL(WINAPI* pfnWaitNamedPipe)(LPCWSTR, DWORD))
{
    SetShellRequestClock(pfnTickCount);
    SetShellRequestWaits(pfnWaitForObject, pfnWaitNamedPipe);
}
