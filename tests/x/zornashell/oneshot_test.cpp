/*
 * Runs the switches that the program carries out once, and the functions behind them, against
 * registry values, folders and processes made for the test. Each test writes the settings that the
 * function reads, calls it, and compares what it left behind: registry values, a shortcut file,
 * log lines, neighbour entries or a request on the pipe. PrepareSendTo has to run before a test
 * that expects a shortcut to be made. Some tests expect values to be missing without deleting them
 * first, so they rely on the fixture starting with empty keys. Process-wide settings that a test
 * replaces are put back at its end.
 */
#include "oneshotswitch.h"

#include "appcoretest.h"
#include "pipetestserver.h"
#include "startup.h"
#include "zorna/zorna_hlp.h"
#include "zornashell_hlp.h"

#include <shlobj.h>
#include <shlwapi.h>

using appcoretest::AppCoreTest;
using appcoretest::FakeInstance;
using appcoretest::RegHasValue;
using appcoretest::RegNumber;
using appcoretest::RegPutNumber;
using appcoretest::RegPutText;
using appcoretest::RegText;
using appcoretest::Utf8;

namespace {

const wchar_t kVelta[] = L"Software\\Velta";
const wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// Bar returns UTF-8 text, so the path is converted once here for use in the expected strings.
const std::string kMyComputerEntry = Utf8(kMyComputerEntryPath);

// Sets an environment variable for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(const wchar_t* szName, const std::wstring& strValue) : m_strName(szName)
    {
        SetEnvironmentVariableW(szName, strValue.c_str());
    }
    // A null value removes the variable. An earlier value of the same name is not brought back, so
    // this suits only variables that are not set outside the test.
    ~ScopedVariable() { SetEnvironmentVariableW(m_strName.c_str(), nullptr); }

private:
    // A copy, so that the destructor does not depend on the caller's pointer.
    std::wstring m_strName;
};

class OneShotTest : public AppCoreTest {
protected:
    // A bar entry: its text, its number, or "<missing>".
    std::string Place(const wchar_t* szName)
    {
        if (!RegHasValue(kPlacesBarKey, szName))
            return "<missing>";
        // The value is known to exist here, and 0xFFFFFFFF is taken to mean that it is not a
        // number, so it is read as text. A stored number of 0xFFFFFFFF could therefore not be
        // shown, but the tests use only 0 to 18.
        DWORD dwNumber = RegNumber(kPlacesBarKey, szName);
        return dwNumber != 0xFFFFFFFF ? std::to_string(dwNumber) : RegText(kPlacesBarKey, szName);
    }
    // Joins seven fields, each closed by "|": the five places, the entry that was pushed out and
    // saved, and the index of the program's own entry. "8|0|5|17|D:\Sync|18|4|" means that the
    // program holds place4 and has saved the number 18 that stood there.
    std::string Bar()
    {
        std::string text;
        for (const wchar_t* szName : {L"place0", L"place1", L"place2", L"place3", L"place4", L"VeltaReplaceValue",
                                      L"VeltaValueIndex"})
            text += Place(szName) + "|";
        return text;
    }
    void PrepareSendTo()
    {
        CreateDirectoryW((m_temp / L"bin").c_str(), nullptr);
        CreateDirectoryW((m_temp / L"SendTo").c_str(), nullptr);
        // The two bytes are enough because the program is not started in these tests; the file
        // only has to exist for CreateSendToShortcut.
        appcoretest::WriteTextFile(m_temp / L"bin\\velta.exe", "MZ");
        RegPutText(kVelta, L"BinPath", (m_temp / L"bin").c_str());
        RegPutText(kShellFolders, L"SendTo", (m_temp / L"SendTo").c_str());
    }
};

