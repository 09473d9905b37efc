// CCoolListViewCtrlImpl<T, TItem>: a light, vertically scrolling list of equally tall rows that
// does not draw its rows itself: for every visible row it asks its parent to draw it (WM_DRAWITEM,
// itemData pointing at the row's record copy, itemState 1 for the row under the mouse), and it
// reports the row under the mouse (LVN_HOTTRACK) and clicked rows (NM_CLICK) with WM_NOTIFY. Around
// the rows it sends the parent WM_USER + 1 (before) and WM_USER + 2 (after) with the control id
// and the paint DC. Each row keeps a copy of a TItem and a 32-bit data word.
//
// CTransparentWindowImpl<T>: a plain window that paints through CTransparentImpl.
//
// CDiskListCtrl: the login wizard's list of earlier sync folders and virtual disks, one row per
// CBindInfo, with a hover background, an icon, two text lines and a link at the right of the
// hovered row. User-interface thread only.
#pragma once

#include "ctrl/transparentimpl.h"
#include "skingui/gdiplusbitmap.h"
#include "zornahelper/zornahelper.h"

#include <atlctrls.h>
#include <atlwin.h>

#include <commctrl.h>

#include <vector>

template <class T>
class ATL_NO_VTABLE CTransparentWindowImpl
    : public ATL::CWindowImpl<T, ATL::CWindow, ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN>>,
      public CTransparentImpl<T> {
public:
    BEGIN_MSG_MAP(CTransparentWindowImpl)
        CHAIN_MSG_MAP(CTransparentImpl<T>)
    END_MSG_MAP()
};

namespace coollist {

constexpr UINT WM_BEFOREROWS = WM_USER + 1;
constexpr UINT WM_AFTERROWS = WM_USER + 2;

// The item under the point: -1 left or right of the client area, or below the last item. A point
// on a row's top border belongs to the row above.
int HitTest(const RECT& rcClient, int x, int y, int nItemHeight, int nTopIndex, int nCount);
// The new position of a scroll request on a bar (nMin..nMax, nPage), clamped to nMin..nMax - nPage + 1;
// FALSE for SB_ENDSCROLL (nothing to do).
BOOL ScrollPosition(const SCROLLINFO& si, int nCode, int* pnPos);
int ClampPosition(const SCROLLINFO& si, int nPos);
void SendNotify(HWND hWnd, UINT uCode, int nItem, POINT pt, DWORD dwData, UINT uOldState);

}  // namespace coollist

template <class T, class TItem>
class ATL_NO_VTABLE CCoolListViewCtrlImpl : public CTransparentWindowImpl<T> {
public:
    struct Row {
        TItem item;
        DWORD dwData;
    };

