// The tool library's album classes through the import library, on temp folders: what a scan
// reports (albums, backed-up albums, the left-out folders), the album record as the program reads
// it (picture path at byte 106, creation time), and the copy into a target folder: progress,
// a name already taken, a full disk.
#include "outside/velta/veltastandin.h"
#include "support/testsupport.h"
#include "zornahelper/zornatool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

using testsupport::TempFolder;

// Creates the file or overwrites an old one. The share mode of 0 keeps others from opening it
// until the handle is closed.
void WriteFile(const std::wstring& strPath, const std::string& bytes)
{
    const HANDLE hFile = ::CreateFileW(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // A failed ASSERT returns from this helper only; the calling test is marked as failed but runs
    // on.
    ASSERT_NE(INVALID_HANDLE_VALUE, hFile);
    DWORD dwWritten = 0;
    ::WriteFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &dwWritten, nullptr);
    ::CloseHandle(hFile);
}

// Makes one folder level, so the parent must exist. Each file holds "picture " and the length of
// its name: "a.jpg" gets "picture 5", 9 bytes. Names of equal length therefore get equal content.
void MakeAlbum(const std::wstring& strFolder, std::initializer_list<const wchar_t*> names)
{
    ::CreateDirectoryW(strFolder.c_str(), nullptr);
    for (const wchar_t* szName : names)
        WriteFile(strFolder + L"\\" + szName, "picture " + std::to_string(std::wcslen(szName)));
}

// Doubles each backslash so that a path can stand in a JSON string. Other characters are cut to
// one byte, so the path must be plain ASCII; the photo folder with its Japanese name is never
// passed here.
std::string Json(const std::wstring& str)
{
    std::string out;
    for (wchar_t ch : str) {
        if (ch == L'\\')
            out += "\\\\";
        else
            out += static_cast<char>(ch);
    }
    return out;
}

// Drops one trailing backslash, so that appending L"\\Trip" gives a single separator and the paths
// compare equal to those a scan reports.
std::wstring NoSlash(std::wstring str)
{
    if (!str.empty() && str.back() == L'\\')
        str.pop_back();
    return str;
}

// Names come in the order the file system lists them, without sorting. A folder that cannot be
// listed gives an empty list, the same as one without files.
std::vector<std::wstring> Files(const std::wstring& strFolder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data = {};
    const HANDLE hFind = ::FindFirstFileW((strFolder + L"\\*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileW has already filled in the first entry, so it is handled before the next is
    // asked for. The directory test also drops "." and "..".
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(data.cFileName);
    } while (::FindNextFileW(hFind, &data));
    ::FindClose(hFind);
    return names;
}

// Values taken during the callback, so that the checks can run after the searcher is released.
struct Found {
    std::wstring strPath;
    bool bBackuped;
    unsigned nFiles;
    unsigned long long ullSize;
    __time64_t tmCreate;
    std::wstring strFirstPicture;  // read at byte 106 of the first picture's record
};

// Keeps what a scan reports. The lock covers callbacks arriving on another thread; the lists are
// public and read without it, so read them only after the searcher's Wait has returned.
class RecordingSearch : public ISearchHandler {
public:
    void OnBegin(int) override { Add(L"begin"); }
    void OnFolderFound(CFolder* pFolder, bool bBackuped) override
    {
        const auto* pBytes = reinterpret_cast<const BYTE*>(pFolder->GetFileInfo(0));
        std::lock_guard<std::mutex> guard(m_lock);
        // The offset is in bytes, hence the BYTE pointer; the text there is read up to its
        // terminating zero. An album must hold at least one picture for this to work.
        found.push_back({pFolder->GetPath(), bBackuped, pFolder->GetFileCount(), pFolder->GetSize(),
                         pFolder->GetCTime().GetTime(), reinterpret_cast<const wchar_t*>(pBytes + 106)});
        // The album is copied by value, because the copy test uses it after the scan's own objects
        // are gone.
        albums.push_back(*pFolder);
    }
    // Progress is left out of events, so a scan's list can be compared exactly as begin and end.
    void OnProgress(int, int) override {}
    void OnEnd(int nResult) override { Add(L"end " + std::to_wstring(nResult)); }

    std::vector<std::wstring> events;
    std::vector<Found> found;
    std::vector<CFolder> albums;

private:
    void Add(const std::wstring& str)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        events.push_back(str);
    }
    std::mutex m_lock;
};

