// The photo task page on real windows against the tool stand-in, on temp folders: the scan fills
// the two album tabs (with thumbnails), ticking and the selection totals, the copy of the ticked
// albums into the sync folder's photo folder (oldest first, never replacing a file), the full disk,
// and a missing sync folder.
#include "dlg/photobackup/photobackuptaskpage.h"

#include "dlg/photobackup/photobackuptexts.h"
#include "logtestsupport.h"
#include "outside/velta/veltastandin.h"
#include "skingui/gdiplusstartup.h"
#include "support/testsupport.h"
#include "support/uitest.h"
#include "zorna/zorna_hlp.h"
#include "zornahelper/zornahelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

CString Text(UINT nId)
{
    CString str;
    str.LoadString(nId);
    return str;
}

CString Totals(UINT nFormat, int nAlbums, unsigned long long nPhotos, unsigned long long nBytes)
{
    CString str;
    str.Format(Text(nFormat), nAlbums, nPhotos);
    return str + CZornahelper::FormatSize(nBytes, 2);
}

std::string Utf8(const std::wstring& str)
{
    return logtest::Utf8(str.c_str());
}

std::string JsonText(const std::wstring& str)
{
    std::string out;
    for (char ch : Utf8(str))
        out += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
    return out;
}

// A 2 x 2 red 24-bit bitmap file (plus a tag byte, so that files differ).
void WritePicture(const std::wstring& strPath, char chTag)
{
    const BYTE pixels[16] = {0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0};
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = 2;
    info.biHeight = 2;
    info.biPlanes = 1;
    info.biBitCount = 24;
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + sizeof(pixels) + 1;
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
    bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
    bytes.append(reinterpret_cast<const char*>(pixels), sizeof(pixels));
    bytes += chTag;
    const HANDLE hFile = ::CreateFileW(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD dwWritten = 0;
    ::WriteFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &dwWritten, nullptr);
    ::CloseHandle(hFile);
}

// An album folder with pictures (each file ends with the tag byte).
void MakeAlbum(const std::wstring& strFolder, const std::vector<std::wstring>& names, char chTag)
{
    ::CreateDirectoryW(strFolder.c_str(), nullptr);
    for (const std::wstring& name : names)
        WritePicture(strFolder + L"\\" + name, chTag);
}

// A queue that is full for the notices: the first of each kind fails (the next report of its kind
// must try again), or, with g_bAllFail, every one (what is left comes in at the end).
std::set<UINT> g_setFailed;
bool g_bAllFail = false;

