// A stand-in for velta.exe beside the tests' extension: appends its command line (as UTF-8, one
// line) to the file that TESSALY_STUB_LOG names, and ends.
#include <windows.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    wchar_t szLog[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"TESSALY_STUB_LOG", szLog, MAX_PATH))
        return 1;
    const wchar_t* szCommandLine = GetCommandLineW();
    const int cb = WideCharToMultiByte(CP_UTF8, 0, szCommandLine, -1, nullptr, 0, nullptr, nullptr);
    std::string line(static_cast<size_t>(cb > 0 ? cb - 1 : 0), '\0');
    if (cb > 1)
        WideCharToMultiByte(CP_UTF8, 0, szCommandLine, -1, &line[0], cb, nullptr, nullptr);
    line += "\n";
    HANDLE hFile = CreateFileW(szLog, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return 2;
    DWORD dwWritten = 0;
    WriteFile(hFile, line.data(), static_cast<DWORD>(line.size()), &dwWritten, nullptr);
    CloseHandle(hFile);
    return 0;
}
