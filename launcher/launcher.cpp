/*
 * Runs one export of a library chosen on the command line and turns the outcome into an exit code.
 * Run checks the argument count, loads the library, looks up the export, calls it and unloads the
 * library. Its messages go through the writer it is given.
 */
#include "launcher.h"

#include <windows.h>

#include <cstring>

namespace launcher {
namespace {

constexpr int kFirstForwardedArg = 3;  // program, library, export, then the export's arguments

void WriteLine(Writer write, const char* message)
{
    write(message, std::strlen(message));
    write("\r\n", 2);
}

}  // namespace

void WriteStdout(const char* bytes, std::size_t length)
{
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE)
        return;
    // WriteFile may take fewer bytes than asked, so each pass moves on by what was written.
    while (length > 0) {
        DWORD written = 0;
        if (!WriteFile(out, bytes, static_cast<DWORD>(length), &written, nullptr) || written == 0)
            return;
        bytes += written;
        length -= written;
    }
}

int Run(int argc, char** argv, Writer write)
{
    if (argc < kFirstForwardedArg) {
        WriteLine(write, kMsgUsage);
        return kExitUsage;
    }

    HMODULE library = LoadLibraryA(argv[1]);
    if (library == nullptr) {
        WriteLine(write, kMsgLoadFailed);
        return kExitLoadFailed;
    }

    int exitCode = kExitOk;
    auto entry = reinterpret_cast<ExportedEntry>(
        reinterpret_cast<void*>(GetProcAddress(library, argv[2])));
    if (entry == nullptr) {
        WriteLine(write, kMsgNoExport);
        exitCode = kExitNoExport;
    } else {
        // With argc 5 the export gets 2 and a pointer to argv[3].
        entry(argc - kFirstForwardedArg, argv + kFirstForwardedArg);
    }
    FreeLibrary(library);
    return exitCode;
}

}  // namespace launcher