BOOL FullQueuePoster(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    const bool bNotice = uMsg == WM_PHOTOBACKUP_ALBUMADDED || uMsg == WM_PHOTOBACKUP_ALBUMREMOVED ||
                         uMsg == WM_PHOTOBACKUP_SCANPROGRESS;
    if (bNotice && (g_bAllFail || g_setFailed.insert(uMsg).second)) {
        ::SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    return ::PostMessageW(hWnd, uMsg, wParam, lParam);
}

std::vector<std::wstring> Leaves(const std::vector<PhotoFolderInfo*>& albums)
{
    std::vector<std::wstring> leaves;
    for (const PhotoFolderInfo* pAlbum : albums) {
        const std::wstring path = pAlbum->GetPath();
        leaves.push_back(path.substr(path.find_last_of(L'\\') + 1));
    }
    std::sort(leaves.begin(), leaves.end());
    return leaves;
}

// The wizard's side: keeps the copy totals it is sent and the pages it is asked to show.
class WizardStandIn : public ATL::CWindowImpl<WizardStandIn, ATL::CWindow, ATL::CWinTraits<WS_POPUP>>,
                      public IPhotoBackupNavigator {
public:
    BEGIN_MSG_MAP(WizardStandIn)
        MESSAGE_HANDLER(WM_PHOTOBACKUP_RESULT, OnResult)
    END_MSG_MAP()

    void GoTo(int nPage) override { pages.push_back(nPage); }
    void Close(int) override {}
    void SetErrorText(CString) override {}
    void SetLinkText(CString) override {}

    std::vector<unsigned long long> result;
    std::vector<int> pages;

private:
    LRESULT OnResult(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        result = *reinterpret_cast<const std::vector<unsigned long long>*>(lParam);
        return 1;
    }
};

class PhotoDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_strPictures = m_temp / L"Pictures";
        m_strSync = m_temp / L"Sync";
        ::CreateDirectoryW(m_strPictures.c_str(), nullptr);
        ::CreateDirectoryW(m_strSync.c_str(), nullptr);
        m_strPhotoFolder = std::wstring(JoinPhotoFolder(m_strSync.c_str()));
        ASSERT_NE(nullptr, m_wizard.Create(nullptr, RECT{0, 0, 654, 551}));
    }
    void TearDown() override
    {
        if (m_page.IsWindow())
            m_page.DestroyWindow();
        m_wizard.DestroyWindow();
        SetPhotoPoster(nullptr);
    }
    void Scenario(const std::string& extra = "")
    {
        m_files.SetScenario(R"({"tool": {"photoRoots": [")" + JsonText(m_strPictures) + "\"]" + extra + "}}");
    }
    // Opens the page with a sync folder (or none) and pumps until the scan has ended.
    void OpenAndScan(bool bSyncFolder = true)
    {
        if (bSyncFolder) {
            ASSERT_EQ(S_OK, SetRegString(L"SyncRoot", m_strSync.c_str()));
        }
        ASSERT_NE(nullptr, m_page.Create(m_wizard));
        m_page.SetNavigator(&m_wizard);
        m_page.ShowWindow(SW_SHOW);
        if (bSyncFolder)
            PumpUntil([this] { return m_page.IsScanDone(); });
    }
    template <class F>
    static void PumpUntil(F done)
    {
        for (int i = 0; i < 1000 && !done(); ++i) {
            uitest::PumpMessages();
            ::Sleep(10);
        }
        uitest::PumpMessages();
        ASSERT_TRUE(done());
    }
    PhotoFolderInfo* NewAlbum(LPCWSTR szLeaf)
    {
        for (PhotoFolderInfo* pAlbum : m_page.NewPage().GetAlbums()) {
            const std::wstring path = pAlbum->GetPath();
            if (path.substr(path.find_last_of(L'\\') + 1) == szLeaf)
                return pAlbum;
        }
        return nullptr;
    }
    void ShowWizard() { m_wizard.ShowWindow(SW_SHOWNOACTIVATE); }
    // The albums of the new-albums tab that it holds a picture for.
    int AlbumsWithPictures()
    {
        int nCount = 0;
        for (PhotoFolderInfo* pAlbum : m_page.NewPage().GetAlbums())
            nCount += m_page.NewPage().GetThumbnail(pAlbum->GetPath()) != nullptr ? 1 : 0;
        return nCount;
    }
    // The scenario's search reports nAlbums generated albums under root, each holding one picture
    // of 71 bytes.
    void GeneratedAlbums(const std::wstring& strRoot, int nAlbums)
    {
        const std::wstring strPicture = m_temp / L"p.bmp";
        WritePicture(strPicture, 'p');
        Scenario(R"(, "generatedAlbums": {"root": ")" + JsonText(strRoot) + R"(", "count": )" +
                 std::to_string(nAlbums) + R"(, "pictures": [")" + JsonText(strPicture) + "\"]}");
    }
    // Waits without handling any posted message until one of the kind is queued for the window
    // (a minute at most); the thread stays as busy as a page that is drawing or sorting.
    static bool WaitUntilQueued(HWND hWnd, UINT uMsg)
    {
        const DWORD dwStart = ::GetTickCount();
        MSG msg;
        while (!::PeekMessageW(&msg, hWnd, uMsg, uMsg, PM_NOREMOVE)) {
            if (::GetTickCount() - dwStart > 60000)
                return false;
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_POSTMESSAGE);
        }
        return true;
    }
    // Handles the messages sent to the thread, and none posted, until done() (a minute at most).
    template <class F>
    static bool WaitHandlingOnlySent(F done)
    {
        const DWORD dwStart = ::GetTickCount();
        MSG msg;
        while (!done()) {
            if (::GetTickCount() - dwStart > 60000)
                return false;
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_SENDMESSAGE);
            ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        return true;
    }
    // Handles everything queued and says how many of the scan's and the copy's reports were there.
    static int HandleQueued()
    {
        int nReports = 0;
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            switch (msg.message) {
            case WM_PHOTOBACKUP_ALBUMADDED:
            case WM_PHOTOBACKUP_ALBUMREMOVED:
            case WM_PHOTOBACKUP_SCANPROGRESS:
            case WM_PHOTOBACKUP_SCANDONE:
                ++nReports;
                break;
            default:
                break;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        return nReports;
    }
    // The paths of a list's albums, each as often as listed.
    static std::multiset<std::wstring> Listed(CPhotoTabPageBase& page)
    {
        std::multiset<std::wstring> paths;
        for (int i = 0; i < page.List().GetItemCount(0); ++i)
            paths.insert(page.List().GetItem(0, i)->GetPath());
        return paths;
    }
    // The paths of a page's albums, each as often as stored.
    static std::multiset<std::wstring> Stored(CPhotoTabPageBase& page)
    {
        std::multiset<std::wstring> paths;
        for (const PhotoFolderInfo* pAlbum : page.GetAlbums())
            paths.insert(pAlbum->GetPath());
        return paths;
    }
    bool Enabled(int nId) const { return ::IsWindowEnabled(m_page.GetDlgItem(nId)) != FALSE; }
    // The window's own visibility (the test's wizard window is never shown).
    static bool Shown(HWND hWnd) { return (::GetWindowLongW(hWnd, GWL_STYLE) & WS_VISIBLE) != 0; }
    bool Visible(int nId) const { return Shown(m_page.GetDlgItem(nId)); }

    CGdiPlusStartup m_gdiplus;
    testsupport::TempFolder m_temp;
    testsupport::UserKeyOverride m_user;
    veltatest::CStandInFiles m_files;
    std::wstring m_strPictures;
    std::wstring m_strSync;
    std::wstring m_strPhotoFolder;
    WizardStandIn m_wizard;
    CPhotoBackupTaskPage m_page;
};

