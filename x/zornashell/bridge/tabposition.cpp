/*
 * Keeps a map of Explorer windows seen under the sync root and docks a tab inside the one in the
 * foreground, narrowing its file view to make room. ScanExplorerWindows fills the map through
 * ApplyScan, from a pass run in place or from a result the worker thread left. SetTabPos walks the
 * same map, attaching the tab to the foreground frame and giving other frames their width back, so
 * it places nothing until a scan has found a window. Both layouts of Explorer, before Vista and
 * since, are handled, with the choice passed down as bVista.
 */
#include "bridge/tabposition.h"

#include "common/filehlper.h"
#include "errorcheck/errorcheck.h"
#include "mainwndhlp.h"
#include "zorna/zorna_hlp.h"

#include <shlwapi.h>

#include <cstdio>

namespace {

const wchar_t kCabinetClass[] = L"CabinetWClass";
const wchar_t kExploreClass[] = L"ExploreWClass";

// Gives an empty string for a null or destroyed window; that equals neither Explorer class name,
// so IsExplorerFrame needs no check of its own.
CString ClassOf(HWND hWnd)
{
    WCHAR szClass[256] = {};
    if (hWnd == nullptr || ::GetClassNameW(hWnd, szClass, 255) == 0)
        return CString();
    return CString(szClass);
}

// Looks at direct children only. The null test matters: FindWindowExW with a null parent searches
// the top-level windows, while here a failed step in a chain of calls just yields null again.
HWND Child(HWND hParent, LPCWSTR szClass)
{
    return hParent == nullptr ? nullptr : ::FindWindowExW(hParent, nullptr, szClass, nullptr);
}

// Screen coordinates, or all zeros when the window is null, so its width and height count as 0.
RECT WindowRect(HWND hWnd)
{
    RECT rc = {};
    if (hWnd != nullptr)
        ::GetWindowRect(hWnd, &rc);
    return rc;
}

int Width(const RECT& rc) { return rc.right - rc.left; }
int Height(const RECT& rc) { return rc.bottom - rc.top; }

// The first descendant of hParent (depth first) that has a child of the class.
HWND FirstHolderOf(HWND hParent, LPCWSTR szClass)
{
    for (HWND hChild = ::GetWindow(hParent, GW_CHILD); hChild != nullptr; hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
        // The result is the parent of the matching window, not the match itself, and hParent is
        // not tested as a holder.
        if (Child(hChild, szClass) != nullptr)
            return hChild;
        if (HWND hFound = FirstHolderOf(hChild, szClass))
            return hFound;
    }
    return nullptr;
}

BOOL IsWindows7OrLater()
{
    unsigned major = 0, minor = 0;
    // The parts are compared as numbers, since as text "10.0" would sort before "6.1". So "6.1"
    // and "10.0" pass and "6.0" does not; a lone "6" leaves minor at 0 and fails too.
    if (swscanf(GetOSVersionString(), L"%u.%u", &major, &minor) < 1)
        return FALSE;
    return major > 6 || (major == 6 && minor >= 1);
}

}  // namespace

CTabPosition::Seams CTabPosition::DefaultSeams()
{
    // setExplorerInfo is not filled in here, and ApplyScan tests it before calling.
    Seams seams;
    // COM has to be initialised on whichever thread calls this.
    seams.createShellWindows = [](IShellWindows** ppWindows) {
        return ::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_ALL, IID_IShellWindows,
                                  reinterpret_cast<void**>(ppWindows));
    };
    seams.foregroundWindow = [] { return ::GetForegroundWindow(); };
    seams.tickCount = [] { return ::GetTickCount(); };
    seams.isVistaOrLater = [] { return IsWindowsVistaOrLater(); };
    seams.isWindows7OrLater = [] { return IsWindows7OrLater(); };
    seams.syncRoot = [] { return GetRegString(L"SyncRoot", L"", FALSE); };
    seams.explorerFrameExists = [] {
        return ::FindWindowExW(nullptr, nullptr, kCabinetClass, nullptr) != nullptr ||
               ::FindWindowExW(nullptr, nullptr, kExploreClass, nullptr) != nullptr;
    };
    return seams;
}

