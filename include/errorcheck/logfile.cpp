#include "errorcheck/logfile.h"

#include "errorcheck/logmutex.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

namespace {

// The mutex name a test has chosen (empty: CLogFile::kMutexName).
std::wstring& MutexNameOverride()
{
    static std::wstring s_name;
    return s_name;
}

std::atomic<DWORD> g_mutexWaitMs{kLogMutexWaitMs};

constexpr char kLevelLetters[] = "ENNNIWNRNT";
constexpr ULONGLONG kFileTimeUnitsPerSecond = 10000000;
constexpr LONGLONG kSecondsPerDay = 86400;

// Levels outside the letter table (the application's writer runs at level 10) get "N": indexing
// past the table would put its terminating zero into the line and cut it there.
char LevelLetter(int level)
{
    return level >= 0 && level <= 9 ? kLevelLetters[level] : 'N';
}

std::string ToAnsi(LPCWSTR text)
{
    std::string out;
    if (!text || !*text)
        return out;
    int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1)
        return out;
    out.resize(bytes);
    WideCharToMultiByte(CP_ACP, 0, text, -1, &out[0], bytes, nullptr, nullptr);
    out.resize(bytes - 1);
    return out;
}

std::wstring ModulePath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return std::wstring();
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

// Where the name part of a path starts (after the last separator).
size_t NameStart(const std::wstring& path)
{
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? 0 : slash + 1;
}

// The longest prefix of at most limit bytes that does not split a double-byte character.
size_t CharBoundaryPrefix(const std::string& text, size_t limit)
{
    UINT codePage = GetACP();
    size_t end = 0;
    while (end < text.size()) {
        size_t step = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[end])) ? 2 : 1;
        if (end + step > limit)
            break;
        end += step;
    }
    return end < text.size() ? end : text.size();
}

ULONGLONG Seconds(const FILETIME& time)
{
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    return value.QuadPart / kFileTimeUnitsPerSecond;
}

// Owner of a handle whose invalid value is INVALID_HANDLE_VALUE (files, searches).
template <BOOL(WINAPI* Close)(HANDLE)>
class UniqueHandle {
public:
    explicit UniqueHandle(HANDLE handle) : m_handle(handle) {}
    ~UniqueHandle()
    {
        if (IsValid())
            Close(m_handle);
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    HANDLE Get() const { return m_handle; }
    bool IsValid() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};
using FileHandle = UniqueHandle<CloseHandle>;
using FindHandle = UniqueHandle<FindClose>;

}  // namespace

CLogFile::Clock CLogFile::Clock::System()
{
    Clock clock;
    clock.sleep = [](DWORD ms) { ::Sleep(ms); };
    clock.localTime = [](SYSTEMTIME* local) { ::GetLocalTime(local); };
    clock.now = [](FILETIME* utc) { ::GetSystemTimeAsFileTime(utc); };
    clock.tickCount = [] { return ::GetTickCount(); };
    return clock;
}

CLogFile::CLogFile() : CLogFile(Clock::System()) {}

CLogFile::CLogFile(Clock clock) : m_clock(std::move(clock))
{
    InitializeCriticalSection(&m_lock);
    std::wstring exe = ModulePath();
    m_module = ToAnsi(exe.c_str() + NameStart(exe));
    m_basePath = exe + L".log";
    // Created, not owned. Without it entries are still written, only not serialised with other
    // processes.
    const std::wstring& chosen = MutexNameOverride();
    m_mutex = CreateMutexW(nullptr, FALSE, chosen.empty() ? kMutexName : chosen.c_str());
}

CLogFile::~CLogFile()
{
    if (m_mutex)
        CloseHandle(m_mutex);
    DeleteCriticalSection(&m_lock);
}

void SetLogMutexName(LPCWSTR name)
{
    MutexNameOverride() = name ? name : L"";
}

void SetLogMutexWait(DWORD ms)
{
    g_mutexWaitMs = ms ? ms : kLogMutexWaitMs;
}

CLogFile& CLogFile::Instance()
{
    static CLogFile instance;
    return instance;
}

void CLogFile::SetConfig(LPCWSTR module, LPCWSTR path, int level, DWORD flags, int keepDays)
{
    EnterCriticalSection(&m_lock);
    if (module)
        m_module = ToAnsi(module);
    if (path) {
        m_basePath = path;
        m_pathConfigured = true;
    }
    m_level = level;
    m_flags = flags;
    m_pathChanged = true;
    if (flags & kFlagDeleteExpired)
        DeleteExpiredFiles(keepDays);
    LeaveCriticalSection(&m_lock);
}

void CLogFile::Format(int level, const char* file, int line, LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(level, file, line, format, args);
    va_end(args);
}

void CLogFile::FormatV(int level, const char* file, int line, LPCWSTR format, va_list args)
{
    if (level > m_level || !format)
        return;
    // The platform's own formatter: "%s" takes a wide string here, as everywhere in the program.
    wchar_t text[kMaxTextChars + 1];
    _vsnwprintf(text, kMaxTextChars, format, args);
    text[kMaxTextChars] = L'\0';
    Write(level, file, line, text);
}

