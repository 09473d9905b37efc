/*
 * Resolves UpdateLayeredWindow on the first call; later calls return the stored pointer, null
 * included.
 */
#include "skingui/layeredwnd.h"

#include "common/systemfunction.h"

PFN_UpdateLayeredWindow GetUpdateLayeredWindow()
{
    static const PFN_UpdateLayeredWindow pfn =
        GetSystemFunction<PFN_UpdateLayeredWindow>(L"user32.dll", "UpdateLayeredWindow");
    return pfn;
}
