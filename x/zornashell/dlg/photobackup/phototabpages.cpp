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

LPCWSTR LeafOf(LPCWSTR szPath)
{
    LPCWSTR szLeaf = szPath;
    for (LPCWSTR p = szPath; *p != L'\0'; ++p) {
        if ((*p == L'\\' || *p == L'/') && p[1] != L'\0')
            szLeaf = p + 1;
    }
    return szLeaf;
}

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
    if (_localtime64_s(&local, &tm) == 0) {
        wchar_t szDay[64] = {};
        if (wcsftime(szDay, 64, LoadText(852), &local) != 0)
            strDay = szDay;
    }
    CString strCount;
    strCount.Format(LoadText(10080), static_cast<int>(album.GetFileCount()));
    return strDay + L" " + strCount + L" " + CZornahelper::FormatSize(album.GetSize(), 1);
}

}  // namespace

std::unique_ptr<Gdiplus::Bitmap> MakeAlbumThumbnail(const CFolder& album)
{
    auto pThumb = std::make_unique<Gdiplus::Bitmap>(CPhotoTabPageBase::kThumbWidth, CPhotoTabPageBase::kThumbHeight,
                                                    PixelFormat32bppARGB);
    if (pThumb->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    Gdiplus::Graphics graphics(pThumb.get());
    const unsigned nCells = std::min<unsigned>(kThumbCells, album.GetFileCount());
    for (unsigned i = 0; i < nCells; ++i) {
        const CSampleFileInfo* pFile = album.GetFileInfo(i);
        if (pFile == nullptr)
            continue;
        Gdiplus::Bitmap picture(pFile->szPath, FALSE);
        if (picture.GetLastStatus() != Gdiplus::Ok)
            continue;
        std::unique_ptr<Gdiplus::Image> pSmall(picture.GetThumbnailImage(kCellWidth, kCellHeight, nullptr, nullptr));
        if (pSmall == nullptr || pSmall->GetLastStatus() != Gdiplus::Ok)
            continue;
        graphics.DrawImage(pSmall.get(), static_cast<INT>(6 + 46 * (i % 3)), static_cast<INT>(4 + 49 * (i / 3)),
                           kCellWidth, kCellHeight);
    }
    return pThumb;
}

// ---- the shared store ----

CPhotoTabPageBase::CPhotoTabPageBase() = default;

CPhotoTabPageBase::~CPhotoTabPageBase()
{
    for (Gdiplus::Bitmap* pThumb : m_setPostedThumbs)
        delete pThumb;
}

void CPhotoTabPageBase::AddAlbum(PhotoFolderInfo* pAlbum)
{
    if (pAlbum == nullptr)
        return;
    bool bHasThumb = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        bHasThumb = m_setThumbPaths.count(pAlbum->GetPath()) != 0;
    }
    std::unique_ptr<Gdiplus::Bitmap> pThumb = bHasThumb ? nullptr : MakeAlbumThumbnail(*pAlbum);
    Gdiplus::Bitmap* pPosted = pThumb.get();
    WPARAM nIndex = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_vecOwned.emplace_back(pAlbum);
        m_vecAlbums.push_back(pAlbum);
        nIndex = m_vecAlbums.size() - 1;
        if (pPosted != nullptr) {
            m_setThumbPaths.insert(pAlbum->GetPath());
            m_setPostedThumbs.insert(pThumb.release());
        }
    }
    if (!::PostMessage(PageWnd(), WM_PHOTOBACKUP_ALBUMADDED, reinterpret_cast<WPARAM>(pPosted),
                       static_cast<LPARAM>(nIndex)) &&
        pPosted != nullptr) {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_setPostedThumbs.erase(pPosted) != 0)
            delete pPosted;
    }
}

int CPhotoTabPageBase::GetAlbumCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(m_vecAlbums.size());
}

std::vector<PhotoFolderInfo*> CPhotoTabPageBase::GetAlbums()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_vecAlbums;
}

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

Gdiplus::Bitmap* CPhotoTabPageBase::GetThumbnail(LPCWSTR szPath) const
{
    const auto it = m_mapThumbs.find(szPath);
    return it != m_mapThumbs.end() ? it->second.get() : nullptr;
}

void CPhotoTabPageBase::CreateList(HWND hWnd)
{
    m_hFont = CUITheme::Instance().GetFont(0);
    m_imgTile.Load(568, RT_RCDATA);
    m_imgTileHot.Load(808, RT_RCDATA);
    m_imgTicked.Load(806, RT_RCDATA);
    RECT rc = {};
    ::GetClientRect(hWnd, &rc);
    if (m_List.Create(hWnd, rc, nullptr, 0, 0, kListId) != nullptr) {
        m_List.SetItemSize(kTileWidth, kTileHeight);
        m_List.SetMargins(5, 16, 0, 0);
        m_List.SetFont(m_hFont);
    }
}

void CPhotoTabPageBase::DestroyPage()
{
    m_nGroup = -1;
    ResetFlags();
    m_mapThumbs.clear();
    if (m_List.IsWindow())
        m_List.DestroyWindow();
    // Albums, thumbnails and records still queued to this window are freed with it.
    std::lock_guard<std::mutex> guard(m_lock);
    for (Gdiplus::Bitmap* pThumb : m_setPostedThumbs)
        delete pThumb;
    m_setPostedThumbs.clear();
    m_setPostedRemovals.clear();
    m_setThumbPaths.clear();
    m_vecAlbums.clear();
    m_vecOwned.clear();
}

