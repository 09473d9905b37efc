// The My Computer entries, the bind exports, the login entry's folder, the sync-folder proxy folder
// and the elevation object inside the host, through the tests' build of the DLL on the fixture's
// own HKEY_CURRENT_USER.
#include "shellexttest.h"

#include "privilege/privilegecom.h"
#include "shellextguids.h"
#include "zorna/zorna_hlp.h"

#include <shlwapi.h>

#include <gmock/gmock.h>

#include <set>

namespace shellexttest {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Ends in a backslash so that a class id can be appended to give the key of one entry.
constexpr wchar_t kNamespace[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace\\";
constexpr wchar_t kLoginEntry[] = L"{362CC637-8C28-4bde-B902-E0A7AA84F4D0}";
constexpr wchar_t kSyncEntry[] = L"{AD04E3AB-F7B8-4F06-AC4A-D4901324CBAA}";
// Names the same class as kSyncEntry. The entry makes the folder appear, and the "Target" value
// under this key says which folder it shows.
constexpr wchar_t kTargetKey[] =
    L"Software\\Classes\\CLSID\\{AD04E3AB-F7B8-4F06-AC4A-D4901324CBAA}\\Instance\\InitPropertyBag";
constexpr wchar_t kPlacesBar[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Comdlg32\\PlacesBar";

// Returns void because ASSERT_NE needs that. A failed open is recorded and leaves only this
// helper, so the caller carries on. An existing file is replaced.
void WriteText(const std::wstring& path, const std::string& text)
{
    HANDLE hFile = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hFile);
    DWORD dwWritten = 0;
    WriteFile(hFile, text.data(), static_cast<DWORD>(text.size()), &dwWritten, nullptr);
    CloseHandle(hFile);
}

bool UserKeyExists(const std::wstring& path)
{
    CRegKey key;
    return key.Open(HKEY_CURRENT_USER, path.c_str(), KEY_READ) == ERROR_SUCCESS;
}

// Counts the entries of every class, not just the two named above, so a stray or doubled key shows
// up. A missing parent key counts as 0.
size_t NamespaceKeyCount()
{
    CRegKey key;
    DWORD nKeys = 0;
    if (key.Open(HKEY_CURRENT_USER, kNamespace, KEY_READ) == ERROR_SUCCESS)
        RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &nKeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr);
    return nKeys;
}

// samView is added to the access rights: 0 reads the process's default registry view,
// KEY_WOW64_64KEY the 64-bit one. An absent key or value gives "<missing>", which keeps it apart
// from a value that is present but empty.
std::wstring Target(REGSAM samView)
{
    CRegKey key;
    wchar_t szValue[MAX_PATH] = {};
    // Counts characters, including the terminating null. A longer value makes the query fail and
    // reads as "<missing>".
    ULONG nChars = MAX_PATH;
    if (key.Open(HKEY_CURRENT_USER, kTargetKey, KEY_READ | samView) != ERROR_SUCCESS ||
        key.QueryStringValue(L"Target", szValue, &nChars) != ERROR_SUCCESS)
        return L"<missing>";
    return szValue;
}

class ShellFolderTest : public ShellExtTest {
protected:
    template <class F>
    F Export(const char* szName)
    {
        // Repeated here because the DLL wrapper keeps its own lookup private. The type passed as F
        // must carry the right calling convention: the exports below are __cdecl, unlike
        // DllGetClassObject.
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m_dll.Module(), szName)));
    }
    HRESULT AddLink() { return Export<HRESULT(__cdecl*)()>("AddShellNameSpaceLink")(); }
    HRESULT RemoveLink() { return Export<HRESULT(__cdecl*)()>("RemoveShellNameSpaceLink")(); }
    BOOL SetBindData(LPCWSTR szPath) { return Export<BOOL(__cdecl*)(LPCWSTR)>("SetBindData")(szPath); }
    BOOL RemoveShellFolder() { return Export<BOOL(__cdecl*)()>("RemoveShellFolder")(); }
};

