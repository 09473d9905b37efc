// CDeletintFileDlg: the modal progress dialog of the cache clean-up. A worker thread deletes the
// cached files of a list (CCacheDeletion); the dialog shows "done/total" every 300 ms on a skinned
// progress bar and, when the worker has ended, how many files were deleted.
//
// The worker touches no window: it posts WM_DELETION_DONE when it ends. Cancel, closing the window
// and WM_DESTROY signal it and wait for it, so the modal run never returns while it still deletes
// or still reads the caller's list. After Cancel no summary is shown.
//
// The folder is checked again (ResolveCacheFolder) before anything is deleted; a folder that fails
// deletes nothing, tells the user and ends the run with 1.
#pragma once

#include "dlg/cleanup/cachefiles.h"
#include "skingui/gdiplusbitmap.h"
#include "skingui/skinctrlx.h"

#include <atlframe.h>
#include <atlstr.h>
#include <atlwin.h>

#include <windows.h>

class CDeletintFileDlg : public ATL::CDialogImpl<CDeletintFileDlg>,
                         public WTL::CDoubleBufferImpl<CDeletintFileDlg> {
public:
    enum { IDD = 493 };
    static constexpr int kTextId = 1126;  // the progress text
    static constexpr int kProgressId = 1127;
    static constexpr UINT WM_DELETION_DONE = WM_APP + 1;

    CDeletintFileDlg();
    ~CDeletintFileDlg() override;

    // The list (not owned; sorted in place by the worker and read until the modal run returns),
    // its folder, and the cache's size and file count as the deletion starts from. A null list
    // changes nothing.
    void SetData(CacheFileList* pList, LPCWSTR szFolder, LONGLONG llSize, LONGLONG llCount);
    // Tests: how one file is deleted.
    void SetDeleteProc(CCacheDeletion::DeleteProc proc) { m_deletion.SetDeleteProc(std::move(proc)); }
    // Tests: the signal that Cancel sets.
    HANDLE GetStopEvent() const { return m_worker.GetStopEvent(); }
    LONG GetDeleted() const { return m_deletion.GetDeleted(); }

    BEGIN_MSG_MAP(CDeletintFileDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
        MESSAGE_HANDLER(WM_CLOSE, OnClose)
        MESSAGE_HANDLER(WM_DELETION_DONE, OnDeletionDone)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        CHAIN_MSG_MAP(WTL::CDoubleBufferImpl<CDeletintFileDlg>)
    END_MSG_MAP()

    void DoPaint(WTL::CDCHandle dc);

private:
    static constexpr UINT_PTR kTimerId = 0;
    static constexpr UINT kTimerPeriod = 300;

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDeletionDone(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);

    static void Work(void* pThis);
    // Stops the worker and waits for it, then ends the run with nResult (once).
    void Finish(INT_PTR nResult);
    void ShowProgress();

    CGdiPlusBitmapResource m_Background;
    CSkinStatic m_Text;
    CSkinProgress m_Progress;
    CacheFileList* m_pList = nullptr;
    CString m_strFolder;
    CWorkerThread m_worker;
    CCacheDeletion m_deletion;
    LONG m_lTotal = 0;
    LONGLONG m_llRemainSize = 0;
    LONGLONG m_llRemainCount = 0;
    BOOL m_bEnded = FALSE;
};
