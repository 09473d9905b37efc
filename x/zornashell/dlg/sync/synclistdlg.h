// CSyncListDlg: the sync activity window "Tessaly同期詳細" (dialog template 510). A tab strip over
// three pages: what is being synchronised, what was synchronised lately, what will not be
// synchronised. The main window owns one object for the life of the process and creates its window
// on demand; closing destroys the window, not the object, and the next opening starts afresh.
//
// While the window exists it refreshes the first two pages once a second (timer 1) from the
// recent-records cache, the first time as soon as it has opened, and the main window hands it
// every polled state record while the engine synchronises (UpdateActiveRows). The first refresh
// reloads the cache on a pool thread, which also makes the history's rows (an account that
// synchronised a large folder has tens of thousands of records: read and copied on the window's
// thread they froze the whole program); the window takes them in with one message and skips its
// ticks until then. The third page is loaded on a pool thread when it is first shown and on its
// refresh button; the rows are swapped in on the window's thread in one step. Closing the window
// during a load or a reload cancels it and waits for it (handling the thread's messages meanwhile).
//
// The pages' commands 10006 (pause or resume) and 32828 (synchronise now) go on unchanged to the
// notify window (the main window), whose answer comes back to the page.
//
// Main thread only, except the work of the load and of the reload.
#pragma once

#include "ctrl/dlgfontscaler.h"
#include "ctrl/normalbtn.h"
#include "dlg/sync/syncengine.h"
#include "dlg/sync/syncpages.h"
#include "dlg/sync/synctab.h"
#include "skingui/gdiplusbitmap.h"
#include "threadmanage/asynccaller.h"
#include "zornahelper/zornastatedispatch.h"

#include <atlstr.h>
#include <atlwin.h>

#include <memory>
#include <vector>

class CSyncListDlg : public ATL::CDialogImpl<CSyncListDlg> {
public:
    enum { IDD = 510 };
    enum {
        IDC_TAB = 12005,
        IDC_CLOSE = 12004,
        kRefreshTimer = 1,
        kRefreshMs = 1000,
        kSyncingTab = 0,
        kSyncedTab = 1,
        kNotSyncedTab = 2,
    };
    // Posted by the load's completion to the window: the rows are ready.
    static constexpr UINT WM_IGNORE_LOADED = WM_APP + 23;
    // Posted to itself as the window opens: the first refresh runs at once, not a second later.
    static constexpr UINT WM_FIRST_REFRESH = WM_APP + 24;
    // Posted by the reload's completion to the window: the records and rows are ready.
    static constexpr UINT WM_RECORDS_RELOADED = WM_APP + 25;

    // The program's engine and thread pool unless a test gives its own.
    explicit CSyncListDlg(ISyncActivityEngine& engine = GatewaySyncActivityEngine(),
                          CThreadManage& threads = CThreadManage::Instance());
    ~CSyncListDlg() override;
    CSyncListDlg(const CSyncListDlg&) = delete;
    CSyncListDlg& operator=(const CSyncListDlg&) = delete;

    // The pause switch's first state: TRUE unless synchronisation is paused. Before Create.
    void SetSyncRunning(BOOL bRunning) { m_nInitialSwitch = bRunning ? 1 : 0; }
    void SetNotifyWindow(HWND hWnd);
    // Registers the syncing page with the dispatcher (leaving the previous one), gives it the last
    // state and shows the history page when the engine is idle, else the syncing page.
    void SetDispatcher(CZornaStateDispatch* pDispatch);
    // Nothing for an index that names no tab.
    void SelectPage(int nIndex);
    // Speed, state and progress of the syncing rows from the record's transfers; nothing while the
    // window is closed.
    void UpdateActiveRows(const ZornaState& state);
    // The one-second refresh of the syncing and history pages; while the lists are to be filled
    // afresh it starts the reload instead, unless one has not yet been taken in.
    void RefreshLists();
    // From the start of a reload until the window has taken its records in.
    BOOL IsReloading() const { return m_bReloadPending; }
    // Starts the load of the not-synchronised page unless one is running.
    void LoadIgnoreFiles();
    BOOL IsLoading() const { return m_loader.IsRunning(); }

