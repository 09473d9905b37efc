// veltaaddin.dll itself: registered and unregistered with the system's regsvr32 in the test prefix
// (the class, its ProgIDs, the Office add-in keys of the three hosts and the type library; the
// add-in then created the way a host creates it), its class factory and unloading, and
// registration from a thread with a locale of its own. The registration tests share the prefix's
// keys, so the tests of this program run one at a time (RESOURCE_LOCK).
#include "support/testsupport.h"

#include <atlbase.h>

#include <officeaddin.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::DefaultValue;
using testsupport::Regsvr32;
using testsupport::Utf8;

constexpr wchar_t kClsid[] = L"{B1EA4AC0-9137-4F79-90C5-BEECFA2FF91A}";
constexpr wchar_t kClsidKey[] = L"CLSID\\{B1EA4AC0-9137-4F79-90C5-BEECFA2FF91A}";
constexpr wchar_t kTypeLibKey[] = L"TypeLib\\{67DED857-D637-4CF6-BA28-15CDA91BE307}";
constexpr const wchar_t* kOfficeHosts[] = {L"Word", L"Excel", L"PowerPoint"};

// One row of the table of registry default values that a registration is expected to write. The
// same row serves both directions: after registering, the key's default value must equal value,
// and after unregistering the key must read as "<missing>".
struct ScriptKey {
    HKEY root;
    const wchar_t* path;
    const wchar_t* value;  // default value; "%DLL%": the DLL's path
};

const ScriptKey kKeys[] = {
    {HKEY_CLASSES_ROOT, L"veltaaddin.Connect.1", L"Connect Class"},
    {HKEY_CLASSES_ROOT, L"veltaaddin.Connect.1\\CLSID", kClsid},
    {HKEY_CLASSES_ROOT, L"veltaaddin.Connect", L"Connect Class"},
    {HKEY_CLASSES_ROOT, L"veltaaddin.Connect\\CLSID", kClsid},
    {HKEY_CLASSES_ROOT, L"veltaaddin.Connect\\CurVer", L"veltaaddin.Connect.1"},
    {HKEY_CLASSES_ROOT, kClsidKey, L"Connect Class"},
    {HKEY_CLASSES_ROOT, L"CLSID\\{B1EA4AC0-9137-4F79-90C5-BEECFA2FF91A}\\ProgID", L"veltaaddin.Connect.1"},
    {HKEY_CLASSES_ROOT, L"CLSID\\{B1EA4AC0-9137-4F79-90C5-BEECFA2FF91A}\\VersionIndependentProgID",
     L"veltaaddin.Connect"},
    {HKEY_CLASSES_ROOT, L"CLSID\\{B1EA4AC0-9137-4F79-90C5-BEECFA2FF91A}\\InprocServer32", L"%DLL%"},
    {HKEY_CLASSES_ROOT, L"CLSID\\{B1EA4AC0-9137-4F79-90C5-BEECFA2FF91A}\\TypeLib",
     L"{67DED857-D637-4CF6-BA28-15CDA91BE307}"},
    {HKEY_CLASSES_ROOT, L"CLSID\\{B1EA4AC0-9137-4F79-90C5-BEECFA2FF91A}\\Programmable", L""},
    {HKEY_CLASSES_ROOT, L"TypeLib\\{67DED857-D637-4CF6-BA28-15CDA91BE307}\\1.0", L"veltaaddin 1.0 Type Library"},
    {HKEY_CLASSES_ROOT, L"TypeLib\\{67DED857-D637-4CF6-BA28-15CDA91BE307}\\1.0\\0\\win64", L"%DLL%"},
};

// Gives the path without its root, which the tests supply as HKEY_CURRENT_USER. For L"Word" it is
// Software\Microsoft\Office\Word\Addins\veltaaddin.Connect.
std::wstring AddinKey(const wchar_t* szHost)
{
    return std::wstring(L"Software\\Microsoft\\Office\\") + szHost + L"\\Addins\\veltaaddin.Connect";
}

