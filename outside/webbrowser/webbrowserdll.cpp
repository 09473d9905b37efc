// The stand-in browser as an in-process server, for scripts/run: registered in the Wine prefix's
// per-user classes for the browser's class id, it serves every address with an empty page that
// shows the address (there are no page doubles outside the tests).
#include "webbrowserstandin.h"

#include <windows.h>

extern "C" HRESULT __stdcall DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    webstandin::ServeEveryAddress(true);
    return webstandin::GetStandInClassObject(rclsid, riid, ppv);
}

extern "C" HRESULT __stdcall DllCanUnloadNow()
{
    return S_FALSE;  // the class object lives as long as the process
}