TEST_F(ShellFolderTest, LoginEntryKeyIsAddedOnceAndRemovedCleanly)
{
    const std::wstring entry = std::wstring(kNamespace) + kLoginEntry;
    EXPECT_EQ(S_OK, RemoveLink());  // nothing there yet
    EXPECT_EQ(S_OK, AddLink());
    // Adding twice must succeed and still leave a single key, as the count of 1 below checks.
    EXPECT_EQ(S_OK, AddLink());
    EXPECT_TRUE(UserKeyExists(entry));
    EXPECT_EQ(1u, NamespaceKeyCount());
    EXPECT_EQ(S_OK, RemoveLink());
    EXPECT_FALSE(UserKeyExists(entry));
    // Removing a key that is already gone is a success too, just like the first call on an empty
    // registry.
    EXPECT_EQ(S_OK, RemoveLink());
}

TEST_F(ShellFolderTest, SetBindDataBindsAndUnbinds)
{
    const std::wstring entry = std::wstring(kNamespace) + kSyncEntry;
    // The test never creates this folder, so binding must work with a path that does not exist on
    // disk.
    const std::wstring newRoot = m_temp / L"New";
    EXPECT_TRUE(SetBindData(newRoot.c_str()));
    EXPECT_EQ(newRoot, std::wstring(GetRegString(L"SyncRoot", L"", FALSE)));
    EXPECT_EQ(newRoot, Target(0));
    // Checked in the 64-bit view as well, so a 64-bit reader finds the same target whatever the
    // bitness of the tests.
    EXPECT_EQ(newRoot, Target(KEY_WOW64_64KEY));
    EXPECT_TRUE(UserKeyExists(entry));

    // An empty path unbinds. The setting and the target stay as empty values, while the entry's
    // key is deleted; the "<missing>" defaults tell an empty value from an absent one.
    EXPECT_TRUE(SetBindData(L""));
    EXPECT_EQ(L"", std::wstring(GetRegString(L"SyncRoot", L"<missing>", FALSE)));
    EXPECT_EQ(L"", Target(0));
    EXPECT_FALSE(UserKeyExists(entry));
}

