// The three lists of the sync activity window, list types of the list template:
//   CSyncList         files being synchronised (state, name, size, speed, priority upload);
//   CSyncHistoryList  files synchronised lately (state, name, size, how long ago, "表示");
//   CSyncIgnoreList   files that are not synchronised (picture, name, reason, "表示").
// Each keeps its rows in a vector of SyncListItem in display order and finds a row by its path
// through a map of the paths (compared without regard to case), kept in step with the rows, so the
// window's once-a-second refresh does not scan the list per record. The history list takes a
// refresh's records in one pass (MergeItems): thousands of records cost one rebuild of the rows and
// of the map, not a shift of every row per record; the first fill's rows, map included, can be made
// on any thread (PrepareRows) and are then taken over whole (TakeRows). Rows with the priority flag
// (CSyncList only) stay before the others.
//
// The hover of the three lists: moving over a row repaints the last column of the row under the
// mouse and of the row it left, so the hover-dependent last column (the priority button, the
// "表示" link) follows the mouse; the hand shows over an active cell unless the row withholds it.
// Everything else a move does (a press in progress, the header, the cell tip) is the template's.
// The selection, focus and hot row follow their rows when rows are inserted, removed or moved.
//
// Main thread only, like the list windows.
#pragma once

#include "ctrl/list/listimpl.h"
#include "dlg/syncitem.h"
#include "skingui/gdiplusbitmap.h"
#include "uitheme/uitheme.h"

#include <ctime>
#include <functional>
#include <set>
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
            this->ForgetAllRows();
            Refresh();
        }
        return TRUE;
    }
    BOOL DeleteAllRows() { return DeleteAllItems(); }

    // Rows and their path map (path key -> first row with it), made where the list is not at hand.
    struct CRowSet {
        std::vector<SyncListItem> rows;
        std::unordered_map<std::wstring, int> paths;
    };

    // The hover of the three lists (see the file's head): the template's move, whose own repaint
    // covers live link cells only, then the repaints of the row's last column and of an active
    // cell that is not a link.
    void OnMouseMove(UINT nFlags, int x, int y) override
    {
        T* pT = static_cast<T*>(this);
        const int nOldItem = this->m_nHotItem;
        const int nOldColumn = this->m_nHotSubItem;
        CListImpl<T>::OnMouseMove(nFlags, x, y);
        int nColumn = -1;
        UINT nHitFlags = 0;
        if (this->m_bButtonDown || this->HitTestHeader(x, y, nColumn, nHitFlags))
            return;
        const int nItem = this->m_nHotItem;
        if ((nItem != nOldItem || this->m_nHotSubItem != nOldColumn) && nOldItem != -1 && nOldColumn != -1 &&
            !IsLiveLink(nOldItem, nOldColumn))
            this->InvalidateItem(nOldItem, this->GetColumnCount() - 1);
        if (nItem == -1)
            return;
        if (pT->IsActiveCell(nItem, this->m_nHotSubItem))
            this->InvalidateItem(nItem, this->m_nHotSubItem);
        else
            this->InvalidateItem(nItem, this->GetColumnCount() - 1);
    }
    // The template's cursor step: the hand over an active cell unless the row withholds it.
    HCURSOR GetItemCursor(int nItem, int nColumn, int /*nFormat*/, int /*nFlags*/)
    {
        T* pT = static_cast<T*>(this);
        return pT->IsActiveCell(nItem, nColumn) && !pT->WithholdsHand(nItem) ? this->m_hHyperLinkCursor : NULL;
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

    // The record copied into a new row at nIndex (the row count appends); the path map and the
    // selection follow.
    void InsertRow(int nIndex, const SyncItemInfo& info, BOOL bPriority)
    {
        SyncListItem item;
        item.info = info;
        item.bPriority = bPriority;
        const BOOL bAppend = nIndex >= GetItemCount();
        m_vecRows.insert(m_vecRows.begin() + nIndex, item);
        this->FollowInsertedRow(nIndex);
        if (bAppend && !m_bMapStale)
            m_mapPaths.emplace(synclist::PathKey(info.szPath), nIndex);
        else
            m_bMapStale = TRUE;
    }
    // The row removed; the path map and the selection follow. The caller refreshes.
    void EraseRow(int nIndex)
    {
        m_vecRows.erase(m_vecRows.begin() + nIndex);
        m_bMapStale = TRUE;
        this->FollowRemovedRow(nIndex);
    }
    // The row taken out and put back with the record at the place nTarget() gives once it is out;
    // its selection and focus go with it.
    template <class TTarget>
    void MoveRow(int nIndex, const SyncItemInfo& info, BOOL bPriority, TTarget nTarget)
    {
        const BOOL bSelected = this->m_setSelectedItems.count(nIndex) != 0;
        const BOOL bFocus = this->m_nFocusItem == nIndex;
        const SyncItemInfo record = info;  // info may be the row's own
        EraseRow(nIndex);
        const int nNew = nTarget();
        InsertRow(nNew, record, bPriority);
        if (bSelected)
            this->m_setSelectedItems.insert(nNew);
        if (bFocus)
            this->m_nFocusItem = nNew;
    }
    // The rows replaced by vecRows, the old row i now standing at vecNewIndex[i]: the path map is
    // rebuilt once and the selection, focus and hot row follow their rows. The caller refreshes.
    void ReplaceAllRows(std::vector<SyncListItem>& vecRows, const std::vector<int>& vecNewIndex)
    {
        auto follow = [&vecNewIndex](int nIndex) {
            return nIndex >= 0 && nIndex < static_cast<int>(vecNewIndex.size()) ? vecNewIndex[static_cast<size_t>(nIndex)]
                                                                             : -1;
        };
        m_vecRows.swap(vecRows);
        std::set<int> setSelected;
        for (int nSelected : this->m_setSelectedItems) {
            if (follow(nSelected) != -1)
                setSelected.insert(follow(nSelected));
        }
        this->m_setSelectedItems.swap(setSelected);
        for (int* pIndex : {&this->m_nFirstSelected, &this->m_nFocusItem, &this->m_nHotItem})
            *pIndex = follow(*pIndex);
        if (this->m_nHotItem == -1)
            this->m_nHotSubItem = -1;
        RebuildPathMap();
    }
    // An empty list takes the rows and their map over as they are; the caller refreshes.
    void AdoptRows(CRowSet& rowSet)
    {
        m_vecRows.swap(rowSet.rows);
        m_mapPaths.swap(rowSet.paths);
        m_bMapStale = FALSE;
        this->ForgetAllRows();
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
    void FitPriorityHeader();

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
    // The records of one refresh taken in one pass, as if each in turn had been inserted at the
    // top (a new path) or updated (a path shown): a path keeps one row, with its last record; rows
    // stay newest first (a new row above the rows of its time, an updated one below them, as
    // UpdateItem places it); the list is refreshed once. The number of rows added.
    int MergeItems(const std::vector<SyncItemInfo>& vecRecords);
    // Any thread: the rows that MergeItems makes of the records in an empty list, with their map.
    static CRowSet PrepareRows(const std::vector<SyncItemInfo>& vecRecords);
    // Prepared rows into the list: an empty list takes them over whole, another merges them as if
    // given oldest first; the list is refreshed once. The number of rows added.
    int TakeRows(CRowSet& rowSet);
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
