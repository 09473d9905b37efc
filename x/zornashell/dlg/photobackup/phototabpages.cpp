/*
 * Keeps the albums of a tab page, shows them as tiles and has their thumbnails made on a worker
 * thread. AddAlbum and RemoveAlbum change the lists under m_lock and post at most one pending
 * notice of each kind; the notice leads to TakeInChanges, which updates the list control. DrawTile
 * notes which thumbnails are missing, RequestThumbnails hands them to the maker, and ThumbnailMade
 * stores each result and has the list drawn again. The two derived pages differ in titles, tick
 * pictures and what a click does. DestroyPage ends the worker before it frees pictures and
 * records.
 */
#include "dlg/photobackup/phototabpages.h"

#include "uitheme/uitheme.h"
#include "zornahelper/zornahelper.h"

#include <algorithm>
#include <ctime>

namespace {

constexpr int kTileWidth = 156;
constexpr int kTileHeight = 137;
constexpr int kThumbCells = 6;
constexpr int kCellWidth = 41;
constexpr int kCellHeight = 39;
constexpr COLORREF kNameColour = RGB(130, 130, 130);
constexpr COLORREF kInfoColour = RGB(170, 170, 170);

CString LoadText(UINT nId)
{
    CString str;
    str.LoadString(nId);
    return str;
}

// Returns a pointer into szPath, not a copy. A separator at the very end does not count:
// "D:\Photos\Trip\" gives "Trip\", and a path without an inner separator comes back whole.
LPCWSTR LeafOf(LPCWSTR szPath)
{
    LPCWSTR szLeaf = szPath;
    for (LPCWSTR p = szPath; *p != L'\0'; ++p) {
        if ((*p == L'\\' || *p == L'/') && p[1] != L'\0')
            szLeaf = p + 1;
    }
    return szLeaf;
}

// The size is passed explicitly because GDI+ would otherwise scale the picture by its own
// resolution. A picture that is not loaded draws nothing.
void DrawImage(Gdiplus::Graphics& graphics, const CGdiPlusBitmap& image, int x, int y)
{
    if (Gdiplus::Bitmap* pBitmap = image.GetBitmap())
        graphics.DrawImage(pBitmap, x, y, static_cast<INT>(pBitmap->GetWidth()), static_cast<INT>(pBitmap->GetHeight()));
}

int WidthOf(const CGdiPlusBitmap& image)
{
    return image.GetBitmap() != nullptr ? static_cast<int>(image.GetBitmap()->GetWidth()) : 0;
}

// The album's creation day, count of pictures and size: "2024-05-01 12枚 3.4MB".
CString AlbumInfoLine(const PhotoFolderInfo& album)
{
    CString strDay;
    const __time64_t tm = album.tmCreate;
    struct tm local = {};
    // If the time cannot be converted, the day stays empty and the line still shows count and
    // size.
    if (_localtime64_s(&local, &tm) == 0) {
        wchar_t szDay[64] = {};
        if (wcsftime(szDay, 64, LoadText(852), &local) != 0)
            strDay = szDay;
    }
    CString strCount;
    strCount.Format(LoadText(10080), static_cast<int>(album.GetFileCount()));
    return strDay + L" " + strCount + L" " + CZornahelper::FormatSize(album.GetSize(), 1);
}

// The first pictures of an album, as many as its thumbnail shows.
std::vector<CString> ThumbnailPictures(const CFolder& album)
{
    std::vector<CString> vecPictures;
    const unsigned nCells = std::min<unsigned>(kThumbCells, album.GetFileCount());
    for (unsigned i = 0; i < nCells; ++i) {
        const CSampleFileInfo* pFile = album.GetFileInfo(i);
        // An entry without file info still takes its place as an empty path, so the pictures after
        // it keep their cells.
        vecPictures.push_back(pFile != nullptr ? CString(pFile->szPath) : CString());
    }
    return vecPictures;
}

// Works on copied paths only, so the worker thread never touches an album record. Returns null
// only when the bitmap itself cannot be created; a picture that cannot be read just leaves its
// cell transparent.
std::unique_ptr<Gdiplus::Bitmap> MakeThumbnail(const std::vector<CString>& vecPictures)
{
    auto pThumb = std::make_unique<Gdiplus::Bitmap>(CPhotoTabPageBase::kThumbWidth, CPhotoTabPageBase::kThumbHeight,
                                                    PixelFormat32bppARGB);
    if (pThumb->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    Gdiplus::Graphics graphics(pThumb.get());
    for (size_t i = 0; i < vecPictures.size() && i < static_cast<size_t>(kThumbCells); ++i) {
        if (vecPictures[i].IsEmpty())
            continue;
        Gdiplus::Bitmap picture(vecPictures[i], FALSE);
        if (picture.GetLastStatus() != Gdiplus::Ok)
            continue;
        std::unique_ptr<Gdiplus::Image> pSmall(picture.GetThumbnailImage(kCellWidth, kCellHeight, nullptr, nullptr));
        if (pSmall == nullptr || pSmall->GetLastStatus() != Gdiplus::Ok)
            continue;
        // Three columns by two rows: picture 4 lands at x = 6 + 46 * 1 = 52, y = 4 + 49 * 1 = 53.
        // The last cell ends 92 down, where DrawTile starts the tick and the name.
        graphics.DrawImage(pSmall.get(), static_cast<INT>(6 + 46 * (i % 3)), static_cast<INT>(4 + 49 * (i / 3)),
                           kCellWidth, kCellHeight);
    }
    return pThumb;
}

}  // namespace

std::unique_ptr<Gdiplus::Bitmap> MakeAlbumThumbnail(const CFolder& album)
{
    return MakeThumbnail(ThumbnailPictures(album));
}

// ---- the picture maker ----

void CThumbnailMaker::Request(HWND hTarget, std::vector<Job> vecJobs)
{
    {
        // The new jobs replace those still waiting, so tiles scrolled out of view do not hold up
        // the visible ones. A dropped tile has no entry in m_mapThumbs and is asked for again when
        // it is next drawn. Clearing m_bStop lets the maker be used again after Stop.
        std::lock_guard<std::mutex> guard(m_lock);
        m_hTarget = hTarget;
        m_bStop = false;
        // The first request of a paint is its top left tile: served first.
        std::reverse(vecJobs.begin(), vecJobs.end());
        // Run takes jobs from the back, so A, B, C is stored as C, B, A and A is made first.
        m_vecWaiting = std::move(vecJobs);
    }
    // The thread starts with the first request and is then reused. m_thread is not covered by
    // m_lock, so Request and Stop belong on the same thread.
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Run(); });
    m_wake.notify_one();
}

