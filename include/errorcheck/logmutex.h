// The named mutex on which the log writers of every process serialise their entries (the writer
// itself is errorcheck/logfile.h).
//
// The wait for it is bounded in every process: the writer runs on Explorer's and Office's threads
// too, and a process that stalls while it holds the mutex (hung, or stopped in a debugger) must not
// stall them. An entry that has waited kLogMutexWaitMs is dropped: a lost line is better than a
// hung Explorer. A mutex abandoned by a writer that ended inside it counts as taken.
#pragma once

#include <windows.h>

// A writer holds the mutex for the open, append and close of the file, about a millisecond; one
// that has not let go of it after this is stalled.
constexpr DWORD kLogMutexWaitMs = 200;

// The mutex of the writers made from now on: tests name one of their own, so that a test that
// holds it stalls no other test's writers. Null restores CLogFile::kMutexName.
void SetLogMutexName(LPCWSTR name);

// How long an entry waits for the mutex before it is dropped, for every writer of the process; 0
// restores kLogMutexWaitMs. Tests that count the entries of many threads set a long wait: on a
// loaded machine the test processes that share the mutex can each hold it past the usual bound.
void SetLogMutexWait(DWORD ms);
