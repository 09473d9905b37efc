/*
 * Keeps the time budget of an exit stage as a start tick and a length, and clips waits to what
 * remains of it. Threads that outlast their wait are counted, and a count above zero lets
 * ExitEndsNowIfLeft end the process without static destructors running. BeginStage therefore comes
 * before the waits, and ExitEndsNowIfLeft after the last of them.
 */
#include "threadmanage/exitwait.h"

#include "errorcheck/errorcheck.h"

namespace exitwait {

namespace {

// Plain values: nothing here has a destructor that could run under a thread that was left.
volatile LONG g_lBegun = 0;
DWORD g_dwStageStart = 0;
DWORD g_dwStageMs = 0;
volatile LONG g_lLeft = 0;

void EndProcessNow(int nExitCode)
{
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(nExitCode));
}

void (*g_pfnEndProcess)(int) = &EndProcessNow;

}  // namespace

void BeginStage(DWORD dwMs)
{
    // Start and length are stored before the flag is set, because Bound reads them once it sees
    // the flag.
    g_dwStageStart = ::GetTickCount();
    g_dwStageMs = dwMs;
    ::InterlockedExchange(&g_lBegun, 1);
}

void EndStages()
{
    ::InterlockedExchange(&g_lBegun, 0);
}

DWORD Bound(DWORD dwMs)
{
    if (!g_lBegun)
        return dwMs;
    const DWORD dwElapsed = ::GetTickCount() - g_dwStageStart;  // unsigned: right across the wrap
    // With a stage of 5000 ms and 1200 elapsed, 3800 are left: INFINITE becomes 3800, while 100
    // stays 100. Comparing first keeps the unsigned subtraction from wrapping.
    const DWORD dwLeft = dwElapsed >= g_dwStageMs ? 0 : g_dwStageMs - dwElapsed;
    return dwMs < dwLeft ? dwMs : dwLeft;
}

BOOL OutOfTime()
{
    return g_lBegun && Bound(INFINITE) == 0;
}

BOOL WaitThread(HANDLE hThread, DWORD dwMs, LPCWSTR szWhat)
{
    // A null handle counts as ended. With no time left this still polls once, so a finished thread
    // is not noted as left.
    if (!hThread || ::WaitForSingleObject(hThread, Bound(dwMs)) == WAIT_OBJECT_0)
        return TRUE;
    if (g_lBegun)
        NoteLeft(szWhat);
    return FALSE;
}

void NoteLeft(LPCWSTR szWhat)
{
    ::InterlockedIncrement(&g_lLeft);
    LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"exit: %s is still inside a call: left", szWhat);
}

BOOL AnythingLeft()
{
    return g_lLeft != 0;
}

void ExitEndsNowIfLeft(int nExitCode)
{
    const LONG lLeft = g_lLeft;
    if (lLeft == 0)
        return;
    LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"exit: the program ends with threads left inside calls (%ld)",
              lLeft);
    g_pfnEndProcess(nExitCode);
}

void ResetForTest()
{
    ::InterlockedExchange(&g_lBegun, 0);
    ::InterlockedExchange(&g_lLeft, 0);
    g_pfnEndProcess = &EndProcessNow;
}

void SetEndProcessForTest(void (*pfnEndProcess)(int))
{
    g_pfnEndProcess = pfnEndProcess ? pfnEndProcess : &EndProcessNow;
}

}  // namespace exitwait
