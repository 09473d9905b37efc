/*
 * Sends each non-null text, with a newline added, to the debugger and then, unchanged, to the sink
 * if one is set.
 */
#include "addintrace.h"

#include <atlstr.h>

namespace {

PFN_AddinTraceSink g_pfnTraceSink = nullptr;

}  // namespace

void AddinTrace(LPCWSTR szText)
{
    if (!szText) return;
    CString strLine(szText);
    strLine += L"\n";
    ::OutputDebugStringW(strLine);
    if (g_pfnTraceSink) g_pfnTraceSink(szText);
}

void SetAddinTraceSink(PFN_AddinTraceSink pfnSink)
{
    g_pfnTraceSink = pfnSink;
}
