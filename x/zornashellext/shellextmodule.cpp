/*
 * Sets up the module's log, hands out its class factories and writes or removes its registration.
 * Each entry point makes sure of the log first; the first request for a class object also repairs
 * a missing registration. Installation picks the registration scope and then runs the register or
 * unregister path under it, so that scope decides where the classes go and whether denied
 * machine-wide keys are tolerated. The sync-folder entry's texts are written separately, under the
 * current user in either scope.
 */
#include "shellextmodule.h"

#include "common/securedir.h"
#include "errorcheck/errorcheck.h"
#include "resource.h"
#include "shellextguids.h"
#include "shellfolder/shellfolderhelper.h"
#include "zorna/zorna_hlp.h"

#include <atlpath.h>
#include <atlstr.h>

#include <shlobj.h>

namespace {

constexpr wchar_t kLogModuleName[] = L"veltashellext.dll";
constexpr int kDefaultLogLevel = 10;
constexpr int kDefaultLogKeepDays = 30;
// The sync-folder entry's class key of the current user (its texts are written at registration).
constexpr wchar_t kSyncFolderClassKey[] = L"Software\\Classes\\CLSID\\{AD04E3AB-F7B8-4F06-AC4A-D4901324CBAA}";

// The registration scope for the life of the object.
class CRegistrationScope {
public:
    // The old scope is read in the initialiser, before the body replaces it, so nested objects
    // restore their scopes in reverse order.
    explicit CRegistrationScope(AtlRegScope scope) : m_previous(AtlGetRegistrationScope())
    {
        AtlSetRegistrationScope(scope);
    }
    ~CRegistrationScope() { AtlSetRegistrationScope(m_previous); }
    CRegistrationScope(const CRegistrationScope&) = delete;
    CRegistrationScope& operator=(const CRegistrationScope&) = delete;

private:
    AtlRegScope m_previous;
};

void SetUpLog()
{
    CPath config(GetConfigPath());
    CPath ini(config);
    ini.Append(L"velta.ini");
    const int nLevel = static_cast<int>(::GetPrivateProfileIntW(L"Velta", L"LogLevel", kDefaultLogLevel, ini));
    const int nKeepDays =
        static_cast<int>(::GetPrivateProfileIntW(L"Velta", L"LogSaveDate", kDefaultLogKeepDays, ini));
    CPath folder(config);
    folder.Append(L"log");
    const HRESULT hr = CreateSecuredDirectory(folder);
    ASSERT((((HRESULT)(hr)) >= 0));
    if (FAILED(hr))
        return;  // the module works on without its log
    CPath file(folder);
    file.Append(L"velta.log");
    CLogFile::Instance().SetConfig(kLogModuleName, file, nLevel, 0, nKeepDays);
}

// Registers the classes again when the context menu's class is missing: for the current user,
// nothing machine-wide, no type library (its registration would redirect the classes root of the
// whole host process). Explorer reads the handlers afresh, so no notification is sent.
void RepairRegistration(CComModule& module)
{
    CRegKey key;
    // Only a key that is not there counts as missing; another error, such as denied access, leaves
    // the registration alone. HKEY_CLASSES_ROOT merges the user's and the machine's classes, so a
    // registration in either place is enough.
    if (key.Open(HKEY_CLASSES_ROOT, kContextMenuClassKey, KEY_READ) != ERROR_FILE_NOT_FOUND)
        return;
    CSystemThreadLocale locale;
    CRegistrationScope scope(AtlRegScope::PerUserOnly);
    HRESULT hr = module.UpdateRegistryFromResource(IDR_APPID, TRUE);
    if (SUCCEEDED(hr))
        hr = module.RegisterServer(FALSE);
    // A failed repair is only logged, and the caller goes on to the class factory.
    LogFormat(LOG_LEVEL_INFO, __FILE__, __LINE__, L"Registration repaired for the current user: hr = %x", hr);
}

// The sync-folder entry's texts for the current user (in the 64-bit view on 64-bit Windows).
HRESULT WriteSyncFolderTexts()
{
    HRESULT hr = E_FAIL;
    LONG lResult = ERROR_SUCCESS;
    CRegKey key;
    // Without the flag a 32-bit process on 64-bit Windows would be redirected to the 32-bit CLSID
    // branch. RemoveSyncFolderTexts has to use the same view to find the key again.
    const REGSAM samView = Is64BitWindows() ? KEY_WOW64_64KEY : 0;
    CString strName;
    CString strInfoTip;
    strName.LoadString(IDS_SYNCFOLDER_NAME);
    strInfoTip.LoadString(IDS_SYNCFOLDER_INFOTIP);
    lResult = key.Create(HKEY_CURRENT_USER, kSyncFolderClassKey, nullptr, REG_OPTION_NON_VOLATILE,
                         KEY_READ | KEY_WRITE | samView);
    // Each step runs only if the one before it worked, so lResult keeps the first error.
    if (lResult == ERROR_SUCCESS)
        lResult = key.SetStringValue(nullptr, strName);
    if (lResult == ERROR_SUCCESS)
        lResult = key.SetStringValue(L"InfoTip", strInfoTip);
    ERROR_CHECK_BOOLEX(lResult == ERROR_SUCCESS, E_FAIL);
    hr = S_OK;
Exit0:
    return hr;
}

HRESULT RemoveSyncFolderTexts()
{
    CRegKey classes;
    const REGSAM samView = Is64BitWindows() ? KEY_WOW64_64KEY : 0;
    LONG lResult = classes.Open(HKEY_CURRENT_USER, L"Software\\Classes\\CLSID", KEY_READ | KEY_WRITE | samView);
    if (lResult == ERROR_SUCCESS) {
        // SHDeleteKeyW removes the key together with its subkeys.
        lResult = static_cast<LONG>(::SHDeleteKeyW(classes, L"{AD04E3AB-F7B8-4F06-AC4A-D4901324CBAA}"));
    }
    // A key that is already gone counts as removed, so unregistering twice succeeds.
    return lResult == ERROR_SUCCESS || lResult == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(lResult);
}

}  // namespace

