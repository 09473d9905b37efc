// The sync activity window (see synclistdlg.h).
#include "dlg/sync/synclistdlg.h"

#include "dlg/sync/syncpaint.h"
#include "threadmanage/exitwait.h"
#include "uitheme/uitheme.h"
#include "zornashell_hlp.h"

#include <algorithm>
#include <memory>

namespace {

enum {
    IDR_BACKGROUND = 668,
    IDI_PROGRAM = 128,
    IDS_CLOSE = 880,
    IDS_TAB_SYNCING = 917,
    IDS_TAB_SYNCED = 918,
    IDS_TAB_NOT_SYNCED = 919,
    IDS_TITLE = 920,
    IDS_BATCH = 921,
};

constexpr int kStripLeft = 9;
constexpr int kStripTop = 8;
constexpr int kStripBottom = 390;
constexpr int kStripHeight = 382;
constexpr SIZE kTabSize = {120, 28};
constexpr COLORREF kFrameColour = RGB(208, 228, 239);
constexpr int kFrameTop = 36;
constexpr int kBodyFont = 2;
// The load's wait when the window closes: steps, and the messages handled after each.
constexpr DWORD kLoadWaitStepMs = 10;
constexpr int kLoadWaitMessages = 10;

BOOL SamePath(LPCWSTR szFirst, LPCWSTR szSecond) { return synclist::PathKey(szFirst) == synclist::PathKey(szSecond); }

// The engine's action words of a deletion.
BOOL IsDeletion(LPCWSTR szAction)
{
    for (LPCWSTR szWord : {L"DelFile", L"DelDir", L"DeleteVerTree"}) {
        if (SamePath(szAction, szWord))
            return TRUE;
    }
    return FALSE;
}

void CopyText(WCHAR (&szTo)[kSyncItemTextLength], const WCHAR* szFrom)
{
    ::lstrcpynW(szTo, szFrom, kSyncItemTextLength);
}

// The history rows of activity records, from the last record to the first when bOldestFirst.
std::vector<SyncItemInfo> HistoryRows(const RecentSyncRecordList& vecRecords, BOOL bOldestFirst)
{
    std::vector<SyncItemInfo> vecRows;
    vecRows.reserve(vecRecords.size());
    for (size_t i = 0; i < vecRecords.size(); ++i) {
        const RecentSyncRecord& record = vecRecords[bOldestFirst ? vecRecords.size() - 1 - i : i];
        vecRows.emplace_back();
        SyncItemInfo& info = vecRows.back();
        info.dSize = record.dSize;
        CopyText(info.szName, record.szName);
        CopyText(info.szPath, record.szPath);
        CopyText(info.szTime, record.szTime);
        if (IsDeletion(record.szAction)) {
            info.nState = kSyncItemDeleted;
            info.bDeleted = 1;
        } else if (SamePath(record.szAction, L"TooLarge")) {
            info.nState = kSyncItemFailed;
        } else {
            info.nState = record.bUpload ? kSyncItemUpload : kSyncItemDownload;
        }
    }
    return vecRows;
}

}  // namespace

CSyncListDlg::CSyncListDlg(ISyncActivityEngine& engine, CThreadManage& threads)
    : m_engine(engine),
      m_SyncPage(engine),
      m_SuccessPage(engine),
      m_IgnorePage(engine),
      m_loader(threads),
      m_reloader(threads)
{
}

CSyncListDlg::~CSyncListDlg()
{
    // The window is gone by now (its owner destroys it first); a load still running would write
    // into this object.
    for (CAsyncCaller<void>* pCaller : {&m_loader, &m_reloader}) {
        pCaller->Cancel();
        pCaller->Wait(INFINITE);
    }
}

void CSyncListDlg::SetNotifyWindow(HWND hWnd)
{
    m_hNotifyWnd = hWnd;
    m_SyncPage.SetMainWnd(hWnd);
}

void CSyncListDlg::SetDispatcher(CZornaStateDispatch* pDispatch)
{
    if (m_pDispatch != nullptr)
        m_pDispatch->RemoveReciver(&m_SyncPage);
    m_pDispatch = pDispatch;
    if (pDispatch == nullptr)
        return;
    pDispatch->AddReciver(&m_SyncPage);
    std::unique_ptr<ZornaState> pState(new ZornaState);
    pDispatch->GetLastState(pState.get());
    m_SyncPage.OnStateChanged(pState.get());
    if (pState->eType == ZNST_Idle || pState->eType == ZNST_AllFileHasSync) {
        m_Tab.SetActiveTab(kSyncedTab, FALSE);
    } else {
        m_Tab.SetActiveTab(kSyncingTab, FALSE);
        if (m_SyncPage.IsWindow())
            m_SyncPage.SetFocus();
    }
}