// Drops the waiting jobs but waits for the one in hand. Once this returns, the worker posts no
// more pictures, which DestroyPage relies on when it empties the queue.
void CThumbnailMaker::Stop()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bStop = true;
        m_vecWaiting.clear();
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void CThumbnailMaker::Run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        // The condition is tested under the lock, so a request or stop made before the wait begins
        // is not missed.
        m_wake.wait(lock, [this] { return m_bStop || !m_vecWaiting.empty(); });
        if (m_bStop)
            return;
        Job job = std::move(m_vecWaiting.back());
        m_vecWaiting.pop_back();
        const HWND hTarget = m_hTarget;
        // Decoding pictures is slow; with the lock released, Request and Stop can get in
        // meanwhile. The target window was copied while the lock was held.
        lock.unlock();
        auto pMade = std::make_unique<AlbumThumbnail>();
        pMade->strPath = job.strPath;
        // The result is posted even when the bitmap is null, so that ThumbnailMade records the
        // path and the tile does not ask for it over and over.
        pMade->pBitmap = MakeThumbnail(job.vecPictures);
        // A posted message owns the object and its receiver frees it; if posting fails, pMade
        // still owns it and frees it here.
        if (::PostMessage(hTarget, WM_PHOTOBACKUP_THUMBNAIL, 0, reinterpret_cast<LPARAM>(pMade.get())))
            pMade.release();
        lock.lock();
    }
}

// ---- the shared store ----

CPhotoTabPageBase::CPhotoTabPageBase() = default;

CPhotoTabPageBase::~CPhotoTabPageBase() = default;

// Takes ownership of the record, which then lives until DestroyPage. Three albums added before the
// page handles its notice cause one message, and TakeInChanges picks up all three.
void CPhotoTabPageBase::AddAlbum(PhotoFolderInfo* pAlbum)
{
    if (pAlbum == nullptr)
        return;
    bool bPost = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_vecOwned.emplace_back(pAlbum);
        m_vecAlbums.push_back(pAlbum);
        m_vecUnlisted.push_back(pAlbum);
        bPost = !m_bAddedQueued;
        m_bAddedQueued = true;
    }
    if (bPost)
        PostNotice(WM_PHOTOBACKUP_ALBUMADDED, m_bAddedQueued);
}

