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

CString ClassOf(HWND hWnd)
{
    WCHAR szClass[256] = {};
    if (hWnd == nullptr || ::GetClassNameW(hWnd, szClass, 255) == 0)
        return CString();
    return CString(szClass);
}

HWND Child(HWND hParent, LPCWSTR szClass)
{
    return hParent == nullptr ? nullptr : ::FindWindowExW(hParent, nullptr, szClass, nullptr);
}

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
    if (swscanf(GetOSVersionString(), L"%u.%u", &major, &minor) < 1)
        return FALSE;
    return major > 6 || (major == 6 && minor >= 1);
}

}  // namespace

CTabPosition::Seams CTabPosition::DefaultSeams()
{
    Seams seams;
    seams.createShellWindows = [](IShellWindows** ppWindows) {
        return ::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_ALL, IID_IShellWindows,
                                  reinterpret_cast<void**>(ppWindows));
    };
    seams.foregroundWindow = [] { return ::GetForegroundWindow(); };
    seams.tickCount = [] { return ::GetTickCount(); };
    seams.isVistaOrLater = [] { return IsWindowsVistaOrLater(); };
    seams.isWindows7OrLater = [] { return IsWindows7OrLater(); };
    seams.syncRoot = [] { return GetRegString(L"SyncRoot", L"", FALSE); };
    return seams;
}

CTabPosition::CTabPosition() : CTabPosition(DefaultSeams()) {}

CTabPosition::CTabPosition(Seams seams) : m_seams(std::move(seams)) {}

void CTabPosition::Init()
{
    m_bRescan = 0;
}

void CTabPosition::SetExpandState(BOOL bExpanded, BOOL bUserSet)
{
    m_bExpanded = bExpanded ? 1 : 0;
    m_bUserSet = bUserSet ? 1 : 0;
}

void CTabPosition::Release()
{
    m_spShellWindows.Release();
}

// ---- The scan ----

void CTabPosition::ScanExplorerWindows()
{
    if (m_spShellWindows == nullptr) {
        CComPtr<IShellWindows> spWindows;
        if (FAILED(m_seams.createShellWindows(&spWindows)) || spWindows == nullptr)
            return;
        m_spShellWindows = spWindows;
        m_bRescan = 0;
    }
    long nCount = 0;
    if (FAILED(m_spShellWindows->get_Count(&nCount)))
        nCount = 0;
    const DWORD dwNow = m_seams.tickCount();
    if (!m_bTimeMarkSet) {
        m_bTimeMarkSet = TRUE;
        m_dwTimeMark = dwNow;
    }
    if (nCount <= 0) {
        if (!m_bRescan && dwNow - m_dwTimeMark <= kKeepCollectionMs)
            return;
        m_spShellWindows.Release();
        m_dwTimeMark = dwNow;
        return;
    }
    m_dwTimeMark = dwNow;
    for (long i = 0; i < nCount; ++i) {
        m_strSyncRoot = m_seams.syncRoot();
        CComVariant varIndex(i, VT_I4);
        CComPtr<IDispatch> spWindow;
        if (m_spShellWindows->Item(varIndex, &spWindow) != S_OK || spWindow == nullptr || m_strSyncRoot.IsEmpty())
            continue;
        HWND hWnd = nullptr;
        CString strFolder;
        if (!ReadExplorerWindow(spWindow, &hWnd, strFolder))
            continue;
        auto it = m_mapWindows.find(hWnd);
        if (it != m_mapWindows.end())
            it->second = strFolder;
        else if (IsPathUnder(strFolder, m_strSyncRoot, TRUE))
            m_mapWindows[hWnd] = strFolder;
    }
    m_vecSelection.clear();
}

BOOL CTabPosition::ReadExplorerWindow(IDispatch* pWindow, HWND* phWnd, CString& strFolder)
{
    CComQIPtr<IWebBrowser2> spBrowser(pWindow);
    CComQIPtr<IServiceProvider> spProvider(pWindow);
    SHANDLE_PTR hWnd = 0;
    CComPtr<IShellBrowser> spShellBrowser;
    CComPtr<IShellView> spView;
    CComPtr<IPersistFolder2> spFolder;
    PIDLIST_ABSOLUTE pidl = nullptr;
    WCHAR szPath[MAX_PATH] = {};
    if (spBrowser == nullptr || FAILED(spBrowser->get_HWND(&hWnd)) || spProvider == nullptr)
        return FALSE;
    if (FAILED(spProvider->QueryService(SID_STopLevelBrowser, IID_IShellBrowser,
                                        reinterpret_cast<void**>(&spShellBrowser))) ||
        spShellBrowser == nullptr || FAILED(spShellBrowser->QueryActiveShellView(&spView)) || spView == nullptr)
        return FALSE;
    CComQIPtr<IFolderView> spFolderView(spView);
    if (spFolderView == nullptr ||
        FAILED(spFolderView->GetFolder(IID_IPersistFolder2, reinterpret_cast<void**>(&spFolder))) ||
        spFolder == nullptr || FAILED(spFolder->GetCurFolder(&pidl)) || pidl == nullptr)
        return FALSE;
    const BOOL bPath = ::SHGetPathFromIDListW(pidl, szPath);
    ::CoTaskMemFree(pidl);
    if (!bPath)
        return FALSE;
    *phWnd = reinterpret_cast<HWND>(hWnd);
    strFolder = szPath;
    if (*phWnd == m_seams.foregroundWindow())
        ReadForegroundSelection(*phWnd, strFolder, spFolder, spFolderView);
    return TRUE;
}

