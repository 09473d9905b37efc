/*
 * Opens folders, files and addresses through the shell, builds small texts and paths, and calls
 * two exports of the Explorer extension's library. The opening functions take their shell calls
 * from the table CurrentShell returns, so whatever SetExplorerShell installed applies to them all.
 * OpenPath and OpenX end in OpenFolderInExplorer, which reuses a window that already shows the
 * folder before it opens another. Both extension calls run through CallShellExtExport, which hands
 * the export's address to an argument-less wrapper in a thread-local slot.
 */
#include "zornashell_hlp.h"

#include "common/filehlper.h"
#include "errorcheck/errorcheck.h"
#include "guardedcall.h"
#include "zorna/zorna_hlp.h"
#include "zornashellext/shellextexports.h"

#include <atlbase.h>
#include <atlpath.h>
#include <exdisp.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstdarg>
#include <cwchar>

namespace {

const wchar_t kLoadFailedText[] = L"字符串加载失败";
constexpr INT_PTR kShellExecuteMaxError = 32;  // ShellExecute results up to 32 are errors

typedef HRESULT(WINAPI* PFN_SHGetIDispatchForFolder)(LPCITEMIDLIST pidl, IWebBrowserApp** ppBrowser);

HRESULT SystemFindFolderWindow(LPCITEMIDLIST pidlFolder, HWND* phWnd)
{
    HRESULT hr = E_FAIL;
    HMODULE hMod = nullptr;
    PFN_SHGetIDispatchForFolder fnSHGetIDispatchForFolder = nullptr;
    CComPtr<IWebBrowserApp> spBrowser;
    SHANDLE_PTR hBrowserWnd = 0;
    *phWnd = nullptr;

    // The system's copy, by full path: a shdocvw.dll planted beside the program is never loaded.
    hMod = ::LoadLibraryW(GetSystemLibraryPath(L"shdocvw.dll"));
    ERROR_CHECK_BOOLEX(hMod, E_FAIL);
    fnSHGetIDispatchForFolder = reinterpret_cast<PFN_SHGetIDispatchForFolder>(
        reinterpret_cast<void*>(::GetProcAddress(hMod, "SHGetIDispatchForFolder")));
    ERROR_CHECK_BOOLEX(fnSHGetIDispatchForFolder, E_FAIL);
    // A failed lookup counts as "no window", not as an error: S_FALSE passes the caller's FAILED
    // test and a new window gets opened.
    if (FAILED(fnSHGetIDispatchForFolder(pidlFolder, &spBrowser)) || !spBrowser) {
        hr = S_FALSE;
        goto Exit0;
    }
    hr = spBrowser->get_HWND(&hBrowserWnd);
    ERROR_CHECK_COM(hr);
    *phWnd = reinterpret_cast<HWND>(hBrowserWnd);
    hr = *phWnd ? S_OK : S_FALSE;
Exit0:
    // Released by hand while the library is still held; left to the destructor, the release would
    // come after FreeLibrary and could call into unloaded code.
    spBrowser.Release();
    if (hMod)
        ::FreeLibrary(hMod);
    return hr;
}

HRESULT SystemOpenFolderAndSelect(LPCITEMIDLIST pidlItem)
{
    return ::SHOpenFolderAndSelectItems(pidlItem, 0, nullptr, 0);
}

void SystemActivate(HWND hWnd, int nShow)
{
    ::SetForegroundWindow(hWnd);
    ::ShowWindow(hWnd, nShow);
}

// Borrowed, not copied: an installed table must stay alive until it is replaced or reset with
// null.
const ExplorerShell* g_pExplorerShell = nullptr;

const ExplorerShell& CurrentShell()
{
    return g_pExplorerShell ? *g_pExplorerShell : ExplorerShell::System();
}

}  // namespace

const ExplorerShell& ExplorerShell::System()
{
    // The initialisers follow the order in which ExplorerShell declares its members.
    static const ExplorerShell shell = {SystemFindFolderWindow, ::ShellExecuteW, SystemOpenFolderAndSelect,
                                        SystemActivate};
    return shell;
}

void SetExplorerShell(const ExplorerShell* pShell)
{
    g_pExplorerShell = pShell;
}

