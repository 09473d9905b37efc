// The change from a virtual disk to a plain folder on temp folders: a folder stands for the drive
// the engine stand-in mounts, another for the target, a file for the image. A complete copy
// deletes the image and rewrites the history; every way of falling short keeps both and names
// what failed.
#include "dlg/optiondlg/diskconversion.h"

#include "enginesession.h"

#include "common/filehlper.h"
#include "support/testsupport.h"
#include "zorna/zorna_hlp.h"

#include <atlbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using testsupport::TempFolder;
using testsupport::UserKeyOverride;

namespace {

const wchar_t kHistory[] = L"HistoryBindPath";
const wchar_t kUserId[] = L"10001";

// A failed attribute query of whatever cause counts as absent; the long form lets it see paths
// past MAX_PATH.
bool Exists(const std::wstring& path) { return GetFileAttributesW(MakeLongPath(path.c_str())) != INVALID_FILE_ATTRIBUTES; }

// An existing file is replaced, which is how a case below turns the 10-byte a.txt into an 11-byte
// one.
void MakeFile(const std::wstring& path, size_t nBytes)
{
    HANDLE h = CreateFileW(MakeLongPath(path.c_str()), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    // A failure here returns from this helper alone; the calling test runs on, marked as failed.
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    std::string bytes(nBytes, '\0');
    // The pattern repeats after 23 bytes, and 65536 leaves a remainder of 9 when divided by 23. A
    // 64 KB block copied twice or out of place therefore shifts the letters and shows up when the
    // files are compared.
    for (size_t i = 0; i < nBytes; ++i)
        bytes[i] = static_cast<char>('a' + i % 23);
    DWORD dwWritten = 0;
    if (nBytes)
        WriteFile(h, bytes.data(), static_cast<DWORD>(nBytes), &dwWritten, nullptr);
    CloseHandle(h);
}

// The stored value as the registry holds it, whatever its length.
std::wstring StoredHistory()
{
    CRegKey key;
    // The first query has no buffer and just yields the length, so the second can take a value of
    // whatever size. The bracketed answers on failure match no history a test expects.
    ULONG nChars = 0;
    if (key.Open(HKEY_CURRENT_USER, kVeltaRegKey, KEY_READ) != ERROR_SUCCESS ||
        key.QueryStringValue(kHistory, nullptr, &nChars) != ERROR_SUCCESS)
        return L"<missing>";
    std::wstring stored(nChars, L'\0');
    if (key.QueryStringValue(kHistory, &stored[0], &nChars) != ERROR_SUCCESS)
        return L"<unreadable>";
    // The length reported by the registry counts the terminator; cutting at the first null makes
    // the text comparable with a plain literal.
    stored.resize(wcslen(stored.c_str()));
    return stored;
}

std::string Read(const std::wstring& path) { return testsupport::ReadFileBytes(MakeLongPath(path.c_str()).GetString()); }

class DiskConversionTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // The target is just a name at this point: no folder is made for it, so the copy has to
        // create it unless a test does so first.
        m_drive = m_temp / L"drive\\";
        m_target = m_temp / L"target\\";
        m_image = m_temp / L"disk.vdi";
        CreateDirectoryW(m_drive.c_str(), nullptr);
        CreateDirectoryW((m_drive + L"docs").c_str(), nullptr);
        CreateDirectoryW((m_drive + L"docs\\empty").c_str(), nullptr);
        MakeFile(m_drive + L"a.txt", 10);
        MakeFile(m_drive + L"zero.bin", 0);
        // More than one block of the copy, and not a multiple of it.
        MakeFile(m_drive + L"docs\\big.dat", 3 * 65536 + 17);
        MakeFile(m_image, 100);
        // The account's userId is the same as kUserId, the id under which Finish writes the
        // history record.
        m_session.reset(new EngineSession(R"({"account": {"userId": "10001", "loggedIn": false}})"));
        ASSERT_EQ(S_OK, m_session->Bind());
    }

