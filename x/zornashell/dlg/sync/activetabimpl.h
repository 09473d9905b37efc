// CActiveTabImpl<T>: a strip of equal tabs over a derived strip class T (which passes itself).
// Each tab owns one page window, a child of the strip; the page of the active tab fills the area
// below the tab rows, and a newly chosen page slides in (AnimateWindow, 100 ms). The template keeps
// the tab records and states (0 normal, 1 hot, 3 active), the tab under the mouse and a tool tip;
// all drawing is T's: T's DoPaint(CDCHandle) is called with the off-screen DC of every paint, and
// T calls DrawTab for each tab with the owner-draw record (item id = index, item state = the tab's
// state, the DC, item rectangle = the tab's cell).
//
// Layout: tabs stand in rows of (client width / tab width) cells, at least one and at most the tab
// count; the strip's width is snapped to a multiple of the tab width when it is created and when the
// tab size changes.
//
// Overridables (virtual): DrawTab, GetInsertAfter (the z-order partner of a sliding page; NULL puts
// it on top), OnPageShown (a page has slid in), OnActiveTabChanged (after the active index changed).
//
// The strip lives on the thread that created it; nothing is locked.
#pragma once

#include <atlbase.h>
#include <atlctrls.h>
#include <atlframe.h>
#include <atlgdi.h>
#include <atlstr.h>
#include <atltypes.h>
#include <atlwin.h>

#include <windows.h>

#include <commctrl.h>

#include <vector>

// What AddTab takes and GetTabInfo gives (texts as pointers: into the stored copies for GetTabInfo).
struct TabItemInfo {
    int nIndex = -1;            // where the tab is inserted; -1 appends
    HWND hWndPage = NULL;       // the tab's page, a child of the strip
    LPCWSTR pszText = nullptr;  // kept with the tab, not drawn by the template
    int nParam = 0;             // kept for T
    int nState = 0;             // 0 normal, 1 hot, 3 active: 3 makes the new tab the active one
    int nParam2 = 0;            // kept for T
    LPCWSTR pszTip = nullptr;   // the tab's tool-tip text
};

struct TabItem {
    HWND hWndPage = NULL;
    CString strText;
    int nParam = 0;
    int nState = 0;
    int nParam2 = 0;
    CString strTip;
};

enum {
    TABSTATE_NORMAL = 0,
    TABSTATE_HOT = 1,
    TABSTATE_ACTIVE = 3,
};

