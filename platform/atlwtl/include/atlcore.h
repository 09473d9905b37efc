// Core helpers of the whole layer: the module it belongs to, the module it loads resources from,
// and the heap its strings and conversion buffers come from.
#pragma once

#include "atldef.h"

#include <cstddef>

// The image base of the module that the calling code is linked into (the linker defines it in
// every .exe and .dll).
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace ATL {

// The module whose code is running: a DLL's own instance inside a DLL, the program's inside the
// .exe. Never GetModuleHandle(NULL), which is the host process's program when the code runs
// inside a DLL.
inline HINSTANCE _AtlGetCurrentModule() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

// The module of this copy of the layer and the one module its resources come from.
//
// Every binary links its own copy of the layer and so has its own _AtlBaseModule. Window classes
// are registered for the module instance, always the binary the code is linked into. Everything
// that loads a resource without being handed an instance (strings, dialog templates, menus,
// icons, bitmaps, image lists, cursors) asks GetResourceInstance(): the same module, so that a
// DLL loads its own resources, unless the binary names another one (CAppModule::Init and
// CComModule::Init name the instance they are given).
class CAtlBaseModule {
public:
    HINSTANCE GetModuleInstance() const noexcept { return _AtlGetCurrentModule(); }
    HINSTANCE GetResourceInstance() const noexcept
    {
        return m_hInstResource != nullptr ? m_hInstResource : GetModuleInstance();
    }
    // NULL goes back to the module itself. Returns the previous setting. Meant for start-up,
    // before other threads load resources.
    HINSTANCE SetResourceInstance(HINSTANCE hInst) noexcept
    {
        HINSTANCE hOld = m_hInstResource;
        m_hInstResource = hInst;
        return hOld;
    }

private:
    HINSTANCE m_hInstResource = nullptr;
};

extern CAtlBaseModule _AtlBaseModule;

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