    // Count, copy and finish as the dialog does.
    CDiskConversion::Outcome Convert(DiskCopyResult& result)
    {
        // The count is the yardstick Finish later holds the copy against, so it has to be taken
        // first. Whatever m_beforeCopy changes on the drive lies between the two and must show up
        // as a difference.
        CDiskConversion::Count(m_drive.c_str(), m_count, nullptr);
        if (m_beforeCopy)
            m_beforeCopy();
        std::atomic<ULONGLONG> llCopied{0};
        CDiskConversion::Copy(m_drive.c_str(), m_target.c_str(), result, llCopied);
        // The running total meant for progress display must end at the same number of bytes as the
        // result.
        EXPECT_EQ(result.ullBytes, llCopied.load());
        return CDiskConversion::Finish(m_session->Gateway(), m_drive.c_str(), m_image.c_str(), kUserId,
                                       m_target.c_str(), m_count, result);
    }
    std::vector<std::string> EngineCalls() const { return m_session->Names("adapter"); }
    static bool Has(const std::vector<std::string>& names, const char* szName)
    {
        return std::find(names.begin(), names.end(), szName) != names.end();
    }

    // Members are destroyed in reverse order: the session goes first, then the temp folder, and
    // the registry override last.
    UserKeyOverride m_key;
    TempFolder m_temp;
    std::wstring m_drive;
    std::wstring m_target;
    std::wstring m_image;
    // Filled by Convert and kept afterwards, so a test can check the totals or call Finish again
    // with them.
    DiskCount m_count;
    std::function<void()> m_beforeCopy;
    std::unique_ptr<EngineSession> m_session;
};

TEST_F(DiskConversionTest, CompleteCopyDeletesTheImageAndRewritesTheHistory)
{
    // Records are separated by an asterisk and hold user id, path and kind: f for a folder, v for
    // a disk image. Both records of 10001 must go, the one of 20002 stays, and the new folder
    // record is appended at the end.
    SetRegString(kHistory, L"10001|D:\\Old\\|f*20002|E:\\Other\\|f*10001|C:\\img\\|v");
    DiskCopyResult result;
    EXPECT_EQ(CDiskConversion::kConverted, Convert(result));

    // The folders are docs and docs\empty; the drive's root is not counted. With a.txt, zero.bin
    // and big.dat that makes the 5 entries below, and 10 + 0 + 196,625 = 196,635 bytes.
    EXPECT_EQ(2, m_count.lFolders.load());
    EXPECT_EQ(3, m_count.lFiles.load());
    EXPECT_EQ(10u + 3 * 65536 + 17, m_count.ullBytes.load());
    EXPECT_EQ(5, result.lEntries);
    EXPECT_EQ(0, result.lFailed);
    EXPECT_EQ(Read(m_drive + L"docs\\big.dat"), Read(m_target + L"docs\\big.dat"));
    EXPECT_EQ(Read(m_drive + L"a.txt"), Read(m_target + L"a.txt"));
    EXPECT_TRUE(Exists(m_target + L"zero.bin"));
    EXPECT_TRUE(Exists(m_target + L"docs\\empty"));
    EXPECT_FALSE(Exists(m_image));
    const std::wstring expected = L"20002|E:\\Other\\|f*10001|" + m_target + L"|f";
    EXPECT_EQ(expected, std::wstring(GetRegString(kHistory, L"", FALSE)));
    const std::vector<std::string> calls = EngineCalls();
    EXPECT_TRUE(Has(calls, "UnmountVirtualDisk"));
    EXPECT_TRUE(Has(calls, "ReportAction"));
}

TEST_F(DiskConversionTest, ALongHistoryKeepsEveryRecordThroughTwoConversions)
{
    CString strOthers;
    // A record takes 42 characters with its separator, so the loop stops after 239 of them. Their
    // ids run from 20000 to 20238 and their folders differ from the target, so the conversion has
    // no reason to drop one.
    for (int i = 0; strOthers.GetLength() < 10000; ++i)
        strOthers.AppendFormat(L"%s2%04d|D:\\Remembered\\Folder number %04d\\|f", i ? L"*" : L"", i, i);
    SetRegString(kHistory, strOthers);
    DiskCopyResult result;
    ASSERT_EQ(CDiskConversion::kConverted, Convert(result));
    EXPECT_EQ(std::wstring(strOthers) + L"*10001|" + m_target + L"|f", StoredHistory())
        << "a list past 4,096 characters kept whole";

    // A second change of the same account (another image, another folder) replaces only its record.
    MakeFile(m_image, 100);
    const std::wstring strSecond = m_temp / L"second\\";
    // Finish runs without another copy: the count and the result of the first run still agree,
    // which is what it judges by. The image had to be made anew because the first run deleted it.
    EXPECT_EQ(CDiskConversion::kConverted, CDiskConversion::Finish(m_session->Gateway(), m_drive.c_str(), m_image.c_str(),
                                                                   kUserId, strSecond.c_str(), m_count, result));
    EXPECT_EQ(std::wstring(strOthers) + L"*10001|" + strSecond + L"|f", StoredHistory());
}

