// The product's veltashellext.dll registered and unregistered with the system's regsvr32 in the
// test prefix: every key of every script, the type library and the sync-folder entry's texts, and
// none of them left after unregistration. The tests of this program share the prefix's machine
// keys, so they run one at a time (RESOURCE_LOCK).
#include "support/testsupport.h"

#include <atlbase.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::DefaultValue;
using testsupport::Regsvr32;
using testsupport::Utf8;

constexpr wchar_t kOverlays[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ShellIconOverlayIdentifiers\\";

struct ScriptKey {
    HKEY root;
    const wchar_t* path;
    const wchar_t* value;  // default value; "%DLL%": the DLL's path; null: not checked
};

const ScriptKey kKeys[] = {
    {HKEY_CLASSES_ROOT, L"AppID\\{9135BBB0-173B-41E9-B1F0-7C704032328D}", L"veltashellext"},
    {HKEY_CLASSES_ROOT, L"AppID\\veltashellext.DLL", nullptr},
    {HKEY_CLASSES_ROOT, L"CLSID\\{2A301372-EF60-4a54-9071-E93655AF2377}", L"Velta_OverlayIcon_ForbidSync Class"},
    {HKEY_CLASSES_ROOT, L"CLSID\\{2A301372-EF60-4a54-9071-E93655AF2377}\\InprocServer32", L"%DLL%"},
    {HKEY_CLASSES_ROOT, L"CLSID\\{7EE556A7-CACD-4a70-8C73-FCFD5BD487F9}", L"Velta_OverlayIcon_Synced Class"},
    {HKEY_CLASSES_ROOT, L"CLSID\\{7EE556A7-CACD-4a70-8C73-FCFD5BD487F9}\\InprocServer32", L"%DLL%"},
    {HKEY_CLASSES_ROOT, L"CLSID\\{72F4CD64-93FD-42da-BEBC-F516496A1C44}", L"Velta_OverlayIcon_Syncing Class"},
    {HKEY_CLASSES_ROOT, L"CLSID\\{72F4CD64-93FD-42da-BEBC-F516496A1C44}\\InprocServer32", L"%DLL%"},
    {HKEY_CLASSES_ROOT, L"CLSID\\{680CF4BD-3E40-4DC0-B91D-243DF54DE733}", L"Velta_ContextMenuExt Class"},
    {HKEY_CLASSES_ROOT, L"CLSID\\{680CF4BD-3E40-4DC0-B91D-243DF54DE733}\\InprocServer32", L"%DLL%"},
    {HKEY_CLASSES_ROOT, L"CLSID\\{BC557FA8-771E-4914-B13C-75E3F965B0DC}", L"PropertySheetExtImpl Class"},
    {HKEY_CLASSES_ROOT, L"CLSID\\{BC557FA8-771E-4914-B13C-75E3F965B0DC}\\InprocServer32", L"%DLL%"},
    {HKEY_CLASSES_ROOT, L"*\\ShellEx\\ContextMenuHandlers\\Velta_ContextMenuExt",
     L"{680CF4BD-3E40-4DC0-B91D-243DF54DE733}"},
    {HKEY_CLASSES_ROOT, L"Directory\\Background\\shellex\\ContextMenuHandlers\\Velta_ContextMenuExt",
     L"{680CF4BD-3E40-4DC0-B91D-243DF54DE733}"},
    {HKEY_CLASSES_ROOT, L"Directory\\shellex\\ContextMenuHandlers\\Velta_ContextMenuExt",
     L"{680CF4BD-3E40-4DC0-B91D-243DF54DE733}"},
    {HKEY_CLASSES_ROOT, L"Drive\\shellex\\ContextMenuHandlers\\Velta_ContextMenuExt",
     L"{680CF4BD-3E40-4DC0-B91D-243DF54DE733}"},
    {HKEY_CLASSES_ROOT, L"Drive\\shellex\\PropertySheetHandlers\\.VeltaPropSheetExt",
     L"{BC557FA8-771E-4914-B13C-75E3F965B0DC}"},
    {HKEY_CLASSES_ROOT,
     L"CLSID\\{AD04E3AB-F7B8-4F06-AC4A-D4901324CBAA}\\shellex\\PropertySheetHandlers\\.VeltaPropSheetExt",
     L"{BC557FA8-771E-4914-B13C-75E3F965B0DC}"},
    {HKEY_CLASSES_ROOT, L"TypeLib\\{81B8D096-30CB-4033-8F56-B9AC0B6658D4}\\1.0\\0\\win64", L"%DLL%"},
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ShellIconOverlayIdentifiers\\"
                         L".Velta_OverlayIcon_ForbidSync", L"{2A301372-EF60-4a54-9071-E93655AF2377}"},
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ShellIconOverlayIdentifiers\\"
                         L".Velta_OverlayIcon_Synced", L"{7EE556A7-CACD-4a70-8C73-FCFD5BD487F9}"},
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ShellIconOverlayIdentifiers\\"
                         L".Velta_OverlayIcon_Syncing", L"{72F4CD64-93FD-42da-BEBC-F516496A1C44}"},
    {HKEY_CURRENT_USER, L"Software\\Classes\\CLSID\\{AD04E3AB-F7B8-4F06-AC4A-D4901324CBAA}", L"Tessaly"},
    {HKEY_LOCAL_MACHINE, L"Software\\Classes\\CLSID\\{AD04E3AB-F7B8-4F06-AC4A-D4901324CBAA}\\InprocServer32",
     L"shdocvw.dll"},
    {HKEY_LOCAL_MACHINE, L"Software\\Classes\\CLSID\\{AD04E3AB-F7B8-4F06-AC4A-D4901324CBAA}\\ShellFolder", nullptr},
    {HKEY_CLASSES_ROOT, L"CLSID\\{7193E1CF-2741-4F85-BF68-616FF41DBBF3}", L"PrivilegeCom Class"},
    {HKEY_CLASSES_ROOT, L"CLSID\\{7193E1CF-2741-4F85-BF68-616FF41DBBF3}\\InprocServer32", L"%DLL%"},
    {HKEY_CLASSES_ROOT, L"CLSID\\{7193E1CF-2741-4F85-BF68-616FF41DBBF3}\\Elevation", nullptr},
    {HKEY_CLASSES_ROOT, L"zornashellext.privilegecom.1\\CLSID", L"{7193E1CF-2741-4F85-BF68-616FF41DBBF3}"},
    {HKEY_CLASSES_ROOT, L"zornashellext.privilegecom\\CurVer", L"zornashellext.privilegecom.1"},
    {HKEY_CLASSES_ROOT, L"Interface\\{8FAC2BC5-AE2C-4E8B-B441-F03D3937E0E9}", L"IPrivilegeCom"},
    {HKEY_CLASSES_ROOT, L"CLSID\\{362CC637-8C28-4bde-B902-E0A7AA84F4D0}", L"オンラインストレージ Tessaly"},
    {HKEY_CLASSES_ROOT, L"CLSID\\{362CC637-8C28-4bde-B902-E0A7AA84F4D0}\\InprocServer32", L"%DLL%"},
    {HKEY_CURRENT_USER,
     L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace\\"
     L"{362CC637-8C28-4bde-B902-E0A7AA84F4D0}",
     nullptr},
};

