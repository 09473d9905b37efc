// The process's log writer: one text line per entry, appended to a file that changes every day.
//
// Lines are in the ANSI code page:
//   "2012/07/16 10:05:03 \tI \tVeltaShell \t00000a1c:00000b20 \ttext\r\n"
// and, when the writer's level is above 4, with " \tFL:file(line)" before the line break, where
// file is the source file's name without its folders ("FL:startup.cpp(57)").
// Writers of every process (the tray program and the shell extension) serialise on one named
// mutex, so they may append to the same file.
//
// Lock discipline: a writer's current file name, its size-check counter and the file itself are
// only touched while both the named mutex and the object's own lock are held. The 3 ms wait and
// the level test happen before either lock is taken.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <functional>
#include <string>

enum LogLevel {
    LOG_LEVEL_ERROR = 0,
    LOG_LEVEL_INFO = 4,
    LOG_LEVEL_WARNING = 5,
    LOG_LEVEL_TRACE = 9,
};

class CLogFile {
public:
    // Everything the writer asks of the clock. Tests replace it so that nothing sleeps and no
    // result depends on the wall clock; the defaults are the system's.
    struct Clock {
        std::function<void(DWORD ms)> sleep;               // the wait before every entry
        std::function<void(SYSTEMTIME* local)> localTime;  // dates of lines and file names
        std::function<void(FILETIME* utc)> now;            // age of files at clean-up
        std::function<DWORD()> tickCount;                  // durations of the scope timers

        static Clock System();
    };

    static constexpr DWORD kEntryWaitMs = 3;
    static constexpr int kSizeCheckInterval = 100;         // the file's size is looked at every 100th entry
    static constexpr ULONGLONG kMaxFileBytes = 104857600;  // a larger file is deleted at that check
    static constexpr int kMaxTextChars = 1023;             // of a formatted entry
    static constexpr int kMaxLineBytes = 1100;             // of a whole line, its "\r\n" included
    static constexpr DWORD kFlagDeleteExpired = 1;         // SetConfig: delete files past the retention
    static constexpr int kKeepForever = -1;                // retention that deletes nothing
    static constexpr wchar_t kMutexName[] = L"_#_LogFile_Z_MutxName_#_";

    CLogFile();
    explicit CLogFile(Clock clock);
    ~CLogFile();
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // The process's one writer, built on first use (so it can be written to before anything is
    // configured, also from inside a DLL).
    static CLogFile& Instance();

    // A null module or path keeps the current value. With kFlagDeleteExpired in flags, files in
    // the log's folder older than keepDays days are deleted at once (any negative keepDays keeps
    // everything). The next entry goes to the dated file of the new path.
    void SetConfig(LPCWSTR module, LPCWSTR path, int level, DWORD flags, int keepDays);

    void Format(int level, const char* file, int line, LPCWSTR format, ...);
    void FormatV(int level, const char* file, int line, LPCWSTR format, va_list args);
    void Write(int level, const char* file, int line, LPCWSTR text);

    int GetLevel() const { return m_level; }
    DWORD TickCount() const { return m_clock.tickCount(); }
    void SetClock(Clock clock) { m_clock = std::move(clock); }

private:
    void UpdateCurrentFile(const SYSTEMTIME& now);
    void CheckSize();
    void AppendLine(int level, const char* file, int line, LPCWSTR text);
    std::string BuildLine(int level, const char* file, int line, LPCWSTR text) const;
    void DeleteExpiredFiles(int keepDays) const;

    Clock m_clock;
    std::string m_module;         // ANSI code page
    std::wstring m_basePath;      // kept wide: a profile path the code page lacks still works
    std::wstring m_currentFile;
    bool m_pathConfigured = false;
    bool m_pathChanged = true;
    int m_level = LOG_LEVEL_INFO;
    DWORD m_flags = 0;
    SYSTEMTIME m_fileDate = {};   // wYear 0 until the first entry
    HANDLE m_mutex = nullptr;
    int m_sizeChecks = 0;
    CRITICAL_SECTION m_lock;
};

// The free entry points all act on CLogFile::Instance(); LogSetConfig is the same call as
// CLogFile::Instance().SetConfig, which is how the shell extension configures its own writer.
void LogSetConfig(LPCWSTR module, LPCWSTR path, int level, DWORD flags, int keepDays);
void LogFormat(int level, const char* file, int line, LPCWSTR format, ...);
void LogWrite(int level, const char* file, int line, LPCWSTR text);