void CPhotoTabPageBase::Redraw()
{
    ::RedrawWindow(PageWnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

LRESULT CPhotoTabPageBase::AlbumAdded(WPARAM wParam, LPARAM lParam)
{
    auto* pPosted = reinterpret_cast<Gdiplus::Bitmap*>(wParam);
    std::unique_ptr<Gdiplus::Bitmap> pThumb;
    PhotoFolderInfo* pAlbum = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Only a thumbnail this page posted and has not taken yet is taken over.
        if (pPosted != nullptr && m_setPostedThumbs.erase(pPosted) != 0)
            pThumb.reset(pPosted);
        if (lParam >= 0 && static_cast<size_t>(lParam) < m_vecAlbums.size())
            pAlbum = m_vecAlbums[static_cast<size_t>(lParam)];
    }
    if (pAlbum == nullptr)
        return 0;
    if (pThumb != nullptr)
        m_mapThumbs[pAlbum->GetPath()] = std::move(pThumb);
    pAlbum->bChecked = 1;
    m_nGroup = 0;
    if (m_List.IsWindow()) {
        if (auto* pGroup = m_List.GetGroup(0))
            pGroup->strName = LoadText(GroupTitleId());
        else
            m_List.AddGroup(0, LoadText(GroupTitleId()));
        m_List.AddItem(0, pAlbum, 0, -1);
        m_List.UpdateLayout();
    }
    Redraw();
    return 0;
}

void CPhotoTabPageBase::PostRemoval(PhotoFolderInfo* pAlbum)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_setPostedRemovals.insert(pAlbum);
    }
    if (!::PostMessage(PageWnd(), WM_PHOTOBACKUP_ALBUMREMOVED, 0, reinterpret_cast<LPARAM>(pAlbum))) {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto it = m_setPostedRemovals.find(pAlbum);
        if (it != m_setPostedRemovals.end())
            m_setPostedRemovals.erase(it);
    }
}

bool CPhotoTabPageBase::TakePostedRemoval(PhotoFolderInfo* pAlbum)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_setPostedRemovals.find(pAlbum);
    if (it == m_setPostedRemovals.end())
        return false;
    m_setPostedRemovals.erase(it);
    return true;
}

void CPhotoTabPageBase::AlbumRemoved(PhotoFolderInfo* pAlbum)
{
    if (pAlbum == nullptr || !TakePostedRemoval(pAlbum))
        return;
    m_mapThumbs.erase(pAlbum->GetPath());
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_setThumbPaths.erase(pAlbum->GetPath());
    }
    if (m_List.IsWindow()) {
        m_List.RemoveItem(0, *pAlbum);
        m_List.UpdateLayout();
    }
    Redraw();
}

void CPhotoTabPageBase::Clicked(const NMITEMACTIVATE& nm)
{
    if (nm.iItem == -1)
        return;
    PhotoFolderInfo* pAlbum = m_List.GetItem(m_List.GetHotGroup(), nm.iItem);
    if (pAlbum == nullptr)
        return;
    OnAlbumClicked(*pAlbum);
    m_List.Invalidate(FALSE);
}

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
        Gdiplus::Graphics graphics(hDC);
        DrawImage(graphics, dis.itemState == 1 ? m_imgTileHot : m_imgTile, rc.left, rc.top);
        if (Gdiplus::Bitmap* pThumb = GetThumbnail(album.GetPath()))
            graphics.DrawImage(pThumb, static_cast<INT>(rc.left), static_cast<INT>(rc.top),
                               static_cast<INT>(pThumb->GetWidth()), static_cast<INT>(pThumb->GetHeight()));
        DrawImage(graphics, TickImage(album), rc.left + 4, rc.top + 92);
    }
    const int nTickWidth = WidthOf(TickImage(album));
    const HFONT hOldFont = static_cast<HFONT>(::SelectObject(hDC, m_hFont));
    ::SetBkMode(hDC, TRANSPARENT);
    ::SetTextColor(hDC, kNameColour);
    const CString strName = LeafOf(album.GetPath());
    SIZE sizeName = {};
    ::GetTextExtentPoint32W(hDC, strName, strName.GetLength(), &sizeName);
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
    bHandled = FALSE;
    return 0;
}

void CNewPhotoTabPage::RemoveAlbum(PhotoFolderInfo* pAlbum)
{
    if (pAlbum == nullptr)
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto it = std::find_if(m_vecAlbums.begin(), m_vecAlbums.end(), [pAlbum](const PhotoFolderInfo* p) {
            return wcscmp(p->GetPath(), pAlbum->GetPath()) == 0;
        });
        if (it == m_vecAlbums.end())
            return;
        m_vecAlbums.erase(it);
    }
    PostRemoval(pAlbum);
}

LRESULT CNewPhotoTabPage::OnAlbumRemoved(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    AlbumRemoved(reinterpret_cast<PhotoFolderInfo*>(lParam));
    return 0;
}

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
    return album.bChecked != 0 ? m_imgTicked : m_imgUnticked;
}

void CNewPhotoTabPage::OnAlbumClicked(PhotoFolderInfo& album)
{
    if (!m_bTicking)
        return;
    album.bChecked = album.bChecked != 0 ? 0 : 1;
    GetParent().SendMessage(WM_PHOTOBACKUP_SELCHANGED, kListId, HasCheckedAlbum() ? 1 : 0);
}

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

const CGdiPlusBitmapResource& CBackupedPhotoTabPage::TickImage(const PhotoFolderInfo&) const
{
    return m_imgTicked;
}

void CBackupedPhotoTabPage::OnAlbumClicked(PhotoFolderInfo& album)
{
    album.bChecked = album.bChecked != 0 ? 0 : 1;
}

void CBackupedPhotoTabPage::ResetFlags()
{
    m_bFlag = FALSE;
}
