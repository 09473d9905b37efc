/*
 * Runs the extension's background work, starts the program that lies beside the module, and reads
 * what the shell passes in. A worker start takes a library reference and a module lock before the
 * thread exists; the thread takes both over, or they are given back at once when it cannot be
 * created. Both ways of starting the program get its path from one function that checks for the
 * file and for an elevated host first, and an empty path means a refusal.
 */
#include "shellexthlp.h"

#include "common/filehlper.h"
#include "errorcheck/errorcheck.h"
#include "zorna/zorna_hlp.h"

#include <atlbase.h>
#include <atlpath.h>

#include <new>

#include <process.h>
#include <shellapi.h>

namespace {

struct WorkerStart {
    void (*pfnWork)(void*);
    void* pArg;
    HMODULE hModule;  // the reference the thread gives up when it ends
};

unsigned __stdcall WorkerMain(void* pv)
{
    // Copied to the stack and freed before the work runs, because the thread ends inside
    // FreeLibraryAndExitThread and nothing after that call could free it.
    WorkerStart start = *static_cast<WorkerStart*>(pv);
    delete static_cast<WorkerStart*>(pv);
    try {
        start.pfnWork(start.pArg);
    } catch (...) {
        ASSERT(!L"worker exception");  // nothing leaves the thread into the host
    }
    // The lock goes first, while the library reference still keeps this code mapped. Freeing the
    // library and ending the thread must then be one system call, since a plain FreeLibrary could
    // return into unmapped code.
    _AtlModuleUnlock();
    ::FreeLibraryAndExitThread(start.hModule, 0);
    return 0;
}

BOOL(*volatile g_pfnElevatedHostCheck)() = IsElevatedHost;

// The program, or an empty text (logged) when it is not there or may not be started from here.
CString ProgramToStart()
{
    HRESULT hr = E_FAIL;
    CPath pathExe(GetMainProgramPath());
    ERROR_CHECK_BOOLEX(!IsStrEmpty((LPCWSTR)pathExe), E_FAIL);
    ERROR_CHECK_BOOLEX(pathExe.FileExists(), E_FAIL);
    // Asked again at each start through the pointer, so a check set later counts from the next
    // start on.
    ERROR_CHECK_BOOLEX(!g_pfnElevatedHostCheck(), E_ACCESSDENIED);
    return pathExe.m_strPath;
Exit0:
    (void)hr;
    return CString();
}

}  // namespace

BOOL StartModuleWorker(void (*pfnWork)(void* pArg), void* pArg, int nPriority)
{
    HMODULE hModule = nullptr;
    // The flag finds the module by an address inside it, whatever the DLL's file is called, and
    // adds one to its reference count.
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&WorkerMain),
                              &hModule))
        return FALSE;
    WorkerStart* pStart = new (std::nothrow) WorkerStart{pfnWork, pArg, hModule};
    if (!pStart) {
        ::FreeLibrary(hModule);
        return FALSE;
    }
    _AtlModuleLock();
    // Created suspended so that the priority is set before pfnWork begins.
    HANDLE hThread =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, WorkerMain, pStart, CREATE_SUSPENDED, nullptr));
    // _beginthreadex reports failure as 0, so the null test is enough. pStart is still ours here;
    // once the thread exists it belongs to WorkerMain.
    if (!hThread) {
        _AtlModuleUnlock();
        delete pStart;
        ::FreeLibrary(hModule);
        return FALSE;
    }
    ::SetThreadPriority(hThread, nPriority);
    ::ResumeThread(hThread);
    ::CloseHandle(hThread);
    return TRUE;
}

CString GetMainProgramPath()
{
    // The module's instance is asked for, not the process's, because the process is the host and
    // its folder is another one.
    CPath path(AtlGetModulePath(_AtlBaseModule.GetModuleInstance()).c_str());
    if (path.m_strPath.IsEmpty() || !path.RemoveFileSpec() || !path.Append(L"velta.exe"))
        return CString();
    return path.m_strPath;
}

