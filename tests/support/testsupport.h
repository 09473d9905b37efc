// Small helpers shared by the test programs: temp folders, paths beside the test binary and
// child processes with captured output.
#pragma once

#include <windows.h>

#include <string>

namespace testsupport {

// Folder of the running test executable (all build outputs live there), with a trailing backslash.
std::wstring BinDir();

// A fresh folder under %TEMP%, deleted with everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& Path() const { return m_path; }  // with a trailing backslash
    std::wstring operator/(const std::wstring& name) const { return m_path + name; }

private:
    std::wstring m_path;
};

void DeleteTree(const std::wstring& path);
std::string ReadFileBytes(const std::wstring& path);

struct ProcessResult {
    bool started = false;
    bool finished = false;  // false: killed after the time-out
    DWORD exitCode = 0;
    std::string output;     // standard output and standard error, as bytes
};

// Runs a command line with captured output; the child is killed after timeoutMs.
ProcessResult RunProcess(const std::wstring& commandLine, DWORD timeoutMs = 30000);

}  // namespace testsupport
