/*
 * Handles exceptions that nothing else in the process caught. InstallCrashHandler reads the
 * settings and calls Install, which prepares the dump folder, removes old files from it and
 * registers the filter. When a crash comes, the filter hands it to the single CCrashReport
 * instance, which may write a minidump, call the engine's own report, set a registry mark and show
 * a message before it ends the process. The crash path relies on the fields that Install stored.
 */
#include "crashreport/crashreport.h"

#include "common/filehlper.h"
#include "errorcheck/errorcheck.h"
#include "zorna/zorna_hlp.h"

#include <atlpath.h>
#include <dbghelp.h>
#include <shlwapi.h>

#include <cwchar>

namespace {

typedef BOOL(WINAPI* PFN_MiniDumpWriteDump)(HANDLE hProcess, DWORD dwPid, HANDLE hFile, MINIDUMP_TYPE dumpType,
                                            PMINIDUMP_EXCEPTION_INFORMATION pException,
                                            PMINIDUMP_USER_STREAM_INFORMATION pUserStream,
                                            PMINIDUMP_CALLBACK_INFORMATION pCallback);
typedef HRESULT(__cdecl* PFN_ShowCrashReport)();

const wchar_t kVeltaSection[] = L"Velta";
const wchar_t kCrashCaption[] = L"DorvLive Crash Report";
// FILETIME counts in steps of 100 nanoseconds, so one day of 86400 seconds is 864,000,000,000
// units.
constexpr ULONGLONG kFileTimeUnitsPerSecond = 10000000;

struct ExceptionName {
    DWORD dwCode;
    LPCWSTR szName;
};

// Searched from top to bottom by GetExceptionName; a code that is not listed, such as that of an
// uncaught C++ exception, is reported as EXCEPTION_UNKNOWN.
const ExceptionName kExceptionNames[] = {
    {0x80000001, L"EXCEPTION_GUARD_PAGE"},
    {0x80000002, L"EXCEPTION_DATATYPE_MISALIGNMENT"},
    {0x80000003, L"EXCEPTION_BREAKPOINT"},
    {0x80000004, L"EXCEPTION_SINGLE_STEP"},
    {0xC0000005, L"EXCEPTION_ACCESS_VIOLATION"},
    {0xC0000006, L"EXCEPTION_IN_PAGE_ERROR"},
    {0xC0000008, L"EXCEPTION_INVALID_HANDLE"},
    {0xC000001D, L"EXCEPTION_ILLEGAL_INSTRUCTION"},
    {0xC0000025, L"EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {0xC0000026, L"EXCEPTION_INVALID_DISPOSITION"},
    {0xC000008C, L"EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008D, L"EXCEPTION_FLT_DENORMAL_OPERAND"},
    {0xC000008E, L"EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {0xC000008F, L"EXCEPTION_FLT_INEXACT_RESULT"},
    {0xC0000090, L"EXCEPTION_FLT_INVALID_OPERATION"},
    {0xC0000091, L"EXCEPTION_FLT_OVERFLOW "},
    {0xC0000092, L"EXCEPTION_FLT_STACK_CHECK"},
    {0xC0000093, L"EXCEPTION_FLT_UNDERFLOW"},
    {0xC0000094, L"EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {0xC0000095, L"EXCEPTION_INT_OVERFLOW"},
    {0xC0000096, L"EXCEPTION_PRIV_INSTRUCTION"},
    {0xC00000FD, L"EXCEPTION_STACK_OVERFLOW"},
};

// Append puts in the backslash where it is missing: "D:\cfg" and "dump" give "D:\cfg\dump".
CString JoinPath(LPCWSTR szFolder, LPCWSTR szName)
{
    CPath path(szFolder);
    path.Append(szName);
    return static_cast<const CString&>(path);
}

// The folder of the module with szName appended.
CString BesideModule(HMODULE hModule, LPCWSTR szName)
{
    WCHAR szPath[MAX_PATH] = {};
    DWORD dwRet = ::GetModuleFileNameW(hModule, szPath, MAX_PATH);
    // A return value of MAX_PATH means the path was cut short. It could name another folder, so it
    // is treated like a failure and gives an empty string.
    if (dwRet == 0 || dwRet >= MAX_PATH)
        return CString();
    ::PathRemoveFileSpecW(szPath);
    return JoinPath(szPath, szName);
}

ULONGLONG ToUInt64(const FILETIME& ft)
{
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 0 give 4294967296.
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

}  // namespace

// The system passes no context to an exception filter, so the filter needs an instance it can
// reach from a static function.
CCrashReport& CCrashReport::Instance()
{
    static CCrashReport instance;
    return instance;
}

CCrashReport::~CCrashReport()
{
    if (m_hDbgHelp)
        ::FreeLibrary(m_hDbgHelp);
}

int CCrashReport::Install(HMODULE hModule, LPCWSTR szAppName, int nShowDialog, LPCWSTR szConfigPath,
                          CrashFilterCallback pfnCallback)
{
    m_hModule = hModule;
    m_strAppName = szAppName ? szAppName : L"";
    m_nShowDialog = nShowDialog;
    m_pfnCallback = pfnCallback;
    // CreateDirectoryW makes only this last level, so the configuration folder must exist already.
    // It also fails when the dump folder is there from an earlier run, which does no harm.
    m_strDumpFolder = JoinPath(szConfigPath ? szConfigPath : L"", L"dump");
    ::CreateDirectoryW(m_strDumpFolder, nullptr);

    WCHAR szModule[MAX_PATH] = {};
    ::GetModuleFileNameW(hModule, szModule, MAX_PATH);
    // Dump names start with the module's file name including its extension, for example
    // "D:\cfg\dump\velta.exe".
    m_strDumpBase = JoinPath(m_strDumpFolder, ::PathFindFileNameW(szModule));

    // The filter is registered after this, as the last step, so that a crash finds every field
    // already set.
    DeleteOldDumps();
    ::SetUnhandledExceptionFilter(&CCrashReport::ExceptionFilter);
    return 0;
}

void CCrashReport::DeleteOldDumps()
{
    // m_pfnNow, when set, supplies the time in place of the system clock.
    FILETIME ftNow = {};
    if (m_pfnNow)
        m_pfnNow(&ftNow);
    else
        ::GetSystemTimeAsFileTime(&ftNow);
    DeleteOldDumps(ftNow);
}

void CCrashReport::DeleteOldDumps(const FILETIME& ftNow)
{
    // Both sides are UTC in FILETIME units. A file goes when it was created before this limit; one
    // created exactly at the limit stays.
    const ULONGLONG ullLimit = ToUInt64(ftNow) - kDumpMaxAgeSeconds * kFileTimeUnitsPerSecond;
    WIN32_FIND_DATAW findData = {};
    // The pattern matches every name, so any old file in this folder is deleted, whatever its
    // extension.
    HANDLE hFind = ::FindFirstFileW(JoinPath(m_strDumpFolder, L"*.*"), &findData);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do {
        // Skips subfolders as well as "." and "..". In a do-while loop, continue goes on to the
        // condition, so the search still advances.
        if (findData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        if (ToUInt64(findData.ftCreationTime) < ullLimit)
            ::DeleteFileW(JoinPath(m_strDumpFolder, findData.cFileName));
    } while (::FindNextFileW(hFind, &findData));
    ::FindClose(hFind);
}

CString CCrashReport::GetDumpFileName(const SYSTEMTIME& stLocal) const
{
    CString strName;
    // Month 3 is written as 03 and the year keeps its four digits, so the names of one module sort
    // by time. Two dumps within the same second share a name, and the later replaces the earlier.
    strName.Format(L"%s_%02d-%02d-%02d-%02d-%02d-%02d.dmp", m_strDumpBase.GetString(), stLocal.wYear, stLocal.wMonth,
                   stLocal.wDay, stLocal.wHour, stLocal.wMinute, stLocal.wSecond);
    return strName;
}

LPCWSTR CCrashReport::GetExceptionName(DWORD dwCode)
{
    for (const ExceptionName& entry : kExceptionNames) {
        if (entry.dwCode == dwCode)
            return entry.szName;
    }
    return L"EXCEPTION_UNKNOWN";
}

// szText must have room for kTextChars characters.
void CCrashReport::GetExceptionText(const EXCEPTION_RECORD* pRecord, LPWSTR szText) const
{
    WCHAR szModule[MAX_PATH] = {};
    ::GetModuleFileNameW(m_hModule, szModule, MAX_PATH);
    // The address is widened to 64 bits so that %llx fits both 32-bit and 64-bit builds.
    _snwprintf(szText, kTextChars - 1, L"Module=%s\nCode=%x\nDescription=%s\nAdddress=%llx", szModule,
               static_cast<unsigned>(pRecord->ExceptionCode), GetExceptionName(pRecord->ExceptionCode),
               static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(pRecord->ExceptionAddress)));
    // _snwprintf writes no terminator when the text fills the whole count, so the last place is
    // set by hand.
    szText[kTextChars - 1] = L'\0';
}

LONG WINAPI CCrashReport::ExceptionFilter(EXCEPTION_POINTERS* pExceptionInfo)
{
    return Instance().HandleException(pExceptionInfo);
}

LONG CCrashReport::HandleException(EXCEPTION_POINTERS* pExceptionInfo)
{
    // A callback that returns false declines the exception: nothing is written and the system's
    // own handling goes on. Without a callback every exception is handled here.
    if (m_pfnCallback && !m_pfnCallback(pExceptionInfo->ExceptionRecord->ExceptionCode))
        return EXCEPTION_CONTINUE_SEARCH;

    if (WriteDump(pExceptionInfo))
        CallEngineCrashReport();
    // Set before the dialog, which blocks until the user closes it.
    SetRegString(L"realcrash", L"1");
    if (m_nShowDialog) {
        WCHAR szText[kTextChars] = {};
        GetExceptionText(pExceptionInfo->ExceptionRecord, szText);
        ::MessageBoxW(::GetActiveWindow(), szText, kCrashCaption, MB_OK);
    }
    ::ExitProcess(kExitCode);
}

// The result tells whether MiniDumpWriteDump was found; HandleException calls the engine's report
// only then.
bool CCrashReport::WriteDump(EXCEPTION_POINTERS* pExceptionInfo)
{
    PFN_MiniDumpWriteDump pfnWriteDump = nullptr;
    // Loaded at the first need and kept until the destructor. m_strDumpLibrary, when not empty,
    // takes the place of the system's dbghelp.dll.
    if (!m_hDbgHelp)
        m_hDbgHelp = ::LoadLibraryW(m_strDumpLibrary.IsEmpty() ? GetSystemLibraryPath(L"dbghelp.dll") : m_strDumpLibrary);
    if (m_hDbgHelp)
        pfnWriteDump = reinterpret_cast<PFN_MiniDumpWriteDump>(
            reinterpret_cast<void*>(::GetProcAddress(m_hDbgHelp, "MiniDumpWriteDump")));
    if (!pfnWriteDump)
        return false;

    SYSTEMTIME stLocal = {};
    ::GetLocalTime(&stLocal);
    HANDLE hFile = ::CreateFileW(GetDumpFileName(stLocal), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                 nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return true;
    MINIDUMP_EXCEPTION_INFORMATION exceptionInfo = {};
    // The filter runs on the thread that faulted, so the current thread is the one to record.
    exceptionInfo.ThreadId = ::GetCurrentThreadId();
    exceptionInfo.ExceptionPointers = pExceptionInfo;
    // The exception pointers are addresses in this same process, which writes its own dump.
    exceptionInfo.ClientPointers = FALSE;
    pfnWriteDump(::GetCurrentProcess(), ::GetCurrentProcessId(), hFile, MiniDumpNormal, &exceptionInfo, nullptr,
                 nullptr);
    ::CloseHandle(hFile);
    return true;
}

void CCrashReport::CallEngineCrashReport()
{
    // Declared ahead of the checks because a jump to Exit0 may not cross its initialisation.
    PFN_ShowCrashReport pfnShowCrashReport = nullptr;
    HMODULE hMod = ::LoadLibraryW(BesideModule(m_hModule, L"velta.dll"));
    ERROR_CHECK_BOOL(hMod);
    pfnShowCrashReport = reinterpret_cast<PFN_ShowCrashReport>(
        reinterpret_cast<void*>(::GetProcAddress(hMod, "ShowCrashReport")));
    ERROR_CHECK_BOOL(pfnShowCrashReport);
    pfnShowCrashReport();
Exit0:
    // Also reached when the library did not load, hence the test.
    if (hMod)
        ::FreeLibrary(hMod);
}

void InstallCrashHandler(LPCWSTR szConfigPath)
{
    // A missing file or key gives the defaults: handler on, dialog off. CrashReport=0 returns
    // before Install, so old dumps are not cleared either.
    CString strIni = JoinPath(szConfigPath ? szConfigPath : L"", L"velta.ini");
    int nCrashReport = static_cast<int>(::GetPrivateProfileIntW(kVeltaSection, L"CrashReport", 1, strIni));
    int nShowDialog = static_cast<int>(::GetPrivateProfileIntW(kVeltaSection, L"CrashReportDialog", 0, strIni));
    if (nCrashReport == 0)
        return;
    CCrashReport::Instance().Install(::GetModuleHandleW(nullptr), L"velta.exe", nShowDialog, szConfigPath, nullptr);
}