TEST_F(DiskConversionTest, DeepPathsAreCopiedThroughTheLongForm)
{
    std::wstring deep = m_drive;
    // Each round adds 31 characters until the path has at least 300, well past MAX_PATH. The
    // levels are made one at a time because CreateDirectoryW creates just the last folder of a
    // path.
    while (deep.size() < 300) {
        deep += L"folder-with-a-rather-long-name\\";
        ASSERT_TRUE(CreateDirectoryW(MakeLongPath(deep.c_str()), nullptr));
    }
    // 70,000 bytes take one full block of 65,536 and a partial one, so reading and writing both
    // continue on the long path.
    MakeFile(deep + L"deep.txt", 70000);
    DiskCopyResult result;
    EXPECT_EQ(CDiskConversion::kConverted, Convert(result));
    // Cutting off the drive's prefix leaves the relative path, which must reappear unchanged under
    // the target.
    const std::wstring copied = m_target + (deep + L"deep.txt").substr(m_drive.size());
    EXPECT_EQ(Read(deep + L"deep.txt"), Read(copied));
    EXPECT_FALSE(Exists(m_image));
}

// Every way the copy falls short keeps the image, the history and the files on the drive.
struct ShortCopy {
    const char* name;
    // Runs after SetUp and before Convert. It may disturb the files at once, or set m_beforeCopy
    // to do so after the count.
    std::function<void(DiskConversionTest&)> arrange;
    // Relative to the drive, with no leading backslash, since the test appends it to m_drive.
    const wchar_t* failed;  // the entry named, or null when none is
};

// The test framework finds this by argument lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const ShortCopy& c, std::ostream* os) { *os << c.name; }

class DiskConversionShortCopyTest : public DiskConversionTest, public ::testing::WithParamInterface<ShortCopy> {
protected:
    void TearDown() override
    {
        // The file is held without sharing, so the handle must be closed before the temp folder's
        // destructor removes the files. TearDown runs ahead of the members' destructors.
        if (m_hLocked != INVALID_HANDLE_VALUE)
            CloseHandle(m_hLocked);
    }

public:
    // Public because the lambdas in the case table, which are not members of the fixture, set it.
    HANDLE m_hLocked = INVALID_HANDLE_VALUE;
};

TEST_P(DiskConversionShortCopyTest, KeepsTheImageAndNamesTheFailedEntry)
{
    SetRegString(kHistory, L"20002|E:\\Other\\|f");
    GetParam().arrange(*this);

    DiskCopyResult result;
    EXPECT_EQ(CDiskConversion::kIncomplete, Convert(result));
    EXPECT_TRUE(Exists(m_image));
    EXPECT_EQ(L"20002|E:\\Other\\|f", std::wstring(GetRegString(kHistory, L"", FALSE)));
    EXPECT_TRUE(Exists(m_drive + L"a.txt"));
    // Without a named entry the copy itself may have met no error; the difference from the count
    // alone has to make it incomplete.
    if (GetParam().failed) {
        ASSERT_EQ(1u, result.vecFailed.size());
        EXPECT_EQ(m_drive + GetParam().failed, std::wstring(result.vecFailed[0]));
    }
    const std::vector<std::string> calls = EngineCalls();
    // The drive is unmounted even when the copy falls short, but the action is reported for a
    // finished conversion alone.
    EXPECT_TRUE(Has(calls, "UnmountVirtualDisk"));
    EXPECT_FALSE(Has(calls, "ReportAction"));
}

