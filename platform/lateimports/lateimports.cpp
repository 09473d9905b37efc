// System DLLs that velta.exe calls only now and then, loaded at the first call instead of at start.
//
// Each DLL in a program's import table is loaded, with the DLLs it imports in turn, before the
// program's first line runs, and every thread the program starts later passes through each of
// them. The online check (wininet, which brings the network DLLs), the protected store (crypt32),
// the process list (psapi) and one gradient (msimg32) are not needed until the user or the engine
// asks for them, so they kept the tray icon waiting for nothing. (The file dialogs, comdlg32 with
// the printing DLLs it brings, are loaded on first use by the platform layer's dialog runner,
// WTL::RunFileDialog, in every binary.)
//
// This object stands in for the import entries of those functions, as platform/xpruntime does for
// the runtime: the code calls them as usual, and the first call loads the DLL from the system
// folder (never by bare name), looks the function up and keeps both for the process's life.
// Without the DLL or the function the call fails as the function itself fails: 0 (FALSE), with
// the last error ERROR_PROC_NOT_FOUND.
//
// Linked, as an object, into velta.exe (and the test build of its entry point); binaries that do
// not link it import the DLLs as usual.
#include <windows.h>

#include <psapi.h>
#include <wincrypt.h>
#include <wininet.h>

#include <cwchar>

namespace {

// The function szName of the system DLL szDll (a file name), or NULL.
FARPROC SystemProc(LPCWSTR szDll, const char* szName)
{
    WCHAR szPath[MAX_PATH];
    const UINT cchFolder = ::GetSystemDirectoryW(szPath, MAX_PATH);
    const size_t cchDll = wcslen(szDll);
    if (cchFolder == 0 || cchFolder + 1 + cchDll >= MAX_PATH)
        return nullptr;
    szPath[cchFolder] = L'\\';
    wmemcpy(szPath + cchFolder + 1, szDll, cchDll + 1);
    HMODULE hModule = ::LoadLibraryW(szPath);  // kept: the function stays in use
    return hModule ? ::GetProcAddress(hModule, szName) : nullptr;
}

// The cached function, looked up at the first call. No guarded static: threads that race here
// find the same answer, and a failed look-up is tried again at the next call.
template <typename TFunc>
TFunc Resolved(void** ppCache, LPCWSTR szDll, const char* szName)
{
    void* pFunc = __atomic_load_n(ppCache, __ATOMIC_ACQUIRE);
    if (!pFunc) {
        pFunc = reinterpret_cast<void*>(SystemProc(szDll, szName));
        if (pFunc)
            __atomic_store_n(ppCache, pFunc, __ATOMIC_RELEASE);
    }
    return reinterpret_cast<TFunc>(pFunc);
}

}  // namespace

// The import entry of a function, and the function's own name, which code calls where the header
// does not declare it imported (psapi.h): the 32-bit build decorates both with the size of the
// arguments.
#if defined(__i386__)
#define LATE_IMPORT_ENTRY(name, bytes) "__imp__" #name "@" #bytes
#define LATE_IMPORT_NAME(name, bytes) "_" #name "@" #bytes
#else
#define LATE_IMPORT_ENTRY(name, bytes) "__imp_" #name
#define LATE_IMPORT_NAME(name, bytes) #name
#endif

// A stand-in for the function `name` of `dll` (parameters `params`, passed on as `args`, `bytes`
// bytes of them on a 32-bit stack) and its import entry.
#define LATE_IMPORT(dll, ret, name, bytes, params, args)                                             \
    namespace {                                                                                      \
    ret WINAPI Late##name params                                                                     \
    {                                                                                                \
        static void* s_pFunc = nullptr;                                                              \
        if (auto pfn = Resolved<decltype(&::name)>(&s_pFunc, dll, #name))                            \
            return pfn args;                                                                         \
        ::SetLastError(ERROR_PROC_NOT_FOUND);                                                        \
        return 0;                                                                                    \
    }                                                                                                \
    }                                                                                                \
    extern "C" decltype(&::name) const lateimport_##name __asm__(LATE_IMPORT_ENTRY(name, bytes)) = Late##name; \
    extern "C" ret WINAPI lateimport_call_##name params __asm__(LATE_IMPORT_NAME(name, bytes));      \
    extern "C" ret WINAPI lateimport_call_##name params { return Late##name args; }

LATE_IMPORT(L"wininet.dll", BOOL, InternetGetConnectedState, 8, (LPDWORD pdwFlags, DWORD dwReserved),
            (pdwFlags, dwReserved))
LATE_IMPORT(L"crypt32.dll", BOOL, CryptProtectData, 28,
            (DATA_BLOB * pIn, LPCWSTR szDescription, DATA_BLOB* pEntropy, PVOID pReserved,
             CRYPTPROTECT_PROMPTSTRUCT* pPrompt, DWORD dwFlags, DATA_BLOB* pOut),
            (pIn, szDescription, pEntropy, pReserved, pPrompt, dwFlags, pOut))
LATE_IMPORT(L"crypt32.dll", BOOL, CryptUnprotectData, 28,
            (DATA_BLOB * pIn, LPWSTR* pszDescription, DATA_BLOB* pEntropy, PVOID pReserved,
             CRYPTPROTECT_PROMPTSTRUCT* pPrompt, DWORD dwFlags, DATA_BLOB* pOut),
            (pIn, pszDescription, pEntropy, pReserved, pPrompt, dwFlags, pOut))
LATE_IMPORT(L"psapi.dll", BOOL, EnumProcesses, 12, (DWORD * pdwIds, DWORD cb, LPDWORD pcbNeeded),
            (pdwIds, cb, pcbNeeded))
LATE_IMPORT(L"psapi.dll", BOOL, EnumProcessModules, 16,
            (HANDLE hProcess, HMODULE* phModules, DWORD cb, LPDWORD pcbNeeded), (hProcess, phModules, cb, pcbNeeded))
LATE_IMPORT(L"psapi.dll", DWORD, GetModuleFileNameExW, 16,
            (HANDLE hProcess, HMODULE hModule, LPWSTR szName, DWORD cch), (hProcess, hModule, szName, cch))
LATE_IMPORT(L"psapi.dll", DWORD, GetProcessImageFileNameW, 12, (HANDLE hProcess, LPWSTR szName, DWORD cch),
            (hProcess, szName, cch))
LATE_IMPORT(L"msimg32.dll", BOOL, GradientFill, 24,
            (HDC hDC, PTRIVERTEX pVertices, ULONG nVertices, PVOID pMesh, ULONG nMesh, ULONG ulMode),
            (hDC, pVertices, nVertices, pMesh, nMesh, ulMode))
