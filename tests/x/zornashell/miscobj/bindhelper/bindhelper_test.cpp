// The proposal of a first sync folder: which drive wins, what never counts, and the numbering
// over folders that exist already. Drives are the test's own; the folders the numbering looks at
// are real ones in a temp folder that stands in for the chosen drive's root.
#include "miscobj/bindhelper/bindhelper.h"

#include "logtestsupport.h"
#include "support/testsupport.h"
#include "zorna/zorna_hlp.h"

#include <gtest/gtest.h>
#include <shlwapi.h>

#include <string>
#include <vector>

using testsupport::TempFolder;
using testsupport::UserKeyOverride;

namespace {

constexpr ULONGLONG kMiB = 1024ULL * 1024;
constexpr ULONGLONG kGiB = 1024 * kMiB;
constexpr ULONGLONG kUnreadable = ~0ULL;  // the free space cannot be read

struct FakeDrive {
    wchar_t letter;
    UINT type;
    ULONGLONG freeBytes;
};

std::string U(const CString& text) { return logtest::Utf8(text); }

// The drives of a case. "X:\<name>" is a folder when <name> is a folder in the root folder.
class FakeSurvey : public IDriveSurvey {
public:
    FakeSurvey(std::vector<FakeDrive> drives, std::wstring rootFolder)
        : m_drives(std::move(drives)), m_rootFolder(std::move(rootFolder))
    {
    }

    DWORD LogicalDrives() override
    {
        DWORD dwMask = 0;
        for (const FakeDrive& drive : m_drives)
            dwMask |= 1UL << (drive.letter - L'A');
        return dwMask;
    }
    UINT DriveType(LPCWSTR szRoot) override
    {
        const FakeDrive* pDrive = Find(szRoot);
        return pDrive ? pDrive->type : DRIVE_NO_ROOT_DIR;
    }
    BOOL FreeBytesToCaller(LPCWSTR szRoot, ULONGLONG* pullFree) override
    {
        m_freeAsked.push_back(U(szRoot));
        const FakeDrive* pDrive = Find(szRoot);
        if (!pDrive || pDrive->freeBytes == kUnreadable)
            return FALSE;
        *pullFree = pDrive->freeBytes;
        return TRUE;
    }
    BOOL IsDirectory(LPCWSTR szPath) override
    {
        const std::wstring path(szPath);
        if (m_rootFolder.empty() || path.size() < 3 || path.compare(1, 2, L":\\") != 0)
            return FALSE;
        return PathIsDirectoryW((m_rootFolder + path.substr(3)).c_str()) != FALSE;
    }

    std::vector<std::string> m_freeAsked;  // the roots whose free space was read

private:
    const FakeDrive* Find(LPCWSTR szRoot) const
    {
        for (const FakeDrive& drive : m_drives) {
            if (szRoot[0] == drive.letter && wcscmp(szRoot + 1, L":\\") == 0)
                return &drive;
        }
        return nullptr;
    }

    std::vector<FakeDrive> m_drives;
    std::wstring m_rootFolder;  // with its trailing backslash; empty: no folder exists
};

class BindHelperTest : public ::testing::Test {
protected:
    ~BindHelperTest() override { SetDriveSurvey(nullptr); }

    // GetBindPath with the drives; strPath starts as "<unchanged>".
    HRESULT Propose(FakeSurvey& survey, CString& strPath)
    {
        SetDriveSurvey(&survey);
        strPath = L"<unchanged>";
        return CBindHelper::Instance().GetBindPath(strPath, L"10001", FALSE);
    }

