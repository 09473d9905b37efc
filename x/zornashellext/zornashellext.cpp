// veltashellext.dll: the entry points of the Explorer extension. The classes and their work live
// in the static library zornashellext_core; this file holds the module, its class list and the
// exports.
#include "contextmenu/contextmenuimpl.h"
#include "overlayiconimpl.h"
#include "privilege/privilegecom.h"
#include "propertysheet/propertysheetextimpl.h"
#include "shellextguids.h"
#include "shellextmodule.h"
#include "shellfolder/namespaceshellfolder.h"
#include "shellfolder/shellfolderhelper.h"
#include "shellfolder/shellfolderimpl.h"
#include "xdrive/xdrivehelper.h"

CzornashellextModule _Module;

// The classes, in registration order.
BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_ShellFolderImpl, CShellFolderImpl)
OBJECT_ENTRY(CLSID_OverlayIconImpl_ForbidSync, COverlayIconImpl_ForbidSync)
OBJECT_ENTRY(CLSID_OverlayIconImpl_Synced, COverlayIconImpl_Synced)
OBJECT_ENTRY(CLSID_OverlayIconImpl_Syncing, COverlayIconImpl_Syncing)
OBJECT_ENTRY(CLSID_ContextMenuImpl, CContextMenuImpl)
OBJECT_ENTRY(CLSID_PropertySheetExtImpl, CPropertySheetExtImpl)
OBJECT_ENTRY(CLSID_PrivilegeCom, CPrivilegeCom)
OBJECT_ENTRY(CLSID_NameSpaceShellFolder, CNameSpaceShellFolder)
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

// ---- The exports velta.exe, the engine and clean-up tools call (plain C calling convention) ----
// No exception leaves the module: a failure inside (memory) answers the export's failure value.

namespace {

template <class R, class F>
R Guarded(R failure, F body)
{
    try {
        EnsureShellExtSetUp();
        return body();
    } catch (...) {
        return failure;
    }
}

}  // namespace

// The My Computer login entry, added when the program's main window closes and removed at login.
extern "C" HRESULT __cdecl AddShellNameSpaceLink()
{
    return Guarded(E_UNEXPECTED, [] { return AddMyComputerNamespace(kLoginEntryClsid); });
}

extern "C" HRESULT __cdecl RemoveShellNameSpaceLink()
{
    return Guarded(E_UNEXPECTED, [] { return RemoveMyComputerNamespace(kLoginEntryClsid); });
}

extern "C" BOOL __cdecl SetBindData(LPCWSTR szSyncRoot)
{
    return Guarded(FALSE, [&] { return CShellFolderHelper::Instance().SetBindData(szSyncRoot); });
}

extern "C" BOOL __cdecl RemoveShellFolder()
{
    return Guarded(FALSE, [] { return CShellFolderHelper::Instance().RemoveShellFolder(); });
}

extern "C" BOOL __cdecl RemoveXDrive()
{
    return Guarded(FALSE, [] {
        DosDeviceCalls calls;
        calls.impersonate = ImpersonateExplorerUser;
        calls.revert = [] { ::RevertToSelf(); };
        return RemoveVirtualDiskDrive(calls);
    });
}

extern "C" int __cdecl RestoreXDrive() { return 1; }

// The engine's way to run one of its functions with administrator rights.
extern "C" HRESULT __cdecl DoUacPrivilege(HWND hwnd, LPCWSTR szFunc, LPCWSTR szParamList, BSTR* pbstrResult)
{
    return Guarded(E_UNEXPECTED, [&] { return DoUacPrivilegeCall(hwnd, szFunc, szParamList, pbstrResult); });
}