CTabPosition::CTabPosition() : CTabPosition(DefaultSeams()) {}

// The scan and the worker copy from m_seams, as the parameter has been moved from by then. Members
// are built in declaration order, so m_seams has to stay declared ahead of both.
CTabPosition::CTabPosition(Seams seams)
    : m_seams(std::move(seams)), m_scan(m_seams.createShellWindows), m_worker(m_seams.createShellWindows)
{
}

void CTabPosition::Init()
{
    m_bRescan = 0;
}

void CTabPosition::SetExpandState(BOOL bExpanded, BOOL bUserSet)
{
    m_bExpanded = bExpanded ? 1 : 0;
    // Holds off the automatic collapse of a narrow window until AutoCollapseCheck next finds
    // enough room and clears it.
    m_bUserSet = bUserSet ? 1 : 0;
}

void CTabPosition::Release()
{
    if (m_seams.bScanOnWorker) {
        // The thread drops the collection as it ends; a pass under way is no longer waited for.
        m_worker.Stop(CExplorerScanWorker::kStopWaitMs);
        // Lets the next pass that overruns be counted and logged afresh.
        m_bScanAbandoned = FALSE;
    } else {
        m_scan.Release();
    }
}

BOOL CTabPosition::HasShellWindows() const
{
    return m_seams.bScanOnWorker ? m_worker.HasList() : m_scan.HasList();
}

// ---- The scan ----

void CTabPosition::ScanExplorerWindows()
{
    const DWORD dwNow = m_seams.tickCount();
    // The first call starts the idle clock. A flag is used because 0 is itself a possible tick
    // count.
    if (!m_bTimeMarkSet) {
        m_bTimeMarkSet = TRUE;
        m_dwTimeMark = dwNow;
    }
    if (m_seams.bScanOnWorker) {
        // What the last pass found, or, while it is still under way, nothing more this tick.
        ExplorerScanResult result;
        // A result is applied and a new pass is started in the same tick, so in worker mode the
        // map lags behind Explorer by at least one tick.
        if (m_worker.TakeResult(result)) {
            ApplyScan(result, dwNow);
        } else if (m_worker.IsBusy()) {
            // The flag makes an overrunning pass count and log once, while no second pass starts
            // until the worker is free. The unsigned difference survives the tick counter's wrap:
            // from 0xFFFFFF00 to 0x100 is 512 ms.
            if (!m_bScanAbandoned && dwNow - m_dwScanStart > kScanBoundMs) {
                m_bScanAbandoned = TRUE;
                ++m_nAbandonedScans;
                m_worker.Abandon();
                LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"Explorer does not answer the window list: scan given up");
            }
            return;
        }
        m_bScanAbandoned = FALSE;
    }
    // No Explorer frame: nothing in the collection to read, and no call into Explorer's process.
    if (m_seams.explorerFrameExists && !m_seams.explorerFrameExists()) {
        NoWindowsSeen(dwNow);
        return;
    }
    ExplorerScanJob job;
    // The job carries its own copy of the foreground window and tracked handles, so the pass does
    // not have to read m_mapWindows.
    job.hForeground = m_seams.foregroundWindow();
    for (const auto& entry : m_mapWindows)
        job.tracked.insert(entry.first);
    if (m_seams.bScanOnWorker) {
        // The start time moves only when the worker took the job; otherwise the time limit would
        // be measured from a pass that never began.
        if (m_worker.Start(std::move(job)))
            m_dwScanStart = dwNow;
        return;
    }
    ExplorerScanResult result;
    m_scan.Run(job, result);
    ApplyScan(result, dwNow);
}