    UserKeyOverride m_userKey;
    logtest::CapturedLog m_log;
    TempFolder m_temp;
};

TEST_F(BindHelperTest, TheFixedDriveWithMostWholeGibibytesIsProposed)
{
    struct Case {
        const char* name;
        std::vector<FakeDrive> drives;
        const char* proposal;
    };
    const Case cases[] = {
        {"a tie in whole GiB keeps the earlier letter",
         {{L'E', DRIVE_FIXED, 5 * kGiB}, {L'F', DRIVE_FIXED, 5 * kGiB + 900 * kMiB}}, "E:\\Tessaly"},
        {"a strictly greater drive wins", {{L'C', DRIVE_FIXED, 2 * kGiB}, {L'D', DRIVE_FIXED, 3 * kGiB}},
         "D:\\Tessaly"},
        {"512 MiB counts as 1 GiB", {{L'C', DRIVE_FIXED, 512 * kMiB}}, "C:\\Tessaly"},
        {"one free byte counts as 1 GiB and beats nothing",
         {{L'C', DRIVE_FIXED, kUnreadable}, {L'D', DRIVE_FIXED, 0}, {L'E', DRIVE_FIXED, 1}}, "E:\\Tessaly"},
        {"below 2 GiB is 1 GiB: the earlier drive keeps it",
         {{L'C', DRIVE_FIXED, kGiB}, {L'D', DRIVE_FIXED, 2 * kGiB - 1}}, "C:\\Tessaly"},
        {"Y and Z are never looked at",
         {{L'D', DRIVE_FIXED, kGiB}, {L'Y', DRIVE_FIXED, 900 * kGiB}, {L'Z', DRIVE_FIXED, 900 * kGiB}},
         "D:\\Tessaly"},
        {"X is the last letter looked at", {{L'D', DRIVE_FIXED, kGiB}, {L'X', DRIVE_FIXED, 2 * kGiB}},
         "X:\\Tessaly"},
        {"removable, network, optical and RAM drives never count",
         {{L'A', DRIVE_REMOVABLE, 900 * kGiB},
          {L'C', DRIVE_FIXED, kGiB},
          {L'G', DRIVE_REMOTE, 900 * kGiB},
          {L'H', DRIVE_CDROM, 900 * kGiB},
          {L'I', DRIVE_RAMDISK, 900 * kGiB}},
         "C:\\Tessaly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSurvey survey(c.drives, L"");
        CString strPath;
        EXPECT_EQ(S_OK, Propose(survey, strPath));
        EXPECT_EQ(c.proposal, U(strPath));
    }
}

TEST_F(BindHelperTest, NoFixedDriveWithFreeSpaceLeavesThePathUnchanged)
{
    const std::vector<std::vector<FakeDrive>> cases = {
        {},
        {{L'Y', DRIVE_FIXED, 900 * kGiB}, {L'Z', DRIVE_FIXED, 900 * kGiB}},
        {{L'D', DRIVE_REMOVABLE, 900 * kGiB}, {L'E', DRIVE_REMOTE, 900 * kGiB}, {L'F', DRIVE_CDROM, 900 * kGiB}},
        {{L'C', DRIVE_FIXED, 0}, {L'D', DRIVE_FIXED, kUnreadable}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        FakeSurvey survey(cases[i], L"");
        CString strPath;
        EXPECT_EQ(E_FAIL, Propose(survey, strPath));
        EXPECT_EQ("<unchanged>", U(strPath));
    }
}

// Only fixed drives are asked for their free space.
TEST_F(BindHelperTest, FreeSpaceIsReadForFixedDrivesOnly)
{
    FakeSurvey survey({{L'A', DRIVE_REMOVABLE, kGiB}, {L'C', DRIVE_FIXED, kGiB}, {L'E', DRIVE_REMOTE, kGiB},
                       {L'F', DRIVE_FIXED, kGiB}, {L'Z', DRIVE_FIXED, kGiB}},
                      L"");
    CString strPath;
    EXPECT_EQ(S_OK, Propose(survey, strPath));
    EXPECT_EQ(std::vector<std::string>({"C:\\", "F:\\"}), survey.m_freeAsked);
}

TEST_F(BindHelperTest, ExistingFoldersOfTheNameAreNumberedAFileIsNot)
{
    auto folder = [this](const wchar_t* name) { ASSERT_TRUE(CreateDirectoryW((m_temp / name).c_str(), nullptr)); };
    auto file = [this](const wchar_t* name) {
        HANDLE h = CreateFileW((m_temp / name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        CloseHandle(h);
    };
    FakeSurvey survey({{L'E', DRIVE_FIXED, 5 * kGiB}}, m_temp.Path());
    CString strPath;

    file(L"Tessaly");
    EXPECT_EQ(S_OK, Propose(survey, strPath));
    EXPECT_EQ("E:\\Tessaly", U(strPath));

    DeleteFileW((m_temp / L"Tessaly").c_str());
    folder(L"Tessaly");
    folder(L"Tessaly1");
    file(L"Tessaly2");
    folder(L"Tessaly3");
    EXPECT_EQ(S_OK, Propose(survey, strPath));
    EXPECT_EQ("E:\\Tessaly2", U(strPath));
}

// A sync folder set already is only logged; the proposal is made all the same.
TEST_F(BindHelperTest, ASyncFolderSetAlreadyIsLoggedAndTheProposalMade)
{
    FakeSurvey survey({{L'D', DRIVE_FIXED, kGiB}}, L"");
    CString strPath;
    const std::string kAssert = "*ASSERT*: IsStrEmpty(strSyncPath)";

    EXPECT_EQ(S_OK, Propose(survey, strPath));
    EXPECT_FALSE(m_log.Contains(kAssert));

    ASSERT_EQ(S_OK, SetRegString(L"SyncRoot", L"D:\\Tessaly"));
    EXPECT_EQ(S_OK, Propose(survey, strPath));
    EXPECT_EQ("D:\\Tessaly", U(strPath));
    EXPECT_TRUE(m_log.Contains(kAssert));
}

// The system's own answers: the prefix's C: is a fixed drive with free space, so some drive from
// A: to X: is proposed (which one depends on the machine).
TEST_F(BindHelperTest, TheSystemsDrivesGiveAProposal)
{
    CBindHelper& helper = CBindHelper::Instance();
    EXPECT_TRUE(helper.GetDriveKind(L'C'));
    EXPECT_LT(0u, helper.GetDiskFreeSpace(L"C:\\"));
    CString strPath;
    ASSERT_EQ(S_OK, helper.GetBindPath(strPath, nullptr, FALSE));
    EXPECT_TRUE(strPath.GetLength() >= 10 && strPath[0] >= L'A' && strPath[0] <= L'X'
                && strPath.Mid(1, 9) == L":\\Tessaly")
        << U(strPath);
}

}  // namespace