// Turns each callback into one line of text, so a test compares the whole sequence, order
// included, in one step.
class RecordingCopy : public IReplicatorHandler {
public:
    void OnBegin() override { Add(L"begin"); }
    void OnProgress(int nFiles, int nTotal, float fPercent, int) override
    {
        // The cast cuts the fraction off: one file of three is 33.3 percent and gives "progress
        // 1/3 33", two give 66.
        Add(L"progress " + std::to_wstring(nFiles) + L"/" + std::to_wstring(nTotal) + L" " +
            std::to_wstring(static_cast<int>(fPercent)));
    }
    void OnFolderDone(CFolder* pFolder, bool) override
    {
        // A null folder is the sign that the whole list is through, not that one album is done.
        Add(pFolder != nullptr ? L"done " + std::to_wstring(pFolder->GetFileCount()) : L"list finished");
    }
    void OnEnd(int nResult, int nError) override
    {
        Add(L"end " + std::to_wstring(nResult) + L" " + std::to_wstring(nError));
    }

    std::vector<std::wstring> events;

private:
    void Add(const std::wstring& str)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        events.push_back(str);
    }
    std::mutex m_lock;
};

// Gives each test two picture roots, Pictures and Sync, with the photo folder inside Sync as the
// target of copies. Tests fill the folders, call SetScenario, then Scan, and pass the albums found
// to Copy.
class PhotoAlbums : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_strPictures = NoSlash(m_temp / L"Pictures");
        m_strSync = NoSlash(m_temp / L"Sync");
        m_strPhotoFolder = m_strSync + L"\\マイ写真";
        ::CreateDirectoryW(m_strPictures.c_str(), nullptr);
        ::CreateDirectoryW(m_strSync.c_str(), nullptr);
        ::CreateDirectoryW(m_strPhotoFolder.c_str(), nullptr);
    }
    // The extra text lands inside the "tool" object right after the photoRoots array, so it must
    // bring its own leading comma, as in ', "diskFullAfter": 2'.
    void SetScenario(const std::string& extra = std::string())
    {
        m_files.SetScenario(R"({"tool": {"photoRoots": [")" + Json(m_strPictures) + "\", \"" + Json(m_strSync) +
                            "\"]" + extra + "}}");
    }
    // Runs one scan from creation to release. Handler, options, folders and filter are all set
    // before Start, and the wait ends before the caller looks at the handler.
    void Scan(RecordingSearch* pHandler)
    {
        IFolderSearcher* pSearcher = IFolderSearcher::Create();
        ASSERT_NE(nullptr, pSearcher);
        pSearcher->SetHandler(pHandler);
        pSearcher->SetOption(1, 0);
        pSearcher->AppendFolders(1);
        pSearcher->AddExcludeFolder(m_strPhotoFolder.c_str());
        auto pFilter = std::make_shared<CSetFileFilter>(1);
        EXPECT_TRUE(pFilter->Add(m_strSync.c_str()));
        // An empty path is refused by the filter.
        EXPECT_FALSE(pFilter->Add(L""));
        pSearcher->SetFilter(pFilter);
        EXPECT_EQ(0, pSearcher->Start(1));
        EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), pSearcher->Wait(INFINITE));
        EXPECT_FALSE(pSearcher->IsRunning());
        // SetHandler returns the handler it replaces. Taking it off before the release leaves the
        // searcher no pointer to an object owned by the test.
        EXPECT_EQ(pHandler, pSearcher->SetHandler(nullptr));
        IFolderSearcher::Release(&pSearcher);
        EXPECT_EQ(nullptr, pSearcher);
    }
    // Runs one copy and returns its events. AddFolder gets pointers into the caller's vector,
    // which must stay unchanged until Wait returns.
    std::vector<std::wstring> Copy(const std::vector<CFolder>& albums)
    {
        RecordingCopy handler;
        IReplicator* pReplicator = IReplicator::Create();
        pReplicator->SetHandler(&handler);
        pReplicator->SetOption(1, 0);
        pReplicator->SetTarget(m_strPhotoFolder.c_str());
        for (const CFolder& album : albums)
            pReplicator->AddFolder(&album);
        EXPECT_EQ(0, pReplicator->Start(1));
        EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), pReplicator->Wait(INFINITE));
        // The handler is a local of this function, so it is detached before it goes out of scope.
        pReplicator->SetHandler(nullptr);
        IReplicator::Release(&pReplicator);
        return handler.events;
    }

    TempFolder m_temp;
    veltatest::CStandInFiles m_files;
    std::wstring m_strPictures;
    std::wstring m_strSync;
    std::wstring m_strPhotoFolder;
};