TEST_F(PhotoDriver, TheScanFillsBothTabsWithThumbnailsAndTotals)
{
    MakeAlbum(m_strPictures + L"\\Trip", {L"1.bmp", L"2.bmp", L"3.bmp", L"4.bmp"}, 't');
    MakeAlbum(m_strPictures + L"\\Home", {L"h.bmp"}, 'h');
    MakeAlbum(m_strPictures + L"\\Empty", {}, 'e');
    ::CreateDirectoryW(m_strPhotoFolder.c_str(), nullptr);
    MakeAlbum(m_strPhotoFolder + L"\\Old", {L"o.bmp"}, 'o');
    Scenario();
    OpenAndScan();

    EXPECT_EQ((std::vector<std::wstring>{L"Home", L"Trip"}), Leaves(m_page.NewPage().GetAlbums()));
    EXPECT_EQ(std::vector<std::wstring>{L"Old"}, Leaves(m_page.BackupedPage().GetAlbums()));
    EXPECT_EQ(2, m_page.NewPage().List().GetItemCount(0));
    EXPECT_EQ(1, m_page.BackupedPage().List().GetItemCount(0));
    EXPECT_EQ(std::wstring(Text(10073)), std::wstring(m_page.NewPage().List().GetGroup(0)->strName));
    EXPECT_EQ(1, NewAlbum(L"Trip")->bChecked);

    // Found totals and the chosen state: select buttons and start usable, stop hidden.
    const ULONGLONG ullBytes = 5 * 71ULL;
    EXPECT_EQ(std::wstring(Text(10089)), std::wstring(m_page.GetStatusText()));
    EXPECT_EQ(std::wstring(Totals(10075, 2, 5, ullBytes)), std::wstring(m_page.GetCountsText()));
    EXPECT_TRUE(Enabled(IDOK));
    EXPECT_TRUE(Enabled(CPhotoBackupTaskPage::IDC_SELECTALL));
    EXPECT_FALSE(Visible(CPhotoBackupTaskPage::IDC_STOPSCAN));
    EXPECT_FALSE(m_page.Turner().m_bPlaying);

    // Four pictures: three cells in the first row, one in the second (made once the tab shows
    // the album).
    ShowWizard();
    PumpUntil([this] { return m_page.NewPage().GetThumbnail(NewAlbum(L"Trip")->GetPath()) != nullptr; });
    Gdiplus::Bitmap* pThumb = m_page.NewPage().GetThumbnail(NewAlbum(L"Trip")->GetPath());
    ASSERT_NE(nullptr, pThumb);
    EXPECT_EQ(144u, pThumb->GetWidth());
    EXPECT_EQ(102u, pThumb->GetHeight());
    auto painted = [pThumb](int nCell) {
        Gdiplus::Color colour;
        pThumb->GetPixel(6 + 46 * (nCell % 3) + 20, 4 + 49 * (nCell / 3) + 20, &colour);
        return colour.GetA() != 0;
    };
    EXPECT_TRUE(painted(0));
    EXPECT_TRUE(painted(2));
    EXPECT_TRUE(painted(3));
    EXPECT_FALSE(painted(4));
    EXPECT_FALSE(painted(5));
}