void CTabPosition::ReadForegroundSelection(HWND hWnd, const CString& strFolder, IPersistFolder2* pFolder,
                                           IFolderView* pFolderView)
{
    // Only a tracked window's selection replaces the record: one file-system item or nothing.
    if (m_mapWindows.find(hWnd) != m_mapWindows.end()) {
        ExplorerInfo info = {};
        CString strItem;
        if (EnumSelection(strFolder, pFolder, pFolderView, strItem) && m_vecSelection.size() == 1) {
            // Cut to the record's room, always terminated (lstrcpynW: the secure copies are not on XP).
            ::lstrcpynW(info.szFolderPath, strFolder, kZornaTextLength);
            ::lstrcpynW(info.szItemName, strItem, kZornaTextLength);
            info.bIsFolder = ::PathIsDirectoryW(m_vecSelection[0]) ? 1 : 0;
        }
        m_info = info;
    }
    if (m_seams.setExplorerInfo)
        m_seams.setExplorerInfo(m_info);
}

// TRUE with exactly one file-system item selected (its in-folder name in strItem); every full path
// goes to the selection list.
BOOL CTabPosition::EnumSelection(const CString& strFolder, IPersistFolder2* pFolder, IFolderView* pFolderView,
                                 CString& strItem)
{
    CComQIPtr<IShellFolder> spShellFolder(pFolder);
    CComPtr<IEnumIDList> spEnum;
    if (spShellFolder == nullptr ||
        FAILED(pFolderView->Items(SVGIO_SELECTION, IID_IEnumIDList, reinterpret_cast<void**>(&spEnum))) ||
        spEnum == nullptr)
        return FALSE;
    CString strPrefix = strFolder;
    NormalizePathEnds(strPrefix, FALSE, TRUE);
    int nCount = 0;
    for (;;) {
        PITEMID_CHILD pidl = nullptr;
        ULONG nFetched = 0;
        const HRESULT hr = spEnum->Next(1, &pidl, &nFetched);
        if (hr != S_OK || pidl == nullptr)
            break;
        SFGAOF attributes = SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR;
        PCUITEMID_CHILD apidl[] = {pidl};
        BOOL bOk = SUCCEEDED(spShellFolder->GetAttributesOf(1, apidl, &attributes));
        if (bOk && (attributes & SFGAO_FILESYSTEM)) {
            STRRET name = {};
            WCHAR szName[MAX_PATH] = {};
            bOk = SUCCEEDED(spShellFolder->GetDisplayNameOf(pidl, SHGDN_INFOLDER | SHGDN_FORPARSING, &name)) &&
                  SUCCEEDED(::StrRetToBufW(&name, pidl, szName, MAX_PATH));
            if (bOk) {
                strItem = szName;
                m_vecSelection.push_back(strPrefix + strItem);
                ++nCount;
            }
        }
        ::CoTaskMemFree(pidl);
        if (!bOk)
            return FALSE;
    }
    return nCount == 1;
}

// ---- The placement ----

BOOL CTabPosition::IsExplorerFrame(HWND hWnd)
{
    const CString strClass = ClassOf(hWnd);
    return strClass == kCabinetClass || strClass == kExploreClass;
}

BOOL CTabPosition::Answers(HWND hWnd) const
{
    if (::GetWindowThreadProcessId(hWnd, nullptr) == ::GetCurrentThreadId())
        return TRUE;
    DWORD_PTR dwResult = 0;
    return ::SendMessageTimeoutW(hWnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, m_seams.uCallTimeoutMs,
                                 &dwResult) != 0;
}