void CSyncListDlg::SelectPage(int nIndex)
{
    if (nIndex >= 0 && nIndex < m_Tab.GetTabCount())
        m_Tab.SetActiveTab(nIndex, FALSE);
}

// ---- Window ----

void CSyncListDlg::AddTab(HWND hPage, UINT nText, int nState)
{
    const CString strText = LoadResString(nText);
    TabItemInfo info;
    info.hWndPage = hPage;
    info.pszText = strText;
    info.pszTip = strText;
    info.nState = nState;
    m_Tab.AddTab(info);
}

LRESULT CSyncListDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_FontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96);
    // The template is shared with the photo backup wizard, which draws its own frame: this window
    // adds the caption with the minimise box and the dialog frame before sizing itself.
    ModifyStyle(WS_MAXIMIZEBOX, WS_CAPTION | WS_MINIMIZEBOX);
    ModifyStyleEx(0, static_cast<DWORD>(WS_EX_DLGMODALFRAME | WS_EX_APPWINDOW), static_cast<UINT>(SWP_FRAMECHANGED));
    if (m_Background.Load(IDR_BACKGROUND, RT_RCDATA)) {
        // The client area is the picture: the frame of a fixed-size dialog around it.
        const int nWidth =
            static_cast<int>(m_Background.GetBitmap()->GetWidth()) + 2 * ::GetSystemMetrics(SM_CXFIXEDFRAME);
        const int nHeight = static_cast<int>(m_Background.GetBitmap()->GetHeight()) + ::GetSystemMetrics(SM_CYCAPTION) +
                            2 * ::GetSystemMetrics(SM_CYFIXEDFRAME);
        SetWindowPos(nullptr, 0, 0, nWidth, nHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    CenterWindow(GetParent());
    const HINSTANCE hInstance = ATL::_AtlBaseModule.GetResourceInstance();
    m_hIconBig = static_cast<HICON>(::LoadImageW(hInstance, MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON,
                                                 ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0));
    m_hIconSmall = static_cast<HICON>(::LoadImageW(hInstance, MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON,
                                                   ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
    SetIcon(m_hIconBig, TRUE);
    SetIcon(m_hIconSmall, FALSE);
    SetWindowText(LoadResString(IDS_TITLE));

    CRect rc;
    GetClientRect(rc);
    m_Tab.Create(m_hWnd, CRect(kStripLeft, kStripTop, rc.right - 8, kStripBottom), nullptr,
                 WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, IDC_TAB);
    m_Tab.SetItemSize(kTabSize.cx, kTabSize.cy);
    m_SyncPage.Create(m_Tab);
    m_SyncPage.GetSwitch().SetSlideState(m_nInitialSwitch);
    m_SuccessPage.Create(m_Tab);
    m_IgnorePage.Create(m_Tab);
    if (m_Tab.GetTabCount() == 0) {
        AddTab(m_SyncPage, IDS_TAB_SYNCING, TABSTATE_ACTIVE);
        AddTab(m_SuccessPage, IDS_TAB_SYNCED, TABSTATE_NORMAL);
        AddTab(m_IgnorePage, IDS_TAB_NOT_SYNCED, TABSTATE_NORMAL);
    }
    m_Tab.SetWindowPos(nullptr, kStripLeft, kStripTop, rc.Width() - 17, kStripHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    m_CloseButton.Create(m_hWnd, CRect(rc.right - 83, rc.bottom - 30, rc.right - 8, rc.bottom - 8), IDC_CLOSE);
    m_CloseButton.SetText(LoadResString(IDS_CLOSE));
    m_CloseButton.SetFont(CUITheme::Instance().GetFont(kBodyFont));
    m_bFullReload = TRUE;
    SetTimer(kRefreshTimer, kRefreshMs);
    PostMessage(WM_FIRST_REFRESH);
    return TRUE;
}

void CSyncListDlg::DrawWindow(HDC hDC)
{
    if (Gdiplus::Bitmap* pBitmap = m_Background.GetBitmap()) {
        Gdiplus::Graphics graphics(hDC);
        graphics.DrawImage(pBitmap, 0, 0, static_cast<INT>(pBitmap->GetWidth()), static_cast<INT>(pBitmap->GetHeight()));
    }
    CRect rc;
    GetClientRect(rc);
    WTL::CPen pen;
    pen.CreatePen(PS_SOLID, 1, kFrameColour);
    const HGDIOBJ hOldPen = ::SelectObject(hDC, pen);
    const POINT frame[] = {{8, kFrameTop}, {8, kStripBottom}, {rc.right - 8, kStripBottom}, {rc.right - 8, kFrameTop}};
    ::Polyline(hDC, frame, 4);
    ::SelectObject(hDC, hOldPen);
}

LRESULT CSyncListDlg::OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    if (wParam != 0) {
        DrawWindow(reinterpret_cast<HDC>(wParam));
        return 0;
    }
    PAINTSTRUCT ps = {};
    const HDC hDC = BeginPaint(&ps);
    DrawWindow(hDC);
    EndPaint(&ps);
    return 0;
}

LRESULT CSyncListDlg::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (wParam == kRefreshTimer)
        RefreshLists();
    else
        bHandled = FALSE;
    return 0;
}

LRESULT CSyncListDlg::OnFirstRefresh(UINT, WPARAM, LPARAM, BOOL&)
{
    // Unless a tick has filled the lists already.
    if (m_bFullReload)
        RefreshLists();
    return 0;
}

LRESULT CSyncListDlg::OnClose(WORD, WORD, HWND, BOOL&)
{
    DestroyWindow();
    return 0;
}

LRESULT CSyncListDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    KillTimer(kRefreshTimer);
    const struct {
        CAsyncCaller<void>* pCaller;
        LPCWSTR szWork;
    } kWorks[] = {{&m_loader, L"the sync activity's load"}, {&m_reloader, L"the sync activity's reload"}};
    for (const auto& work : kWorks) {
        if (work.pCaller->IsRunning())
            work.pCaller->Cancel();
        // The completion may still be running after the caller says idle: wait for the task
        // itself (at the program's exit within the exit's bound: a load still inside the engine
        // is left).
        while (!work.pCaller->Wait(kLoadWaitStepMs)) {
            if (exitwait::OutOfTime()) {
                exitwait::NoteLeft(work.szWork);
                break;
            }
            PumpMessages(nullptr, kLoadWaitMessages);
        }
    }
    // After the reload: it would make the cache valid again.
    m_engine.InvalidateRecords();
    m_bReloadPending = FALSE;
    m_pReloaded.reset();
    for (HWND hWnd : {m_SuccessPage.m_hWnd, m_IgnorePage.m_hWnd, m_SyncPage.m_hWnd, m_Tab.m_hWnd,
                      m_CloseButton.m_hWnd}) {
        if (::IsWindow(hWnd))
            ::DestroyWindow(hWnd);
    }
    for (HICON* phIcon : {&m_hIconBig, &m_hIconSmall}) {
        if (*phIcon != nullptr)
            ::DestroyIcon(*phIcon);
        *phIcon = nullptr;
    }
    m_FontScaler.Detach();
    m_bIgnorePending = TRUE;
    m_vecLoaded.clear();
    bHandled = FALSE;
    return 0;
}

LRESULT CSyncListDlg::OnNcDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    if (m_pDispatch != nullptr) {
        m_pDispatch->RemoveReciver(&m_SyncPage);
        m_pDispatch = nullptr;
    }
    bHandled = FALSE;
    return 0;
}

