// The COM server parts of the layer: the registrar's scripts, the object map with its class
// factories and the module's lock count, and the registration of a module with its type library.
// HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER are keys of each test's own.
#include <atlbase.h>
#include <atlcom.h>
#include <statreg.h>

#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// These tests run the registrar, the object map and the module against the registry keys the
// fixture redirects. Scripts go in as text through CRegObject, or as a resource when CTestModule
// registers its classes, and ValueOf, KeyExists and Dump read back what was written. CTestThing is
// the class in the object map, and it counts its own instances in g_nLiving so that the factory
// test can see when objects die. The registration scope is process-wide: a test sets it before the
// calls it should govern, and the fixture puts it back. A module needs Init with the object map
// before anything else is asked of it.
struct ITestThing : public IUnknown {};
// CTestThing's COM map has no entry for this interface, so a request for it must end in
// E_NOINTERFACE.
struct IOther : public IUnknown {};
// Gives the interface the id that __uuidof returns. The macro specialises a global template, so
// these lines and the interfaces stay outside the unnamed namespace.
__CRT_UUID_DECL(ITestThing, 0x5b0e3c1a, 0x6d2f, 0x4a51, 0x9e, 0x13, 0x2c, 0x7d, 0x41, 0x0f, 0x88, 0x11)
__CRT_UUID_DECL(IOther, 0x5b0e3c1a, 0x6d2f, 0x4a51, 0x9e, 0x13, 0x2c, 0x7d, 0x41, 0x0f, 0x88, 0x13)