// The file name is appended directly, so BinDir has to end with a separator.
std::wstring DllPath() { return testsupport::BinDir() + L"veltaaddin.dll"; }

// The DLL loaded into the test process, with its exports.
class CLoadedAddin {
public:
    // A failed load leaves the handle null, which Loaded reports. Check that before calling
    // Export.
    CLoadedAddin() : m_hModule(::LoadLibraryW(DllPath().c_str())) {}
    ~CLoadedAddin()
    {
        if (m_hModule) ::FreeLibrary(m_hModule);
    }
    // Copies are ruled out because two objects holding one handle would each call FreeLibrary for
    // a single LoadLibraryW.
    CLoadedAddin(const CLoadedAddin&) = delete;
    CLoadedAddin& operator=(const CLoadedAddin&) = delete;

    bool Loaded() const { return m_hModule != nullptr; }
    template <class F>
    F Export(const char* szName) const
    {
        // Null when the DLL has no export of that name, so callers test the pointer before calling
        // it. Nothing checks that F matches the real signature and calling convention.
        return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(m_hModule, szName)));
    }

private:
    HMODULE m_hModule;
};

typedef HRESULT(WINAPI* PFN_GetClassObject)(REFCLSID, REFIID, LPVOID*);
typedef HRESULT(WINAPI* PFN_Simple)();

class AddinModuleTest : public ::testing::Test {
protected:
    // A single-threaded apartment suits the class's ThreadingModel of Apartment, so the add-in is
    // created on the test's own thread without a proxy. SUCCEEDED also accepts S_FALSE, the answer
    // when COM is already initialised here, and that too needs the CoUninitialize in TearDown.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { ::CoUninitialize(); }
};

