// The photo wizard's task page: it searches the computer for photo albums through the tool library
// when it is shown, lists the new and the backed-up albums on two tabs, lets the user tick albums
// and copies the ticked ones into the photo folder of the sync folder ("<SyncRoot>\マイ写真"),
// from where the engine uploads them.
//
// The library works on threads of its own and reports to the two handlers, which post or send the
// private messages of photobackupmsgs.h to this page; every window is touched on the page's thread.
// Closing the wizard stops the scan or the copy and waits for it (sent messages still dispatched).
#pragma once

#include "ctrl/blendctrl.h"
#include "ctrl/cmdbutton.h"
#include "ctrl/controls.h"
#include "ctrl/dlgfontscaler.h"
#include "dlg/photobackup/photobackuphandlers.h"
#include "dlg/photobackup/photobackuppage.h"
#include "dlg/photobackup/photobackuptab.h"
#include "dlg/photobackup/phototabpages.h"
#include "dlg/photobackup/photowidgets.h"

#include <vector>

class CPhotoBackupTaskPage : public CPhotoBackupPage<CPhotoBackupTaskPage> {
    using PageBase = CPhotoBackupPage<CPhotoBackupTaskPage>;

public:
    enum { IDD = 530 };
    enum { IDC_SELECTALL = 1250, IDC_SELECTNONE = 1261, IDC_STOPSCAN = 1251, IDC_TAB = 12010 };
    static constexpr UINT_PTR kProgressTimer = 100;
    static constexpr UINT kProgressMs = 150;
    static constexpr UINT kTurnMs = 200;

    CPhotoBackupTaskPage();

    // Starts the search; 1 when nothing was started (no sync folder, no searcher), else the
    // library's start result.
    int StartScan();
    // Starts the copy of the ticked albums; 0.
    int StartBackup();
    // The totals of the ticked new albums, written to the counts line.
    void UpdateSelection();

    CNewPhotoTabPage& NewPage() { return m_pageNew; }
    CBackupedPhotoTabPage& BackupedPage() { return m_pageBackuped; }
    int GetCurrentTab() const { return m_tab.IsWindow() ? m_tab.GetActiveTab() : -1; }
    const CString& GetStatusText() const { return m_blockStatus.m_strText; }
    const CString& GetCountsText() const { return m_blockCounts.m_strText; }
    const CString& GetAwardBlockText() const { return m_blockAward.m_strText; }
    CImageTurner& Turner() { return m_turner; }
    CImageProgressLabel& Progress() { return m_progress; }
    BOOL IsScanDone() const { return m_bScanDone; }

    void DoPaint(WTL::CDCHandle dc);

    BEGIN_MSG_MAP(CPhotoBackupTaskPage)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_MOUSEWHEEL, OnMouseWheel)
        MESSAGE_HANDLER(WM_PHOTOBACKUP_SCANPROGRESS, OnScanProgress)
        MESSAGE_HANDLER(WM_PHOTOBACKUP_SCANDONE, OnScanDone)
        MESSAGE_HANDLER(WM_PHOTOBACKUP_SELCHANGED, OnSelChanged)
        MESSAGE_HANDLER(WM_PHOTOBACKUP_COPYBEGIN, OnCopyBegin)
        MESSAGE_HANDLER(WM_PHOTOBACKUP_COPYDONE, OnCopyDone)
        MESSAGE_HANDLER(WM_PHOTOBACKUP_COPYEND, OnCopyEnd)
        COMMAND_ID_HANDLER(IDC_STOPSCAN, OnStopScan)
        COMMAND_ID_HANDLER(IDC_SELECTALL, OnSelectAll)
        COMMAND_ID_HANDLER(IDC_SELECTNONE, OnSelectNone)
        COMMAND_ID_HANDLER(IDOK, OnStartBackup)
        COMMAND_ID_HANDLER(IDC_TAB, OnTabChanged)
        CHAIN_MSG_MAP(PageBase)
    END_MSG_MAP()

protected:
    void OnAwardInfo() override;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnTimer(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnMouseWheel(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnScanProgress(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnScanDone(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSelChanged(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnCopyBegin(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCopyDone(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCopyEnd(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnStopScan(WORD, WORD, HWND, BOOL&);
    LRESULT OnSelectAll(WORD, WORD, HWND, BOOL&);
    LRESULT OnSelectNone(WORD, WORD, HWND, BOOL&);
    LRESULT OnStartBackup(WORD, WORD, HWND, BOOL&);
    LRESULT OnTabChanged(WORD wNotifyCode, WORD, HWND, BOOL&);

    void Layout(int cx, int cy);
    void EnableButtons(BOOL bSelect, BOOL bStart);
    // "%d ... %I64u ..." filled with the album and picture counts, then the size with 2 decimals.
    CString TotalsLine(const CString& strFormat, int nAlbums, unsigned long long nPhotos,
                       unsigned long long nSize) const;
    void SetStatus(const CString& strText);
    void SetCounts(const CString& strText);
    void StopLibrary();
    // The status and counts blocks show what the search has found so far.
    void ShowScanProgress();
    // The award line shown on the backed-up tab (empty until the award figures arrive).
    void ComposeAwardText();

    CDlgFontScaler m_fontScaler;
    CPhotoBackupTab m_tab;
    CNewPhotoTabPage m_pageNew;
    CBackupedPhotoTabPage m_pageBackuped;
    CTextBlock m_blockStatus;
    CTextBlock m_blockCounts;
    CTextBlock m_blockAward;
    CImageTurner m_turner;
    CImageProgressLabel m_progress;
    CCmdButton m_btnSelectAll;
    CCmdButton m_btnSelectNone;
    CCmdButton m_btnStopScan;
    WTL::Blend::CImageButton m_btnStart;
    CString m_strFoundFormat;
    CString m_strCopyFormat;
    CString m_strSelectedFormat;
    CString m_strAwardText;

    IFolderSearcher* m_pFolderSearcher = nullptr;
    IReplicator* m_pReplicator = nullptr;
    CPhotoScanProgress m_scanProgress;
    int m_nSelAlbums = 0;
    unsigned long long m_nSelPhotos = 0;
    unsigned long long m_nSelSize = 0;
    float m_fProgress = 0.0f;
    BOOL m_bScanDone = FALSE;
    BOOL m_bCopyEnded = FALSE;  // the copy's end has been reported
    std::vector<unsigned long long> m_vecResult;
};
