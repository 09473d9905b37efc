// The drive survey and choice over drives of the test's own, the write test on real folders, and
// new image paths (with hostile account names) in temp folders standing in for drive roots.
#include "dlg/account/driverinfohelper.h"

#include "fakedrives.h"
#include "loglines.h"
#include "support/testsupport.h"

#include <shlwapi.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

std::string U(const CString& text) { return logtest::Utf8(text); }

// Joins the letters in list order, so one string comparison checks both which drives are listed
// and their order. The expected index counts into the same string: in "CDE" index 2 is E.
std::string Letters(const std::vector<DriveInfo>& drives)
{
    std::string letters;
    for (const DriveInfo& info : drives)
        letters += static_cast<char>(info.chDrive);
    return letters;
}

// Sizes are given as doubles so that fractions of a GB can be tested. The fake turns them into
// bytes, and a drive with 0.9 GB free then counts as one with 0 whole GB.
FakeDrive Ntfs(double freeGB, double totalGB) { return FakeDrive{DRIVE_FIXED, L"NTFS", freeGB, totalGB}; }
FakeDrive Fat32(double freeGB, double totalGB) { return FakeDrive{DRIVE_FIXED, L"FAT32", freeGB, totalGB}; }

class DriverInfoTest : public ::testing::Test {
protected:
    // Constructing the fake registers it as the drive system, and destroying it takes it back. It
    // must therefore exist before a helper surveys the drives; as a base-class member it also
    // outlives the helper of ImagePathTest.
    FakeDriveSystem m_system;
    logtest::CapturedLog m_log;
};

