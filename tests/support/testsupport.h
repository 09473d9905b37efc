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

// A predefined registry key of this process (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE) becomes a
// key of its own (under Software\TessalyTest of the current user's key) for the life of the
// object, so that tests running side by side never see each other's settings and never touch the
// real ones. Name() is the key's path under HKEY_CURRENT_USER, for a child process to redirect
// itself to the same key (RedirectUserKey). Overrides nest: destroy them in reverse order.
class KeyOverride {
public:
    explicit KeyOverride(HKEY hPredefined);
    ~KeyOverride();
    KeyOverride(const KeyOverride&) = delete;
    KeyOverride& operator=(const KeyOverride&) = delete;

    const std::wstring& Name() const { return m_name; }

private:
    HKEY m_predefined;
    std::wstring m_name;
    HKEY m_key = nullptr;
};

class UserKeyOverride : public KeyOverride {
public:
    UserKeyOverride() : KeyOverride(HKEY_CURRENT_USER) {}
};

class MachineKeyOverride : public KeyOverride {
public:
    MachineKeyOverride() : KeyOverride(HKEY_LOCAL_MACHINE) {}
};

// In a child process: HKEY_CURRENT_USER becomes the key szName (a UserKeyOverride's Name()) until
// the process ends. FALSE when the key cannot be opened.
bool RedirectUserKey(const wchar_t* szName);

// A name (of a mutex, a pipe, ...) that no other test process uses.
std::wstring UniqueName(const wchar_t* szPrefix);

struct ProcessResult {
    bool started = false;
    bool finished = false;  // false: killed after the time-out
    DWORD exitCode = 0;
    std::string output;     // standard output and standard error, as bytes
};

// Runs a command line with captured output; the child is killed after timeoutMs.
ProcessResult RunProcess(const std::wstring& commandLine, DWORD timeoutMs = 30000);

}  // namespace testsupport
