/*
 * Turns the tool library's scan and copy callbacks into album records and window messages. Each
 * album is copied into a new record for the tab it belongs on, while the totals of new albums
 * gather in CPhotoScanProgress. A report that finds no notice queued raises the flag and posts
 * one; Take or Unqueued lowers it again. The copy handler moves finished albums from the new tab
 * to the backed-up tab.
 */
#include "dlg/photobackup/photobackuphandlers.h"

#include <atomic>

namespace {

std::atomic<PhotoPoster> g_pfnPost{nullptr};

}  // namespace

void SetPhotoPoster(PhotoPoster pfnPost)
{
    g_pfnPost = pfnPost;
}

BOOL PostPhotoMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // Read once, so the null test and the call use the same pointer even if SetPhotoPoster runs in
    // between.
    const PhotoPoster pfnPost = g_pfnPost;
    return pfnPost != nullptr ? pfnPost(hWnd, uMsg, wParam, lParam) : ::PostMessageW(hWnd, uMsg, wParam, lParam);
}

PhotoFolderInfo* NewPhotoFolderInfo(const CFolder& album)
{
    auto* pInfo = new PhotoFolderInfo;
    // The assignment fills the CFolder part alone, so the two added fields are set separately
    // below.
    static_cast<CFolder&>(*pInfo) = album;
    pInfo->bChecked = 1;
    pInfo->tmCreate = album.GetCTime().GetTime();
    return pInfo;
}

bool CPhotoScanProgress::Found(const CFolder& album)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_totals.nAlbums += 1;
    m_totals.nPhotos += album.GetFileCount();
    m_totals.nSize += album.GetSize();
    m_totals.strLatestPath = album.GetPath();
    return QueueNotice();
}

bool CPhotoScanProgress::Stepped()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return QueueNotice();
}

bool CPhotoScanProgress::QueueNotice()
{
    // Three albums found before the page calls Take give true, false, false: one notice, and Take
    // then returns nAlbums 3.
    if (m_bQueued)
        return false;
    m_bQueued = true;
    return true;
}

CPhotoScanProgress::Totals CPhotoScanProgress::Take()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Cleared under the lock that covers the copy, so a report is either in these totals or posts
    // a new notice.
    m_bQueued = false;
    return m_totals;
}

void CPhotoScanProgress::Unqueued()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_bQueued = false;
}

CPhotoSearchHandler::CPhotoSearchHandler(const HWND* phWnd, CNewPhotoTabPage* pNewPage,
                                         CBackupedPhotoTabPage* pBackupedPage, CPhotoScanProgress* pProgress)
    : m_phWnd(phWnd), m_pNewPage(pNewPage), m_pBackupedPage(pBackupedPage), m_pProgress(pProgress)
{
}

void CPhotoSearchHandler::NotifyPage(bool bPost)
{
    // Without this, a failed post would leave the flag raised and hold back the later progress
    // notices.
    if (bPost && !PostPhotoMessage(*m_phWnd, WM_PHOTOBACKUP_SCANPROGRESS, 0, 0))
        m_pProgress->Unqueued();
}

void CPhotoSearchHandler::OnBegin(int) {}

void CPhotoSearchHandler::OnFolderFound(CFolder* pFolder, bool bBackuped)
{
    if (pFolder == nullptr)
        return;
    if (bBackuped) {
        m_pBackupedPage->AddAlbum(NewPhotoFolderInfo(*pFolder));
        return;
    }
    PhotoFolderInfo* pInfo = NewPhotoFolderInfo(*pFolder);
    NotifyPage(m_pProgress->Found(*pFolder));
    m_pNewPage->AddAlbum(pInfo);
}

void CPhotoSearchHandler::OnProgress(int, int)
{
    NotifyPage(m_pProgress->Stepped());
}

void CPhotoSearchHandler::OnEnd(int)
{
    PostPhotoMessage(*m_phWnd, WM_PHOTOBACKUP_SCANDONE, 0, 0);
}

CPhotoReplicatorHandler::CPhotoReplicatorHandler(const HWND* phWnd, CNewPhotoTabPage* pNewPage,
                                                 CBackupedPhotoTabPage* pBackupedPage, float* pfProgress)
    : m_phWnd(phWnd), m_pNewPage(pNewPage), m_pBackupedPage(pBackupedPage), m_pfProgress(pfProgress)
{
}

void CPhotoReplicatorHandler::OnBegin()
{
    PostPhotoMessage(*m_phWnd, WM_PHOTOBACKUP_COPYBEGIN, 0, 0);
}

void CPhotoReplicatorHandler::OnProgress(int, int, float fPercent, int)
{
    *m_pfProgress = fPercent;
}

void CPhotoReplicatorHandler::OnFolderDone(CFolder* pFolder, bool bBackuped)
{
    // Tested before the null check, so a null folder reported as backed up sends no COPYDONE.
    if (bBackuped)
        return;
    // A null folder marks the end of the list. The message is sent, not posted, so the callback
    // goes on once the page has handled it.
    if (pFolder == nullptr) {
        ::SendMessage(*m_phWnd, WM_PHOTOBACKUP_COPYDONE, 0, 0);
        return;
    }
    // This record is freshly allocated, so RemoveAlbum cannot find the listed album by comparing
    // addresses.
    PhotoFolderInfo* pInfo = NewPhotoFolderInfo(*pFolder);
    m_pNewPage->RemoveAlbum(pInfo);
    m_pBackupedPage->AddAlbum(pInfo);
}

void CPhotoReplicatorHandler::OnEnd(int nResult, int nError)
{
    ::SendMessage(*m_phWnd, WM_PHOTOBACKUP_COPYEND, static_cast<WPARAM>(nResult), static_cast<LPARAM>(nError));
}