// The proposal: the NTFS drive (other than the system's) with the most free space, sized from its
// total; else another drive sized from its free space; the system drive only as the last resort.
TEST_F(DriverInfoTest, TheProposedDriveAndImageSize)
{
    // An index of -1 with size 1 and ntfs FALSE means that nothing was chosen. Worked rows: D with
    // 7 of 8 GB free is sized from the total, 8 down to 5. FAT32 D with 12 GB free is held to 4.
    // On a tie at 10 GB free D wins over E, and its total of 12 gives 10.
    const struct {
        const char* name;
        std::map<WCHAR, FakeDrive> drives;
        const char* listed;
        int selected;
        UINT sizeGB;
        BOOL ntfs;
    } cases[] = {
        {"only the system drive", {{L'C', Ntfs(30, 100)}}, "C", 0, 20, TRUE},
        {"a second NTFS drive, sized from its total", {{L'C', Ntfs(30, 100)}, {L'D', Ntfs(7, 8)}}, "CD", 1, 5, TRUE},
        {"a FAT32 drive, sized from its free space", {{L'C', Ntfs(30, 100)}, {L'D', Fat32(12, 32)}}, "CD", 1, 4,
         FALSE},
        {"a full FAT32 drive: the system drive, by the FAT32 rule",
         {{L'C', Ntfs(30, 100)}, {L'D', Fat32(0.5, 32)}}, "CD", 0, 4, FALSE},
        {"equal free space: the earlier letter", {{L'C', Ntfs(50, 100)}, {L'D', Ntfs(10, 12)}, {L'E', Ntfs(10, 40)}},
         "CDE", 1, 10, TRUE},
        {"more free space wins over the letter", {{L'C', Ntfs(50, 100)}, {L'D', Ntfs(3, 3)}, {L'E', Ntfs(9, 40)}},
         "CDE", 2, 20, TRUE},
        {"NTFS beats more free space on FAT32", {{L'C', Ntfs(50, 100)}, {L'D', Fat32(90, 100)}, {L'E', Ntfs(2, 3)}},
         "CDE", 2, 3, TRUE},
        {"an NTFS drive without a whole GB free decides nothing", {{L'C', Ntfs(50, 100)}, {L'D', Ntfs(0.9, 3)}},
         "CD", -1, 1, FALSE},
        {"no drive at all", {}, "", -1, 1, FALSE},
        {"small NTFS totals stay as they are", {{L'C', Ntfs(1, 200)}, {L'E', Ntfs(1.5, 3.9)}}, "CE", 1, 3, TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_system.drives = c.drives;
        CDriverInfoHelper helper;
        int index = -1;
        UINT size = 0;
        BOOL ntfs = FALSE;
        // TRUE makes the call survey the drives itself, so this helper needs no Refresh first. The
        // out values start as -1, 0 and FALSE, and the rows without a choice expect size 1, so the
        // call writes the size there too.
        helper.GetAutoSelectiveDriver(&index, &size, &ntfs, TRUE);
        EXPECT_EQ(c.listed, Letters(helper.GetDrives()));
        EXPECT_EQ(c.selected, index);
        EXPECT_EQ(c.sizeGB, size);
        EXPECT_EQ(c.ntfs, ntfs);
        // Refresh keeps the same choice.
        CDriverInfoHelper refreshed;
        refreshed.Refresh();
        EXPECT_EQ(c.selected, refreshed.GetSelectedDrive());
        EXPECT_EQ(c.sizeGB, refreshed.GetImageSize());
    }
}

TEST_F(DriverInfoTest, OnlyReadableWritableFixedNtfsOrFat32DrivesAreListed)
{
    // Each record differs from a listable drive in one property, so a letter missing from the
    // result points to one rule.
    FakeDrive removable = Ntfs(10, 10);
    removable.type = DRIVE_REMOVABLE;
    FakeDrive unreadable = Ntfs(10, 10);
    unreadable.readable = false;
    FakeDrive exfat = Ntfs(10, 10);
    exfat.fileSystem = L"exFAT";
    FakeDrive readOnly = Ntfs(10, 10);
    readOnly.writable = false;
    // 1.99 GB free and 2.5 GB in total must come out as 1 and 2: sizes are cut to whole GB, not
    // rounded.
    FakeDrive unlabelled = Fat32(1.99, 2.5);
    unlabelled.label = L"";
    FakeDrive noSpace = Ntfs(10, 10);
    noSpace.spaceReadable = false;
    m_system.drives = {{L'C', Ntfs(30, 100)}, {L'D', removable}, {L'E', unreadable}, {L'F', exfat},
                       {L'G', readOnly},      {L'H', unlabelled}, {L'I', noSpace},   {L'Y', Ntfs(500, 500)}};
    // Sets the bit of Z, 1 << 25, without a record behind it, so its type comes back as
    // DRIVE_NO_ROOT_DIR. Y does have a record, a large NTFS drive that would win the choice if it
    // were surveyed.
    m_system.extraMask = 1u << (L'Z' - L'A');
    CDriverInfoHelper helper;
    helper.Refresh();
    ASSERT_EQ("CHI", Letters(helper.GetDrives()));
    const DriveInfo& h = helper.GetDrives()[1];
    EXPECT_EQ("ローカル ディスク", U(h.strVolumeName)) << "no label: the shell's type name";
    EXPECT_EQ(1u, h.nFreeGB);
    EXPECT_EQ(2u, h.nTotalGB);
    EXPECT_EQ(0u, helper.GetDrives()[2].nFreeGB) << "space unreadable: 0, still listed";
    // The six reads are C, E, F, G, H and I. D is dropped by its type before its volume is read.
    EXPECT_EQ(6, m_system.volumeQueries) << "Y, Z and the removable drive are never read";
    std::vector<std::string> lines = LogLines(m_log);
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("W ERROR_CHECK_BOOL:bRet", lines[0]);
    EXPECT_EQ(0u, lines[1].find("W ERROR_CHECK_BOOLEX:")) << lines[1];
    EXPECT_NE(std::string::npos, lines[1].find("NTFS"));
    EXPECT_NE(std::string::npos, lines[1].find("FAT32"));
}

TEST_F(DriverInfoTest, WithoutCollectingTheChoiceIsMadeAgainOverTheListedDrives)
{
    m_system.drives = {{L'C', Ntfs(30, 100)}, {L'D', Ntfs(7, 8)}};
    CDriverInfoHelper helper;
    helper.Refresh();
    // The change is made in the helper's own list while the fake still says NTFS. A new survey
    // would undo it, so the FAT32 result below proves that the listed record was used.
    helper.GetDrives()[1].strFileSystem = L"FAT32";
    // E would win a new survey with its 90 GB free. With FALSE it must not appear, and the altered
    // D is sized by the FAT32 rule: 7 GB free, held to 4.
    m_system.drives[L'E'] = Ntfs(90, 90);
    int index = -1;
    UINT size = 0;
    BOOL ntfs = FALSE;
    helper.GetAutoSelectiveDriver(&index, &size, &ntfs, FALSE);
    EXPECT_EQ("CD", Letters(helper.GetDrives())) << "nothing appended";
    EXPECT_EQ(1, index);
    EXPECT_EQ(4u, size);
    EXPECT_FALSE(ntfs);
}

TEST(DriverInfoRules, ImageSizeRule)
{
    // For NTFS, values below 5 stay, larger ones go down to a multiple of 5 (9 to 5, 14 to 10, 19
    // to 15), and 20 is the ceiling. For FAT32 the ceiling is 4. Zero becomes 1 in both, so an
    // image size is at least 1 GB.
    const struct {
        BOOL ntfs;
        UINT in, out;
    } cases[] = {{TRUE, 0, 1},   {TRUE, 1, 1},     {TRUE, 4, 4},     {TRUE, 5, 5},    {TRUE, 9, 5},
                 {TRUE, 14, 10}, {TRUE, 19, 15},   {TRUE, 20, 20},   {TRUE, 500, 20}, {FALSE, 0, 1},
                 {FALSE, 3, 3},  {FALSE, 4, 4},    {FALSE, 12, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(c.out, CDriverInfoHelper::LimitImageSize(c.ntfs, c.in)) << c.ntfs << " " << c.in;
}

TEST(DriverInfoRules, WriteTestProbesTheFirstFreeName)
{
    testsupport::TempFolder temp;
    logtest::CapturedLog log;
    // test1.ttt is taken (by a folder, which no probe could be created over).
    ASSERT_TRUE(CreateDirectoryW((temp / L"test1.ttt").c_str(), nullptr));
    // TempFolder's path ends in a backslash. Taking it off checks that the write test puts in the
    // separator itself; otherwise the probe would land beside the folder.
    std::wstring folder = temp.Path();
    folder.pop_back();  // without its backslash
    EXPECT_TRUE(CDriverInfoHelper::TestWriteAccess(folder.c_str()));
    EXPECT_TRUE(PathIsDirectoryW((temp / L"test1.ttt").c_str()));
    EXPECT_FALSE(PathFileExistsW((temp / L"test2.ttt").c_str())) << "the probe is deleted";

    // A missing folder just fails the test, while an empty string is a caller's mistake and also
    // logs the assertion. The log must hold that one line.
    EXPECT_FALSE(CDriverInfoHelper::TestWriteAccess((temp / L"missing").c_str()));
    EXPECT_FALSE(CDriverInfoHelper::TestWriteAccess(L""));
    EXPECT_EQ(std::vector<std::string>({"*ASSERT*: !strDir.IsEmpty()"}), log.Texts());
}

class ImagePathTest : public DriverInfoTest {
protected:
    void SetUp() override
    {
        m_system.drives = {{L'C', Ntfs(30, 100)}, {L'D', Ntfs(7, 8)}};
        m_system.roots[L'D'] = m_drive.Path();
        m_helper.Refresh();
        ASSERT_EQ(1, m_helper.GetSelectedDrive());
    }
    std::wstring Folder() const { return m_drive.Path() + L".Tessaly"; }

    testsupport::TempFolder m_drive;
    CDriverInfoHelper m_helper;
};

TEST_F(ImagePathTest, ANewNameInTheHiddenFolderBesideItsMarker)
{
    CString first, second;
    ASSERT_EQ(S_OK, m_helper.GetDriverPath(&first, L"demo@example.com", L"10001"));
    ASSERT_EQ(S_OK, m_helper.GetDriverPath(&second, L"demo@example.com", L"10001"));
    // The fields are account, user id, a fresh GUID and the Windows user, which the fake reports
    // as tanaka. The GUID is what makes two images of one account differ.
    const std::wregex shape(LR"(\{demo@example\.com\}\{10001\}\{[0-9A-F-]{36}\}\{tanaka\}\.vdi)");
    EXPECT_TRUE(std::regex_match(std::wstring(PathFindFileNameW(first)), shape)) << U(first);
    EXPECT_EQ(U(Folder().c_str()) + "\\", U(first.Left(first.ReverseFind(L'\\') + 1)));
    EXPECT_NE(U(first), U(second));

    // Masking with both attributes checks two things at once: the folder is hidden, and it is not
    // marked as a system folder.
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN),
              GetFileAttributesW(Folder().c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    const std::wstring marker = Folder() + L"\\【重要】Tessalyの仮想ドライブイメージファイルです、削除しないでください.txt";
    EXPECT_EQ("", testsupport::ReadFileBytes(marker)) << "created, empty";
    EXPECT_TRUE(PathFileExistsW(marker.c_str()));
    std::vector<std::string> lines = LogLines(m_log);
    EXPECT_EQ(std::vector<std::string>({"I GetDriverPath::" + U(Folder().c_str())}), lines) << "the folder is made once";
}

// Whatever the account name, the user id or the Windows user hold, the image stays a file of the
// folder and keeps the name's four fields.
TEST_F(ImagePathTest, HostileNamesCannotLeaveTheFolderOrBreakTheFields)
{
    // Separators, wildcards, quotes, control characters and the braces that delimit the fields
    // each become one underscore, so "1\r\n" gives "1__". Device names such as CON and a bare ".."
    // get an underscore in front instead.
    const struct {
        const wchar_t* account;
        const wchar_t* userId;
        const wchar_t* windowsUser;
        const char* fields;  // the name without its GUID
    } cases[] = {
        {L"..\\x", L"1", L"u", "{.._x}{1}{u}.vdi"},
        {L"a/b", L"1", L"u", "{a_b}{1}{u}.vdi"},
        {L"CON", L"1", L"u", "{_CON}{1}{u}.vdi"},
        {L"..", L"..\\..", L"a:b", "{_..}{.._..}{a_b}.vdi"},
        {L"x}{y", L"1\r\n", L"lpt1", "{x__y}{1__}{_lpt1}.vdi"},
        {L"c:\\Windows\\x", L"*?", L"\"<>|", "{c__Windows_x}{__}{____}.vdi"},
    };
    for (const auto& c : cases) {
        m_system.userName = c.windowsUser;
        CString path;
        ASSERT_EQ(S_OK, m_helper.GetDriverPath(&path, c.account, c.userId));
        const std::wstring name = PathFindFileNameW(path);
        // Cutting off the last component and its backslash must leave exactly the folder. A
        // separator surviving in a field would leave a longer path here.
        EXPECT_EQ(U(Folder().c_str()), U(path.Left(path.GetLength() - static_cast<int>(name.size()) - 1))) << U(path);
        const std::wregex guid(LR"(\{[0-9A-F-]{36}\})");
        EXPECT_EQ(c.fields, logtest::Utf8(std::regex_replace(name, guid, L"").c_str()));
    }
}

TEST_F(DriverInfoTest, NoImagePathWithoutASelectedDrive)
{
    // Without a Refresh the helper has no selected drive. The failure must leave the caller's
    // string as it was.
    CDriverInfoHelper helper;
    CString path = L"untouched";
    EXPECT_EQ(E_UNEXPECTED, helper.GetDriverPath(&path, L"a", L"1"));
    EXPECT_EQ("untouched", U(path));
}

}  // namespace
