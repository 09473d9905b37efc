// The three lists of the sync activity window, list types of the list template:
//   CSyncList         files being synchronised (state, name, size, speed, priority upload);
//   CSyncHistoryList  files synchronised lately (state, name, size, how long ago, "表示");
//   CSyncIgnoreList   files that are not synchronised (picture, name, reason, "表示").
// Each keeps its rows in a vector of SyncListItem in display order and finds a row by its path
// through a map of the paths (compared without regard to case), kept in step with the rows, so the
// window's once-a-second refresh does not scan the list per record. Rows with the priority flag
// (CSyncList only) stay before the others.
//
// The hover of the three lists: moving over a row repaints the last column of the row under the
// mouse and of the row it left, so the hover-dependent last column (the priority button, the
// "表示" link) follows the mouse; the hand shows over an active cell unless the row withholds it.
//
// Main thread only, like the list windows.
#pragma once

#include "ctrl/list/listimpl.h"
#include "dlg/syncitem.h"
#include "skingui/gdiplusbitmap.h"
#include "uitheme/uitheme.h"

#include <ctime>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace synclist {

// The key of a path in a list's path map: the path in upper case, character by character.
std::wstring PathKey(LPCWSTR szPath);
// The size text: empty for 0 or less; MiB from 1 MiB on, else KiB, with nDecimals decimals.
CString FormatSize(double dSize, int nDecimals);
// The relative time of a history row, t seconds since 1970 against now: "先ほど", "%d分前", ...
// empty for a time in the future.
CString FormatElapsed(__time64_t t, __time64_t now);

}  // namespace synclist

// The rows, the path map and the accessors the three lists share, over the list type T.
template <class T>
class CSyncRowList : public CListImpl<T> {
public:
    int GetItemCount() const { return static_cast<int>(m_vecRows.size()); }

    // Copies the row's record (not its priority flag); FALSE, the record untouched, for no row.
    BOOL GetItem(int nIndex, SyncItemInfo& info) const
    {
        if (nIndex < 0 || nIndex >= GetItemCount())
            return FALSE;
        info = m_vecRows[static_cast<size_t>(nIndex)].info;
        return TRUE;
    }
    const SyncListItem* GetRow(int nIndex) const
    {
        return nIndex >= 0 && nIndex < GetItemCount() ? &m_vecRows[static_cast<size_t>(nIndex)] : nullptr;
    }

    // -1 becomes the row count when for append, else the last index (0 with fewer than two rows).
    // Otherwise TRUE for an index below the row count, or 0 on an empty list; FALSE below -1.
    BOOL CheckIndex(int& nIndex, BOOL bAppend) const
    {
        const int nCount = GetItemCount();
        if (nIndex == -1) {
            nIndex = bAppend ? nCount : (nCount >= 2 ? nCount - 1 : 0);
            return TRUE;
        }
        if (nIndex < -1)
            return FALSE;
        return nIndex < nCount || (nCount == 0 && nIndex == 0);
    }

    // A copy of the record in a new row at nIndex (-1 appends, 0 on an empty list), refreshed;
    // FALSE for another index.
    BOOL InsertItem(int nIndex, const SyncItemInfo& info)
    {
        if (!CheckIndex(nIndex, TRUE))
            return FALSE;
        InsertRow(nIndex, info, FALSE);
        Refresh();
        return TRUE;
    }

    // Scroll bars recomputed and the list repainted (when its window exists); inside a batch, once
    // at its end.
    void Refresh()
    {
        if (m_nBatch > 0)
            m_bRefreshPending = TRUE;
        else if (this->IsWindow())
            this->RefreshList();
    }

    // The row changes of one refresh tick, held together: the list refreshes once when the last
    // batch ends.
    class CBatch {
    public:
        explicit CBatch(CSyncRowList& list) : m_list(list) { ++m_list.m_nBatch; }
        ~CBatch()
        {
            if (--m_list.m_nBatch == 0 && m_list.m_bRefreshPending) {
                m_list.m_bRefreshPending = FALSE;
                m_list.Refresh();
            }
        }
        CBatch(const CBatch&) = delete;
        CBatch& operator=(const CBatch&) = delete;

    private:
        CSyncRowList& m_list;
    };

    virtual BOOL IsSamePath(int nRow, LPCWSTR szPath)
    {
        const SyncListItem* pRow = GetRow(nRow);
        return pRow != nullptr && synclist::PathKey(pRow->info.szPath) == synclist::PathKey(szPath);
    }

    // The first row with the path (ignoring case), -1 for none.
    int FindItem(LPCWSTR szPath)
    {
        if (m_bMapStale)
            RebuildPathMap();
        const auto it = m_mapPaths.find(synclist::PathKey(szPath));
        return it == m_mapPaths.end() ? -1 : it->second;
    }

