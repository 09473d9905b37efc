/*
 * Gives tests folders, registry roots, child processes, folder links and drive letters of their
 * own. The classes set something up in the constructor and undo it in the destructor, and names
 * built from the process id and an interlocked counter keep parallel tests apart. FolderLink and
 * SubstDrive try the Windows calls first and then a host tool under Wine, and accept an attempt
 * only when SameFileId finds the same folder through both paths. Failures are not thrown but show
 * in return values or in what the members record.
 */
#include "support/testsupport.h"

#include <shlwapi.h>
#include <winioctl.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

namespace testsupport {

std::wstring BinDir()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        // A cut-off path returns the full buffer size, so the buffer doubles, 260 to 520 and so
        // on, until the length is smaller. A failed call returns 0 and ends in an empty string, as
        // npos + 1 wraps to 0.
        if (length < buffer.size()) {
            std::wstring path(buffer.data(), length);
            return path.substr(0, path.find_last_of(L"\\/") + 1);
        }
        buffer.resize(buffer.size() * 2);
    }
}

TempFolder::TempFolder()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    static LONG counter = 0;
    for (;;) {
        wchar_t name[64];
        // The tick count sets the name apart from a folder left by an earlier process with the
        // same id.
        swprintf(name, 64, L"tst%lu_%ld_%lu\\", GetCurrentProcessId(), InterlockedIncrement(&counter),
                 GetTickCount());
        m_path = std::wstring(temp) + name;
        if (CreateDirectoryW(m_path.c_str(), nullptr))
            break;
    }
}

TempFolder::~TempFolder()
{
    DeleteTree(m_path);
}

UserKeyOverride::UserKeyOverride()
{
    static LONG counter = 0;
    wchar_t name[96];
    swprintf(name, 96, L"Software\\TessalyTest\\%lu_%ld", GetCurrentProcessId(), InterlockedIncrement(&counter));
    m_name = name;
    RegCreateKeyExW(HKEY_CURRENT_USER, m_name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr);
    RegOverridePredefKey(HKEY_CURRENT_USER, m_key);
}

UserKeyOverride::~UserKeyOverride()
{
    // The override goes first, since m_name is relative to the key it replaced; with it still in
    // place the deletes below would search inside the test key.
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(m_key);
    SHDeleteKeyW(HKEY_CURRENT_USER, m_name.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, m_name.c_str());
}

PredefinedKeyOverride::PredefinedKeyOverride(HKEY hPredefined, REGSAM samOverride) : m_hPredefined(hPredefined)
{
    static LONG counter = 0;
    wchar_t name[96];
    swprintf(name, 96, L"Software\\TessalyTest\\root%lu_%ld", GetCurrentProcessId(), InterlockedIncrement(&counter));
    m_name = name;
    RegCreateKeyExW(HKEY_CURRENT_USER, m_name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr);
    // This second handle is opened with just the rights in samOverride, while m_key keeps full
    // access.
    RegOpenKeyExW(HKEY_CURRENT_USER, m_name.c_str(), 0, samOverride, &m_override);
    RegOverridePredefKey(m_hPredefined, m_override);
}

PredefinedKeyOverride::~PredefinedKeyOverride()
{
    // hPredefined may be HKEY_CURRENT_USER itself, so the override must end before the key is
    // deleted by name.
    RegOverridePredefKey(m_hPredefined, nullptr);
    RegCloseKey(m_override);
    RegCloseKey(m_key);
    SHDeleteKeyW(HKEY_CURRENT_USER, m_name.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, m_name.c_str());
}

bool RedirectUserKey(const wchar_t* szName)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, szName, 0, KEY_ALL_ACCESS, &hKey) != ERROR_SUCCESS)
        return false;
    // The key stays open for the life of the process: the override refers to it.
    return RegOverridePredefKey(HKEY_CURRENT_USER, hKey) == ERROR_SUCCESS;
}

std::wstring UniqueName(const wchar_t* szPrefix)
{
    static LONG counter = 0;
    return std::wstring(szPrefix) + L"_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
           std::to_wstring(InterlockedIncrement(&counter));
}

void DeleteTree(const std::wstring& path)
{
    std::wstring folder = path;
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = data.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring child = folder + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                DeleteTree(child);
            } else {
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(find, &data));
        // An open search handle would keep the folder in use and make its removal fail.
        FindClose(find);
    }
    // Works only on an empty folder, so a file that could not be deleted keeps its parent folders
    // in place.
    RemoveDirectoryW(folder.c_str());
}