HRESULT OpenFolderInExplorer(CString strPath)
{
    HRESULT hr = S_OK;
    PIDLIST_ABSOLUTE pidl = nullptr;
    const ExplorerShell& shell = CurrentShell();

    ::CoInitialize(nullptr);
    LogFormat(LOG_LEVEL_INFO, __FILE__, __LINE__, L"path: %s", strPath.GetString());
    // Leaves with hr still S_OK and pidl still null, so a missing path is no failure.
    if (!ATLPath::FileExists(strPath))
        goto Exit0;
    hr = ::SHParseDisplayName(strPath, nullptr, &pidl, 0, nullptr);
    ERROR_CHECK_COM(hr);
    if (ATLPath::IsDirectory(strPath)) {
        HWND hWnd = nullptr;
        hr = shell.pfnFindFolderWindow(pidl, &hWnd);
        // Only a real failure ends here; S_FALSE goes on with a null hWnd to the branch that opens
        // a new window.
        if (FAILED(hr))
            goto Exit0;
        if (hWnd) {
            // SW_RESTORE would shrink a maximised window to its normal size, so it is kept for
            // minimised or hidden ones.
            int nShow = (::IsIconic(hWnd) || !::IsWindowVisible(hWnd)) ? SW_RESTORE : SW_SHOW;
            shell.pfnActivate(hWnd, nShow);
            hr = S_OK;
        } else {
            INT_PTR hRet = reinterpret_cast<INT_PTR>(
                shell.pfnShellExecute(nullptr, L"open", strPath, nullptr, nullptr, SW_SHOW));
            if (hRet <= kShellExecuteMaxError)
                LogFormat(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"return code:%d", static_cast<int>(hRet));
            ERROR_CHECK_BOOLEX((DWORD)hRet > 32, E_FAIL);
            // Replaces the S_FALSE that the window lookup may have left in hr.
            hr = S_OK;
        }
    } else {
        hr = shell.pfnOpenFolderAndSelect(pidl);
        ERROR_CHECK_COM(hr);
    }
Exit0:
    if (pidl)
        ::ILFree(pidl);
    return hr;
}

BOOL ShellOpen(LPCWSTR szTarget, int nShow)
{
    // The returned HINSTANCE is no module handle, only a number to compare: 2 (file not found) is
    // an error, 42 is success.
    HINSTANCE hRet = CurrentShell().pfnShellExecute(nullptr, L"open", szTarget, nullptr, nullptr, nShow);
    return reinterpret_cast<INT_PTR>(hRet) > kShellExecuteMaxError;
}

HRESULT OpenPath(LPCWSTR szPath)
{
    CString strPath(szPath);
    if (ATLPath::IsDirectory(strPath)) {
        OpenFolderInExplorer(strPath);
        return S_OK;
    }
    HINSTANCE hRet = CurrentShell().pfnShellExecute(nullptr, L"open", strPath, nullptr, nullptr, SW_SHOW);
    // If the path does not exist, the fallback does nothing either, because OpenFolderInExplorer
    // returns early for missing paths.
    if (reinterpret_cast<INT_PTR>(hRet) <= kShellExecuteMaxError)
        OpenFolderInExplorer(strPath);
    return S_OK;
}

HRESULT OpenX()
{
    HRESULT hr = E_FAIL;
    // The trace gets the address of hr, so hr is declared first and outlives it.
    CTraceStack trace(__FILE__, __LINE__, L"OpenX()", &hr, nullptr, TRUE);
    CString strSyncPath = GetRegString(L"SyncRoot", L"", TRUE);
    ERROR_CHECK_BOOLEX(!IsStrEmpty(strSyncPath), E_FAIL);
    hr = OpenFolderInExplorer(strSyncPath);
Exit0:
    return hr;
}

CString LoadResString(UINT nId)
{
    CString strText;
    if (!strText.LoadString(nId) || strText.IsEmpty())
        strText = kLoadFailedText;
    return strText;
}

CString JoinString(const std::vector<CString>& vecItems, LPCWSTR szSeparator)
{
    CString strJoined;
    for (size_t i = 0; i < vecItems.size(); ++i) {
        // The separator goes before each item but the first: "a" and "b" with "," give "a,b", and
        // an empty list gives an empty text.
        if (i > 0)
            strJoined += szSeparator;
        strJoined += vecItems[i];
    }
    return strJoined;
}

CString IntToString(int nValue)
{
    CString strText;
    strText.Format(L"%d", nValue);
    return strText;
}

