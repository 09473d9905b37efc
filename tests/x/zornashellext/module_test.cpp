// The module through its exports, on registry roots of each test's own: the repair of a missing
// registration at the first DllGetClassObject, installation for the machine and per user (with and
// without rights to HKEY_LOCAL_MACHINE), and the lock count.
#include "shellexttest.h"

#include "shellextguids.h"

#include "zorna/zorna_hlp.h"

#include <sddl.h>
#include <shlwapi.h>

#include <gmock/gmock.h>

namespace shellexttest {
namespace {

using ::testing::IsEmpty;

constexpr wchar_t kMenuClass[] = L"CLSID\\{680CF4BD-3E40-4DC0-B91D-243DF54DE733}";
constexpr wchar_t kMenuHandler[] = L"*\\ShellEx\\ContextMenuHandlers\\Velta_ContextMenuExt";
constexpr wchar_t kOverlayKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ShellIconOverlayIdentifiers\\.Velta_OverlayIcon_Synced";
constexpr wchar_t kLibKey[] = L"TypeLib\\{81B8D096-30CB-4033-8F56-B9AC0B6658D4}";
constexpr wchar_t kUserClasses[] = L"Software\\Classes\\";
constexpr wchar_t kEntryKey[] = L"Software\\Classes\\CLSID\\{AD04E3AB-F7B8-4F06-AC4A-D4901324CBAA}";

bool KeyExists(HKEY hRoot, const std::wstring& path)
{
    CRegKey key;
    return key.Open(hRoot, path.c_str(), KEY_READ) == ERROR_SUCCESS;
}

std::wstring StringValue(HKEY hRoot, const std::wstring& path, LPCWSTR szName = nullptr)
{
    CRegKey key;
    wchar_t szValue[512] = {};
    ULONG nChars = 512;
    if (key.Open(hRoot, path.c_str(), KEY_READ) != ERROR_SUCCESS ||
        key.QueryStringValue(szName, szValue, &nChars) != ERROR_SUCCESS)
        return L"<missing>";
    return szValue;
}

// Every key below a root, for before-and-after comparisons.
void Keys(HKEY hKey, const std::wstring& prefix, std::vector<std::wstring>& out)
{
    wchar_t szName[256];
    for (DWORD i = 0;; ++i) {
        DWORD cch = 256;
        if (RegEnumKeyExW(hKey, i, szName, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        out.push_back(prefix + szName);
        CRegKey child;
        if (child.Open(hKey, szName, KEY_READ) == ERROR_SUCCESS)
            Keys(child, prefix + szName + L"\\", out);
    }
}

std::vector<std::wstring> Keys(HKEY hRoot, const std::wstring& path = L"")
{
    std::vector<std::wstring> out;
    CRegKey key;
    if (path.empty() ? key.Open(hRoot, nullptr, KEY_READ) == ERROR_SUCCESS
                     : key.Open(hRoot, path.c_str(), KEY_READ) == ERROR_SUCCESS)
        Keys(key, L"", out);
    return out;
}

// Registry roots of the test's own: the classes root and the machine key (read-only when the
// test says so), on top of the fixture's own user key.
class ModuleTest : public ShellExtTest {
protected:
    std::wstring DllPath() const { return testsupport::BinDir() + L"veltashellext.dll"; }
};

class RepairTest : public ModuleTest {
protected:
    testsupport::PredefinedKeyOverride m_classes{HKEY_CLASSES_ROOT};
    testsupport::PredefinedKeyOverride m_machine{HKEY_LOCAL_MACHINE};
};

TEST_F(RepairTest, AMissingRegistrationIsRepairedForTheUserAtTheFirstClassObject)
{
    CComPtr<IClassFactory> spFactory;
    ASSERT_EQ(S_OK, m_dll.GetClassObject(kClsidSynced, IID_IClassFactory, reinterpret_cast<void**>(&spFactory)));

    const std::wstring userMenuClass = std::wstring(kUserClasses) + kMenuClass;
    EXPECT_EQ(L"Velta_ContextMenuExt Class", StringValue(HKEY_CURRENT_USER, userMenuClass));
    EXPECT_EQ(DllPath(), StringValue(HKEY_CURRENT_USER, userMenuClass + L"\\InprocServer32"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, std::wstring(kUserClasses) + kMenuHandler));
    // Nothing machine-wide, no type library (its registration would redirect the host's classes
    // root), nothing under the classes root.
    for (const std::wstring& key : Keys(HKEY_LOCAL_MACHINE))
        EXPECT_EQ(std::wstring::npos, key.find(L"Velta")) << Utf8(key);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, std::wstring(kUserClasses) + kLibKey));
    EXPECT_THAT(Keys(HKEY_CLASSES_ROOT), IsEmpty());

    // Only the first call checks.
    SHDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Classes");
    spFactory.Release();
    ASSERT_EQ(S_OK, m_dll.GetClassObject(kClsidSynced, IID_IClassFactory, reinterpret_cast<void**>(&spFactory)));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, userMenuClass));
}

TEST_F(RepairTest, APresentRegistrationIsLeftAlone)
{
    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CLASSES_ROOT, kMenuClass));
    CComPtr<IClassFactory> spFactory;
    ASSERT_EQ(S_OK, m_dll.GetClassObject(kClsidSynced, IID_IClassFactory, reinterpret_cast<void**>(&spFactory)));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\Classes"));
}

