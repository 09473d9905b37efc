// Linked into every test program: a test program that dies of an unhandled exception fails.
// Under Wine the automatic debugger ends a process whose exception came from a thread other
// than the main one with exit code 0 (and with either code from the main thread, at random),
// which ctest counted as a pass. The top-level filter runs before the debugger is started: it
// says what happened and ends the process with the exception code. What it says is also the
// suite's sign of a crash (TESSALY_CRASH_LINE in cmake/tessaly.cmake): a crash on a worker while
// the process is already ending is cut off by the exit, which then ends with 0.
#include <windows.h>

#include <cstdio>

namespace {

LONG WINAPI EndWithTheExceptionCode(EXCEPTION_POINTERS* pInfo)
{
    DWORD code = 0;
    void* pAddress = nullptr;
    if (pInfo && pInfo->ExceptionRecord) {
        code = pInfo->ExceptionRecord->ExceptionCode;
        pAddress = pInfo->ExceptionRecord->ExceptionAddress;
    }
    char line[128];
    const int length = std::snprintf(line, sizeof(line),
        "unhandled exception 0x%08lx at %p on thread %lu: the test program ends\n",
        static_cast<unsigned long>(code), pAddress, static_cast<unsigned long>(GetCurrentThreadId()));
    DWORD written = 0;
    if (length > 0)
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
    TerminateProcess(GetCurrentProcess(), code != 0 ? code : 1);
    return EXCEPTION_EXECUTE_HANDLER;
}

const LPTOP_LEVEL_EXCEPTION_FILTER g_previous = SetUnhandledExceptionFilter(EndWithTheExceptionCode);

}  // namespace
