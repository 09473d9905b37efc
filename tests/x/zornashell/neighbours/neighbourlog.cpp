/*
 * Keeps a list of text entries in memory and, when an environment variable names a file, appends
 * each entry there too, so another process can follow along. Record feeds both; the query
 * functions return copies of the in-memory list, while ReadLogFile parses the file. One lock
 * guards the list, and Reset also restores the shared behaviour settings to their defaults.
 */
#include "neighbourlog.h"

#include "support/testsupport.h"

#include <mutex>
#include <sstream>

namespace neighbours {

namespace {

std::mutex g_lock;
std::vector<std::wstring> g_entries;
Behaviour g_behaviour;

std::string ToUtf8(const std::wstring& text)
{
    // The explicit length leaves out the terminator, so n is exactly the text's bytes: L"é" gives
    // 2. Empty text gives 0 and an empty result.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

std::wstring FromUtf8(const std::string& text)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n);
    return out;
}

}  // namespace

void Record(const std::wstring& strEntry)
{
    // Held until return, so entries from several threads reach the file in list order.
    std::lock_guard<std::mutex> lock(g_lock);
    g_entries.push_back(strEntry);
    wchar_t szPath[MAX_PATH] = {};
    if (GetEnvironmentVariableW(kNeighbourLogVariable, szPath, MAX_PATH) == 0)
        return;
    // Whole lines, opened and closed per entry: a test reads the file while the program runs.
    HANDLE hFile = CreateFileW(szPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return;
    // The process id tells apart the writers that share one file.
    std::string line = std::to_string(GetCurrentProcessId()) + " " + ToUtf8(strEntry) + "\n";
    DWORD dwWritten = 0;
    WriteFile(hFile, line.data(), static_cast<DWORD>(line.size()), &dwWritten, nullptr);
    CloseHandle(hFile);
    wchar_t szEvent[MAX_PATH] = {};
    if (GetEnvironmentVariableW(kNeighbourEventVariable, szEvent, MAX_PATH) == 0)
        return;
    // Signalled only after the line is written and the file closed, so a woken waiter finds it
    // there.
    if (HANDLE hEvent = OpenEventW(EVENT_MODIFY_STATE, FALSE, szEvent)) {
        SetEvent(hEvent);
        CloseHandle(hEvent);
    }
}

std::vector<std::wstring> Entries()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_entries;
}

void Clear()
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_entries.clear();
}

std::vector<std::wstring> EntriesStartingWith(const wchar_t* szPrefix)
{
    std::vector<std::wstring> matching;
    // Entries() takes the lock itself; the mutex is not recursive, so don't hold it here.
    for (const std::wstring& entry : Entries()) {
        if (entry.compare(0, wcslen(szPrefix), szPrefix) == 0)
            matching.push_back(entry);
    }
    return matching;
}

Behaviour& TestBehaviour()
{
    return g_behaviour;
}

void Reset()
{
    Clear();
    // Assigned in place, so references from TestBehaviour() stay valid.
    g_behaviour = Behaviour();
}

std::vector<std::wstring> ReadLogFile(const std::wstring& strPath)
{
    std::vector<std::wstring> lines;
    std::istringstream text(testsupport::ReadFileBytes(strPath));
    std::string line;
    // Lines keep their process id prefix, unlike what Entries() returns.
    while (std::getline(text, line))
        lines.push_back(FromUtf8(line));
    return lines;
}

}  // namespace neighbours
