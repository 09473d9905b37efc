// The album list on a real window under a recording parent, with albums the tool stand-in found
// in temp folders: order by creation time, the grid and its scroll bar, the painted cells, hover,
// tool tip, click and double click.
#include "dlg/photobackup/photobackuplistctrl.h"

#include "outside/velta/veltastandin.h"
#include "support/testsupport.h"
#include "support/uitest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kListId = 10005;
constexpr int kGroup = 0;

// The parent: keeps the cells it is asked to draw and the notifications, answers LVN_HOTTRACK.
class ListParent : public ATL::CWindowImpl<ListParent, ATL::CWindow, ATL::CWinTraits<WS_POPUP | WS_VISIBLE>> {
public:
    // The list sends both messages to its parent while it works, so the tests can read what was
    // recorded as soon as the call that caused it returns.
    BEGIN_MSG_MAP(ListParent)
        MESSAGE_HANDLER(WM_DRAWITEM, OnDrawItem)
        MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
    END_MSG_MAP()

    std::vector<std::string> cells;  // "left,top,right,bottom"
    std::vector<PhotoFolderInfo*> cellItems;
    int nGroupParts = 0;
    std::vector<std::pair<int, int>> notices;  // code, item
    LRESULT lHotTrackAnswer = 0;

private:
    LRESULT OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        const auto* pDis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (pDis->CtlType == ODT_SUPERLIST_ITEM) {
            const RECT& rc = pDis->rcItem;
            // The DRAWITEMSTRUCT belongs to the sender and holds only during the message, so the
            // rectangle is kept as text. Entries pile up over all paints, because nothing here
            // clears them.
            cells.push_back(std::to_string(rc.left) + "," + std::to_string(rc.top) + "," + std::to_string(rc.right) +
                            "," + std::to_string(rc.bottom));
            cellItems.push_back(reinterpret_cast<PhotoFolderInfo*>(pDis->itemData));
        } else if (pDis->CtlType == ODT_SUPERLIST_GROUP) {
            ++nGroupParts;
        }
        return TRUE;
    }
    LRESULT OnNotify(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        // iItem comes straight after the NMHDR, in the same place as in NMLISTVIEW, so the item is
        // read correctly for either structure. A notification with a bare NMHDR has no item to
        // read.
        const auto* pNm = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
        // Notification codes are unsigned values just below zero's wrap-around; as int they become
        // small negatives, NM_CLICK being -2, and the expected pairs convert the same way.
        notices.emplace_back(static_cast<int>(pNm->hdr.code), pNm->iItem);
        return pNm->hdr.code == static_cast<UINT>(LVN_HOTTRACK) ? lHotTrackAnswer : 0;
    }
};

// Albums found by the tool stand-in: one folder with one picture per name, in name order.
std::vector<std::unique_ptr<PhotoFolderInfo>> FindAlbums(const testsupport::TempFolder& temp, int nCount)
{
    // The handler lives on the stack of FindAlbums. It is therefore detached before the searcher
    // is released, and its albums are read only after Wait has returned.
    class Collect : public ISearchHandler {
    public:
        void OnBegin(int) override {}
        // Stores a copy, so the album can still be used after the searcher has been released.
        void OnFolderFound(CFolder* pFolder, bool) override { albums.push_back(*pFolder); }
        void OnProgress(int, int) override {}
        void OnEnd(int) override {}
        std::vector<CFolder> albums;
    } handler;
    std::wstring strRoot = temp / L"Pictures";
    ::CreateDirectoryW(strRoot.c_str(), nullptr);
    std::string json = R"({"tool": {"photoRoots": [")";
    // A backslash must be doubled inside a JSON string: C:\T is written as C:\\T. Other characters
    // are narrowed to one byte, which keeps ASCII paths intact.
    for (wchar_t ch : strRoot)
        json += ch == L'\\' ? std::string("\\\\") : std::string(1, static_cast<char>(ch));
    json += "\"]}}";
    // Numbering from 10 keeps the names at two digits, so text order equals number order for up to
    // 90 albums. A later call with a larger count reuses the existing folders: 2 and then 9 gives
    // nine albums, not eleven.
    for (int i = 0; i < nCount; ++i) {
        const std::wstring strAlbum = strRoot + L"\\album" + std::to_wstring(10 + i);
        ::CreateDirectoryW(strAlbum.c_str(), nullptr);
        const HANDLE hFile = ::CreateFileW((strAlbum + L"\\p.jpg").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           0, nullptr);
        ::CloseHandle(hFile);
    }
    veltatest::CStandInFiles files;
    files.SetScenario(json);
    IFolderSearcher* pSearcher = IFolderSearcher::Create();
    pSearcher->SetHandler(&handler);
    pSearcher->AppendFolders(1);
    pSearcher->Start(1);
    pSearcher->Wait(INFINITE);
    pSearcher->SetHandler(nullptr);
    IFolderSearcher::Release(&pSearcher);
    // The list is given raw pointers to these objects. Holding each through a unique_ptr keeps its
    // address fixed when the vector grows or is moved into the fixture.
    std::vector<std::unique_ptr<PhotoFolderInfo>> infos;
    for (const CFolder& album : handler.albums) {
        auto pInfo = std::make_unique<PhotoFolderInfo>();
        // Assigns the CFolder part only; the members PhotoFolderInfo adds keep the values they
        // were constructed with.
        static_cast<CFolder&>(*pInfo) = album;
        infos.push_back(std::move(pInfo));
    }
    return infos;
}