// Ends the surrogate processes this test caused to start (their parent is this process): an idle
// surrogate stays and would keep the test's output open.
void EndOwnSurrogates()
{
    HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(INVALID_HANDLE_VALUE, hSnapshot);
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL bMore = Process32FirstW(hSnapshot, &entry); bMore; bMore = Process32NextW(hSnapshot, &entry)) {
        if (entry.th32ParentProcessID != GetCurrentProcessId() || _wcsicmp(entry.szExeFile, L"dllhost.exe") != 0)
            continue;
        HANDLE hProcess = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID);
        if (hProcess) {
            TerminateProcess(hProcess, 0);
            WaitForSingleObject(hProcess, 10000);
            CloseHandle(hProcess);
        }
    }
    CloseHandle(hSnapshot);
}

TEST(Regsvr32, RegistersEveryScriptAndUnregistersAllOfIt)
{
    const std::wstring dll = testsupport::BinDir() + L"veltashellext.dll";

    const auto registered = Regsvr32(L"/s \"" + dll + L"\"");
    ASSERT_TRUE(registered.finished);
    ASSERT_EQ(0u, registered.exitCode) << registered.output;
    for (const ScriptKey& key : kKeys) {
        const std::wstring actual = DefaultValue(key.root, key.path);
        EXPECT_NE(L"<missing>", actual) << Utf8(key.path);
        if (key.value) {
            EXPECT_EQ(std::wstring(key.value) == L"%DLL%" ? dll : key.value, actual) << Utf8(key.path);
        }
    }
    CRegKey inproc;
    wchar_t szModel[32] = {};
    ULONG nChars = 32;
    ASSERT_EQ(ERROR_SUCCESS,
              inproc.Open(HKEY_CLASSES_ROOT, L"CLSID\\{680CF4BD-3E40-4DC0-B91D-243DF54DE733}\\InprocServer32", KEY_READ));
    EXPECT_EQ(ERROR_SUCCESS, inproc.QueryStringValue(L"ThreadingModel", szModel, &nChars));
    EXPECT_STREQ(L"Apartment", szModel);

    const auto unregistered = Regsvr32(L"/s /u \"" + dll + L"\"");
    ASSERT_TRUE(unregistered.finished);
    ASSERT_EQ(0u, unregistered.exitCode) << unregistered.output;
    for (const ScriptKey& key : kKeys)
        EXPECT_EQ(L"<missing>", DefaultValue(key.root, key.path)) << Utf8(key.path);
    // Above the extension's keys the system's stay.
    for (const wchar_t* szKept : {L"CLSID", L"AppID", L"Drive\\shellex\\PropertySheetHandlers"})
        EXPECT_NE(L"<missing>", DefaultValue(HKEY_CLASSES_ROOT, szKept)) << Utf8(szKept);
    EXPECT_NE(L"<missing>", DefaultValue(HKEY_LOCAL_MACHINE, kOverlays));
    // The sync-folder entry's machine-wide class stays, without a server.
    EXPECT_EQ(L"Tessaly", DefaultValue(HKEY_LOCAL_MACHINE, L"Software\\Classes\\CLSID\\{AD04E3AB-F7B8-4F06-AC4A-D4901324CBAA}"));
}