HRESULT CzornashellextModule::AddCommonRGSReplacements(CRegObject& registrar) noexcept
{
    return registrar.AddReplacement(L"APPID", kShellExtAppId);
}

void EnsureShellExtSetUp()
{
    // The comma expression calls SetUpLog for its effect and yields true. The language runs a
    // local static's initialiser once and makes other threads wait for it, so nobody gets past
    // this line before the log is set up.
    static const bool s_bSetUp = (SetUpLog(), true);
    (void)s_bSetUp;
}

HRESULT ShellExtGetClassObject(CComModule& module, REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    EnsureShellExtSetUp();
    // Comes after the set-up because the repair writes to the log.
    static const bool s_bChecked = (RepairRegistration(module), true);
    (void)s_bChecked;
    return module.GetClassObject(rclsid, riid, ppv);
}

HRESULT ShellExtRegisterServer(CComModule& module, bool* pbMachineKeysDenied)
{
    HRESULT hr = E_FAIL;
    EnsureShellExtSetUp();
    if (pbMachineKeysDenied)
        *pbMachineKeysDenied = false;
    // Read from the scope in force, so both per-user scopes count as per user, whoever set them.
    const bool bPerUser = AtlGetRegistrationScope() != AtlRegScope::Machine;
    {
        CSystemThreadLocale locale;
        hr = module.UpdateRegistryFromResource(IDR_APPID, TRUE);
        CHECK_COM(hr);
        // An entry with a null class pointer ends the map.
        for (const _ATL_OBJMAP_ENTRY* p = module.m_pObjMap; p && p->pclsid; ++p) {
            hr = p->pfnUpdateRegistry(TRUE);
            // In the machine scope the same error is not excused and ends the registration as a
            // failure.
            if (hr == E_ACCESSDENIED && bPerUser) {
                // The badges' identifiers and the sync-folder entry's class live under
                // HKEY_LOCAL_MACHINE only.
                LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__,
                         L"Machine-wide keys (overlay icons, sync-folder entry) need administrator rights: not written");
                if (pbMachineKeysDenied)
                    *pbMachineKeysDenied = true;
                // Cleared so that the check below lets the loop go on to the next class.
                hr = S_OK;
            }
            CHECK_COM(hr);
        }
        hr = module.RegisterTypeLib();
        CHECK_COM(hr);
    }
    // Runs only when the classes and the type library are registered, so a failure above leaves
    // the texts unwritten.
    hr = WriteSyncFolderTexts();
    CHECK_COM(hr);
    EnsureFolderShortcutClass();
    RefreshMyComputer();
    hr = S_OK;
