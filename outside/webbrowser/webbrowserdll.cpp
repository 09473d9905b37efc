// The stand-in browser as an in-process server, for scripts/run: registered in the Wine prefix's
// classes for the browser's class id. There are no page doubles outside the tests: pages come
// from files, web addresses from the site folder named by VELTA_WEBSITE (the service's pages of the
// demo, outside/webbrowser/site), and any other address is an empty page that shows the address.
#include "webbrowserstandin.h"

#include <windows.h>

#include <string>

extern "C" HRESULT __stdcall DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    static const bool s_bServing = [] {
        wchar_t szFolder[MAX_PATH] = {};
        const DWORD cch = ::GetEnvironmentVariableW(L"VELTA_WEBSITE", szFolder, MAX_PATH);
        webstandin::ServePageFiles(true, cch > 0 && cch < MAX_PATH ? szFolder : L"");
        webstandin::ServeEveryAddress(true);
        return true;
    }();
    (void)s_bServing;
    return webstandin::GetStandInClassObject(rclsid, riid, ppv);
}

extern "C" HRESULT __stdcall DllCanUnloadNow()
{
    return S_FALSE;  // the class object lives as long as the process
}