TEST_F(ShellFolderTest, RemoveShellFolderUndoesTheIntegration)
{
    const std::wstring sendTo = m_temp / L"SendTo";
    CreateDirectoryW(sendTo.c_str(), nullptr);
    const std::wstring link = sendTo + L"\\Tessaly.lnk";
    WriteText(link, "x");

    // Without the Send To folder nothing happens.
    ASSERT_TRUE(SetBindData(SyncPath().c_str()));
    // The test's own registry has no "SendTo" value yet. The call must fail before it touches
    // anything, so the entry from SetBindData is still there.
    EXPECT_FALSE(RemoveShellFolder());
    EXPECT_TRUE(UserKeyExists(std::wstring(kNamespace) + kSyncEntry));

    CRegKey folders;
    ASSERT_EQ(ERROR_SUCCESS,
              folders.Create(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"));
    folders.SetStringValue(L"SendTo", sendTo.c_str());
    CRegKey places;
    ASSERT_EQ(ERROR_SUCCESS, places.Create(HKEY_CURRENT_USER, kPlacesBar));
    // Sets up a places bar whose slot 1 was taken over: the index value names "place1", and the
    // replace value is what has to go back into it.
    places.SetStringValue(L"place1", SyncPath().c_str());
    places.SetDWORDValue(L"VeltaValueIndex", 1);
    places.SetDWORDValue(L"VeltaReplaceValue", 5);  // the documents folder, by number

    EXPECT_TRUE(RemoveShellFolder());
    EXPECT_FALSE(PathFileExistsW(link.c_str()));
    DWORD dwPlace = 0;
    // Also proves that the type changed: reading a number would fail if "place1" still held the
    // path as a string.
    EXPECT_EQ(ERROR_SUCCESS, places.QueryDWORDValue(L"place1", dwPlace));
    EXPECT_EQ(5u, dwPlace);
    EXPECT_FALSE(UserKeyExists(std::wstring(kNamespace) + kSyncEntry));
    EXPECT_EQ(SyncPath(), std::wstring(GetRegString(L"SyncRoot", L"", FALSE)));  // stays
}

TEST_F(ShellFolderTest, RestoreXDriveOnlyAnswersOne)
{
    EXPECT_EQ(1, Export<int(__cdecl*)()>("RestoreXDrive")());
}

// ---- The login entry's folder ----

TEST_F(ShellFolderTest, LoginFolderStartsTheProgramAndShowsNothing)
{
    const CLSID clsid = CLSID_NameSpaceShellFolder;
    CComPtr<IShellFolder2> spFolder = m_dll.Create<IShellFolder2>(clsid);
    ASSERT_TRUE(spFolder);

    CComPtr<IShellView> spView;
    // Opening the folder is what starts the program. The caller gets an error and no view, so both
    // the refusal and the side effect are checked.
    EXPECT_EQ(E_NOINTERFACE, spFolder->CreateViewObject(nullptr, IID_IShellView, reinterpret_cast<void**>(&spView)));
    EXPECT_FALSE(spView);
    // The program runs as a process of its own and writes its log line some time after the call
    // returns, hence the wait.
    const auto starts = WaitForProgramStarts(1);
    ASSERT_EQ(1u, starts.size());
    EXPECT_THAT(starts[0], HasSubstr(" -Login "));

    // An item of size 0 is an empty id list, which stands for the folder itself rather than for a
    // child.
    SHITEMID empty = {};
    const PCUITEMID_CHILD pidlSelf = reinterpret_cast<PCUITEMID_CHILD>(&empty);
    STRRET name = {};
    EXPECT_EQ(E_FAIL, spFolder->GetDisplayNameOf(pidlSelf, SHGDN_NORMAL, &name));
    EXPECT_EQ(E_POINTER, spFolder->GetDisplayNameOf(nullptr, SHGDN_FORPARSING, &name));
    // Only the parsing name is answered for the folder itself, and it is the temp folder. The
    // string comes from the COM allocator and is freed here.
    ASSERT_EQ(S_OK, spFolder->GetDisplayNameOf(pidlSelf, SHGDN_FORPARSING, &name));
    ASSERT_EQ(static_cast<UINT>(STRRET_WSTR), name.uType);
    wchar_t szTemp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, szTemp);
    EXPECT_STREQ(szTemp, name.pOleStr);
    CoTaskMemFree(name.pOleStr);

    // The start values differ from the expected 2 and 0, so a method that returned S_OK without
    // writing them would be caught.
    ULONG nSort = 0, nDisplay = 9;
    EXPECT_EQ(S_OK, spFolder->GetDefaultColumn(0, &nSort, &nDisplay));
    EXPECT_EQ(2u, nSort);
    EXPECT_EQ(0u, nDisplay);
    SHCOLSTATEF state = 0;
    EXPECT_EQ(S_OK, spFolder->GetDefaultColumnState(2, &state));
    EXPECT_EQ(static_cast<SHCOLSTATEF>(SHCOLSTATE_TYPE_INT | SHCOLSTATE_ONBYDEFAULT), state);
    // Column 2 is accepted and 3 refused, which pins the upper end of the valid range.
    EXPECT_EQ(E_INVALIDARG, spFolder->GetDefaultColumnState(3, &state));

    CComPtr<IPersistFolder2> spPersist;
    ASSERT_EQ(S_OK, spFolder->QueryInterface(IID_IPersistFolder2, reinterpret_cast<void**>(&spPersist)));
    PIDLIST_ABSOLUTE pidlDrives = nullptr;
    ASSERT_EQ(S_OK, SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &pidlDrives));
    EXPECT_EQ(S_OK, spPersist->Initialize(pidlDrives));
    PIDLIST_ABSOLUTE pidlKept = nullptr;
    EXPECT_EQ(S_OK, spPersist->GetCurFolder(&pidlKept));
    // Compares the contents of the lists. GetCurFolder has to hand out a copy, because both lists
    // are freed separately below.
    EXPECT_TRUE(ILIsEqual(pidlDrives, pidlKept));
    CoTaskMemFree(pidlKept);
    CoTaskMemFree(pidlDrives);
}

