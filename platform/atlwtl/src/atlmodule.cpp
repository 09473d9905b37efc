// The COM server part of the module (atlbase.h): class objects, registration through the
// registrar (statreg.h) and the type library.
#include "atlbase.h"
#include "statreg.h"

namespace ATL {

namespace {

// Serves class objects from the module's object map and writes or removes the module's registry
// entries. The map is walked up to the entry with a null class id, and each entry brings its own
// functions for creation and registration. Scripts in the resources go through the registrar with
// the module's path filled in. Type library calls run inside WithScopedClassesRoot, which decides
// whether they touch the machine's keys, the user's or none.
constexpr wchar_t kRegistryType[] = L"REGISTRY";
constexpr wchar_t kUserClassesKey[] = L"Software\\Classes";

// While it lives, HKEY_CLASSES_ROOT of this process is HKEY_CURRENT_USER\Software\Classes, so the
// system's type library functions write and remove the current user's keys.
class CUserClassesRoot {
public:
    CUserClassesRoot()
    {
        // Creates the key if the user has none yet. Unless both steps succeed, m_bActive stays
        // false and the destructor has nothing to undo.
        if (m_key.Create(HKEY_CURRENT_USER, kUserClassesKey, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS) ==
            ERROR_SUCCESS)
            m_bActive = ::RegOverridePredefKey(HKEY_CLASSES_ROOT, m_key) == ERROR_SUCCESS;
    }
    ~CUserClassesRoot()
    {
        if (m_bActive)
            ::RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
    }
    // A copy would restore the classes root a second time, possibly while the original still needs
    // it redirected.
    CUserClassesRoot(const CUserClassesRoot&) = delete;
    CUserClassesRoot& operator=(const CUserClassesRoot&) = delete;

    bool IsActive() const { return m_bActive; }

private:
    CRegKey m_key;
    bool m_bActive = false;
};

// Runs fn with the classes root the scope asks for; S_FALSE without running it in the
// per-user-only scope.
template <class Fn>
HRESULT WithScopedClassesRoot(Fn fn)
{
    switch (AtlGetRegistrationScope()) {
    case AtlRegScope::Machine:
        return fn();
    case AtlRegScope::PerUser: {
        CUserClassesRoot userRoot;
        // Without the redirection fn would work on the regular classes root, so it is not run at
        // all.
        return userRoot.IsActive() ? fn() : E_FAIL;
    }
    case AtlRegScope::PerUserOnly:
        break;
    }
    return S_FALSE;
}

// The module's own type library (resource TYPELIB 1) and the module's path.
HRESULT LoadModuleTypeLib(HINSTANCE hInst, std::wstring& path, CComPtr<ITypeLib>& spTypeLib)
{
    path = AtlGetModulePath(hInst);
    // REGKIND_NONE loads the library without registering it as a side effect.
    return path.empty() ? E_FAIL : ::LoadTypeLibEx(path.c_str(), REGKIND_NONE, &spTypeLib);
}

}  // namespace

// Returns the module's full path, or an empty string on failure.
std::wstring AtlGetModulePath(HINSTANCE hInst)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A result equal to the buffer size means the path was cut. The buffer then doubles from
        // 260 up to 33280, the first size past the limit of 32768, and after that the search gives
        // up.
        const DWORD n = ::GetModuleFileNameW(hInst, &path[0], static_cast<DWORD>(path.size()));
        if (n == 0)
            return std::wstring();
        if (n < path.size()) {  // otherwise cut short (without its terminator on older systems)
            path.resize(n);
            return path;
        }
        if (path.size() >= 32768)
            return std::wstring();
        path.resize(path.size() * 2);
    }
}

HRESULT CAtlModule::UpdateRegistryFromResource(UINT nResID, BOOL bRegister,
                                               const _ATL_REGMAP_ENTRY* pMapEntries) noexcept
{
    const HINSTANCE hInst = _AtlBaseModule.GetModuleInstance();
    const std::wstring modulePath = AtlGetModulePath(hInst);
    // The last error may be 0 here, and converting that would yield S_OK, hence the substitute
    // code.
    if (modulePath.empty())
        return HRESULT_FROM_WIN32(::GetLastError() ? ::GetLastError() : ERROR_INVALID_HANDLE);
    CRegObject registrar;
    HRESULT hr = registrar.AddReplacement(L"MODULE", modulePath.c_str());
    if (SUCCEEDED(hr))
        hr = AddCommonRGSReplacements(registrar);
    // The map ends at a null key and may itself be null. The first replacement that fails ends the
    // loop, and no script is run.
    for (const _ATL_REGMAP_ENTRY* p = pMapEntries; SUCCEEDED(hr) && p && p->szKey; ++p)
        hr = registrar.AddReplacement(p->szKey, p->szData);
    if (FAILED(hr))
        return hr;
    return bRegister ? registrar.ResourceRegister(hInst, nResID, kRegistryType)
                     : registrar.ResourceUnregister(hInst, nResID, kRegistryType);
}