TEST_F(PhotoDriver, TickingFollowsClicksOnlyWhileAllowedAndSetsTheTotals)
{
    MakeAlbum(m_strPictures + L"\\Trip", {L"1.bmp", L"2.bmp"}, 't');
    Scenario();
    OpenAndScan();
    CPhotoBackupListCtrl& list = m_page.NewPage().List();
    const LPARAM lFirstCell = MAKELPARAM(5 + 60, 16 + 60);

    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, lFirstCell);
    EXPECT_EQ(0, NewAlbum(L"Trip")->bChecked);
    EXPECT_FALSE(Enabled(IDOK));
    EXPECT_EQ(std::wstring(Totals(10103, 0, 0, 0)), std::wstring(m_page.GetCountsText()));

    m_page.NewPage().EnableTicking(FALSE);
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, lFirstCell);
    EXPECT_EQ(0, NewAlbum(L"Trip")->bChecked);
    m_page.NewPage().EnableTicking(TRUE);

    m_page.SendMessage(WM_COMMAND, CPhotoBackupTaskPage::IDC_SELECTALL);
    EXPECT_EQ(1, NewAlbum(L"Trip")->bChecked);
    EXPECT_TRUE(Enabled(IDOK));
    EXPECT_EQ(std::wstring(Totals(10103, 1, 2, 2 * 71ULL)), std::wstring(m_page.GetCountsText()));
    m_page.SendMessage(WM_COMMAND, CPhotoBackupTaskPage::IDC_SELECTNONE);
    EXPECT_EQ(0, NewAlbum(L"Trip")->bChecked);
    EXPECT_FALSE(Enabled(IDOK));
    EXPECT_EQ(std::wstring(Totals(10103, 0, 0, 0)), std::wstring(m_page.GetCountsText()));
}

