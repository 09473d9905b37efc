// The photo task page's two handlers of the tool library: what the scan finds and what the copy
// does, on the library's threads. They touch no window: they add up the found totals (under the
// lock of CPhotoScanProgress), hand album records to the tab pages (whose AddAlbum/RemoveAlbum
// lock and post) and post or send the private messages to the task page. Everything they point
// to belongs to the task page, which outlives them (it takes each handler back from the library
// before deleting it).
#pragma once

#include "dlg/photobackup/phototabpages.h"
#include "zornahelper/zornatool.h"

#include <atlstr.h>

#include <mutex>

// A new album record: a copy of the library's album with its creation time; ticked.
PhotoFolderInfo* NewPhotoFolderInfo(const CFolder& album);

// What a search has found so far: the totals of the new albums and the path of the latest one,
// written on the searcher's thread and read on the task page's. The searcher reports twice an
// album, so it posts WM_PHOTOBACKUP_SCANPROGRESS only when none is queued: the page reads the
// latest figures whenever it gets to it (Take), and the notice after that is posted again.
class CPhotoScanProgress {
public:
    struct Totals {
        int nAlbums = 0;
        unsigned long long nPhotos = 0;
        unsigned long long nSize = 0;
        CString strLatestPath;  // the latest new album's; empty before the first
    };

    // The searcher's thread: a new album (added to the totals) or a step without one. True when
    // the caller is to post the notice, which then counts as queued.
    bool Found(const CFolder& album);
    bool Stepped();

    // The page's thread: the figures now; the next report posts a notice again.
    Totals Take();
    // Any thread: the notice is not in the queue after all (its post failed, or the page threw
    // away what a scan it ended had posted); the next report posts again.
    void Unqueued();

private:
    bool QueueNotice();

    std::mutex m_lock;  // guards both members
    Totals m_totals;
    bool m_bQueued = false;
};

class CPhotoSearchHandler : public ISearchHandler {
public:
    CPhotoSearchHandler(const HWND* phWnd, CNewPhotoTabPage* pNewPage, CBackupedPhotoTabPage* pBackupedPage,
                        CPhotoScanProgress* pProgress);

    void OnBegin(int nValue) override;
    void OnFolderFound(CFolder* pFolder, bool bBackuped) override;
    void OnProgress(int nDone, int nTotal) override;
    void OnEnd(int nResult) override;

private:
    const HWND* m_phWnd;
    CNewPhotoTabPage* m_pNewPage;
    CBackupedPhotoTabPage* m_pBackupedPage;
    CPhotoScanProgress* m_pProgress;

    void NotifyPage(bool bPost);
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