class AlbumList : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, m_parent.Create(nullptr, RECT{0, 0, 700, 450}));
        const RECT rc = {0, 0, 654, 384};
        ASSERT_NE(nullptr, m_list.Create(m_parent, rc, nullptr, 0, 0, kListId));
        m_list.SetItemSize(156, 137);
        m_list.SetMargins(5, 16, 0, 0);
        m_list.AddGroup(kGroup, L"");
    }
    void TearDown() override
    {
        // The windows go here, while m_albums still owns the albums the list points to; the
        // fixture's members are destroyed only after TearDown.
        m_list.DestroyWindow();
        m_parent.DestroyWindow();
    }
    // Each call frees the albums of the one before, so a list that still shows them must be
    // destroyed first, as the scroll bar test does.
    void Fill(int nCount)
    {
        m_albums = FindAlbums(m_temp, nCount);
        // A failed ASSERT leaves only Fill; the calling test goes on with an empty list.
        ASSERT_EQ(static_cast<size_t>(nCount), m_albums.size());
        for (auto& pAlbum : m_albums)
            m_list.AddItem(kGroup, pAlbum.get(), 0, -1);
        m_list.UpdateLayout();
    }
    static LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

    testsupport::TempFolder m_temp;
    ListParent m_parent;
    CPhotoBackupListCtrl m_list;
    std::vector<std::unique_ptr<PhotoFolderInfo>> m_albums;
};

TEST_F(AlbumList, AlbumsAreKeptNewestFirstAndEqualTimesKeepTheirOrder)
{
    PhotoFolderInfo at10, at12, at11, alsoAt11;
    at10.tmCreate = 10 * 3600;
    at12.tmCreate = 12 * 3600;
    at11.tmCreate = 11 * 3600;
    alsoAt11.tmCreate = 11 * 3600;
    for (PhotoFolderInfo* pInfo : {&at10, &at12, &at11, &alsoAt11})
        EXPECT_EQ(1, m_list.AddItem(kGroup, pInfo, 0, -1));
    const PhotoFolderInfo* expected[] = {&at12, &at11, &alsoAt11, &at10};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], m_list.GetItem(kGroup, i)) << "position " << i;
    // Index -1 asks for the last item.
    EXPECT_EQ(&at10, m_list.GetItem(kGroup, -1));

    // Many at once go where one by one would put them: after the listed ones of their time.
    PhotoFolderInfo at13, laterAt11, at9;
    at13.tmCreate = 13 * 3600;
    laterAt11.tmCreate = 11 * 3600;
    at9.tmCreate = 9 * 3600;
    // The batch is handed over unsorted: 13 goes to the front, 9 to the end, and 11 to index 4
    // behind the two already there. The result 1 means success, not the number added.
    EXPECT_EQ(1, m_list.AddItems(kGroup, {&laterAt11, &at9, &at13}, 0, -1));
    const PhotoFolderInfo* merged[] = {&at13, &at12, &at11, &alsoAt11, &laterAt11, &at10, &at9};
    ASSERT_EQ(7, m_list.GetItemCount(kGroup));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(merged[i], m_list.GetItem(kGroup, i)) << "position " << i;

    // Missing groups and indexes, a key used twice.
    EXPECT_EQ(0, m_list.AddItem(7, &at10, 0, -1));
    EXPECT_EQ(0, m_list.AddItems(7, {&at10}, 0, -1));
    // Seven items have indexes 0 to 6, so 7 is the first one past the end.
    EXPECT_EQ(nullptr, m_list.GetItem(kGroup, 7));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_MATCH), ::GetLastError());
    EXPECT_EQ(-1, m_list.AddGroup(kGroup, L"again"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), ::GetLastError());
}