// Must be called without m_lock held. When posting fails, the flag is taken back so that the next
// change posts again; the albums and removals already noted stay in their lists and are taken in
// then.
void CPhotoTabPageBase::PostNotice(UINT uMsg, bool& bQueued)
{
    if (PostPhotoMessage(PageWnd(), uMsg, 0, 0))
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    bQueued = false;
}

int CPhotoTabPageBase::GetAlbumCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(m_vecAlbums.size());
}

// Copies the pointers only; the records stay with the page and are gone after DestroyPage.
std::vector<PhotoFolderInfo*> CPhotoTabPageBase::GetAlbums()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_vecAlbums;
}

// fn runs with m_lock held. The mutex is not recursive, so fn must not call GetAlbumCount,
// HasCheckedAlbum or anything that repaints the page, as Paint takes the lock too.
void CPhotoTabPageBase::WithAlbums(const std::function<void(std::vector<PhotoFolderInfo*>&)>& fn)
{
    std::lock_guard<std::mutex> guard(m_lock);
    fn(m_vecAlbums);
}

BOOL CPhotoTabPageBase::HasCheckedAlbum()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return std::any_of(m_vecAlbums.begin(), m_vecAlbums.end(),
                       [](const PhotoFolderInfo* p) { return p->bChecked != 0; });
}

void CPhotoTabPageBase::SetFlag(BOOL bFlag)
{
    m_bFlag = bFlag;
    if (::IsWindow(PageWnd()))
        Redraw();
}

// Null means either that the thumbnail has not been made or that making it failed.
Gdiplus::Bitmap* CPhotoTabPageBase::GetThumbnail(LPCWSTR szPath) const
{
    const auto it = m_mapThumbs.find(szPath);
    return it != m_mapThumbs.end() ? it->second.pBitmap.get() : nullptr;
}

// Must run before the first tile is drawn, since DrawTile and TickImage use these shared pictures
// without testing the pointers.
void CPhotoTabPageBase::CreateList(HWND hWnd)
{
    m_hFont = CUITheme::Instance().GetFont(0);
    m_pTile = SharePicture(568, RT_RCDATA);
    m_pTileHot = SharePicture(808, RT_RCDATA);
    m_pTicked = SharePicture(806, RT_RCDATA);
    RECT rc = {};
    ::GetClientRect(hWnd, &rc);
    if (m_List.Create(hWnd, rc, nullptr, 0, 0, kListId) != nullptr) {
        m_List.SetItemSize(kTileWidth, kTileHeight);
        m_List.SetMargins(5, 16, 0, 0);
        m_List.SetFont(m_hFont);
    }
}

// The order matters: first the worker is stopped so nothing new is posted, then the queued
// pictures are freed, then the list goes, and last the records its items point to. It must run on
// the page's thread while the window still exists, because PeekMessage sees only the calling
// thread's queue.
void CPhotoTabPageBase::DestroyPage()
{
    m_nGroup = -1;
    ResetFlags();
    m_maker.Stop();
    // Pictures still queued to this window are freed with it.
    MSG msg;
    while (::PeekMessage(&msg, PageWnd(), WM_PHOTOBACKUP_THUMBNAIL, WM_PHOTOBACKUP_THUMBNAIL, PM_REMOVE))
        delete reinterpret_cast<AlbumThumbnail*>(msg.lParam);
    m_mapThumbs.clear();
    m_vecMissing.clear();
    m_bPainted = false;
    if (m_List.IsWindow())
        m_List.DestroyWindow();
    // The records go with the window; a notice still queued finds nothing to take in.
    std::lock_guard<std::mutex> guard(m_lock);
    m_vecUnlisted.clear();
    m_vecRemovals.clear();
    m_bAddedQueued = false;
    m_bRemovedQueued = false;
    m_vecAlbums.clear();
    m_vecOwned.clear();
}