TEST_F(RepairTest, MachineInstallationIsUndoneByUninstallation)
{
    ASSERT_EQ(S_OK, m_dll.Install(TRUE, L"users"));  // not the per-user text
    EXPECT_EQ(DllPath(), StringValue(HKEY_CLASSES_ROOT, std::wstring(kMenuClass) + L"\\InprocServer32"));
    EXPECT_EQ(L"{7EE556A7-CACD-4a70-8C73-FCFD5BD487F9}", StringValue(HKEY_LOCAL_MACHINE, kOverlayKey));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, kLibKey));
    EXPECT_EQ(L"Tessaly", StringValue(HKEY_CURRENT_USER, kEntryKey));
    EXPECT_EQ(L"Tessalyフォルダを表示する", StringValue(HKEY_CURRENT_USER, kEntryKey, L"InfoTip"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, std::wstring(kUserClasses) + kMenuClass));

    ASSERT_EQ(S_OK, m_dll.Install(FALSE, L"users"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kMenuClass));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kLibKey));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kOverlayKey));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kEntryKey));
    // What is left are the system's own keys the scripts never remove (and which a real system
    // has anyway): "CLSID", "AppID", the handler folders of "*", "Directory" and "Drive".
    for (const std::wstring& key : Keys(HKEY_CLASSES_ROOT)) {
        EXPECT_EQ(std::wstring::npos, key.find(L"Velta")) << Utf8(key);
        EXPECT_EQ(std::wstring::npos, key.find(L"{")) << Utf8(key);
    }
}

// HKEY_LOCAL_MACHINE\SOFTWARE of this test may be read but not written by anyone: like a user
// without administrator rights.
class UserInstallTest : public ModuleTest {
protected:
    UserInstallTest() { SetSoftwareSecurity(L"D:P(A;OICI;KR;;;WD)"); }
    ~UserInstallTest() override { SetSoftwareSecurity(L"D:P(A;OICI;KA;;;WD)"); }

    static void SetSoftwareSecurity(LPCWSTR szSddl)
    {
        CRegKey key;
        ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_LOCAL_MACHINE, L"SOFTWARE", nullptr, 0, KEY_READ | WRITE_DAC));
        PSECURITY_DESCRIPTOR pSd = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(szSddl, SDDL_REVISION_1, &pSd, nullptr));
        EXPECT_EQ(ERROR_SUCCESS, RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, pSd));
        LocalFree(pSd);
    }

    testsupport::PredefinedKeyOverride m_classes{HKEY_CLASSES_ROOT};
    testsupport::PredefinedKeyOverride m_machine{HKEY_LOCAL_MACHINE};
};

TEST_F(UserInstallTest, PerUserInstallationKeepsWhatItCouldWriteAndSaysWhatItCouldNot)
{
    // Everything but the badges' machine-wide keys is registered, and the installer is told.
    EXPECT_EQ(E_ACCESSDENIED, m_dll.Install(TRUE, L"USER"));
    const std::wstring classes = kUserClasses;
    EXPECT_EQ(DllPath(), StringValue(HKEY_CURRENT_USER, classes + kMenuClass + L"\\InprocServer32"));
    EXPECT_EQ(L"Velta_OverlayIcon_Synced Class",
              StringValue(HKEY_CURRENT_USER, classes + L"CLSID\\{7EE556A7-CACD-4a70-8C73-FCFD5BD487F9}"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, classes + kMenuHandler));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, classes + L"Drive\\shellex\\PropertySheetHandlers\\.VeltaPropSheetExt"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, classes + L"AppID\\veltashellext.DLL"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, classes + kLibKey));
    for (const std::wstring& key : Keys(HKEY_LOCAL_MACHINE))
        EXPECT_EQ(std::wstring::npos, key.find(L"ShellIconOverlayIdentifiers")) << Utf8(key);

    // Unregistering per user takes all of it away again.
    EXPECT_EQ(S_OK, m_dll.Install(FALSE, L"user"));
    for (const std::wstring& key : Keys(HKEY_CURRENT_USER, L"Software\\Classes")) {
        EXPECT_EQ(std::wstring::npos, key.find(L"Velta")) << Utf8(key);
        EXPECT_EQ(std::wstring::npos, key.find(L"{")) << Utf8(key);
    }
}

TEST_F(ModuleTest, LiveObjectsHoldTheModule)
{
    EXPECT_EQ(S_OK, m_dll.CanUnloadNow());
    CComPtr<IShellIconOverlayIdentifier> spBadge = m_dll.Create<IShellIconOverlayIdentifier>(kClsidSyncing);
    ASSERT_TRUE(spBadge);
    EXPECT_EQ(S_FALSE, m_dll.CanUnloadNow());
    spBadge.Release();
    EXPECT_EQ(S_OK, m_dll.CanUnloadNow());

    void* pv = reinterpret_cast<void*>(1);
    const CLSID kOther = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, m_dll.GetClassObject(kOther, IID_IClassFactory, &pv));
    EXPECT_EQ(nullptr, pv);
}

}  // namespace
}  // namespace shellexttest
