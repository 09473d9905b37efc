// CColumnTreeCtrl: a tree view with columns. A header on top and a tree below it whose rows show
// the item text split into columns, with a horizontal scroll bar of its own when the columns are
// wider than the window. It takes over a placeholder static of a dialog template (SubclassWindow)
// or is created (Create).
//
// Item texts hold every column's field followed by a tab; a text without a tab is field 0 as a
// whole (the form in which items are first inserted). GetItemText/SetItemText read and write one
// field.
//
// The tree part, CCustomTreeChildCtrl, paints its rows itself (alternating colours, dotted lines,
// bitmap expand buttons, three-state check boxes, item images) and leaves the column texts to the
// column tree through custom-draw notifications. Tree notifications other than custom draw, and
// header notifications other than item-changing/changed, reach the column tree's parent as if they
// came from the column tree itself (its window and control id).
//
// User-interface thread only.
#pragma once

#include <atlctrls.h>
#include <atlstr.h>
#include <atlwin.h>

#include <windows.h>

#include <commctrl.h>

#include <initializer_list>

class CCustomTreeChildCtrl : public ATL::CWindowImpl<CCustomTreeChildCtrl, WTL::CTreeViewCtrl> {
public:
    DECLARE_WND_SUPERCLASS(L"VeltaColumnTreeChild", WC_TREEVIEWW)

    static constexpr COLORREF kBackColor = RGB(237, 247, 252);
    static constexpr COLORREF kAltRowColor = RGB(225, 240, 248);
    static constexpr COLORREF kLineColor = RGB(128, 128, 128);

    CCustomTreeChildCtrl() = default;
    ~CCustomTreeChildCtrl() override;

    // Loads the button pictures (bitmap 989) and the state pictures (bitmap 393) and gives the
    // tree the state list. Called once the window exists.
    void InitImages();
    void SetFirstColumnWidth(int cx) { m_cxFirstColumn = cx; }
    int GetFirstColumnWidth() const { return m_cxFirstColumn; }
    // True when the point (tree client coordinates) lies on an item as the mouse sees it.
    HTREEITEM ItemAt(POINT pt) const;

    BEGIN_MSG_MAP(CCustomTreeChildCtrl)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_PRINTCLIENT, OnPaint)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnLButtonDblClk)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        MESSAGE_HANDLER(WM_MOUSEWHEEL, OnRepaintFirst)
        MESSAGE_HANDLER(WM_VSCROLL, OnRepaintFirst)
        MESSAGE_HANDLER(WM_KEYDOWN, OnRepaintFirst)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
    END_MSG_MAP()

private:
    void PaintRows(HDC hDC, const RECT& rcClient);
    void PaintItemParts(HDC hDC, HTREEITEM hItem, const RECT& rcText, DWORD dwStyle);
    LRESULT NotifyParent(NMTVCUSTOMDRAW& cd);
    // Whether the item's row reaches below the client area.
    bool RowBelowClient(HTREEITEM hItem) const;

    LRESULT OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    LRESULT OnLButtonDblClk(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    LRESULT OnRepaintFirst(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&) { return 0; }

    int m_cxFirstColumn = 0;
    WTL::CImageList m_imlButtons;
    WTL::CImageList m_imlStates;
};

class CColumnTreeCtrl
    : public ATL::CWindowImpl<CColumnTreeCtrl, WTL::CStatic,
                              ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN>> {
public:
    static constexpr int MAX_COLUMN_COUNT = 16;
    enum { kHeaderId = 1, kTreeId = 2, kHScrollId = 3, kFillerId = 4 };
    static constexpr int kLineScroll = 15;

    CColumnTreeCtrl();
    ~CColumnTreeCtrl() override;

    HWND Create(HWND hParent, const RECT& rect, UINT nId, DWORD dwStyle = 0x56000000);
    // Takes over a placeholder window, then Initialize.
    BOOL SubclassWindow(HWND hWnd);
    // Creates the tree, the two headers and the scroll bar; nothing when the tree exists.
    void Initialize();

    CCustomTreeChildCtrl& GetTreeCtrl() { return m_Tree; }
    const CCustomTreeChildCtrl& GetTreeCtrl() const { return m_Tree; }
    WTL::CHeaderCtrl& GetHeaderCtrl() { return m_Header; }

    // The new column's index; -1 when the control already holds MAX_COLUMN_COUNT columns (logged).
    int InsertColumn(int nIndex, LPCWSTR szText, int nFormat, int nWidth);
    BOOL DeleteColumn(int nIndex);
    int GetColumnCount() const { return m_nColumns; }
    int GetColumnWidth(int nIndex) const { return nIndex >= 0 && nIndex < m_nColumns ? m_arrWidths[nIndex] : 0; }

    CString GetItemText(HTREEITEM hItem, int nColumn) const;
    void SetItemText(HTREEITEM hItem, int nColumn, LPCWSTR szText);
    // An item text that holds the fields given, in column order, and empty ones for the other
    // columns: to insert an item with all its columns at once.
    CString MakeItemText(std::initializer_list<CString> fields) const;

    // Many insertions and changes at once: while one of these lives the tree neither repaints nor
    // re-measures itself per item (each would cost a pass over every row); the last one to go
    // lays the control out once and repaints it. They nest.
    class CBulkUpdate {
    public:
        explicit CBulkUpdate(CColumnTreeCtrl& tree);
        ~CBulkUpdate();
        CBulkUpdate(const CBulkUpdate&) = delete;
        CBulkUpdate& operator=(const CBulkUpdate&) = delete;

    private:
        CColumnTreeCtrl& m_tree;
    };
    // pt in column-tree client coordinates; *pnColumn the column under a label hit.
    HTREEITEM HitTest(POINT pt, UINT* pFlags, int* pnColumn) const;
    void SetMinColumnWidth(int cx) { m_cxMinColumn = cx; }
    int GetScrollOffset() const { return m_nOffset; }

    BEGIN_MSG_MAP(CColumnTreeCtrl)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_HSCROLL, OnHScroll)
        MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_ENABLE, OnEnable)
        MESSAGE_HANDLER(WM_SETTINGCHANGE, OnSettingChange)
    END_MSG_MAP()

private:
    // Re-reads the header's items: widths, total, the tree's clip width; then lays out.
    void UpdateColumns();
    void UpdateScroller();
    int HeaderHeight() const;
    bool TreeHasVScroll() const;
    LRESULT DrawColumnTexts(NMTVCUSTOMDRAW* pcd);
    // Field nColumn of a tab-separated item text (see the file comment).
    static CString FieldOf(const CString& strText, int nColumn);

    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnHScroll(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnNotify(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEnable(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnSettingChange(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&);

    CCustomTreeChildCtrl m_Tree;
    WTL::CHeaderCtrl m_Header;
    WTL::CHeaderCtrl m_Filler;
    WTL::CScrollBar m_HScroll;
    int m_cyHeader = 0;
    int m_cxTotal = 0;
    int m_nOffset = 0;
    int m_nMargin = 0;
    int m_cxMinColumn = 60;
    bool m_bHeaderGuard = false;
    int m_nBulkDepth = 0;
    int m_nColumns = 0;
    int m_arrWidths[MAX_COLUMN_COUNT] = {};
    int m_arrFormats[MAX_COLUMN_COUNT] = {};
};