    // Empties the rows (and refreshes) when there are any; TRUE.
    BOOL DeleteAllItems()
    {
        if (!m_vecRows.empty()) {
            m_vecRows.clear();
            m_mapPaths.clear();
            m_bMapStale = FALSE;
            this->m_setSelectedItems.clear();
            Refresh();
        }
        return TRUE;
    }
    BOOL DeleteAllRows() { return DeleteAllItems(); }

    // The hover of the three lists (see the file's head).
    void OnMouseMove(UINT /*nFlags*/, int x, int y) override
    {
        T* pT = static_cast<T*>(this);
        int nItem = -1, nColumn = -1;
        if (!this->HitTestItem(x, y, nItem, nColumn)) {
            if (this->m_nHotItem != -1) {
                RepaintHotCell();
                this->m_wndToolTip.Activate(FALSE);
                this->m_nHotItem = -1;
                this->m_nHotSubItem = -1;
                this->HideTitleTip();
            }
            return;
        }
        if (nItem != this->m_nHotItem || nColumn != this->m_nHotSubItem) {
            if (this->m_nHotItem != -1)
                RepaintHotCell();
            this->m_nHotItem = nItem;
            this->m_nHotSubItem = nColumn;
        }
        if (pT->IsActiveCell(nItem, nColumn)) {
            this->InvalidateItem(nItem, nColumn);
            if (!pT->WithholdsHand(nItem))
                ::SetCursor(this->m_hHyperLinkCursor);
        } else {
            this->InvalidateItem(nItem, this->GetColumnCount() - 1);
        }
    }

    // The colours every sync list sets over the template's.
    BOOL LoadSettings()
    {
        if (!CListImpl<T>::LoadSettings())
            return FALSE;
        this->m_palette.background = RGB(237, 247, 252);
        this->m_palette.face = RGB(225, 240, 248);
        this->m_palette.lightEdge = RGB(225, 220, 240);
        this->m_palette.pressedHeader = RGB(225, 240, 255);
        this->m_palette.alternateRow = RGB(225, 240, 248);
        return TRUE;
    }

    HFONT GetItemFont(int /*nItem*/, int /*nColumn*/) { return m_hItemFont != NULL ? m_hItemFont : this->m_fntListFont.m_hFont; }
    HFONT GetHeaderFont() { return m_hHeaderFont != NULL ? m_hHeaderFont : this->m_fntListFont.m_hFont; }

    // A live link cell: the link format without the read-only flag (at a column position).
    BOOL IsLiveLink(int nItem, int nColumn)
    {
        T* pT = static_cast<T*>(this);
        const int nIndex = this->GetColumnIndex(nColumn);
        return pT->GetItemFormat(nItem, nIndex) == LISTFMT_HYPERLINK &&
               !(pT->GetItemFlags(nItem, nIndex) & LISTFLG_READONLY);
    }
    BOOL IsActiveCell(int nItem, int nColumn) { return IsLiveLink(nItem, nColumn); }

protected:
    // Each list's set-up after its columns: sorting off, tinted odd rows, the theme's font 0, the
    // template's set-up and no edges. The template's result.
    BOOL InitialiseRows()
    {
        this->EnableSort(FALSE);
        this->ShowAlternateRows(TRUE);
        m_hItemFont = CUITheme::Instance().GetFont(0);
        m_hHeaderFont = m_hItemFont;
        if (!CListImpl<T>::Initialise())
            return FALSE;
        this->ModifyStyleEx(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE, 0, SWP_FRAMECHANGED);
        return TRUE;
    }

    // The record copied into a new row at nIndex (the row count appends); the path map follows.
    void InsertRow(int nIndex, const SyncItemInfo& info, BOOL bPriority)
    {
        SyncListItem item;
        item.info = info;
        item.bPriority = bPriority;
        const BOOL bAppend = nIndex >= GetItemCount();
        m_vecRows.insert(m_vecRows.begin() + nIndex, item);
        if (bAppend && !m_bMapStale)
            m_mapPaths.emplace(synclist::PathKey(info.szPath), nIndex);
        else
            m_bMapStale = TRUE;
    }
    void EraseRow(int nIndex)
    {
        m_vecRows.erase(m_vecRows.begin() + nIndex);
        m_bMapStale = TRUE;
        if (m_nBatch > 0) {
            this->m_setSelectedItems.erase(nIndex);
            m_bRefreshPending = TRUE;
        } else if (this->IsWindow()) {
            CListImpl<T>::DeleteItem(nIndex);
        }
    }
    // The row's record replaced in place.
    void ReplaceRow(int nIndex, const SyncItemInfo& info, BOOL bPriority)
    {
        SyncListItem& row = m_vecRows[static_cast<size_t>(nIndex)];
        if (!m_bMapStale && synclist::PathKey(row.info.szPath) != synclist::PathKey(info.szPath))
            m_bMapStale = TRUE;
        row.info = info;
        row.bPriority = bPriority;
    }