TEST_F(OneShotTest, PlacesBarCases)
{
    // The type decides which field counts: text for REG_SZ, number for the others. The field not
    // used is null or 0.
    struct Entry {
        const wchar_t* name;
        DWORD type;
        const wchar_t* text;
        DWORD number;
    };
    // The expected text has the form that Bar returns. With three entries the folder goes to the
    // free place3 and nothing is saved, which gives index 3. With a full bar it takes place4 and
    // the old entry moves to VeltaReplaceValue. With DiskType 0 and a full or absent bar, the My
    // Computer entry is expected in place of the folder.
    struct Case {
        const char* title;
        std::vector<Entry> before;
        DWORD diskType;
        std::string after;
    } cases[] = {
        {"no key", {}, 0, "8|0|5|17|" + kMyComputerEntry + "|18|4|"},
        {"three entries", {{L"place0", REG_DWORD, nullptr, 8}, {L"place1", REG_DWORD, nullptr, 0},
                           {L"place2", REG_DWORD, nullptr, 5}},
         0, "8|0|5|D:\\Sync|<missing>|<missing>|3|"},
        {"five entries, virtual disk", {{L"place0", REG_DWORD, nullptr, 8}, {L"place1", REG_DWORD, nullptr, 0},
                                        {L"place2", REG_DWORD, nullptr, 5}, {L"place3", REG_DWORD, nullptr, 17},
                                        {L"place4", REG_SZ, L"C:\\Mine", 0}},
         1, "8|0|5|17|D:\\Sync|C:\\Mine|4|"},
        {"five entries, disk type not set", {{L"place0", REG_DWORD, nullptr, 8}, {L"place1", REG_DWORD, nullptr, 0},
                                             {L"place2", REG_DWORD, nullptr, 5}, {L"place3", REG_DWORD, nullptr, 17},
                                             {L"place4", REG_DWORD, nullptr, 18}},
         0, "8|0|5|17|" + kMyComputerEntry + "|18|4|"},
        {"five entries, plain folder", {{L"place0", REG_DWORD, nullptr, 8}, {L"place1", REG_DWORD, nullptr, 0},
                                        {L"place2", REG_DWORD, nullptr, 5}, {L"place3", REG_DWORD, nullptr, 17},
                                        {L"place4", REG_DWORD, nullptr, 18}},
         2, "8|0|5|17|D:\\Sync|18|4|"},
    };
    for (const Case& c : cases) {
        // The saved entry and its index live in the same key as the places. If they stayed,
        // SetPlacesBar would find the previous case's own entry instead of a fresh bar.
        SHDeleteKeyW(HKEY_CURRENT_USER, kPlacesBarKey);
        RegDeleteKeyW(HKEY_CURRENT_USER, kPlacesBarKey);
        RegPutText(kVelta, L"SyncRoot", L"D:\\Sync");
        RegPutNumber(kVelta, L"DiskType", c.diskType);
        for (const Entry& e : c.before) {
            if (e.type == REG_SZ)
                RegPutText(kPlacesBarKey, e.name, e.text);
            else
                RegPutNumber(kPlacesBarKey, e.name, e.number);
        }
        EXPECT_EQ(S_OK, SetPlacesBar()) << c.title;
        EXPECT_EQ(c.after, Bar()) << c.title;
        // Only this case starts with a text in place4, "C:\Mine". Bar shows the content but not
        // the registry type, so the type is queried separately; the null data pointer asks for
        // nothing else.
        if (c.diskType == 1) {
            CRegKey key;
            DWORD dwType = 0;
            key.Open(HKEY_CURRENT_USER, kPlacesBarKey, KEY_READ);
            RegQueryValueExW(key, L"VeltaReplaceValue", nullptr, &dwType, nullptr, nullptr);
            EXPECT_EQ(static_cast<DWORD>(REG_SZ), dwType) << "the saved entry keeps its type";
        }

        // A second change of the folder rewrites the program's own entry and keeps what it saved.
        RegPutText(kVelta, L"SyncRoot", L"E:\\New");
        EXPECT_EQ(S_OK, SetPlacesBar()) << c.title;
        // The expected text is the first result with the folder exchanged:
        // "8|0|5|17|D:\Sync|18|4|" becomes "8|0|5|17|E:\New|18|4|". The 18 has to survive, since a
        // second run that saved the program's own entry would lose the user's. Where the My
        // Computer entry is expected, "D:\Sync" does not occur and the text stays the same.
        std::string again = c.after;
        for (const char* old : {"D:\\Sync"}) {
            size_t at = again.find(old);
            if (at != std::string::npos)
                again.replace(at, strlen(old), "E:\\New");
        }
        EXPECT_EQ(again, Bar()) << c.title << " (second run)";
    }
}

