// The test program's entry point: runs the tests, or, started with --log-child by a test, acts as
// one of the processes that write to a shared log file.
#include <windows.h>

#include <gmock/gmock.h>

#include <cwchar>

int RunLogChild(int argc, wchar_t** argv);

int main(int argc, char** argv)
{
    int wideCount = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &wideCount);
    if (wide && wideCount > 1 && wcscmp(wide[1], L"--log-child") == 0) {
        int result = RunLogChild(wideCount, wide);
        LocalFree(wide);
        return result;
    }
    LocalFree(wide);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