CString _CTraceStack::FormatArgs(LPCWSTR szFormat, ...)
{
    // One element more than the limit, because _vsnwprintf writes no terminator when the output
    // fills the count; the last element is set to zero after the call.
    WCHAR szBuffer[kMaxFormatChars + 1] = {};
    va_list args;
    va_start(args, szFormat);
    _vsnwprintf(szBuffer, kMaxFormatChars, szFormat, args);
    va_end(args);
    szBuffer[kMaxFormatChars] = L'\0';
    return CString(szBuffer);
}

CString UrlForLog(LPCWSTR szUrl)
{
    CString strUrl(szUrl ? szUrl : L"");
    // Cuts at whichever mark comes first: "a/b?x=1#c" and "a/b#c" both become "a/b?...". A null
    // address gives an empty text.
    const int nCut = strUrl.FindOneOf(L"?#");
    return nCut >= 0 ? strUrl.Left(nCut) + L"?..." : strUrl;
}

CString GetExeDir()
{
    WCHAR szPath[MAX_PATH] = {};
    DWORD dwRet = ::GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    ASSERT(dwRet);
    CString strDir(szPath);
    int nSlash = strDir.ReverseFind(L'\\');
    strDir = nSlash >= 0 ? strDir.Left(nSlash + 1) : CString();
    // The empty test comes first because an empty text has no last character to index. With no
    // folder found the result is a lone backslash.
    if (strDir.IsEmpty() || strDir[strDir.GetLength() - 1] != L'\\')
        strDir += L'\\';
    return strDir;
}

CString GetShellExtDllPath()
{
    WCHAR szPath[MAX_PATH] = {};
    DWORD dwRet = ::GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    ASSERT(dwRet);
    ::PathRemoveFileSpecW(szPath);
    ::PathAppendW(szPath, kShellExtLibraryName);
    return CString(szPath);
}

namespace {

// The export being called through GuardedCall, which calls functions without arguments.
thread_local FARPROC t_pfnShellExtExport = nullptr;

HRESULT __cdecl CallRemoveShellNameSpaceLinkExport()
{
    // Reads the slot CallShellExtExport fills, so it has to run on that same thread, before the
    // slot is cleared.
    return reinterpret_cast<PFN_RemoveShellNameSpaceLink>(reinterpret_cast<void*>(t_pfnShellExtExport))();
}

HRESULT __cdecl CallAddShellNameSpaceLinkExport()
{
    return reinterpret_cast<PFN_AddShellNameSpaceLink>(reinterpret_cast<void*>(t_pfnShellExtExport))(0);
}

// Loads the extension for the call, calls the export through pfnCaller under the guard, frees it.
HRESULT CallShellExtExport(const char* szExport, PFN_GuardedProc pfnCaller, LPCWSTR szFaultCheck)
{
    HRESULT hr = S_OK;
    DWORD dwExceptionCode = 0;
    FARPROC pfnExport = nullptr;
    HMODULE hModule = ::LoadLibraryW(GetShellExtDllPath());
    // Nothing is loaded yet, so this returns directly instead of going through the cleanup.
    if (!hModule)
        return HRESULT_FROM_WIN32(::GetLastError());
    // The error is read before the thread-local slot is touched: its first use clears it.
    pfnExport = ::GetProcAddress(hModule, szExport);
    if (!pfnExport) {
        hr = HRESULT_FROM_WIN32(::GetLastError());
        goto Exit0;
    }
    t_pfnShellExtExport = pfnExport;
    // False means the export raised an exception, so hr holds no result of its own and is set to
    // E_UNEXPECTED below.
    if (!GuardedCall(pfnCaller, &hr, &dwExceptionCode)) {
        LogFormat(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: %s (exception %08x)", szFaultCheck,
                  dwExceptionCode);
        hr = E_UNEXPECTED;
        goto Exit0;
    }
    ERROR_CHECK_COM(hr);
Exit0:
    // Cleared on success and failure alike, before the library goes, so the slot keeps no address
    // into unloaded code.
    t_pfnShellExtExport = nullptr;
    ::FreeLibrary(hModule);
    return hr;
}

}  // namespace

HRESULT _RemoveShellNameSpaceLink()
{
    return CallShellExtExport(kRemoveShellNameSpaceLinkExport, &CallRemoveShellNameSpaceLinkExport,
                              L"!\"RemoveShellNameSpaceLink raised an exception\"");
}

HRESULT CallAddShellNameSpaceLink()
{
    return CallShellExtExport(kAddShellNameSpaceLinkExport, &CallAddShellNameSpaceLinkExport,
                              L"!L\"AddShellNameSpaceLink err\"");
}
