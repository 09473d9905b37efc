// The two album tabs of the photo task page: CNewPhotoTabPage (albums not yet backed up, which the
// user ticks for copying) and CBackupedPhotoTabPage (albums in the photo folder). Each page hosts
// an album list (control 10005), draws its album tiles, keeps the albums the scan and the copy
// hand it with their thumbnails, and shows a centred notice when it has none.
//
// AddAlbum and RemoveAlbum are called on the tool library's threads: they change the album vector
// under the page's lock and tell the page window; the list is touched on the user-interface thread
// only. A search reports albums far faster than a busy page takes them in, and a thread's queue
// holds a bounded number of posted messages (10,000 by default on Windows; a post beyond fails):
// so the page keeps the albums added and removed since it last looked under its lock, and one
// notice of each kind at most stands in its queue for all of them. A notice that cannot be posted
// is tried again by the next change, and the task page takes in what is left when the scan or the
// copy ends (TakeInChanges). A page owns every album record handed to its AddAlbum (the lists
// keep pointers): they are freed when the page window is destroyed, which the task page does only
// after the library's threads have ended.
//
// A search may find thousands of albums, so a page holds pictures only for the albums it shows:
// a tile drawn without its picture asks the page's picture maker (a thread of the page's own) for
// it, the picture is posted back and the tile redrawn; at most kMaxThumbnails pictures are kept,
// the ones drawn longest ago going first. The list is redrawn at most every kRepaintMs while
// albums pour in, and once more when they stop.
#pragma once

#include "dlg/photobackup/photobackuplistctrl.h"
#include "dlg/photobackup/photobackupmsgs.h"

#include <skingui/gdiplusbitmap.h>
#include <skingui/picturecache.h>

#include <atlgdi.h>

#include <gdiplus.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The album's thumbnail: 144 x 102 pixels (32-bit ARGB) with its first six pictures at 41 x 39,
// three to a row. A picture GDI+ cannot load leaves its cell empty.
std::unique_ptr<Gdiplus::Bitmap> MakeAlbumThumbnail(const CFolder& album);

// Makes album pictures on a thread of its own and posts each to a window as an owned
// AlbumThumbnail (WM_PHOTOBACKUP_THUMBNAIL). The newest request is served first, and each request
// replaces the ones still waiting: only what the window shows now is made.
class CThumbnailMaker {
public:
    struct Job {
        CString strPath;                  // the album's
        std::vector<CString> vecPictures; // its first pictures, as many as the picture shows
    };

    CThumbnailMaker() = default;
    ~CThumbnailMaker() { Stop(); }
    CThumbnailMaker(const CThumbnailMaker&) = delete;
    CThumbnailMaker& operator=(const CThumbnailMaker&) = delete;

    // User-interface thread. The thread starts with the first request.
    void Request(HWND hTarget, std::vector<Job> vecJobs);
    // Drops the waiting requests and ends the thread (the picture being made is still posted).
    void Stop();

private:
    void Run();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<Job> m_vecWaiting;  // served from the back
    HWND m_hTarget = nullptr;
    bool m_bStop = false;
    std::thread m_thread;
};

// What WM_PHOTOBACKUP_THUMBNAIL carries: the album's path and its picture (null when it could not
// be made).
struct AlbumThumbnail {
    CString strPath;
    std::unique_ptr<Gdiplus::Bitmap> pBitmap;
};

// The album store and the window behaviour both pages share.
class CPhotoTabPageBase {
public:
    static constexpr int kListId = 10005;
    static constexpr int kThumbWidth = 144;
    static constexpr int kThumbHeight = 102;
    // Pictures kept: a few screens of tiles (a tab shows twelve at most).
    static constexpr size_t kMaxThumbnails = 48;
    static constexpr DWORD kRepaintMs = 100;

    CPhotoTabPageBase();
    virtual ~CPhotoTabPageBase();
    CPhotoTabPageBase(const CPhotoTabPageBase&) = delete;
    CPhotoTabPageBase& operator=(const CPhotoTabPageBase&) = delete;

    // Any thread. Appends the record (the page takes it over; null is ignored) and posts
    // WM_PHOTOBACKUP_ALBUMADDED unless one is queued; its picture is made when it is shown.
    void AddAlbum(PhotoFolderInfo* pAlbum);
    // User-interface thread. Lists the albums added and unlists those removed since the page last
    // looked, with one repaint.
    void TakeInChanges();
    int GetAlbumCount();
    // A copy of the album vector, in the order of arrival.
    std::vector<PhotoFolderInfo*> GetAlbums();
    // Runs fn under the page's lock on the album vector (for sorting and ticking in place).
    void WithAlbums(const std::function<void(std::vector<PhotoFolderInfo*>&)>& fn);
    BOOL HasCheckedAlbum();