TEST_F(AddinModuleTest, Regsvr32RegistersTheAddinForTheThreeHostsAndRemovesItAgain)
{
    const std::wstring dll = DllPath();
    // /s keeps regsvr32 from showing message boxes, which would hold up an unattended run. The
    // quotes keep a path with spaces in one piece.
    const auto registered = Regsvr32(L"/s \"" + dll + L"\"");
    ASSERT_TRUE(registered.finished);
    ASSERT_EQ(0u, registered.exitCode) << registered.output;

    // The value is turned into a std::wstring so that "%DLL%" is compared by content and not by
    // pointer. A row with that mark is checked against the DLL's path, other rows against their
    // own text.
    for (const ScriptKey& key : kKeys)
        EXPECT_EQ(std::wstring(key.value) == L"%DLL%" ? dll : key.value, DefaultValue(key.root, key.path))
            << Utf8(key.path);
    CRegKey inproc;
    wchar_t szModel[32] = {};
    // In and out parameter: the buffer's size in characters before the call, the length of the
    // text after it. That is why it is set again before each later query.
    ULONG nChars = 32;
    ASSERT_EQ(ERROR_SUCCESS,
              inproc.Open(HKEY_CLASSES_ROOT, (std::wstring(kClsidKey) + L"\\InprocServer32").c_str(), KEY_READ));
    EXPECT_EQ(ERROR_SUCCESS, inproc.QueryStringValue(L"ThreadingModel", szModel, &nChars));
    EXPECT_STREQ(L"Apartment", szModel);

    // The add-in keys are per user, while the class itself was looked up under HKEY_CLASSES_ROOT.
    for (const wchar_t* szHost : kOfficeHosts) {
        CRegKey addin;
        ASSERT_EQ(ERROR_SUCCESS, addin.Open(HKEY_CURRENT_USER, AddinKey(szHost).c_str(), KEY_READ)) << Utf8(szHost);
        wchar_t szText[64] = {};
        nChars = 64;
        EXPECT_EQ(ERROR_SUCCESS, addin.QueryStringValue(L"FriendlyName", szText, &nChars));
        EXPECT_STREQ(L"veltaaddin", szText);
        nChars = 64;
        EXPECT_EQ(ERROR_SUCCESS, addin.QueryStringValue(L"Description", szText, &nChars));
        EXPECT_STREQ(L"velta add-in for mso", szText);
        DWORD dwValue = 0;
        EXPECT_EQ(ERROR_SUCCESS, addin.QueryDWORDValue(L"LoadBehavior", dwValue));
        // A LoadBehavior of 3 tells Office to load the add-in at startup.
        EXPECT_EQ(3u, dwValue);
        EXPECT_EQ(ERROR_SUCCESS, addin.QueryDWORDValue(L"CommandLineSafe", dwValue));
        EXPECT_EQ(1u, dwValue);
    }

    // A host finds the add-in by its ProgID and creates it; the ribbon's callback names resolve
    // through the type library.
    {
        CLSID clsid = {};
        ASSERT_EQ(S_OK, ::CLSIDFromProgID(L"veltaaddin.Connect", &clsid));
        CLSID expected = {};
        ASSERT_EQ(NOERROR, ::CLSIDFromString(kClsid, &expected));
        EXPECT_TRUE(::IsEqualCLSID(expected, clsid));
        CComPtr<_IDTExtensibility2> spAddin;
        // CComPtr asks for the interface of its own type, _IDTExtensibility2. The class is found
        // through the InprocServer32 key that regsvr32 has just written, so this also proves that
        // the path in it can be loaded.
        ASSERT_EQ(S_OK, spAddin.CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER));
        // (Asked for by id: the extensibility interface is a dispatch interface of its own.)
        CComPtr<IDispatch> spCallbacks;
        ASSERT_EQ(S_OK, spAddin->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&spCallbacks)));
        LPOLESTR szName = const_cast<LPOLESTR>(L"VMenuFileOpen");
        // Starts at 0, so the 6 expected below can come only from the lookup.
        DISPID dispid = 0;
        EXPECT_EQ(S_OK, spCallbacks->GetIDsOfNames(IID_NULL, &szName, 1, LOCALE_USER_DEFAULT, &dispid));
        EXPECT_EQ(6, dispid);
    }

    // /u makes regsvr32 call DllUnregisterServer. The block above has already released its
    // pointers to the add-in.
    const auto unregistered = Regsvr32(L"/s /u \"" + dll + L"\"");
    ASSERT_TRUE(unregistered.finished);
    ASSERT_EQ(0u, unregistered.exitCode) << unregistered.output;
    for (const ScriptKey& key : kKeys)
        EXPECT_EQ(L"<missing>", DefaultValue(key.root, key.path)) << Utf8(key.path);
    // kKeys names the type library's 1.0 key and what lies below it, but not this parent, so its
    // removal is checked separately.
    EXPECT_EQ(L"<missing>", DefaultValue(HKEY_CLASSES_ROOT, kTypeLibKey));
    for (const wchar_t* szHost : kOfficeHosts)
        EXPECT_EQ(L"<missing>", DefaultValue(HKEY_CURRENT_USER, AddinKey(szHost))) << Utf8(szHost);
    // The keys above the add-in's stay.
    EXPECT_NE(L"<missing>", DefaultValue(HKEY_CLASSES_ROOT, L"CLSID"));
    // Other add-ins register under the same Addins key, so removing it along with this one's key
    // would take theirs too.
    EXPECT_NE(L"<missing>", DefaultValue(HKEY_CURRENT_USER, L"Software\\Microsoft\\Office\\Word\\Addins"));
}

