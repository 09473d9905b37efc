#include "processhlp.h"

#include "common/filehlper.h"
#include "common/systemfunction.h"
#include "dlg/maindlg.h"
#include "errorcheck/errorcheck.h"

#include <psapi.h>
#include <shlwapi.h>

#include <cwchar>

namespace {

constexpr DWORD kMaxProcesses = 1024;
constexpr DWORD kPathChars = MAX_PATH;

bool IsInCallerSession(DWORD dwProcessId)
{
    DWORD dwOwnSession = 0;
    DWORD dwSession = 0;
    return ::ProcessIdToSessionId(::GetCurrentProcessId(), &dwOwnSession) &&
           ::ProcessIdToSessionId(dwProcessId, &dwSession) && dwSession == dwOwnSession;
}

bool HasImageName(LPCWSTR szPath, LPCWSTR szImageName)
{
    return szPath && *szPath && _wcsicmp(::PathFindFileNameW(szPath), szImageName) == 0;
}

typedef BOOL(WINAPI* PFN_QueryFullProcessImageNameW)(HANDLE hProcess, DWORD dwFlags, LPWSTR szExeName,
                                                     PDWORD pdwSize);

// Since Vista the image name needs no more than the right to query limited information; Windows XP
// has neither that right nor the function, and reads the name through the process-status library
// with the full query right (its device form of the path ends in the same file name).
PFN_QueryFullProcessImageNameW QueryImageNameFunction()
{
    static const PFN_QueryFullProcessImageNameW pfnQuery =
        GetSystemFunction<PFN_QueryFullProcessImageNameW>(L"kernel32.dll", "QueryFullProcessImageNameW");
    return pfnQuery;
}

DWORD ImageNameAccess()
{
    return QueryImageNameFunction() ? PROCESS_QUERY_LIMITED_INFORMATION : PROCESS_QUERY_INFORMATION;
}

// The image of the process behind the handle (which keeps its id from being reused meanwhile).
bool HandleHasImageName(HANDLE hProcess, LPCWSTR szImageName)
{
    WCHAR szPath[kPathChars] = {};
    DWORD cch = kPathChars;
    PFN_QueryFullProcessImageNameW pfnQuery = QueryImageNameFunction();
    bool bRead = pfnQuery ? pfnQuery(hProcess, 0, szPath, &cch) != FALSE
                          : ::GetProcessImageFileNameW(hProcess, szPath, kPathChars) != 0;
    return bRead && HasImageName(szPath, szImageName);
}

struct CloseRequest {
    DWORD dwProcessId;
    int nPosted;
};

BOOL CALLBACK PostCloseIfMainWindow(HWND hWnd, LPARAM lParam)
{
    CloseRequest* pRequest = reinterpret_cast<CloseRequest*>(lParam);
    DWORD dwProcessId = 0;
    ::GetWindowThreadProcessId(hWnd, &dwProcessId);
    if (dwProcessId != pRequest->dwProcessId)
        return TRUE;
    WCHAR szTitle[64] = {};
    ::GetWindowTextW(hWnd, szTitle, 64);
    if (wcscmp(szTitle, kMainWndTitle) == 0 && ::PostMessageW(hWnd, WM_CLOSE, 0, 0))
        ++pRequest->nPosted;
    return TRUE;
}

}  // namespace

DWORD GetProcessPath(DWORD dwProcessId, LPWSTR szPath, DWORD cchPath)
{
    DWORD dwLength = 0;
    HMODULE hModule = nullptr;
    DWORD cbNeeded = 0;
    // What reading the module list needs, nothing more.
    HANDLE hProcess = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, dwProcessId);
    if (!hProcess)
        return 0;
    if (::EnumProcessModules(hProcess, &hModule, sizeof(hModule), &cbNeeded)) {
        dwLength = ::GetModuleFileNameExW(hProcess, hModule, szPath, cchPath);
        if (dwLength == 0) {
            WCHAR szImage[kPathChars] = {};
            if (::GetProcessImageFileNameW(hProcess, szImage, kPathChars))
                ::OutputDebugStringW(szImage);
        }
    }
    ::CloseHandle(hProcess);
    return dwLength;
}

DWORD FindProcess(LPCWSTR szImageName, BOOL bSkipSelf)
{
    DWORD adwProcesses[kMaxProcesses] = {};
    DWORD cbNeeded = 0;
    if (IsStrEmpty(szImageName) || !::EnumProcesses(adwProcesses, sizeof(adwProcesses), &cbNeeded))
        return 0;
    const DWORD dwSelf = ::GetCurrentProcessId();
    const DWORD nProcesses = cbNeeded / sizeof(DWORD);
    for (DWORD i = 0; i < nProcesses; ++i) {
        DWORD dwProcessId = adwProcesses[i];
        if (dwProcessId == 0 || (bSkipSelf && dwProcessId == dwSelf) || !IsInCallerSession(dwProcessId))
            continue;
        WCHAR szPath[kPathChars] = {};
        if (GetProcessPath(dwProcessId, szPath, kPathChars) == 0)
            continue;
        if (HasImageName(szPath, szImageName))
            return dwProcessId;
    }
    return 0;
}

int PostCloseToMainWindow(DWORD dwProcessId)
{
    CloseRequest request = {dwProcessId, 0};
    ::EnumWindows(PostCloseIfMainWindow, reinterpret_cast<LPARAM>(&request));
    return request.nPosted;
}

void KillProcess(DWORD dwProcessId)
{
    HANDLE hProcess = ::OpenProcess(PROCESS_TERMINATE, FALSE, dwProcessId);
    if (!hProcess)
        return;
    ::TerminateProcess(hProcess, 0);
    ::CloseHandle(hProcess);
}

HRESULT EndOtherInstance(DWORD dwProcessId, LPCWSTR szImageName, DWORD dwGraceMs)
{
    HRESULT hr = S_FALSE;
    HANDLE hProcess = nullptr;
    if (dwProcessId == 0 || dwProcessId == ::GetCurrentProcessId() || !IsInCallerSession(dwProcessId))
        goto Exit0;
    hProcess = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | ImageNameAccess(), FALSE, dwProcessId);
    if (!hProcess || !HandleHasImageName(hProcess, szImageName))
        goto Exit0;
    hr = S_OK;
    if (PostCloseToMainWindow(dwProcessId) > 0 && ::WaitForSingleObject(hProcess, dwGraceMs) == WAIT_OBJECT_0)
        goto Exit0;
    if (!::TerminateProcess(hProcess, 0)) {
        DWORD dwError = ::GetLastError();
        // One that has ended by itself meanwhile cannot be terminated any more: that is fine.
        if (::WaitForSingleObject(hProcess, 0) != WAIT_OBJECT_0)
            hr = HRESULT_FROM_WIN32(dwError);
        goto Exit0;
    }
    // Ending is asynchronous: until the process is gone its instance mutex still exists, and a
    // start that goes on at once would take itself for a second instance.
    ::WaitForSingleObject(hProcess, dwGraceMs);
Exit0:
    if (hProcess)
        ::CloseHandle(hProcess);
    return hr;
}
