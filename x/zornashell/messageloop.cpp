/*
 * Keeps one unowned pointer to the main message loop for other code.
 */
#include "messageloop.h"

namespace {

WTL::CMessageLoop* g_pMainLoop = nullptr;  // main thread only

}  // namespace

WTL::CMessageLoop* GetMainMessageLoop()
{
    return g_pMainLoop;
}

void SetMainMessageLoop(WTL::CMessageLoop* pLoop)
{
    g_pMainLoop = pLoop;
}