// The last two cases copy cleanly but disagree with the count. Growing a.txt to 11 bytes gives
// 196,636 bytes against 196,635 counted, and new.txt makes a sixth entry against five.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiskConversionShortCopyTest,
    ::testing::Values(
        ShortCopy{"Unreadable",
                  [](DiskConversionTest& t) {
                      // The cast holds because these lambdas are run by the parameterized test
                      // alone, whose object is of the derived fixture.
                      auto& self = static_cast<DiskConversionShortCopyTest&>(t);
                      // A share mode of 0 makes other attempts to open the file fail while this
                      // handle is open, so the copy cannot read a.txt. Its attributes can still be
                      // queried, which the later check for its existence needs.
                      self.m_hLocked = CreateFileW((t.m_drive + L"a.txt").c_str(), GENERIC_READ, 0, nullptr,
                                                   OPEN_EXISTING, 0, nullptr);
                      ASSERT_NE(INVALID_HANDLE_VALUE, self.m_hLocked);
                  },
                  L"a.txt"},
        ShortCopy{"DestinationExists",
                  [](DiskConversionTest& t) {
                      // The target and its docs folder exist beforehand too, yet a single failure
                      // is expected: existing folders are merged into, while an existing file is
                      // reported as failed.
                      CreateDirectoryW(t.m_target.c_str(), nullptr);
                      CreateDirectoryW((t.m_target + L"docs").c_str(), nullptr);
                      MakeFile(t.m_target + L"docs\\big.dat", 5);
                  },
                  L"docs\\big.dat"},
        ShortCopy{"GrewAfterTheCount",
                  [](DiskConversionTest& t) { t.m_beforeCopy = [&t] { MakeFile(t.m_drive + L"a.txt", 11); }; },
                  nullptr},
        ShortCopy{"AddedAfterTheCount",
                  [](DiskConversionTest& t) { t.m_beforeCopy = [&t] { MakeFile(t.m_drive + L"new.txt", 1); }; },
                  nullptr}),
    [](const ::testing::TestParamInfo<ShortCopy>& info) { return std::string(info.param.name); });

TEST_F(DiskConversionTest, AnEmptyStoppedOrMissingDriveIsNeverVerified)
{
    // Stands for a copy that handled no entries.
    DiskCopyResult nothing;
    DiskCount missing;
    CDiskConversion::Count((m_temp / L"no-such-drive\\").c_str(), missing, nullptr);
    // bDone says that the count has ended, bComplete that it went through the whole drive; a drive
    // that cannot be listed sets just the first.
    EXPECT_TRUE(missing.bDone);
    EXPECT_FALSE(missing.bComplete);

    DiskCount stopped;
    // Set before the count starts, so the walk is cut short although the drive has files.
    std::atomic<bool> bStop{true};
    CDiskConversion::Count(m_drive.c_str(), stopped, &bStop);
    EXPECT_TRUE(stopped.bDone);
    EXPECT_FALSE(stopped.bComplete);
    EXPECT_FALSE(CDiskConversion::IsVerified(stopped, nothing));

    CreateDirectoryW((m_temp / L"empty\\").c_str(), nullptr);
    DiskCount empty;
    CDiskConversion::Count((m_temp / L"empty\\").c_str(), empty, nullptr);
    EXPECT_TRUE(empty.bComplete);
    // Here the count is complete and zero entries copied would match zero counted. Equal totals
    // are not enough: an empty drive must not lead to the image being deleted.
    EXPECT_FALSE(CDiskConversion::IsVerified(empty, nothing));

    // Finishing with a count that never completed leaves the image.
    EXPECT_EQ(CDiskConversion::kIncomplete,
              CDiskConversion::Finish(m_session->Gateway(), m_drive.c_str(), m_image.c_str(), kUserId,
                                      m_target.c_str(), stopped, nothing));
    EXPECT_TRUE(Exists(m_image));
}

TEST_F(DiskConversionTest, ABrokenHistoryRecordKeepsTheImage)
{
    // The second record has two fields where three are needed. The copy itself is complete, so
    // this shows that the history has to be parsed before the image is deleted, and that a refusal
    // writes nothing back.
    SetRegString(kHistory, L"20002|E:\\Other\\|f*broken|record");
    DiskCopyResult result;
    EXPECT_EQ(CDiskConversion::kBadHistory, Convert(result));
    EXPECT_TRUE(Exists(m_image));
    EXPECT_EQ(L"20002|E:\\Other\\|f*broken|record", std::wstring(GetRegString(kHistory, L"", FALSE)));
}

TEST(DiskConversionTarget, OnlyAFolderOffTheMountedDriveIsAccepted)
{
    struct Case {
        const wchar_t* folder;
        CDiskConversion::TargetCheck expected;
    };
    // The drive is compared without regard to letter case, and just as the path's root: a folder
    // named V on D: is accepted.
    const Case cases[] = {
        {L"", CDiskConversion::kTargetEmpty},
        {L"D:\\", CDiskConversion::kTargetDriveRoot},
        {L"V:\\Files", CDiskConversion::kTargetOnSource},
        {L"v:\\files\\sub", CDiskConversion::kTargetOnSource},
        {L"D:\\Tessaly", CDiskConversion::kTargetOk},
        {L"D:\\V\\Files", CDiskConversion::kTargetOk},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CDiskConversion::CheckTarget(c.folder, L"V:\\")) << testing::PrintToString(std::wstring(c.folder));
}

