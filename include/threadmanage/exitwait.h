// The way out of the program never waits without bound for a thread.
//
// Every wait on the way out is bounded by kExitWaitMs, and the waits of one stage of the exit
// share one deadline: threads stuck in the engine are waited for together, not one after
// another. A thread still running when its wait ends is left where it is and logged; once
// anything was left the entry point ends the process right away (ExitEndsNowIfLeft), because
// such a thread may still return into objects that the static destructors would destroy.
//
// Used on the main thread only (the exit runs there); AnythingLeft may be asked from any thread.
#pragma once

#include <windows.h>

// How long one stage of the exit waits for the threads it ends: the program's own threads, then
// the engine's calls and threads.
constexpr DWORD kExitWaitMs = 5000;

namespace exitwait {

// Starts a stage of the exit: from now on every bounded wait ends at most dwMs from now.
void BeginStage(DWORD dwMs = kExitWaitMs);
// The exit's waits are over: waits are no longer bounded by a stage (what was left stays noted).
void EndStages();
// dwMs outside the exit's stages; within one, at most what is left of it.
DWORD Bound(DWORD dwMs);
// TRUE within the exit's stages once the current stage's time has run out: a wait that goes in
// steps (pumping messages between them) gives up then.
BOOL OutOfTime();
// Waits for the thread at most Bound(dwMs); TRUE when it has ended. Within the exit's stages, a
// thread that has not ended is noted as left (szWhat names it in the log).
BOOL WaitThread(HANDLE hThread, DWORD dwMs, LPCWSTR szWhat);
// Logs that a thread is still inside a call and is left, and remembers it.
void NoteLeft(LPCWSTR szWhat);
BOOL AnythingLeft();
// When anything was left: logs it and ends the process with nExitCode at once (the log writer
// has written every line through to its file). Returns when nothing was left.
void ExitEndsNowIfLeft(int nExitCode);

// Tests: back to the state before any exit, and what ends the process.
void ResetForTest();
void SetEndProcessForTest(void (*pfnEndProcess)(int nExitCode));

}  // namespace exitwait
