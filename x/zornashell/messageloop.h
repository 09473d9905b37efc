// The main thread's message loop, to which the main window and its own popups add their message
// filters and idle handlers. The entry point sets it while the loop runs; null otherwise (and in
// tests that run no loop), when nothing is added.
#pragma once

#include <atlapp.h>

WTL::CMessageLoop* GetMainMessageLoop();
void SetMainMessageLoop(WTL::CMessageLoop* pLoop);