// ---- The sync-folder proxy folder ----

std::set<std::wstring> ChildNames(IShellFolder* pFolder)
{
    // A set, because the order in which a shell folder lists its children is not part of what is
    // tested.
    std::set<std::wstring> names;
    CComPtr<IEnumIDList> spEnum;
    // EnumObjects may answer S_FALSE with no enumerator when there is nothing to list, so anything
    // but S_OK gives an empty set.
    if (pFolder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &spEnum) != S_OK)
        return names;
    PITEMID_CHILD pidl = nullptr;
    while (spEnum->Next(1, &pidl, nullptr) == S_OK) {
        STRRET name = {};
        LPWSTR psz = nullptr;
        // The two flags together give the name relative to the folder with its extension, even
        // where Explorer is set to hide extensions.
        if (SUCCEEDED(pFolder->GetDisplayNameOf(pidl, SHGDN_INFOLDER | SHGDN_FORPARSING, &name)) &&
            SUCCEEDED(StrRetToStrW(&name, pidl, &psz))) {
            names.insert(psz);
            CoTaskMemFree(psz);
        }
        CoTaskMemFree(pidl);
    }
    return names;
}

TEST_F(ShellFolderTest, ProxyFolderStandsForTheSyncFolderAndWrapsItsSubFolders)
{
    CComPtr<IShellFolder2> spFolder = m_dll.Create<IShellFolder2>(CLSID_ShellFolderImpl);
    ASSERT_TRUE(spFolder);
    CComPtr<IPersistFolder> spPersist;
    ASSERT_EQ(S_OK, spFolder->QueryInterface(IID_IPersistFolder, reinterpret_cast<void**>(&spPersist)));
    CLSID clsid = {};
    EXPECT_EQ(S_OK, spPersist->GetClassID(&clsid));
    EXPECT_TRUE(IsEqualCLSID(CLSID_ShellFolderImpl, clsid));
    // No id list is passed: the folder to stand for comes from the "SyncRoot" setting that the
    // fixture wrote.
    ASSERT_EQ(S_OK, spPersist->Initialize(nullptr));
    EXPECT_EQ((std::set<std::wstring>{L"a.txt", L"b.txt", L"dir"}), ChildNames(spFolder));

    // The sub-folder comes back as another proxy, standing for "dir".
    PIDLIST_RELATIVE pidlDir = nullptr;
    // The cast is needed because ParseDisplayName takes a non-const string.
    ASSERT_EQ(S_OK, spFolder->ParseDisplayName(nullptr, nullptr, const_cast<LPWSTR>(L"dir"), nullptr, &pidlDir, nullptr));
    CComPtr<IShellFolder2> spChild;
    ASSERT_EQ(S_OK, spFolder->BindToObject(pidlDir, nullptr, IID_IShellFolder2, reinterpret_cast<void**>(&spChild)));
    CoTaskMemFree(pidlDir);
    CComPtr<IPersistFolder> spChildPersist;
    ASSERT_EQ(S_OK, spChild->QueryInterface(IID_IPersistFolder, reinterpret_cast<void**>(&spChildPersist)));
    EXPECT_EQ(S_OK, spChildPersist->GetClassID(&clsid));
    EXPECT_TRUE(IsEqualCLSID(CLSID_ShellFolderImpl, clsid));
    // Written after the child was bound, so the listing has to come from the disk at the time of
    // the call.
    WriteText(SyncPath(L"dir\\inner.txt"), "x");
    EXPECT_EQ((std::set<std::wstring>{L"inner.txt"}), ChildNames(spChild));

    CComPtr<IQueryInfo> spInfo;
    ASSERT_EQ(S_OK, spFolder->QueryInterface(IID_IQueryInfo, reinterpret_cast<void**>(&spInfo)));
    DWORD dwFlags = 0;
    EXPECT_EQ(E_NOTIMPL, spInfo->GetInfoFlags(&dwFlags));
}