namespace {

// The ids differ in their last byte alone: 0x10 is the library, 0x11 ITestThing, 0x12 this class,
// 0x13 IOther and 0x14 the class that is not in the map.
const CLSID kClsidThing = {0x5b0e3c1a, 0x6d2f, 0x4a51, {0x9e, 0x13, 0x2c, 0x7d, 0x41, 0x0f, 0x88, 0x12}};
// No OBJECT_ENTRY carries this id, which makes it the probe for CLASS_E_CLASSNOTAVAILABLE.
const CLSID kClsidMissing = {0x5b0e3c1a, 0x6d2f, 0x4a51, {0x9e, 0x13, 0x2c, 0x7d, 0x41, 0x0f, 0x88, 0x14}};
const GUID kLibId = {0x5b0e3c1a, 0x6d2f, 0x4a51, {0x9e, 0x13, 0x2c, 0x7d, 0x41, 0x0f, 0x88, 0x10}};
// The text form of kClsidThing. The same id is spelled out in kClassScript, so a change to one has
// to be made in all three places.
constexpr wchar_t kThingKey[] = L"CLSID\\{5B0E3C1A-6D2F-4A51-9E13-2C7D410F8812}";
constexpr wchar_t kLibKey[] = L"TypeLib\\{5B0E3C1A-6D2F-4A51-9E13-2C7D410F8810}";
// Ends in a backslash so that a class path can be appended as it is: this plus kThingKey gives the
// class key under HKEY_CURRENT_USER.
constexpr wchar_t kUserClasses[] = L"Software\\Classes\\";
#ifdef _WIN64
// Below the library id come the version (1.0), the locale (0) and the platform. The platform
// follows the bitness of the test program, hence the two variants.
constexpr wchar_t kLibPathKey[] = L"TypeLib\\{5B0E3C1A-6D2F-4A51-9E13-2C7D410F8810}\\1.0\\0\\win64";
#else
constexpr wchar_t kLibPathKey[] = L"TypeLib\\{5B0E3C1A-6D2F-4A51-9E13-2C7D410F8810}\\1.0\\0\\win32";
#endif

// Raised and lowered by CTestThing's constructor and destructor. It is shared by the whole
// program, so a test sets it to zero before counting.
int g_nLiving = 0;

// IUnknown's methods are not implemented here, so the class stays abstract; the class factory
// creates an ATL class derived from it, which adds them.
class ATL_NO_VTABLE CTestThing : public CComObjectRootEx<CComSingleThreadModel>,
                                 public CComCoClass<CTestThing, &kClsidThing>,
                                 public ITestThing {
public:
    // Names the script resource that RegisterServer and UnregisterServer run for this class, so
    // the test program must carry a resource with this id.
    DECLARE_REGISTRY_RESOURCEID(100)

    BEGIN_COM_MAP(CTestThing)
    COM_INTERFACE_ENTRY(ITestThing)
    END_COM_MAP()

    CTestThing() { ++g_nLiving; }
    virtual ~CTestThing() { --g_nLiving; }
};

// Ties the class id to the C++ class. Class object requests and server registration both work from
// this table.
BEGIN_OBJECT_MAP(g_objectMap)
OBJECT_ENTRY(kClsidThing, CTestThing)
END_OBJECT_MAP()

// The module of the test program; %THING% is a common replacement of every script.
class CTestModule : public CComModule {
public:
    // Supplies THING while the module runs a class's script. The module test sees it as "thing
    // value" under SOFTWARE in HKEY_LOCAL_MACHINE.
    HRESULT AddCommonRGSReplacements(CRegObject& registrar) noexcept override
    {
        return registrar.AddReplacement(L"THING", L"thing value");
    }
};

// Any failure to open counts as absent, so a key that exists but refuses read access also gives
// false.
bool KeyExists(HKEY hRoot, const std::wstring& path)
{
    CRegKey key;
    return key.Open(hRoot, path.c_str(), KEY_READ) == ERROR_SUCCESS;
}

// The value as stored ("<missing>" when absent): text for strings, decimal for numbers, hex for
// bytes; the type letter in front.
std::wstring ValueOf(HKEY hRoot, const std::wstring& path, LPCWSTR szName = nullptr)
{
    // The destructor closes the key on each of the return paths below.
    CRegKey key;
    if (key.Open(hRoot, path.c_str(), KEY_READ) != ERROR_SUCCESS)
        return L"<missing>";
    DWORD dwType = 0;
    std::vector<BYTE> data(1024);
    // Holds the buffer size going in and the size of the data coming out. A value of more than
    // 1024 bytes fails the query and is reported as "<missing>".
    ULONG cb = static_cast<ULONG>(data.size());
    // A null name asks for the key's default value, which is what the script syntax "Key = s
    // '...'" sets.
    if (key.QueryValue(szName, &dwType, data.data(), &cb) != ERROR_SUCCESS)
        return L"<missing>";
    switch (dwType) {
    case REG_SZ:
        // The string ends at the first null character. The buffer starts zeroed, so data shorter
        // than the buffer is terminated even if it was stored without a null.
        return L"s " + std::wstring(reinterpret_cast<const wchar_t*>(data.data()));
    case REG_DWORD:
        return L"d " + std::to_wstring(*reinterpret_cast<const DWORD*>(data.data()));
    // Takes in the remaining types, REG_EXPAND_SZ included. The bytes 0A 0B FF give "b 0a0bff",
    // and an empty value gives "b " alone.
    default: {
        std::wstring text = L"b ";
        for (ULONG i = 0; i < cb; ++i) {
            // Two hex digits and the terminating null need three of the four places.
            wchar_t sz[4];
            swprintf(sz, 4, L"%02x", data[i]);
            text += sz;
        }
        return text;
    }
    }
}

// Every key and value below a key, one line each, for before-and-after comparisons.
void Dump(HKEY hKey, const std::wstring& prefix, std::vector<std::wstring>& lines)
{
    // Registry key names have at most 255 characters, so with the null the longest one fits.
    wchar_t szName[256];
    for (DWORD i = 0;; ++i) {
        // The call overwrites cch with the length of the name it found, so it must be set back to
        // the full size on each pass.
        DWORD cch = 256;
        if (::RegEnumValueW(hKey, i, szName, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // Records the name without the data, so two dumps do not show a value whose contents
        // changed. The default value appears as a bare "@".
        lines.push_back(prefix + L"@" + szName);
    }
    for (DWORD i = 0;; ++i) {
        DWORD cch = 256;
        if (::RegEnumKeyExW(hKey, i, szName, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // With a value Theirs in the key Shared this yields "Shared" and then "Shared\@Theirs".
        // The key is listed before it is opened, so it shows up even if opening fails.
        lines.push_back(prefix + szName);
        CRegKey child;
        if (child.Open(hKey, szName, KEY_READ) == ERROR_SUCCESS)
            Dump(child, prefix + szName + L"\\", lines);
    }
}

// Starts with an empty prefix, which makes the paths relative to hRoot. Comparing two results
// compares the enumeration order as well as the names.
std::vector<std::wstring> Dump(HKEY hRoot)
{
    std::vector<std::wstring> lines;
    Dump(hRoot, L"", lines);
    return lines;
}

// Creates missing parent keys too. The value is written when szValue is given, under the default
// name if szValueName is null. A failed ASSERT here leaves this helper but not the calling test,
// which goes on with the failure recorded.
void CreateKey(HKEY hRoot, const std::wstring& path, LPCWSTR szValueName = nullptr, LPCWSTR szValue = nullptr)
{
    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Create(hRoot, path.c_str()));
    if (szValue) {
        ASSERT_EQ(ERROR_SUCCESS, key.SetStringValue(szValueName, szValue));
    }
}

class ComServerTest : public ::testing::Test {
protected:
    // Runs before the members below are destroyed, so the scope is back to Machine while the key
    // overrides are still in place. Without it the scope set by one test would carry over into the
    // next.
    ~ComServerTest() override { AtlSetRegistrationScope(AtlRegScope::Machine); }

    testsupport::UserKeyOverride m_user;
    testsupport::PredefinedKeyOverride m_classes{HKEY_CLASSES_ROOT};
    testsupport::PredefinedKeyOverride m_machine{HKEY_LOCAL_MACHINE};
};

// Covers the script syntax in one text: '' inside a string stands for one quote and %% for one
// percent sign, numbers come quoted or bare and in hex or decimal, and a key name with a space is
// quoted. NoRemove marks keys shared with others, and ForceRemove a key that is wiped before it is
// written.
const wchar_t kClassScript[] =
    L"HKCR\n"
    L"{\n"
    L"    NoRemove CLSID\n"
    L"    {\n"
    L"        ForceRemove {5B0E3C1A-6D2F-4A51-9E13-2C7D410F8812} = s 'A ''quoted'' 100%% name'\n"
    L"        {\n"
    L"            InprocServer32 = s '%MODULE%'\n"
    L"            {\n"
    L"                val ThreadingModel = s 'Apartment'\n"
    L"            }\n"
    L"            val Flags = d '0x10'\n"
    L"            val Count = d 42\n"
    L"            val Bytes = b '0A0bFF'\n"
    L"        }\n"
    L"    }\n"
    L"    NoRemove Shared { val Mine = s 'x'  Sub = s 'y' }\n"
    L"}\n"
    L"HKLM { NoRemove SOFTWARE { 'Tessaly Test' = s '%module%' } }\n"
    L"HKCU { NoRemove Software { Tessaly = s 'user' } }\n";

TEST_F(ComServerTest, RegistrarWritesKeysValuesAndReplacements)
{
    CRegObject registrar;
    // Must come before StringRegister: a name that has no replacement by then makes the whole
    // script a syntax error.
    ASSERT_EQ(S_OK, registrar.AddReplacement(L"MODULE", L"C:\\Program Files\\x.dll"));
    ASSERT_EQ(S_OK, registrar.StringRegister(kClassScript));

    const std::wstring thing = kThingKey;
    EXPECT_EQ(L"s A 'quoted' 100% name", ValueOf(HKEY_CLASSES_ROOT, thing));
    EXPECT_EQ(L"s C:\\Program Files\\x.dll", ValueOf(HKEY_CLASSES_ROOT, thing + L"\\InprocServer32"));
    EXPECT_EQ(L"s Apartment", ValueOf(HKEY_CLASSES_ROOT, thing + L"\\InprocServer32", L"ThreadingModel"));
    // The script says '0x10', and ValueOf prints decimal, hence 16.
    EXPECT_EQ(L"d 16", ValueOf(HKEY_CLASSES_ROOT, thing, L"Flags"));
    EXPECT_EQ(L"d 42", ValueOf(HKEY_CLASSES_ROOT, thing, L"Count"));
    EXPECT_EQ(L"b 0a0bff", ValueOf(HKEY_CLASSES_ROOT, thing, L"Bytes"));
    EXPECT_EQ(L"s x", ValueOf(HKEY_CLASSES_ROOT, L"Shared", L"Mine"));
    EXPECT_EQ(L"s y", ValueOf(HKEY_CLASSES_ROOT, L"Shared\\Sub"));
    // The script writes %module% here, so this also shows that replacement names are matched
    // without regard to case.
    EXPECT_EQ(L"s C:\\Program Files\\x.dll", ValueOf(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tessaly Test"));
    EXPECT_EQ(L"s user", ValueOf(HKEY_CURRENT_USER, L"Software\\Tessaly"));
}

TEST_F(ComServerTest, RegistrarReplacesForceRemoveKeysAndDeletesDeleteKeys)
{
    const std::wstring thing = kThingKey;
    // Sits below the ForceRemove key and is not named by the script, so it can disappear only if
    // the old key is deleted before the new one is created.
    CreateKey(HKEY_CLASSES_ROOT, thing + L"\\Stale");
    CreateKey(HKEY_CLASSES_ROOT, L"Old\\Child");
    CRegObject registrar;
    registrar.AddReplacement(L"MODULE", L"m.dll");
    ASSERT_EQ(S_OK, registrar.StringRegister(kClassScript));
    // Old still has a child at this point, so Delete has to remove the whole subtree.
    ASSERT_EQ(S_OK, registrar.StringRegister(L"HKCR { Delete Old }"));

    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, thing + L"\\Stale"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, thing + L"\\InprocServer32"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"Old"));
}

TEST_F(ComServerTest, UnregistrationRemovesWhatRegistrationWroteAndNothingElse)
{
    // Besides standing for another program's data, these three lines create CLSID, Shared and
    // SOFTWARE before the snapshot. The script marks them NoRemove, so had registration created
    // them, they would stay behind and the dumps would differ.
    CreateKey(HKEY_CLASSES_ROOT, L"CLSID\\{00000000-0000-0000-0000-0000000000AA}", nullptr, L"someone else");
    CreateKey(HKEY_CLASSES_ROOT, L"Shared", L"Theirs", L"kept");
    CreateKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Other");
    const std::vector<std::wstring> classesBefore = Dump(HKEY_CLASSES_ROOT);
    const std::vector<std::wstring> machineBefore = Dump(HKEY_LOCAL_MACHINE);

    CRegObject registrar;
    registrar.AddReplacement(L"MODULE", L"m.dll");
    ASSERT_EQ(S_OK, registrar.StringRegister(kClassScript));
    ASSERT_EQ(S_OK, registrar.StringUnregister(kClassScript));

    EXPECT_EQ(classesBefore, Dump(HKEY_CLASSES_ROOT));
    EXPECT_EQ(machineBefore, Dump(HKEY_LOCAL_MACHINE));
    // HKEY_CURRENT_USER was not prepared in advance, and its Software key may stay because of
    // NoRemove, so this looks at the script's own key instead of comparing dumps.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\Tessaly"));
    // Unregistering again finds nothing to remove, which is no failure.
    EXPECT_EQ(S_OK, registrar.StringUnregister(kClassScript));

    // An unmarked key that another program put something under stays; what the script named in
    // it goes.
    ASSERT_EQ(S_OK, registrar.StringRegister(L"HKCR { Mine = s 'm' { val V = s 'v'  Child = s 'c' } }"));
    // Once Child and V are gone this subkey still keeps Mine from being empty, and that is why
    // Mine itself stays.
    CreateKey(HKEY_CLASSES_ROOT, L"Mine\\Theirs");
    ASSERT_EQ(S_OK, registrar.StringUnregister(L"HKCR { Mine = s 'm' { val V = s 'v'  Child = s 'c' } }"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, L"Mine\\Theirs"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"Mine\\Child"));
    EXPECT_EQ(L"<missing>", ValueOf(HKEY_CLASSES_ROOT, L"Mine", L"V"));
}

TEST_F(ComServerTest, ScriptsThatCannotBeReadChangeNothing)
{
    // Each script breaks one rule, such as an unclosed quote, an unknown root, a value directly
    // under a root, a number one past 32 bits (0x100000000) or an odd count of hex digits ('0A0').
    // The last two begin with a valid block, which shows that the whole script is checked before
    // the first key is written.
    const wchar_t* const kBroken[] = {
        L"HKCR { Key = s 'never closed }",
        L"HKCR { Key = s '%UNKNOWN%' }",
        L"HKXX { Key = s 'x' }",
        L"HKCR { Key = s 'x' ",
        L"HKCR { val V = s 'x' }",
        L"HKCR { Key = d '12ab' }",
        L"HKCR { Key = d '0x100000000' }",
        L"HKCR { Key = b '0A0' }",
        L"HKCR { Key = q 'x' }",
        L"HKCR { Key = s 'x' } HKCR { '' = s 'y' }",
        L"HKCR { First = s 'x' } HKCR { Second = s '%UNKNOWN' }",
    };
    for (const wchar_t* szScript : kBroken) {
        // A new registrar for each script has no replacements, so %UNKNOWN% cannot resolve.
        CRegObject registrar;
        EXPECT_EQ(E_ATL_REGISTRAR_SYNTAX, registrar.StringRegister(szScript)) << testing::PrintToString(szScript);
        EXPECT_TRUE(Dump(HKEY_CLASSES_ROOT).empty()) << testing::PrintToString(szScript);
    }
}

TEST_F(ComServerTest, PerUserScopesMoveClassKeysAndLeaveMachineKeys)
{
    const wchar_t kScript[] = L"HKCR { NoRemove CLSID { Thing = s 'c' } } HKLM { NoRemove SOFTWARE { Thing = s 'm' } }";
    const std::wstring userThing = std::wstring(kUserClasses) + L"CLSID\\Thing";

    // With PerUser, HKCR in a script means Software\Classes of the user, while HKLM is still
    // written as usual.
    AtlSetRegistrationScope(AtlRegScope::PerUser);
    CRegObject perUser;
    ASSERT_EQ(S_OK, perUser.StringRegister(kScript));
    EXPECT_EQ(L"s c", ValueOf(HKEY_CURRENT_USER, userThing));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"CLSID"));
    EXPECT_EQ(L"s m", ValueOf(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Thing"));
    ASSERT_EQ(S_OK, perUser.StringUnregister(kScript));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, userThing));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Thing"));

    // With PerUserOnly the HKLM block is skipped as well, and the script still succeeds.
    AtlSetRegistrationScope(AtlRegScope::PerUserOnly);
    CRegObject userOnly;
    ASSERT_EQ(S_OK, userOnly.StringRegister(kScript));
    EXPECT_EQ(L"s c", ValueOf(HKEY_CURRENT_USER, userThing));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Thing"));
    // Made by hand because the script did not write it. It must survive, as unregistering in this
    // scope skips the HKLM block too.
    CreateKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Thing");
    ASSERT_EQ(S_OK, userOnly.StringUnregister(kScript));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, userThing));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Thing"));