// Paints at once (RDW_UPDATENOW), so it must not be called with m_lock held: Paint asks for the
// album count, which takes the lock.
void CPhotoTabPageBase::Redraw()
{
    // The list's frame too: its scroll bar follows the albums added since the last paint.
    if (m_List.IsWindow())
        m_List.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
    ::RedrawWindow(PageWnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    m_dwLastPaint = ::GetTickCount();
    m_bPainted = true;
}

// Limits immediate paints to one per kRepaintMs while albums pour in. In between, the windows are
// only marked invalid, without RDW_UPDATENOW.
void CPhotoTabPageBase::RedrawSoon()
{
    if (!m_bPainted || ::GetTickCount() - m_dwLastPaint >= kRepaintMs) {
        Redraw();
        return;
    }
    // The rest is painted when the queue is empty, or by the next change after kRepaintMs.
    if (m_List.IsWindow())
        m_List.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
    ::RedrawWindow(PageWnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Takes ownership of pMade. nDrawn is a running stamp, renewed at every draw, so the smallest one
// marks the thumbnail unseen for longest: of stamps 7, 12 and 9, the one with 7 goes first. The
// new entry has the highest stamp and is not the one dropped.
void CPhotoTabPageBase::ThumbnailMade(AlbumThumbnail* pMade)
{
    std::unique_ptr<AlbumThumbnail> pOwned(pMade);
    if (pOwned == nullptr)
        return;
    Thumbnail& thumb = m_mapThumbs[pOwned->strPath];
    thumb.pBitmap = std::move(pOwned->pBitmap);
    thumb.nDrawn = ++m_nDraws;
    while (m_mapThumbs.size() > kMaxThumbnails) {
        auto oldest = std::min_element(m_mapThumbs.begin(), m_mapThumbs.end(),
                                       [](const auto& a, const auto& b) { return a.second.nDrawn < b.second.nDrawn; });
        m_mapThumbs.erase(oldest);
    }
    if (m_List.IsWindow())
        m_List.Invalidate(FALSE);
}

// m_vecMissing must be truly empty afterwards, because DrawTile posts the next notice only when it
// finds the list empty; a moved-from vector does not promise that, hence the clear.
void CPhotoTabPageBase::RequestThumbnails()
{
    if (m_vecMissing.empty())
        return;
    m_maker.Request(PageWnd(), std::move(m_vecMissing));
    m_vecMissing.clear();
}

void CPhotoTabPageBase::AlbumAdded()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Cleared before the lists are taken. An album added in between then posts a notice of its
        // own; cleared afterwards, it could stay unlisted with no notice on its way.
        m_bAddedQueued = false;
    }
    TakeInChanges();
}

void CPhotoTabPageBase::AlbumRemoved()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bRemovedQueued = false;
    }
    TakeInChanges();
}

// Swaps both lists out under the lock and does the window work without it, as the repaint at the
// end takes the lock again. A notice that finds both lists empty does nothing.
void CPhotoTabPageBase::TakeInChanges()
{
    std::vector<PhotoFolderInfo*> vecAdded;
    std::vector<std::wstring> vecRemoved;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        vecAdded.swap(m_vecUnlisted);
        vecRemoved.swap(m_vecRemovals);
    }
    if (vecAdded.empty() && vecRemoved.empty())
        return;
    // An album is ticked as it enters the list, whatever bChecked held before.
    for (PhotoFolderInfo* pAlbum : vecAdded)
        pAlbum->bChecked = 1;
    // Forgets the thumbnail too, so a later album of the same path gets a fresh one.
    for (const std::wstring& strPath : vecRemoved)
        m_mapThumbs.erase(strPath.c_str());
    if (!vecAdded.empty())
        m_nGroup = 0;
    if (m_List.IsWindow()) {
        // Removals first: an album removed was listed already (one not listed yet is taken from
        // the unlisted instead), and a later album of the same path stays.
        m_List.RemoveItems(0, vecRemoved);
        if (!vecAdded.empty()) {
            // Group 0 is created with the first albums; after that only its title is set again.
            if (auto* pGroup = m_List.GetGroup(0))
                pGroup->strName = LoadText(GroupTitleId());
            else
                m_List.AddGroup(0, LoadText(GroupTitleId()));
            m_List.AddItems(0, std::move(vecAdded), 0, -1);
        }
        m_List.UpdateLayout(FALSE);
    }
    RedrawSoon();
}

void CPhotoTabPageBase::Clicked(const NMITEMACTIVATE& nm)
{
    if (nm.iItem == -1)
        return;
    // The item number counts within a group, so the hot group is needed to find the album.
    PhotoFolderInfo* pAlbum = m_List.GetItem(m_List.GetHotGroup(), nm.iItem);
    if (pAlbum == nullptr)
        return;
    OnAlbumClicked(*pAlbum);
    m_List.Invalidate(FALSE);
}