TEST_F(OneShotTest, PlacesBarWithoutSyncFolderChangesNothing)
{
    // With no "SyncRoot" the result is S_FALSE, which is still a success code, so the exact value
    // is compared. The key must not gain any default entries either.
    EXPECT_EQ(S_FALSE, SetPlacesBar());
    EXPECT_EQ("<missing>|<missing>|<missing>|<missing>|<missing>|<missing>|<missing>|", Bar());
}

// Reads the target and arguments of a shortcut file through the shell's own link object. On
// failure it returns an empty text and leaves pstrArgs unchanged, so the comparison in the calling
// test fails.
std::wstring LinkTarget(const std::wstring& strLink, std::wstring* pstrArgs)
{
    CoInitialize(nullptr);
    std::wstring strTarget;
    {
        // The inner block releases both interface pointers before CoUninitialize; releasing them
        // afterwards would call into COM after it was shut down.
        CComPtr<IShellLinkW> spLink;
        CComPtr<IPersistFile> spFile;
        wchar_t szPath[MAX_PATH] = {};
        wchar_t szArgs[MAX_PATH] = {};
        // The steps depend on each other and stop at the first failure: the link object, its file
        // interface, loading the file, then reading from it.
        if (SUCCEEDED(spLink.CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER)) &&
            SUCCEEDED(spLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&spFile))) &&
            SUCCEEDED(spFile->Load(strLink.c_str(), STGM_READ)) &&
            SUCCEEDED(spLink->GetPath(szPath, MAX_PATH, nullptr, 0)) &&
            SUCCEEDED(spLink->GetArguments(szArgs, MAX_PATH))) {
            strTarget = szPath;
            *pstrArgs = szArgs;
        }
    }
    CoUninitialize();
    return strTarget;
}

TEST_F(OneShotTest, SendToShortcutPointsAtTheProgramWithTheSwitch)
{
    PrepareSendTo();
    EXPECT_EQ(S_OK, CreateSendToShortcut(L"Tessaly"));
    std::wstring strArgs;
    EXPECT_EQ(Utf8(m_temp / L"bin\\velta.exe"), Utf8(LinkTarget(m_temp / L"SendTo\\Tessaly.lnk", &strArgs)));
    EXPECT_EQ("-SendTo", Utf8(strArgs));

    // An existing shortcut of that name is overwritten.
    CreateDirectoryW((m_temp / L"bin2").c_str(), nullptr);
    // The first velta.exe still exists, so only the new path in the link proves that the shortcut
    // was rewritten.
    appcoretest::WriteTextFile(m_temp / L"bin2\\velta.exe", "MZ");
    RegPutText(kVelta, L"BinPath", (m_temp / L"bin2").c_str());
    EXPECT_EQ(S_OK, CreateSendToShortcut(L"Tessaly"));
    EXPECT_EQ(Utf8(m_temp / L"bin2\\velta.exe"), Utf8(LinkTarget(m_temp / L"SendTo\\Tessaly.lnk", &strArgs)));
}

TEST_F(OneShotTest, SendToShortcutFailures)
{
    // PrepareSendTo has not run yet, so the check for the program file fails first.
    EXPECT_EQ(E_FAIL, CreateSendToShortcut(L"Tessaly"));  // no velta.exe in "BinPath"
    EXPECT_TRUE(m_log.Contains("ERROR_CHECK_BOOLEX:pathVeltaExe.FileExists()"));

    // No "SendTo" folder value (the shell itself may recreate the key, but not that value).
    PrepareSendTo();
    SHDeleteKeyW(HKEY_CURRENT_USER, kShellFolders);
    RegDeleteKeyW(HKEY_CURRENT_USER, kShellFolders);
    RegPutText(kShellFolders, L"Other", L"x");
    // "BinPath" is valid by now, so this failure can only come from the folder lookup, as the log
    // text confirms.
    EXPECT_EQ(E_FAIL, CreateSendToShortcut(L"Tessaly"));
    EXPECT_TRUE(m_log.Contains("ERROR_CHECK_BOOLEX:lResult == ERROR_SUCCESSMSG: Query Register SendTo Failed!"));
    EXPECT_FALSE(ATLPath::FileExists((m_temp / L"SendTo\\Tessaly.lnk").c_str()));
}

