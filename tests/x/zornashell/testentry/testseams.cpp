// The test build of the entry point is velta.exe's own start-up (x/zornashell/zornashell.cpp) with
// the test implementations of its neighbours. Before wWinMain runs, the environment chooses what a
// test needs of its own:
//   TESSALY_TEST_HKCU            HKEY_CURRENT_USER becomes this key (a test's UserKeyOverride)
//   TESSALY_TEST_PIPE            the engine's pipe
//   TESSALY_TEST_MUTEX           the instance mutex
//   TESSALY_TEST_RESTART_WAIT_MS how long "-Restart" waits for the old instance
//   TESSALY_TEST_EXIT_GRACE_MS   how long an instance asked to exit may take
// The main thread's OleInitialize and OleUninitialize are recorded with the neighbours' calls.
// The program's other instances are the processes with this program's own file name: tests copy
// it under a name of their own, so that "-exit" never reaches the instances of another test.
#include "neighbourlog.h"
#include "rpc/ipc/ipc.h"
#include "startup.h"
#include "support/testsupport.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <cwchar>
#include <string>

namespace {

// The main thread's OLE, recorded where the neighbours record (its place among their calls).
HRESULT WINAPI RecordOleInitialize(LPVOID pvReserved)
{
    const HRESULT hr = OleInitialize(pvReserved);
    neighbours::Record(L"OleInitialize " + std::to_wstring(hr));
    return hr;
}

void WINAPI RecordOleUninitialize()
{
    neighbours::Record(L"OleUninitialize");
    OleUninitialize();
}

std::wstring Variable(const wchar_t* szName)
{
    wchar_t szValue[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableW(szName, szValue, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(szValue) : std::wstring();
}

struct TestSeams {
    TestSeams()
    {
        // The shell writes its folder values under HKEY_CURRENT_USER when it first starts: it
        // does so into the real key, before the redirection.
        CoInitialize(nullptr);
        IUnknown* pLink = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                       reinterpret_cast<void**>(&pLink))))
            pLink->Release();
        CoUninitialize();

        std::wstring strValue = Variable(L"TESSALY_TEST_HKCU");
        if (!strValue.empty())
            testsupport::RedirectUserKey(strValue.c_str());
        strValue = Variable(L"TESSALY_TEST_PIPE");
        if (!strValue.empty())
            SetSyncCenterPipeName(strValue.c_str());
        strValue = Variable(L"TESSALY_TEST_MUTEX");
        if (!strValue.empty())
            SetInstanceMutexName(strValue.c_str());
        CStartupSettings& settings = StartupSettings();
        strValue = Variable(L"TESSALY_TEST_RESTART_WAIT_MS");
        if (!strValue.empty())
            settings.dwRestartWaitMs = wcstoul(strValue.c_str(), nullptr, 10);
        strValue = Variable(L"TESSALY_TEST_EXIT_GRACE_MS");
        if (!strValue.empty())
            settings.dwExitGraceMs = wcstoul(strValue.c_str(), nullptr, 10);
        wchar_t szExe[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, szExe, MAX_PATH);
        settings.strImageName = PathFindFileNameW(szExe);
        settings.pfnOleInitialize = &RecordOleInitialize;
        settings.pfnOleUninitialize = &RecordOleUninitialize;
    }
} g_testSeams;

}  // namespace
