// VeltaUpdate.exe: runs one stdcall export of a library named on the command line.
//
//   VeltaUpdate.exe <library path> <export name> [arguments...]
//
// The export receives the number of arguments after its name and a pointer to the first of them;
// the vector stays terminated by the program's own null entry.
#pragma once

#include <cstddef>

namespace launcher {

using ExportedEntry = int(__stdcall*)(int argc, char** argv);

// Messages are stored bytes in code page 936 (GBK), written exactly as they are, each followed by
// "\r\n". Adjacent literals keep a hex escape from swallowing the letters after it.
inline constexpr char kMsgUsage[] =
    "\xc7\xeb\xca\xe4\xc8\xeb\xb1\xbb\xb5\xf7\xd3\xc3\xb5\xc4\xb6\xaf\xcc\xac\xbf\xe2\xc2\xb7"
    "\xbe\xb6\xba\xcd\xba\xaf\xca\xfd\xbd\xd3\xbf\xda";
inline constexpr char kMsgLoadFailed[] = "\xbc\xd3\xd4\xd8\xb8\xf8\xb6\xa8\xb5\xc4" "dll" "\xca\xa7\xb0\xdc";
inline constexpr char kMsgNoExport[] = "\xbb\xf1\xc8\xa1" "dll" "\xd6\xb8\xb6\xa8\xbd\xd3\xbf\xda\xca\xa7\xb0\xdc";

// Exit codes. A failure is reported to whatever ran the launcher; the export's own result is not.
enum ExitCode : int {
    kExitOk = 0,          // the export was called
    kExitUsage = 1,       // fewer than two arguments
    kExitLoadFailed = 2,  // the library could not be loaded
    kExitNoExport = 3,    // the library has no such export
};

using Writer = void (*)(const char* bytes, std::size_t length);

// Writes to the process's standard output handle, byte for byte.
void WriteStdout(const char* bytes, std::size_t length);

// The whole program: argc/argv as main receives them, messages through write.
int Run(int argc, char** argv, Writer write);

}  // namespace launcher
