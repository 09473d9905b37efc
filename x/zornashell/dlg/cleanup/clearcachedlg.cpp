/*
 * Runs the cache check as a cycle: the folder text is resolved once at start, a scan fills totals
 * in the background, and a timer turns them into the status text. When the scan has ended, its
 * list moves into the dialog, and the clear button opens if the totals count as large. Clearing
 * lends that list to the deletion dialog and then scans again, so the status reflects what is left
 * on the disk. Cancel, close and destroy stop the scan before the dialog's data goes.
 */
#include "dlg/cleanup/clearcachedlg.h"

#include "dlg/cleanup/cachefolder.h"
#include "dlg/cleanup/cleanupres.h"
#include "dlg/cleanup/deletingfiledlg.h"
#include "dlg/cleanup/maintenancehost.h"
#include "dlg/cleanup/texturepaint.h"
#include "errorcheck/errorcheck.h"
#include "skingui/layoutdpi.h"
#include "zornashell_hlp.h"

namespace {

constexpr ULONGLONG kLargeSize = 524288000ULL;  // 500 MiB
constexpr LONGLONG kLargeCount = 5000;
constexpr int kBackgroundHeight = 300;

// Dividing as a double keeps the fraction for the text: 1,572,864 bytes give 1.5.
double ToMegabytes(ULONGLONG ullSize)
{
    return static_cast<double>(ullSize) / 1024 / 1024;
}

}  // namespace

// Either limit is enough, and a value equal to its limit is not large: 5,000 files in 524,288,000
// bytes give FALSE, while 5,001 small files give TRUE.
BOOL IsCacheLarge(LONGLONG llCount, ULONGLONG ullSize)
{
    return ullSize > kLargeSize || llCount > kLargeCount;
}

BEGIN_MSG_MAP_IN_SOURCE(CClearCacheDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_CLOSE, OnClose)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    COMMAND_ID_HANDLER(kOpenFolderId, OnOpenFolder)
    COMMAND_ID_HANDLER(kClearId, OnClear)
    COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    CHAIN_MSG_MAP(WTL::CDoubleBufferImpl<CClearCacheDlg>)
END_MSG_MAP()

CClearCacheDlg::CClearCacheDlg() = default;

CClearCacheDlg::~CClearCacheDlg()
{
    m_scan.Stop();
}

// The text behind lParam is read during WM_INITDIALOG, so it must be valid when the call is made.
INT_PTR CClearCacheDlg::DoModal(HWND hParent, LPARAM lParam)
{
    return ATL::CDialogImpl<CClearCacheDlg>::DoModal(hParent, lParam);
}

LRESULT CClearCacheDlg::OnInitDialog(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    m_fontScaler.Attach(_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, SKINGUI::kLayoutDpi);
    m_Background.Load(IDR_CACHE_BACKGROUND, RT_RCDATA);
    m_Hint.SubclassWindow(GetDlgItem(kHintId));
    m_Hint.SetBkColor(SKINGUI::VSP_NOCOLOR);
    // The control is attached before the folder check, because both outcomes write their status
    // text through it.
    m_Status.SubclassWindow(GetDlgItem(kStatusId));
    m_Status.SetBkColor(SKINGUI::VSP_NOCOLOR);

    if (FAILED(ResolveCacheFolder(reinterpret_cast<LPCWSTR>(lParam), &m_strFolder))) {
        // Nothing of a folder that is not the engine's cache is counted, opened or deleted.
        m_Status.SetWindowText(LoadResString(IDS_CACHE_FOLDER_REFUSED));
        GetDlgItem(kClearId).EnableWindow(FALSE);
        GetDlgItem(kOpenFolderId).EnableWindow(FALSE);
    } else {
        // The timer is started in here, so after a refusal no tick replaces the refusal text.
        StartScan();
    }
    CenterWindow(GetParent());
    return TRUE;
}