TEST_F(AlbumList, NineAlbumsMakeThreeRowsAndAScrollBarThatTwoDoNot)
{
    Fill(2);
    // (654 - 5) / 156 gives four whole columns. Two albums fill one row, 16 + 137 = 153 pixels
    // high, well within the 384 of the window.
    EXPECT_EQ(4, m_list.m_nColumns);
    EXPECT_FALSE(m_list.GetStyle() & WS_VSCROLL);

    m_list.DestroyWindow();
    ASSERT_NE(nullptr, m_list.Create(m_parent, RECT{0, 0, 654, 384}, nullptr, 0, 0, kListId));
    // SetItemSize is not repeated, yet rows of 137 are expected below: the item size has to
    // outlast the window, while margins and group are set anew.
    m_list.SetMargins(5, 16, 0, 0);
    m_list.AddGroup(kGroup, L"");
    Fill(9);
    // Nine albums in four columns take three rows, so the height is 16 + 411 = 427, more than the
    // 384 visible.
    EXPECT_EQ(16 + 3 * 137, m_list.GroupHeight(m_list.m_vecGroups[0]));
    EXPECT_TRUE(m_list.GetStyle() & WS_VSCROLL);
    SCROLLINFO si = ScrollInfo(SIF_ALL);
    ASSERT_TRUE(m_list.GetScrollInfo(SB_VERT, &si));
    EXPECT_EQ(0, si.nMin);
    // The range ends 100 above the group's height of 427.
    EXPECT_EQ(527, si.nMax);
    EXPECT_EQ(384u, si.nPage);

    // Every cell is handed to the parent, row by row from the top margin.
    uitest::ClientPicture painted(m_list);
    // The count is exact, so a paint of the cells before this picture would add entries and fail
    // it.
    ASSERT_EQ(9u, m_parent.cells.size());
    EXPECT_EQ(4, m_parent.nGroupParts);
    EXPECT_EQ("5,16,161,153", m_parent.cells[0]);
    EXPECT_EQ("161,16,317,153", m_parent.cells[1]);
    // The ninth album opens the third row: its top is 16 + 2 * 137 = 290.
    EXPECT_EQ("5,290,161,427", m_parent.cells[8]);

    // A line down moves the content 20 pixels up.
    m_list.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(20, m_list.GetScrollPos());
}

TEST_F(AlbumList, HoverTipClickAndDoubleClick)
{
    Fill(3);
    std::vector<std::wstring> opened;
    // The opener takes the place of the real launch and records each request as one line, so no
    // Explorer window opens during the test.
    m_list.SetOpener([&](LPCWSTR szVerb, LPCWSTR szFile, LPCWSTR szParameters, int nShow) {
        opened.push_back(std::wstring(szVerb) + L" " + szFile + L" " + szParameters + L" " + std::to_wstring(nShow));
    });
    // x = 171 lies 10 pixels inside the second column, which runs from 161 to 317; y = 30 lies in
    // the only row, from 16 to 153.
    const int xSecond = 5 + 156 + 10;

    m_list.SendMessage(WM_MOUSEMOVE, 0, At(xSecond, 30));
    EXPECT_EQ(0, m_list.GetHotGroup());
    EXPECT_EQ(1, m_list.m_vecGroups[0].entries[1].nState);
    ASSERT_FALSE(m_parent.notices.empty());
    EXPECT_EQ((std::pair<int, int>{LVN_HOTTRACK, 1}), m_parent.notices.back());
    TOOLINFOW ti = {};
    ti.cbSize = sizeof(ti);
    ti.hwnd = m_list;
    // A tool is identified by its window and id together, so both must match what the list
    // registered for the text to be found.
    ti.uId = CPhotoBackupListCtrl::kToolId;
    wchar_t szTip[300] = {};
    ti.lpszText = szTip;
    m_list.ToolTip().SendMessage(TTM_GETTEXTW, 300, reinterpret_cast<LPARAM>(&ti));
    // Compared with the list's own item 1, not m_albums[1], because sorting by creation time may
    // change the order in which the albums were found.
    EXPECT_STREQ(m_list.GetItem(kGroup, 1)->GetPath(), szTip);

    // Moving off the cell clears its state.
    m_list.SendMessage(WM_MOUSEMOVE, 0, At(xSecond, 300));
    EXPECT_EQ(0, m_list.m_vecGroups[0].entries[1].nState);
    EXPECT_EQ(-1, m_list.GetHotGroup());

    struct Click {
        int x, y, nItem;
    } clicks[] = {{xSecond, 30, 1}, {10, 30, 0}, {xSecond, 300, -1}, {2, 30, -1}, {5 + 3 * 156 + 5, 30, -1}};
    for (const Click& click : clicks) {
        m_parent.notices.clear();
        m_list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(click.x, click.y));
        ASSERT_EQ(1u, m_parent.notices.size());
        EXPECT_EQ((std::pair<int, int>{NM_CLICK, click.nItem}), m_parent.notices[0]) << click.x << "," << click.y;
    }

    // A double click opens Explorer on the first picture, quoted; not once the picture is gone.
    const PhotoFolderInfo* pFirst = m_list.GetItem(kGroup, 0);
    const std::wstring strPicture = pFirst->GetFileInfo(0)->szPath;
    m_list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, At(10, 30));
    // The closing 5 is the show command, SW_SHOW.
    EXPECT_EQ(std::vector<std::wstring>{L"open explorer.exe /select,\"" + strPicture + L"\" 5"}, opened);
    ::DeleteFileW(strPicture.c_str());
    m_list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, At(10, 30));
    // The count stays at one: the second double click hits the same cell, but its file was deleted
    // just before.
    EXPECT_EQ(1u, opened.size());

    // Removing by path takes out only that album.
    m_list.RemoveItems(kGroup, {std::wstring(m_list.GetItem(kGroup, 1)->GetPath())});
    EXPECT_EQ(2, m_list.GetItemCount(kGroup));
}

}  // namespace
