// The add-ins keep no log file: they write one-line traces to the debugger output.
#pragma once

#include <windows.h>

// Writes the text as one line to the debugger output.
void AddinTrace(LPCWSTR szText);

// Tests see every trace through a sink of their own (null: none).
typedef void (*PFN_AddinTraceSink)(LPCWSTR szText);
void SetAddinTraceSink(PFN_AddinTraceSink pfnSink);
