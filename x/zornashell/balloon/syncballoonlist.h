// CSyncBallonList: the small file list inside the sync-status balloon: at most kMaxRows rows with a
// state picture, a file name, and a size or speed column. What a row shows depends on the list's
// mode, the engine state type of the balloon's view (7 transfers, 8 or 9 recent files, 13 failed
// tasks).
#pragma once

#include "dlg/syncitem.h"

#include <atlbase.h>
#include <atlstr.h>
#include <atlwin.h>

#include <windows.h>

#include <vector>

class CSyncBallonList : public CWindowImpl<CSyncBallonList> {
public:
    static constexpr int kMaxRows = 5;
    enum Column { kColState = 0, kColName = 1, kColSize = 2 };

    CSyncBallonList();
    ~CSyncBallonList() override;

    BEGIN_MSG_MAP(CSyncBallonList)
    END_MSG_MAP()

    // The first row whose path is szPath (MatchItem), or -1.
    int FindItem(LPCWSTR szPath);
    // A copy of the item before the row at nIndex (-1 appends; 0 into an empty list), with the
    // priority flag. FALSE, and nothing inserted, for any other index.
    BOOL InsertItem(int nIndex, const SyncItemInfo& item, BOOL bPriority);
    void DeleteAllItems();
    void SetMode(int nMode) { m_nMode = nMode; }
    int GetMode() const { return m_nMode; }

    int GetItemCount() const { return static_cast<int>(m_vecItems.size()); }
    int GetItemHeight();
    // Column 1: the name, shortened; column 2: the size, or in mode 7 the speed of a transfer.
    CString GetItemText(int nItem, int nColumn);
    // The row's whole name.
    CString GetItemTipText(int nItem, int nColumn);
    // The row's path is szPath, ignoring case.
    virtual bool MatchItem(const SyncListItem& row, LPCWSTR szPath);

    std::vector<SyncListItem> m_vecItems;
    int m_nMode = 0;
};
