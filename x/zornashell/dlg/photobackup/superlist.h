// The grouped grid list of the photo pages, in three templates:
// - CSafeDoubleBufferWindowImpl<T>: a child window that paints through an off-screen bitmap
//   (T::DoPaint) and never erases its background.
// - CSuperListImpl<T, TItem>: the item store (groups of item pointers, which it never owns) and
//   the layout settings: margins, cell size, columns and rows.
// - CSuperListViewCtrlImpl<T, TItem>: the window: cells laid out in rows, painted by the parent
//   (WM_DRAWITEM per group part and per visible cell), vertical scrolling, hit testing, and the
//   click and hover notifications.
// TItem must have a creation time tmCreate (the groups keep their items newest first) and a path
// (GetPath) by which items are removed. User-interface thread only.
#pragma once

#include "ctrl/transparentimpl.h"

#include <atlbase.h>
#include <atlgdi.h>
#include <atlwin.h>
#include <commctrl.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

// The list's own CtlType values of WM_DRAWITEM: a group part or a cell.
constexpr UINT ODT_SUPERLIST_GROUP = 1001;
constexpr UINT ODT_SUPERLIST_ITEM = 1002;
// Sent to the parent on WM_SETCURSOR: wParam 1 while an item is hot, lParam the window.
constexpr UINT WM_SUPERLIST_SETCURSOR = WM_USER + 21;

// The signed client point of a mouse message.
inline POINT PointOfLParam(LPARAM lParam)
{
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

// A SCROLLINFO asking for (or giving) the members of fMask.
inline SCROLLINFO ScrollInfo(UINT fMask)
{
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    si.fMask = fMask;
    return si;
}

template <class T>
class CSafeDoubleBufferWindowImpl
    : public ATL::CWindowImpl<T, ATL::CWindow, ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN>> {
public:
    BEGIN_MSG_MAP(CSafeDoubleBufferWindowImpl)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_PRINTCLIENT, OnPaint)
    END_MSG_MAP()

    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        T* pT = static_cast<T*>(this);
        RECT rc = {};
        pT->GetClientRect(&rc);
        PAINTSTRUCT ps = {};
        HDC hdcTarget = reinterpret_cast<HDC>(wParam);
        if (hdcTarget == nullptr)
            hdcTarget = pT->BeginPaint(&ps);
        if (hdcTarget != nullptr && rc.right > 0 && rc.bottom > 0) {
            transparentimpl::CBufferDC buffer(hdcTarget, hdcTarget, rc.right, rc.bottom);
            pT->DoPaint(buffer.IsNull() ? hdcTarget : buffer.GetDC());
            if (!buffer.IsNull())
                ::BitBlt(hdcTarget, 0, 0, rc.right, rc.bottom, buffer.GetDC(), 0, 0, SRCCOPY);
        }
        if (wParam == 0)
            pT->EndPaint(&ps);
        return 0;
    }
};

template <class TItem>
struct CSuperListEntry {
    int nState = 0;  // 1 while under the mouse
    TItem* pItem = nullptr;
    int nSpare = -1;
};

template <class TItem>
struct CGroupImpl {
    std::vector<CSuperListEntry<TItem>> entries;
    CString strName;
    int nKey = 0;
    BOOL bExpanded = TRUE;
};

template <class T, class TItem>
class CSuperListImpl {
public:
    using Group = CGroupImpl<TItem>;
    using Entry = CSuperListEntry<TItem>;

