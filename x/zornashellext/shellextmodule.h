// The module of veltashellext.dll: what it does at its first use, and how it registers and
// unregisters itself. The DLL's entry points (zornashellext.cpp) forward here.
//
// Nothing runs under the loader lock but the module's own initialisation: the log set-up and the
// presence check of the registration happen at the module's first use, and a registration found
// missing is repaired at the first DllGetClassObject, for the current user only. Registration
// itself happens only through DllRegisterServer, DllUnregisterServer and DllInstall (regsvr32).
#pragma once

#include <atlbase.h>
#include <atlcom.h>
#include <statreg.h>

class CzornashellextModule : public CComModule {
public:
    // %APPID% in every script.
    HRESULT AddCommonRGSReplacements(CRegObject& registrar) noexcept override;
};

// Once per process, at the first call into the module: the module's log writer ("velta.log" in the
// "log" folder of the configuration folder, the level and retention of velta.ini's section
// "Velta"). Safe to call from any entry point and any thread.
void EnsureShellExtSetUp();

// DllGetClassObject: the set-up, at the first call the repair of a missing registration, then the
// class factory from the object map.
HRESULT ShellExtGetClassObject(CComModule& module, REFCLSID rclsid, REFIID riid, LPVOID* ppv);

// The AppID, every class of the object map and the type library (in the registration scope in
// force), then the sync-folder entry's texts for the current user, a check that the system's
// folder-shortcut class is there (logged when not; never written), then a refresh of My Computer.
// In a per-user scope, a class whose machine-wide keys (the badges' keys under HKEY_LOCAL_MACHINE)
// cannot be written for lack of rights is reported in the log and the rest is registered:
// *pbMachineKeysDenied is set, the result stays a success.
HRESULT ShellExtRegisterServer(CComModule& module, bool* pbMachineKeysDenied = nullptr);
// Removes what registration wrote: the classes, the type library, the AppID and the sync-folder
// entry's key of the current user, and takes the entry out of My Computer; refreshes My Computer.
// The first failure of the registration's own keys is returned.
HRESULT ShellExtUnregisterServer(CComModule& module);
// DllInstall: the text "user" (without regard to case) registers per user. A failed installation
// is undone; one that registered all but the badges' machine-wide keys keeps what it registered
// and returns E_ACCESSDENIED (as HRESULT) so the installer is told.
HRESULT ShellExtInstall(CComModule& module, BOOL bInstall, LPCWSTR pszCmdLine);

// SHCNE_UPDATEDIR on My Computer, then SHCNE_ASSOCCHANGED.
void RefreshMyComputer();

// TRUE when the process runs under 64-bit Windows.
BOOL Is64BitWindows();