    // Index -1 appends, 0..count inserts before that row, anything else does nothing. The rows in
    // view stay the same items.
    void InsertItem(int nIndex, const TItem& item, DWORD dwData, BOOL bRedraw)
    {
        const int nCount = GetItemCount();
        if (nIndex == -1)
            nIndex = nCount;
        if (nIndex < 0 || nIndex > nCount)
            return;
        m_vecItems.insert(m_vecItems.begin() + nIndex, Row{item, dwData});
        if (nIndex < m_nTopIndex)
            ++m_nTopIndex;
        UpdateScrollBar();
        if (bRedraw && this->IsWindow() && this->IsWindowVisible())
            InvalidateFromRow(nIndex);
    }
    BOOL GetItem(int nIndex, TItem& item) const
    {
        if (nIndex < 0 || nIndex >= GetItemCount())
            return FALSE;
        item = m_vecItems[nIndex].item;
        return TRUE;
    }
    int GetItemCount() const { return static_cast<int>(m_vecItems.size()); }
    BOOL DeleteAllItems()
    {
        m_vecItems.clear();
        m_nTopIndex = 0;
        UpdateScrollBar();
        if (this->IsWindow())
            ::RedrawWindow(this->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        return TRUE;
    }
    int GetItemHeight() const { return m_nItemHeight; }
    void SetItemHeight(int nHeight)
    {
        if (nHeight == m_nItemHeight || nHeight <= 0)
            return;
        m_nItemHeight = nHeight;
        if (this->IsWindow())
            ::RedrawWindow(this->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    int GetTopIndex() const { return m_nTopIndex; }
    int HitTest(int x, int y) const
    {
        RECT rc = {};
        this->GetClientRect(&rc);
        return coollist::HitTest(rc, x, y, m_nItemHeight, m_nTopIndex, GetItemCount());
    }

    // The hand over a row, else the arrow.
    virtual BOOL UpdateCursor()
    {
        ::SetCursor(::LoadCursorW(nullptr, m_bHot ? IDC_HAND : IDC_ARROW));
        return TRUE;
    }
    virtual BOOL IsItemData(int nItem, DWORD dwData) const
    {
        return nItem >= 0 && nItem < GetItemCount() && m_vecItems[nItem].dwData == dwData;
    }

    void DoPaint(HDC hDC) override
    {
        ::SetBkMode(hDC, TRANSPARENT);
        RECT rcClient = {};
        RECT rcPaint = {};
        this->GetClientRect(&rcClient);
        this->GetPaintRect(&rcPaint);
        // Every row the rectangle touches: one that starts mid-row reaches into one row more
        // than its height alone counts.
        const int nTopRow = (rcPaint.top - rcClient.top) / m_nItemHeight;
        int nFirst = m_nTopIndex + nTopRow;
        if (nFirst < 0)
            nFirst = 0;
        const int nRows =
            rcPaint.bottom > rcPaint.top ? (rcPaint.bottom - 1 - rcClient.top) / m_nItemHeight - nTopRow + 1 : 0;
        if (nFirst >= GetItemCount())
            nFirst = 0;
        const int nLast = (GetItemCount() < nFirst + nRows ? GetItemCount() : nFirst + nRows) - 1;
        if (m_bFill) {
            WTL::CBrush brush(::CreateSolidBrush(m_crBk));
            ::FillRect(hDC, &rcPaint, brush);
        }
        const HWND hParent = this->GetParent();
        const UINT nId = this->GetDlgCtrlID();
        ::SendMessageW(hParent, coollist::WM_BEFOREROWS, nId, reinterpret_cast<LPARAM>(hDC));
        for (int i = nFirst; i <= nLast; ++i) {
            DRAWITEMSTRUCT dis = {};
            dis.CtlType = ODT_LISTVIEW;
            dis.CtlID = nId;
            dis.itemID = i;
            dis.itemState = i - m_nTopIndex == m_nHotRow ? 1 : 0;
            dis.hDC = hDC;
            dis.rcItem = RowRect(rcClient, i);
            dis.itemData = reinterpret_cast<ULONG_PTR>(&m_vecItems[i].item);
            ::SendMessageW(hParent, WM_DRAWITEM, nId, reinterpret_cast<LPARAM>(&dis));
        }
        ::SendMessageW(hParent, coollist::WM_AFTERROWS, nId, reinterpret_cast<LPARAM>(hDC));
    }

    BEGIN_MSG_MAP(CCoolListViewCtrlImpl)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        MESSAGE_HANDLER(WM_VSCROLL, OnVScroll)
        MESSAGE_HANDLER(WM_MOUSEWHEEL, OnMouseWheel)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        CHAIN_MSG_MAP(CTransparentWindowImpl<T>)
    END_MSG_MAP()

    BOOL m_bHot = FALSE;
    std::vector<Row> m_vecItems;
    int m_nTopIndex = 0;
    int m_nItemHeight = 30;
    COLORREF m_crBk = RGB(255, 255, 255);
    int m_nHotRow = -1;
    BOOL m_bFill = FALSE;
    BOOL m_bScrollBar = FALSE;

protected:
    RECT RowRect(const RECT& rcClient, int nItem) const
    {
        const int nTop = (nItem - m_nTopIndex) * m_nItemHeight + rcClient.top;
        return RECT{rcClient.left, nTop, rcClient.right, nTop + m_nItemHeight};
    }
    int VisibleRows() const
    {
        RECT rc = {};
        this->GetClientRect(&rc);
        return (rc.bottom - rc.top) / m_nItemHeight;
    }
    void RepaintItem(int nItem)
    {
        if (nItem == -1 || !this->IsWindow() || !this->IsWindowVisible())
            return;
        if (nItem < m_nTopIndex || nItem >= m_nTopIndex + VisibleRows())
            return;
        RECT rcClient = {};
        this->GetClientRect(&rcClient);
        const RECT rc = RowRect(rcClient, nItem);
        this->InvalidateRect(&rc, FALSE);
    }
    void InvalidateFromRow(int nItem)
    {
        RECT rc = {};
        this->GetClientRect(&rc);
        rc.top = RowRect(rc, nItem).top > rc.top ? RowRect(rc, nItem).top : rc.top;
        this->InvalidateRect(&rc, FALSE);
    }
    void UpdateScrollBar()
    {
        if (!this->IsWindow())
            return;
        const int nVisible = VisibleRows();
        if (nVisible == 0)
            return;
        SCROLLINFO si = {};
        si.cbSize = sizeof(si);
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        if (nVisible < GetItemCount()) {
            si.nMax = GetItemCount();
            si.nPage = nVisible + 1;
            if (!m_bScrollBar) {
                m_bScrollBar = TRUE;
                this->ModifyStyle(DWORD{0}, static_cast<DWORD>(WS_VSCROLL), SWP_FRAMECHANGED);
            }
        } else if (m_bScrollBar) {
            m_bScrollBar = FALSE;
            this->ModifyStyle(static_cast<DWORD>(WS_VSCROLL), DWORD{0}, SWP_FRAMECHANGED);
        }
        si.nPos = m_nTopIndex;
        this->SetScrollInfo(SB_VERT, &si, TRUE);
    }
    // Moves the view to the bar position nPos.
    void ScrollTo(const SCROLLINFO& si, int nPos)
    {
        SCROLLINFO siNew = {};
        siNew.cbSize = sizeof(siNew);
        siNew.fMask = SIF_POS;
        siNew.nPos = nPos;
        this->SetScrollInfo(SB_VERT, &siNew, TRUE);
        this->SetRedraw(FALSE);
        this->ScrollWindowEx(0, (si.nPos - nPos) * m_nItemHeight, nullptr, nullptr, nullptr, nullptr, 0);
        this->SetRedraw(TRUE);
        m_nTopIndex = nPos;
        ::RedrawWindow(this->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }

private:
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        TRACKMOUSEEVENT tme = {sizeof(TRACKMOUSEEVENT), TME_LEAVE, this->m_hWnd, HOVER_DEFAULT};
        ::TrackMouseEvent(&tme);
        const POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        const int nItem = HitTest(pt.x, pt.y);
        if (nItem == -1) {
            RepaintItem(m_nHotRow == -1 ? -1 : m_nTopIndex + m_nHotRow);
            m_nHotRow = -1;
            m_bHot = FALSE;
            return 0;
        }
        const HWND hWnd = this->m_hWnd;
        coollist::SendNotify(hWnd, LVN_HOTTRACK, nItem, pt, m_vecItems[nItem].dwData,
                             nItem == m_nTopIndex + m_nHotRow ? 1 : 0);
        if (!::IsWindow(hWnd) || nItem >= GetItemCount())
            return 0;
        const int nRow = nItem - m_nTopIndex;
        if (nRow != m_nHotRow) {
            const int nOld = m_nHotRow == -1 ? -1 : m_nTopIndex + m_nHotRow;
            m_nHotRow = nRow;
            RepaintItem(nOld);
            RepaintItem(nItem);
            m_bHot = TRUE;
        }
        return 0;
    }
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
    {
        RepaintItem(m_nHotRow == -1 ? -1 : m_nTopIndex + m_nHotRow);
        m_nHotRow = -1;
        return 0;
    }
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        if (HitTest(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))) >= 0)
            this->SetCapture();
        return 0;
    }
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        if (::GetCapture() != this->m_hWnd)
            return 0;
        ::ReleaseCapture();
        const POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        const int nItem = HitTest(pt.x, pt.y);
        if (nItem >= 0) {
            // The row reported is the hot one; the data word is that of the row released on.
            coollist::SendNotify(this->m_hWnd, NM_CLICK, m_nTopIndex + m_nHotRow, pt, m_vecItems[nItem].dwData, 0);
        }
        return 0;
    }
    LRESULT OnVScroll(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        SCROLLINFO si = {};
        si.cbSize = sizeof(si);
        si.fMask = SIF_ALL;
        this->GetScrollInfo(SB_VERT, &si);
        int nPos = si.nPos;
        if (coollist::ScrollPosition(si, LOWORD(wParam), &nPos))
            ScrollTo(si, nPos);
        return 0;
    }
    LRESULT OnMouseWheel(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        if (!this->IsWindow() || !this->IsWindowVisible())
            return TRUE;
        SCROLLINFO si = {};
        si.cbSize = sizeof(si);
        si.fMask = SIF_ALL;
        this->GetScrollInfo(SB_VERT, &si);
        const int nStep = static_cast<int>(si.nPage) * 2 / 3;
        const int nDelta = GET_WHEEL_DELTA_WPARAM(wParam);
        ScrollTo(si, coollist::ClampPosition(si, nDelta <= 0 ? si.nPos + nStep : si.nPos - nStep));
        return TRUE;
    }
    LRESULT OnSize(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        if (wParam == SIZE_RESTORED)
            UpdateScrollBar();
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM, BOOL&) { return static_cast<T*>(this)->UpdateCursor(); }
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        m_vecItems.clear();
        m_nHotRow = -1;
        m_nTopIndex = 0;
        bHandled = FALSE;
        return 0;
    }
};