void CTabPosition::ApplyScan(const ExplorerScanResult& result, DWORD dwNow)
{
    if (!result.bHaveList)
        return;  // tried again at the next tick
    // A newly created collection already is the fresh start that m_bRescan asks for.
    if (result.bCreated)
        m_bRescan = 0;
    if (result.nCount <= 0) {
        NoWindowsSeen(dwNow);
        return;
    }
    m_dwTimeMark = dwNow;
    // Read again for each list that has windows, so a changed root takes effect without a restart.
    // With no root the map stays as it is, and AttachTo hides the tab.
    m_strSyncRoot = m_seams.syncRoot();
    if (m_strSyncRoot.IsEmpty())
        return;
    for (const auto& window : result.windows) {
        // A tracked window gets its new path even outside the root. If it goes from D:\Sync\a to
        // D:\Other, the entry stays, and AttachTo can then hide the tab and widen the view. A
        // window not yet tracked gets in only when its path is under the root.
        auto it = m_mapWindows.find(window.first);
        if (it != m_mapWindows.end())
            it->second = window.second;
        else if (IsPathUnder(window.second, m_strSyncRoot, TRUE))
            m_mapWindows[window.first] = window.second;
    }
    if (!result.bForegroundSeen)
        return;
    // A foreground window that was not tracked when the pass began hands over the kept record.
    if (result.bForegroundTracked)
        m_info = result.info;
    if (m_seams.setExplorerInfo)
        m_seams.setExplorerInfo(m_info);
}

void CTabPosition::NoWindowsSeen(DWORD dwNow)
{
    if (!HasShellWindows())
        return;
    // Without m_bRescan the collection outlives the last window by kKeepCollectionMs, so Explorer
    // can be closed and soon reopened without creating it anew.
    if (!m_bRescan && dwNow - m_dwTimeMark <= kKeepCollectionMs)
        return;
    ReleaseCollection();
    // Restarts the wait: the worker releases later, and HasShellWindows may still say yes at the
    // next tick.
    m_dwTimeMark = dwNow;
}

void CTabPosition::ReleaseCollection()
{
    if (!m_seams.bScanOnWorker) {
        m_scan.Release();
        return;
    }
    // In worker mode the collection belongs to the worker's thread, so the release is sent there
    // as a job and falls under the same time limit as a scan.
    ExplorerScanJob job;
    job.bReleaseOnly = true;
    if (m_worker.Start(std::move(job)))
        m_dwScanStart = m_seams.tickCount();
}

// ---- The placement ----

BOOL CTabPosition::IsExplorerFrame(HWND hWnd)
{
    const CString strClass = ClassOf(hWnd);
    return strClass == kCabinetClass || strClass == kExploreClass;
}

BOOL CTabPosition::Answers(HWND hWnd) const
{
    // A window of this thread cannot keep it waiting on another, so no probe is sent.
    if (::GetWindowThreadProcessId(hWnd, nullptr) == ::GetCurrentThreadId())
        return TRUE;
    DWORD_PTR dwResult = 0;
    // WM_NULL does nothing in the receiver; what counts is whether the call returns in time, not
    // the reply in dwResult.
    return ::SendMessageTimeoutW(hWnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, m_seams.uCallTimeoutMs,
                                 &dwResult) != 0;
}