    // The page's flag (new albums: the scan has finished; backed up: nothing is backed up):
    // with it set and no album, the page shows its notice instead of the list. Redraws at once.
    void SetFlag(BOOL bFlag);
    BOOL GetFlag() const { return m_bFlag; }

    CPhotoBackupListCtrl& List() { return m_List; }
    // The thumbnail the page shows for a path (null when it has none). User-interface thread.
    Gdiplus::Bitmap* GetThumbnail(LPCWSTR szPath) const;
    // How many pictures the page holds now.
    size_t GetThumbnailCount() const { return m_mapThumbs.size(); }

protected:
    // The page's own texts and pictures.
    virtual UINT GroupTitleId() const = 0;
    virtual UINT NoticeId() const = 0;
    virtual const CGdiPlusBitmapResource& TickImage(const PhotoFolderInfo& album) const = 0;
    virtual void OnAlbumClicked(PhotoFolderInfo& album) = 0;
    virtual void ResetFlags() = 0;
    virtual HWND PageWnd() const = 0;

    void CreateList(HWND hWnd);
    void DestroyPage();
    void DrawTile(const DRAWITEMSTRUCT& dis);
    void Paint(HWND hWnd, HDC hDC);
    void Redraw();
    // Invalidates the page; paints it now when the last paint is kRepaintMs old.
    void RedrawSoon();
    // The notices of AddAlbum and RemoveAlbum.
    void AlbumAdded();
    void AlbumRemoved();
    // A picture from the maker (the payload is taken over).
    void ThumbnailMade(AlbumThumbnail* pMade);
    // Hands the pictures the last paint missed to the maker.
    void RequestThumbnails();
    void Clicked(const NMITEMACTIVATE& nm);
    // Any thread, the lock not held: posts the notice uMsg, whose flag the caller has set under
    // the lock; a failed post clears it, so that the next change tries again.
    void PostNotice(UINT uMsg, bool& bQueued);

    // Guards the vector, the owned records, the changes not yet listed and the notice flags.
    std::mutex m_lock;
    std::vector<PhotoFolderInfo*> m_vecAlbums;
    std::vector<std::unique_ptr<PhotoFolderInfo>> m_vecOwned;
    std::vector<PhotoFolderInfo*> m_vecUnlisted;     // added, not in the list yet (in order)
    std::vector<std::wstring> m_vecRemovals;         // paths of albums to take out of the list
    bool m_bAddedQueued = false;                     // a WM_PHOTOBACKUP_ALBUMADDED is queued
    bool m_bRemovedQueued = false;                   // a WM_PHOTOBACKUP_ALBUMREMOVED is queued

    // User-interface thread: the pictures held (with when each was last drawn), the ones the last
    // paint missed, and their maker.
    struct Thumbnail {
        std::unique_ptr<Gdiplus::Bitmap> pBitmap;
        unsigned long long nDrawn = 0;
    };
    std::map<CString, Thumbnail> m_mapThumbs;
    unsigned long long m_nDraws = 0;
    std::vector<CThumbnailMaker::Job> m_vecMissing;
    CThumbnailMaker m_maker;
    DWORD m_dwLastPaint = 0;
    bool m_bPainted = false;

    CPhotoBackupListCtrl m_List;
    // The tile pictures, the same on both tabs: decoded once for both.
    std::shared_ptr<CGdiPlusBitmapResource> m_pTile = std::make_shared<CGdiPlusBitmapResource>();
    std::shared_ptr<CGdiPlusBitmapResource> m_pTileHot = std::make_shared<CGdiPlusBitmapResource>();
    std::shared_ptr<CGdiPlusBitmapResource> m_pTicked = std::make_shared<CGdiPlusBitmapResource>();
    HFONT m_hFont = nullptr;
    int m_nGroup = -1;
    volatile BOOL m_bFlag = FALSE;
};

