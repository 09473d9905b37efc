// The photo task page's two handlers of the tool library: what the scan finds and what the copy
// does, on the library's threads. They touch no window: they add up the found totals, hand album
// records to the tab pages (whose AddAlbum/RemoveAlbum lock and post) and post or send the private
// messages to the task page. Everything they point to belongs to the task page, which outlives
// them (it takes each handler back from the library before deleting it).
#pragma once

#include "dlg/photobackup/phototabpages.h"
#include "zornahelper/zornatool.h"

// A new album record: a copy of the library's album with its creation time; ticked.
PhotoFolderInfo* NewPhotoFolderInfo(const CFolder& album);

class CPhotoSearchHandler : public ISearchHandler {
public:
    CPhotoSearchHandler(const HWND* phWnd, CNewPhotoTabPage* pNewPage, CBackupedPhotoTabPage* pBackupedPage,
                        int* pnAlbums, unsigned long long* pnPhotos, unsigned long long* pnSize);

    void OnBegin(int nValue) override;
    void OnFolderFound(CFolder* pFolder, bool bBackuped) override;
    void OnProgress(int nDone, int nTotal) override;
    void OnEnd(int nResult) override;

private:
    const HWND* m_phWnd;
    CNewPhotoTabPage* m_pNewPage;
    CBackupedPhotoTabPage* m_pBackupedPage;
    int* m_pnAlbums;
    unsigned long long* m_pnPhotos;
    unsigned long long* m_pnSize;
};

class CPhotoReplicatorHandler : public IReplicatorHandler {
public:
    CPhotoReplicatorHandler(const HWND* phWnd, CNewPhotoTabPage* pNewPage, CBackupedPhotoTabPage* pBackupedPage,
                            float* pfProgress);

    void OnBegin() override;
    void OnProgress(int nFiles, int nTotalFiles, float fPercent, int nFolders) override;
    void OnFolderDone(CFolder* pFolder, bool bBackuped) override;
    void OnEnd(int nResult, int nError) override;

private:
    const HWND* m_phWnd;
    CNewPhotoTabPage* m_pNewPage;
    CBackupedPhotoTabPage* m_pBackupedPage;
    float* m_pfProgress;
};
