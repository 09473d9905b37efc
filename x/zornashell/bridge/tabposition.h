// CTabPosition: follows the user's Explorer windows and puts the side window into the one in front.
//
// Timer 6 scans the shell's window collection: every Explorer window that shows a folder under
// the sync folder enters the window list (and stays), and the single item selected in the
// foreground window goes to the main window as an ExplorerInfo record. Timer 5 places the side
// window: it finds Explorer's inner windows by class, narrows the file view and makes the side
// window a child of the view's container, 218 pixels wide (expanded) or 8 (narrow); windows it
// leaves get their full view width back.
//
// Explorer's windows belong to another process. The scan's calls into them run on a thread of
// its own (bridge/explorerscan.h): a tick hands it a pass and takes the last pass's findings, so
// the main thread never waits for Explorer and a tick never runs inside another. A pass that has
// not come back within its bound is given up; the next one starts with a new collection. While no
// Explorer frame window exists (a lookup of this desktop's windows, no call into another process)
// the collection is not asked at all: the tick costs a window lookup. The placement joins our
// window to Explorer's, so every step of it is bounded too: a window is first asked a WM_NULL
// with SendMessageTimeout (abort if hung), and its inner windows are moved with
// SWP_ASYNCWINDOWPOS, never waited for. A hung Explorer costs one bounded probe per tick and is
// left alone.
//
// The shell-window collection, the Explorer frame lookup, the foreground window, the clock, the
// system version, the sync folder, the receiver of the selection and whether passes run on the
// thread or in the tick are seams: Wine's shell windows do not mirror Explorer's, and tests build
// their own windows. Main thread only.
#pragma once

#include "bridge/explorerscan.h"
#include "zornahelper/zornarecords.h"

#include <atlbase.h>
#include <atlstr.h>

#include <exdisp.h>
#include <shlobj.h>
#include <windows.h>

#include <functional>
#include <map>
#include <vector>

class CTabPosition {
public:
    // Widths of the tab, the free width from which an auto-narrowed tab widens again, and the
    // gap beside a visible navigation pane.
    static constexpr int kExpandedWidth = 218;
    static constexpr int kNarrowWidth = 8;
    static constexpr int kRewidenWidth = 109;
    static constexpr int kNavPaneGap = 5;
    // How long the collection is kept while no Explorer window exists.
    static constexpr DWORD kKeepCollectionMs = 15000;
    // The bound of one probe of an Explorer window.
    static constexpr UINT kCallTimeoutMs = 500;
    // How long a pass over the collection may take before it is given up.
    static constexpr DWORD kScanBoundMs = 2000;

    struct Seams {
        std::function<HRESULT(IShellWindows** ppWindows)> createShellWindows;
        std::function<HWND()> foregroundWindow;
        std::function<DWORD()> tickCount;
        std::function<BOOL()> isVistaOrLater;
        std::function<BOOL()> isWindows7OrLater;
        std::function<CString()> syncRoot;
        std::function<void(const ExplorerInfo& info)> setExplorerInfo;
        // TRUE while an Explorer frame window exists; only then is the collection asked.
        std::function<BOOL()> explorerFrameExists;
        UINT uCallTimeoutMs = kCallTimeoutMs;
        // FALSE: each pass runs inside the tick that asks for it.
        BOOL bScanOnWorker = TRUE;
    };
    // The system's own: CLSID_ShellWindows, a top-level "CabinetWClass" or "ExploreWClass" window,
    // GetForegroundWindow, GetTickCount, the running system's version and the "SyncRoot" setting;
    // passes on the scan thread; no receiver of the selection (the main window sets the engine
    // gateway's SetExplorerInfo).
    static Seams DefaultSeams();

    CTabPosition();
    explicit CTabPosition(Seams seams);
    ~CTabPosition() = default;
    CTabPosition(const CTabPosition&) = delete;
    CTabPosition& operator=(const CTabPosition&) = delete;