    bool bPerUser = false;
    ASSERT_EQ(S_OK, AtlGetPerUserRegistration(&bPerUser));
    EXPECT_TRUE(bPerUser);
}

TEST_F(ComServerTest, ClassFactoriesOfTheObjectMapHoldTheModule)
{
    CTestModule module;
    module.Init(g_objectMap, ::GetModuleHandleW(nullptr));
    g_nLiving = 0;

    // A non-null start value proves that a failing call clears the out pointer. The same is done
    // before each refused request below.
    void* pv = reinterpret_cast<void*>(1);
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, module.GetClassObject(kClsidMissing, IID_IClassFactory, &pv));
    EXPECT_EQ(nullptr, pv);
    pv = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, module.GetClassObject(kClsidThing, __uuidof(IOther), &pv));
    EXPECT_EQ(nullptr, pv);
    // The refused request for IOther must not leave a factory behind that still counts as a lock.
    EXPECT_EQ(S_OK, module.DllCanUnloadNow());

    CComPtr<IClassFactory> spFactory;
    ASSERT_EQ(S_OK, module.GetClassObject(kClsidThing, IID_IClassFactory, reinterpret_cast<void**>(&spFactory)));
    EXPECT_EQ(1, module.GetLockCount());
    EXPECT_EQ(S_FALSE, module.DllCanUnloadNow());

    CComPtr<IUnknown> spOuter;
    // A second reference to the factory, used merely as a non-null outer object for the
    // aggregation attempt.
    spFactory->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&spOuter));
    pv = reinterpret_cast<void*>(1);
    EXPECT_EQ(CLASS_E_NOAGGREGATION, spFactory->CreateInstance(spOuter, __uuidof(ITestThing), &pv));
    EXPECT_EQ(nullptr, pv);
    pv = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, spFactory->CreateInstance(nullptr, __uuidof(IOther), &pv));
    EXPECT_EQ(nullptr, pv);
    EXPECT_EQ(0, g_nLiving);  // the object made for the refused interface is gone again

    CComPtr<ITestThing> spThing;
    ASSERT_EQ(S_OK, spFactory->CreateInstance(nullptr, __uuidof(ITestThing), reinterpret_cast<void**>(&spThing)));
    EXPECT_EQ(1, g_nLiving);
    // Both references to the factory have to go, or it would live on and the count below would be
    // 3: factory, object and server lock.
    spOuter.Release();
    spFactory->LockServer(TRUE);
    spFactory.Release();
    EXPECT_EQ(2, module.GetLockCount());  // the object and the server lock
    spThing.Release();
    EXPECT_EQ(0, g_nLiving);
    EXPECT_EQ(S_FALSE, module.DllCanUnloadNow());
    // The server lock outlives the factory it was taken through. Any factory of the module can
    // undo it, so a new one is fetched; releasing that one then brings the count to zero.
    CComPtr<IClassFactory> spAgain;
    ASSERT_EQ(S_OK, module.GetClassObject(kClsidThing, IID_IClassFactory, reinterpret_cast<void**>(&spAgain)));
    spAgain->LockServer(FALSE);
    spAgain.Release();
    EXPECT_EQ(S_OK, module.DllCanUnloadNow());
}