TEST_F(PhotoDriver, TheBackedUpTabHidesTheButtonsAndShowsTheAwardLine)
{
    MakeAlbum(m_strPictures + L"\\Trip", {L"1.bmp"}, 't');
    Scenario();
    OpenAndScan();
    m_page.SetAwardInfo(L"3221225472", L"0");
    uitest::PumpMessages();
    EXPECT_TRUE(m_page.GetAwardBlockText().IsEmpty());

    // The chosen tab's caption is white, the other one grey.
    HWND hTab = m_page.GetDlgItem(CPhotoBackupTaskPage::IDC_TAB);
    auto captions = [hTab] {
        const uitest::ClientPicture picture(hTab);
        const RECT rcFirst = {0, 0, 327, 28};
        const RECT rcSecond = {327, 0, 654, 28};
        const COLORREF crWhite = RGB(255, 255, 255);
        const COLORREF crGrey = RGB(204, 204, 204);
        return std::make_pair(picture.Count(crWhite, rcFirst) > picture.Count(crWhite, rcSecond),
                              picture.Count(crGrey, rcSecond) > picture.Count(crGrey, rcFirst));
    };
    EXPECT_EQ(std::make_pair(true, true), captions());

    // A click on the second tab header.
    ::SendMessage(hTab, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 10));
    ::SendMessage(hTab, WM_LBUTTONUP, 0, MAKELPARAM(400, 10));
    EXPECT_EQ(1, m_page.GetCurrentTab());
    EXPECT_TRUE(Shown(m_page.BackupedPage()));
    EXPECT_FALSE(Shown(m_page.NewPage()));
    EXPECT_FALSE(Visible(IDOK));
    EXPECT_FALSE(Visible(CPhotoBackupTaskPage::IDC_SELECTALL));
    EXPECT_EQ(std::wstring(MakeAwardText(L"3221225472", L"0", TRUE)), std::wstring(m_page.GetAwardBlockText()));
    EXPECT_EQ(std::make_pair(false, false), captions());

    ::SendMessage(hTab, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    ::SendMessage(hTab, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(0, m_page.GetCurrentTab());
    EXPECT_TRUE(Visible(IDOK));
    EXPECT_TRUE(m_page.GetAwardBlockText().IsEmpty());
}

TEST_F(PhotoDriver, TheAlbumTabsStandBelowTheHeaderBandOfStatusAndTotals)
{
    Scenario();
    OpenAndScan();
    // The band above shows the busy picture, the status and the totals; the tabs take the rest
    // down to the buttons.
    RECT rcTab = {};
    ::GetWindowRect(m_page.GetDlgItem(CPhotoBackupTaskPage::IDC_TAB), &rcTab);
    ::MapWindowPoints(nullptr, m_page, reinterpret_cast<POINT*>(&rcTab), 2);
    EXPECT_EQ(0, rcTab.left);
    EXPECT_EQ(81, rcTab.top);
    EXPECT_EQ(494, rcTab.bottom);
}

TEST_F(PhotoDriver, TickedAlbumsAreCopiedOldestFirstWithoutReplacingAFile)
{
    // Two albums named "Trip" go into one folder; the older one is copied first, so the newer
    // one's "a.bmp" finds its name taken. "Home" is left unticked.
    ::CreateDirectoryW((m_strPictures + L"\\2019").c_str(), nullptr);
    ::CreateDirectoryW((m_strPictures + L"\\2020").c_str(), nullptr);
    MakeAlbum(m_strPictures + L"\\2019\\Trip", {L"a.bmp"}, 'n');
    MakeAlbum(m_strPictures + L"\\2020\\Trip", {L"a.bmp", L"b.bmp"}, 'o');
    MakeAlbum(m_strPictures + L"\\Home", {L"h.bmp"}, 'h');
    ::CreateDirectoryW(m_strPhotoFolder.c_str(), nullptr);
    MakeAlbum(m_strPhotoFolder + L"\\Old", {L"x.bmp"}, 'x');
    Scenario();
    OpenAndScan();
    ASSERT_EQ(3, m_page.NewPage().GetAlbumCount());
    // Creation times as the library would report them (a folder's cannot be set here).
    for (PhotoFolderInfo* pAlbum : m_page.NewPage().GetAlbums()) {
        const std::wstring path = pAlbum->GetPath();
        pAlbum->tmCreate = path.find(L"2019") != std::wstring::npos   ? 1600000000
                           : path.find(L"2020") != std::wstring::npos ? 1500000000
                                                                      : 1550000000;
    }
    NewAlbum(L"Home")->bChecked = 0;
    m_page.SendMessage(WM_PHOTOBACKUP_SELCHANGED, CPhotoTabPageBase::kListId, 1);

    m_page.SendMessage(WM_COMMAND, IDOK);
    PumpUntil([this] { return !m_wizard.pages.empty(); });

    EXPECT_EQ(std::vector<int>{2}, m_wizard.pages);  // the finish page
    EXPECT_EQ((std::vector<unsigned long long>{2, 3, 3 * 71ULL}), m_wizard.result);
    EXPECT_EQ((std::vector<std::wstring>{L"a (2).bmp", L"a.bmp", L"b.bmp"}),
              testsupport::FileNames(m_strPhotoFolder + L"\\Trip"));
    EXPECT_EQ('o', testsupport::ReadFileBytes(m_strPhotoFolder + L"\\Trip\\a.bmp").back());
    EXPECT_EQ('n', testsupport::ReadFileBytes(m_strPhotoFolder + L"\\Trip\\a (2).bmp").back());
    EXPECT_TRUE(testsupport::FileNames(m_strPhotoFolder + L"\\Home").empty());

    // The backups are handed first, then the ticked albums oldest first.
    std::vector<std::string> calls;
    for (const Json::Value& call : m_files.CallLog("tool")) {
        const std::string name = call["name"].asString();
        if (name == "IReplicator::AddBackupedFolder" || name == "IReplicator::AddFolder") {
            const std::string path = call["args"][0].asString();
            calls.push_back(name.substr(13) + " " + path.substr(Utf8(m_temp.Path()).size()));
        }
    }
    EXPECT_EQ((std::vector<std::string>{"AddBackupedFolder Sync\\" + Utf8(L"マイ写真") + "\\Old",
                                        "AddFolder Pictures\\2020\\Trip", "AddFolder Pictures\\2019\\Trip"}),
              calls);

    // The copied albums moved from the new tab to the backed-up tab, which is the one shown.
    EXPECT_EQ(std::vector<std::wstring>{L"Home"}, Leaves(m_page.NewPage().GetAlbums()));
    EXPECT_EQ(1, m_page.NewPage().List().GetItemCount(0));
    EXPECT_EQ((std::vector<std::wstring>{L"Old", L"Trip", L"Trip"}), Leaves(m_page.BackupedPage().GetAlbums()));
    EXPECT_EQ(3, m_page.BackupedPage().List().GetItemCount(0));
    EXPECT_EQ(1, m_page.GetCurrentTab());
}

TEST_F(PhotoDriver, AFullDiskStopsTheCopyAndStaysOnThePage)
{
    MakeAlbum(m_strPictures + L"\\Trip", {L"1.bmp", L"2.bmp", L"3.bmp"}, 't');
    Scenario(R"(, "diskFullAfter": 1)");
    OpenAndScan();
    m_page.SendMessage(WM_COMMAND, IDOK);
    PumpUntil([this] { return m_page.GetStatusText() == Text(10102); });
    uitest::PumpMessages();  // a begin report that arrives after the end changes nothing

    EXPECT_EQ(std::wstring(Text(10102)), std::wstring(m_page.GetStatusText()));
    EXPECT_FALSE(m_page.Turner().m_bPlaying);
    EXPECT_TRUE(m_wizard.pages.empty());
    // Nothing half-written.
    EXPECT_EQ(std::vector<std::wstring>{L"1.bmp"}, testsupport::FileNames(m_strPhotoFolder + L"\\Trip"));
    EXPECT_FALSE(Enabled(IDOK));
    EXPECT_FALSE(m_page.NewPage().IsTickingEnabled());
    EXPECT_EQ(std::vector<std::wstring>{L"Trip"}, Leaves(m_page.NewPage().GetAlbums()));
}

// The wizard hides the page and shows it again while its scan still runs: that scan is ended and
// released before the next one starts, and what it posted never reaches the next scan's page.
TEST_F(PhotoDriver, ASecondShowEndsTheRunningScanFirst)
{
    MakeAlbum(m_strPictures + L"\\Trip", {L"1.bmp"}, 't');
    const HANDLE hRelease = ::CreateEventW(nullptr, TRUE, FALSE, L"TessalyTestHoldPhotoSearch");
    ASSERT_TRUE(hRelease != nullptr);
    Scenario(R"(, "searchHoldEvent": "TessalyTestHoldPhotoSearch")");
    ASSERT_EQ(S_OK, SetRegString(L"SyncRoot", m_strSync.c_str()));
    ASSERT_NE(nullptr, m_page.Create(m_wizard));
    m_page.SetNavigator(&m_wizard);
    m_page.ShowWindow(SW_SHOW);
    PumpUntil([this] { return m_files.CallLog("tool", "IFolderSearcher::Held").size() == 1; });

    m_page.ShowWindow(SW_HIDE);
    m_page.ShowWindow(SW_SHOW);
    EXPECT_EQ(2u, m_files.CallLog("tool", "IFolderSearcher::Start").size());
    EXPECT_EQ(1u, m_files.CallLog("tool", "IFolderSearcher::Stop").size());
    EXPECT_EQ(1u, m_files.CallLog("tool", "IFolderSearcher::Release").size()) << "one searcher remains";
    uitest::PumpMessages();
    EXPECT_FALSE(m_page.IsScanDone()) << "the ended scan's end is not the running one's";

    ::SetEvent(hRelease);
    PumpUntil([this] { return m_page.IsScanDone(); });
    EXPECT_EQ(1, m_page.NewPage().GetAlbumCount());
    m_page.DestroyWindow();
    EXPECT_EQ(2u, m_files.CallLog("tool", "IFolderSearcher::Release").size());
    ::CloseHandle(hRelease);
}

TEST_F(PhotoDriver, WithoutASyncFolderNothingIsSearched)
{
    MakeAlbum(m_strPictures + L"\\Trip", {L"1.bmp"}, 't');
    Scenario();
    OpenAndScan(false);
    uitest::PumpMessages();

    EXPECT_EQ(1, m_page.StartScan());
    EXPECT_TRUE(m_files.CallLog("tool", "IFolderSearcher::Start").empty());
    EXPECT_EQ(0, m_page.NewPage().GetAlbumCount());
    EXPECT_TRUE(m_page.Turner().m_bPlaying);
    EXPECT_FALSE(Enabled(IDOK));
    EXPECT_FALSE(Enabled(CPhotoBackupTaskPage::IDC_SELECTALL));
    EXPECT_FALSE(m_page.IsScanDone());
}

// Thousands of albums: the tab holds pictures only for the albums it shows (a tab shows twelve
// tiles at most), makes them as the user scrolls, and keeps no more than a few screens of them.
TEST_F(PhotoDriver, TheNewAlbumsTabHoldsPicturesOnlyForTheAlbumsInView)
{
    constexpr int kAlbums = 80;
    GeneratedAlbums(m_strPictures, kAlbums);
    OpenAndScan();
    ShowWizard();
    CPhotoBackupListCtrl& list = m_page.NewPage().List();
    ASSERT_EQ(kAlbums, list.GetItemCount(0));
    auto pictured = [this, &list](int nItem) {
        return m_page.NewPage().GetThumbnail(list.GetItem(0, nItem)->GetPath()) != nullptr;
    };
    PumpUntil([&] { return pictured(0) && pictured(7); });
    EXPECT_LE(AlbumsWithPictures(), 12);

    for (int i = 0; i < kAlbums / 4; ++i) {
        list.SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
        uitest::PumpMessages();
    }
    PumpUntil([&] { return pictured(kAlbums - 1); });
    EXPECT_LE(AlbumsWithPictures(), 48) << "a few screens of pictures at most";
    EXPECT_FALSE(pictured(0)) << "the first screen's pictures went first";
}

// Windows keeps at most 10,000 posted messages in a thread's queue and fails a post beyond: the
// search's reports must not stand in the queue one or more an album while the page's thread is
// busy. Here the thread handles nothing until the search has ended; then a few messages bring
// every album into the list, once, ticked, with the totals of all of them.
TEST_F(PhotoDriver, TenThousandAlbumsFoundWhileThePageIsBusyWaitInAFewMessages)
{
    constexpr int kAlbums = 10000;
    GeneratedAlbums(m_strPictures, kAlbums);
    ASSERT_EQ(S_OK, SetRegString(L"SyncRoot", m_strSync.c_str()));
    ASSERT_NE(nullptr, m_page.Create(m_wizard));
    m_page.SetNavigator(&m_wizard);
    m_page.ShowWindow(SW_SHOW);
    ASSERT_TRUE(WaitUntilQueued(m_page, WM_PHOTOBACKUP_SCANDONE));

    EXPECT_LE(HandleQueued(), 4);
    uitest::PumpMessages();

    ASSERT_TRUE(m_page.IsScanDone());
    const std::multiset<std::wstring> listed = Listed(m_page.NewPage());
    EXPECT_EQ(static_cast<size_t>(kAlbums), std::set<std::wstring>(listed.begin(), listed.end()).size());
    EXPECT_TRUE(listed == Stored(m_page.NewPage())) << listed.size() << " listed";
    const std::vector<PhotoFolderInfo*> albums = m_page.NewPage().GetAlbums();
    EXPECT_TRUE(std::all_of(albums.begin(), albums.end(), [](const PhotoFolderInfo* p) { return p->bChecked == 1; }));
    EXPECT_EQ(std::wstring(Totals(10075, kAlbums, kAlbums, kAlbums * 71ULL)), std::wstring(m_page.GetCountsText()));
    EXPECT_EQ(std::wstring(Text(10089)), std::wstring(m_page.GetStatusText()));
    EXPECT_TRUE(Enabled(IDOK));
    EXPECT_TRUE(Enabled(CPhotoBackupTaskPage::IDC_SELECTALL));
}

// The copy likewise: albums leave the new tab and join the backed-up tab faster than a busy page
// takes them in. When the copy is done, every album stands on the backed-up tab once and none is
// left on the new tab, however few messages were queued.
TEST_F(PhotoDriver, AlbumsCopiedWhileThePageIsBusyMoveTabsInAFewMessages)
{
    constexpr int kAlbums = 1000;
    GeneratedAlbums(m_strPictures, kAlbums);
    OpenAndScan();
    ASSERT_EQ(kAlbums, m_page.NewPage().List().GetItemCount(0));

    m_page.SendMessage(WM_COMMAND, IDOK);
    ASSERT_TRUE(WaitHandlingOnlySent([this] { return !m_wizard.pages.empty(); }));

    EXPECT_LE(HandleQueued(), 2);
    uitest::PumpMessages();
    EXPECT_EQ(std::vector<int>{2}, m_wizard.pages);
    EXPECT_EQ(0, m_page.NewPage().GetAlbumCount());
    EXPECT_EQ(0, m_page.NewPage().List().GetItemCount(0));
    const std::multiset<std::wstring> listed = Listed(m_page.BackupedPage());
    EXPECT_EQ(static_cast<size_t>(kAlbums), std::set<std::wstring>(listed.begin(), listed.end()).size());
    EXPECT_TRUE(listed == Stored(m_page.BackupedPage())) << listed.size() << " listed";
}

// Notices that cannot be posted (a full queue on Windows) lose nothing: a failed one is posted
// again with the next report of its kind, and what was reported after the last notice is taken
// in when the scan or the copy ends.
TEST_F(PhotoDriver, NoticesThatCannotBePostedLoseNothing)
{
    constexpr int kAlbums = 20;
    GeneratedAlbums(m_strPictures, kAlbums);
    g_setFailed.clear();
    g_bAllFail = false;
    SetPhotoPoster(FullQueuePoster);
    ASSERT_EQ(S_OK, SetRegString(L"SyncRoot", m_strSync.c_str()));
    ASSERT_NE(nullptr, m_page.Create(m_wizard));
    m_page.SetNavigator(&m_wizard);
    m_page.ShowWindow(SW_SHOW);
    ASSERT_TRUE(WaitUntilQueued(m_page, WM_PHOTOBACKUP_SCANDONE));

    // Before the scan's end: the notices after the failed ones bring every album and the totals.
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, WM_PHOTOBACKUP_ALBUMADDED, WM_PHOTOBACKUP_ALBUMADDED, PM_REMOVE) ||
           ::PeekMessageW(&msg, nullptr, WM_PHOTOBACKUP_SCANPROGRESS, WM_PHOTOBACKUP_SCANPROGRESS, PM_REMOVE))
        ::DispatchMessageW(&msg);
    EXPECT_EQ(kAlbums, m_page.NewPage().List().GetItemCount(0));
    EXPECT_EQ(std::wstring(Totals(10075, kAlbums, kAlbums, kAlbums * 71ULL)), std::wstring(m_page.GetCountsText()));
    uitest::PumpMessages();
    ASSERT_TRUE(m_page.IsScanDone());

    // No notice of the copy gets through: its end moves every album.
    g_bAllFail = true;
    m_page.SendMessage(WM_COMMAND, IDOK);
    PumpUntil([this] { return !m_wizard.pages.empty(); });
    EXPECT_EQ(0, m_page.NewPage().List().GetItemCount(0));
    EXPECT_EQ(kAlbums, m_page.BackupedPage().List().GetItemCount(0));
    EXPECT_TRUE(Listed(m_page.BackupedPage()) == Stored(m_page.BackupedPage()));
}

