// The deletion of cached files: oldest first, the three-day / 100 MiB / 500-file rule, only real
// deletions counted, and the progress dialog's worker ended before its modal run returns.
#include "dlg/cleanup/cachefiles.h"
#include "dlg/cleanup/deletingfiledlg.h"

#include "maintenancetest.h"
#include "support/testsupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using maintenancetest::Exists;
using maintenancetest::HoursAgo;
using maintenancetest::MakeFile;
using maintenancetest::ModalDriver;
using testing::ElementsAre;

constexpr int kOld = 4 * 24;  // hours: older than three days
constexpr int kYoung = 24;

class CacheDeletionTest : public testing::Test {
protected:
    void SetUp() override
    {
        maintenancetest::Host().Reset();
        m_strCache = m_temp / L"cache\\";
        ::CreateDirectoryW(m_strCache.c_str(), nullptr);
        maintenancetest::Host().strCachePath = m_strCache.c_str();
    }

    // A file in the cache and its entry in the list.
    void Add(const wchar_t* szName, int nHoursAgo, ULONGLONG ullSize = 1)
    {
        MakeFile(m_strCache + szName);
        CacheFileInfo info;
        info.name = szName;
        info.created = HoursAgo(nHoursAgo);
        info.size = ullSize;
        m_list.push_back(info);
    }

    std::vector<std::string> Left() const
    {
        std::vector<std::string> names;
        for (const CacheFileInfo& info : m_list)
            if (Exists(m_strCache + info.name.GetString()))
                names.push_back(maintenancetest::Utf8(info.name.GetString()));
        return names;
    }

    testsupport::TempFolder m_temp;
    std::wstring m_strCache;
    CacheFileList m_list;
};

TEST_F(CacheDeletionTest, OldFilesGoWhateverTheRemainingAmounts)
{
    Add(L"c", kOld + 1);
    Add(L"a", kOld + 3);
    Add(L"b", kOld + 2);
    CCacheDeletion deletion;
    std::vector<std::wstring> order;
    deletion.SetDeleteProc([&](LPCWSTR szPath) {
        order.push_back(szPath);
        return ::DeleteFileW(szPath);
    });
    deletion.Run(m_list, m_strCache.c_str(), 0, 0, nullptr);
    EXPECT_EQ(3, deletion.GetDone());
    EXPECT_EQ(3, deletion.GetDeleted());
    EXPECT_EQ((std::vector<std::wstring>{m_strCache + L"a", m_strCache + L"b", m_strCache + L"c"}), order);
    EXPECT_TRUE(Left().empty());
}

TEST_F(CacheDeletionTest, YoungFilesGoOnlyWhileTheCacheIsLarge)
{
    struct Row {
        LONGLONG llSize;
        LONGLONG llCount;
        std::vector<std::string> left;
    };
    // The list: one old file and two young ones (1 MiB each), oldest first.
    const Row rows[] = {
        {104857600, 500, {"young1", "young2"}},  // small from the start: nothing young goes
        {104857600 + 1, 500, {"young2"}},        // above 100 MiB until young1 went
        {104857600, 503, {}},                    // above 500 files for both
        {104857600, 501, {"young1", "young2"}},  // 500 files once the old file went
    };
    for (const Row& row : rows) {
        m_list.clear();
        Add(L"young2", kYoung - 1, 1048576);
        Add(L"old", kOld, 0);
        Add(L"young1", kYoung, 1048576);
        CCacheDeletion deletion;
        deletion.Run(m_list, m_strCache.c_str(), row.llSize, row.llCount, nullptr);
        EXPECT_EQ(row.left, Left()) << row.llSize << " / " << row.llCount;
    }
}

TEST_F(CacheDeletionTest, FailedDeletionsAreNotCountedAndNamesNeverLeaveTheFolder)
{
    Add(L"locked", kOld + 2, 1);
    Add(L"free", kOld + 1, 1);
    CacheFileInfo escape;
    escape.name = L"..\\outside";
    escape.created = HoursAgo(kOld + 3);
    m_list.push_back(escape);
    MakeFile(m_temp / L"outside");
    HANDLE hLocked = ::CreateFileW((m_strCache + L"locked").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hLocked);

    CCacheDeletion deletion;
    deletion.Run(m_list, m_strCache.c_str(), 0, 0, nullptr);
    ::CloseHandle(hLocked);
    EXPECT_EQ(3, deletion.GetDone());
    EXPECT_EQ(1, deletion.GetDeleted());
    // The name with a folder part was passed over: the file outside the cache is still there.
    EXPECT_THAT(Left(), ElementsAre("..\\outside", "locked"));
}

TEST_F(CacheDeletionTest, DialogReportsOnlyRealDeletions)
{
    Add(L"one", kOld);
    Add(L"two", kOld);
    ::SetFileAttributesW((m_strCache + L"two").c_str(), FILE_ATTRIBUTE_READONLY);
    CDeletintFileDlg dlg;
    dlg.SetData(&m_list, m_strCache.c_str(), 2, 2);
    EXPECT_EQ(IDOK, dlg.DoModal(nullptr));
    ::SetFileAttributesW((m_strCache + L"two").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_THAT(maintenancetest::Host().Calls(),
                ElementsAre(L"MessageBox ファイルを削除しました。削除したファイル：1個。|Tessaly|40"));
    EXPECT_THAT(Left(), ElementsAre("two"));
}

TEST_F(CacheDeletionTest, CancelReturnsOnlyAfterTheWorkerEnded)
{
    for (const wchar_t* szName : {L"f1", L"f2", L"f3", L"f4"})
        Add(szName, kOld);
    CDeletintFileDlg dlg;
    bool bSecondFinished = false;
    int nCalls = 0;
    // The worker is held inside the second file until Cancel has set the stop signal.
    dlg.SetDeleteProc([&](LPCWSTR szPath) {
        if (++nCalls == 2) {
            dlg.PostMessage(WM_COMMAND, IDCANCEL);
            ::WaitForSingleObject(dlg.GetStopEvent(), 20000);
            const BOOL bDeleted = ::DeleteFileW(szPath);
            bSecondFinished = true;
            return bDeleted;
        }
        return ::DeleteFileW(szPath);
    });
    dlg.SetData(&m_list, m_strCache.c_str(), 4, 4);
    EXPECT_EQ(IDCANCEL, dlg.DoModal(nullptr));
    EXPECT_TRUE(bSecondFinished);
    EXPECT_EQ(2, nCalls);
    EXPECT_THAT(Left(), ElementsAre("f3", "f4"));
    // No summary after Cancel.
    EXPECT_TRUE(maintenancetest::Host().Calls().empty());
}

TEST_F(CacheDeletionTest, DialogDeletesNothingInAFolderThatIsNotTheEnginesCache)
{
    Add(L"keep", kOld);
    maintenancetest::Host().strCachePath = (m_temp / L"other").c_str();
    CDeletintFileDlg dlg;
    dlg.SetData(&m_list, m_strCache.c_str(), 1, 1);
    EXPECT_EQ(IDOK, dlg.DoModal(nullptr));
    EXPECT_THAT(Left(), ElementsAre("keep"));
    EXPECT_THAT(maintenancetest::Host().CallsStartingWith(L"MessageBox "),
                ElementsAre(L"MessageBox キャッシュフォルダを確認できないため、キャッシュファイルは削除されませんでした。|Tessaly|30"));
}

}  // namespace