// The window part of a tab page.
template <class T>
class CPhotoTabPageImpl : public CSafeDoubleBufferWindowImpl<T>, public CPhotoTabPageBase {
    using WindowBase = CSafeDoubleBufferWindowImpl<T>;

public:
    BEGIN_MSG_MAP(CPhotoTabPageImpl)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_DRAWITEM, OnDrawItem)
        MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
        MESSAGE_HANDLER(WM_MOUSEWHEEL, OnMouseWheel)
        MESSAGE_HANDLER(WM_SUPERLIST_SETCURSOR, OnListCursor)
        MESSAGE_HANDLER(WM_PHOTOBACKUP_REDRAW, OnRedraw)
        MESSAGE_HANDLER(WM_PHOTOBACKUP_ALBUMADDED, OnAlbumAdded)
        MESSAGE_HANDLER(WM_PHOTOBACKUP_THUMBNAIL, OnThumbnail)
        MESSAGE_HANDLER(WM_PHOTOBACKUP_WANTTHUMBNAILS, OnWantThumbnails)
        CHAIN_MSG_MAP(WindowBase)
    END_MSG_MAP()

    void DoPaint(HDC hDC) { Paint(this->m_hWnd, hDC); }

protected:
    HWND PageWnd() const override { return this->m_hWnd; }

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&)
    {
        CreateList(this->m_hWnd);
        return 0;
    }
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        DestroyPage();
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
    {
        const auto* pDis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (pDis->CtlID != kListId) {
            bHandled = FALSE;
            return 0;
        }
        DrawTile(*pDis);
        return TRUE;
    }
    LRESULT OnNotify(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
    {
        const auto* pNm = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
        if (pNm->hdr.idFrom == static_cast<UINT_PTR>(kListId) && pNm->hdr.code == static_cast<UINT>(NM_CLICK))
            Clicked(*pNm);
        else
            bHandled = FALSE;
        return 0;
    }
    LRESULT OnMouseWheel(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        return m_List.IsWindow() ? m_List.SendMessage(uMsg, wParam, lParam) : 0;
    }
    LRESULT OnListCursor(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        const bool bHand = wParam == 1 && reinterpret_cast<HWND>(lParam) == m_List.m_hWnd;
        ::SetCursor(::LoadCursor(nullptr, bHand ? IDC_HAND : IDC_ARROW));
        return 0;
    }
    LRESULT OnRedraw(UINT, WPARAM, LPARAM, BOOL&)
    {
        Redraw();
        return 0;
    }
    LRESULT OnAlbumAdded(UINT, WPARAM, LPARAM, BOOL&)
    {
        AlbumAdded();
        return 0;
    }
    LRESULT OnThumbnail(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        ThumbnailMade(reinterpret_cast<AlbumThumbnail*>(lParam));
        return 0;
    }
    LRESULT OnWantThumbnails(UINT, WPARAM, LPARAM, BOOL&)
    {
        RequestThumbnails();
        return 0;
    }
};

class CNewPhotoTabPage : public CPhotoTabPageImpl<CNewPhotoTabPage> {
public:
    DECLARE_WND_CLASS_EX(L"NewPhotoTabPage", 0, -1)

    BEGIN_MSG_MAP(CNewPhotoTabPage)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_PHOTOBACKUP_ALBUMREMOVED, OnAlbumRemoved)
        CHAIN_MSG_MAP(CPhotoTabPageImpl<CNewPhotoTabPage>)
    END_MSG_MAP()

    // Any thread. Erases the album of the same path (compared exactly) from the vector; the list
    // drops it (by the given record's path) on WM_PHOTOBACKUP_ALBUMREMOVED, posted unless one is
    // queued; an album not listed yet is never listed. Nothing when no album has that path.
    void RemoveAlbum(PhotoFolderInfo* pAlbum);
    // Whether clicks tick and untick albums (off while the scan and the copy run).
    void EnableTicking(BOOL bEnable) { m_bTicking = bEnable; }
    BOOL IsTickingEnabled() const { return m_bTicking; }
    // Ticks (or unticks) every album while ticking is enabled, then redraws.
    void CheckAll(BOOL bCheck);

protected:
    UINT GroupTitleId() const override;
    UINT NoticeId() const override;
    const CGdiPlusBitmapResource& TickImage(const PhotoFolderInfo& album) const override;
    void OnAlbumClicked(PhotoFolderInfo& album) override;
    void ResetFlags() override;

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnAlbumRemoved(UINT, WPARAM, LPARAM, BOOL&);

    CGdiPlusBitmapResource m_imgUnticked;
    volatile BOOL m_bTicking = TRUE;
};

class CBackupedPhotoTabPage : public CPhotoTabPageImpl<CBackupedPhotoTabPage> {
public:
    DECLARE_WND_CLASS_EX(L"BackupedPhotoTabPage", 0, -1)

protected:
    UINT GroupTitleId() const override;
    UINT NoticeId() const override;
    const CGdiPlusBitmapResource& TickImage(const PhotoFolderInfo& album) const override;
    void OnAlbumClicked(PhotoFolderInfo& album) override;
    void ResetFlags() override;
};