TEST_F(OneShotTest, CleanLastStoresTheProtectedTokenAndTheClearFlag)
{
    // The token and the key are protected separately and stored joined: "tok" and "KEY" give
    // "tokKEY". The word is matched without regard to case, so "cLeAr" sets NeedClearDb, while
    // "NoClear" sets NeedClearOptVer. The flag is expected in the refused case too; only the token
    // stays empty there.
    struct Case {
        CString token, key;
        const wchar_t* word;
        std::string storedToken;
        const wchar_t* flag;
    } cases[] = {
        {ProtectCleanLastValue(L"tok"), ProtectCleanLastValue(L"KEY"), L"cLeAr", "tokKEY", L"NeedClearDb"},
        {ProtectCleanLastValue(L"tok"), ProtectCleanLastValue(L"KEY"), L"NoClear", "tokKEY", L"NeedClearOptVer"},
        // In the clear: refused, nothing stored.
        {L"tok", L"KEY", L"Clear", "", L"NeedClearDb"},
    };
    for (const Case& c : cases) {
        // Wipes the token and flags of the previous case. The first and third cases expect the
        // same flag, so a leftover would hide a missing write.
        SHDeleteKeyW(HKEY_CURRENT_USER, kVelta);
        CCommandLineOption cmd;
        cmd.Parse((L"-CleanLast " + std::wstring(c.token) + L" " + std::wstring(c.key) + L" " + c.word).c_str());
        _CleanLast(cmd);
        EXPECT_EQ(c.storedToken, Utf8(GetRegToken().GetString())) << Utf8(c.word);
        EXPECT_EQ(1u, RegNumber(kVelta, c.flag)) << Utf8(c.word);
        // GetRegToken gives the readable token, while the text stored under this value name must
        // not contain it.
        EXPECT_EQ(std::string::npos, RegText(kVelta, L"{6b0dbd95-7956-71a8-1ca8-83693aa28aca}").find("tok"));
    }
    // Comes from the third case, whose values were not protected.
    EXPECT_TRUE(m_log.Contains("*ASSERT*: UnprotectCleanLastValue(token and key)"));
    EXPECT_EQ(std::string::npos, Utf8(ProtectCleanLastValue(L"tok").GetString()).find("tok"));

    SHDeleteKeyW(HKEY_CURRENT_USER, kVelta);
    CCommandLineOption cmd;
    // Two parameters instead of three: the call has to stop before it writes either flag, which
    // the freshly deleted key makes visible.
    cmd.Parse(L"-CleanLast a b");
    _CleanLast(cmd);
    EXPECT_TRUE(m_log.Contains("*ASSERT*: vecCmdParams.size() == 3"));
    EXPECT_FALSE(RegHasValue(kVelta, L"NeedClearDb"));
    EXPECT_FALSE(RegHasValue(kVelta, L"NeedClearOptVer"));
}

