/*
 * Checks how the shell sets itself up: choosing the configuration folder, creating it with
 * restricted access, starting the log, registering the autorun command and reading the family
 * account values. _InitConfig ties the first steps together, taking the folder from -d and leaving
 * its results in the registry and in the CConfig and CLogFile singletons. Because those singletons
 * are shared, the tests that read them first write their own folder and ini file.
 */
#include "configsetup.h"

#include "appcoretest.h"
#include "encrypt/c64/C64Codec.h"
#include "zorna/config.h"
#include "zorna/zorna_hlp.h"
#include "zornashell_hlp.h"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <vector>

using appcoretest::AppCoreTest;
using appcoretest::RegPutText;
using appcoretest::RegText;
using appcoretest::Utf8;

namespace {

const wchar_t kVelta[] = L"Software\\Velta";
const wchar_t kRun[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class ConfigSetupTest : public AppCoreTest {
protected:
    // Gives a path under the fixture's temporary folder and creates nothing there.
    std::wstring Folder(const wchar_t* szName) { return m_temp / szName; }
};

TEST_F(ConfigSetupTest, TheFolderComesFromDOrTheSettings)
{
    RegPutText(kVelta, L"ConfigPath", L"R:\\Registered\\");
    wchar_t szCurrent[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, szCurrent);
    std::wstring strRelative = std::wstring(szCurrent) + (szCurrent[wcslen(szCurrent) - 1] == L'\\' ? L"" : L"\\") +
                               L"cfg\\sub";
    struct Case {
        const wchar_t* cmdLine;
        std::string folder;
    } cases[] = {
        {L"-silent", "R:\\Registered\\"},
        {L"-d D:\\Cfg", "D:\\Cfg"},
        {L"-D \"D:\\My Cfg\" -silent", "D:\\My Cfg"},
        {L"-silent -d", "R:\\Registered\\"},        // no value: logged, the default rule
        {L"-d \"\"", "R:\\Registered\\"},
        {L"-d -silent", "R:\\Registered\\"},        // another switch is not a folder
        {L"-d cfg\\sub", Utf8(strRelative)},        // made absolute
    };
    for (const auto& c : cases) {
        CCommandLineOption cmd;
        cmd.Parse(c.cmdLine);
        EXPECT_EQ(c.folder, Utf8(ChooseConfigFolder(cmd).GetString())) << Utf8(c.cmdLine);
    }
    EXPECT_TRUE(m_log.Contains("*ASSERT*: i + 1 < m_nArgNum"));
}

TEST_F(ConfigSetupTest, InitConfigSetsUpFolderRegistryLogAndSettings)
{
    std::wstring strFolder = Folder(L"a\\b\\Cfg");
    ASSERT_EQ(S_OK, CreateSecuredDirectory(strFolder.c_str()));
    // The ini file has to be in place before _InitConfig runs, since the level 7 and the absent
    // dump folder checked below come from it.
    appcoretest::WriteTextFile(strFolder + L"\\velta.ini", "[Velta]\r\nCrashReport=0\r\nLogLevel=7\r\n");
    CCommandLineOption cmd;
    cmd.Parse((L"-d \"" + strFolder + L"\"").c_str());

    EXPECT_EQ(Utf8(strFolder), Utf8(_InitConfig(cmd).GetString()));

    EXPECT_EQ(Utf8(strFolder), RegText(kVelta, L"ConfigPath"));
    std::wstring strBin = testsupport::BinDir();
    // BinDir ends in a separator, which is cut off here because the registry value is stored
    // without it.
    EXPECT_EQ(Utf8(strBin.substr(0, strBin.size() - 1)), RegText(kVelta, L"BinPath"));
    EXPECT_EQ(Utf8(strFolder + L"\\velta.ini"), Utf8(CConfig::Instance().GetIniPath().GetString()));
    EXPECT_EQ(7, CLogFile::Instance().GetLevel());
    LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"after set-up");
    // The test's clock says 16 July 2012.
    EXPECT_NE(std::string::npos,
              testsupport::ReadFileBytes(strFolder + L"\\log\\velta_2012_07_16.log").find("after set-up"));
    EXPECT_FALSE(ATLPath::FileExists((strFolder + L"\\dump").c_str()));  // "CrashReport" = 0
}

TEST_F(ConfigSetupTest, LogLevelAndRetentionComeFromTheIniFile)
{
    // A missing LogLevel gives 10. One that is present is read by its leading digits, so abc gives
    // 0 and 12abc gives 12.
    struct Case {
        const char* ini;
        int level;
    } cases[] = {{"", 10}, {"[Velta]\r\nLogLevel=abc\r\n", 0}, {"[Velta]\r\nLogLevel=12abc\r\n", 12}};
    for (const auto& c : cases) {
        std::wstring strFolder = Folder(L"log_case");
        CreateDirectoryW(strFolder.c_str(), nullptr);
        appcoretest::WriteTextFile(strFolder + L"\\velta.ini", c.ini);
        InitLog(strFolder.c_str());
        EXPECT_EQ(c.level, CLogFile::Instance().GetLevel()) << c.ini;
        EXPECT_TRUE(ATLPath::IsDirectory((strFolder + L"\\log").c_str()));
    }
}

// The SIDs the folder's DACL grants, as SDDL strings, and whether it is protected.
std::vector<std::string> GrantedSids(const std::wstring& strPath, bool* pbProtected)
{
    std::vector<std::string> sids;
    PACL pDacl = nullptr;
    PSECURITY_DESCRIPTOR pSd = nullptr;
    if (GetNamedSecurityInfoW(strPath.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &pDacl,
                              nullptr, &pSd) != ERROR_SUCCESS)
        return sids;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD dwRevision = 0;
    GetSecurityDescriptorControl(pSd, &control, &dwRevision);
    *pbProtected = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; pDacl && i < pDacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* pAce = nullptr;
        // Deny entries grant nothing, and object entries put other fields where SidStart is read,
        // so only plain allow entries go on.
        if (!GetAce(pDacl, i, reinterpret_cast<void**>(&pAce)) || pAce->Header.AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        LPWSTR szSid = nullptr;
        // The SID lies inside the entry itself, beginning at SidStart. Its string form is
        // allocated by this call and has to be released with LocalFree.
        ConvertSidToStringSidW(&pAce->SidStart, &szSid);
        sids.push_back(Utf8(szSid));
        LocalFree(szSid);
    }
    // pDacl points into this block, so it can be freed only after the loop.
    LocalFree(pSd);
    return sids;
}

TEST_F(ConfigSetupTest, CreatedFoldersAdmitTheUserTheSystemAndAdministratorsOnly)
{
    CString strSddl = GetSecuredDirectorySddl();
    ASSERT_FALSE(strSddl.IsEmpty());
    EXPECT_EQ(std::string::npos, Utf8(strSddl.GetString()).find(";AU)"));
    EXPECT_EQ(0, strSddl.Find(L"D:P("));  // nothing inherited from a parent others may write to

    std::wstring strFolder = Folder(L"x\\y\\z");
    EXPECT_EQ(S_OK, CreateSecuredDirectory(strFolder.c_str()));
    EXPECT_TRUE(ATLPath::IsDirectory(strFolder.c_str()));
    // "D:P(A;OICI;GA;;;<user>)...": the user's SID is the first entry's.
    int nStart = strSddl.Find(L";;;") + 3;
    // For D:P(A;OICI;GA;;;S-1-5-21-7) nStart is 16, just after the three semicolons, and the first
    // closing bracket is at 26, so the 10 characters of the SID are taken.
    std::string strUser = Utf8(strSddl.Mid(nStart, strSddl.Find(L')') - nStart).GetString());
    // SY and BA are the SDDL short forms of S-1-5-18, the local system, and S-1-5-32-544, the
    // Administrators group, which the loop below accepts beside the user.
    EXPECT_NE(-1, strSddl.Find(L"(A;OICI;GA;;;SY)(A;OICI;GA;;;BA)"));
    bool bProtected = false;
    std::vector<std::string> sids = GrantedSids(strFolder, &bProtected);
    // Where the file system keeps security descriptors, nobody else is granted anything.
    for (const std::string& sid : sids)
        EXPECT_TRUE(sid == strUser || sid == "S-1-5-18" || sid == "S-1-5-32-544") << sid;
    // An empty list is accepted, but as soon as there is one entry the user's own must be among
    // them.
    if (!sids.empty()) {
        EXPECT_NE(sids.end(), std::find(sids.begin(), sids.end(), strUser));
    }

    EXPECT_EQ(S_OK, CreateSecuredDirectory(strFolder.c_str()));  // an existing folder is fine
    EXPECT_EQ(S_OK, CreateSecuredDirectory(L"C:\\"));            // a root is not touched

    appcoretest::WriteTextFile(Folder(L"file"), "x");
    // A file stands where the parent folder should be, so the path cannot be made.
    EXPECT_EQ(E_FAIL, CreateSecuredDirectory(Folder(L"file\\sub").c_str()));
    EXPECT_TRUE(appcoretest::LogHas(m_log, "ERROR_CHECK_BOOLEX:path.IsDirectory()"));
}

TEST_F(ConfigSetupTest, AutoRunIsWrittenUnlessTheSameCommandIsThere)
{
    // Has to come before the first RegPutText on kRun, which brings the key into being; SetAutoRun
    // fails without the key and does not create it.
    EXPECT_EQ(E_FAIL, SetAutoRun());  // no Run key in this test's registry
    EXPECT_TRUE(m_log.Contains(
        "ERROR_CHECK_BOOLEX:lResult == ERROR_SUCCESSMSG: Open Register "
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run Failed!"));

    wchar_t szExe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szExe, MAX_PATH);
    std::wstring strCommand = L"\"" + std::wstring(szExe) + L"\" -AutoRun";
    RegPutText(kRun, L"other", L"x");
    EXPECT_EQ(S_OK, SetAutoRun());
    EXPECT_EQ(Utf8(strCommand), RegText(kRun, L"velta"));

    CString strUpper(strCommand.c_str());
    strUpper.MakeUpper();
    RegPutText(kRun, L"velta", strUpper);
    EXPECT_EQ(S_OK, SetAutoRun());
    EXPECT_EQ(Utf8(strUpper.GetString()), RegText(kRun, L"velta"));  // equal but for case: untouched

    RegPutText(kRun, L"velta", L"\"C:\\Old\\velta.exe\" -AutoRun");
    EXPECT_EQ(S_OK, SetAutoRun());
    EXPECT_EQ(Utf8(strCommand), RegText(kRun, L"velta"));
}

// The one test that writes velta.ini beside the test program (where the family values live).
TEST_F(ConfigSetupTest, FamilyAccountValues)
{
    std::wstring strIni = testsupport::BinDir() + L"velta.ini";
    // Removes what an aborted earlier run may have left, so that the empty results below stand for
    // a missing file.
    DeleteFileW(strIni.c_str());
    EXPECT_EQ("", Utf8(GetFamilialUserName().GetString()));
    EXPECT_EQ("", Utf8(GetFamilialUserPsw().GetString()));
    EXPECT_FALSE(HasFamilialAffectionAccount());

    // The password goes through the ANSI code page (932 here) before it is encoded.
    const std::wstring strPassword = L"パス1word";
    // The length of -1 makes cb count the terminator. In code page 932 the text takes 2 + 2 + 1 +
    // 4 = 9 bytes, so cb is 10 and ansi holds 9.
    int cb = WideCharToMultiByte(CP_ACP, 0, strPassword.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<size_t>(cb - 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, strPassword.c_str(), -1, &ansi[0], cb, nullptr, nullptr);
    std::vector<BYTE> encoded;
    C64Codec::Encode(reinterpret_cast<const BYTE*>(ansi.data()), ansi.size(), encoded);
    std::string strEncoded(encoded.begin(), encoded.end());

    // What the code page makes of the password (the test locale's 932 keeps it whole).
    std::wstring strExpected(ansi.size(), L'\0');
    // One byte gives at most one wide character, so ansi.size() is room enough. The returned count
    // then trims the text, from 9 to 7 characters in code page 932.
    strExpected.resize(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                                               &strExpected[0], static_cast<int>(ansi.size()))));

    appcoretest::WriteTextFile(strIni, "[FamilialAffection]\r\nUserName=family\r\nUserPsw=" + strEncoded + "\r\n");
    EXPECT_EQ("family", Utf8(GetFamilialUserName().GetString()));
    EXPECT_EQ(Utf8(strExpected), Utf8(GetFamilialUserPsw().GetString()));
    EXPECT_FALSE(HasFamilialAffectionAccount());  // no sharebox user

    appcoretest::WriteTextFile(strIni, "[FamilialAffection]\r\nUserName=family\r\nUserPsw=" + strEncoded +
                                           "\r\nShareboxUser=box\r\n");
    EXPECT_EQ("box", Utf8(GetFamilialShareboxUser().GetString()));
    EXPECT_TRUE(HasFamilialAffectionAccount());
    DeleteFileW(strIni.c_str());
    // The tail of the password is plain ASCII, so it would show in a log line even if the code
    // page had changed the rest.
    EXPECT_FALSE(appcoretest::LogHas(m_log, "word"));
}

}  // namespace