void CLogFile::Write(int level, const char* file, int line, LPCWSTR text)
{
    m_clock.sleep(kEntryWaitMs);
    if (level > m_level)
        return;
    DWORD wait = m_mutex ? WaitForSingleObject(m_mutex, g_mutexWaitMs.load()) : WAIT_FAILED;
    if (wait == WAIT_TIMEOUT)
        return;  // another writer is stalled inside (see errorcheck/logmutex.h): the entry is dropped
    // An abandoned mutex (its owner ended while writing) is ours now: write on.
    bool owned = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    EnterCriticalSection(&m_lock);
    try {
        AppendLine(level, file, line, text ? text : L"");
    } catch (...) {
        // A log entry never fails its caller; the entry is lost.
    }
    LeaveCriticalSection(&m_lock);
    if (owned)
        ReleaseMutex(m_mutex);
}

void CLogFile::UpdateCurrentFile(const SYSTEMTIME& now)
{
    if (!m_pathChanged && now.wYear == m_fileDate.wYear && now.wMonth == m_fileDate.wMonth &&
        now.wDay == m_fileDate.wDay)
        return;
    size_t nameStart = NameStart(m_basePath);
    size_t dot = m_basePath.find_last_of(L'.');
    if (dot == std::wstring::npos || dot < nameStart)
        dot = m_basePath.size();
    wchar_t date[32];
    swprintf(date, 32, L"_%d_%02d_%02d", now.wYear, now.wMonth, now.wDay);
    m_currentFile = m_basePath.substr(0, dot) + date + m_basePath.substr(dot);
    m_fileDate = now;
    m_pathChanged = false;
}

void CLogFile::CheckSize()
{
    if (++m_sizeChecks < kSizeCheckInterval)
        return;
    m_sizeChecks = 0;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(m_currentFile.c_str(), GetFileExInfoStandard, &data))
        return;
    ULARGE_INTEGER size;
    size.LowPart = data.nFileSizeLow;
    size.HighPart = data.nFileSizeHigh;
    if (size.QuadPart > kMaxFileBytes)
        DeleteFileW(m_currentFile.c_str());
}

void CLogFile::AppendLine(int level, const char* file, int line, LPCWSTR text)
{
    SYSTEMTIME now;
    m_clock.localTime(&now);
    UpdateCurrentFile(now);
    CheckSize();
    FileHandle handle(CreateFileW(m_currentFile.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.IsValid())
        return;
    std::string bytes = BuildLine(level, file, line, text);
    LARGE_INTEGER zero = {};
    if (!SetFilePointerEx(handle.Get(), zero, nullptr, FILE_END))
        return;
    DWORD written = 0;
    WriteFile(handle.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::string CLogFile::BuildLine(int level, const char* file, int line, LPCWSTR text) const
{
    SYSTEMTIME now;
    m_clock.localTime(&now);
    char head[64];
    snprintf(head, sizeof head, "%d/%02d/%02d %02d:%02d:%02d \t%c \t", now.wYear, now.wMonth, now.wDay, now.wHour,
             now.wMinute, now.wSecond, LevelLetter(level));
    char ids[32];
    snprintf(ids, sizeof ids, " \t%08lx:%08lx \t", GetCurrentProcessId(), GetCurrentThreadId());
    std::string out = head + m_module + ids + ToAnsi(text);
    if (m_level > LOG_LEVEL_INFO) {
        // The source file's name only: the build names sources by their folders too, with '/'.
        const char* name = file ? file : "";
        for (const char* p = name; *p; ++p) {
            if (*p == '\\' || *p == '/')
                name = p + 1;
        }
        char where[32];
        snprintf(where, sizeof where, "(%d)", line);
        out += std::string(" \tFL:") + name + where;
    }
    // A longer line is cut on a character boundary and still ends with its line break, so the
    // next entry starts a line of its own and no double-byte character is split.
    out.resize(CharBoundaryPrefix(out, kMaxLineBytes - 2));
    out += "\r\n";
    return out;
}

void CLogFile::DeleteExpiredFiles(int keepDays) const
{
    // Only the folder that was configured for the log: the default path lies beside the program.
    if (keepDays < 0 || !m_pathConfigured)
        return;
    size_t nameStart = NameStart(m_basePath);
    if (nameStart == 0)
        return;
    std::wstring folder = m_basePath.substr(0, nameStart);
    FILETIME now;
    m_clock.now(&now);
    LONGLONG limit = static_cast<LONGLONG>(Seconds(now)) - keepDays * kSecondsPerDay;
    WIN32_FIND_DATAW data;
    FindHandle find(FindFirstFileW((folder + L"*").c_str(), &data));
    if (!find.IsValid())
        return;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        if (static_cast<LONGLONG>(Seconds(data.ftCreationTime)) < limit)
            DeleteFileW((folder + data.cFileName).c_str());
    } while (FindNextFileW(find.Get(), &data));
}

void LogSetConfig(LPCWSTR module, LPCWSTR path, int level, DWORD flags, int keepDays)
{
    CLogFile::Instance().SetConfig(module, path, level, flags, keepDays);
}

void LogFormat(int level, const char* file, int line, LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    CLogFile::Instance().FormatV(level, file, line, format, args);
    va_end(args);
}

void LogWrite(int level, const char* file, int line, LPCWSTR text)
{
    CLogFile::Instance().Write(level, file, line, text);
}