void CTabPosition::MoveWindowNoWait(HWND hWnd, int x, int y, int cx, int cy, UINT uFlags)
{
    // FindViews can leave handles null, so callers may pass them on unchecked.
    if (hWnd == nullptr)
        return;
    // The request is posted to the owning thread, so a busy Explorer does not block this one. In
    // return, a rectangle read straight afterwards may still be the old one.
    if (::GetWindowThreadProcessId(hWnd, nullptr) != ::GetCurrentThreadId())
        uFlags |= SWP_ASYNCWINDOWPOS;
    ::SetWindowPos(hWnd, nullptr, x, y, cx, cy, uFlags | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CTabPosition::SetTabPos(HWND hTab)
{
    if (hTab == nullptr) {
        m_hTab = nullptr;
        LogWrite(LOG_LEVEL_ERROR, "TabPosition", __LINE__, L"*ASSERT*: SetTabPos param hTab == NULL");
        return;
    }
    m_hTab = hTab;
    // No Explorer window tracked: nothing to place or move, and nothing to ask the window manager.
    if (m_mapWindows.empty())
        return;
    const BOOL bVista = m_seams.isVistaOrLater();
    const HWND hForeground = m_seams.foregroundWindow();
    // With another program in front, the tab and the views are left as they are.
    if (!IsExplorerFrame(hForeground))
        return;
    const HWND hParent = ::GetParent(m_hTab);
    const BOOL bTracked = m_mapWindows.find(hForeground) != m_mapWindows.end();
    // A tab without a real parent would float on the desktop, so it stays hidden until AttachTo
    // gives it one. With an untracked frame in front the loop below changes nothing, so a parented
    // tab is shown here.
    if (hParent == ::GetDesktopWindow() || hParent == nullptr)
        ::ShowWindow(m_hTab, SW_HIDE);
    else if (!bTracked)
        ::ShowWindow(m_hTab, SW_SHOW);
    for (const auto& entry : m_mapWindows) {
        if (entry.first == hForeground)
            AttachTo(hForeground, bVista);
        else
            ReleaseWindow(entry.first, hForeground, bVista);
    }
}

// Returns whether the file view was found; other handles may be null even then. A missing step is
// logged and the search goes on, since Child passes null through.
BOOL CTabPosition::FindViews(HWND hFrame, BOOL bVista, ExplorerViews& views)
{
    views = ExplorerViews();
    if (bVista) {
        const HWND hShellTab = Child(hFrame, L"ShellTabWindowClass");
        const HWND hTemp = Child(hShellTab, L"DUIViewWndClassName");
        if (hTemp == nullptr)
            LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: hTempHwnd");
        views.hContainer = Child(hTemp, L"DirectUIHWND");
        if (views.hContainer == nullptr)
            LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: m_hFirst_UIHwnd");
        const LPCWSTR szPaneClass = m_seams.isWindows7OrLater() ? L"NamespaceTreeControl"
                                                                : L"CommonPlacesWrapperWndClass";
        // One walk finds both the view and the navigation pane, in whichever order they come; the
        // first match of each is kept.
        for (HWND hChild = views.hContainer ? ::GetWindow(views.hContainer, GW_CHILD) : nullptr; hChild != nullptr;
             hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
            if (views.hDefView == nullptr) {
                if (HWND hDefView = Child(hChild, L"SHELLDLL_DefView")) {
                    views.hViewParent = hChild;
                    views.hDefView = hDefView;
                }
            }
            if (views.hPaneParent == nullptr && Child(hChild, szPaneClass) != nullptr)
                views.hPaneParent = hChild;
        }
        if (views.hDefView == nullptr)
            LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: m_hDefView");
        // The view is a DirectUIHWND or, failing that, a classic list view.
        views.hView = Child(views.hDefView, L"DirectUIHWND");
        if (views.hView == nullptr)
            views.hView = Child(views.hDefView, L"SysListView32");
        if (views.hView == nullptr)
            LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: m_hUiView");
    } else {
        views.hContainer = hFrame;
        views.hBaseBar = Child(hFrame, L"BaseBar");
        views.hDefView = Child(hFrame, L"SHELLDLL_DefView");
        if (views.hDefView == nullptr)
            LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: m_hShellDll_DefView");
        views.hToolBar = FirstHolderOf(hFrame, L"ReBarWindow32");
        views.hStatusBar = Child(hFrame, L"msctls_statusbar32");
        if (views.hStatusBar == nullptr)
            LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: m_hmsctls_statusbar32");
        // The list view may sit several levels deeper, inside a DUIViewWndClassName window,
        // instead of directly under the shell view.
        if (Child(views.hDefView, L"DUIViewWndClassName") != nullptr) {
            const HWND hDirectUI = Child(Child(views.hDefView, L"DUIViewWndClassName"), L"DirectUIHWND");
            if (hDirectUI == nullptr)
                LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: hDirectUIHwnd");
            const HWND hSink = Child(hDirectUI, L"CtrlNotifySink");
            if (hSink == nullptr)
                LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: hCtrlNotifySink");
            views.hView = Child(hSink, L"SysListView32");
        } else {
            views.hView = Child(views.hDefView, L"SysListView32");
        }
        if (views.hView == nullptr)
            LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: m_hSysListView32");
    }
    return views.hView != nullptr;
}

void CTabPosition::AttachTo(HWND hFrame, BOOL bVista)
{
    if (!Answers(hFrame)) {
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"Explorer window does not answer: tab left as it was");
        return;
    }
    if (bVista)
        m_hLastFrame = hFrame;
    ExplorerViews views;
    if (!FindViews(hFrame, bVista, views))
        return;
    auto it = m_mapWindows.find(hFrame);
    // Checked again because the window may have closed while its children were searched.
    if (!IsExplorerFrame(hFrame) || it == m_mapWindows.end())
        return;
    if (m_strSyncRoot.IsEmpty() || !IsPathUnder(it->second, m_strSyncRoot, TRUE)) {
        ::ShowWindow(m_hTab, SW_HIDE);
        // A tab width of 0 gives the view the full width back.
        ResizeView(views, 0, bVista);
        return;
    }
    // Has to run before the width is chosen, as it may change m_bExpanded.
    AutoCollapseCheck(hFrame, views, bVista);
    const int nTabWidth = m_bExpanded ? kExpandedWidth : kNarrowWidth;
    ResizeView(views, nTabWidth, bVista);
    // Explorer may not have carried out the posted resize yet. The size then differs at the next
    // call, and the tab is placed again.
    const RECT rcView = WindowRect(views.hView);
    Placement& last = bVista ? m_placeVista : m_placeXp;
    // Same view, size, state and parent as last time: showing the tab is enough, and it is not
    // moved again.
    if (last.hView == views.hView && last.cx == Width(rcView) && last.cy == Height(rcView) &&
        last.bExpanded == m_bExpanded && ::GetParent(m_hTab) == views.hContainer) {
        ::ShowWindow(m_hTab, bVista ? SW_SHOW : SW_SHOWNORMAL);
        return;
    }
    last.hView = views.hView;
    last.cx = Width(rcView);
    last.cy = Height(rcView);
    last.bExpanded = m_bExpanded;
    PlaceTab(views, nTabWidth, bVista);
    if (::GetParent(m_hTab) != views.hContainer)
        ::SetParent(m_hTab, views.hContainer);
    ::ShowWindow(m_hTab, SW_SHOW);
}

void CTabPosition::ReleaseWindow(HWND hWnd, HWND hForeground, BOOL bVista)
{
    // A closed window has no class any more and is left alone.
    if (!IsExplorerFrame(hWnd) || m_mapWindows.find(hForeground) == m_mapWindows.end())
        return;
    // On Vista and later the frame attached last is passed over. When the foreground moves from B
    // to A and the map holds B first, B is skipped in this call and released in the next, once
    // AttachTo has set m_hLastFrame to A.
    if (bVista ? hWnd == m_hLastFrame : hWnd == hForeground)
        return;
    if (!Answers(hWnd))
        return;
    ExplorerViews views;
    // The result can be ignored, since ResizeView skips windows that were not found.
    FindViews(hWnd, bVista, views);
    ResizeView(views, 0, bVista);
}

void CTabPosition::ResizeView(const ExplorerViews& views, int nTabWidth, BOOL bVista)
{
    if (bVista) {
        const RECT rcContainer = WindowRect(views.hContainer);
        const RECT rcViewParent = WindowRect(views.hViewParent);
        int nPane = 0;
        // The pane takes width only if it is visible and the view really starts to the right of
        // the container's edge.
        if (views.hPaneParent != nullptr && ::IsWindowVisible(views.hPaneParent) &&
            rcViewParent.left > rcContainer.left)
            nPane = Width(WindowRect(views.hPaneParent)) + kNavPaneGap;
        // For a container 1000 wide without a pane, a tab of 200 leaves 801, and a tab of 0 gives
        // 1001.
        const int cx = Width(rcContainer) - nPane - nTabWidth + 1;
        const int cy = Height(rcViewParent);
        MoveWindowNoWait(views.hDefView, 0, 0, cx, cy, 0);
        MoveWindowNoWait(views.hView, 0, 0, cx, cy, 0);
        return;
    }
    const RECT rcFrame = WindowRect(views.hContainer);
    const RECT rcList = WindowRect(views.hView);
    // The list reaches down to a visible status bar, or else to 3 pixels above the frame's bottom.
    const int cy = views.hStatusBar != nullptr && ::IsWindowVisible(views.hStatusBar)
                       ? WindowRect(views.hStatusBar).top - rcList.top
                       : rcFrame.bottom - rcList.top - 3;
    const int nLeft = rcList.left - rcFrame.left + 3;
    // With a frame from 100 to 900, a list starting at 300 and a tab of 150, nLeft is 203 and cx
    // is 800 - 203 - 150 = 447.
    const int cx = Width(rcFrame) - nLeft - nTabWidth;
    MoveWindowNoWait(views.hView, 0, 0, cx, cy, SWP_FRAMECHANGED);
}

void CTabPosition::PlaceTab(const ExplorerViews& views, int nTabWidth, BOOL bVista)
{
    if (bVista) {
        const RECT rcContainer = WindowRect(views.hContainer);
        const RECT rcViewParent = WindowRect(views.hViewParent);
        // Position relative to the container: width 1000 and a tab of 200 give x = 800.
        const int x = Width(rcContainer) - nTabWidth;
        const int y = rcViewParent.top - rcContainer.top;
        ::SetWindowPos(m_hTab, nullptr, x, y, nTabWidth, Height(rcViewParent), SWP_NOZORDER | SWP_NOACTIVATE);
        ::SetWindowPos(m_hTab, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE);
        return;
    }
    const RECT rcFrame = WindowRect(views.hContainer);
    const RECT rcToolBar = WindowRect(views.hToolBar);
    const RECT rcDefView = WindowRect(views.hDefView);
    const int nCaption = rcToolBar.top - rcFrame.top;
    // Only these two measured values are stored; with another the last stored height stays in use.
    if (nCaption == 30 || nCaption == 23)
        m_nCaptionHeight = nCaption;
    const int cy = rcDefView.bottom - (views.hBaseBar != nullptr ? WindowRect(views.hBaseBar).top : rcToolBar.bottom);
    const BOOL bStatus = views.hStatusBar != nullptr && ::IsWindowVisible(views.hStatusBar);
    // With the frame top at 0, tool bar 30 to 110, shell view bottom 600, status bar top 580 and
    // no base bar, cy is 490 and y is 580 - 490 - 30 = 60.
    int y = (bStatus ? WindowRect(views.hStatusBar).top : rcDefView.bottom) - rcFrame.top - cy - m_nCaptionHeight;
    // When the tool bar sits higher than the stored height, this cancels the subtraction above.
    if (rcToolBar.top - rcFrame.top < m_nCaptionHeight)
        y += m_nCaptionHeight;
    const int x = Width(rcFrame) - 8 - nTabWidth;
    ::SetWindowPos(m_hTab, nullptr, x, y, nTabWidth, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(m_hTab, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

void CTabPosition::AutoCollapseCheck(HWND hFrame, const ExplorerViews& views, BOOL bVista)
{
    // The first call records the state that a later widening should bring back.
    if (!m_bSavedStateSet) {
        m_bSavedStateSet = TRUE;
        m_bSavedExpanded = m_bExpanded;
    }
    if (::IsIconic(hFrame))
        return;
    const RECT rcContainer = WindowRect(views.hContainer);
    const RECT rcView = WindowRect(views.hView);
    // The width the view would keep beside an expanded tab; it can be negative.
    const int nFree = rcContainer.right - kExpandedWidth - rcView.left;
    const int nContainer = Width(rcContainer);
    if (nFree >= kRewidenWidth) {
        // Expands again only what was collapsed automatically and had been expanded before.
        if (m_bAutoCollapsed && m_bSavedExpanded)
            m_bExpanded = 1;
        m_bAutoCollapsed = 0;
        m_bUserSet = 0;
    }
    // From Vista on, the room is measured without the tab, so nFree = -50 still collapses it as
    // long as nRoom is positive; before Vista this test then does not apply.
    const int nRoom = bVista ? nFree + kExpandedWidth : nFree;
    const BOOL bNarrow = nFree < kRewidenWidth && nRoom > 0;
    if ((bNarrow && m_bExpanded && !m_bUserSet) || nContainer < kExpandedWidth) {
        // Saved only at the first collapse; a repeat would overwrite the expanded state with the
        // collapsed one.
        if (!m_bAutoCollapsed)
            m_bSavedExpanded = m_bExpanded;
        m_bExpanded = 0;
        m_bAutoCollapsed = 1;
    }
    // Keeps the widening branch from overriding a state the user chose.
    if (m_bUserSet)
        m_bAutoCollapsed = 0;
}