void CClearCacheDlg::StartScan()
{
    // The old list describes files that may be gone, so it is dropped and clearing stays disabled
    // until the new scan has ended.
    m_list.clear();
    GetDlgItem(kClearId).EnableWindow(FALSE);
    if (!m_scan.Start(m_strFolder, nullptr, 0))
        LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: m_hTread");
    SetTimer(kTimerId, kTimerPeriod);
}

LRESULT CClearCacheDlg::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (wParam != kTimerId) {
        bHandled = FALSE;
        return 0;
    }
    LONGLONG llCount = 0;
    ULONGLONG ullSize = 0;
    m_scan.GetTotals(&llCount, &ullSize);
    CString strStatus;
    if (m_scan.IsRunning()) {
        strStatus.Format(LoadResString(IDS_CACHE_COUNTING), static_cast<long>(llCount), ToMegabytes(ullSize));
        m_Status.SetWindowText(strStatus);
        return 0;
    }
    // The list is taken after the running check, when the scan no longer adds to it.
    m_list = m_scan.TakeList();
    if (IsCacheLarge(llCount, ullSize)) {
        strStatus.Format(LoadResString(IDS_CACHE_LARGE), static_cast<long>(llCount), ToMegabytes(ullSize));
        // A cache of 6,000 files and 100 MiB is large by its count alone and enables the button; a
        // count of zero keeps it disabled whatever the size.
        GetDlgItem(kClearId).EnableWindow(llCount > 0);
    } else {
        strStatus = LoadResString(IDS_CACHE_SMALL);
        GetDlgItem(kClearId).EnableWindow(FALSE);
    }
    m_Status.SetWindowText(strStatus);
    // The result is shown once per scan; StartScan sets the timer again for the next one.
    KillTimer(kTimerId);
    return 0;
}

LRESULT CClearCacheDlg::OnOpenFolder(WORD, WORD, HWND, BOOL&)
{
    if (!m_strFolder.IsEmpty())
        MaintenanceHost().ShellExecute(m_hWnd, nullptr, m_strFolder, nullptr, SW_SHOW);
    return 0;
}

LRESULT CClearCacheDlg::OnClear(WORD, WORD, HWND, BOOL&)
{
    // The list belongs to a finished scan only.
    if (m_strFolder.IsEmpty() || m_scan.IsRunning())
        return 0;
    if (MaintenanceHost().MessageBox(m_hWnd, LoadResString(IDS_CACHE_ASK_DELETE), LoadResString(IDS_TESSALY_CAPTION),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;

    LONGLONG llCount = 0;
    ULONGLONG ullSize = 0;
    m_scan.GetTotals(&llCount, &ullSize);
    {
        // The inner block destroys the deletion dialog, which holds a pointer to m_list, before
        // StartScan clears that list.
        CDeletintFileDlg dlg;
        if (m_deleteProc)
            dlg.SetDeleteProc(m_deleteProc);
        dlg.SetData(&m_list, m_strFolder, static_cast<LONGLONG>(ullSize), llCount);
        dlg.DoModal(m_hWnd);
    }
    StartScan();
    MaintenanceHost().ReportAction(L"clearcache");
    return 0;
}

LRESULT CClearCacheDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    m_scan.Stop();
    EndDialog(IDOK);
    return 0;
}

LRESULT CClearCacheDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    m_scan.Stop();
    EndDialog(IDOK);
    return 0;
}

// Also covers a window destroyed without Cancel or close. Stop can therefore run several times for
// one scan and has to tolerate that. Setting bHandled to FALSE lets the message go on to the
// default handling.
LRESULT CClearCacheDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    m_scan.Stop();
    KillTimer(kTimerId);
    m_list.clear();
    m_fontScaler.Detach();
    m_strFolder.Empty();
    m_Background.Empty();
    bHandled = FALSE;
    return 0;
}

void CClearCacheDlg::DoPaint(WTL::CDCHandle dc)
{
    PaintTextureBand(m_hWnd, dc, m_Background, kBackgroundHeight);
}
