// GetTickCount64 for the runtime libraries of the 32-bit build.
//
// The thread library that the C++ runtime uses (its thread-safe statics wait on a condition of
// that library) imports GetTickCount64, which Windows XP lacks: an import the system cannot
// resolve keeps the whole program from loading. This object stands in for that import entry: it
// answers with the system's function where there is one and otherwise widens GetTickCount,
// counting the 49.7-day wraps it sees between calls.
//
// Linked, as an object, into every 32-bit product binary that links the C++ runtime; the 64-bit
// build imports the system's function as usual.
#include <windows.h>

#if defined(__i386__)

namespace {

typedef ULONGLONG(WINAPI* PFN_GetTickCount64)();

ULONGLONG WidenedTickCount()
{
    // High half: wraps seen so far; low half: the last tick count seen. Updated as one value.
    static LONGLONG s_llLast = 0;
    LONGLONG llLast = __atomic_load_n(&s_llLast, __ATOMIC_ACQUIRE);
    for (;;) {
        const DWORD dwNow = ::GetTickCount();
        DWORD dwWraps = static_cast<DWORD>(static_cast<ULONGLONG>(llLast) >> 32);
        if (dwNow < static_cast<DWORD>(llLast))
            ++dwWraps;
        const LONGLONG llNext = static_cast<LONGLONG>((static_cast<ULONGLONG>(dwWraps) << 32) | dwNow);
        if (__atomic_compare_exchange_n(&s_llLast, &llLast, llNext, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            return static_cast<ULONGLONG>(llNext);
    }
}

ULONGLONG WINAPI TickCount64()
{
    // Looked up once (threads that race here find the same answer). No guarded static: guarding
    // it would wait on the very library that calls this.
    static void* s_pSystem = &s_pSystem;  // itself: not looked up yet
    void* pSystem = __atomic_load_n(&s_pSystem, __ATOMIC_ACQUIRE);
    if (pSystem == &s_pSystem) {
        pSystem = reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetTickCount64"));
        __atomic_store_n(&s_pSystem, pSystem, __ATOMIC_RELEASE);
    }
    return pSystem ? reinterpret_cast<PFN_GetTickCount64>(pSystem)() : WidenedTickCount();
}

}  // namespace

// The import entry the runtime calls through.
extern "C" PFN_GetTickCount64 const xpruntime_GetTickCount64_entry __asm__("__imp__GetTickCount64@0") = TickCount64;

#endif
