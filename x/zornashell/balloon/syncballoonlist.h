// CSyncBallonList: the small file list inside the sync-status balloon: at most kMaxRows rows with a
// state picture, a file name, and a size or speed column, and under a transferring row a thin
// progress strip. What a row shows depends on the list's mode, the engine state type of the
// balloon's view (7 transfers, 8 or 9 recent files, 13 failed tasks).
//
// A list type of the list template: the template draws the cells, hit-tests, keeps the hot cell
// and notifies (LISTN_HYPERLINK on a press on a file name, LISTN_LEFTCLICK on the release); this
// type holds the rows and supplies the callouts, its own row painting (the hot row outlined in the
// recent views, the progress strip in the transfer view, file names always as plain text) and the
// hand cursor over a file name only in the recent views and not over a deleted file.
//
// Main thread only, like the balloon that owns it.
#pragma once

#include "ctrl/list/listimpl.h"
#include "dlg/syncitem.h"
#include "skingui/gdiplusbitmap.h"

#include <vector>

class CSyncBallonList : public CListImpl<CSyncBallonList> {
public:
    using Base = CListImpl<CSyncBallonList>;

    static constexpr int kMaxRows = 5;
    enum Column { kColState = 0, kColName = 1, kColSize = 2 };
    // The state pictures (10 x 10 PNG, RT_RCDATA), by row state: 0 and 2, 1 and 3, 6 and 7, 8, 9.
    enum {
        IDR_SYNCSTATE_DOWN = 674,
        IDR_SYNCSTATE_UP = 673,
        IDR_SYNCSTATE_FAILED = 681,
        IDR_SYNCSTATE_DELETED = 672,
        IDR_SYNCSTATE_TASKFAILED = 730,
    };
    static constexpr int kProgressHeight = 3;
    static constexpr COLORREF kProgressDone = RGB(115, 195, 250);
    static constexpr COLORREF kProgressRest = RGB(221, 221, 221);
    static constexpr COLORREF kBackground = RGB(255, 255, 255);

    CSyncBallonList();
    ~CSyncBallonList() override;

    BEGIN_MSG_MAP(CSyncBallonList)
        MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        CHAIN_MSG_MAP(Base)
    END_MSG_MAP()

    // The first row whose path is szPath (MatchItem), or -1.
    int FindItem(LPCWSTR szPath);
    // A copy of the item before the row at nIndex (-1 appends; 0 into an empty list), with the
    // priority flag. FALSE, and nothing inserted, for any other index.
    BOOL InsertItem(int nIndex, const SyncItemInfo& item, BOOL bPriority);
    void DeleteAllItems();
    void SetMode(int nMode) { m_nMode = nMode; }
    int GetMode() const { return m_nMode; }
    // The row's path is szPath, ignoring case.
    virtual bool MatchItem(const SyncListItem& row, LPCWSTR szPath);

    // The template's callouts.
    int GetItemCount() const { return static_cast<int>(m_vecItems.size()); }
    // Column 1: the name, shortened; column 2: the size, or in mode 7 the speed of a transfer.
    CString GetItemText(int nItem, int nColumn);
    // Column 2 is right-aligned in the recent views.
    int GetItemFlags(int nItem, int nColumn);
    // The row's whole name.
    CString GetItemTipText(int nItem, int nColumn);
    HFONT GetItemFont(int nItem, int nColumn);
    // The state picture, centred in the cell.
    void DrawCustomItem(WTL::CDCHandle dc, int nItem, int nColumn, const CRect& rcCell);
    void DrawItem(WTL::CDCHandle dc, int nItem, const CRect& rcItem);
    // The progress strip along the bottom of a transferring row in mode 7.
    void DrawProgressBar(WTL::CDCHandle dc, int nItem, const CRect& rcItem);
    BOOL Initialise();
    BOOL LoadSettings();

    // The hand only over a file name that opens (see IsLinkCell).
    HCURSOR GetItemCursor(int nItem, int nColumn, int nFormat, int nFlags);
    // A press on a file name that does not open keeps the arrow.
    void OnLButtonDown(UINT nFlags, int x, int y) override;
    // The template's hot cell; the whole rows are painted again when the hot row changes.
    void OnMouseMove(UINT nFlags, int x, int y) override;

    std::vector<SyncListItem> m_vecItems;
    int m_nMode = 0;

private:
    // The picture of a row state; null for a state without one (or whose picture is missing).
    Gdiplus::Bitmap* StateImage(int nState) const;
    // A file-name cell that opens its file: the recent views, a row not deleted.
    bool IsLinkCell(int nItem, int nColumn) const;
    // The hot row left: it is painted again (the template clears the hot cell).
    LRESULT OnMouseLeave(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

    CGdiPlusBitmapResource m_imgStates[5];
    HFONT m_hFont = nullptr;  // the theme's; not owned
};