// A folder that leads into the mounted drive by another name: the copy would read what it writes.
TEST(DiskConversionTarget, AFolderReachingTheDriveByAnotherNameIsRefused)
{
    TempFolder temp;
    const std::wstring strDrive = temp / L"MountedDrive\\";  // stands for the drive's root
    ::CreateDirectoryW(strDrive.c_str(), nullptr);
    ::CreateDirectoryW((strDrive + L"Documents").c_str(), nullptr);
    ::CreateDirectoryW((temp / L"plain").c_str(), nullptr);
    // Two ways in are made: one link to the drive's root and one to a folder inside it, whose
    // resolved path equals the root only in its first part.
    const testsupport::FolderLink link(temp / L"intodrive", strDrive);
    const testsupport::FolderLink inner(temp / L"intodocuments", strDrive + L"Documents");
    ASSERT_TRUE(link.Made()) << link.Kind();
    ASSERT_TRUE(inner.Made()) << inner.Kind();
    // The folder must exist before its short name can be asked for. Where the volume keeps no
    // short names the call returns the long one, and that row then checks an ordinary subfolder.
    wchar_t szShort[MAX_PATH] = {};
    ASSERT_NE(0u, ::GetShortPathNameW(strDrive.c_str(), szShort, MAX_PATH));

    // For the rows with folders not made yet, the answer has to come from the part of the path
    // that exists, with the rest appended. A relative path is refused as unresolved, not accepted.
    const struct {
        std::wstring strFolder;
        CDiskConversion::TargetCheck expected;
    } rows[] = {
        {temp / L"intodrive", CDiskConversion::kTargetOnSource},
        {temp / L"intodrive\\Documents", CDiskConversion::kTargetOnSource},
        {temp / L"intodocuments", CDiskConversion::kTargetOnSource},
        {temp / L"intodrive\\not made yet\\Tessaly", CDiskConversion::kTargetOnSource},
        {std::wstring(szShort) + L"Documents", CDiskConversion::kTargetOnSource},
        {temp / L"plain", CDiskConversion::kTargetOk},
        {temp / L"plain\\not made yet", CDiskConversion::kTargetOk},
        {L"relative\\folder", CDiskConversion::kTargetUnresolved},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.expected, CDiskConversion::CheckTarget(row.strFolder.c_str(), strDrive.c_str()))
            << testsupport::Utf8(row.strFolder) << " (" << link.Kind() << ")";
}

TEST(DiskConversionHistory, KeepsOtherRecordsAndAppendsTheNewFolder)
{
    const wchar_t kTarget[] = L"D:\\Tessaly\\";
    struct Case {
        const wchar_t* before;
        const wchar_t* after;  // null: refused
    };
    // The two refused histories have a record of two fields and one of four; a single bad record
    // rejects the whole list, even beside a well-formed one.
    const Case cases[] = {
        {L"", L"10001|D:\\Tessaly\\|f"},
        // The user's folder record (id in other letter case) and disk record go, another user's stays.
        {L"10001|C:\\Old\\|F*20002|E:\\Other\\|f*10001|C:\\x.img|v",
         L"20002|E:\\Other\\|f*10001|D:\\Tessaly\\|f"},
        // Another user's folder record of the same folder goes; another user's disk record stays.
        {L"20002|d:\\tessaly\\|f*20002|D:\\Tessaly\\|v", L"20002|D:\\Tessaly\\|v*10001|D:\\Tessaly\\|f"},
        {L"20002|E:\\Other\\|f*broken|record", nullptr},
        {L"20002|E:\\Other\\|f|extra", nullptr},
    };
    for (const Case& c : cases) {
        // The preset text shows that a refusal leaves the output as it was, so a caller cannot
        // pick up a half-built list.
        CString strOut = L"unchanged";
        const HRESULT hr = CDiskConversion::RewriteHistory(c.before, L"10001", kTarget, strOut);
        EXPECT_EQ(c.after ? S_OK : E_FAIL, hr) << testing::PrintToString(std::wstring(c.before));
        EXPECT_EQ(std::wstring(c.after ? c.after : L"unchanged"), std::wstring(strOut))
            << testing::PrintToString(std::wstring(c.before));
    }
}

}  // namespace