LRESULT CSyncListDlg::OnRefreshIgnored(WORD, WORD, HWND, BOOL&)
{
    LoadIgnoreFiles();
    return 0;
}

LRESULT CSyncListDlg::OnTabChanged(WORD wNotifyCode, WORD, HWND, BOOL&)
{
    if (wNotifyCode == kNotSyncedTab && m_bIgnorePending) {
        m_bIgnorePending = FALSE;
        LoadIgnoreFiles();
    }
    return 0;
}

LRESULT CSyncListDlg::OnForwardCommand(WORD, WORD, HWND, BOOL&)
{
    if (m_hNotifyWnd == nullptr)
        return E_FAIL;
    const MSG* pMsg = GetCurrentMessage();
    return ::SendMessageW(m_hNotifyWnd, WM_COMMAND, pMsg->wParam, pMsg->lParam);
}

// ---- The not-synchronised load ----

void CSyncListDlg::LoadIgnoreFiles()
{
    if (m_loader.IsRunning() || !IsWindow())
        return;
    const HWND hWnd = m_hWnd;
    m_loader.SetCallback([hWnd](CAsyncCaller<void>*) { ::PostMessageW(hWnd, WM_IGNORE_LOADED, 0, 0); });
    m_loader.Start([this] { ReadIgnoreFiles(); });
}