TEST_F(ComServerTest, ModuleRegistersItsClassesAndTypeLibraryAndRemovesThemAgain)
{
    CTestModule module;
    module.Init(g_objectMap, ::GetModuleHandleW(nullptr), &kLibId);
    // The test program is its own module here, so its path is what both the class script and the
    // type library registration should write.
    const std::wstring exePath = AtlGetModulePath(::GetModuleHandleW(nullptr));
    // TRUE includes the type library, which is why the library and interface keys are checked as
    // well.
    ASSERT_EQ(S_OK, module.RegisterServer(TRUE));
    EXPECT_EQ(L"s TestThing Class", ValueOf(HKEY_CLASSES_ROOT, kThingKey));
    EXPECT_EQ(L"s " + exePath, ValueOf(HKEY_CLASSES_ROOT, std::wstring(kThingKey) + L"\\InprocServer32"));
    EXPECT_EQ(L"s thing value", ValueOf(HKEY_LOCAL_MACHINE, L"SOFTWARE\\TessalyTest\\Thing"));
    EXPECT_EQ(L"s " + exePath, ValueOf(HKEY_CLASSES_ROOT, kLibPathKey));
    // This is the id of ITestThing. Registering the type library registers the interfaces it
    // describes.
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, L"Interface\\{5B0E3C1A-6D2F-4A51-9E13-2C7D410F8811}"));

    ASSERT_EQ(S_OK, module.UnregisterServer(TRUE));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kThingKey));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kLibKey));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\TessalyTest\\Thing"));
    EXPECT_EQ(S_OK, module.UnregisterServer(TRUE));  // nothing left to remove

    // Inside a host process (the per-user-only scope) the type library is left alone.
    AtlSetRegistrationScope(AtlRegScope::PerUserOnly);
    // S_FALSE reports that nothing was done without making it an error for the caller.
    EXPECT_EQ(S_FALSE, module.RegisterTypeLib());
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, std::wstring(kUserClasses) + kLibKey));

    // Per user everything goes to the user's classes. (This ends the test's own redirection of
    // HKEY_CLASSES_ROOT: redirecting the classes root is process-wide.)
    AtlSetRegistrationScope(AtlRegScope::PerUser);
    // Succeeds on the same module object without another Init, since the scope is looked up at the
    // time of the call.
    ASSERT_EQ(S_OK, module.RegisterServer(TRUE));
    EXPECT_EQ(L"s TestThing Class", ValueOf(HKEY_CURRENT_USER, std::wstring(kUserClasses) + kThingKey));
    EXPECT_EQ(L"s " + exePath, ValueOf(HKEY_CURRENT_USER, std::wstring(kUserClasses) + kLibPathKey));
    ASSERT_EQ(S_OK, module.UnregisterServer(TRUE));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, std::wstring(kUserClasses) + kThingKey));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, std::wstring(kUserClasses) + kLibKey));
}

}  // namespace