    void RepaintHotCell()
    {
        if (IsLiveLink(this->m_nHotItem, this->m_nHotSubItem))
            this->InvalidateItem(this->m_nHotItem, this->m_nHotSubItem);
        else
            this->InvalidateItem(this->m_nHotItem, this->GetColumnCount() - 1);
    }

    std::vector<SyncListItem> m_vecRows;
    HFONT m_hItemFont = NULL;    // the theme's; not owned
    HFONT m_hHeaderFont = NULL;  // the theme's; not owned

private:
    void RebuildPathMap()
    {
        m_mapPaths.clear();
        for (int i = GetItemCount() - 1; i >= 0; --i)
            m_mapPaths[synclist::PathKey(m_vecRows[static_cast<size_t>(i)].info.szPath)] = i;
        m_bMapStale = FALSE;
    }

    std::unordered_map<std::wstring, int> m_mapPaths;  // path key -> first row with it
    BOOL m_bMapStale = FALSE;
    int m_nBatch = 0;
    BOOL m_bRefreshPending = FALSE;
};

// The files being synchronised.
class CSyncList : public CSyncRowList<CSyncList> {
public:
    enum { IDR_PRIORITY_PICTURE = 696 };

    BOOL Initialise();
    CString GetItemText(int nItem, int nSubItem);
    void DrawCustomItem(WTL::CDCHandle dc, int nItem, int nColumn, const CRect& rcCell);
    // The tint, then the progress band (states 2 and 3) or the failure tint (state 6), then the
    // cells; a state outside 0 to 8 is reported as an assertion and gets no band.
    void DrawItem(WTL::CDCHandle dc, int nItem, const CRect& rcItem);

    // Replaces the row's record and keeps the priority block in order; nothing for no row.
    void UpdateItem(int nIndex, const SyncItemInfo& info, BOOL bPriority);
    // -1 the last row; nothing for no row.
    void DeleteItem(int nIndex);
    // The first row without the priority flag; the row count when all have it.
    int GetFirstUnpinned() const;
    // The row (with its flag) moves to the head of the unpinned rows; the list is refreshed.
    void MoveToTop(int nIndex);

    BOOL IsActiveCell(int nItem, int nColumn);
    BOOL WithholdsHand(int nItem) const;

private:
    CGdiPlusBitmapResource m_bmpStates[4];  // 674 down, 673 up, 681 failed, 672 deleted
    CGdiPlusBitmapResource m_bmpPriority;
};

// The files synchronised lately, newest first.
class CSyncHistoryList : public CSyncRowList<CSyncHistoryList> {
public:
    BOOL Initialise();
    CString GetItemText(int nItem, int nSubItem);
    void DrawCustomItem(WTL::CDCHandle dc, int nItem, int nColumn, const CRect& rcCell);
    void DrawItem(WTL::CDCHandle dc, int nItem, const CRect& rcItem);
    void OnLButtonDown(UINT nFlags, int x, int y) override;

    // Replaces the row's record and moves it to the place of its time; nothing for no row.
    void UpdateItem(int nIndex, const SyncItemInfo& info);
    // How long ago t (seconds since 1970) was, by the list's clock.
    CString FormatElapsedTime(__time64_t t) const;
    // The clock of the elapsed times (tests); the system's by default.
    void SetClock(std::function<__time64_t()> clock) { m_clock = std::move(clock); }

    BOOL WithholdsHand(int nItem) const;

private:
    int TimePosition(__int64 nTime) const;

    CGdiPlusBitmapResource m_bmpStates[4];
    std::function<__time64_t()> m_clock;
};

// The files that are not synchronised, with the reason.
class CSyncIgnoreList : public CSyncRowList<CSyncIgnoreList> {
public:
    BOOL Initialise();
    CString GetItemText(int nItem, int nSubItem);
    void DrawCustomItem(WTL::CDCHandle dc, int nItem, int nColumn, const CRect& rcCell);
    void DrawItem(WTL::CDCHandle dc, int nItem, const CRect& rcItem);

    // Appends a copy of every record; refreshes when bRefresh.
    void AddItems(const std::vector<SyncItemInfo>& vecItems, BOOL bRefresh);

    BOOL WithholdsHand(int nItem) const;

private:
    CGdiPlusBitmapResource m_bmpWarning;
};