void CTabPosition::MoveWindowNoWait(HWND hWnd, int x, int y, int cx, int cy, UINT uFlags)
{
    if (hWnd == nullptr)
        return;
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
    const BOOL bVista = m_seams.isVistaOrLater();
    const HWND hForeground = m_seams.foregroundWindow();
    if (m_mapWindows.empty() || !IsExplorerFrame(hForeground))
        return;
    const HWND hParent = ::GetParent(m_hTab);
    const BOOL bTracked = m_mapWindows.find(hForeground) != m_mapWindows.end();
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
    if (!IsExplorerFrame(hFrame) || it == m_mapWindows.end())
        return;
    if (m_strSyncRoot.IsEmpty() || !IsPathUnder(it->second, m_strSyncRoot, TRUE)) {
        ::ShowWindow(m_hTab, SW_HIDE);
        ResizeView(views, 0, bVista);
        return;
    }
    AutoCollapseCheck(hFrame, views, bVista);
    const int nTabWidth = m_bExpanded ? kExpandedWidth : kNarrowWidth;
    ResizeView(views, nTabWidth, bVista);
    const RECT rcView = WindowRect(views.hView);
    Placement& last = bVista ? m_placeVista : m_placeXp;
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
    if (bVista ? hWnd == m_hLastFrame : hWnd == hForeground)
        return;
    if (!Answers(hWnd))
        return;
    ExplorerViews views;
    FindViews(hWnd, bVista, views);
    ResizeView(views, 0, bVista);
}

void CTabPosition::ResizeView(const ExplorerViews& views, int nTabWidth, BOOL bVista)
{
    if (bVista) {
        const RECT rcContainer = WindowRect(views.hContainer);
        const RECT rcViewParent = WindowRect(views.hViewParent);
        int nPane = 0;
        if (views.hPaneParent != nullptr && ::IsWindowVisible(views.hPaneParent) &&
            rcViewParent.left > rcContainer.left)
            nPane = Width(WindowRect(views.hPaneParent)) + kNavPaneGap;
        const int cx = Width(rcContainer) - nPane - nTabWidth + 1;
        const int cy = Height(rcViewParent);
        MoveWindowNoWait(views.hDefView, 0, 0, cx, cy, 0);
        MoveWindowNoWait(views.hView, 0, 0, cx, cy, 0);
        return;
    }
    const RECT rcFrame = WindowRect(views.hContainer);
    const RECT rcList = WindowRect(views.hView);
    const int cy = views.hStatusBar != nullptr && ::IsWindowVisible(views.hStatusBar)
                       ? WindowRect(views.hStatusBar).top - rcList.top
                       : rcFrame.bottom - rcList.top - 3;
    const int nLeft = rcList.left - rcFrame.left + 3;
    const int cx = Width(rcFrame) - nLeft - nTabWidth;
    MoveWindowNoWait(views.hView, 0, 0, cx, cy, SWP_FRAMECHANGED);
}

void CTabPosition::PlaceTab(const ExplorerViews& views, int nTabWidth, BOOL bVista)
{
    if (bVista) {
        const RECT rcContainer = WindowRect(views.hContainer);
        const RECT rcViewParent = WindowRect(views.hViewParent);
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
    if (nCaption == 30 || nCaption == 23)
        m_nCaptionHeight = nCaption;
    const int cy = rcDefView.bottom - (views.hBaseBar != nullptr ? WindowRect(views.hBaseBar).top : rcToolBar.bottom);
    const BOOL bStatus = views.hStatusBar != nullptr && ::IsWindowVisible(views.hStatusBar);
    int y = (bStatus ? WindowRect(views.hStatusBar).top : rcDefView.bottom) - rcFrame.top - cy - m_nCaptionHeight;
    if (rcToolBar.top - rcFrame.top < m_nCaptionHeight)
        y += m_nCaptionHeight;
    const int x = Width(rcFrame) - 8 - nTabWidth;
    ::SetWindowPos(m_hTab, nullptr, x, y, nTabWidth, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(m_hTab, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

void CTabPosition::AutoCollapseCheck(HWND hFrame, const ExplorerViews& views, BOOL bVista)
{
    if (!m_bSavedStateSet) {
        m_bSavedStateSet = TRUE;
        m_bSavedExpanded = m_bExpanded;
    }
    if (::IsIconic(hFrame))
        return;
    const RECT rcContainer = WindowRect(views.hContainer);
    const RECT rcView = WindowRect(views.hView);
    const int nFree = rcContainer.right - kExpandedWidth - rcView.left;
    const int nContainer = Width(rcContainer);
    if (nFree >= kRewidenWidth) {
        if (m_bAutoCollapsed && m_bSavedExpanded)
            m_bExpanded = 1;
        m_bAutoCollapsed = 0;
        m_bUserSet = 0;
    }
    const int nRoom = bVista ? nFree + kExpandedWidth : nFree;
    const BOOL bNarrow = nFree < kRewidenWidth && nRoom > 0;
    if ((bNarrow && m_bExpanded && !m_bUserSet) || nContainer < kExpandedWidth) {
        if (!m_bAutoCollapsed)
            m_bSavedExpanded = m_bExpanded;
        m_bExpanded = 0;
        m_bAutoCollapsed = 1;
    }
    if (m_bUserSet)
        m_bAutoCollapsed = 0;
}