// The elevation object through the module's surrogate, as the engine calls it on a system without
// the consent prompt (EnableLUA 0): Wine has no elevation moniker, so the object is created in the
// system's surrogate process (AppID DllSurrogate) without one. There it loads the engine stand-in
// beside the extension and carries only the allowed calls.
// (Wine 8 starts the surrogate from the 32-bit system folder even for this 64-bit class, and the
// test prefix has no 32-bit programs: the test puts the 64-bit surrogate there.)
TEST(Regsvr32, ElevationObjectRunsInTheSurrogate)
{
    wchar_t szSystem[MAX_PATH] = {};
    wchar_t szWow64[MAX_PATH] = {};
    GetSystemDirectoryW(szSystem, MAX_PATH);
    if (GetSystemWow64DirectoryW(szWow64, MAX_PATH)) {
        const std::wstring wow64Host = std::wstring(szWow64) + L"\\dllhost.exe";
        if (GetFileAttributesW(wow64Host.c_str()) == INVALID_FILE_ATTRIBUTES)
            CopyFileW((std::wstring(szSystem) + L"\\dllhost.exe").c_str(), wow64Host.c_str(), TRUE);
    }

    const std::wstring dll = testsupport::BinDir() + L"veltashellext.dll";
    const auto registered = Regsvr32(L"/s \"" + dll + L"\"");
    ASSERT_TRUE(registered.finished);
    ASSERT_EQ(0u, registered.exitCode) << registered.output;

    constexpr wchar_t kPolicy[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
    CRegKey policy;
    ASSERT_EQ(ERROR_SUCCESS, policy.Create(HKEY_LOCAL_MACHINE, kPolicy));
    DWORD dwOld = 1;
    const bool bHadValue = policy.QueryDWORDValue(L"EnableLUA", dwOld) == ERROR_SUCCESS;
    ASSERT_EQ(ERROR_SUCCESS, policy.SetDWORDValue(L"EnableLUA", 0));

    HMODULE hDll = LoadLibraryW(dll.c_str());
    ASSERT_TRUE(hDll);
    auto pfnCall = reinterpret_cast<HRESULT(__cdecl*)(HWND, LPCWSTR, LPCWSTR, BSTR*)>(
        reinterpret_cast<void*>(GetProcAddress(hDll, "DoUacPrivilege")));
    ASSERT_TRUE(pfnCall);
    BSTR result = nullptr;
    EXPECT_EQ(S_OK, pfnCall(nullptr, L"MountVirtualDisk", L"V:", &result));
    SysFreeString(result);
    result = nullptr;
    // Any function name goes across to the engine's export; a name far beyond the object's length
    // limit does not.
    EXPECT_EQ(S_OK, pfnCall(nullptr, L"ResizeVirtualDisk", L"V:", &result));
    SysFreeString(result);
    result = nullptr;
    EXPECT_EQ(E_INVALIDARG, pfnCall(nullptr, std::wstring(4096, L'F').c_str(), L"V:", &result));
    EXPECT_EQ(nullptr, result);
    // Nothing of the engine was loaded here: the call ran in the surrogate.
    EXPECT_EQ(nullptr, GetModuleHandleW((testsupport::BinDir() + L"velta.dll").c_str()));
    FreeLibrary(hDll);
    EndOwnSurrogates();

    if (bHadValue)
        policy.SetDWORDValue(L"EnableLUA", dwOld);
    else
        policy.DeleteValue(L"EnableLUA");
    Regsvr32(L"/s /u \"" + dll + L"\"");
}

}  // namespace