std::vector<std::wstring> FileNames(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data = {};
    const HANDLE hFind = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(data.cFileName);
    } while (FindNextFileW(hFind, &data));
    FindClose(hFind);
    // The search order depends on the file system; sorting makes it fixed, by character code, so B
    // comes before a.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFileBytes(const std::wstring& path)
{
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

ProcessResult RunProcess(const std::wstring& commandLine, DWORD timeoutMs)
{
    ProcessResult result;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return result;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write to the command line, so it gets a writable copy with its own
    // terminator.
    std::vector<wchar_t> mutableLine(commandLine.begin(), commandLine.end());
    mutableLine.push_back(L'\0');
    result.started = CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                    nullptr, nullptr, &si, &pi) != FALSE;
    // ReadFile sees the end of the pipe only when every write handle is closed; with this one open
    // the reader would never finish.
    CloseHandle(writeEnd);
    if (!result.started) {
        CloseHandle(readEnd);
        return result;
    }

    // Drain the pipe on a thread so a chatty child never blocks on a full pipe.
    std::thread reader([&] {
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr) && read > 0)
            result.output.append(buffer, read);
    });
    result.finished = WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0;
    if (!result.finished) {
        // A child stopped by the timeout reports exit code 0xDEAD, and finished stays false.
        // Termination is asynchronous, so the second wait is needed before the exit code can be
        // read.
        TerminateProcess(pi.hProcess, 0xDEAD);
        WaitForSingleObject(pi.hProcess, INFINITE);
    }
    GetExitCodeProcess(pi.hProcess, &result.exitCode);
    // The join makes output complete before it is returned. It lasts until the last holder of the
    // write end has gone, which can be a grandchild that inherited it.
    reader.join();
    CloseHandle(readEnd);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return result;
}

ProcessResult Regsvr32(const std::wstring& arguments)
{
    wchar_t szSystem[MAX_PATH] = {};
    GetSystemDirectoryW(szSystem, MAX_PATH);
    return RunProcess(L"\"" + std::wstring(szSystem) + L"\\regsvr32.exe\" " + arguments, 60000);
}

std::wstring DefaultValue(HKEY hRoot, const std::wstring& path)
{
    HKEY hKey = nullptr;
    // Three answers are possible: a marker for a key that cannot be opened, an empty string for a
    // default value that is absent, not REG_SZ or too long, and otherwise the text.
    if (RegOpenKeyExW(hRoot, path.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return L"<missing>";
    wchar_t szValue[512] = {};
    DWORD dwType = 0;
    // One character is held back, so the zeroed buffer ends with a null even if the stored value
    // does not: 1022 of 1024 bytes, or 511 characters.
    DWORD cbValue = sizeof(szValue) - sizeof(wchar_t);
    const LONG lResult = RegQueryValueExW(hKey, nullptr, nullptr, &dwType, reinterpret_cast<BYTE*>(szValue), &cbValue);
    RegCloseKey(hKey);
    return lResult == ERROR_SUCCESS && dwType == REG_SZ ? szValue : L"";
}

std::string Utf8(const std::wstring& text)
{
    const int cb = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    // The size includes the terminator because of the -1: for ab it is 3 and the string gets 2
    // bytes. An empty text gives 1, and the second call is skipped.
    std::string out(static_cast<size_t>(cb > 0 ? cb - 1 : 0), '\0');
    if (cb > 1)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], cb, nullptr, nullptr);
    return out;
}

std::vector<BYTE> ReparseData(LinkKind kind, const std::wstring& target)
{
    std::wstring substitute = kind == LinkKind::kRelativeSymbolicLink ? target : L"\\??\\" + target;
    // A trailing backslash goes, except in a root such as C:\, where it is part of the name.
    if (target.size() > 3 && target.back() == L'\\')
        substitute.pop_back();
    const bool bSymbolic = kind != LinkKind::kJunction;
    const size_t cbNames = (substitute.size() + 1) * 2 * sizeof(WCHAR);  // substitute and print name, each ended
    // For a junction to C:\t the name has 8 characters: 36 bytes of names after a 16-byte header,
    // 52 in all. Symbolic links have a 4-byte flags field more.
    const size_t cbHeader = 8 + 4 * sizeof(WORD) + (bSymbolic ? sizeof(DWORD) : 0);
    std::vector<BYTE> data(cbHeader + cbNames);
    const auto put16 = [&data](size_t at, size_t value) {
        const WORD w = static_cast<WORD>(value);
        memcpy(&data[at], &w, sizeof w);
    };
    const DWORD tag = bSymbolic ? IO_REPARSE_TAG_SYMLINK : IO_REPARSE_TAG_MOUNT_POINT;
    memcpy(&data[0], &tag, sizeof tag);
    // The length leaves out the 8 bytes of tag, length and reserved field: 44 in the example.
    put16(4, data.size() - 8);
    const size_t cbName = substitute.size() * sizeof(WCHAR);
    put16(8, 0);                         // substitute name offset
    put16(10, cbName);                   // its length
    // Offsets count bytes from the start of the name area, so the print name starts at 16 + 2 = 18
    // in the example.
    put16(12, cbName + sizeof(WCHAR));   // print name offset
    put16(14, cbName);                   // its length
    if (bSymbolic) {
        const DWORD flags = kind == LinkKind::kRelativeSymbolicLink ? 1 : 0;  // SYMLINK_FLAG_RELATIVE
        memcpy(&data[16], &flags, sizeof flags);
    }
    memcpy(&data[cbHeader], substitute.c_str(), cbName);
    memcpy(&data[cbHeader + cbName + sizeof(WCHAR)], substitute.c_str(), cbName);
    return data;
}