    // Where the foreground window's selection goes.
    void SetSelectionReceiver(std::function<void(const ExplorerInfo& info)> receiver)
    {
        m_seams.setExplorerInfo = std::move(receiver);
    }
    // At the main window's creation.
    void Init();
    // 1 when the program itself opened the sync folder: a scan that finds no window drops the
    // collection at once.
    void SetRescanFlag(BOOL bRescan) { m_bRescan = bRescan; }
    BOOL IsExpanded() const { return m_bExpanded; }
    void SetExpanded(BOOL bExpanded) { m_bExpanded = bExpanded ? 1 : 0; }
    // From the side window's splitter button, with bUserSet 1.
    void SetExpandState(BOOL bExpanded, BOOL bUserSet);
    // One scan of the Explorer windows (timer 6).
    void ScanExplorerWindows();
    // Places the tab window (timer 5); null only forgets the kept one.
    void SetTabPos(HWND hTab);
    // Drops the shell-window collection.
    void Release();

    // Read by tests and by the main window.
    const std::map<HWND, CString>& GetWindowList() const { return m_mapWindows; }
    BOOL HasShellWindows() const;
    // Passes given up after their bound.
    int GetAbandonedScans() const { return m_nAbandonedScans; }
    BOOL IsAutoCollapsed() const { return m_bAutoCollapsed; }
    BOOL IsUserSet() const { return m_bUserSet; }

private:
    // The inner windows of one Explorer frame that the placement works with.
    struct ExplorerViews {
        HWND hContainer = nullptr;   // Vista: the view container (the tab's parent); XP: the frame
        HWND hViewParent = nullptr;  // Vista: the direct child of the container holding the view
        HWND hPaneParent = nullptr;  // Vista: the one holding the navigation pane
        HWND hDefView = nullptr;     // SHELLDLL_DefView
        HWND hView = nullptr;        // the file view: Vista DirectUIHWND or SysListView32; XP the list
        HWND hBaseBar = nullptr;     // XP
        HWND hToolBar = nullptr;     // XP: the window holding the ReBarWindow32
        HWND hStatusBar = nullptr;   // XP
    };
    // What the last full placement used, per variant.
    struct Placement {
        HWND hView = nullptr;
        int cx = 0;
        int cy = 0;
        BOOL bExpanded = TRUE;
    };

    // Takes in what a pass found.
    void ApplyScan(const ExplorerScanResult& result, DWORD dwNow);
    // A tick that saw no window: the collection goes after the keeping time, or at once after the
    // program opened the sync folder itself.
    void NoWindowsSeen(DWORD dwNow);
    void ReleaseCollection();

    BOOL FindViews(HWND hFrame, BOOL bVista, ExplorerViews& views);
    void AttachTo(HWND hFrame, BOOL bVista);
    void ReleaseWindow(HWND hWnd, HWND hForeground, BOOL bVista);
    void ResizeView(const ExplorerViews& views, int nTabWidth, BOOL bVista);
    void PlaceTab(const ExplorerViews& views, int nTabWidth, BOOL bVista);
    void AutoCollapseCheck(HWND hFrame, const ExplorerViews& views, BOOL bVista);
    // FALSE when the window's thread does not answer within the bound (our own always answers).
    BOOL Answers(HWND hWnd) const;
    // Moves a window, without waiting when it belongs to another thread.
    static void MoveWindowNoWait(HWND hWnd, int x, int y, int cx, int cy, UINT uFlags);
    static BOOL IsExplorerFrame(HWND hWnd);

    Seams m_seams;
    HWND m_hTab = nullptr;
    CString m_strSyncRoot;
    std::map<HWND, CString> m_mapWindows;
    BOOL m_bAutoCollapsed = 0;
    BOOL m_bUserSet = 0;
    BOOL m_bExpanded = 1;
    ExplorerInfo m_info = {};  // the record handed over last (folder, item and flag)
    HWND m_hLastFrame = nullptr;
    CExplorerScan m_scan;            // passes run in the tick
    CExplorerScanWorker m_worker;    // passes run on the scan thread
    DWORD m_dwScanStart = 0;         // when the pass under way was asked for
    BOOL m_bScanAbandoned = FALSE;   // the pass under way was given up
    int m_nAbandonedScans = 0;
    BOOL m_bRescan = 0;
    BOOL m_bTimeMarkSet = FALSE;
    DWORD m_dwTimeMark = 0;
    Placement m_placeVista;
    Placement m_placeXp;
    int m_nCaptionHeight = 0;  // XP
    BOOL m_bSavedStateSet = FALSE;
    BOOL m_bSavedExpanded = TRUE;
};