template <class T>
class ATL_NO_VTABLE CActiveTabImpl
    : public WTL::CDoubleBufferWindowImpl<
          T, ATL::CWindow, ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN>> {
public:
    static constexpr DWORD kSlideMs = 100;
    static constexpr int kTipWidth = 260;

    CActiveTabImpl() = default;
    ~CActiveTabImpl() override = default;
    CActiveTabImpl(const CActiveTabImpl&) = delete;
    CActiveTabImpl& operator=(const CActiveTabImpl&) = delete;

    // -----------------------------------------------------------------------------------------
    // Tabs

    // Inserts the tab at info.nIndex (-1: after the last); a tab in state 3 becomes the active one.
    // Nothing for an index outside -1 .. tab count.
    void AddTab(const TabItemInfo& info)
    {
        int nIndex = info.nIndex;
        const int nCount = GetTabCount();
        if (nIndex == -1)
            nIndex = nCount;
        if (nIndex < 0 || nIndex > nCount)
            return;
        TabItem item;
        item.hWndPage = info.hWndPage;
        item.strText = info.pszText;
        item.nParam = info.nParam;
        item.nState = info.nState;
        item.nParam2 = info.nParam2;
        item.strTip = info.pszTip;
        m_vecTabs.insert(m_vecTabs.begin() + nIndex, item);
        if (info.nState == TABSTATE_ACTIVE)
            SetActiveTab(nIndex, FALSE);
    }

    int GetTabCount() const { return static_cast<int>(m_vecTabs.size()); }
    int GetActiveTab() const { return m_nActive; }
    int GetHotTab() const { return m_nHot; }
    SIZE GetItemSize() const { return m_sizeItem; }

    BOOL GetTabInfo(int nIndex, TabItemInfo& info) const
    {
        if (!IsTab(nIndex))
            return FALSE;
        const TabItem& item = m_vecTabs[static_cast<size_t>(nIndex)];
        info.nIndex = nIndex;
        info.hWndPage = item.hWndPage;
        info.pszText = item.strText;
        info.nParam = item.nParam;
        info.nState = item.nState;
        info.nParam2 = item.nParam2;
        info.pszTip = item.strTip;
        return TRUE;
    }

    // Makes the tab active: its page is placed below the tab rows and slides in from the side of the
    // old tab, the old page is hidden. For the active tab itself the page is only (re)placed and
    // shown, when it is hidden or bForce is set. Nothing for an index that names no tab.
    void SetActiveTab(int nIndex, BOOL bForce)
    {
        T* pT = static_cast<T*>(this);
        if (!IsTab(nIndex))
            return;
        const CRect rcPage = GetPageRect();
        if (nIndex == m_nActive) {
            const HWND hPage = m_vecTabs[static_cast<size_t>(nIndex)].hWndPage;
            if (!::IsWindow(hPage) || (::IsWindowVisible(hPage) && !bForce))
                return;
            ::SetWindowPos(hPage, HWND_BOTTOM, rcPage.left, rcPage.top, rcPage.Width(), rcPage.Height(),
                           SWP_SHOWWINDOW | SWP_NOACTIVATE);
            return;
        }
        const DWORD dwDirection = nIndex > m_nActive ? AW_HOR_NEGATIVE : AW_HOR_POSITIVE;
        m_vecTabs[static_cast<size_t>(nIndex)].nState = TABSTATE_ACTIVE;
        m_nHot = -1;
        const HWND hNewPage = m_vecTabs[static_cast<size_t>(nIndex)].hWndPage;
        if (::IsWindow(hNewPage)) {
            HWND hInsertAfter = NULL;
            pT->GetInsertAfter(&hInsertAfter);
            ::SetWindowPos(hNewPage, hInsertAfter, rcPage.left, rcPage.top, rcPage.Width(), rcPage.Height(),
                           SWP_HIDEWINDOW | SWP_NOACTIVATE);
            ::AnimateWindow(hNewPage, kSlideMs, AW_SLIDE | dwDirection);
            pT->OnPageShown();
        }
        if (m_nActive >= GetTabCount())
            m_nActive = 0;
        if (m_nActive != nIndex) {
            TabItem& old = m_vecTabs[static_cast<size_t>(m_nActive)];
            old.nState = TABSTATE_NORMAL;
            if (::IsWindow(old.hWndPage))
                ::ShowWindow(old.hWndPage, SW_HIDE);
        }
        m_nActive = nIndex;
        pT->OnActiveTabChanged();
    }

    // Stores the tab size; while the window exists its width is snapped to it (position kept). No
    // repaint of its own.
    void SetItemSize(int cx, int cy, BOOL /*bRedraw*/ = FALSE)
    {
        m_sizeItem.cx = cx;
        m_sizeItem.cy = cy;
        if (!this->IsWindow())
            return;
        CRect rcWindow;
        this->GetWindowRect(rcWindow);
        const HWND hParent = this->GetParent();
        if (hParent != NULL)
            ::MapWindowPoints(NULL, hParent, reinterpret_cast<LPPOINT>(&rcWindow), 2);
        rcWindow.right = rcWindow.left + SnapWidth(rcWindow.Width());
        this->SetWindowPos(NULL, rcWindow, SWP_NOACTIVATE | SWP_NOZORDER);
    }

    void SetClearOnDestroy(BOOL bClear) { m_bClearOnDestroy = bClear; }

    // -----------------------------------------------------------------------------------------
    // Geometry

    int GetColumnsPerRow() const
    {
        CRect rcClient;
        if (m_sizeItem.cx <= 0 || !this->GetClientRect(rcClient))
            return 1;
        int nPerRow = rcClient.Width() / m_sizeItem.cx;
        if (nPerRow > GetTabCount())
            nPerRow = GetTabCount();
        return nPerRow < 1 ? 1 : nPerRow;
    }
    int GetRowCount() const
    {
        const int nPerRow = GetColumnsPerRow();
        return (GetTabCount() + nPerRow - 1) / nPerRow;
    }
    // The cell of a tab in client coordinates.
    CRect GetTabRect(int nIndex) const
    {
        const int nPerRow = GetColumnsPerRow();
        CRect rcClient;
        this->GetClientRect(rcClient);
        const int x = rcClient.left + m_sizeItem.cx * (nIndex % nPerRow);
        const int y = rcClient.top + m_sizeItem.cy * (nIndex / nPerRow);
        return CRect(x, y, x + m_sizeItem.cx, y + m_sizeItem.cy);
    }
    // The strip's client area below the tab rows.
    CRect GetPageRect() const
    {
        CRect rcPage;
        this->GetClientRect(rcPage);
        rcPage.top += GetRowCount() * m_sizeItem.cy;
        return rcPage;
    }
    // The tab under a client point; -1 for none (negative coordinates miss).
    int HitTestTab(int x, int y) const
    {
        if (m_sizeItem.cx <= 0 || m_sizeItem.cy <= 0 || x < 0 || y < 0)
            return -1;
        const int nIndex = GetColumnsPerRow() * (y / m_sizeItem.cy) + x / m_sizeItem.cx;
        return IsTab(nIndex) ? nIndex : -1;
    }

    // -----------------------------------------------------------------------------------------
    // Overridables

    virtual BOOL DrawTab(LPDRAWITEMSTRUCT /*pDrawItem*/) { return FALSE; }
    virtual void GetInsertAfter(HWND* /*phWnd*/) {}
    virtual void OnPageShown() {}
    virtual void OnActiveTabChanged() {}

    BEGIN_MSG_MAP(CActiveTabImpl)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_RANGE_HANDLER(WM_MOUSEFIRST, WM_MOUSELAST, OnMouseRelay)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        CHAIN_MSG_MAP(WTL::CDoubleBufferImpl<T>)
    END_MSG_MAP()

protected:
    // Calls T's DrawTab with the owner-draw record of one tab.
    BOOL DrawOneTab(HDC hDC, int nIndex)
    {
        if (!IsTab(nIndex))
            return FALSE;
        DRAWITEMSTRUCT dis = {};
        dis.CtlType = ODT_TAB;
        dis.CtlID = static_cast<UINT>(this->GetDlgCtrlID());
        dis.itemID = static_cast<UINT>(nIndex);
        dis.itemState = static_cast<UINT>(m_vecTabs[static_cast<size_t>(nIndex)].nState);
        dis.hwndItem = this->m_hWnd;
        dis.hDC = hDC;
        dis.rcItem = GetTabRect(nIndex);
        dis.itemData = 0;
        return static_cast<T*>(this)->DrawTab(&dis);
    }

    BOOL IsTab(int nIndex) const { return nIndex >= 0 && nIndex < GetTabCount(); }

    std::vector<TabItem> m_vecTabs;
    SIZE m_sizeItem = {95, 30};
    int m_nActive = 0;
    int m_nHot = -1;
    BOOL m_bTracking = FALSE;
    WTL::CToolTipCtrl m_wndToolTip;
    BOOL m_bClearOnDestroy = FALSE;
    COLORREF m_crFirst = RGB(210, 210, 255);
    COLORREF m_crSecond = RGB(100, 210, 255);

private:
    // The largest multiple of the tab width within nWidth; one tab width when none fits.
    int SnapWidth(int nWidth) const
    {
        if (m_sizeItem.cx <= 0)
            return nWidth;
        const int nCells = nWidth / m_sizeItem.cx;
        return (nCells < 1 ? 1 : nCells) * m_sizeItem.cx;
    }

    void RepaintTabBand()
    {
        if (!this->IsWindow())
            return;
        CRect rcBand(0, 0, GetTabCount() * m_sizeItem.cx, m_sizeItem.cy);
        this->InvalidateRect(rcBand, FALSE);
    }

    void SetTabState(int nIndex, int nState)
    {
        if (IsTab(nIndex) && m_vecTabs[static_cast<size_t>(nIndex)].nState != TABSTATE_ACTIVE)
            m_vecTabs[static_cast<size_t>(nIndex)].nState = nState;
    }

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        // The client rectangle is applied, so the strip also moves to its parent's origin.
        CRect rcClient;
        this->GetClientRect(rcClient);
        rcClient.right = rcClient.left + SnapWidth(rcClient.Width());
        this->SetWindowPos(NULL, rcClient, SWP_NOACTIVATE | SWP_NOZORDER);
        if (m_wndToolTip.Create(this->m_hWnd) != NULL) {
            m_wndToolTip.Activate(TRUE);
            m_wndToolTip.AddTool(this->m_hWnd, LPSTR_TEXTCALLBACK);
            m_wndToolTip.SetMaxTipWidth(kTipWidth);
        }
        bHandled = FALSE;
        return 0;
    }

    LRESULT OnSize(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        if (wParam == SIZE_RESTORED && GetTabCount() > 0)
            SetActiveTab(m_nActive, TRUE);
        bHandled = FALSE;
        return 0;
    }

    LRESULT OnMouseRelay(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
    {
        if (m_wndToolTip.IsWindow()) {
            MSG msg = {this->m_hWnd, uMsg, wParam, lParam, 0, {0, 0}};
            m_wndToolTip.RelayEvent(&msg);
        }
        bHandled = FALSE;
        return 0;
    }

    LRESULT OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        if (!m_bTracking) {
            TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, this->m_hWnd, 0};
            m_bTracking = ::TrackMouseEvent(&tme);
        }
        const int x = static_cast<short>(LOWORD(lParam));
        const int y = static_cast<short>(HIWORD(lParam));
        const int nIndex = HitTestTab(x, y);
        if (nIndex == -1) {
            if (m_nHot != -1) {
                SetTabState(m_nHot, TABSTATE_NORMAL);
                m_nHot = -1;
                ActivateTip(FALSE);
                RepaintTabBand();
            } else {
                ActivateTip(FALSE);
            }
            return 0;
        }
        if (nIndex != m_nHot) {
            SetTabState(nIndex, TABSTATE_HOT);
            SetTabState(m_nHot, TABSTATE_NORMAL);
            m_nHot = nIndex;
            ActivateTip(FALSE);
            ActivateTip(TRUE);
            if (m_wndToolTip.IsWindow())
                m_wndToolTip.UpdateTipText(static_cast<LPCWSTR>(m_vecTabs[static_cast<size_t>(nIndex)].strTip),
                                           this->m_hWnd);
            RepaintTabBand();
        }
        return 0;
    }

    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&)
    {
        this->SetCapture();
        return 0;
    }

    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        if (::GetCapture() != this->m_hWnd)
            return 0;
        const int x = static_cast<short>(LOWORD(lParam));
        const int y = static_cast<short>(HIWORD(lParam));
        const int nIndex = HitTestTab(x, y);
        if (nIndex != -1) {
            SetActiveTab(nIndex, FALSE);
            this->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        }
        ::ReleaseCapture();
        return 0;
    }

    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
    {
        m_bTracking = FALSE;
        if (IsTab(m_nHot) && m_vecTabs[static_cast<size_t>(m_nHot)].nState != TABSTATE_ACTIVE) {
            m_vecTabs[static_cast<size_t>(m_nHot)].nState = TABSTATE_NORMAL;
            RepaintTabBand();
        }
        m_nHot = -1;
        return 0;
    }

    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        if (m_bClearOnDestroy) {
            m_vecTabs.clear();
            m_nActive = 0;
            m_nHot = -1;
            if (m_wndToolTip.IsWindow())
                m_wndToolTip.DestroyWindow();
            m_wndToolTip.m_hWnd = NULL;
            m_bClearOnDestroy = FALSE;
        } else if (m_wndToolTip.IsWindow() || this->IsWindow()) {
            this->SetWindowPos(HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
            this->SetParent(::GetDesktopWindow());
            this->ShowWindow(SW_HIDE);
        }
        m_bTracking = FALSE;
        bHandled = FALSE;
        return 0;
    }

    void ActivateTip(BOOL bActivate)
    {
        if (m_wndToolTip.IsWindow())
            m_wndToolTip.Activate(bActivate);
    }
};