    void SetMargins(int nLeft, int nTop, int nRight, int nBottom)
    {
        m_rcMargins = {nLeft, nTop, nRight, nBottom};
        T* pT = static_cast<T*>(this);
        if (pT->IsWindow()) {
            RECT rc = {};
            pT->GetClientRect(&rc);
            pT->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
        }
    }
    // The new group's position; -1 (last error ERROR_ALREADY_EXISTS) for a key in use.
    int AddGroup(int nKey, LPCWSTR szName)
    {
        if (m_mapGroups.count(nKey) != 0) {
            ::SetLastError(ERROR_ALREADY_EXISTS);
            return -1;
        }
        Group group;
        group.nKey = nKey;
        group.strName = szName != nullptr ? szName : L"";
        m_vecGroups.push_back(group);
        const int nPos = static_cast<int>(m_vecGroups.size()) - 1;
        m_mapGroups[nKey] = nPos;
        return nPos;
    }
    // Newest first; an item goes after those of an equal or newer time (found by halving, so
    // that thousands of items cost no scan each). 0 for a missing group.
    int AddItem(int nKey, TItem* pItem, int nState, int nSpare)
    {
        Group* pGroup = GroupOf(nKey);
        if (pGroup == nullptr)
            return 0;
        const auto it = std::upper_bound(pGroup->entries.begin(), pGroup->entries.end(), pItem->tmCreate,
                                         [](const auto& tmCreate, const Entry& entry) { return tmCreate > entry.pItem->tmCreate; });
        pGroup->entries.insert(it, Entry{nState, pItem, nSpare});
        return 1;
    }
    // Adds many items with one merge, in the order that AddItem one by one would give them.
    int AddItems(int nKey, std::vector<TItem*> vecItems, int nState, int nSpare)
    {
        Group* pGroup = GroupOf(nKey);
        if (pGroup == nullptr)
            return 0;
        std::stable_sort(vecItems.begin(), vecItems.end(),
                         [](const TItem* a, const TItem* b) { return a->tmCreate > b->tmCreate; });
        const size_t nOld = pGroup->entries.size();
        for (TItem* pItem : vecItems)
            pGroup->entries.push_back(Entry{nState, pItem, nSpare});
        std::inplace_merge(pGroup->entries.begin(), pGroup->entries.begin() + static_cast<std::ptrdiff_t>(nOld),
                           pGroup->entries.end(),
                           [](const Entry& a, const Entry& b) { return a.pItem->tmCreate > b.pItem->tmCreate; });
        return 1;
    }
    // Removes, for each path given, the first entry of an album with exactly that path (the items
    // are not freed): one pass over the group however many go.
    void RemoveItems(int nKey, const std::vector<std::wstring>& vecPaths)
    {
        Group* pGroup = GroupOf(nKey);
        if (pGroup == nullptr || vecPaths.empty())
            return;
        std::map<std::wstring, int> mapLeft;
        for (const std::wstring& strPath : vecPaths)
            ++mapLeft[strPath];
        const auto itEnd = std::remove_if(pGroup->entries.begin(), pGroup->entries.end(), [&](const Entry& entry) {
            const auto it = mapLeft.find(entry.pItem->GetPath());
            if (it == mapLeft.end() || it->second == 0)
                return false;
            --it->second;
            return true;
        });
        pGroup->entries.erase(itEnd, pGroup->entries.end());
    }
    // Position -1: the last group. Null (ERROR_NO_MATCH) outside.
    Group* GetGroup(int nPos)
    {
        if (nPos == -1)
            nPos = static_cast<int>(m_vecGroups.size()) - 1;
        if (nPos < 0 || nPos >= static_cast<int>(m_vecGroups.size())) {
            ::SetLastError(ERROR_NO_MATCH);
            return nullptr;
        }
        return &m_vecGroups[nPos];
    }
    // Index -1: the last entry. Null (ERROR_NO_MATCH) outside.
    Entry* GetEntry(Group* pGroup, int nIndex)
    {
        if (pGroup != nullptr && nIndex == -1)
            nIndex = static_cast<int>(pGroup->entries.size()) - 1;
        if (pGroup == nullptr || nIndex < 0 || nIndex >= static_cast<int>(pGroup->entries.size())) {
            ::SetLastError(ERROR_NO_MATCH);
            return nullptr;
        }
        return &pGroup->entries[nIndex];
    }
    TItem* GetItem(int nGroupPos, int nIndex)
    {
        Entry* pEntry = GetEntry(GetGroup(nGroupPos), nIndex);
        return pEntry != nullptr ? pEntry->pItem : nullptr;
    }
    int GetItemCount(int nGroupPos)
    {
        Group* pGroup = GetGroup(nGroupPos);
        return pGroup != nullptr ? static_cast<int>(pGroup->entries.size()) : 0;
    }
    void RemoveAllGroups()
    {
        m_vecGroups.clear();
        m_mapGroups.clear();
    }
    // The height of a group in the grid.
    int GroupHeight(const Group& group) const
    {
        const int nVertical = m_rcMargins.top + m_rcMargins.bottom;
        if (!group.bExpanded || m_nColumns == 0)
            return nVertical;
        const int nCount = static_cast<int>(group.entries.size());
        return nVertical + (nCount + m_nColumns - 1) / m_nColumns * m_sizeCell.cy;
    }

