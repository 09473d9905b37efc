// The entry point of velta.exe.
//
//   1. OLE (COM with it), the common controls, the application module; the command line; GDI+.
//   2. "-Restart": the old instance gets its time to end (startup.h).
//   3. At most one one-shot switch (oneshotswitch.h); some end the process here.
//   4. The instance mutex. A second instance hands its switches to the first one and ends; the
//      first instance registers the drop shadow's window class, clears an incomplete login record
//      and runs.
//   5. The end, for every process that got this far: GDI+, the mutex, the module, OLE.
// The exit code is 0, except the message loop's own result and the crash handler's 1. An exit that
// left a thread inside a call ends the process at the end of the message loop (exitwait.h).
#include "commandlineoption.h"
#include "configsetup.h"
#include "messageloop.h"
#include "errorcheck/errorcheck.h"
#include "oneshotswitch.h"
#include "shellapp.h"
#include "skingui/gdiplusstartup.h"
#include "skingui/wndshadow.h"
#include "startup.h"
#include "threadmanage/exitwait.h"
#include "zorna/zorna_hlp.h"
#include "zornahelper/zornahelper.h"

#include <atlapp.h>
#include <atlbase.h>

#include <commctrl.h>

#include <optional>

using WTL::CAppModule;
using WTL::CMessageLoop;

CAppModule _Module;

namespace {

// The first instance: configuration, the application object, the message loop.
int Run()
{
    HRESULT hr = E_FAIL;
    int nRet = 0;
    CMessageLoop theLoop;
    CComPtr<IShellApp> spShellApp;

    CString strConfigPath = _InitConfig(g_CmdLineOption);
    CZornahelper::Instance().SetStartupInfo(strConfigPath, g_CmdLineOption.GetCmdLine());
    _Module.AddMessageLoop(&theLoop);
    SetMainMessageLoop(&theLoop);

    hr = CShellApp::CreateInstance(&spShellApp);
    ERROR_CHECK_COM(hr);
    hr = static_cast<CShellApp*>(spShellApp.p)->Init();
    ERROR_CHECK_COM(hr);
    nRet = theLoop.Run();
    // A thread left inside a call at exit may still return into the application object, the
    // gateway or the log writer: none of them is destroyed under it.
    exitwait::ExitEndsNowIfLeft(nRet);
Exit0:
    SetMainMessageLoop(nullptr);
    _Module.RemoveMessageLoop();
    spShellApp.Release();
    return nRet;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR lpCmdLine, int)
{
    int nRet = 0;
    HANDLE hMutex = nullptr;
    BOOL bSecondInstance = FALSE;
    std::optional<CGdiPlusStartup> gdiplus;  // the program's GDI+, from step 1 to step 5
    INITCOMMONCONTROLSEX icc = {sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};

    const HRESULT hrOle = StartupSettings().pfnOleInitialize(nullptr);
    ::DefWindowProcW(nullptr, 0, 0, 0);
    ::InitCommonControlsEx(&icc);
    _Module.Init(nullptr, hInstance);
    g_CmdLineOption.Parse(lpCmdLine);
    gdiplus.emplace();

    _WaitForOldInstance(g_CmdLineOption);
    if (_DoOneShotSwitch(g_CmdLineOption) != kOneShotEnd) {
        hMutex = _CreateInstanceMutex(&bSecondInstance);
        if (bSecondInstance) {
            _ForwardToFirstInstance(g_CmdLineOption);
        } else {
            CWndShadow::Initialize(hInstance);
            _ResetIncompleteUserInfo();
            nRet = Run();
        }
    }

    gdiplus.reset();
    if (hMutex) {
        if (!bSecondInstance)
            ::ReleaseMutex(hMutex);
        ::CloseHandle(hMutex);
    }
    _Module.Term();
    if (SUCCEEDED(hrOle))
        StartupSettings().pfnOleUninitialize();
    return nRet;
}
