#include "dlg/photobackup/photobackuphandlers.h"

#include "dlg/mainwndmsg.h"

PhotoFolderInfo* NewPhotoFolderInfo(const CFolder& album)
{
    auto* pInfo = new PhotoFolderInfo;
    static_cast<CFolder&>(*pInfo) = album;
    pInfo->bChecked = 1;
    pInfo->tmCreate = album.GetCTime().GetTime();
    return pInfo;
}

CPhotoSearchHandler::CPhotoSearchHandler(const HWND* phWnd, CNewPhotoTabPage* pNewPage,
                                         CBackupedPhotoTabPage* pBackupedPage, int* pnAlbums,
                                         unsigned long long* pnPhotos, unsigned long long* pnSize)
    : m_phWnd(phWnd), m_pNewPage(pNewPage), m_pBackupedPage(pBackupedPage), m_pnAlbums(pnAlbums),
      m_pnPhotos(pnPhotos), m_pnSize(pnSize)
{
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
    *m_pnAlbums += 1;
    *m_pnPhotos += pFolder->GetFileCount();
    *m_pnSize += pFolder->GetSize();
    PhotoFolderInfo* pInfo = NewPhotoFolderInfo(*pFolder);
    PostOwnedText(*m_phWnd, WM_PHOTOBACKUP_SCANPROGRESS, 0, pFolder->GetPath());
    m_pNewPage->AddAlbum(pInfo);
}

void CPhotoSearchHandler::OnProgress(int, int)
{
    ::PostMessage(*m_phWnd, WM_PHOTOBACKUP_SCANPROGRESS, 0, 0);
}

void CPhotoSearchHandler::OnEnd(int)
{
    ::PostMessage(*m_phWnd, WM_PHOTOBACKUP_SCANDONE, 0, 0);
}

CPhotoReplicatorHandler::CPhotoReplicatorHandler(const HWND* phWnd, CNewPhotoTabPage* pNewPage,
                                                 CBackupedPhotoTabPage* pBackupedPage, float* pfProgress)
    : m_phWnd(phWnd), m_pNewPage(pNewPage), m_pBackupedPage(pBackupedPage), m_pfProgress(pfProgress)
{
}

void CPhotoReplicatorHandler::OnBegin()
{
    ::PostMessage(*m_phWnd, WM_PHOTOBACKUP_COPYBEGIN, 0, 0);
}

void CPhotoReplicatorHandler::OnProgress(int, int, float fPercent, int)
{
    *m_pfProgress = fPercent;
}

void CPhotoReplicatorHandler::OnFolderDone(CFolder* pFolder, bool bBackuped)
{
    if (bBackuped)
        return;
    if (pFolder == nullptr) {
        ::SendMessage(*m_phWnd, WM_PHOTOBACKUP_COPYDONE, 0, 0);
        return;
    }
    PhotoFolderInfo* pInfo = NewPhotoFolderInfo(*pFolder);
    m_pNewPage->RemoveAlbum(pInfo);
    m_pBackupedPage->AddAlbum(pInfo);
}

void CPhotoReplicatorHandler::OnEnd(int nResult, int nError)
{
    ::SendMessage(*m_phWnd, WM_PHOTOBACKUP_COPYEND, static_cast<WPARAM>(nResult), static_cast<LPARAM>(nError));
}