    RECT m_rcMargins = {10, 10, 10, 10};
    SIZE m_sizeCell = {50, 50};
    int m_nColumns = 0;
    int m_nRows = 0;
    SIZE m_sizeContent = {};
    std::vector<Group> m_vecGroups;
    std::map<int, int> m_mapGroups;

protected:
    Group* GroupOf(int nKey)
    {
        auto it = m_mapGroups.find(nKey);
        if (it == m_mapGroups.end()) {
            ::SetLastError(ERROR_NO_MATCH);
            return nullptr;
        }
        return &m_vecGroups[it->second];
    }
};

template <class T, class TItem>
class CSuperListViewCtrlImpl : public CSafeDoubleBufferWindowImpl<T>, public CSuperListImpl<T, TItem> {
    using Store = CSuperListImpl<T, TItem>;

public:
    static constexpr int kLineStep = 20;
    // The scroll range reaches this far below the content.
    static constexpr int kRangeExtra = 100;

    void SetItemSize(int cx, int cy)
    {
        this->m_sizeCell = {cx, cy};
        if (this->IsWindow())
            this->Invalidate(FALSE);
    }
    int GetHotGroup() const { return m_nHotGroup; }
    int GetHotItem() const { return m_nHotItem; }
    int GetScrollPos() const { return m_nScrollPos; }

