// A program that dies of a page fault on a worker thread, as a test program would that reads
// freed memory on one of its workers. The suite runs it to check that such a death is a failure.
#include <windows.h>

static DWORD WINAPI Crash(void*)
{
    volatile int* p = nullptr;
    *p = 1;
    return 0;
}

int main()
{
    HANDLE hThread = CreateThread(nullptr, 0, &Crash, nullptr, 0, nullptr);
    if (!hThread)
        return 2;
    WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);
    return 0;
}