TEST_F(ShellFolderTest, ProxyFolderRefusesWhatIsNotAFolderItCanHold)
{
    struct Case {
        const char* name;
        std::wstring syncRoot;
        HRESULT expected;
    };
    // MAX_PATH is 260, so the added characters alone reach the limit, however short the temp path
    // is.
    const std::wstring deep = m_temp.Path() + std::wstring(MAX_PATH, L'd');
    // An empty setting has its own error, E_FAIL; a path that is set but cannot serve as the
    // folder gives E_INVALIDARG.
    const std::vector<Case> cases = {
        {"empty setting", L"", E_FAIL},
        {"a file", SyncPath(L"a.txt"), E_INVALIDARG},
        {"a missing folder", SyncPath(L"missing"), E_INVALIDARG},
        {"260 characters or more", deep, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        // The setting must be in place before Initialize, which reads it. Each case gets a new
        // object, so nothing carries over from the one before.
        SetRegString(L"SyncRoot", c.syncRoot.c_str());
        CComPtr<IPersistFolder> spPersist = m_dll.Create<IPersistFolder>(CLSID_ShellFolderImpl);
        ASSERT_TRUE(spPersist) << c.name;
        EXPECT_EQ(c.expected, spPersist->Initialize(nullptr)) << c.name;
        CComPtr<IShellFolder> spFolder;
        spPersist->QueryInterface(IID_IShellFolder, reinterpret_cast<void**>(&spFolder));
        CComPtr<IEnumIDList> spEnum;
        // A refused Initialize must leave an object that fails cleanly when asked for its
        // children, instead of listing some other folder.
        EXPECT_TRUE(FAILED(spFolder->EnumObjects(nullptr, SHCONTF_NONFOLDERS, &spEnum))) << c.name;
    }
}

// ---- The elevation object inside the host ----

class PrivilegeTest : public ShellFolderTest {
protected:
    PrivilegeTest()
    {
        // A library planted in "BinPath", a folder the user can write: never to be loaded.
        m_planted = m_temp / L"bin";
        CreateDirectoryW(m_planted.c_str(), nullptr);
        WriteText(m_planted + L"\\velta.dll", "not a library");
        SetRegString(L"BinPath", m_planted.c_str());
        // This scenario supplies the "mounted" result that the first test below expects back from
        // the engine.
        WriteText(m_temp / L"scenario.json", R"({"uac": {"hr": "S_OK", "result": "mounted"}})");
        // Set before any call, since the engine is loaded only while a call runs.
        SetEnvironmentVariableW(L"VELTA_SCENARIO", (m_temp / L"scenario.json").c_str());
        SetEnvironmentVariableW(L"VELTA_CALLLOG", (m_temp / L"calls.log").c_str());
    }
    // Environment variables belong to the whole process and would otherwise carry over into later
    // tests.
    ~PrivilegeTest() override
    {
        SetEnvironmentVariableW(L"VELTA_SCENARIO", nullptr);
        SetEnvironmentVariableW(L"VELTA_CALLLOG", nullptr);
    }
    std::string Calls() const { return testsupport::ReadFileBytes(m_temp / L"calls.log"); }

    std::wstring m_planted;
};

TEST_F(PrivilegeTest, CarriesTheCallToTheEngineBesideTheExtensionUnchanged)
{
    CComPtr<IPrivilegeCom> spPrivilege = m_dll.Create<IPrivilegeCom>(CLSID_PrivilegeCom);
    ASSERT_TRUE(spPrivilege);
    // The engine's export decides what its function names and parameters mean: any name it knows
    // reaches it, the parameters as they were given.
    CComBSTR result;
    // The tab and the line feed are there to show that control characters get through unchanged.
    EXPECT_EQ(S_OK, spPrivilege->DoUacPrivilege(CComBSTR(L"ResizeVirtualDisk"), CComBSTR(L"V:\t4096\n"), &result));
    EXPECT_STREQ(L"mounted", result);
    EXPECT_THAT(Calls(), HasSubstr(R"("DoUacPrivilege")"));
    // The log holds JSON, so those characters appear escaped. The raw literal matches a backslash
    // followed by a letter, not a real tab.
    EXPECT_THAT(Calls(), HasSubstr(R"(["ResizeVirtualDisk","V:\t4096\n",true])"));
    // Asked by full path, so an engine loaded from another folder under the same file name is not
    // mistaken for the planted one.
    EXPECT_EQ(nullptr, GetModuleHandleW((m_planted + L"\\velta.dll").c_str()));
    // The engine is freed again after the call.
    EXPECT_EQ(nullptr, GetModuleHandleW((testsupport::BinDir() + L"velta.dll").c_str()));
}

TEST_F(PrivilegeTest, UnboundedCallsNeverReachTheEngine)
{
    CComPtr<IPrivilegeCom> spPrivilege = m_dll.Create<IPrivilegeCom>(CLSID_PrivilegeCom);
    ASSERT_TRUE(spPrivilege);
    CComBSTR result;
    EXPECT_EQ(E_INVALIDARG, spPrivilege->DoUacPrivilege(nullptr, CComBSTR(L"V:"), &result));
    // One character over the limit, the shortest name that has to be refused. The parameter string
    // is tested the same way below.
    EXPECT_EQ(E_INVALIDARG, spPrivilege->DoUacPrivilege(CComBSTR(std::wstring(kMaxElevatedFuncChars + 1, L'a').c_str()),
                                                        CComBSTR(L"V:"), &result));
    EXPECT_EQ(E_INVALIDARG, spPrivilege->DoUacPrivilege(
                                CComBSTR(L"MountVirtualDisk"),
                                CComBSTR(std::wstring(kMaxElevatedParamChars + 1, L'a').c_str()), &result));
    EXPECT_FALSE(result);
    // The empty log shows that the refusal came before the engine was called, not from the engine
    // itself.
    EXPECT_THAT(Calls(), IsEmpty());
}

TEST_F(PrivilegeTest, MissingEngineBesideTheExtensionIsRefused)
{
    // A copy of the extension in a folder of its own, with no engine beside it (and the planted
    // one in "BinPath").
    const std::wstring folder = m_temp / L"ext";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring copy = folder + L"\\veltashellext.dll";
    ASSERT_TRUE(CopyFileW((testsupport::BinDir() + L"veltashellext.dll").c_str(), copy.c_str(), FALSE));
    // A different path makes Windows load a second module with its own static data, so what the
    // fixture set on m_dll does not reach this copy.
    HMODULE hCopy = LoadLibraryW(copy.c_str());
    ASSERT_TRUE(hCopy);
    ASSERT_NE(hCopy, m_dll.Module());
    {
        auto pfnGetClassObject = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
            reinterpret_cast<void*>(GetProcAddress(hCopy, "DllGetClassObject")));
        // These pointers must be gone before FreeLibrary below, because releasing them runs code
        // inside the copy. The enclosing block sees to that.
        CComPtr<IClassFactory> spFactory;
        ASSERT_EQ(S_OK, pfnGetClassObject(CLSID_PrivilegeCom, IID_IClassFactory, reinterpret_cast<void**>(&spFactory)));
        CComPtr<IPrivilegeCom> spPrivilege;
        ASSERT_EQ(S_OK, spFactory->CreateInstance(nullptr, __uuidof(IPrivilegeCom), reinterpret_cast<void**>(&spPrivilege)));
        CComBSTR result;
        // ERROR_MOD_NOT_FOUND is 126, so the expected result is 0x8007007E. Falling back to
        // "BinPath" would meet the planted text file and fail with a different code.
        EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND),
                  spPrivilege->DoUacPrivilege(CComBSTR(L"MountVirtualDisk"), CComBSTR(L"V:"), &result));
    }
    FreeLibrary(hCopy);
    // The log path is still set, so a call to the engine beside the tests' own DLL would have left
    // a line here.
    EXPECT_THAT(Calls(), IsEmpty());
}

}  // namespace
}  // namespace shellexttest
