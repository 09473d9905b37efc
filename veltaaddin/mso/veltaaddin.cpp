// veltaaddin.dll: the module of the Office add-in, its one class (CConnect) and the COM server
// entry points. Word, Excel and PowerPoint create the add-in through DllGetClassObject; regsvr32
// registers it (the class, its Office add-in keys and the type library).
#include "connect.h"

#include <statreg.h>

class CAddInModule : public CComModule {};

CAddInModule _AtlModule;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_Connect, CConnect)
END_OBJECT_MAP()

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH)
        return SUCCEEDED(_AtlModule.Init(ObjectMap, hInstance, &LIBID_veltaaddinLib));
    if (dwReason == DLL_PROCESS_DETACH)
        _AtlModule.Term();
    return TRUE;
}

STDAPI DllCanUnloadNow() { return _AtlModule.DllCanUnloadNow(); }

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    return _AtlModule.GetClassObject(rclsid, riid, ppv);
}

STDAPI DllRegisterServer()
{
    CSystemThreadLocale locale;  // registration runs under the system's locale
    return _AtlModule.RegisterServer(TRUE);
}

STDAPI DllUnregisterServer()
{
    CSystemThreadLocale locale;  // registration runs under the system's locale
    const HRESULT hr = _AtlModule.UnregisterServer(TRUE);
    return SUCCEEDED(hr) ? S_OK : hr;
}
