// Test library for the launcher: its stdcall export writes what it receives into the file named by
// the environment variable LAUNCHER_RECORD, one line per item:
//   argc=<n>
//   arg=<text>            (one per argument)
//   terminated=<0|1>      (whether argv[argc] is the null entry)
// and on unloading "unload=free" (FreeLibrary) or "unload=exit" (process end).
#include <windows.h>

#include <string>

namespace {

void Append(const std::string& line)
{
    char path[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("LAUNCHER_RECORD", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

extern "C" int __stdcall RecordArgs(int argc, char** argv)
{
    Append("argc=" + std::to_string(argc));
    for (int i = 0; i < argc; ++i)
        Append(std::string("arg=") + argv[i]);
    Append(std::string("terminated=") + (argv[argc] == nullptr ? "1" : "0"));
    return 77;  // ignored by the launcher
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_DETACH)
        Append(reserved == nullptr ? "unload=free" : "unload=exit");
    return TRUE;
}
