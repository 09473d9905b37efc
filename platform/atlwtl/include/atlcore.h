// Core helpers of the layer's string, conversion and collection classes: the heap they allocate
// from and the module they load resources from.
#pragma once

#include "atldef.h"

#include <cstddef>

// The image base of the module that the calling code is linked into (the linker defines it in
// every .exe and .dll).
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace ATL {

// The module whose code is running: a DLL's own instance inside a DLL, the program's inside the
// .exe. Resources (string tables) are looked up here, never in GetModuleHandle(NULL), which would
// be the host process when the code runs inside a DLL.
inline HINSTANCE _AtlGetCurrentModule() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

// Out of memory inside the layer ends the process (the way a heap created with
// HEAP_GENERATE_EXCEPTIONS does): no C++ exception leaves a COM method or a window procedure.
[[noreturn]] inline void AtlThrowOutOfMemory()
{
    ::RaiseException(static_cast<DWORD>(STATUS_NO_MEMORY), EXCEPTION_NONCONTINUABLE, 0, nullptr);
    ::ExitProcess(static_cast<UINT>(STATUS_NO_MEMORY));
}

// String and conversion buffers come from the process heap, so a string object filled in one
// module (the engine library assigns into the program's strings) can be freed in another.
inline void* _AtlHeapAlloc(size_t cb)
{
    void* p = ::HeapAlloc(::GetProcessHeap(), 0, cb ? cb : 1);
    if (!p) AtlThrowOutOfMemory();
    return p;
}

inline void* _AtlHeapReAlloc(void* p, size_t cb)
{
    if (!p) return _AtlHeapAlloc(cb);
    void* q = ::HeapReAlloc(::GetProcessHeap(), 0, p, cb ? cb : 1);
    if (!q) AtlThrowOutOfMemory();
    return q;
}

inline void _AtlHeapFree(void* p)
{
    if (p) ::HeapFree(::GetProcessHeap(), 0, p);
}

}  // namespace ATL