namespace {

bool FileIdOf(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info)
{
    // The backup flag is needed to open a folder. Without FILE_FLAG_OPEN_REPARSE_POINT a link is
    // followed, so the id is the target's, which is what SameFileId relies on.
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = GetFileInformationByHandle(h, &info) != FALSE;
    CloseHandle(h);
    return ok;
}

bool MakeJunction(const std::wstring& link, const std::wstring& target)
{
    if (!CreateDirectoryW(link.c_str(), nullptr))
        return false;
    std::vector<BYTE> data = ReparseData(LinkKind::kJunction, target);
    HANDLE h = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    DWORD returned = 0;
    const bool made = h != INVALID_HANDLE_VALUE &&
                      DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, data.data(), static_cast<DWORD>(data.size()), nullptr,
                                      0, &returned, nullptr);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    // Otherwise an ordinary empty folder would be left at the link's name and block the next
    // attempt.
    if (!made)
        RemoveDirectoryW(link.c_str());
    return made;
}

// Wine's own exports: the host path of a Windows path and the Windows path of a host path.
typedef char*(__cdecl* PFN_UNIXNAME)(LPCWSTR);
typedef WCHAR*(__cdecl* PFN_DOSNAME)(LPCSTR);

std::wstring HostPath(LPCWSTR szPath)
{
    auto pfnUnix = reinterpret_cast<PFN_UNIXNAME>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* unixName = pfnUnix ? pfnUnix(szPath) : nullptr;
    if (!unixName)
        return std::wstring();
    wchar_t wide[MAX_PATH * 2] = {};
    MultiByteToWideChar(CP_UTF8, 0, unixName, -1, wide, MAX_PATH * 2);
    // Wine allocates the name on the process heap, so the caller frees it there.
    HeapFree(GetProcessHeap(), 0, unixName);
    return wide;
}

std::wstring HostTool(const char* szUnixPath)
{
    auto pfnDos = reinterpret_cast<PFN_DOSNAME>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    WCHAR* dosName = pfnDos ? pfnDos(szUnixPath) : nullptr;
    if (!dosName)
        return std::wstring();
    std::wstring tool = dosName;
    HeapFree(GetProcessHeap(), 0, dosName);
    return tool;
}

// Starts a host program (Wine starts a host binary given by its Windows path; no argument may hold
// a blank) and waits, 10 s at the most, until `done` holds: Wine gives no usable process
// handle of a host program to wait on.
bool RunHostTool(const char* szTool, const std::vector<std::wstring>& arguments, const std::function<bool()>& done)
{
    // Without Wine the tool has no path, which switches every host fallback off.
    const std::wstring tool = HostTool(szTool);
    if (tool.empty())
        return false;
    std::wstring commandLine = L"\"" + tool + L"\"";
    for (const std::wstring& argument : arguments) {
        // Arguments are joined without quotes: a blank would split one, and an empty one, such as
        // a failed HostPath, would vanish and shift the rest.
        if (argument.empty() || argument.find(L' ') != std::wstring::npos)
            return false;
        commandLine += L" " + argument;
    }
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                        &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    for (int i = 0; i < 1000; ++i) {
        if (done())
            return true;
        Sleep(10);
    }
    return false;
}

}  // namespace