TEST_F(OneShotTest, ChangeDirHandsTheFolderToTheExtensionAndSetsShortcutAndBar)
{
    PrepareSendTo();
    // Names the file to which the test extension writes its calls. It has to be set before the
    // switch runs.
    ScopedVariable log(L"TESSALY_SHELLEXT_LOG", m_temp / L"shellext.log");
    std::wstring strFolder = m_temp / L"NewSync";
    CreateDirectoryW(strFolder.c_str(), nullptr);
    CCommandLineOption cmd;
    // The quotes keep the folder one argument even if the temporary path contains spaces.
    cmd.Parse((L"-ChangeDir \"" + strFolder + L"\"").c_str());
    // Unlike most switches tested below, this one lets the program start go on.
    EXPECT_EQ(kOneShotGoOn, _DoOneShotSwitch(cmd));

    // The whole file is compared, so exactly one call with exactly this folder is expected.
    EXPECT_EQ("SetBindData " + Utf8(strFolder) + "\n", testsupport::ReadFileBytes(m_temp / L"shellext.log"));
    std::wstring strArgs;
    EXPECT_EQ(Utf8(m_temp / L"bin\\velta.exe"), Utf8(LinkTarget(m_temp / L"SendTo\\Tessaly.lnk", &strArgs)));
    // The test extension writes "SyncRoot" like the real one; the bar gets the My Computer entry.
    EXPECT_EQ("8|0|5|17|" + kMyComputerEntry + "|18|4|", Bar());
}

TEST_F(OneShotTest, TheFirstSwitchPresentIsCarriedOut)
{
    ScopedVariable callLog(L"VELTA_CALLLOG", m_temp / L"calls.log");
    // StartupSettings returns a shared object, so a copy is kept and written back after the cases.
    CStartupSettings saved = StartupSettings();
    // A name that no running process has, so that the "-exit" case finds no instance to end.
    StartupSettings().strImageName = testsupport::UniqueName(L"velta_none").c_str();
    rpctest::CScriptedPipeServer server(m_strPipeName, rpctest::ReplyWith(S_OK), 2);
    // The result tells whether a switch was carried out and whether the start goes on. "-ckud"
    // ends it alone but not together with -ShowRegPage, and switches are matched without regard to
    // case, as -SENDTO shows. In "-advtips -exit" only the first of the two leaves a trace.
    struct Case {
        const wchar_t* cmdLine;
        OneShotResult result;
        const wchar_t* recorded;  // a neighbour's record, or null
    } cases[] = {
        {L"-silent", kOneShotNone, nullptr},
        {L"-SendTo", kOneShotNone, nullptr},  // no items: not the switch
        {L"-ChangeDir", kOneShotNone, nullptr},
        {L"-SendTo a \"b c\" -silent", kOneShotEnd, L"CSendToDlg::Run -SendTo a b c -silent"},
        {L"-SENDTO x -ShowRegPage", kOneShotEnd, L"CSendToDlg::Run -SENDTO x -ShowRegPage"},
        {L"-ckud -ShowRegPage", kOneShotGoOn, nullptr},
        {L"-ckud", kOneShotEnd, nullptr},
        {L"-advtips -exit", kOneShotEnd, L"_ShowAdvTips"},
        {L"-openmain", kOneShotEnd, nullptr},
        {L"-exit", kOneShotEnd, nullptr},
        {L"-ShowGuide", kOneShotEnd, nullptr},
        {L"-PopupDisk X", kOneShotEnd, nullptr},
    };
    for (const Case& c : cases) {
        // Each case has to see its own entries only, since the log would otherwise grow from case
        // to case.
        neighbours::Clear();
        CCommandLineOption cmd;
        cmd.Parse(c.cmdLine);
        EXPECT_EQ(c.result, _DoOneShotSwitch(cmd)) << Utf8(c.cmdLine);
        std::vector<std::wstring> entries = neighbours::Entries();
        if (c.recorded) {
            // Stops the test if the count is wrong, because entries[0] is read next.
            ASSERT_EQ(1u, entries.size()) << Utf8(c.cmdLine);
            EXPECT_EQ(Utf8(c.recorded), Utf8(entries[0]));
        } else {
            EXPECT_TRUE(entries.empty()) << Utf8(c.cmdLine);
        }
    }
    StartupSettings() = saved;

    // Checked after the loop, as the key is not cleared between the cases.
    EXPECT_EQ(1u, RegNumber(kVelta, L"ShowRegPageFlag"));
    // "-ShowGuide" reached the running instance; "-openmain" did not ask anything (no instance mutex).
    std::vector<rpctest::ReceivedRequest> requests = server.Requests();
    // One request for all twelve command lines together, so none but "-ShowGuide" may use the
    // pipe.
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(L"/synccenter/DoCmdLineOption", requests[0].methodPath);
    // "-PopupDisk X" reached the engine library with the drive letter.
    std::string calls = testsupport::ReadFileBytes(m_temp / L"calls.log");
    EXPECT_NE(std::string::npos, calls.find("PopupDisk")) << calls;
    EXPECT_NE(std::string::npos, calls.find("\"X\"")) << calls;
}