Exit0:
    return hr;
}

HRESULT ShellExtUnregisterServer(CComModule& module)
{
    EnsureShellExtSetUp();
    HRESULT hr = S_OK;
    {
        CSystemThreadLocale locale;
        hr = module.UnregisterServer(TRUE);
        // Runs even when the classes could not be removed, as do the steps below, so one failure
        // leaves as little behind as possible. hr keeps the earliest error.
        const HRESULT hrAppId = module.UpdateRegistryFromResource(IDR_APPID, FALSE);
        if (SUCCEEDED(hr))
            hr = hrAppId;
    }
    const HRESULT hrEntry = RemoveSyncFolderTexts();
    if (SUCCEEDED(hr))
        hr = hrEntry;
    RemoveSyncRootNamespace();
    RefreshMyComputer();
    return hr;
}

HRESULT ShellExtInstall(CComModule& module, BOOL bInstall, LPCWSTR pszCmdLine)
{
    const bool bPerUser = pszCmdLine && _wcsicmp(pszCmdLine, L"user") == 0;
    // Lives until the function returns, so undoing a failed installation works in the same scope
    // as the installation did.
    CRegistrationScope scope(bPerUser ? AtlRegScope::PerUser : AtlRegScope::Machine);
    if (!bInstall)
        return ShellExtUnregisterServer(module);
    bool bMachineKeysDenied = false;
    const HRESULT hr = ShellExtRegisterServer(module, &bMachineKeysDenied);
    if (FAILED(hr)) {
        // The result of the undoing is dropped, because the caller needs the error that stopped
        // the installation.
        ShellExtUnregisterServer(module);
        return hr;
    }
    // hr is a success here, so only the flag can turn the answer into a failure, and what was
    // registered stays.
    return bMachineKeysDenied ? E_ACCESSDENIED : hr;
}

void RefreshMyComputer()
{
    PIDLIST_ABSOLUTE pidl = nullptr;
    // If My Computer cannot be located, only the first notification is left out; the association
    // change below is still sent.
    if (SUCCEEDED(::SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &pidl)) && pidl) {
        ::SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_IDLIST | SHCNF_FLUSH | SHCNF_NOTIFYRECURSIVE, pidl, nullptr);
        ::CoTaskMemFree(pidl);
    }
    ::SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST | SHCNF_FLUSH | SHCNF_NOTIFYRECURSIVE, nullptr, nullptr);
}

BOOL Is64BitWindows()
{
    wchar_t szFolder[MAX_PATH];
    // On 32-bit Windows this returns 0 with ERROR_CALL_NOT_IMPLEMENTED, the expected "no"; another
    // error trips the assertion and also answers FALSE. The answer concerns the system, not the
    // bitness of this process.
    const UINT uiLen = ::GetSystemWow64DirectoryW(szFolder, MAX_PATH);
    if (uiLen == 0 && ::GetLastError() != ERROR_CALL_NOT_IMPLEMENTED)
        ASSERT(0 != uiLen);
    return uiLen != 0;
}