bool SameFileId(const std::wstring& left, const std::wstring& right)
{
    BY_HANDLE_FILE_INFORMATION a = {}, b = {};
    // Both paths must open, so two missing ones are not the same. The file index is 64 bits in two
    // halves and holds only within one volume, hence the serial number.
    return FileIdOf(left, a) && FileIdOf(right, b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

FolderLink::FolderLink(const std::wstring& link, const std::wstring& target) : m_link(link)
{
    if (!m_link.empty() && m_link.back() == L'\\')
        m_link.pop_back();
    // Looked up: the test programs build for Windows XP too, which has no symbolic links.
    typedef BOOLEAN(WINAPI * PFN_SYMLINK)(LPCWSTR, LPCWSTR, DWORD);
    const auto pfnSymlink = reinterpret_cast<PFN_SYMLINK>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CreateSymbolicLinkW")));
    const DWORD kDirectoryLink = 1;  // SYMBOLIC_LINK_FLAG_DIRECTORY
    if (pfnSymlink && pfnSymlink(m_link.c_str(), target.c_str(), kDirectoryLink) && SameFileId(m_link, target)) {
        m_kind = "symbolic link";
        return;
    }
    // Clears what a failed attempt left, since MakeJunction needs a free name. On a link this
    // removes the link and not its target.
    RemoveDirectoryW(m_link.c_str());
    if (MakeJunction(m_link, target) && SameFileId(m_link, target)) {
        m_kind = "junction";
        return;
    }
    RemoveDirectoryW(m_link.c_str());
    const std::wstring hostTarget = HostPath(target.c_str());
    const std::wstring hostLink = HostPath(m_link.c_str());
    if (RunHostTool("/bin/ln", {L"-s", hostTarget, hostLink}, [&] { return SameFileId(m_link, target); }))
        m_kind = "host symbolic link";
}

SubstDrive::SubstDrive(const std::wstring& target) : m_target(target)
{
    if (m_target.size() > 3 && m_target.back() == L'\\')
        m_target.pop_back();
    // On Windows this is empty, so the search for /dosdevices/ fails and no host link is tried.
    const std::wstring prefix = HostPath(L"C:\\");
    for (wchar_t letter = L'R'; letter <= L'Y' && !m_bMade; ++letter) {
        const wchar_t device[] = {letter, L':', 0};
        wchar_t existing[MAX_PATH] = {};
        if (QueryDosDeviceW(device, existing, MAX_PATH) || GetFileAttributesW(Root().c_str()) != INVALID_FILE_ATTRIBUTES)
            continue;
        if (!DefineDosDeviceW(0, device, m_target.c_str()))
            continue;  // taken meanwhile by another test
        m_letter = letter;
        m_bRecorded = true;
        if (SameFileId(Root(), m_target)) {
            m_bMade = true;
            break;
        }
        // Wine names C:'s host path through the prefix's letter: ".../dosdevices/c:/".
        const size_t nDosDevices = prefix.find(L"/dosdevices/");
        // The 12 is the length of /dosdevices/, so the cut keeps its last slash; for R the link
        // becomes .../dosdevices/r:.
        const std::wstring dosDevices = prefix.substr(0, nDosDevices + 12);
        const std::wstring hostLink = dosDevices + static_cast<wchar_t>(towlower(letter)) + L":";
        if (nDosDevices != std::wstring::npos &&
            RunHostTool("/bin/ln", {L"-s", HostPath(m_target.c_str()), hostLink}, [&] { return SameFileId(Root(), m_target); })) {
            m_hostLink = hostLink;
            m_bMade = true;
            break;
        }
        // The exact match limits the removal to a definition with this target, so one made for the
        // same letter with another target survives. The loop then tries the next letter.
        DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, device, m_target.c_str());
        m_bRecorded = false;
        m_letter = 0;
    }
}

SubstDrive::~SubstDrive()
{
    // The link was made by the host tool, so it is removed the same way, and before the drive
    // definition.
    if (!m_hostLink.empty())
        RunHostTool("/bin/rm", {m_hostLink}, [this] { return GetFileAttributesW(Root().c_str()) == INVALID_FILE_ATTRIBUTES; });
    if (m_bRecorded) {
        const wchar_t device[] = {m_letter, L':', 0};
        DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, device, m_target.c_str());
    }
}

FolderLink::~FolderLink()
{
    if (!m_kind)
        return;
    // A link made by the host is removed by the host; the other two kinds go with
    // RemoveDirectoryW, which leaves the target's content alone.
    if (strcmp(m_kind, "host symbolic link") == 0)
        RunHostTool("/bin/rm", {HostPath(m_link.c_str())},
                    [this] { return GetFileAttributesW(m_link.c_str()) == INVALID_FILE_ATTRIBUTES; });
    else
        RemoveDirectoryW(m_link.c_str());
}

}  // namespace testsupport