// A scan ended with its progress still queued (the page shown again): the queued progress goes,
// and the next scan's progress reaches the status line.
TEST_F(PhotoDriver, TheScanAfterAnEndedOneShowsItsProgress)
{
    GeneratedAlbums(m_temp / L"First", 3);
    ASSERT_EQ(S_OK, SetRegString(L"SyncRoot", m_strSync.c_str()));
    ASSERT_NE(nullptr, m_page.Create(m_wizard));
    m_page.SetNavigator(&m_wizard);
    m_page.ShowWindow(SW_SHOW);
    ASSERT_TRUE(WaitUntilQueued(m_page, WM_PHOTOBACKUP_SCANDONE));

    GeneratedAlbums(m_temp / L"Second", 2);
    m_page.ShowWindow(SW_HIDE);
    m_page.ShowWindow(SW_SHOW);
    ASSERT_TRUE(WaitUntilQueued(m_page, WM_PHOTOBACKUP_SCANDONE));
    MSG msg;
    while (::PeekMessageW(&msg, m_page, WM_PHOTOBACKUP_SCANPROGRESS, WM_PHOTOBACKUP_SCANPROGRESS, PM_REMOVE))
        ::DispatchMessageW(&msg);
    EXPECT_EQ(std::wstring(Text(10088)) + (m_temp / L"Second\\album00002"), std::wstring(m_page.GetStatusText()));

    uitest::PumpMessages();
    EXPECT_TRUE(m_page.IsScanDone());
    EXPECT_EQ(std::wstring(Text(10089)), std::wstring(m_page.GetStatusText()));
    const std::multiset<std::wstring> listed = Listed(m_page.NewPage());
    EXPECT_EQ(5u, std::set<std::wstring>(listed.begin(), listed.end()).size());
    EXPECT_TRUE(listed == Stored(m_page.NewPage()));
}

}  // namespace
