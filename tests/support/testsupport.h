// Small helpers shared by the test programs: temp folders, paths beside the test binary and
// child processes with captured output.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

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
// The names of the files (not folders) directly in a folder, sorted.
std::vector<std::wstring> FileNames(const std::wstring& folder);

// HKEY_CURRENT_USER of this process becomes a key of its own (under Software\TessalyTest of the
// real one) for the life of the object, so that tests running side by side never see each
// other's settings and never touch the user's own. Name() is the key's path under the real
// HKEY_CURRENT_USER, for a child process to redirect itself to the same key (RedirectUserKey).
class UserKeyOverride {
public:
    UserKeyOverride();
    ~UserKeyOverride();
    UserKeyOverride(const UserKeyOverride&) = delete;
    UserKeyOverride& operator=(const UserKeyOverride&) = delete;

    const std::wstring& Name() const { return m_name; }

private:
    std::wstring m_name;
    HKEY m_key = nullptr;
};

// Another predefined key of this process (HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE, ...) becomes a
// fresh key of its own for the life of the object, as UserKeyOverride does for
// HKEY_CURRENT_USER. Make it after any UserKeyOverride of the same test. With samOverride the
// process sees the key through a handle of only those rights (KEY_READ: a key it may not write).
class PredefinedKeyOverride {
public:
    explicit PredefinedKeyOverride(HKEY hPredefined, REGSAM samOverride = KEY_ALL_ACCESS);
    ~PredefinedKeyOverride();
    PredefinedKeyOverride(const PredefinedKeyOverride&) = delete;
    PredefinedKeyOverride& operator=(const PredefinedKeyOverride&) = delete;

private:
    HKEY m_hPredefined;
    std::wstring m_name;  // under HKEY_CURRENT_USER
    HKEY m_key = nullptr;
    HKEY m_override = nullptr;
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

// The system's regsvr32 with the arguments (a DLL registered in the test prefix).
ProcessResult Regsvr32(const std::wstring& arguments);

// A key's default value; "<missing>" for a key that is not there, "" for one without a value.
std::wstring DefaultValue(HKEY hRoot, const std::wstring& path);

// UTF-8 of a text, for test messages.
std::string Utf8(const std::wstring& text);

// Another name for a folder: a link at `link` (which must not exist) to the folder `target`,
// removed with the object. Made as a directory symbolic link, else as a junction (a mount point
// reparse point); Wine 8 makes neither (CreateSymbolicLinkW answers TRUE and makes nothing, and
// FSCTL_SET_REPARSE_POINT is not supported), so under Wine it is a symbolic link of the host's
// file system, which Wine follows as Windows follows a link. Kind() names what was made; Made()
// is true only once the link opens as the target folder itself (same volume and file index).
class FolderLink {
public:
    FolderLink(const std::wstring& link, const std::wstring& target);
    ~FolderLink();
    FolderLink(const FolderLink&) = delete;
    FolderLink& operator=(const FolderLink&) = delete;

    bool Made() const { return m_kind != nullptr; }
    const char* Kind() const { return m_kind ? m_kind : "none"; }

private:
    std::wstring m_link;
    const char* m_kind = nullptr;
};

// Reparse data as FSCTL_GET_REPARSE_POINT gives it (REPARSE_DATA_BUFFER): a junction to an absolute
// folder, a symbolic link to one, or a symbolic link whose target is relative to the link's folder.
enum class LinkKind { kJunction, kSymbolicLink, kRelativeSymbolicLink };
std::vector<BYTE> ReparseData(LinkKind kind, const std::wstring& target);

// A drive letter for a folder, as "subst" makes one (Root() is "X:\"). The letter is recorded
// with DefineDosDeviceW; Wine records it but its file access ignores the record, so there the
// letter is also made in the test prefix (a link in its dosdevices folder). The prefix's mount
// manager does not know a letter made while it runs: no volume is named for it and its files
// report the volume serial of the drive that holds the folder, as a subst drive's do on Windows.
// Made() once the root opens as the folder itself.
class SubstDrive {
public:
    explicit SubstDrive(const std::wstring& target);
    ~SubstDrive();
    SubstDrive(const SubstDrive&) = delete;
    SubstDrive& operator=(const SubstDrive&) = delete;

    bool Made() const { return m_bMade; }
    std::wstring Root() const { return std::wstring(1, m_letter) + L":\\"; }

private:
    std::wstring m_target;
    wchar_t m_letter = 0;
    bool m_bRecorded = false;
    std::wstring m_hostLink;  // the prefix's letter, when one was made
    bool m_bMade = false;
};

// Whether two paths open as the same file or folder (volume serial and file index).
bool SameFileId(const std::wstring& left, const std::wstring& right);

}  // namespace testsupport