BOOL IsElevatedHost()
{
    HANDLE hToken = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &hToken))
        return FALSE;
    // Systems without the consent prompt do not know the information class: never elevated.
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    DWORD cb = 0;
    const BOOL bRead = ::GetTokenInformation(hToken, TokenElevationType, &type, sizeof(type), &cb);
    ::CloseHandle(hToken);
    // Only a token with a limited twin has the type Full. A token without a twin has the type
    // Default and does not count as elevated.
    return bRead && type == TokenElevationTypeFull;
}

void SetElevatedHostCheck(BOOL (*pfnCheck)()) { g_pfnElevatedHostCheck = pfnCheck ? pfnCheck : IsElevatedHost; }

BOOL StartMainProgram(LPCWSTR szSwitch)
{
    BOOL bRet = FALSE;
    const CString strProgram = ProgramToStart();
    if (strProgram.IsEmpty())
        return FALSE;
    CString strCommandLine;
    // "-Login" becomes " -Login "; a null switch leaves just the two blanks.
    strCommandLine.Format(L" %s ", szSwitch ? szSwitch : L"");
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // The program is named in the first argument, so the system does not search the command line
    // for it. CreateProcessW may write to the command line, which is why it gets the string's own
    // buffer.
    bRet = ::CreateProcessW(strProgram, strCommandLine.GetBuffer(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &si, &pi);
    strCommandLine.ReleaseBuffer();
    ERROR_CHECK_BOOL(bRet);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
Exit0:
    return bRet;
}

BOOL OpenMainProgram()
{
    BOOL bRet = FALSE;
    const CString strProgram = ProgramToStart();
    if (strProgram.IsEmpty())
        return FALSE;
    // ShellExecuteW returns a number above 32 for success and an error code up to 32 otherwise.
    bRet = reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", strProgram, nullptr, nullptr, SW_SHOWNORMAL)) > 32;
    ERROR_CHECK_BOOL(bRet);
Exit0:
    return bRet;
}

HRESULT ReadDropPaths(IDataObject* pdtobj, std::vector<CString>& paths)
{
    HRESULT hr = E_FAIL;
    FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium = {};
    HDROP hDrop = nullptr;
    UINT nCount = 0;
    // Emptied before the first check, so a failed call never leaves paths from an earlier one.
    paths.clear();
    if (!pdtobj)
        return E_POINTER;
    hr = pdtobj->GetData(&format, &medium);
    if (FAILED(hr))
        return hr;
    hDrop = static_cast<HDROP>(::GlobalLock(medium.hGlobal));
    if (!hDrop) {
        ::ReleaseStgMedium(&medium);
        return DROPLIST_E_UNLOCKABLE;
    }
    nCount = ::DragQueryFileW(hDrop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < nCount; ++i) {
        // The length comes without the terminator: "C:\a.txt" gives 8, and the buffer below holds
        // 9.
        const UINT nChars = ::DragQueryFileW(hDrop, i, nullptr, 0);
        if (nChars == 0)
            continue;
        CString strPath;
        const UINT nCopied = ::DragQueryFileW(hDrop, i, strPath.GetBuffer(static_cast<int>(nChars) + 1), nChars + 1);
        strPath.ReleaseBuffer(static_cast<int>(nCopied));
        // A copy shorter than announced is dropped, since a cut path could name another file.
        if (nCopied == nChars)
            paths.push_back(strPath);
    }
    ::GlobalUnlock(medium.hGlobal);
    ::ReleaseStgMedium(&medium);
    return S_OK;
}

BOOL IsSyncRootFolder(LPCWSTR szPath)
{
    CString strSyncRoot = GetRegString(L"SyncRoot", L"", FALSE);
    // Leaving here on an empty setting also keeps an empty or null szPath from comparing equal to
    // it.
    if (strSyncRoot.IsEmpty() || !ATLPath::IsDirectory(strSyncRoot))
        return FALSE;
    CString strPath = szPath ? szPath : L"";
    NormalizePathEnds(strSyncRoot, FALSE, TRUE);
    NormalizePathEnds(strPath, FALSE, TRUE);
    return strPath.CompareNoCase(strSyncRoot) == 0;
}
