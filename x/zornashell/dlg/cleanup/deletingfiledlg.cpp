/*
 * Drives one deletion run: SetData supplies the list and folder, WM_INITDIALOG checks them and
 * starts the worker, and the timer reads the worker's counters for the bar. The worker's posted
 * message leads to the summary; Cancel and close go straight to Finish. Each of these ways joins
 * the worker before the modal run ends, since it works on the caller's list through a plain
 * pointer.
 */
#include "dlg/cleanup/deletingfiledlg.h"

#include "dlg/cleanup/cachefolder.h"
#include "dlg/cleanup/cleanupres.h"
#include "dlg/cleanup/maintenancehost.h"
#include "dlg/cleanup/texturepaint.h"
#include "errorcheck/errorcheck.h"
#include "zorna/zornashell_hlp.h"
#include "zornashell_hlp.h"

CDeletintFileDlg::CDeletintFileDlg() = default;

CDeletintFileDlg::~CDeletintFileDlg()
{
    // m_deletion is declared after m_worker and so destroyed before it; the thread that uses it
    // must have ended by then, which m_worker's own destructor would ensure too late.
    m_worker.RequestStop();
    m_worker.Join();
}

void CDeletintFileDlg::SetData(CacheFileList* pList, LPCWSTR szFolder, LONGLONG llSize, LONGLONG llCount)
{
    if (!pList)
        return;
    m_pList = pList;
    m_strFolder = szFolder ? szFolder : L"";
    m_llRemainSize = llSize;
    m_llRemainCount = llCount;
    m_lTotal = static_cast<LONG>(pList->size());
}

LRESULT CDeletintFileDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_bEnded = FALSE;
    m_Background.Load(IDR_CACHE_BACKGROUND, RT_RCDATA);
    m_Text.SubclassWindow(GetDlgItem(kTextId));
    m_Text.SetBkColor(SKINGUI::VSP_NOCOLOR);
    m_Progress.SubclassWindow(GetDlgItem(kProgressId));
    m_Progress.SetColors(RGB(114, 169, 191), RGB(229, 238, 245), RGB(198, 222, 246));
    m_Progress.SetPos(0, TRUE);

    CString strFolder;
    if (!m_pList || FAILED(ResolveCacheFolder(m_strFolder, &strFolder))) {
        MaintenanceHost().MessageBox(m_hWnd, LoadResString(IDS_CACHE_FOLDER_REFUSED), LoadResString(IDS_TESSALY_CAPTION),
                                     MB_ICONWARNING | MB_OK);
        // No worker was started, so the run is marked as ended and a later Finish does nothing.
        m_bEnded = TRUE;
        EndDialog(IDOK);
        return TRUE;
    }
    // Stored before the worker starts, because Work reads the folder from this member.
    m_strFolder = strFolder;

    if (!m_worker.Start(&CDeletintFileDlg::Work, this))
        LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: m_hTread");
    SetTimer(kTimerId, kTimerPeriod);
    CenterWindow(GetParent());
    ForceForegroundWindow(m_hWnd);
    ShowWindow(SW_SHOWNORMAL);
    return TRUE;
}

// Runs on the worker's thread. The end is posted, not sent: a send would wait for the dialog's
// thread, which may itself be waiting in Join.
void CDeletintFileDlg::Work(void* pThis)
{
    auto* pDlg = static_cast<CDeletintFileDlg*>(pThis);
    pDlg->m_deletion.Run(*pDlg->m_pList, pDlg->m_strFolder, pDlg->m_llRemainSize, pDlg->m_llRemainCount,
                         pDlg->m_worker.GetStopEvent());
    ::PostMessageW(pDlg->m_hWnd, WM_DELETION_DONE, 0, 0);
}

void CDeletintFileDlg::ShowProgress()
{
    const LONG lDone = m_deletion.GetDone();
    CString strText;
    if (lDone < m_lTotal) {
        strText.Format(LoadResString(IDS_DELETE_PROGRESS), lDone, m_lTotal);
    } else {
        // Ends the polling, but not the dialog: the summary waits for the worker's message.
        KillTimer(kTimerId);
        strText.Format(LoadResString(IDS_DELETE_DONE), lDone, m_lTotal);
    }
    m_Text.SetWindowText(strText);
    // 3 of 12 files give 0.25. An empty list gives a full bar instead of dividing by zero.
    m_Progress.SetPos(m_lTotal > 0 ? static_cast<double>(lDone) / m_lTotal : 1.0);
}

LRESULT CDeletintFileDlg::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (wParam != kTimerId) {
        bHandled = FALSE;
        return 0;
    }
    ShowProgress();
    return 0;
}

LRESULT CDeletintFileDlg::OnDeletionDone(UINT, WPARAM, LPARAM, BOOL&)
{
    // The message may already be queued when Cancel ends the run; it must not bring up a summary
    // then.
    if (m_bEnded)
        return 0;
    // Posting is the worker's last step, so this wait is short, and the counters read below are
    // final.
    m_worker.Join();
    KillTimer(kTimerId);
    ShowProgress();
    CString strSummary;
    strSummary.Format(LoadResString(IDS_DELETE_SUMMARY), static_cast<int>(m_deletion.GetDeleted()));
    MaintenanceHost().MessageBox(m_hWnd, strSummary, LoadResString(IDS_TESSALY_CAPTION), MB_ICONINFORMATION | MB_OK);
    Finish(IDOK);
    return 0;
}

void CDeletintFileDlg::Finish(INT_PTR nResult)
{
    if (m_bEnded)
        return;
    // The flag is set first so that a second call returns at once. The stop request comes before
    // Join, which would otherwise wait for the whole list.
    m_bEnded = TRUE;
    KillTimer(kTimerId);
    m_worker.RequestStop();
    m_worker.Join();
    EndDialog(static_cast<int>(nResult));
}

LRESULT CDeletintFileDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    Finish(IDCANCEL);
    return 0;
}

LRESULT CDeletintFileDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    Finish(IDOK);
    return 0;
}

LRESULT CDeletintFileDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    m_worker.RequestStop();
    m_worker.Join();
    m_Background.Empty();
    bHandled = FALSE;
    return 0;
}

void CDeletintFileDlg::DoPaint(WTL::CDCHandle dc)
{
    PaintTextureBand(m_hWnd, dc, m_Background, 184);
}