// Adds nothing and succeeds, so the caller goes on to the entries of its map.
HRESULT CAtlModule::AddCommonRGSReplacements(CRegObject&) noexcept { return S_OK; }

HRESULT CComModule::GetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) noexcept
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // A class that is not in the map, or a null map, ends with CLASS_E_CLASSNOTAVAILABLE and a
    // null result.
    for (const _ATL_OBJMAP_ENTRY* p = m_pObjMap; p && p->pclsid; ++p) {
        if (::InlineIsEqualGUID(rclsid, *p->pclsid))
            return p->pfnGetClassObject(reinterpret_cast<void*>(p->pfnCreateInstance), riid, ppv);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CComModule::RegisterServer(BOOL bRegTypeLib, const CLSID* pCLSID) noexcept
{
    HRESULT hr = S_OK;
    // Stops at the first failure, and the type library is then left alone. A null pCLSID selects
    // every entry.
    for (const _ATL_OBJMAP_ENTRY* p = m_pObjMap; SUCCEEDED(hr) && p && p->pclsid; ++p) {
        if (!pCLSID || ::InlineIsEqualGUID(*pCLSID, *p->pclsid))
            hr = p->pfnUpdateRegistry(TRUE);
    }
    if (SUCCEEDED(hr) && bRegTypeLib)
        hr = RegisterTypeLib();
    // Turns S_FALSE, which a skipped type library gives, into S_OK.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CComModule::UnregisterServer(BOOL bUnRegTypeLib, const CLSID* pCLSID) noexcept
{
    // Removal goes on after a failure so that as much as possible is cleaned up; the first error
    // is the one reported.
    HRESULT hrFirst = S_OK;
    for (const _ATL_OBJMAP_ENTRY* p = m_pObjMap; p && p->pclsid; ++p) {
        if (pCLSID && !::InlineIsEqualGUID(*pCLSID, *p->pclsid))
            continue;
        const HRESULT hr = p->pfnUpdateRegistry(FALSE);
        if (FAILED(hr) && SUCCEEDED(hrFirst))
            hrFirst = hr;
    }
    if (bUnRegTypeLib) {
        const HRESULT hr = UnRegisterTypeLib();
        if (FAILED(hr) && SUCCEEDED(hrFirst))
            hrFirst = hr;
    }
    return hrFirst;
}

HRESULT CComModule::RegisterTypeLib() noexcept
{
    std::wstring path;
    CComPtr<ITypeLib> spTypeLib;
    HRESULT hr = LoadModuleTypeLib(m_hInst, path, spTypeLib);
    if (FAILED(hr))
        return hr;
    // Keeps the closing backslash: C:\App\x.dll gives C:\App\. It is a separate string because the
    // system function takes a writable pointer.
    std::wstring folder = path.substr(0, path.find_last_of(L'\\') + 1);
    return WithScopedClassesRoot([&] {
        return ::RegisterTypeLib(spTypeLib, const_cast<LPOLESTR>(path.c_str()), &folder[0]);
    });
}

HRESULT CComModule::UnRegisterTypeLib() noexcept
{
    std::wstring path;
    CComPtr<ITypeLib> spTypeLib;
    HRESULT hr = LoadModuleTypeLib(m_hInst, path, spTypeLib);
    if (FAILED(hr))
        return hr;
    TLIBATTR* pAttr = nullptr;
    hr = spTypeLib->GetLibAttr(&pAttr);
    if (FAILED(hr))
        return hr;
    // The attributes belong to the type library and are gone after the release, so they are copied
    // first.
    const TLIBATTR attr = *pAttr;
    spTypeLib->ReleaseTLibAttr(pAttr);
    return WithScopedClassesRoot([&] {
        // Nothing registered is nothing to remove.
        wchar_t szKey[96];
        wchar_t szGuid[40];
        ::StringFromGUID2(attr.guid, szGuid, 40);
        // Version numbers are hexadecimal in the registry: major 1, minor 16 becomes 1.10.
        swprintf(szKey, 96, L"TypeLib\\%ls\\%x.%x", szGuid, attr.wMajorVerNum, attr.wMinorVerNum);
        CRegKey key;
        // The lookup runs inside the scope, so it sees the same classes root as the removal. Only
        // a missing key counts as done; with other errors the removal is still tried and reports
        // its own result.
        if (key.Open(HKEY_CLASSES_ROOT, szKey, KEY_READ) == ERROR_FILE_NOT_FOUND)
            return S_OK;
        key.Close();
        return ::UnRegisterTypeLib(attr.guid, attr.wMajorVerNum, attr.wMinorVerNum, attr.lcid, attr.syskind);
    });
}

}  // namespace ATL