    // Content size and the vertical scroll bar. bRedraw FALSE leaves the scroll bar to be drawn
    // with the window's next frame repaint: drawing it costs milliseconds, too many to spend on
    // each of thousands of items arriving.
    void UpdateLayout(BOOL bRedraw = TRUE)
    {
        int nHeight = 0;
        for (const auto& group : this->m_vecGroups)
            nHeight += this->GroupHeight(group);
        this->m_sizeContent = {this->m_nColumns * this->m_sizeCell.cx + this->m_rcMargins.left + this->m_rcMargins.right,
                               nHeight};
        RECT rc = {};
        this->GetClientRect(&rc);
        if (rc.bottom >= nHeight) {
            if (this->GetStyle() & WS_VSCROLL) {
                this->ModifyStyle(WS_VSCROLL, 0);
                this->SetWindowPos(nullptr, 0, 0, 0, 0,
                                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
            }
            return;
        }
        if (!(this->GetStyle() & WS_VSCROLL)) {
            this->ModifyStyle(0, WS_VSCROLL);
            this->SetWindowPos(nullptr, 0, 0, 0, 0,
                               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
            this->GetClientRect(&rc);
        }
        SCROLLINFO si = ScrollInfo(SIF_RANGE | SIF_PAGE | SIF_POS);
        si.nMin = 0;
        si.nMax = nHeight + kRangeExtra;
        si.nPage = static_cast<UINT>(rc.bottom);
        si.nPos = m_nScrollPos;
        this->SetScrollInfo(SB_VERT, &si, bRedraw);
    }

    // The item under a client point: its index in *pnGroup, or -1 (and -1 for the group).
    int HitTest(POINT pt, int* pnGroup, RECT* prcCell)
    {
        *pnGroup = -1;
        RECT rcClient = {};
        this->GetClientRect(&rcClient);
        if (this->m_nColumns == 0)
            return -1;
        int y = -m_nScrollPos;
        for (int nGroup = 0; nGroup < static_cast<int>(this->m_vecGroups.size()) && y < rcClient.bottom; ++nGroup) {
            const auto& group = this->m_vecGroups[nGroup];
            const int nHeight = this->GroupHeight(group);
            const int nLeft = this->m_rcMargins.left;
            const int nTop = y + this->m_rcMargins.top;
            if (group.bExpanded && pt.x >= nLeft && pt.x < nLeft + this->m_nColumns * this->m_sizeCell.cx &&
                pt.y >= nTop && pt.y < y + nHeight - this->m_rcMargins.bottom) {
                const int nColumn = (pt.x - nLeft) / this->m_sizeCell.cx;
                const int nRow = (pt.y - nTop) / this->m_sizeCell.cy;
                const int nIndex = nColumn + nRow * this->m_nColumns;
                if (nIndex < static_cast<int>(group.entries.size())) {
                    *pnGroup = nGroup;
                    *prcCell = {nLeft + nColumn * this->m_sizeCell.cx, nTop + nRow * this->m_sizeCell.cy,
                                nLeft + (nColumn + 1) * this->m_sizeCell.cx, nTop + (nRow + 1) * this->m_sizeCell.cy};
                    return nIndex;
                }
                return -1;
            }
            y += nHeight;
        }
        return -1;
    }

    // White ground, then per visible group its four margin parts and its visible cells, each
    // drawn by the parent.
    void DoPaint(HDC hDC)
    {
        RECT rcClient = {};
        this->GetClientRect(&rcClient);
        ::FillRect(hDC, &rcClient, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        int y = -m_nScrollPos;
        const RECT& m = this->m_rcMargins;
        for (const auto& group : this->m_vecGroups) {
            if (y >= rcClient.bottom)
                break;
            const int nHeight = this->GroupHeight(group);
            const RECT parts[] = {{0, y, m.left, y + nHeight},
                                  {0, y, rcClient.right, y + m.top},
                                  {rcClient.right - m.right, y, rcClient.right, y + nHeight},
                                  {0, y + nHeight - m.bottom, rcClient.right, y + nHeight}};
            for (int nPart = 0; nPart < 4; ++nPart)
                SendDrawItem(hDC, ODT_SUPERLIST_GROUP, static_cast<UINT>(group.nKey), nPart, 0, this->m_hWnd, 0,
                             parts[nPart]);
            if (group.bExpanded && this->m_nColumns > 0) {
                // From the first row in view: the rows scrolled past are not walked.
                const int nFirstRow = y + m.top < 0 ? -(y + m.top) / this->m_sizeCell.cy : 0;
                for (size_t i = static_cast<size_t>(nFirstRow) * this->m_nColumns; i < group.entries.size(); ++i) {
                    const int nColumn = static_cast<int>(i) % this->m_nColumns;
                    const int nRow = static_cast<int>(i) / this->m_nColumns;
                    const int nTop = y + m.top + nRow * this->m_sizeCell.cy;
                    if (nTop >= rcClient.bottom)
                        break;
                    if (nTop + this->m_sizeCell.cy <= 0)
                        continue;
                    const RECT rcCell = {m.left + nColumn * this->m_sizeCell.cx, nTop,
                                         m.left + (nColumn + 1) * this->m_sizeCell.cx, nTop + this->m_sizeCell.cy};
                    SendDrawItem(hDC, ODT_SUPERLIST_ITEM, static_cast<UINT>(i), 3, group.entries[i].nState,
                                 reinterpret_cast<HWND>(const_cast<CGroupImpl<TItem>*>(&group)),
                                 reinterpret_cast<ULONG_PTR>(group.entries[i].pItem), rcCell);
                }
            }
            y += nHeight;
        }
    }

    BEGIN_MSG_MAP(CSuperListViewCtrlImpl)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_VSCROLL, OnVScroll)
        MESSAGE_HANDLER(WM_MOUSEWHEEL, OnMouseWheel)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        CHAIN_MSG_MAP(CSafeDoubleBufferWindowImpl<T>)
    END_MSG_MAP()

protected:
    // Hit-tests the point and makes the hit the hot item; whether the hot cell changed.
    bool UpdateHot(POINT pt)
    {
        RECT rcCell = {};
        int nGroup = -1;
        const int nItem = HitTest(pt, &nGroup, &rcCell);
        const bool bChanged = nGroup != m_nHotGroup || nItem != m_nHotItem;
        if (bChanged) {
            SetEntryState(m_nHotGroup, m_nHotItem, 0);
            m_nHotGroup = nGroup;
            m_nHotItem = nItem;
            m_rcHot = nGroup == -1 ? RECT{} : rcCell;
        }
        SetEntryState(m_nHotGroup, m_nHotItem, 1);
        return bChanged;
    }
    void SetEntryState(int nGroup, int nItem, int nState)
    {
        if (nGroup < 0 || nItem < 0)
            return;
        if (auto* pEntry = this->GetEntry(this->GetGroup(nGroup), nItem))
            pEntry->nState = nState;
    }
    void ClearHot()
    {
        SetEntryState(m_nHotGroup, m_nHotItem, 0);
        m_nHotGroup = m_nHotItem = -1;
        m_rcHot = {};
    }
    LRESULT Notify(int nCode, int nItem, POINT pt)
    {
        NMITEMACTIVATE nm = {};
        nm.hdr.hwndFrom = this->m_hWnd;
        nm.hdr.idFrom = static_cast<UINT_PTR>(this->GetDlgCtrlID());
        nm.hdr.code = static_cast<UINT>(nCode);
        nm.iItem = nItem;
        nm.ptAction = pt;
        return this->GetParent().SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
    }
    void ResetView()
    {
        this->RemoveAllGroups();
        this->m_nColumns = this->m_nRows = 0;
        this->m_sizeContent = {};
        m_nScrollPos = 0;
        m_nHotGroup = m_nHotItem = -1;
        m_rcHot = {};
    }

    int m_nScrollPos = 0;
    int m_nHotGroup = -1;
    int m_nHotItem = -1;
    RECT m_rcHot = {};

private:
    void SendDrawItem(HDC hDC, UINT nType, UINT nId, int nAction, int nState, HWND hItem, ULONG_PTR data,
                      const RECT& rc)
    {
        DRAWITEMSTRUCT dis = {};
        dis.CtlType = nType;
        dis.CtlID = static_cast<UINT>(this->GetDlgCtrlID());
        dis.itemID = nId;
        dis.itemAction = static_cast<UINT>(nAction);
        dis.itemState = static_cast<UINT>(nState);
        dis.hwndItem = hItem;
        dis.hDC = hDC;
        dis.rcItem = rc;
        dis.itemData = data;
        this->GetParent().SendMessage(WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    }
    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        const int cx = LOWORD(lParam) - this->m_rcMargins.left - this->m_rcMargins.right;
        const int cy = HIWORD(lParam) - this->m_rcMargins.top - this->m_rcMargins.bottom;
        this->m_nColumns = cx > 0 ? cx / this->m_sizeCell.cx : 0;
        this->m_nRows = cy > 0 ? cy / this->m_sizeCell.cy : 0;
        if (this->m_nColumns == 0 || this->m_nRows == 0)
            this->m_nColumns = this->m_nRows = 0;
        return 0;
    }
    void ScrollTo(int nPos)
    {
        SCROLLINFO si = ScrollInfo(SIF_ALL);
        this->GetScrollInfo(SB_VERT, &si);
        const int nMax = si.nMax - static_cast<int>(si.nPage) + 1;
        if (nPos > nMax)
            nPos = nMax;
        if (nPos < si.nMin)
            nPos = si.nMin;
        si.fMask = SIF_POS;
        si.nPos = nPos;
        this->SetScrollInfo(SB_VERT, &si, TRUE);
        m_nScrollPos = nPos;
        this->Invalidate(FALSE);
    }
    LRESULT OnVScroll(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        SCROLLINFO si = ScrollInfo(SIF_ALL);
        this->GetScrollInfo(SB_VERT, &si);
        int nPos = m_nScrollPos;
        switch (LOWORD(wParam)) {
            case SB_LINEUP: nPos -= kLineStep; break;
            case SB_LINEDOWN: nPos += kLineStep; break;
            case SB_PAGEUP: nPos -= static_cast<int>(si.nPage); break;
            case SB_PAGEDOWN: nPos += static_cast<int>(si.nPage); break;
            case SB_THUMBPOSITION:
            case SB_THUMBTRACK: nPos = si.nTrackPos; break;
            case SB_TOP: nPos = si.nMin; break;
            case SB_BOTTOM: nPos = si.nMax; break;
            default: return 0;
        }
        ScrollTo(nPos);
        return 0;
    }
    LRESULT OnMouseWheel(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        if (!this->IsWindowVisible())
            return 0;
        SCROLLINFO si = ScrollInfo(SIF_ALL);
        this->GetScrollInfo(SB_VERT, &si);
        const int nHalf = static_cast<int>(si.nPage) / 2;
        ScrollTo(m_nScrollPos + (GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -nHalf : nHalf));
        return 0;
    }
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        const POINT pt = PointOfLParam(lParam);
        UpdateHot(pt);
        Notify(NM_CLICK, m_nHotItem, pt);
        return 0;
    }
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM, BOOL&)
    {
        this->GetParent().SendMessage(WM_SUPERLIST_SETCURSOR, m_nHotItem != -1 ? 1 : 0,
                                      reinterpret_cast<LPARAM>(this->m_hWnd));
        return 1;
    }
};
