// A program that dies of a page fault on a worker thread, as a test program would that reads
// freed memory on one of its workers. The suite runs it to check that such a death is a failure.
// With "--parent" it runs itself as a child and ends with 0 whatever the child did, as a test
// program does whose crash the process's exit code did not carry (a worker that crashes while
// the process is already ending): the crash guard's line in the output alone must fail it.
#include <windows.h>

#include <cwchar>

static DWORD WINAPI Crash(void*)
{
    volatile int* p = nullptr;
    *p = 1;
    return 0;
}

static int RunChildAndEndWithZero()
{
    wchar_t path[MAX_PATH];
    if (!GetModuleFileNameW(nullptr, path, MAX_PATH))
        return 2;
    wchar_t commandLine[MAX_PATH + 2];
    swprintf(commandLine, MAX_PATH + 2, L"\"%ls\"", path);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(path, commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return 2;
    WaitForSingleObject(process.hProcess, 60000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc > 1 && lstrcmpA(argv[1], "--parent") == 0)
        return RunChildAndEndWithZero();
    HANDLE hThread = CreateThread(nullptr, 0, &Crash, nullptr, 0, nullptr);
    if (!hThread)
        return 2;
    WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);
    return 0;
}