TEST_F(PhotoAlbums, AScanReportsAlbumsAndBackupsAndLeavesOutTheSyncFolder)
{
    // "b.JPG" is written first and has an upper-case extension, yet both pictures must count and
    // "a.jpg" must be picture 0.
    MakeAlbum(m_strPictures + L"\\Trip", {L"b.JPG", L"a.jpg", L"notes.txt"});
    MakeAlbum(m_strPictures + L"\\Trip\\Day2", {L"c.png"});
    MakeAlbum(m_strPictures + L"\\Party", {L"p.gif"});
    MakeAlbum(m_strPhotoFolder + L"\\Party", {L"p.gif"});      // backed up before
    MakeAlbum(m_strSync + L"\\Work", {L"w.jpg"});              // in the sync folder: left out
    SetScenario();

    RecordingSearch handler;
    Scan(&handler);

    EXPECT_EQ((std::vector<std::wstring>{L"begin", L"end 0"}), handler.events);
    // Five folders were made and three are reported. The backup of Party comes first, the Party
    // under Pictures is not listed beside it, and Work is filtered out.
    ASSERT_EQ(3u, handler.found.size());
    EXPECT_EQ(m_strPhotoFolder + L"\\Party", handler.found[0].strPath);
    EXPECT_TRUE(handler.found[0].bBackuped);
    const Found& trip = handler.found[1];
    EXPECT_EQ(m_strPictures + L"\\Trip", trip.strPath);
    EXPECT_FALSE(trip.bBackuped);
    EXPECT_EQ(2u, trip.nFiles);  // the text file is no picture
    // Both picture names have five characters, so each file is 9 bytes and the album 18; the text
    // file adds nothing.
    EXPECT_EQ(std::string("picture 5").size() * 2, trip.ullSize);
    EXPECT_EQ(m_strPictures + L"\\Trip\\a.jpg", trip.strFirstPicture);
    EXPECT_GT(trip.tmCreate, 1500000000);  // a real creation time, in seconds since 1970
    EXPECT_EQ(m_strPictures + L"\\Trip\\Day2", handler.found[2].strPath);

    // A copy of the record is independent of the scan's.
    CFolder copy;
    copy = handler.albums[1];
    EXPECT_STREQ(trip.strPath.c_str(), copy.GetPath());
    // The album has two pictures, 0 and 1, so index 2 is one past the end and gives null.
    EXPECT_EQ(nullptr, copy.GetFileInfo(2));
}

TEST_F(PhotoAlbums, ACopyNeverReplacesAFileAndReportsEachAlbum)
{
    // Two albums of one name: both go into "Trip" of the photo folder, and the second one's
    // "a.jpg" finds the name taken.
    ::CreateDirectoryW((m_strPictures + L"\\2019").c_str(), nullptr);
    ::CreateDirectoryW((m_strPictures + L"\\2020").c_str(), nullptr);
    MakeAlbum(m_strPictures + L"\\2019\\Trip", {L"a.jpg"});
    MakeAlbum(m_strPictures + L"\\2020\\Trip", {L"b.jpg"});
    WriteFile(m_strPictures + L"\\2020\\Trip\\a.jpg", "second trip");
    SetScenario();
    RecordingSearch search;
    Scan(&search);
    ASSERT_EQ(2u, search.albums.size());

    // The total of 3 counts the pictures of both albums. The second "done" says 3 although that
    // album has only two pictures: it counts all that have gone into the shared "Trip" folder by
    // then.
    EXPECT_EQ((std::vector<std::wstring>{L"begin", L"progress 1/3 33", L"done 1", L"progress 2/3 66",
                                         L"progress 3/3 100", L"done 3", L"list finished", L"end 0 0"}),
              Copy(search.albums));
    // The first copy keeps its content; the later file of that name gets " (2)" before the
    // extension.
    EXPECT_EQ("picture 5", testsupport::ReadFileBytes(m_strPhotoFolder + L"\\Trip\\a.jpg"));
    EXPECT_EQ("second trip", testsupport::ReadFileBytes(m_strPhotoFolder + L"\\Trip\\a (2).jpg"));
    EXPECT_EQ("picture 5", testsupport::ReadFileBytes(m_strPhotoFolder + L"\\Trip\\b.jpg"));
}

TEST_F(PhotoAlbums, AFullDiskEndsTheCopyWithNothingHalfWritten)
{
    MakeAlbum(m_strPictures + L"\\One", {L"a.jpg"});
    MakeAlbum(m_strPictures + L"\\Two", {L"b.jpg", L"c.jpg"});  // "Two" sorts after "One"
    // Two pictures fit, a.jpg and b.jpg; the third, c.jpg, meets the full disk.
    SetScenario(R"(, "diskFullAfter": 2)");
    RecordingSearch search;
    Scan(&search);
    ASSERT_EQ(2u, search.albums.size());

    // 112 is the Windows error ERROR_DISK_FULL. Album "Two" gets no "done" line and the list no
    // "list finished", as the copy stops in the middle of that album.
    EXPECT_EQ((std::vector<std::wstring>{L"begin", L"progress 1/3 33", L"done 1", L"progress 2/3 66",
                                         L"end 1 112"}),
              Copy(search.albums));
    EXPECT_EQ(std::vector<std::wstring>{L"a.jpg"}, Files(m_strPhotoFolder + L"\\One"));
    EXPECT_EQ(std::vector<std::wstring>{L"b.jpg"}, Files(m_strPhotoFolder + L"\\Two"));  // no c.jpg, no part file
}

}  // namespace