void CSyncListDlg::ReadIgnoreFiles()
{
    int nCount = 0;
    if (FAILED(m_engine.GetIgnoreFileCount(&nCount)) || nCount < 0)
        nCount = 0;
    IgnoreFileList vecFiles;
    vecFiles.reserve(static_cast<size_t>(nCount) + 1);
    std::vector<SyncItemInfo> vecRows;
    if (SUCCEEDED(m_engine.GetIgnoreFiles(&vecFiles)) && !m_loader.IsCancelled()) {
        vecRows.reserve(vecFiles.size());
        for (const auto& file : vecFiles) {
            SyncItemInfo info;
            const int nSlash = file.first.ReverseFind(L'\\');
            CopyText(info.szName, file.first.Mid(nSlash + 1));
            CopyText(info.szPath, file.first);
            CopyText(info.szReason, file.second);
            vecRows.push_back(info);
        }
    }
    m_vecLoaded.swap(vecRows);
}

LRESULT CSyncListDlg::OnIgnoreLoaded(UINT, WPARAM, LPARAM, BOOL&)
{
    // A newer load may have started since this one ended: its own message brings its rows.
    if (m_loader.IsRunning())
        return 0;
    std::vector<SyncItemInfo> vecRows;
    vecRows.swap(m_vecLoaded);
    CSyncIgnoreList& list = m_IgnorePage.GetList();
    list.DeleteAllItems();
    m_IgnorePage.InvalidateCount();
    if (!vecRows.empty()) {
        list.AddItems(vecRows, TRUE);
        m_IgnorePage.InvalidateCount();
    }
    return 0;
}

// ---- The refresh of the syncing and history pages ----

void CSyncListDlg::RefreshLists()
{
    if (m_bFullReload) {
        StartReload();
        return;
    }
    CSyncList::CBatch syncBatch(m_SyncPage.GetList());
    CSyncHistoryList::CBatch historyBatch(m_SuccessPage.GetList());
    RecentSyncRecordList vecHistory, vecVanished, vecRecent;
    int nCount1 = 0, nCount2 = 0;
    const HRESULT hr = m_engine.GetHistoryChanges(&vecHistory, &vecVanished, &nCount1, &nCount2);
    m_engine.GetRecentRecords(&vecRecent);
    m_nCount1 = nCount1;
    m_nCount2 = nCount2;
    m_SyncPage.SetCounts(nCount1, nCount2);
    ApplySyncingRecords(hr, vecHistory, vecVanished);
    // Records of new paths add rows: the count in the band changes.
    if (m_SuccessPage.GetList().MergeItems(HistoryRows(vecRecent, FALSE)) > 0)
        m_SuccessPage.InvalidateCount();
}

void CSyncListDlg::StartReload()
{
    if (m_bReloadPending || m_reloader.IsRunning() || !IsWindow())
        return;
    m_SyncPage.GetList().DeleteAllItems();
    m_SuccessPage.ClearList();
    m_pReloaded.reset();
    m_nClearsAtReload = m_SuccessPage.GetClearCount();
    const HWND hWnd = m_hWnd;
    m_reloader.SetCallback([hWnd](CAsyncCaller<void>*) { ::PostMessageW(hWnd, WM_RECORDS_RELOADED, 0, 0); });
    // Without the pool the next tick tries again.
    m_bReloadPending = m_reloader.Start([this] { ReloadRecords(); }) != 0;
}

void CSyncListDlg::ReloadRecords()
{
    std::unique_ptr<Reloaded> pReloaded(new Reloaded);
    RecentSyncRecordList vecRecent;
    pReloaded->hr =
        m_engine.ReloadRecords(&pReloaded->vecHistory, &vecRecent, &pReloaded->nCount1, &pReloaded->nCount2);
    // The reload gives the records newest first: they are taken oldest first.
    pReloaded->rows = CSyncHistoryList::PrepareRows(HistoryRows(vecRecent, TRUE));
    m_pReloaded = std::move(pReloaded);
}