    CSyncPage& GetSyncPage() { return m_SyncPage; }
    CSyncSuccessPage& GetSuccessPage() { return m_SuccessPage; }
    CSyncIgnorePage& GetIgnorePage() { return m_IgnorePage; }
    CSyncTab& GetTab() { return m_Tab; }

    BEGIN_MSG_MAP(CSyncListDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_PRINTCLIENT, OnPaint)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_NCDESTROY, OnNcDestroy)
        MESSAGE_HANDLER(WM_IGNORE_LOADED, OnIgnoreLoaded)
        MESSAGE_HANDLER(WM_FIRST_REFRESH, OnFirstRefresh)
        MESSAGE_HANDLER(WM_RECORDS_RELOADED, OnRecordsReloaded)
        COMMAND_ID_HANDLER(IDCANCEL, OnClose)
        COMMAND_ID_HANDLER(IDC_CLOSE, OnClose)
        COMMAND_ID_HANDLER(IDC_SYNC_REFRESH, OnRefreshIgnored)
        COMMAND_ID_HANDLER(IDC_TAB, OnTabChanged)
        COMMAND_ID_HANDLER(IDC_SYNC_PAUSE, OnForwardCommand)
        COMMAND_ID_HANDLER(ID_SYNC_NOW, OnForwardCommand)
    END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnNcDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnIgnoreLoaded(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnFirstRefresh(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnRecordsReloaded(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClose(WORD, WORD, HWND, BOOL&);
    LRESULT OnRefreshIgnored(WORD, WORD, HWND, BOOL&);
    LRESULT OnTabChanged(WORD wNotifyCode, WORD, HWND, BOOL&);
    LRESULT OnForwardCommand(WORD, WORD, HWND, BOOL&);
    void DrawWindow(HDC hDC);
    void AddTab(HWND hPage, UINT nText, int nState);
    // The refresh's records of files under way into the syncing list.
    void ApplySyncingRecords(HRESULT hrRecords, const RecentSyncRecordList& vecHistory,
                             const RecentSyncRecordList& vecVanished);
    void ApplySyncingRecord(const RecentSyncRecord& record, const CString& strSyncRoot);
    // The lists emptied and the reload started on the pool.
    void StartReload();
    // The reload's work, on the pool thread: the cache reloaded, the history's rows made, all into
    // m_pReloaded.
    void ReloadRecords();
    // The load's work, on the pool thread: the engine's items as rows, into m_vecLoaded.
    void ReadIgnoreFiles();

    ISyncActivityEngine& m_engine;
    HICON m_hIconBig = nullptr;
    HICON m_hIconSmall = nullptr;
    CGdiPlusBitmapResource m_Background;
    CSyncPage m_SyncPage;
    CSyncSuccessPage m_SuccessPage;
    CSyncIgnorePage m_IgnorePage;
    CSyncTab m_Tab;
    CNormalBtn m_CloseButton;
    int m_nCount1 = 0;
    int m_nCount2 = 0;
    int m_nInitialSwitch = 0;
    CZornaStateDispatch* m_pDispatch = nullptr;
    HWND m_hNotifyWnd = nullptr;
    BOOL m_bFullReload = FALSE;
    BOOL m_bIgnorePending = TRUE;
    CDlgFontScaler m_FontScaler;
    CAsyncCaller<void> m_loader;
    // Written by the load's work only while the loader runs; read on the window's thread after.
    std::vector<SyncItemInfo> m_vecLoaded;
    // What a reload brings: the cache's answer and the history's rows.
    struct Reloaded {
        HRESULT hr = E_FAIL;
        RecentSyncRecordList vecHistory;
        int nCount1 = 0;
        int nCount2 = 0;
        CSyncHistoryList::CRowSet rows;
    };
    CAsyncCaller<void> m_reloader;
    BOOL m_bReloadPending = FALSE;
    // The history page's clear count when the reload started: a clearing since makes its rows stale.
    unsigned m_nClearsAtReload = 0;
    // Written by the reload's work only while the reloader runs; read on the window's thread after.
    std::unique_ptr<Reloaded> m_pReloaded;
};
