// The crash handler of the tray program: when a thread raises an exception that nothing handles,
// a minidump goes into the folder "dump" of the configuration folder, the engine library shows
// its crash report, the registry value "realcrash" becomes "1", optionally a message box names the
// exception, and the process ends with exit code 1.
//
// Without dbghelp.dll or its dump writer there is no dump, and the engine library is not asked for
// its crash report either (a file that cannot be created still leaves the report to the engine).
//
// The filter runs on the faulting thread while the others keep running; it takes no lock of its
// own. dbghelp.dll is loaded from the system folder and velta.dll from the program's folder, each
// by full path and only when a crash happens.
#pragma once

#include <atlstr.h>

#include <windows.h>

// Asked first, with the exception code; FALSE lets the exception go on unhandled.
typedef BOOL (*CrashFilterCallback)(DWORD dwExceptionCode);
// The current time as the clean-up of old dumps sees it (UTC).
typedef void (*CrashClock)(FILETIME* pftNow);

class CCrashReport {
public:
    static constexpr ULONGLONG kDumpMaxAgeSeconds = 259200;  // three days
    static constexpr int kExitCode = 1;
    static constexpr size_t kTextChars = 260;

    static CCrashReport& Instance();

    // Keeps the fields, creates <szConfigPath>\dump (an existing folder is fine), deletes dumps
    // older than three days and installs ExceptionFilter for the process. 0.
    int Install(HMODULE hModule, LPCWSTR szAppName, int nShowDialog, LPCWSTR szConfigPath,
                CrashFilterCallback pfnCallback);

    static LONG WINAPI ExceptionFilter(EXCEPTION_POINTERS* pExceptionInfo);

    // "Module=%s\nCode=%x\nDescription=%s\nAdddress=%x" into a buffer of kTextChars characters.
    void GetExceptionText(const EXCEPTION_RECORD* pRecord, LPWSTR szText) const;
    // The Windows name of an exception code, "EXCEPTION_UNKNOWN" for others.
    static LPCWSTR GetExceptionName(DWORD dwCode);

    // Deletes every file (not folder) of the dump folder created before now (ftNow) minus three
    // days.
    void DeleteOldDumps();
    void DeleteOldDumps(const FILETIME& ftNow);
    // Tests move the clock (file creation times cannot be set everywhere); null: the system's.
    void SetClock(CrashClock pfnNow) { m_pfnNow = pfnNow; }

    // Tests name another library to write dumps with (null: dbghelp.dll of the system folder).
    void SetDumpLibrary(LPCWSTR szPath) { m_strDumpLibrary = szPath; }

    // <dump folder>\<program file name>_YYYY-MM-DD-hh-mm-ss.dmp of the given local time.
    CString GetDumpFileName(const SYSTEMTIME& stLocal) const;
    const CString& GetDumpFolder() const { return m_strDumpFolder; }

private:
    CCrashReport() = default;
    ~CCrashReport();
    CCrashReport(const CCrashReport&) = delete;
    CCrashReport& operator=(const CCrashReport&) = delete;

    LONG HandleException(EXCEPTION_POINTERS* pExceptionInfo);
    // False when there is no dump writer (dbghelp.dll or its export missing).
    bool WriteDump(EXCEPTION_POINTERS* pExceptionInfo);
    void CallEngineCrashReport();

    CString m_strAppName;
    CString m_strDumpFolder;
    CString m_strDumpBase;
    CString m_strDumpLibrary;  // empty: the system's dbghelp.dll
    int m_nShowDialog = 1;
    HMODULE m_hModule = nullptr;
    HMODULE m_hDbgHelp = nullptr;
    CrashFilterCallback m_pfnCallback = nullptr;
    CrashClock m_pfnNow = nullptr;  // null: the system's
};

// Reads "CrashReport" (1) and "CrashReportDialog" (0) of the section "Velta" of
// <szConfigPath>velta.ini; unless "CrashReport" is 0, installs the handler for the program's
// module as "velta.exe".
void InstallCrashHandler(LPCWSTR szConfigPath);
