// veltashellext.dll: the entry points of the Explorer extension. The classes and their work live
// in the static library zornashellext_core; this file holds the module, its class list and the
// exports.
#include "contextmenu/contextmenuimpl.h"
#include "overlayiconimpl.h"
#include "propertysheet/propertysheetextimpl.h"
#include "shellextguids.h"
#include "shellextmodule.h"

CzornashellextModule _Module;

// The classes, in registration order.
BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_OverlayIconImpl_ForbidSync, COverlayIconImpl_ForbidSync)
OBJECT_ENTRY(CLSID_OverlayIconImpl_Synced, COverlayIconImpl_Synced)
OBJECT_ENTRY(CLSID_OverlayIconImpl_Syncing, COverlayIconImpl_Syncing)
OBJECT_ENTRY(CLSID_ContextMenuImpl, CContextMenuImpl)
OBJECT_ENTRY(CLSID_PropertySheetExtImpl, CPropertySheetExtImpl)
END_OBJECT_MAP()

// Runs under the loader lock: only the module's own records are set up here; everything else
// waits for the module's first use (shellextmodule.h).
extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH)
        return SUCCEEDED(_Module.Init(ObjectMap, hInstance, &LIBID_zornashellextLib));
    if (dwReason == DLL_PROCESS_DETACH)
        _Module.Term();
    return TRUE;
}

STDAPI DllCanUnloadNow() { return _Module.DllCanUnloadNow(); }

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    return ShellExtGetClassObject(_Module, rclsid, riid, ppv);
}

STDAPI DllRegisterServer() { return ShellExtRegisterServer(_Module); }

STDAPI DllUnregisterServer() { return ShellExtUnregisterServer(_Module); }

STDAPI DllInstall(BOOL bInstall, LPCWSTR pszCmdLine) { return ShellExtInstall(_Module, bInstall, pszCmdLine); }