TEST_F(OneShotTest, ExitEndsTheOtherInstanceOnly)
{
    CStartupSettings saved = StartupSettings();
    // The image name decides which process "-exit" addresses; a unique one keeps processes outside
    // this test out of reach.
    StartupSettings().strImageName = (testsupport::UniqueName(L"velta_exit") + L".exe").c_str();
    std::wstring strName(StartupSettings().strImageName.GetString());
    // Its name ends with the wanted name, so a comparison by ending or by part of the name would
    // close it too.
    FakeInstance other(m_temp, L"not_" + strName, FakeInstance::kObey);
    FakeInstance instance(m_temp, strName, FakeInstance::kObey);
    ASSERT_TRUE(instance.Started());
    CCommandLineOption cmd;
    cmd.Parse(L"-exit");
    EXPECT_EQ(kOneShotEnd, _DoOneShotSwitch(cmd));
    EXPECT_EQ(FakeInstance::kObeyExitCode, instance.EndedWith());  // asked, and it closed itself
    EXPECT_TRUE(other.Running());
    StartupSettings() = saved;
}

// The replacement below is a plain function and cannot carry state of its own, so it records the
// opened paths here.
std::vector<std::wstring> g_opened;

// Reports that no Explorer window shows the folder, so that OpenFamilialFolder has to open one
// through the shell call.
HRESULT NoFolderWindow(LPCITEMIDLIST, HWND* phWnd)
{
    *phWnd = nullptr;
    return S_FALSE;
}

HINSTANCE WINAPI RecordShellExecute(HWND, LPCWSTR, LPCWSTR szFile, LPCWSTR, LPCWSTR, INT)
{
    g_opened.push_back(szFile);
    // ShellExecute signals success with a value above 32, so 42 passes as opened.
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

TEST_F(OneShotTest, FamilyFolderOfTheSyncFolderOpensInExplorer)
{
    g_opened.clear();
    // Starts from the system's functions and replaces only two, so the others keep working as
    // usual.
    ExplorerShell shell = ExplorerShell::System();
    shell.pfnFindFolderWindow = NoFolderWindow;
    shell.pfnShellExecute = RecordShellExecute;
    // Hands over the address of a local object, so it has to be withdrawn with null before the
    // test returns.
    SetExplorerShell(&shell);
    RegPutText(kVelta, L"SyncRoot", m_temp.Path().c_str());
    EXPECT_EQ(E_FAIL, OpenFamilialFolder(FALSE));  // not there yet
    EXPECT_TRUE(
        m_log.Contains("ERROR_CHECK_BOOLEX:pathFamilialFolder.FileExists() && pathFamilialFolder.IsDirectory()"));
    std::wstring strFolder = m_temp / L"Tessaly家族速達";
    CreateDirectoryW(strFolder.c_str(), nullptr);
    EXPECT_EQ(S_OK, OpenFamilialFolder(FALSE));
    // One entry also shows that the failed first call opened nothing. The assertion protects the
    // access to g_opened[0].
    ASSERT_EQ(1u, g_opened.size());
    EXPECT_EQ(Utf8(strFolder), Utf8(g_opened[0]));
    // The folder now exists, so this failure comes from the missing user name and not from the
    // path.
    EXPECT_EQ(E_FAIL, OpenFamilialFolder(TRUE));  // no sharebox user
    EXPECT_TRUE(m_log.Contains("ERROR_CHECK_BOOLEX:!IsStrEmpty(strShareBoxUserName)"));
    SetExplorerShell(nullptr);
}

}  // namespace