class CDiskListCtrl : public CCoolListViewCtrlImpl<CDiskListCtrl, CBindInfo> {
public:
    CDiskListCtrl();

    // Creates the tooltip when there is none; a text activates it with the list as its tool, an
    // empty one deactivates it.
    void SetToolTipText(LPCWSTR szText);
    // Draws one row for the parent's WM_DRAWITEM.
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

    BEGIN_MSG_MAP(CDiskListCtrl)
        MESSAGE_RANGE_HANDLER(WM_MOUSEFIRST, WM_MOUSELAST, OnMouseMessage)
        CHAIN_MSG_MAP(CCoolListViewCtrlImpl)
    END_MSG_MAP()

    WTL::CToolTipCtrl m_ToolTip;
    CGdiPlusBitmapResource m_VirtualDiskIcon;
    CGdiPlusBitmapResource m_FolderIcon;
    CGdiPlusBitmapResource m_HoverBackground;
    CGdiPlusBitmapResource m_LinkNormal;
    CGdiPlusBitmapResource m_LinkHot;
    CGdiPlusBitmapResource m_LinkPressed;
    RECT m_rcLink = {};
    HFONT m_hTitleFont;
    HFONT m_hPathFont;
    BOOL m_bLinkHot = FALSE;
    BOOL m_bLinkPressed = FALSE;

private:
    LRESULT OnMouseMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
};
