/*
 * Lets a new process settle with one already running: a restarted one waits on the instance mutex,
 * and a second one asks the first about its login and passes it matching switches over IPC. The
 * mutex links the steps. The waiting step must close its handle before the mutex is created, or
 * the process would take itself for a second instance.
 */
#include "startup.h"

#include "errorcheck/errorcheck.h"
#include "processhlp.h"
#include "rpc/ipc/ipc.h"

#include <cwchar>

namespace {

const wchar_t kRestartSwitch[] = L"-Restart";

}  // namespace

CStartupSettings& StartupSettings()
{
    static CStartupSettings settings;
    return settings;
}

void _WaitForOldInstance(const CCommandLineOption& cmdLine)
{
    if (!cmdLine.HasOption(kRestartSwitch, TRUE))
        return;
    // No mutex means no old instance to wait for.
    HANDLE hMutex = ::OpenMutexW(SYNCHRONIZE, FALSE, GetInstanceMutexName());
    if (!hMutex)
        return;
    const CStartupSettings& settings = StartupSettings();
    DWORD dwWait = ::WaitForSingleObject(hMutex, settings.dwRestartWaitMs);
    // An abandoned mutex, left by an owner that ended without releasing it, also passes to the
    // waiting thread.
    if (dwWait == WAIT_OBJECT_0 || dwWait == WAIT_ABANDONED) {
        // The wait took the mutex: give it back at once.
        ::ReleaseMutex(hMutex);
    } else if (dwWait == WAIT_TIMEOUT) {
        LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__,
                 L"*ASSERT*: !_CTraceStack::FormatArgs(L\"等待旧velta.exe进程退出超时\")");
        CString strProcessId;
        // With "-Restart 4711" process 4711 is the one to end; without an id nothing is ended and
        // the start goes on.
        if (cmdLine.GetOptionValue(kRestartSwitch, strProcessId, TRUE) && !strProcessId.IsEmpty()) {
            DWORD dwProcessId = wcstoul(strProcessId, nullptr, 10);
            EndOtherInstance(dwProcessId, settings.strImageName, settings.dwExitGraceMs);
        }
    }
    ::CloseHandle(hMutex);
}

HANDLE _CreateInstanceMutex(BOOL* pbSecondInstance)
{
    HANDLE _hMutex = ::CreateMutexW(nullptr, TRUE, GetInstanceMutexName());
    // Read at once, because later calls may overwrite the thread's last error.
    DWORD dwError = ::GetLastError();
    ASSERT(_hMutex);
    *pbSecondInstance = _hMutex && dwError == ERROR_ALREADY_EXISTS;
    return _hMutex;
}

// A failure is logged where it happens (the pipe client, the stream): nothing more here.
HRESULT AskUserHasLogined(int* pnLogined)
{
    CParamStream stream;
    int nLogined = 0;
    *pnLogined = 0;
    HRESULT hr = _IPCCallSyncCenter(L"userhaslogined", stream);
    if (SUCCEEDED(hr))
        hr = stream.PopBuffer(&nLogined, sizeof(nLogined));
    // The caller's value stays 0 unless both the call and the read succeed.
    if (SUCCEEDED(hr))
        *pnLogined = nLogined;
    return hr;
}

void _ForwardToFirstInstance(const CCommandLineOption& cmdLine)
{
    int nLogined = 0;
    if (!cmdLine.HasOption(L"-autobind", TRUE))
        _IPCDoCmdLineOption(L"-ShowTray");
    if (cmdLine.HasOption(L"-Open", TRUE)) {
        // An unanswered question forwards nothing more, so "-Open" without a login leaves just
        // "-ShowTray".
        if (SUCCEEDED(AskUserHasLogined(&nLogined)) && nLogined != 0)
            _IPCDoCmdLineOption(L"-Open");
    } else if (cmdLine.HasOption(L"-Login", TRUE) || cmdLine.HasOption(L"-Register", TRUE)) {
        // "-Login" wins when both switches are given.
        if (SUCCEEDED(AskUserHasLogined(&nLogined)) && nLogined == 0)
            _IPCDoCmdLineOption(cmdLine.HasOption(L"-Login", TRUE) ? L"-Login" : L"-Register");
    } else {
        _IPCDoCmdLineOption(L"-LoginOpen");
    }
}