LRESULT CSyncListDlg::OnRecordsReloaded(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_reloader.IsRunning())
        return 0;
    m_bReloadPending = FALSE;
    const std::unique_ptr<Reloaded> pReloaded = std::move(m_pReloaded);
    if (!pReloaded)
        return 0;
    CSyncList::CBatch syncBatch(m_SyncPage.GetList());
    m_nCount1 = pReloaded->nCount1;
    m_nCount2 = pReloaded->nCount2;
    m_SyncPage.SetCounts(m_nCount1, m_nCount2);
    ApplySyncingRecords(pReloaded->hr, pReloaded->vecHistory, RecentSyncRecordList());
    // Records read before the user cleared the history are not shown again.
    if (m_SuccessPage.GetClearCount() == m_nClearsAtReload && m_SuccessPage.GetList().TakeRows(pReloaded->rows) > 0)
        m_SuccessPage.InvalidateCount();
    // After a failed reload the next tick reloads again.
    if (pReloaded->hr == S_OK)
        m_bFullReload = FALSE;
    return 0;
}

void CSyncListDlg::ApplySyncingRecords(HRESULT hrRecords, const RecentSyncRecordList& vecHistory,
                                       const RecentSyncRecordList& vecVanished)
{
    CSyncList& syncList = m_SyncPage.GetList();
    if (hrRecords == 1) {
        syncList.DeleteAllItems();
        return;
    }
    const CString strSyncRoot = m_engine.GetSyncRoot();
    for (const RecentSyncRecord& record : vecHistory)
        ApplySyncingRecord(record, strSyncRoot);
    for (const RecentSyncRecord& record : vecVanished) {
        const int nIndex = syncList.FindItem(record.szPath);
        if (nIndex != -1)
            syncList.DeleteItem(nIndex);
    }
}

void CSyncListDlg::ApplySyncingRecord(const RecentSyncRecord& record, const CString& strSyncRoot)
{
    SyncItemInfo info;
    info.dSize = record.dSize;
    if (record.nBatchCount >= 1) {
        CString strName;
        strName.Format(LoadResString(IDS_BATCH), record.nBatchCount);
        CopyText(info.szName, strName);
        info.bWaiting = 1;
    } else {
        CopyText(info.szName, record.szName);
    }
    CopyText(info.szPath, record.szPath);
    if (record.nDeleteState == 2) {
        info.nState = kSyncItemDeleted;
        info.bDeleted = 1;
    } else if (record.nSyncState == 2) {
        info.nState = kSyncItemFailed;
    } else if (record.nSyncState != 0) {
        info.nState = record.bUpload ? kSyncItemWaitUpload : kSyncItemWaitDownload;
    } else {
        info.nState = record.bUpload ? kSyncItemUpload : kSyncItemDownload;
    }
    CSyncList& list = m_SyncPage.GetList();
    // Batch records carry the sync folder as their path: each is a row of its own.
    const int nIndex = SamePath(info.szPath, strSyncRoot) ? -1 : list.FindItem(info.szPath);
    if (nIndex == -1)
        list.InsertItem(-1, info);
    else
        list.UpdateItem(nIndex, info, FALSE);
}

// ---- The rows under way ----

void CSyncListDlg::UpdateActiveRows(const ZornaState& state)
{
    if (!IsWindow())
        return;
    CSyncList& list = m_SyncPage.GetList();
    CSyncList::CBatch batch(list);
    for (const ZornaTransferInfo& entry : state.Sync.Transfers) {
        WCHAR szPath[kSyncItemTextLength] = {};
        ::lstrcpynW(szPath, entry.szPath, kSyncItemTextLength);  // the engine's may be unterminated
        if (szPath[0] == L'\0' || !(entry.dSize > 0))
            continue;
        const int nIndex = list.FindItem(szPath);
        SyncItemInfo info;
        if (nIndex == -1 || !list.GetItem(nIndex, info))
            continue;
        info.nSpeed = static_cast<int>(entry.dSpeed);
        info.nState = entry.nDirection != 0 ? kSyncItemDownload : kSyncItemUpload;
        info.nProgress = static_cast<int>(std::min(entry.dDone / entry.dSize * 100.0, 100.0));
        list.UpdateItem(nIndex, info, TRUE);
    }
}