// Draws one tile on the page's thread; itemData is the album record's pointer. The layers go down
// in order: background, thumbnail, tick, then name and info line.
void CPhotoTabPageBase::DrawTile(const DRAWITEMSTRUCT& dis)
{
    if (dis.CtlType != ODT_SUPERLIST_ITEM || dis.itemData == 0)
        return;
    const auto& album = *reinterpret_cast<const PhotoFolderInfo*>(dis.itemData);
    RECT rc = dis.rcItem;
    rc.left += 9;
    rc.bottom -= 7;
    HDC hDC = dis.hDC;
    {
        // The inner block ends the Graphics object before plain GDI calls use the same device
        // context, since the two must not be mixed while it lives.
        Gdiplus::Graphics graphics(hDC);
        DrawImage(graphics, dis.itemState == 1 ? *m_pTileHot : *m_pTile, rc.left, rc.top);
        const auto itThumb = m_mapThumbs.find(album.GetPath());
        if (itThumb == m_mapThumbs.end()) {
            // Asked for once this paint is over; the tile is drawn again when the picture comes.
            if (m_vecMissing.empty())
                ::PostMessage(PageWnd(), WM_PHOTOBACKUP_WANTTHUMBNAILS, 0, 0);
            const CString strPath = album.GetPath();
            // The same tile can be painted again before the request goes out; the path test keeps
            // it from being asked for twice.
            if (std::none_of(m_vecMissing.begin(), m_vecMissing.end(),
                             [&](const CThumbnailMaker::Job& r) { return r.strPath == strPath; }))
                m_vecMissing.push_back({strPath, ThumbnailPictures(album)});
        } else {
            // Drawing renews the stamp, so thumbnails in view are the last to be dropped by
            // ThumbnailMade.
            itThumb->second.nDrawn = ++m_nDraws;
            if (Gdiplus::Bitmap* pThumb = itThumb->second.pBitmap.get())
                graphics.DrawImage(pThumb, static_cast<INT>(rc.left), static_cast<INT>(rc.top),
                                   static_cast<INT>(pThumb->GetWidth()), static_cast<INT>(pThumb->GetHeight()));
        }
        DrawImage(graphics, TickImage(album), rc.left + 4, rc.top + 92);
    }
    const int nTickWidth = WidthOf(TickImage(album));
    const HFONT hOldFont = static_cast<HFONT>(::SelectObject(hDC, m_hFont));
    ::SetBkMode(hDC, TRANSPARENT);
    ::SetTextColor(hDC, kNameColour);
    const CString strName = LeafOf(album.GetPath());
    SIZE sizeName = {};
    ::GetTextExtentPoint32W(hDC, strName, strName.GetLength(), &sizeName);
    // A name is centred only if it stays clear of the tick on the left. With a tick 16 wide the
    // limit is 114 - 32 = 82: a name 81 wide is centred, one 82 wide starts at rc.left + 24 and is
    // cut with an ellipsis. DT_NOPREFIX keeps an "&" in a folder name visible.
    if (sizeName.cx < 114 - 2 * nTickWidth) {
        RECT rcName = {rc.left, rc.top + 92, rc.right, rc.top + 92 + sizeName.cy};
        ::DrawTextW(hDC, strName, strName.GetLength(), &rcName, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    } else {
        RECT rcName = {rc.left + nTickWidth + 8, rc.top + 92, rc.right, rc.top + 92 + sizeName.cy};
        ::DrawTextW(hDC, strName, strName.GetLength(), &rcName,
                    DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    ::SelectObject(hDC, CUITheme::Instance().GetFont(5));
    ::SetTextColor(hDC, kInfoColour);
    const CString strInfo = AlbumInfoLine(album);
    RECT rcInfo = {rc.left + 2, rc.bottom - 22, rc.right, rc.bottom};
    ::DrawTextW(hDC, strInfo, strInfo.GetLength(), &rcInfo, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    ::SelectObject(hDC, hOldFont);
}

void CPhotoTabPageBase::Paint(HWND hWnd, HDC hDC)
{
    RECT rc = {};
    ::GetClientRect(hWnd, &rc);
    ::FillRect(hDC, &rc, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    // The notice needs both the flag and an empty page. The list is hidden for it, as it would
    // cover the text, and is shown again at the next paint once an album is there.
    const bool bNotice = m_bFlag && GetAlbumCount() == 0;
    if (m_List.IsWindow())
        m_List.ShowWindow(bNotice ? SW_HIDE : SW_SHOW);
    if (!bNotice)
        return;
    const HFONT hOldFont = static_cast<HFONT>(::SelectObject(hDC, CUITheme::Instance().GetFont(6)));
    ::SetBkMode(hDC, TRANSPARENT);
    ::SetTextColor(hDC, RGB(102, 102, 102));
    const CString strNotice = LoadText(NoticeId());
    ::DrawTextW(hDC, strNotice, strNotice.GetLength(), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(hDC, hOldFont);
}

// ---- the new-albums page ----

LRESULT CNewPhotoTabPage::OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    m_imgUnticked.Load(807, RT_RCDATA);
    // Left unhandled so that WM_CREATE goes on to the handlers further along.
    bHandled = FALSE;
    return 0;
}

// Finds the album by its exact path, so pAlbum may be another record than the one added. An album
// not yet listed just leaves both lists; a listed one is queued by path for TakeInChanges. The
// page's own record stays in m_vecOwned, because the list control may still point to it.
void CNewPhotoTabPage::RemoveAlbum(PhotoFolderInfo* pAlbum)
{
    if (pAlbum == nullptr)
        return;
    bool bPost = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto it = std::find_if(m_vecAlbums.begin(), m_vecAlbums.end(), [pAlbum](const PhotoFolderInfo* p) {
            return wcscmp(p->GetPath(), pAlbum->GetPath()) == 0;
        });
        if (it == m_vecAlbums.end())
            return;
        // Looked up before the erase below, which makes it invalid.
        const auto itUnlisted = std::find(m_vecUnlisted.begin(), m_vecUnlisted.end(), *it);
        m_vecAlbums.erase(it);
        if (itUnlisted != m_vecUnlisted.end()) {
            m_vecUnlisted.erase(itUnlisted);
            return;
        }
        m_vecRemovals.emplace_back(pAlbum->GetPath());
        bPost = !m_bRemovedQueued;
        m_bRemovedQueued = true;
    }
    if (bPost)
        PostNotice(WM_PHOTOBACKUP_ALBUMREMOVED, m_bRemovedQueued);
}

LRESULT CNewPhotoTabPage::OnAlbumRemoved(UINT, WPARAM, LPARAM, BOOL&)
{
    AlbumRemoved();
    return 0;
}

// Does nothing while ticking is off. Unlike a click it sends no WM_PHOTOBACKUP_SELCHANGED, so
// totals are the caller's task. Redraw comes after WithAlbums has released the lock.
void CNewPhotoTabPage::CheckAll(BOOL bCheck)
{
    if (!m_bTicking)
        return;
    WithAlbums([bCheck](std::vector<PhotoFolderInfo*>& albums) {
        for (PhotoFolderInfo* pAlbum : albums)
            pAlbum->bChecked = bCheck ? 1 : 0;
    });
    if (IsWindow())
        Redraw();
}

UINT CNewPhotoTabPage::GroupTitleId() const
{
    return 10073;
}

UINT CNewPhotoTabPage::NoticeId() const
{
    return 10107;
}

const CGdiPlusBitmapResource& CNewPhotoTabPage::TickImage(const PhotoFolderInfo& album) const
{
    return album.bChecked != 0 ? *m_pTicked : m_imgUnticked;
}

// The tick is changed first, so the parent learns whether any album is ticked now: unticking the
// only ticked album sends 0. SendMessage returns after the parent has handled it, and Clicked then
// redraws the list.
void CNewPhotoTabPage::OnAlbumClicked(PhotoFolderInfo& album)
{
    if (!m_bTicking)
        return;
    album.bChecked = album.bChecked != 0 ? 0 : 1;
    GetParent().SendMessage(WM_PHOTOBACKUP_SELCHANGED, kListId, HasCheckedAlbum() ? 1 : 0);
}

// Called from DestroyPage, so a page created again starts with ticking allowed and no notice.
void CNewPhotoTabPage::ResetFlags()
{
    m_bTicking = TRUE;
    m_bFlag = FALSE;
}

// ---- the backed-up page ----

UINT CBackupedPhotoTabPage::GroupTitleId() const
{
    return 10074;
}

UINT CBackupedPhotoTabPage::NoticeId() const
{
    return 10106;
}

// Shows the tick whatever bChecked holds, so a click on this page changes the record but not the
// picture.
const CGdiPlusBitmapResource& CBackupedPhotoTabPage::TickImage(const PhotoFolderInfo&) const
{
    return *m_pTicked;
}

// Unlike the new-albums page, the parent is not told of the change.
void CBackupedPhotoTabPage::OnAlbumClicked(PhotoFolderInfo& album)
{
    album.bChecked = album.bChecked != 0 ? 0 : 1;
}

void CBackupedPhotoTabPage::ResetFlags()
{
    m_bFlag = FALSE;
}