TEST_F(AddinModuleTest, ClassFactoryMakesTheAddinAndHoldsTheLibraryWhileUsed)
{
    CLoadedAddin addin;
    ASSERT_TRUE(addin.Loaded());
    auto pfnGetClassObject = addin.Export<PFN_GetClassObject>("DllGetClassObject");
    auto pfnCanUnloadNow = addin.Export<PFN_Simple>("DllCanUnloadNow");
    ASSERT_TRUE(pfnGetClassObject && pfnCanUnloadNow);
    CLSID clsid = {};
    ASSERT_EQ(NOERROR, ::CLSIDFromString(kClsid, &clsid));

    // The pointer starts as a non-null dummy, so finding nullptr afterwards proves that the
    // refused call cleared it. It is a raw pointer because a smart pointer would call Release on
    // address 1 if the value stayed.
    IClassFactory* pOther = reinterpret_cast<IClassFactory*>(1);
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, pfnGetClassObject(IID_IUnknown, IID_IClassFactory, reinterpret_cast<void**>(&pOther)));
    EXPECT_EQ(nullptr, pOther);
    // A refused request must not leave a lock count behind.
    EXPECT_EQ(S_OK, pfnCanUnloadNow());

    {
        CComPtr<IClassFactory> spFactory;
        ASSERT_EQ(S_OK, pfnGetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&spFactory)));
        CComPtr<_IDTExtensibility2> spAddin;
        ASSERT_EQ(S_OK, spFactory->CreateInstance(nullptr, __uuidof(_IDTExtensibility2), reinterpret_cast<void**>(&spAddin)));
        // Gives up the factory early, so that the S_FALSE on the next line is owed to the add-in
        // object alone.
        spFactory.Release();
        EXPECT_EQ(S_FALSE, pfnCanUnloadNow());
        // spFace lives for one round, so each interface is released before the next is asked for.
        for (const IID& iid : {__uuidof(IRibbonExtensibility), IID_IDispatch}) {
            CComPtr<IUnknown> spFace;
            EXPECT_EQ(S_OK, spAddin->QueryInterface(iid, reinterpret_cast<void**>(&spFace)));
        }
        // Without a host it does not connect.
        EXPECT_EQ(E_FAIL, spAddin->OnConnection(nullptr, ext_cm_Startup, nullptr, nullptr));
    }
    // The block's end released the last object, so the DLL may go. addin, declared outside the
    // block, frees it only after this.
    EXPECT_EQ(S_OK, pfnCanUnloadNow());
}

TEST_F(AddinModuleTest, RegistrationKeepsTheCallersThreadLocale)
{
    // Everything the registration writes goes to keys of the test's own.
    testsupport::UserKeyOverride user;
    // Both overrides are in place before the DLL is loaded and, being declared earlier, are undone
    // after it is freed.
    testsupport::PredefinedKeyOverride classes(HKEY_CLASSES_ROOT);
    testsupport::PredefinedKeyOverride machine(HKEY_LOCAL_MACHINE);
    CLoadedAddin addin;
    ASSERT_TRUE(addin.Loaded());
    auto pfnRegister = addin.Export<PFN_Simple>("DllRegisterServer");
    auto pfnUnregister = addin.Export<PFN_Simple>("DllUnregisterServer");
    ASSERT_TRUE(pfnRegister && pfnUnregister);

    const LCID lcidBefore = ::GetThreadLocale();
    // Picks a locale that differs from the system default: 0x0411, or 0x0409 where 0x0411 is
    // itself the default. A registration that switched the thread to the system default and left
    // it there would therefore be noticed.
    const LCID lcidOwn = ::GetSystemDefaultLCID() == 0x0411 ? 0x0409 : 0x0411;
    ASSERT_TRUE(::SetThreadLocale(lcidOwn));

    EXPECT_EQ(S_OK, pfnRegister());
    // Checked after each of the two calls, because each could change the thread's locale on its
    // own.
    EXPECT_EQ(lcidOwn, ::GetThreadLocale());
    EXPECT_EQ(L"Connect Class", DefaultValue(HKEY_CLASSES_ROOT, kClsidKey));
    EXPECT_EQ(S_OK, pfnUnregister());
    EXPECT_EQ(lcidOwn, ::GetThreadLocale());
    EXPECT_EQ(L"<missing>", DefaultValue(HKEY_CLASSES_ROOT, kClsidKey));

    ::SetThreadLocale(lcidBefore);
}

}  // namespace
