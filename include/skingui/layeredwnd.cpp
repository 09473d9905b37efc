#include "skingui/layeredwnd.h"

PFN_UpdateLayeredWindow GetUpdateLayeredWindow()
{
    static const PFN_UpdateLayeredWindow pfn = [] {
        const HMODULE hUser32 = ::GetModuleHandleW(L"user32.dll");
        return hUser32 != nullptr
                   ? reinterpret_cast<PFN_UpdateLayeredWindow>(
                         reinterpret_cast<void*>(::GetProcAddress(hUser32, "UpdateLayeredWindow")))
                   : nullptr;
    }();
    return pfn;
}
