// The owner-drawn list of every list window of the program: CListImpl<T>, a window template over a
// list type T that derives from it and supplies the rows.
//
// The template owns the columns, options, selection, geometry, scrolling (with the slide
// animation of line and page moves), the painting of rows, cells and the header strip, and the
// OLE drag-and-drop plumbing. It asks T for data through callouts (GetItemCount, GetItemText,
// ...): plain member calls on static_cast<T*>(this), never virtual ones, so a callout that T does
// not declare falls back to the template's default of the same name. GetItemCount and GetItemText
// have no default. Only the left-button-down and mouse-move handlers are virtual, so that a list
// type can replace them wholesale.
//
// Columns are named to callouts and notifications by their stable index (their position when they
// were added, which reordering never changes); geometry, painting and the template's own state use
// display positions. DrawCustomItem, GetItemColours, GetItemFont and GetItemCursor receive the
// display position.
//
// Row painting of list types: a list type that paints its rows its own way calls the steps the
// template's DrawItem is made of: DrawRowBackground (or DrawAlternateRow for the tint alone) and
// DrawItemCells, whose arguments choose the text colour of selected rows and the look of link cells.
//
// The list lives on the thread that created its window; nothing is locked. OLE must be initialised
// on that thread (OleInitialize) for the list to accept drops; without it the list works without.
#pragma once

#include "ctrl/list/dragdrop.h"
#include "ctrl/list/droparrows.h"
#include "ctrl/list/listdefs.h"
#include "ctrl/list/listeditors.h"
#include "ctrl/list/titletip.h"

#include <atlbase.h>
#include <atlctrls.h>
#include <atlframe.h>
#include <atlgdi.h>
#include <atlsimpcoll.h>
#include <atlstr.h>
#include <atltheme.h>
#include <atltypes.h>
#include <atlwin.h>

#include <windows.h>

#include <commctrl.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <initializer_list>
#include <utility>

// The bitmap resource of the state images: ten 16 x 16 images, magenta transparent (sort marks,
// check boxes, padlock, paper clip, plain tick and cross).
#define IDB_LIST_STATEIMAGES 560

// One column, kept in display order.
struct CListColumnInfo {
    CString strText;
    int nWidth = 0;
    BOOL bFixed = FALSE;         // the user cannot size it
    int nFormat = LISTFMT_NONE;  // default of GetItemFormat
    int nFlags = 0;              // default of GetItemFlags
    int nImage = -1;             // state image shown in the header, -1 for none
    int nIndex = 0;              // stable index: the position when it was added
    CSimpleArrayEx<CString> aComboList;  // default of GetItemComboList
};

// The list's colours, set by LoadSettings.
struct CListPalette {
    COLORREF background;           // COLOR_WINDOW
    COLORREF face;                 // COLOR_BTNFACE
    COLORREF lightEdge;            // COLOR_BTNHIGHLIGHT
    COLORREF shadowEdge;           // COLOR_BTNSHADOW
    COLORREF headerText;           // COLOR_WINDOWTEXT
    COLORREF pressedHeader;
    COLORREF highlight;            // COLOR_HIGHLIGHT
    COLORREF highlightText;        // COLOR_HIGHLIGHTTEXT
    COLORREF text;                 // COLOR_WINDOWTEXT
    COLORREF selectionOuter;
    COLORREF selectionInner;
    COLORREF selectionTop;
    COLORREF selectionBottom;
    COLORREF idleSelectionTop;
    COLORREF idleSelectionBottom;
    COLORREF idleSelectionOuter;
    COLORREF idleSelectionInner;
    COLORREF focusCellTop;
    COLORREF focusCellBottom;
    COLORREF progressTop;
    COLORREF progressBottom;
    COLORREF classicFocus;
    COLORREF linkText;
    COLORREF alternateRow;
};
static_assert(sizeof(CListPalette) == 24 * sizeof(COLORREF), "24 colours");

// How DrawItemCells shows a LISTFMT_HYPERLINK cell that is not read-only.
enum ListLinkLook {
    LISTLINK_HOT,       // link font and link colour while the mouse is over that very cell
    LISTLINK_PLAIN,     // always plain text
    LISTLINK_COLOURED,  // link colour always, link font while the mouse is over the cell
};

// Helpers of the template that do not depend on the list type (listimpl.cpp).
namespace listimpl {

// The flags with conflicting bits removed.
int ValidateFlags(int nFlags);
// The 14-digit date text "%04d%02d%02d%02d%02d%02d".
CString FormatDateText(const SYSTEMTIME& st);
// Reads the date text field by field (each the value of its leading digits, 0 where the text
// has none or is too short); milliseconds and day of the week are 0. No range check.
void ParseDateText(LPCWSTR pszText, SYSTEMTIME& st);
// The date in the user's short date format; empty for year 0 or when it cannot be formatted.
CString FormatDate(const SYSTEMTIME& st);
// The time in the user's time format; empty when it cannot be formatted.
CString FormatTime(const SYSTEMTIME& st);
// Two nested rounded outlines (5 x 5 corners outer, 2 x 2 inner) around crInside.
void DrawRoundRect(HDC hDC, const RECT& rect, COLORREF crOuter, COLORREF crInner, COLORREF crInside);
// A vertical two-colour gradient.
void DrawGradient(HDC hDC, const RECT& rect, COLORREF crTop, COLORREF crBottom);
// Fills the rectangle with an opaque output of the empty text.
void FillSolid(HDC hDC, const RECT& rect, COLORREF crColor);
// The image drawn transparently into rcCut (the image's place cut at the cell's edges).
void DrawImage(HIMAGELIST hImages, int nImage, HDC hDC, const RECT& rcCut);
// The size of one image of the list; 0 x 0 without a list.
SIZE GetImageSize(HIMAGELIST hImages);
// Whether the text begins with the prefix, letters compared without regard to case.
BOOL StartsWithNoCase(const CString& strText, const CString& strPrefix);

// A picture kept between paints with what it was drawn from: a memory DC that holds its bitmap, and
// a key of numbers and texts that the owner compares before each use. Made again when the key or
// the size changes.
class CPaintCache {
public:
    CPaintCache() = default;
    ~CPaintCache() { Reset(); }
    CPaintCache(const CPaintCache&) = delete;
    CPaintCache& operator=(const CPaintCache&) = delete;

    // Whether the picture is there and was drawn from this key.
    BOOL Matches(const CString& strKey) const { return m_hDC != NULL && strKey == m_strKey; }
    // The DC to draw the picture for strKey into: cx by cy, compatible with hDC, its origin the
    // picture's top left; NULL when it cannot be made (the cache is then empty).
    HDC Prepare(HDC hDC, int cx, int cy, const CString& strKey);
    // Copies the picture to (x, y) of hDC; FALSE when there is none.
    BOOL Blit(HDC hDC, int x, int y) const;
    void Reset();

private:
    HDC m_hDC = NULL;
    HBITMAP m_hBitmap = NULL;
    HGDIOBJ m_hOldBitmap = NULL;
    int m_cx = 0;
    int m_cy = 0;
    CString m_strKey;
};

}  // namespace listimpl

template <class T>
class ATL_NO_VTABLE CListImpl : public ATL::CWindowImpl<T, ATL::CWindow, ATL::CControlWinTraits>,
                                public WTL::CDoubleBufferImpl<CListImpl<T>> {
public:
    DECLARE_WND_CLASS_EX(NULL, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, COLOR_WINDOW)

    // Window timers of the list.
    enum {
        TIMER_RESIZE_COLUMN = 1001,  // divider-drag edge scroll
        TIMER_EDIT_ITEM = 1002,      // delayed in-place edit
        TIMER_GROUP_SCROLL = 1003,   // rubber-band auto-scroll
        TIMER_ANIMATE_SCROLL = 1004, // scroll-animation frame
    };
    static constexpr UINT kAnimationFrameMs = 20;

    CListImpl() = default;
    ~CListImpl() override = default;
    CListImpl(const CListImpl&) = delete;
    CListImpl& operator=(const CListImpl&) = delete;

    // -----------------------------------------------------------------------------------------
    // Creation and settings

    // For list types whose window class has a name: registers the class with the default window
    // procedure, so that a dialog template can hold a control of that class, which the owner then
    // takes over with SubclassWindow. Such a list is never made with Create. 0 on failure.
    ATOM RegisterClass()
    {
        ATL::CWndClassInfo& info = T::GetWndClassInfo();
        if (info.m_wc.lpszClassName == NULL)
            return 0;
        const HINSTANCE hInstance = ATL::_AtlBaseModule.GetModuleInstance();
        WNDCLASSEX wc = {};
        wc.cbSize = sizeof(wc);
        if (ATOM atom = static_cast<ATOM>(::GetClassInfoEx(hInstance, info.m_wc.lpszClassName, &wc)))
            return atom;
        wc = info.m_wc;
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = this->m_pfnSuperWindowProc;
        wc.hInstance = hInstance;
        wc.hCursor = ::LoadCursor(NULL, IDC_ARROW);
        return ::RegisterClassEx(&wc);
    }

    // Takes over an existing window (a dialog's control) and runs T's Initialise.
    BOOL SubclassWindow(HWND hWnd)
    {
        if (!ATL::CWindowImplBaseT<ATL::CWindow, ATL::CControlWinTraits>::SubclassWindow(hWnd))
            return FALSE;
        return static_cast<T*>(this)->Initialise();
    }

    // The template's set-up, run once per window: state images, cursors, T's LoadSettings,
    // styles, drop target, tool tip. FALSE when one of them cannot be had (window creation then
    // fails).
    BOOL Initialise()
    {
        T* pT = static_cast<T*>(this);
        if (!m_ilStateImages.CreateFromImage(IDB_LIST_STATEIMAGES, kStateImageSize, 0, RGB(255, 0, 255),
                                             IMAGE_BITMAP, LR_CREATEDIBSECTION))
            return FALSE;
        // System cursors are shared: they are used, never destroyed.
        m_hDividerCursor = ::LoadCursor(NULL, IDC_SIZEWE);
        m_hHyperLinkCursor = ::LoadCursor(NULL, IDC_HAND);
        if (m_hDividerCursor == NULL || m_hHyperLinkCursor == NULL)
            return FALSE;
        if (!pT->LoadSettings())
            return FALSE;
        this->ModifyStyle(WS_BORDER, WS_CLIPCHILDREN);
        this->ModifyStyleEx(WS_EX_CLIENTEDGE, WS_EX_STATICEDGE, SWP_FRAMECHANGED);
        if (m_DragDrop.Register(this, TRUE)) {
            m_DragDrop.AddTargetFormat(static_cast<CLIPFORMAT>(m_nHeaderClipboardFormat));
            m_DragDrop.AddSourceFormat(static_cast<CLIPFORMAT>(m_nHeaderClipboardFormat));
        }
        if (m_wndToolTip.Create(this->m_hWnd) == NULL)
            return FALSE;
        m_wndToolTip.SetMaxTipWidth(32767);
        return TRUE;
    }

    // The template's settings: palette, header clipboard format, wheel lines, list and link fonts,
    // row height, themes. FALSE when a font cannot be made or the header font cannot be measured.
    BOOL LoadSettings()
    {
        T* pT = static_cast<T*>(this);
        m_palette.background = ::GetSysColor(COLOR_WINDOW);
        m_palette.face = ::GetSysColor(COLOR_BTNFACE);
        m_palette.lightEdge = ::GetSysColor(COLOR_BTNHIGHLIGHT);
        m_palette.shadowEdge = ::GetSysColor(COLOR_BTNSHADOW);
        m_palette.headerText = ::GetSysColor(COLOR_WINDOWTEXT);
        m_palette.pressedHeader = RGB(130, 140, 180);
        m_palette.highlight = ::GetSysColor(COLOR_HIGHLIGHT);
        m_palette.highlightText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
        m_palette.text = ::GetSysColor(COLOR_WINDOWTEXT);
        m_palette.selectionOuter = RGB(170, 200, 245);
        m_palette.selectionInner = RGB(230, 250, 250);
        m_palette.selectionTop = RGB(210, 240, 250);
        m_palette.selectionBottom = RGB(185, 215, 250);
        m_palette.idleSelectionTop = RGB(250, 250, 250);
        m_palette.idleSelectionBottom = RGB(235, 235, 235);
        m_palette.idleSelectionOuter = RGB(220, 220, 220);
        m_palette.idleSelectionInner = RGB(245, 245, 245);
        m_palette.focusCellTop = RGB(235, 245, 245);
        m_palette.focusCellBottom = RGB(225, 235, 245);
        m_palette.progressTop = RGB(170, 240, 170);
        m_palette.progressBottom = RGB(45, 210, 50);
        m_palette.classicFocus = RGB(180, 190, 210);
        m_palette.linkText = RGB(0, 0, 200);
        m_palette.alternateRow = RGB(225, 240, 248);

        m_nHeaderClipboardFormat = ::RegisterClipboardFormatW(L"HEADERCLIPBOARDFORMAT");
        ::SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &m_nMouseWheelScroll, 0);

        // The metrics as every system since XP knows them (without the padded border width).
        NONCLIENTMETRICSW ncm = {};
        ncm.cbSize = kNonClientMetricsSize;
        ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, kNonClientMetricsSize, &ncm, 0);
        m_fntListFont.DeleteObject();
        if (m_fntListFont.CreateFontIndirect(&ncm.lfMessageFont) == NULL)
            return FALSE;
        ncm.lfMessageFont.lfUnderline = TRUE;
        m_fntUnderlineFont.DeleteObject();
        if (m_fntUnderlineFont.CreateFontIndirect(&ncm.lfMessageFont) == NULL)
            return FALSE;

        SIZE sizeText = {};
        {
            WTL::CClientDC dc(this->m_hWnd);
            const HFONT hOldFont = dc.SelectFont(pT->GetHeaderFont());
            const BOOL bMeasured = dc.GetTextExtent(L"Height", 6, &sizeText);
            dc.SelectFont(hOldFont);
            if (!bMeasured)
                return FALSE;
        }
        if (sizeText.cy + 6 != m_nItemHeight) {
            m_nItemHeight = sizeText.cy + 6;
            m_nHeaderHeight = m_nItemHeight;
            if (!m_wndDropArrows.Create(this->m_hWnd, m_nHeaderHeight, TRUE))
                return FALSE;
        }

        m_thmHeader.OpenThemeData(this->m_hWnd, L"HEADER");
        m_thmProgress.OpenThemeData(this->m_hWnd, L"PROGRESS");
        if (m_wndTitleTip.IsWindow())
            m_wndTitleTip.DestroyWindow();
        return m_wndTitleTip.Create(this->m_hWnd, m_bShowThemed);
    }

    // After a change of the system's settings, colours, fonts or theme: the list type's settings
    // again (so a list type keeps its own colours and fonts), then the scroll bars and a repaint.
    void ReloadSettings()
    {
        static_cast<T*>(this)->LoadSettings();
        // Fonts made again may come back with the handles of the old ones.
        m_headerPicture.Reset();
        ResetScrollBars(SB_BOTH, -1, TRUE);
        this->Invalidate();
    }

    void ShowHeader(BOOL bShowHeader = TRUE)
    {
        m_bShowHeader = bShowHeader;
        ResetScrollBars(SB_BOTH, -1, TRUE);
        this->Invalidate();
    }

    void EnableSort(BOOL bSortEnabled = TRUE)
    {
        m_bSortEnabled = bSortEnabled;
        this->Invalidate();
    }

    // Takes effect at the next paint.
    void ShowAlternateRows(BOOL bAlternateRows = TRUE) { m_bShowAlternateRows = bAlternateRows; }

    // nBar: SB_HORZ (0), SB_VERT (1) or SB_BOTH (3); any other value changes neither.
    void ShowScrollBar(int nBar, BOOL bShow = TRUE)
    {
        if (nBar == SB_HORZ || nBar == SB_BOTH)
            m_bShowHorizScroll = bShow;
        if (nBar == SB_VERT || nBar == SB_BOTH)
            m_bShowVertScroll = bShow;
        ResetScrollBars(SB_BOTH, -1, TRUE);
        this->Invalidate();
    }

    const CListPalette& GetPalette() const { return m_palette; }
    int GetItemHeight() const { return m_nItemHeight; }
    int GetHeaderHeight() const { return m_nHeaderHeight; }
    HFONT GetListFont() const { return m_fntListFont; }
    HIMAGELIST GetStateImages() const { return m_ilStateImages; }

    // The themed look: the option is on and the header theme is open. A list type (or a test)
    // may answer for it.
    BOOL IsThemedLook() const { return m_bShowThemed && !m_thmHeader.IsThemeNull(); }

    // -----------------------------------------------------------------------------------------
    // Columns (positions in display order)

    void AddColumn(LPCWSTR pszText, int nWidth, int nImage, BOOL bFixed, int nFormat, int nFlags)
    {
        CListColumnInfo column;
        column.strText = pszText;
        column.nWidth = nWidth;
        column.nImage = nImage;
        column.bFixed = bFixed;
        column.nFormat = nFormat;
        column.nFlags = nFlags;
        AddColumnRecord(column);
    }

    // Adds the record (changed in place: an image-only column gets the width of one state image
    // plus 5 and is centred, the flags are validated, the index is the column count).
    void AddColumnRecord(CListColumnInfo& column)
    {
        if (column.strText.IsEmpty() && column.nImage != -1) {
            const SIZE size = listimpl::GetImageSize(m_ilStateImages);
            column.nWidth = (size.cx > 0 ? size.cx : kStateImageSize) + 5;
            column.nFlags |= LISTFLG_CENTRE;
        }
        column.nFlags = ValidateFlags(column.nFlags);
        column.nIndex = GetColumnCount();
        m_aColumns.Add(column);
        ResetScrollBars(SB_BOTH, -1, TRUE);
        this->Invalidate();
    }

    int GetColumnCount() const { return m_aColumns.GetSize(); }

    BOOL GetColumn(int nColumn, CListColumnInfo& column) const
    {
        if (!IsColumnPosition(nColumn))
            return FALSE;
        column = m_aColumns[nColumn];
        return TRUE;
    }

    // The stable index of the column at the position; 0 when out of range.
    int GetColumnIndex(int nColumn) const { return IsColumnPosition(nColumn) ? m_aColumns[nColumn].nIndex : 0; }

    // The position of the column with the stable index; -1 when none.
    int IndexToOrder(int nIndex) const
    {
        for (int nColumn = 0; nColumn < GetColumnCount(); ++nColumn) {
            if (m_aColumns[nColumn].nIndex == nIndex)
                return nColumn;
        }
        return -1;
    }

    int GetColumnWidth(int nColumn) const { return IsColumnPosition(nColumn) ? m_aColumns[nColumn].nWidth : 0; }
    int GetColumnFormat(int nColumn) const { return IsColumnPosition(nColumn) ? m_aColumns[nColumn].nFormat : 0; }
    int GetColumnFlags(int nColumn) const { return IsColumnPosition(nColumn) ? m_aColumns[nColumn].nFlags : 0; }

    // TRUE only for an existing column with at least one choice.
    BOOL GetColumnComboList(int nColumn, CSimpleArrayEx<CString>& aComboList) const
    {
        if (!IsColumnPosition(nColumn))
            return FALSE;
        aComboList = m_aColumns[nColumn].aComboList;
        return !aComboList.IsEmpty();
    }

    // A fixed column keeps its width (TRUE all the same); FALSE for a position out of range.
    BOOL SetColumnWidth(int nColumn, int nWidth)
    {
        if (!IsColumnPosition(nColumn))
            return FALSE;
        if (!m_aColumns[nColumn].bFixed) {
            m_aColumns[nColumn].nWidth = nWidth;
            ResetScrollBars(SB_BOTH, -1, TRUE);
            this->Invalidate();
        }
        return TRUE;
    }

    static int ValidateFlags(int nFlags) { return listimpl::ValidateFlags(nFlags); }

    // -----------------------------------------------------------------------------------------
    // Rows held by the list type: it tells the template when it removed or inserted some.

    // The item leaves the selection; the selected items after it, the anchor, the focus item and
    // the hot item move up one place with their rows (an anchor, focus or hot item on the removed
    // row is forgotten), so that the selection keeps marking the same rows.
    void DeleteItem(int nItem)
    {
        FollowRemovedRow(nItem);
        RefreshList();
    }
    // The selection steps of DeleteItem and DeleteAllItems alone, for a list type that refreshes
    // the list itself later; FollowInsertedRow is their counterpart for a row inserted at nItem:
    // the selected items from nItem on, the anchor, the focus item and the hot item move down one
    // place with their rows.
    void FollowRemovedRow(int nItem)
    {
        std::set<int> setSelected;
        for (int nSelected : m_setSelectedItems) {
            if (nSelected != nItem)
                setSelected.insert(nSelected > nItem ? nSelected - 1 : nSelected);
        }
        m_setSelectedItems.swap(setSelected);
        for (int* pIndex : {&m_nFirstSelected, &m_nFocusItem, &m_nHotItem}) {
            if (*pIndex == nItem)
                *pIndex = -1;
            else if (*pIndex > nItem)
                --*pIndex;
        }
        if (m_nHotItem == -1)
            m_nHotSubItem = -1;
    }
    void FollowInsertedRow(int nItem)
    {
        std::set<int> setSelected;
        for (int nSelected : m_setSelectedItems)
            setSelected.insert(nSelected >= nItem ? nSelected + 1 : nSelected);
        m_setSelectedItems.swap(setSelected);
        for (int* pIndex : {&m_nFirstSelected, &m_nFocusItem, &m_nHotItem}) {
            if (*pIndex >= nItem)
                ++*pIndex;
        }
    }

    void DeleteAllItems()
    {
        ForgetAllRows();
        RefreshList();
    }
    void ForgetAllRows()
    {
        m_setSelectedItems.clear();
        m_nFirstSelected = m_nFocusItem = m_nFocusSubItem = -1;
        m_nHotItem = m_nHotSubItem = -1;
    }

    // Sends the notification to the parent (WM_NOTIFY, synchronously) with the column's stable
    // index (0 for a position outside the columns); the parent's answer.
    LRESULT NotifyParent(int nItem, int nColumn, UINT nNotifyCode)
    {
        NMLISTIMPL listNotify = {};
        listNotify.hdr.hwndFrom = this->m_hWnd;
        listNotify.hdr.idFrom = static_cast<UINT_PTR>(this->GetDlgCtrlID());
        listNotify.hdr.code = nNotifyCode;
        listNotify.iItem = nItem;
        listNotify.iColumn = GetColumnIndex(nColumn);
        return ::SendMessage(::GetParent(this->m_hWnd), WM_NOTIFY, listNotify.hdr.idFrom,
                             reinterpret_cast<LPARAM>(&listNotify));
    }

    // -----------------------------------------------------------------------------------------
    // Selection

    BOOL IsSelected(int nItem) const { return m_setSelectedItems.count(nItem) != 0; }

    // Fills the array (emptied first) with the selected items in ascending order; TRUE when there
    // is at least one.
    BOOL GetSelectedItems(CSimpleArray<int>& aSelectedItems) const
    {
        aSelectedItems.RemoveAll();
        for (int nItem : m_setSelectedItems)
            aSelectedItems.Add(nItem);
        return aSelectedItems.GetSize() > 0;
    }

    // The focus item when it is selected, else the first selected item; the focus column in
    // cell-focus mode. FALSE (and -1) on an empty selection.
    BOOL GetFocusItem(int& nItem, int& nColumn) const
    {
        if (m_nFocusItem != -1 && IsSelected(m_nFocusItem))
            nItem = m_nFocusItem;
        else
            nItem = m_setSelectedItems.empty() ? -1 : *m_setSelectedItems.begin();
        nColumn = (m_bFocusSubItem && nItem != -1) ? m_nFocusSubItem : -1;
        return nItem != -1;
    }

    // Selects the item by the rules of a click with the key flags (MK_SHIFT extends a range from
    // the anchor, MK_CONTROL toggles; neither selects the item alone) and makes it the focus item;
    // LISTN_SELECTED when items were added. FALSE for an item out of range.
    BOOL SelectItem(int nItem, int nColumn, UINT nFlags)
    {
        T* pT = static_cast<T*>(this);
        if (nItem < 0 || nItem >= pT->GetItemCount())
            return FALSE;
        const bool bRange = (nFlags & MK_SHIFT) != 0 && !m_bSingleSelect;
        const bool bPlain = !bRange && (nFlags & MK_CONTROL) == 0;
        bool bAdd = true;
        if (bPlain || bRange) {
            if (m_setSelectedItems.size() == 1 && *m_setSelectedItems.begin() == nItem) {
                m_nFirstSelected = m_nFocusItem = nItem;
                m_nFocusSubItem = nColumn;
                bAdd = false;
            } else {
                m_setSelectedItems.clear();
            }
        } else {
            if (m_bSingleSelect)
                m_setSelectedItems.clear();
            if (IsSelected(nItem)) {
                m_setSelectedItems.erase(nItem);
                m_nFirstSelected = m_nFocusItem = nItem;
                m_nFocusSubItem = m_setSelectedItems.size() > 1 ? -1 : nColumn;
                bAdd = false;
            }
        }
        if (bAdd) {
            if (bRange) {
                if (m_nFirstSelected == -1)
                    m_nFirstSelected = nItem;
                for (int i = std::min(m_nFirstSelected, nItem); i <= std::max(m_nFirstSelected, nItem); ++i)
                    m_setSelectedItems.insert(i);
            } else {
                m_nFirstSelected = nItem;
                m_setSelectedItems.insert(nItem);
            }
            m_nFocusItem = nItem;
            m_nFocusSubItem = m_setSelectedItems.size() > 1 ? -1 : nColumn;
            NotifyParent(m_nFocusItem, m_nFocusSubItem, LISTN_SELECTED);
        }
        // The focus cell's editor: at once for a row wholly on the page, else a moment later (the
        // row is scrolled into view first).
        if (!IsItemVisible(nItem, m_setSelectedItems.size() > 1 ? -1 : nColumn, FALSE))
            this->SetTimer(TIMER_EDIT_ITEM, kEditDelayMs);
        else if (m_nFocusItem != -1 && m_nFocusSubItem != -1)
            pT->EditItem(m_nFocusItem, m_nFocusSubItem);
        this->Invalidate();
        return TRUE;
    }

    // Empties the selection and forgets the anchor and the focus cell.
    void ResetSelected()
    {
        m_setSelectedItems.clear();
        m_nFirstSelected = m_nFocusItem = m_nFocusSubItem = -1;
        this->Invalidate();
    }

    // Moves the focus cell (the selection stays) and scrolls it into view.
    BOOL SetFocusItem(int nItem, int nColumn = -1)
    {
        m_nFocusItem = nItem;
        m_nFocusSubItem = nColumn;
        return EnsureItemVisible(nItem, nColumn);
    }

    int GetAnchorItem() const { return m_nFirstSelected; }

    // The rubber band follows the mouse (client point) from the press; the rows it covers become
    // the selection, and the list scrolls a line when the mouse is outside the rows.
    void DragGroupSelect(int x, int y)
    {
        HideTitleTip(TRUE);
        const CPoint ptContent(x + GetHScrollPos(), y + GetVScrollPos());
        m_rcGroupSelect.SetRect(std::min(ptContent.x, m_ptSelectPoint.x), std::min(ptContent.y, m_ptSelectPoint.y),
                                std::max(ptContent.x, m_ptSelectPoint.x), std::max(ptContent.y, m_ptSelectPoint.y));
        if (m_rcGroupSelect.IsRectEmpty())
            return;
        UpdateGroupSelect(x, y);
        this->SetTimer(TIMER_GROUP_SCROLL, kGroupScrollMs);
        const DWORD dwNow = static_cast<T*>(this)->GetCurrentTick();
        if (dwNow - m_dwScrollTick > kGroupScrollMinMs && AutoScroll(x, y))
            m_dwScrollTick = dwNow;
        this->Invalidate();
        this->UpdateWindow();
    }

    // The selection becomes the rows the band covers. The band is in content coordinates, so
    // rows are found from the content y (whatever the scroll position), not from the top row.
    void UpdateGroupSelect(int /*x*/, int /*y*/)
    {
        m_setSelectedItems.clear();
        if (m_rcGroupSelect.left < GetTotalWidth(FALSE) && m_nItemHeight > 0) {
            const int nOffset = GetHeaderOffset();
            const int nCount = static_cast<T*>(this)->GetItemCount();
            const int nFirst = std::max(0, FloorDiv(m_rcGroupSelect.top - nOffset, m_nItemHeight));
            const int nLast = std::min(nCount - 1, FloorDiv(m_rcGroupSelect.bottom - nOffset, m_nItemHeight));
            for (int nItem = nFirst; nItem <= nLast; ++nItem) {
                if (m_setSelectedItems.empty())
                    m_nFirstSelected = nItem;
                m_setSelectedItems.insert(nItem);
                m_nFocusItem = nItem;
                m_nFocusSubItem = -1;
            }
        }
        if (m_setSelectedItems.empty())
            m_nFirstSelected = -1;
    }

    // One line towards a client point outside the rows, the band stretched to one pixel past the
    // rows in view; TRUE when the list scrolled.
    BOOL AutoScroll(int x, int y)
    {
        CRect rcArea;
        this->GetClientRect(rcArea);
        rcArea.top = GetHeaderOffset();
        const int nHScroll = GetHScrollPos();
        const int nVScroll = GetVScrollPos();
        BOOL bMoved = FALSE;
        if (y < rcArea.top) {
            this->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
            const int nPos = GetVScrollPos();
            if (nPos != nVScroll) {
                m_rcGroupSelect.top = rcArea.top + nPos - 1;
                m_rcGroupSelect.bottom = std::max<int>(m_ptSelectPoint.y, y + nPos - 1);
                bMoved = TRUE;
            }
        }
        if (y > rcArea.bottom) {
            this->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
            const int nPos = GetVScrollPos();
            if (nPos != nVScroll) {
                m_rcGroupSelect.top = std::min<int>(m_ptSelectPoint.y, y + nPos + 1);
                m_rcGroupSelect.bottom = rcArea.bottom + nPos + 1;
                bMoved = TRUE;
            }
        }
        if (x < rcArea.left) {
            this->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINELEFT, 0), 0);
            const int nPos = GetHScrollPos();
            if (nPos != nHScroll) {
                m_rcGroupSelect.left = rcArea.left + nPos - 1;
                m_rcGroupSelect.right = std::max<int>(m_ptSelectPoint.x, x + nPos - 1);
                bMoved = TRUE;
            }
        }
        if (x > rcArea.right) {
            this->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
            const int nPos = GetHScrollPos();
            if (nPos != nHScroll) {
                m_rcGroupSelect.left = std::min<int>(m_ptSelectPoint.x, x + nPos + 1);
                m_rcGroupSelect.right = rcArea.right + nPos + 1;
                bMoved = TRUE;
            }
        }
        return bMoved;
    }

    // -----------------------------------------------------------------------------------------
    // Geometry (client coordinates; rows of the item height below the header strip)

    // The sum of the column widths minus 1 (-1 without columns); recomputed when asked.
    int GetTotalWidth(BOOL bRecalculate = FALSE)
    {
        if (bRecalculate) {
            m_nTotalWidth = 0;
            for (int nColumn = 0; nColumn < GetColumnCount(); ++nColumn)
                m_nTotalWidth += m_aColumns[nColumn].nWidth;
        }
        return m_nTotalWidth - 1;
    }

    int GetTotalHeight()
    {
        const int nHeight = GetHeaderOffset() + static_cast<T*>(this)->GetItemCount() * m_nItemHeight;
        return nHeight < 2 ? 1 : nHeight;
    }

    int GetTopIndex() const { return m_nItemHeight > 0 ? GetVScrollPos() / m_nItemHeight : 0; }

    // Rows on a page, a partly visible last one counted with bPartial; at least 1.
    int GetCountPerPage(BOOL bPartial = TRUE) const
    {
        CRect rcClient;
        this->GetClientRect(rcClient);
        const int nArea = rcClient.Height() - GetHeaderOffset();
        if (m_nItemHeight <= 0)
            return 1;
        int nCount = nArea / m_nItemHeight;
        if (bPartial && nArea % m_nItemHeight > 0)
            ++nCount;
        return nCount < 2 ? 1 : nCount;
    }

    // The header cell of the column (not clipped to the client area).
    BOOL GetColumnRect(int nColumn, CRect& rcColumn) const
    {
        if (!IsColumnPosition(nColumn))
            return FALSE;
        this->GetClientRect(rcColumn);
        rcColumn.bottom = m_nHeaderHeight;
        for (int i = 0; i < nColumn; ++i)
            rcColumn.left += m_aColumns[i].nWidth;
        rcColumn.right = rcColumn.left + m_aColumns[nColumn].nWidth;
        rcColumn.OffsetRect(-GetHScrollPos(), 0);
        return TRUE;
    }

    // The cell (or with nColumn -1 the row) of an item on the current page.
    BOOL GetItemRect(int nItem, int nColumn, CRect& rcItem)
    {
        const int nTopItem = GetTopIndex();
        if (nItem < nTopItem || nItem >= static_cast<T*>(this)->GetItemCount() ||
            nItem >= nTopItem + GetCountPerPage(TRUE))
            return FALSE;
        CRect rcClient;
        this->GetClientRect(rcClient);
        rcItem = rcClient;
        rcItem.top = GetHeaderOffset() + nItem * m_nItemHeight - GetVScrollPos();
        rcItem.bottom = rcItem.top + m_nItemHeight;
        rcItem.right = std::min<int>(rcClient.right, GetTotalWidth(FALSE));
        if (nColumn == -1)
            return TRUE;
        CRect rcColumn;
        if (!GetColumnRect(nColumn, rcColumn))
            return FALSE;
        rcItem.left = rcColumn.left;
        rcItem.right = rcColumn.right;
        return TRUE;
    }

    BOOL GetRowRect(int nItem, CRect& rcRow) { return GetItemRect(nItem, -1, rcRow); }

    BOOL IsItemVisible(int nItem, int nColumn = -1, BOOL bPartial = TRUE)
    {
        const int nTopItem = GetTopIndex();
        if (nItem < nTopItem || nItem >= static_cast<T*>(this)->GetItemCount())
            return FALSE;
        if (nItem >= nTopItem + GetCountPerPage(bPartial))
            return FALSE;
        if (!m_bFocusSubItem || nColumn == -1)
            return TRUE;
        CRect rcColumn, rcClient;
        if (!GetColumnRect(nColumn, rcColumn))
            return FALSE;
        this->GetClientRect(rcClient);
        return rcColumn.left >= rcClient.left && rcColumn.right <= rcClient.right;
    }

    // Scrolls so that the row (in cell-focus mode also the column) is in view, without animation.
    BOOL EnsureItemVisible(int nItem, int nColumn = -1)
    {
        if (IsItemVisible(nItem, nColumn, FALSE))
            return TRUE;
        HideTitleTip(TRUE);
        CRect rcArea;
        this->GetClientRect(rcArea);
        rcArea.top = GetHeaderOffset();
        const int nRowTop = GetHeaderOffset() - GetVScrollPos() + nItem * m_nItemHeight;
        const int nRowBottom = nRowTop + m_nItemHeight;
        if (nRowTop < rcArea.top || nRowBottom > rcArea.bottom) {
            const int nFirst = (nRowTop < rcArea.top || m_nItemHeight > rcArea.Height())
                                   ? nItem
                                   : nItem - (GetCountPerPage(FALSE) - 1);
            this->SetScrollPos(SB_VERT, nFirst * m_nItemHeight, TRUE);
        }
        if (m_bFocusSubItem && nColumn != -1) {
            CRect rcColumn;
            if (!GetColumnRect(nColumn, rcColumn))
                return FALSE;
            int nOffset = 0;
            if (rcColumn.Width() > rcArea.Width() || rcColumn.left < 0)
                nOffset = rcColumn.left;
            else if (rcColumn.right - rcArea.right > 0)
                nOffset = rcColumn.right - rcArea.right;
            if (nOffset != 0)
                this->SetScrollPos(SB_HORZ, GetHScrollPos() + nOffset, TRUE);
        }
        return this->Invalidate();
    }

    // Hit test flags of HitTestHeader.
    enum {
        HITHEADER_DIVIDER = 0x1,       // on the divider at the right edge of the returned column
        HITHEADER_DIVIDER_LEFT = 0x2,  // left part (or a divider of one of the last two columns)
        HITHEADER_DIVIDER_RIGHT = 0x4, // right part: the last of the zero-width columns that follow
    };

    BOOL HitTestHeader(int x, int y, int& nColumn, UINT& nFlags)
    {
        nFlags = 0;
        CRect rcClient;
        if (!m_bShowHeader || !this->GetClientRect(rcClient) || y < rcClient.top || y > m_nHeaderHeight)
            return FALSE;
        const int nScroll = GetHScrollPos();
        const int nCount = GetColumnCount();
        int nEdge = 0;
        for (int nPos = 0; nPos < nCount; ++nPos) {
            nColumn = nPos;
            const int nWidth = m_aColumns[nPos].nWidth;
            nEdge += nWidth;
            const int nRight = nEdge - nScroll;
            if (x >= nRight - 5 && x <= nRight + 4) {
                nFlags = HITHEADER_DIVIDER;
                if (x < nRight || nPos + 1 >= nCount - 1) {
                    nFlags |= HITHEADER_DIVIDER_LEFT;
                    return TRUE;
                }
                for (int nNext = nPos + 1; nNext < nCount && m_aColumns[nNext].nWidth <= 0; ++nNext)
                    nColumn = nNext;
                nFlags |= HITHEADER_DIVIDER_RIGHT;
                return TRUE;
            }
            if (x > nRight - nWidth && x < nRight)
                return TRUE;
        }
        return FALSE;
    }

    // The item and column under a point of the rows; the first pixel of every column belongs to
    // no column.
    BOOL HitTestItem(int x, int y, int& nItem, int& nColumn)
    {
        const int nOffset = GetHeaderOffset();
        if (y < nOffset || m_nItemHeight <= 0)
            return FALSE;
        nItem = (y - nOffset + GetVScrollPos()) / m_nItemHeight;
        if (nItem < 0 || nItem >= static_cast<T*>(this)->GetItemCount())
            return FALSE;
        const int nScroll = GetHScrollPos();
        const int nCount = GetColumnCount();
        int nLeft = 0;
        for (nColumn = 0; nColumn < nCount; ++nColumn) {
            const int nRight = nLeft + m_aColumns[nColumn].nWidth;
            if (x > nLeft - nScroll && x < nRight - nScroll)
                return TRUE;
            nLeft = nRight;
        }
        return FALSE;
    }

    BOOL InvalidateItem(int nItem, int nColumn = -1)
    {
        CRect rcItem;
        return GetItemRect(nItem, nColumn, rcItem) && this->InvalidateRect(rcItem);
    }

    BOOL InvalidateHeader()
    {
        if (!m_bShowHeader)
            return TRUE;
        CRect rcHeader;
        if (!this->GetClientRect(rcHeader))
            return FALSE;
        rcHeader.bottom = m_nHeaderHeight;
        return this->InvalidateRect(rcHeader);
    }

    // The owner calls it after its rows changed.
    void RefreshList()
    {
        ResetScrollBars(SB_BOTH, -1, TRUE);
        this->Invalidate();
    }

    // -----------------------------------------------------------------------------------------
    // Scrolling (the window's own bars; positions in pixels of content)

    // nBar: SB_HORZ, SB_VERT or SB_BOTH; nPosition -1 keeps each bar's position.
    void ResetScrollBars(int nBar = SB_BOTH, int nPosition = -1, BOOL bRecalculate = TRUE)
    {
        T* pT = static_cast<T*>(this);
        CRect rcClient;
        this->GetClientRect(rcClient);
        SCROLLINFO si = {};
        si.cbSize = sizeof(si);
        si.fMask = SIF_RANGE | SIF_PAGE;
        if (nPosition >= 0) {
            si.fMask |= SIF_POS;
            si.nPos = nPosition;
        }
        if ((nBar == SB_VERT || nBar == SB_BOTH) && m_bShowVertScroll) {
            const int nOffset = GetHeaderOffset();
            si.nMax = nOffset + pT->GetItemCount() * m_nItemHeight;
            si.nPage = static_cast<UINT>(std::max(0, rcClient.Height() - nOffset));
            if (si.nMax <= static_cast<int>(si.nPage) + nOffset)
                si.nMax = 0;
            if (si.nPos > si.nMax)
                si.nPos = si.nMax;
            this->SetScrollInfo(SB_VERT, &si, TRUE);
            m_bVertScrollVisible = si.nMax > 0;
        }
        if ((nBar == SB_HORZ || nBar == SB_BOTH) && m_bShowHorizScroll) {
            si.nMax = GetTotalWidth(bRecalculate);
            si.nPage = static_cast<UINT>(std::max(0, rcClient.Width()));
            if (static_cast<int>(si.nPage) >= si.nMax)
                si.nMax = 0;
            this->SetScrollInfo(SB_HORZ, &si, TRUE);
            m_bHorizScrollVisible = si.nMax > static_cast<int>(si.nPage);
        }
    }

    // A slide from one vertical position to another: the rows are drawn once into a picture one
    // page plus the distance tall, and timer 1004 shows a moving part of it every 20 ms.
    BOOL StartScrollAnimation(int nFrom, int nTo)
    {
        T* pT = static_cast<T*>(this);
        if (nFrom == nTo)
            return FALSE;
        const int nDistance = std::abs(nTo - nFrom);
        m_nAnimatePos = nDistance;
        m_nAnimateSteps = m_nItemHeight > 0 ? nDistance / m_nItemHeight : kMinAnimateSteps;
        m_nAnimateSteps = std::min(std::max(m_nAnimateSteps, kMinAnimateSteps), kMaxAnimateSteps);
        m_nAnimateStep = static_cast<int>(static_cast<double>(nDistance - m_nAnimateSteps) / m_nAnimateSteps + 0.5);
        if (m_nAnimateStep == 0)
            m_nAnimateStep = 1;
        m_bAnimateDown = nFrom < nTo;

        CRect rcClient;
        this->GetClientRect(rcClient);
        const int nTop = std::min(nFrom, nTo);
        const int nHeight = GetCountPerPage(TRUE) * m_nItemHeight + nDistance;
        {
            WTL::CClientDC dcWindow(this->m_hWnd);
            WTL::CDC dcPicture;
            m_bmpAnimation.DeleteObject();
            if (dcPicture.CreateCompatibleDC(dcWindow) != NULL &&
                m_bmpAnimation.CreateCompatibleBitmap(dcWindow, rcClient.Width(), nHeight) != NULL) {
                const int nSaved = dcPicture.SaveDC();
                dcPicture.SelectBitmap(m_bmpAnimation);
                WTL::CDCHandle dc(dcPicture);
                DrawBackground(dc);
                CRect rcRow(-GetHScrollPos(), 0, GetTotalWidth(FALSE), 0);
                // Rows above the picture would fall outside it: start with the first one in it.
                const int nCount = pT->GetItemCount();
                for (int nItem = m_nItemHeight > 0 ? nTop / m_nItemHeight : 0; nItem < nCount; ++nItem) {
                    rcRow.top = nItem * m_nItemHeight - nTop;
                    if (rcRow.top >= nHeight)
                        break;
                    rcRow.bottom = rcRow.top + m_nItemHeight;
                    pT->DrawItem(dc, nItem, rcRow);
                }
                dcPicture.RestoreDC(nSaved);
            }
        }
        AnimateScroll();
        this->SetTimer(TIMER_ANIMATE_SCROLL, kAnimationFrameMs);
        return TRUE;
    }

    // One frame; FALSE when the animation is over.
    BOOL AnimateScroll()
    {
        if (m_nAnimatePos > m_nAnimateSteps) {
            m_nAnimatePos -= m_nAnimateStep;
            if (m_nAnimatePos < m_nAnimateStep)
                m_nAnimatePos = m_nAnimateSteps;
        } else {
            --m_nAnimatePos;
        }
        if (m_bmpAnimation.IsNull() || m_nAnimatePos < 0)
            return FALSE;
        WTL::CBitmapHandle bmp(m_bmpAnimation);
        SIZE size = {};
        bmp.GetSize(size);
        const int nSourceY =
            m_bAnimateDown ? size.cy - GetCountPerPage(TRUE) * m_nItemHeight - m_nAnimatePos : m_nAnimatePos;
        CRect rcClient;
        this->GetClientRect(rcClient);
        WTL::CClientDC dcWindow(this->m_hWnd);
        WTL::CDC dcPicture;
        if (dcPicture.CreateCompatibleDC(dcWindow) == NULL)
            return TRUE;
        const HBITMAP hOld = dcPicture.SelectBitmap(m_bmpAnimation);
        dcWindow.BitBlt(0, GetHeaderOffset(), rcClient.Width(), rcClient.Height(), dcPicture, 0, nSourceY, SRCCOPY);
        dcPicture.SelectBitmap(hOld);
        return TRUE;
    }

    void EndScrollAnimation()
    {
        this->KillTimer(TIMER_ANIMATE_SCROLL);
        m_bmpAnimation.DeleteObject();
        this->Invalidate();
    }

    // -----------------------------------------------------------------------------------------
    // Painting

    // The paint entry: background, rows, rubber band, header, each over the one before.
    void DoPaint(WTL::CDCHandle dc)
    {
        const int nSaved = dc.SaveDC();
        DrawBackground(dc);
        DrawList(dc);
        DrawSelect(dc);
        PaintHeader(dc);
        dc.RestoreDC(nSaved);
    }

    // The header strip from its picture of the last paint while nothing it shows has changed
    // (its theme parts and labels cost more than all the rows); drawn again, over the background,
    // when something has.
    void PaintHeader(WTL::CDCHandle dc)
    {
        T* pT = static_cast<T*>(this);
        CRect rcClip, rcStrip;
        if (!GetHeaderStrip(dc, rcClip, rcStrip))
            return;
        const CString strKey = HeaderPictureKey(rcStrip);
        if (!m_headerPicture.Matches(strKey)) {
            WTL::CDCHandle dcPicture(m_headerPicture.Prepare(dc, rcStrip.Width(), rcStrip.Height(), strKey));
            if (dcPicture.IsNull()) {
                pT->DrawHeader(dc);
                return;
            }
            const int nSaved = dcPicture.SaveDC();
            DrawBackground(dcPicture);
            pT->DrawHeader(dcPicture);
            dcPicture.RestoreDC(nSaved);
        }
        m_headerPicture.Blit(dc, rcStrip.left, rcStrip.top);
    }

    // Everything the header's picture is drawn from: its size and scroll position, the look and
    // the states, the fonts, images and colours, every column's label.
    CString HeaderPictureKey(const CRect& rcStrip)
    {
        T* pT = static_cast<T*>(this);
        CString strKey;
        strKey.Format(L"%d %d %d %d %d %d %d %d %d %p %p %p|", rcStrip.Width(), rcStrip.Height(), GetHScrollPos(),
                      pT->IsThemedLook() ? 1 : 0, m_nHighlightColumn, m_nHotColumn, m_bSortEnabled ? 1 : 0,
                      m_nSortColumn, m_bSortAscending ? 1 : 0, static_cast<void*>(pT->GetHeaderFont()),
                      static_cast<void*>(m_ilStateImages.m_hImageList), static_cast<void*>(m_thmHeader.m_hTheme));
        const COLORREF* pColours = reinterpret_cast<const COLORREF*>(&m_palette);
        for (size_t i = 0; i < sizeof(m_palette) / sizeof(COLORREF); ++i)
            strKey.AppendFormat(L"%lx ", static_cast<unsigned long>(pColours[i]));
        for (int nColumn = 0; nColumn < m_aColumns.GetSize(); ++nColumn) {
            const CListColumnInfo& column = m_aColumns[nColumn];
            strKey.AppendFormat(L"|%d %d %d %d %d %d %d:", column.nWidth, column.bFixed ? 1 : 0, column.nFormat,
                                column.nFlags, column.nImage, column.nIndex, column.strText.GetLength());
            strKey += column.strText;
        }
        return strKey;
    }

    void DrawBackground(WTL::CDCHandle dc)
    {
        CRect rcClip;
        if (dc.GetClipBox(rcClip) == ERROR)
            return;
        listimpl::FillSolid(dc, rcClip, m_palette.background);
    }

    // Calls DrawItem for every row that meets the clip box, starting at the first of them.
    void DrawList(WTL::CDCHandle dc)
    {
        T* pT = static_cast<T*>(this);
        CRect rcClip;
        if (dc.GetClipBox(rcClip) == ERROR)
            return;
        CRect rcItem(-GetHScrollPos(), GetHeaderOffset() - GetVScrollPos(), GetTotalWidth(FALSE), 0);
        if (rcItem.right < rcClip.left || m_nItemHeight <= 0)
            return;
        int nItem = 0;
        const int nAbove = rcClip.top - rcItem.top;
        if (nAbove > m_nItemHeight) {
            nItem = (nAbove + m_nItemHeight - 1) / m_nItemHeight - 1;
            rcItem.top += nItem * m_nItemHeight;
        }
        for (; nItem < pT->GetItemCount(); ++nItem) {
            rcItem.bottom = rcItem.top + m_nItemHeight;
            if (rcItem.bottom >= rcClip.top) {
                if (rcItem.top > rcClip.bottom || rcItem.left > rcClip.right)
                    break;
                pT->DrawItem(dc, nItem, rcItem);
            }
            rcItem.top = rcItem.bottom;
        }
    }

    // The template's row painting: the row background, then the cells.
    void DrawItem(WTL::CDCHandle dc, int nItem, const CRect& rcItem)
    {
        CRect rcClip;
        if (dc.GetClipBox(rcClip) == ERROR)
            return;
        DrawRowBackground(dc, nItem, rcItem);
        DrawItemCells(dc, nItem, rcItem, TRUE, LISTLINK_HOT);
    }

    // A selected row: the rounded outline with the gradient (themed) or the highlight colour
    // (classic); otherwise the alternate-row tint.
    void DrawRowBackground(WTL::CDCHandle dc, int nItem, const CRect& rcItem)
    {
        if (!IsSelected(nItem)) {
            DrawAlternateRow(dc, nItem, rcItem);
            return;
        }
        if (static_cast<T*>(this)->IsThemedLook()) {
            const BOOL bFocused = IsListFocused();
            DrawRoundRect(dc, rcItem, bFocused ? m_palette.selectionOuter : m_palette.idleSelectionOuter,
                          bFocused ? m_palette.selectionInner : m_palette.idleSelectionInner);
            CRect rcInside(rcItem);
            rcInside.DeflateRect(2, 2);
            DrawGradient(dc, rcInside, bFocused ? m_palette.selectionTop : m_palette.idleSelectionTop,
                         bFocused ? m_palette.selectionBottom : m_palette.idleSelectionBottom);
        } else {
            listimpl::FillSolid(dc, rcItem, m_palette.highlight);
        }
    }

    // The tint of odd rows while alternate rows are on.
    void DrawAlternateRow(WTL::CDCHandle dc, int nItem, const CRect& rcItem)
    {
        if (m_bShowAlternateRows && nItem % 2 == 1) {
            WTL::CBrush brush;
            brush.CreateSolidBrush(m_palette.alternateRow);
            dc.FillRect(rcItem, brush);
        }
    }

    // The cells of a row. bSelectedTextColour: a selected row's text takes the highlight-text
    // colour in the classic look (the template's rows); nLinkLook: see ListLinkLook.
    void DrawItemCells(WTL::CDCHandle dc, int nItem, const CRect& rcItem, BOOL bSelectedTextColour, int nLinkLook)
    {
        T* pT = static_cast<T*>(this);
        CRect rcClip;
        if (dc.GetClipBox(rcClip) == ERROR)
            return;
        int nFocusItem = -1, nFocusColumn = -1;
        GetFocusItem(nFocusItem, nFocusColumn);
        const BOOL bSelected = IsSelected(nItem);
        const BOOL bFocused = IsListFocused();
        const BOOL bThemed = pT->IsThemedLook();

        CRect rcCell(rcItem.left, rcItem.top, rcItem.left, rcItem.bottom);
        const int nCount = GetColumnCount();
        for (int nColumn = 0; nColumn < nCount; ++nColumn, rcCell.left = rcCell.right + 1) {
            CListColumnInfo column;
            if (!GetColumn(nColumn, column))
                break;
            // A cell is one pixel narrower than its column: a seam of what lies below shows.
            rcCell.right = rcCell.left + column.nWidth - 1;
            if (rcCell.right < rcClip.left || rcCell.Width() <= 0)
                continue;
            if (rcCell.left > rcClip.right)
                break;
            const int nIndex = column.nIndex;
            const CString strText = pT->GetItemText(nItem, nIndex);
            const int nImage = pT->GetItemImage(nItem, nIndex);
            const int nFormat = pT->GetItemFormat(nItem, nIndex);
            const int nFlags = pT->GetItemFlags(nItem, nIndex);
            if (nFormat == LISTFMT_CUSTOM) {
                pT->DrawCustomItem(dc, nItem, nColumn, rcCell);
                continue;
            }
            const BOOL bFocusCell = m_bFocusSubItem && nItem == nFocusItem && nColumn == nFocusColumn;
            COLORREF rgbBackground = m_palette.background;
            COLORREF rgbText = m_palette.text;
            if (bFocusCell) {
                DrawFocusCell(dc, rcCell, bThemed, bFocused);
            } else if (pT->GetItemColours(nItem, nColumn, rgbBackground, rgbText) &&
                       rgbBackground != m_palette.background) {
                WTL::CPen pen;
                pen.CreatePen(PS_SOLID, 1, rgbBackground);
                WTL::CBrush brush;
                brush.CreateSolidBrush(rgbBackground);
                const HPEN hOldPen = dc.SelectPen(pen);
                const HBRUSH hOldBrush = dc.SelectBrush(brush);
                dc.RoundRect(rcCell.left, rcCell.top, rcCell.right, rcCell.bottom, 3, 3);
                dc.SelectBrush(hOldBrush);
                dc.SelectPen(hOldPen);
            }

            CRect rcText(rcCell);
            rcText.left += nColumn == 0 ? 4 : 3;
            rcText.DeflateRect(4, 0);
            if (!m_ilItemImages.IsNull() && nImage != -1 && !(bFocusCell && m_bEditing)) {
                const SIZE size = listimpl::GetImageSize(m_ilItemImages);
                const int x = strText.IsEmpty()
                                  ? (rcText.left + rcText.right) / 2 - size.cx / 2 - (bThemed ? 1 : 0)
                                  : rcText.left;
                DrawCellImage(dc, m_ilItemImages, nImage, x, rcCell, size);
                rcText.left += size.cx + 4;
            }
            if (rcText.IsRectEmpty())
                continue;

            if (HFONT hFont = pT->GetItemFont(nItem, nColumn))
                dc.SelectFont(hFont);
            COLORREF rgbDraw = rgbText;
            if (bSelectedTextColour && !bThemed && bSelected && !bFocusCell)
                rgbDraw = m_palette.highlightText;
            dc.SetTextColor(rgbDraw);
            dc.SetBkMode(TRANSPARENT);
            UINT nTextFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
            if (nFlags & LISTFLG_CENTRE)
                nTextFormat |= DT_CENTER;
            else if (nFlags & LISTFLG_RIGHT)
                nTextFormat |= DT_RIGHT;
            else
                nTextFormat |= DT_LEFT;

            switch (nFormat) {
            case LISTFMT_DATETIME: {
                SYSTEMTIME st = {};
                if (strText.IsEmpty() || !pT->GetItemDate(nItem, nIndex, st))
                    break;
                CString strDate;
                if (nFlags & LISTFLG_DATE_ONLY)
                    strDate = listimpl::FormatDate(st);
                else if (nFlags & LISTFLG_TIME_ONLY)
                    strDate = listimpl::FormatTime(st);
                else
                    strDate = listimpl::FormatDate(st) + L" " + listimpl::FormatTime(st);
                dc.DrawText(strDate, strDate.GetLength(), rcText, nTextFormat);
                break;
            }
            case LISTFMT_CHECKBOX:
            case LISTFMT_CHECKBOX3: {
                const int nValue = _wtoi(strText);
                int nCheckImage = nValue > 0 ? 3 : 2;
                if (nFormat == LISTFMT_CHECKBOX3)
                    nCheckImage = nValue > 0 ? 4 : nValue < 0 ? 5 : 2;
                const SIZE size = listimpl::GetImageSize(m_ilStateImages);
                DrawCellImage(dc, m_ilStateImages, nCheckImage, (rcText.left + rcText.right) / 2 - size.cx / 2 - 1,
                              rcCell, size);
                break;
            }
            case LISTFMT_PROGRESS:
                DrawProgressCell(dc, rcCell, strText, nFlags);
                break;
            case LISTFMT_HYPERLINK:
                if (!(nFlags & LISTFLG_READONLY) && nLinkLook != LISTLINK_PLAIN) {
                    const BOOL bHot = nItem == m_nHotItem && nColumn == m_nHotSubItem;
                    if (bHot)
                        dc.SelectFont(m_fntUnderlineFont);
                    if (bHot || nLinkLook == LISTLINK_COLOURED)
                        dc.SetTextColor(m_palette.linkText);
                }
                [[fallthrough]];
            default:
                if (!strText.IsEmpty())
                    dc.DrawText(strText, strText.GetLength(), rcText, nTextFormat);
                break;
            }
        }
    }

    // The rubber band of a group selection, a translucent tint over the rows with a frame.
    void DrawSelect(WTL::CDCHandle dc)
    {
        if (!m_bGroupSelect)
            return;
        const int nHScroll = GetHScrollPos();
        const int nVScroll = GetVScrollPos();
        CRect rcBand(m_rcGroupSelect);
        rcBand.OffsetRect(-nHScroll, -nVScroll);
        CRect rcArea;
        this->GetClientRect(rcArea);
        rcArea.top = GetHeaderOffset();
        // Where the list cannot scroll further the band stops at the edge of the rows.
        if (nHScroll > GetTotalWidth() - rcArea.Width())
            rcBand.right = std::min(rcBand.right, rcArea.right);
        if (nHScroll == 0)
            rcBand.left = std::max(rcBand.left, rcArea.left);
        if (nVScroll > GetTotalHeight() - rcArea.Height())
            rcBand.bottom = std::min(rcBand.bottom, rcArea.bottom);
        if (nVScroll == 0)
            rcBand.top = std::max(rcBand.top, rcArea.top);
        CRect rcVisible;
        rcVisible.IntersectRect(rcBand, rcArea);
        const BOOL bThemed = static_cast<T*>(this)->IsThemedLook();
        if (!rcVisible.IsRectEmpty()) {
            const int cx = rcVisible.Width();
            const int cy = rcVisible.Height();
            WTL::CDC dcCopy, dcTint;
            WTL::CBitmap bmpCopy, bmpTint;
            if (dcCopy.CreateCompatibleDC(dc) != NULL && dcTint.CreateCompatibleDC(dc) != NULL &&
                bmpCopy.CreateCompatibleBitmap(dc, cx, cy) != NULL && bmpTint.CreateCompatibleBitmap(dc, cx, cy) != NULL) {
                const HBITMAP hOldCopy = dcCopy.SelectBitmap(bmpCopy);
                const HBITMAP hOldTint = dcTint.SelectBitmap(bmpTint);
                dcCopy.BitBlt(0, 0, cx, cy, dc, rcVisible.left, rcVisible.top, SRCCOPY);
                listimpl::FillSolid(dcTint, CRect(0, 0, cx, cy), bThemed ? m_palette.highlight : m_palette.classicFocus);
                BLENDFUNCTION blend = {AC_SRC_OVER, 0, kBandAlpha, 0};
                dcTint.AlphaBlend(0, 0, cx, cy, dcCopy, 0, 0, cx, cy, blend);
                dc.BitBlt(rcVisible.left, rcVisible.top, cx, cy, dcTint, 0, 0, SRCCOPY);
                dcTint.SelectBitmap(hOldTint);
                dcCopy.SelectBitmap(hOldCopy);
            }
        }
        WTL::CBrush brush;
        brush.CreateSolidBrush(bThemed ? m_palette.highlight : m_palette.text);
        dc.FrameRect(rcBand, brush);
    }

    // Two nested rounded outlines with the background inside.
    void DrawRoundRect(WTL::CDCHandle dc, const CRect& rcRect, COLORREF rgbOuter, COLORREF rgbInner)
    {
        listimpl::DrawRoundRect(dc, rcRect, rgbOuter, rgbInner, m_palette.background);
    }

    void DrawGradient(WTL::CDCHandle dc, const CRect& rcRect, COLORREF rgbTop, COLORREF rgbBottom)
    {
        listimpl::DrawGradient(dc, rcRect, rgbTop, rgbBottom);
    }

    // The header strip: theme items (themed look) or the face colour with etched dividers and a
    // frame (classic look), each column's image, text and sort mark.
    void DrawHeader(WTL::CDCHandle dc)
    {
        T* pT = static_cast<T*>(this);
        CRect rcClip, rcStrip;
        if (!GetHeaderStrip(dc, rcClip, rcStrip))
            return;
        const BOOL bThemed = pT->IsThemedLook();
        if (!bThemed)
            listimpl::FillSolid(dc, rcStrip, m_palette.face);
        WTL::CPen penHighlight, penShadow;
        penHighlight.CreatePen(PS_SOLID, 1, m_palette.lightEdge);
        penShadow.CreatePen(PS_SOLID, 1, m_palette.shadowEdge);
        const int nTotal = WalkHeaderColumns(rcClip, rcStrip, [&](int nColumn, const CListColumnInfo& column,
                                                                  const CRect& rcColumn) {
            if (bThemed) {
                const int nState = nColumn == m_nHighlightColumn ? HIS_PRESSED
                                   : nColumn == m_nHotColumn     ? HIS_HOT
                                                                 : HIS_NORMAL;
                m_thmHeader.DrawThemeBackground(dc, HP_HEADERITEM, nState, rcColumn);
            } else {
                if (nColumn == m_nHighlightColumn)
                    listimpl::FillSolid(dc, rcColumn, m_palette.pressedHeader);
                const HPEN hOldPen = dc.SelectPen(penShadow);
                dc.MoveTo(rcColumn.right - 1, rcColumn.top + 4);
                dc.LineTo(rcColumn.right - 1, m_nHeaderHeight - 4);
                dc.SelectPen(penHighlight);
                dc.MoveTo(rcColumn.right, rcColumn.top + 4);
                dc.LineTo(rcColumn.right, m_nHeaderHeight - 4);
                dc.SelectPen(hOldPen);
            }
            dc.SelectFont(pT->GetHeaderFont());
            DrawHeaderLabel(dc, nColumn, column, rcColumn, bThemed);
        });
        if (bThemed) {
            if (nTotal < rcStrip.Width())
                m_thmHeader.DrawThemeBackground(dc, HP_HEADERITEM, HIS_NORMAL,
                                                CRect(nTotal, rcStrip.top, rcStrip.right + 2, rcStrip.bottom));
        } else if (nTotal > 0) {
            dc.Draw3dRect(CRect(rcStrip.left, rcStrip.top, rcStrip.right + 2, rcStrip.bottom), m_palette.lightEdge,
                          m_palette.shadowEdge);
        }
    }

    // The header strip (the client area's top, the header height tall) and the clip box; FALSE
    // when there is nothing to draw: the header is hidden, the clip box cannot be read or lies
    // below the strip.
    BOOL GetHeaderStrip(WTL::CDCHandle dc, CRect& rcClip, CRect& rcStrip)
    {
        if (!m_bShowHeader || dc.GetClipBox(rcClip) == ERROR)
            return FALSE;
        this->GetClientRect(rcStrip);
        rcStrip.bottom = m_nHeaderHeight;
        return rcClip.top <= rcStrip.bottom;
    }

    // Calls fn(position, column, header cell) for every column that meets the clip box, left to
    // right; the sum of the widths up to the column that ended the walk.
    template <class F>
    int WalkHeaderColumns(const CRect& rcClip, const CRect& rcStrip, F&& fn)
    {
        CRect rcColumn(rcStrip);
        rcColumn.OffsetRect(-GetHScrollPos(), 0);
        int nTotal = 0;
        const int nCount = GetColumnCount();
        for (int nColumn = 0; nColumn < nCount; ++nColumn, rcColumn.left = rcColumn.right) {
            CListColumnInfo column;
            if (!GetColumn(nColumn, column))
                break;
            rcColumn.right = rcColumn.left + column.nWidth;
            nTotal += column.nWidth;
            if (rcColumn.right < rcClip.left)
                continue;
            if (rcColumn.left > rcClip.right)
                break;
            fn(nColumn, column, rcColumn);
        }
        return nTotal;
    }

    // A column's image, text and sort mark in its header cell, in the font already selected.
    void DrawHeaderLabel(WTL::CDCHandle dc, int nColumn, const CListColumnInfo& column, const CRect& rcColumn,
                         BOOL bThemed)
    {
        CRect rcLabel(rcColumn);
        rcLabel.left += nColumn == 0 ? 4 : 3;
        rcLabel.OffsetRect(0, 1);
        const BOOL bShowSort = m_bSortEnabled && column.nWidth >= 16;
        const BOOL bSorted = bShowSort && !column.bFixed && column.nIndex == m_nSortColumn;
        if (bSorted)
            rcLabel.right -= 15;
        rcLabel.left += 4;
        rcLabel.right -= 5;
        const SIZE size = listimpl::GetImageSize(m_ilStateImages);
        if (column.nImage != -1) {
            const int x = column.strText.IsEmpty()
                              ? (rcLabel.left + rcLabel.right) / 2 - size.cx / 2 - (bThemed ? 1 : 0)
                              : rcLabel.left;
            const int y = (rcColumn.top + rcColumn.bottom) / 2 - size.cy / 2;
            listimpl::DrawImage(m_ilStateImages, column.nImage, dc,
                                CRect(x, y, std::min<int>(x + size.cx, rcColumn.right - 2),
                                      std::min<int>(y + size.cy, rcColumn.bottom)));
            rcLabel.left += size.cx + 4;
        }
        dc.SetTextColor(m_palette.headerText);
        dc.SetBkMode(TRANSPARENT);
        if (!rcLabel.IsRectEmpty() && !column.strText.IsEmpty()) {
            UINT nFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
            nFormat |= (column.nFlags & LISTFLG_CENTRE) ? DT_CENTER : (column.nFlags & LISTFLG_RIGHT) ? DT_RIGHT : DT_LEFT;
            dc.DrawText(column.strText, column.strText.GetLength(), rcLabel, nFormat);
        }
        if (bSorted) {
            const int x = rcLabel.right + 4;
            const int y = rcColumn.Height() / 2 - 3;
            listimpl::DrawImage(m_ilStateImages, m_bSortAscending ? 1 : 0, dc,
                                CRect(x, y, std::min<int>(x + size.cx, rcColumn.right),
                                      std::min<int>(y + size.cy, rcColumn.bottom)));
        }
    }

    // -----------------------------------------------------------------------------------------
    // Callout defaults (T replaces any of them by declaring a member of the same name)

    BOOL SetItemText(int /*nItem*/, int /*nSubItem*/, LPCWSTR /*pszText*/) { return FALSE; }
    int GetItemFormat(int /*nItem*/, int nSubItem) { return GetColumnFormat(IndexToOrder(nSubItem)); }
    int GetItemFlags(int /*nItem*/, int nSubItem) { return GetColumnFlags(IndexToOrder(nSubItem)); }
    int GetItemImage(int /*nItem*/, int /*nSubItem*/) { return -1; }
    BOOL GetItemColours(int /*nItem*/, int /*nColumn*/, COLORREF& rgbBackground, COLORREF& rgbText)
    {
        rgbBackground = m_palette.background;
        rgbText = m_palette.text;
        return TRUE;
    }
    HFONT GetItemFont(int /*nItem*/, int /*nColumn*/) { return m_fntListFont; }
    HFONT GetHeaderFont() { return m_fntListFont; }
    CString GetItemTipText(int /*nItem*/, int /*nSubItem*/) { return CString(); }
    HCURSOR GetItemCursor(int /*nItem*/, int /*nColumn*/, int nFormat, int nFlags)
    {
        return nFormat == LISTFMT_HYPERLINK && !(nFlags & LISTFLG_READONLY) ? m_hHyperLinkCursor : NULL;
    }
    BOOL GetItemComboList(int /*nItem*/, int nSubItem, CSimpleArrayEx<CString>& aComboList)
    {
        return GetColumnComboList(IndexToOrder(nSubItem), aComboList);
    }
    // The cell text read as the 14-digit date text; FALSE for an empty text.
    BOOL GetItemDate(int nItem, int nSubItem, SYSTEMTIME& st)
    {
        st = SYSTEMTIME{};
        const CString strText = static_cast<T*>(this)->GetItemText(nItem, nSubItem);
        if (strText.IsEmpty())
            return FALSE;
        listimpl::ParseDateText(strText, st);
        return TRUE;
    }
    BOOL SetItemDate(int nItem, int nSubItem, const SYSTEMTIME& st)
    {
        return static_cast<T*>(this)->SetItemText(nItem, nSubItem, listimpl::FormatDateText(st));
    }
    void DrawCustomItem(WTL::CDCHandle /*dc*/, int /*nItem*/, int /*nColumn*/, const CRect& /*rcCell*/) {}
    BOOL DragItem() { return FALSE; }
    void SortItems(int /*nColumn*/, BOOL /*bAscending*/) {}
    void ReverseItems() {}

    // What the input handlers read of the thread's state: the tick count, the cursor position of
    // the message being handled (screen coordinates) and whether a key is held. A list type (or a
    // test) may answer for them.
    DWORD GetCurrentTick() { return ::GetTickCount(); }
    DWORD GetCurrentMessagePos() { return ::GetMessagePos(); }
    BOOL IsKeyDown(int nVirtKey) { return ::GetKeyState(nVirtKey) < 0; }

    // -----------------------------------------------------------------------------------------
    // Sorting and column sizing

    // A header click: the first on a column sorts it ascending, each further one reverses the
    // rows; the selection is cleared. FALSE while the header is hidden or sorting is off.
    BOOL SortColumn(int nColumn)
    {
        T* pT = static_cast<T*>(this);
        if (!m_bShowHeader || !m_bSortEnabled)
            return FALSE;
        const HCURSOR hOldCursor = ::SetCursor(::LoadCursor(NULL, IDC_WAIT));
        const int nIndex = GetColumnIndex(nColumn);
        if (nIndex == m_nSortColumn) {
            m_bSortAscending = !m_bSortAscending;
            pT->ReverseItems();
        } else {
            m_bSortAscending = TRUE;
            m_nSortColumn = nIndex;
            pT->SortItems(nIndex, TRUE);
        }
        ResetSelected();
        ::SetCursor(hOldCursor);
        return TRUE;
    }

    int GetSortColumn() const { return m_nSortColumn; }
    BOOL IsSortAscending() const { return m_bSortAscending; }

    // One step of a divider drag: from a mouse move, or from the edge-scroll timer while the list
    // is scrolled to its right end and the column is narrowed.
    void ResizeColumn(BOOL bFromTimer = FALSE)
    {
        HideTitleTip(TRUE);
        const int x = static_cast<short>(LOWORD(static_cast<T*>(this)->GetCurrentMessagePos()));
        CRect rcClient;
        this->GetClientRect(rcClient);
        const int nRightEnd = GetTotalWidth(FALSE) - rcClient.Width();
        const int nWidth = GetColumnWidth(m_nColumnSizing);
        if (!bFromTimer) {
            const int nNewWidth = std::max(0, x - m_nStartPos + m_nStartWidth);
            if (m_bHorizScrollVisible && GetHScrollPos() >= nRightEnd && nNewWidth < nWidth) {
                if (!m_bResizeTimer) {
                    m_bResizeTimer = TRUE;
                    m_nStartSize = x;
                    this->SetTimer(TIMER_RESIZE_COLUMN, kResizeTimerMs);
                }
            } else if (!m_bResizeTimer && nNewWidth != nWidth) {
                SetColumnWidth(m_nColumnSizing, nNewWidth);  // the one repaint of this move
            }
            return;
        }
        if (!m_bColumnSizing || !m_bHorizScrollVisible || x > m_nStartSize) {
            this->KillTimer(TIMER_RESIZE_COLUMN);
            m_nStartPos = x;
            m_bResizeTimer = FALSE;
            return;
        }
        if (x >= m_nStartPos || GetHScrollPos() < nRightEnd)
            return;
        m_nStartWidth = std::max(0, nWidth + (x - m_nStartSize));
        SetColumnWidth(m_nColumnSizing, m_nStartWidth);
    }

    // Fits the column to the widest of its header text and its cell texts (each with an item
    // image where there is one) plus 20. FALSE for a fixed or missing column or a failed measure.
    BOOL AutoSizeColumn(int nColumn)
    {
        T* pT = static_cast<T*>(this);
        CListColumnInfo column;
        if (!GetColumn(nColumn, column) || column.bFixed)
            return FALSE;
        WTL::CClientDC dc(this->m_hWnd);
        const HFONT hOldFont = dc.SelectFont(m_fntListFont);
        SIZE size = {};
        BOOL bMeasured = dc.GetTextExtent(column.strText, column.strText.GetLength(), &size);
        int nWidth = size.cx + kAutoSizeMargin;
        const SIZE sizeImage = listimpl::GetImageSize(m_ilItemImages);
        const int nCount = pT->GetItemCount();
        for (int nItem = 0; bMeasured && nItem < nCount; ++nItem) {
            const CString strText = pT->GetItemText(nItem, column.nIndex);
            bMeasured = dc.GetTextExtent(strText, strText.GetLength(), &size);
            if (!m_ilItemImages.IsNull() && pT->GetItemImage(nItem, column.nIndex) != -1)
                size.cx += sizeImage.cx;
            nWidth = std::max<int>(nWidth, size.cx + kAutoSizeMargin);
        }
        dc.SelectFont(hOldFont);
        return bMeasured && SetColumnWidth(nColumn, nWidth);
    }

    // A check-box cell pressed or toggled with Space: "1" and above become "0", anything else
    // "1" (three states: negative to "0", zero to "1", positive to "-1"); LISTN_MODIFIED once the
    // list type has stored the new text. FALSE for a cell of another format.
    BOOL ToggleCheckBox(int nItem, int nColumn, int nFormat)
    {
        if (nFormat != LISTFMT_CHECKBOX && nFormat != LISTFMT_CHECKBOX3)
            return FALSE;
        T* pT = static_cast<T*>(this);
        const int nIndex = GetColumnIndex(nColumn);
        const int nValue = _wtoi(pT->GetItemText(nItem, nIndex));
        LPCWSTR pszText = nValue > 0 ? L"0" : L"1";
        if (nFormat == LISTFMT_CHECKBOX3)
            pszText = nValue < 0 ? L"0" : nValue == 0 ? L"1" : L"-1";
        if (pT->SetItemText(nItem, nIndex, pszText))
            NotifyParent(nItem, nColumn, LISTN_MODIFIED);
        InvalidateItem(nItem, -1);
        return TRUE;
    }

    // Owner operations of the drag-and-drop objects: the data of a header-column drag is the
    // list's window handle, and only a column dragged from the list itself is accepted.
    BOOL OnRenderData(const FORMATETC& formatEtc, STGMEDIUM* pStgMedium, BOOL /*bDropDone*/)
    {
        return formatEtc.cfFormat == m_nHeaderClipboardFormat && pStgMedium != NULL &&
               RenderWindowHandle(this->m_hWnd, *pStgMedium);
    }
    DWORD OnDragEnter(FORMATETC& formatEtc, STGMEDIUM& stgMedium, DWORD dwKeyState, CPoint point)
    {
        return OnDragOver(formatEtc, stgMedium, dwKeyState, point);
    }
    DWORD OnDragOver(FORMATETC& formatEtc, STGMEDIUM& stgMedium, DWORD /*dwKeyState*/, CPoint point)
    {
        HWND hWndSource = NULL;
        if (formatEtc.cfFormat != m_nHeaderClipboardFormat || !ReadWindowHandle(stgMedium, hWndSource) ||
            hWndSource != this->m_hWnd)
            return DROPEFFECT_NONE;
        return DropColumn(point) ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
    }
    // Moves the dragged column's record to the drop position; its stable index goes with it.
    BOOL OnDrop(FORMATETC& formatEtc, STGMEDIUM& /*stgMedium*/, DWORD /*dwEffect*/, CPoint /*point*/)
    {
        if (formatEtc.cfFormat != m_nHeaderClipboardFormat)
            return FALSE;
        if (m_nDragColumn == -1 || m_nDropPosition == -1)
            return TRUE;
        CListColumnInfo column;
        if (!GetColumn(m_nDragColumn, column))
            return FALSE;
        m_aColumns.RemoveAt(m_nDragColumn);
        m_aColumns.InsertAt(m_nDragColumn < m_nHotColumn ? std::max(m_nDropPosition - 1, 0) : m_nDropPosition, column);
        this->Invalidate();
        return TRUE;
    }
    void OnDragLeave() {}

    // The title tip: hides it; with bForget it also forgets the cell it belonged to.
    void HideTitleTip(BOOL bForget = TRUE)
    {
        if (bForget) {
            m_nTitleTipItem = -1;
            m_nTitleTipSubItem = -1;
        }
        m_wndTitleTip.Hide();
    }

    // -----------------------------------------------------------------------------------------
    // In-place editing

    // Opens the editor that the cell's format asks for over the cell (scrolled into view first):
    // an edit box, a date and time picker or a combo box. TRUE with no editor for a read-only cell
    // or another format; FALSE when the cell cannot be shown, the list lacks the focus, a combo
    // has no choices or the editor cannot be made.
    BOOL EditItem(int nItem, int nColumn)
    {
        T* pT = static_cast<T*>(this);
        if (!EnsureItemVisible(nItem, nColumn) || ::GetFocus() != this->m_hWnd)
            return FALSE;
        CRect rcCell;
        if (!GetItemRect(nItem, nColumn, rcCell))
            return FALSE;
        const int nIndex = GetColumnIndex(nColumn);
        const int nFlags = pT->GetItemFlags(nItem, nIndex);
        if (nFlags & LISTFLG_READONLY)
            return TRUE;
        const int nFormat = pT->GetItemFormat(nItem, nIndex);
        if (nFormat != LISTFMT_EDIT && nFormat != LISTFMT_DATETIME && nFormat != LISTFMT_COMBO)
            return TRUE;
        m_bEditing = TRUE;
        this->Invalidate();
        this->UpdateWindow();
        BOOL bOpened = FALSE;
        if (nFormat == LISTFMT_EDIT) {
            bOpened = m_wndListEdit.Create(this->m_hWnd, nItem, nColumn, rcCell, static_cast<UINT>(nFlags),
                                           pT->GetItemText(nItem, nIndex));
        } else if (nFormat == LISTFMT_DATETIME) {
            SYSTEMTIME st = {};
            pT->GetItemDate(nItem, nIndex, st);
            bOpened = m_wndListDate.Create(this->m_hWnd, nItem, nColumn, rcCell, static_cast<UINT>(nFlags), st);
        } else {
            CSimpleArrayEx<CString> aComboList;
            bOpened = pT->GetItemComboList(nItem, nIndex, aComboList) &&
                      m_wndListCombo.Create(this->m_hWnd, nItem, nColumn, rcCell, static_cast<UINT>(nFlags),
                                            pT->GetItemText(nItem, nIndex), m_bShowThemed, aComboList);
        }
        if (!bOpened)
            m_bEditing = FALSE;
        return bOpened;
    }

    BOOL IsEditing() const { return m_bEditing; }

    // -----------------------------------------------------------------------------------------
    // Header column drag and drop (with column reordering on)

    // Drags the pressed header column with a picture of its header cell; returns when the drag
    // ends (dropped, cancelled or released outside any target).
    void DragColumn()
    {
        HideTitleTip(TRUE);
        if (!m_bDragColumns)
            return;
        CRect rcColumn;
        CListColumnInfo column;
        if (!GetColumnRect(m_nHighlightColumn, rcColumn) || !GetColumn(m_nHighlightColumn, column))
            return;
        m_nDragColumn = m_nHighlightColumn;
        const CRect rcPicture(0, 0, rcColumn.Width(), rcColumn.Height());
        SHDRAGIMAGE dragImage = {};
        {
            WTL::CClientDC dcWindow(this->m_hWnd);
            WTL::CDC dcPicture;
            if (dcPicture.CreateCompatibleDC(dcWindow) != NULL)
                dragImage.hbmpDragImage = ::CreateCompatibleBitmap(dcWindow, rcPicture.Width(), rcPicture.Height());
            if (dragImage.hbmpDragImage != NULL) {
                const HBITMAP hOld = dcPicture.SelectBitmap(dragImage.hbmpDragImage);
                DrawDragPicture(WTL::CDCHandle(dcPicture), column, rcPicture);
                dcPicture.SelectBitmap(hOld);
            }
        }
        dragImage.sizeDragImage.cx = rcPicture.Width();
        dragImage.sizeDragImage.cy = rcPicture.Height();
        dragImage.ptOffset.x = rcPicture.Width() / 2;
        dragImage.ptOffset.y = rcPicture.Height() / 2;
        dragImage.crColorKey = ::GetSysColor(COLOR_WINDOW);
        m_DragDrop.DoDragDrop(dragImage.hbmpDragImage != NULL ? &dragImage : NULL, DROPEFFECT_MOVE);

        m_wndDropArrows.Hide();
        if (m_bButtonDown) {
            ::ReleaseCapture();
            m_bButtonDown = FALSE;
            m_bBeginSelect = FALSE;
            m_ptDownPoint.SetPoint(0, 0);
            m_ptSelectPoint.SetPoint(0, 0);
        }
        if (m_nHighlightColumn != -1) {
            m_nHighlightColumn = -1;
            InvalidateHeader();
        }
        m_nDragColumn = -1;
    }

    // The picture of a dragged header cell: its background (the theme's pressed item, or the
    // button face with a raised frame), image and text.
    void DrawDragPicture(WTL::CDCHandle dc, const CListColumnInfo& column, const CRect& rcPicture)
    {
        T* pT = static_cast<T*>(this);
        const BOOL bThemed = m_bShowThemed && !m_thmHeader.IsThemeNull();
        if (bThemed) {
            m_thmHeader.DrawThemeBackground(dc, HP_HEADERITEM, HIS_PRESSED, rcPicture);
        } else {
            listimpl::FillSolid(dc, rcPicture, ::GetSysColor(COLOR_BTNFACE));
            dc.Draw3dRect(rcPicture, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
        }
        CRect rcText(rcPicture);
        rcText.left = m_nDragColumn == 0 ? 4 : 3;
        rcText.OffsetRect(0, 1);
        rcText.left += 4;
        rcText.right -= 5;
        if (column.nImage != -1) {
            const SIZE size = listimpl::GetImageSize(m_ilStateImages);
            const int x = column.strText.IsEmpty() ? (rcText.left + rcText.right) / 2 - size.cx / 2 - (bThemed ? 1 : 0)
                                                   : rcText.left;
            const int y = rcPicture.Height() / 2 - size.cy / 2;
            listimpl::DrawImage(m_ilStateImages, column.nImage, dc,
                                CRect(x, y, std::min<int>(x + size.cx, rcPicture.right),
                                      std::min<int>(y + size.cy, rcPicture.bottom)));
            rcText.left += size.cx + 4;
        }
        if (column.strText.IsEmpty())
            return;
        const HFONT hOldFont = dc.SelectFont(pT->GetHeaderFont());
        dc.SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
        dc.SetBkMode(TRANSPARENT);
        UINT nFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
        nFormat |= (column.nFlags & LISTFLG_CENTRE) ? DT_CENTER : (column.nFlags & LISTFLG_RIGHT) ? DT_RIGHT : DT_LEFT;
        dc.DrawText(column.strText, column.strText.GetLength(), rcText, nFormat);
        dc.SelectFont(hOldFont);
    }

    // Where a column dragged to the client point would land: the column before which it goes (the
    // column count after the last); the arrows show it. FALSE, the arrows hidden, where it would
    // not move.
    BOOL DropColumn(CPoint point)
    {
        if (!m_bShowHeader)
            return FALSE;
        m_nDropPosition = -1;
        m_nHotColumn = -1;
        int nColumn = -1;
        UINT nHitFlags = 0;
        if (HitTestHeader(point.x, point.y, nColumn, nHitFlags)) {
            m_nHotColumn = nColumn;
            CRect rcColumn;
            if (!GetColumnRect(nColumn, rcColumn))
                return FALSE;
            m_nDropPosition = point.x < (rcColumn.left + rcColumn.right) / 2 ? nColumn : nColumn + 1;
            if (m_nDropPosition == m_nDragColumn || m_nDropPosition == m_nDragColumn + 1)
                m_nDropPosition = -1;
        }
        if (m_nDropPosition == -1) {
            m_wndDropArrows.Hide();
            return FALSE;
        }
        CRect rcEdge;
        const BOOL bAfterLast = m_nDropPosition == GetColumnCount();
        GetColumnRect(bAfterLast ? m_nDropPosition - 1 : m_nDropPosition, rcEdge);
        CPoint ptArrows(bAfterLast ? rcEdge.right : rcEdge.left, m_nHeaderHeight / 2);
        this->ClientToScreen(&ptArrows);
        m_wndDropArrows.Show(ptArrows.x, ptArrows.y);
        return TRUE;
    }

    int GetDropPosition() const { return m_nDropPosition; }

    // -----------------------------------------------------------------------------------------
    // Messages

    BEGIN_MSG_MAP(CListImpl)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_SETFOCUS, OnFocusChange)
        MESSAGE_HANDLER(WM_KILLFOCUS, OnFocusChange)
        MESSAGE_HANDLER(WM_GETDLGCODE, OnGetDlgCode)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_HSCROLL, OnHScroll)
        MESSAGE_HANDLER(WM_VSCROLL, OnVScroll)
        MESSAGE_HANDLER(WM_CANCELMODE, OnCancelMode)
        MESSAGE_RANGE_HANDLER(WM_MOUSEFIRST, 0x020D, OnMouseRange)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDownMessage)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnLButtonDblClk)
        MESSAGE_HANDLER(WM_RBUTTONDOWN, OnRButtonDown)
        MESSAGE_HANDLER(WM_RBUTTONUP, OnRButtonUp)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMoveMessage)
        MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        MESSAGE_HANDLER(WM_MOUSEWHEEL, OnMouseWheel)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
        MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
        MESSAGE_HANDLER(WM_SYSKEYDOWN, OnSysKeyDown)
        MESSAGE_HANDLER(WM_SETTINGCHANGE, OnSettingChange)
        MESSAGE_HANDLER(WM_SYSCOLORCHANGE, OnReloadSettings)
        MESSAGE_HANDLER(WM_FONTCHANGE, OnReloadSettings)
        MESSAGE_HANDLER(WM_THEMECHANGED, OnReloadSettings)
        NOTIFY_CODE_HANDLER(LISTN_ENDEDIT, OnEndEdit)
        MESSAGE_HANDLER(WM_CTLCOLORLISTBOX, OnCtlColor)
        MESSAGE_HANDLER(WM_CTLCOLOREDIT, OnCtlColor)
        CHAIN_MSG_MAP(WTL::CDoubleBufferImpl<CListImpl>)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    // The press and move handlers; a list type may replace them.

    // A press: on the header it starts a divider drag or presses a column; on a row it selects by
    // the click rules (a plain press inside a multiple selection keeps it for the release),
    // toggles a check box or follows a link.
    virtual void OnLButtonDown(UINT nFlags, int x, int y)
    {
        T* pT = static_cast<T*>(this);
        HideTitleTip(FALSE);
        m_bButtonDown = TRUE;
        m_ptDownPoint.SetPoint(x, y);
        m_ptSelectPoint.SetPoint(x + GetHScrollPos(), y + GetVScrollPos());
        EndScrollAnimation();
        this->SetFocus();
        this->SetCapture();

        int nColumn = -1;
        UINT nHitFlags = 0;
        if (HitTestHeader(x, y, nColumn, nHitFlags)) {
            CListColumnInfo column;
            if (!GetColumn(nColumn, column))
                return;
            if (!column.bFixed && (nHitFlags & HITHEADER_DIVIDER)) {
                ::SetCursor(m_hDividerCursor);
                m_bColumnSizing = TRUE;
                m_nColumnSizing = nColumn;
                m_nStartWidth = column.nWidth;
                m_nStartPos = static_cast<short>(LOWORD(pT->GetCurrentMessagePos()));
            } else {
                m_nHighlightColumn = nColumn;
                InvalidateHeader();
            }
            return;
        }

        int nItem = -1;
        if (!HitTestItem(x, y, nItem, nColumn)) {
            m_nFirstSelected = -1;
            m_bBeginSelect = TRUE;
            return;
        }
        const BOOL bKeys = (nFlags & (MK_SHIFT | MK_CONTROL)) != 0;
        if (!bKeys && nColumn != 0) {
            m_bBeginSelect = TRUE;
            m_nFirstSelected = nItem;
        }
        if (bKeys || !IsSelected(nItem) || m_setSelectedItems.size() <= 1)
            SelectItem(nItem, nColumn, nFlags);

        const int nIndex = GetColumnIndex(nColumn);
        if (pT->GetItemFlags(nItem, nIndex) & LISTFLG_READONLY)
            return;
        const int nFormat = pT->GetItemFormat(nItem, nIndex);
        if (ToggleCheckBox(nItem, nColumn, nFormat)) {
            m_bBeginSelect = FALSE;
        } else if (nFormat == LISTFMT_HYPERLINK) {
            m_bBeginSelect = FALSE;
            // The list type has the say over the cursor, as on a move.
            if (const HCURSOR hCursor = pT->GetItemCursor(nItem, nColumn, nFormat, pT->GetItemFlags(nItem, nIndex)))
                ::SetCursor(hCursor);
            NotifyParent(nItem, nColumn, LISTN_HYPERLINK);
        }
    }

    // A move: with the button held it sizes a column, drags a header column, an item or the
    // rubber band; without, it follows the hot header column, the hot cell, its cursor and tip.
    virtual void OnMouseMove(UINT nFlags, int x, int y)
    {
        T* pT = static_cast<T*>(this);
        if (!(nFlags & MK_LBUTTON)) {
            if (m_bButtonDown)
                ::ReleaseCapture();
            m_bButtonDown = FALSE;
        }
        if (!m_bMouseOver) {
            m_bMouseOver = TRUE;
            TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, this->m_hWnd, 0};
            ::TrackMouseEvent(&tme);
        }
        if (m_bButtonDown) {
            if (m_bColumnSizing) {
                ResizeColumn(FALSE);
                return;
            }
            const int dx = std::abs(x - m_ptDownPoint.x);
            const int dy = std::abs(y - m_ptDownPoint.y);
            if (m_nHighlightColumn != -1) {
                if (dx > kColumnDragDistance || dy > kColumnDragDistance)
                    pT->DragColumn();
                return;
            }
            if (dx > kDragDistance || dy > kDragDistance) {
                if (m_bBeginSelect || !m_bEnableDragItem) {
                    m_bGroupSelect = !m_bSingleSelect && !m_bEditing;
                } else {
                    int nItem = -1, nColumn = -1;
                    if (HitTestItem(x, y, nItem, nColumn)) {
                        if (!IsSelected(nItem))
                            SelectItem(nItem, nColumn, nFlags);
                        pT->DragItem();
                    }
                }
            }
            if (m_bGroupSelect)
                DragGroupSelect(x, y);
            return;
        }

        int nColumn = -1;
        UINT nHitFlags = 0;
        const BOOL bHeader = HitTestHeader(x, y, nColumn, nHitFlags);
        if (pT->IsThemedLook()) {
            if (bHeader && nColumn != m_nHotColumn) {
                m_nHotColumn = nColumn;
                InvalidateHeader();
            } else if (!bHeader && m_nHotColumn != -1) {
                m_nHotColumn = -1;
                InvalidateHeader();
            }
        }
        if (bHeader) {
            HideTitleTip(TRUE);
            if (!m_aColumns[nColumn].bFixed && (nHitFlags & HITHEADER_DIVIDER))
                ::SetCursor(m_hDividerCursor);
            return;
        }

        int nItem = -1;
        if (!HitTestItem(x, y, nItem, nColumn)) {
            if (m_nHotItem != -1 && m_nHotSubItem != -1)
                InvalidateHotLink();
            RemoveCellTip();
            m_nHotItem = m_nHotSubItem = -1;
            HideTitleTip(TRUE);
            return;
        }
        if (nItem != m_nHotItem || nColumn != m_nHotSubItem) {
            InvalidateHotLink();
            m_nHotItem = nItem;
            m_nHotSubItem = nColumn;
        }
        const int nIndex = GetColumnIndex(nColumn);
        const int nFormat = pT->GetItemFormat(nItem, nIndex);
        const int nItemFlags = pT->GetItemFlags(nItem, nIndex);
        const HCURSOR hCursor = pT->GetItemCursor(nItem, nColumn, nFormat, nItemFlags);
        InvalidateHotLink();
        if (hCursor != NULL)
            ::SetCursor(hCursor);

        const CString strTip = pT->GetItemTipText(nItem, nIndex);
        CRect rcRow;
        if (strTip.IsEmpty() || !GetRowRect(nItem, rcRow)) {
            RemoveCellTip();
            return;
        }
        m_wndToolTip.Activate(TRUE);
        const CString strShown = strTip.Left(kMaxTipLength);
        TOOLINFO ti = {};
        ti.cbSize = sizeof(ti);
        ti.hwnd = this->m_hWnd;
        ti.uId = kCellTipTool;
        ti.rect = rcRow;
        ti.lpszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(strShown));
        m_wndToolTip.DelTool(this->m_hWnd, kCellTipTool);  // one tool, whatever the moves before
        m_wndToolTip.AddTool(&ti);
    }

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&) { return static_cast<T*>(this)->Initialise() ? 0 : -1; }

    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        m_DragDrop.Revoke();
        for (ATL::CWindow* pWindow : std::initializer_list<ATL::CWindow*>{&m_wndListEdit, &m_wndListCombo, &m_wndListDate,
                                                                         &m_wndTitleTip, &m_wndDropArrows}) {
            if (pWindow->IsWindow())
                pWindow->DestroyWindow();
        }
        if (m_wndToolTip.IsWindow())
            m_wndToolTip.DestroyWindow();
        m_wndToolTip.m_hWnd = NULL;
        m_hDividerCursor = NULL;
        m_hHyperLinkCursor = NULL;
        m_ilStateImages.Destroy();
        bHandled = FALSE;
        return 0;
    }

    LRESULT OnFocusChange(UINT, WPARAM, LPARAM, BOOL&)
    {
        this->Invalidate();
        return 0;
    }

    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&)
    {
        EndScrollAnimation();
        if (m_bEditing)
            this->SetFocus();
        ResetScrollBars(SB_BOTH, -1, FALSE);
        this->Invalidate();
        return 0;
    }

    LRESULT OnHScroll(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        EndScrollAnimation();
        if (m_bEditing)
            this->SetFocus();
        HideTitleTip(TRUE);
        CRect rcClient;
        this->GetClientRect(rcClient);
        const int nPos = GetHScrollPos();
        const int nTotal = GetTotalWidth(FALSE);
        int nNewPos = 0;
        switch (LOWORD(wParam)) {
        case SB_LINELEFT:
            nNewPos = std::max(0, nPos - kHorizontalLine);
            break;
        case SB_LINERIGHT:
            nNewPos = std::min(nPos + kHorizontalLine, nTotal);
            break;
        case SB_PAGELEFT:
            nNewPos = std::max(0, nPos - rcClient.Width());
            break;
        case SB_PAGERIGHT:
            nNewPos = std::min(nPos + rcClient.Width(), nTotal);
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            if (!GetTrackPos(SB_HORZ, nPos, nNewPos))
                return 0;
            break;
        case SB_LEFT:
            nNewPos = 0;
            break;
        case SB_RIGHT:
            nNewPos = nTotal;
            break;
        default:
            return 0;
        }
        ResetScrollBars(SB_HORZ, nNewPos, FALSE);
        this->Invalidate();
        return 0;
    }

    // Line and page moves slide (the first of a scroll-bar action: while one runs the others jump);
    // thumb moves, the ends and the wheel jump.
    LRESULT OnVScroll(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        T* pT = static_cast<T*>(this);
        if (m_bEditing)
            this->SetFocus();
        HideTitleTip(TRUE);
        CRect rcClient;
        this->GetClientRect(rcClient);
        const int nArea = rcClient.Height() - GetHeaderOffset();
        const int nPos = GetVScrollPos();
        int nNewPos = 0;
        BOOL bAnimate = m_bAnimatedScroll;
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            nNewPos = std::max(0, nPos - m_nItemHeight);
            break;
        case SB_LINEDOWN:
            nNewPos = nPos + m_nItemHeight;
            break;
        case SB_PAGEUP:
            nNewPos = std::max(0, nPos - nArea);
            break;
        case SB_PAGEDOWN:
            nNewPos = nPos + nArea;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            if (!GetTrackPos(SB_VERT, nPos, nNewPos))
                return 0;
            bAnimate = FALSE;
            break;
        case SB_TOP:
            nNewPos = 0;
            bAnimate = FALSE;
            break;
        case SB_BOTTOM:
            nNewPos = pT->GetItemCount() * m_nItemHeight;
            bAnimate = FALSE;
            break;
        case SB_ENDSCROLL:
            m_bAnimating = FALSE;
            return 0;
        default:
            return 0;
        }
        const int nOldPos = GetVScrollPos();
        ResetScrollBars(SB_VERT, nNewPos, FALSE);
        if (bAnimate && !m_bAnimating)
            m_bAnimating = StartScrollAnimation(nOldPos, GetVScrollPos());
        else
            EndScrollAnimation();
        return 0;
    }

    // Whole rows per notch: delta x wheel lines / 120. Never animated.
    LRESULT OnMouseWheel(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        HideTitleTip(TRUE);
        if (m_bEditing)
            this->SetFocus();
        const int nDelta = static_cast<int>(GET_WHEEL_DELTA_WPARAM(wParam));
        // Pixels away from the user; the system's "one screen per notch" is WHEEL_PAGESCROLL,
        // which as a count of rows would be -1 and turn the wheel around.
        int nPixels = 0;
        if (m_nMouseWheelScroll == WHEEL_PAGESCROLL) {
            CRect rcClient;
            this->GetClientRect(rcClient);
            nPixels = nDelta * std::max(0, static_cast<int>(rcClient.Height()) - GetHeaderOffset()) / WHEEL_DELTA;
        } else {
            nPixels = nDelta * static_cast<int>(m_nMouseWheelScroll) / WHEEL_DELTA * m_nItemHeight;
        }
        int nPos = GetVScrollPos();
        if (nPixels > 0)
            nPos = std::max(0, nPos - nPixels);
        else
            nPos += -nPixels;
        ResetScrollBars(SB_VERT, nPos, FALSE);
        this->Invalidate();
        return 1;
    }

    LRESULT OnTimer(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        T* pT = static_cast<T*>(this);
        switch (wParam) {
        case TIMER_RESIZE_COLUMN:
            ResizeColumn(TRUE);
            break;
        case TIMER_EDIT_ITEM: {
            this->KillTimer(TIMER_EDIT_ITEM);
            int nItem = -1, nColumn = -1;
            if (GetFocusItem(nItem, nColumn))
                pT->EditItem(nItem, nColumn);
            break;
        }
        case TIMER_GROUP_SCROLL:
            if (m_bGroupSelect) {
                const DWORD dwPos = pT->GetCurrentMessagePos();
                CPoint pt(static_cast<short>(LOWORD(dwPos)), static_cast<short>(HIWORD(dwPos)));
                this->ScreenToClient(&pt);
                AutoScroll(pt.x, pt.y);
                UpdateGroupSelect(pt.x, pt.y);
            } else {
                this->KillTimer(TIMER_GROUP_SCROLL);
            }
            break;
        case TIMER_ANIMATE_SCROLL:
            if (!AnimateScroll())
                EndScrollAnimation();
            break;
        default:
            break;
        }
        return 0;
    }

    LRESULT OnSettingChange(UINT, WPARAM, LPARAM, BOOL&)
    {
        ReloadSettings();
        return 0;
    }

    LRESULT OnReloadSettings(UINT, WPARAM, LPARAM, BOOL&)
    {
        ReloadSettings();
        return 0;
    }

    LRESULT OnLButtonDownMessage(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        OnLButtonDown(static_cast<UINT>(wParam), PointX(lParam), PointY(lParam));
        return 0;
    }

    LRESULT OnMouseMoveMessage(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        OnMouseMove(static_cast<UINT>(wParam), PointX(lParam), PointY(lParam));
        return 0;
    }

    // Every mouse message is shown to the tool tip of the cell tips, then handled as usual.
    LRESULT OnMouseRange(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
    {
        if (m_wndToolTip.IsWindow()) {
            MSG msg = {this->m_hWnd, uMsg, wParam, lParam, 0, {0, 0}};
            m_wndToolTip.RelayEvent(&msg);
        }
        bHandled = FALSE;
        return 0;
    }

    // The release: ends a divider drag or sorts by the pressed column, ends a rubber band, or
    // collapses a multiple selection to the item released on, then LISTN_LEFTCLICK.
    LRESULT OnLButtonUp(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        const UINT nFlags = static_cast<UINT>(wParam);
        const int x = PointX(lParam);
        const int y = PointY(lParam);
        if (m_bButtonDown)
            ::ReleaseCapture();
        if (m_bColumnSizing || m_nHighlightColumn != -1) {
            if (!m_bColumnSizing)
                SortColumn(m_nHighlightColumn);
            m_bColumnSizing = FALSE;
            m_nColumnSizing = -1;
            m_nHighlightColumn = -1;
            m_nStartWidth = 0;
            m_nStartPos = 0;
            InvalidateHeader();
        }
        m_bBeginSelect = FALSE;
        m_bButtonDown = FALSE;
        m_ptDownPoint.SetPoint(0, 0);
        m_ptSelectPoint.SetPoint(0, 0);
        if (m_bGroupSelect) {
            m_bGroupSelect = FALSE;
            this->Invalidate();
            return 0;
        }
        int nItem = -1, nColumn = -1;
        if (HitTestItem(x, y, nItem, nColumn)) {
            if (IsSelected(nItem) && m_setSelectedItems.size() > 1 && !(nFlags & (MK_SHIFT | MK_CONTROL)))
                SelectItem(nItem, nColumn, nFlags);
        } else {
            nItem = nColumn = -1;
        }
        NotifyParent(nItem, nColumn, LISTN_LEFTCLICK);
        return 0;
    }

    // The second click of a double click acts as a plain press; on a divider it fits the column.
    LRESULT OnLButtonDblClk(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        const int x = PointX(lParam);
        const int y = PointY(lParam);
        HideTitleTip(FALSE);
        this->SendMessage(WM_LBUTTONDOWN, 0, lParam);
        int nColumn = -1;
        UINT nHitFlags = 0;
        if (HitTestHeader(x, y, nColumn, nHitFlags) && (nHitFlags & HITHEADER_DIVIDER))
            AutoSizeColumn(nColumn);
        int nItem = -1;
        if (!HitTestItem(x, y, nItem, nColumn))
            nItem = nColumn = -1;
        NotifyParent(nItem, nColumn, LISTN_DBLCLICK);
        return 0;
    }

    LRESULT OnRButtonDown(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        EndScrollAnimation();
        this->SetFocus();
        HideTitleTip(FALSE);
        int nItem = -1, nColumn = -1;
        if (HitTestItem(PointX(lParam), PointY(lParam), nItem, nColumn) && !IsSelected(nItem))
            SelectItem(nItem, nColumn, static_cast<UINT>(wParam));
        return 0;
    }

    // A right release on no item clears the selection; LISTN_RIGHTCLICK in every case.
    LRESULT OnRButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        int nItem = -1, nColumn = -1;
        if (!HitTestItem(PointX(lParam), PointY(lParam), nItem, nColumn)) {
            ResetSelected();
            nItem = nColumn = -1;
        }
        NotifyParent(nItem, nColumn, LISTN_RIGHTCLICK);
        return 0;
    }

    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
    {
        m_bMouseOver = FALSE;
        if (m_nHotColumn != -1) {
            m_nHotColumn = -1;
            InvalidateHeader();
        }
        if (m_nHotItem != -1 || m_nHotSubItem != -1) {
            m_nHotItem = m_nHotSubItem = -1;
            this->Invalidate();
        }
        return 0;
    }

    LRESULT OnCancelMode(UINT, WPARAM, LPARAM, BOOL&)
    {
        if (m_bButtonDown)
            ::ReleaseCapture();
        HideTitleTip(TRUE);
        m_wndDropArrows.Hide();
        m_nDragColumn = -1;
        m_nHighlightColumn = -1;
        return 0;
    }

    // The arrow keys, Tab and characters when the list sits in a dialog.
    LRESULT OnGetDlgCode(UINT, WPARAM, LPARAM, BOOL&) { return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS; }

    LRESULT OnSysKeyDown(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        HideTitleTip(FALSE);
        bHandled = FALSE;
        return 0;
    }

    // Navigation keys move the focus and the selection (Shift extends it, Ctrl moves the focus
    // alone), Left and Right scroll, Space toggles the focus row's check box, Ctrl+A selects all,
    // letters find the next item whose text begins with the letters typed.
    LRESULT OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        T* pT = static_cast<T*>(this);
        EndScrollAnimation();
        const UINT nKey = LOWORD(wParam);
        const BOOL bCtrl = pT->IsKeyDown(VK_CONTROL);
        const BOOL bShift = pT->IsKeyDown(VK_SHIFT);
        int nItem = -1, nColumn = -1;
        GetFocusItem(nItem, nColumn);
        const int nCount = pT->GetItemCount();
        const int nPage = GetCountPerPage(FALSE);
        const int nLastColumn = GetColumnCount() - 1;
        const int nStep = bCtrl ? kKeyScrollCtrl : kKeyScroll;

        BOOL bNavigation = TRUE;
        switch (nKey) {
        case VK_DOWN:
        case VK_UP:
        case VK_NEXT:
        case VK_PRIOR:
        case VK_HOME:
        case VK_END: {
            if (nCount <= 0)
                return 0;
            int nTarget = nItem;
            if (nKey == VK_DOWN)
                nTarget = std::min(nItem + 1, nCount - 1);
            else if (nKey == VK_UP)
                nTarget = std::max(nItem - 1, 0);
            else if (nKey == VK_NEXT)
                nTarget = std::min(nItem + nPage - 1, nCount - 1);
            else if (nKey == VK_PRIOR)
                nTarget = std::max(nItem - nPage + 1, 0);
            else if (nKey == VK_HOME)
                nTarget = 0;
            else
                nTarget = nCount - 1;
            SetFocusItem(nTarget, nColumn);
            break;
        }
        case VK_LEFT:
        case VK_RIGHT:
            if (m_bFocusSubItem) {
                SetFocusItem(nItem, nKey == VK_LEFT ? std::max(nColumn - 1, 0) : std::min(nColumn + 1, nLastColumn));
            } else {
                // Within the horizontal bar's range: 0 to the columns' width less the client's.
                CRect rcClient;
                this->GetClientRect(rcClient);
                const int nMaxPos = std::max(0, GetTotalWidth(FALSE) + 1 - rcClient.Width());
                const int nPos = GetHScrollPos() + (nKey == VK_LEFT ? -nStep : nStep);
                this->SetScrollPos(SB_HORZ, std::min(std::max(nPos, 0), nMaxPos), TRUE);
                this->Invalidate();
            }
            break;
        case VK_TAB:
            if (m_bFocusSubItem && !bCtrl)
                SetFocusItem(nItem, bShift ? std::max(nColumn - 1, 0) : std::min(nColumn + 1, nLastColumn));
            break;
        default:
            bNavigation = FALSE;
            break;
        }
        if (bNavigation) {
            if (!bCtrl)
                SelectItem(m_nFocusItem, m_nFocusSubItem, bShift ? MK_SHIFT : 0);
            return 0;
        }

        if (nKey == VK_SPACE && nItem != -1) {
            const int nIndex = GetColumnIndex(nColumn);
            if (!(pT->GetItemFlags(nItem, nIndex) & LISTFLG_READONLY) &&
                ToggleCheckBox(nItem, nColumn, pT->GetItemFormat(nItem, nIndex)))
                return 0;
        }
        if (bCtrl) {
            if (nKey == 'A' && !m_bSingleSelect) {
                for (int i = 0; i < nCount; ++i)
                    m_setSelectedItems.insert(i);
                this->Invalidate();
            }
            return 0;
        }
        const WCHAR chKey = static_cast<WCHAR>(nKey);
        if (::IsCharAlphaW(chKey) && ::IsCharUpperW(chKey))
            FindTypedItem(chKey, nItem, nColumn, nCount);
        return 0;
    }

    // The end of an in-place edit: the value is stored (not after Escape) and the parent told
    // once the list type has stored it; Tab goes on to the next cell.
    LRESULT OnEndEdit(int, LPNMHDR pNMHDR, BOOL&)
    {
        T* pT = static_cast<T*>(this);
        const auto* pNotify = reinterpret_cast<const NMLISTIMPL*>(pNMHDR);
        m_bEditing = FALSE;
        const int nIndex = GetColumnIndex(pNotify->iColumn);
        if (pNotify->cExitChar != VK_ESCAPE) {
            const LPCWSTR pszText = pNotify->lpszText != NULL ? pNotify->lpszText : L"";
            BOOL bStored = FALSE;
            if (pNotify->lpDateTime == NULL)
                bStored = pT->SetItemText(pNotify->iItem, nIndex, pszText);
            else if (_wtoi(pszText) != 0)
                bStored = pT->SetItemDate(pNotify->iItem, nIndex, *pNotify->lpDateTime);
            else
                bStored = pT->SetItemText(pNotify->iItem, nIndex, L"");
            if (pNotify->cExitChar == VK_TAB)
                this->PostMessage(WM_KEYDOWN, VK_TAB, 0);
            if (bStored)
                NotifyParent(pNotify->iItem, pNotify->iColumn, LISTN_MODIFIED);
        }
        InvalidateItem(pNotify->iItem, -1);
        return 0;
    }

    // The editors' colours are the system's: never reflected back to them.
    LRESULT OnCtlColor(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        return this->DefWindowProc(uMsg, wParam, lParam);
    }



protected:
    static constexpr int kStateImageSize = 16;
    static constexpr int kHorizontalLine = 5;  // pixels per horizontal line move
    static constexpr int kKeyScroll = 5;       // Left and Right; with Ctrl 50
    static constexpr int kKeyScrollCtrl = 50;
    static constexpr UINT kEditDelayMs = 250;  // the editor of a row first scrolled into view
    static constexpr UINT kGroupScrollMs = 20;
    static constexpr DWORD kGroupScrollMinMs = 10;  // at most one band scroll per 10 ms of moves
    static constexpr UINT kResizeTimerMs = 20;
    static constexpr DWORD kTypeAheadMs = 800;      // a longer pause starts a new search
    static constexpr int kAutoSizeMargin = 20;
    static constexpr int kDragDistance = 3;         // a move beyond it starts a band or item drag
    static constexpr int kColumnDragDistance = 4;
    static constexpr UINT_PTR kCellTipTool = 1000;
    static constexpr int kMaxTipLength = 32767;
    static constexpr int kMinAnimateSteps = 4;
    static constexpr int kMaxAnimateSteps = 8;
    static constexpr BYTE kBandAlpha = 180;    // the rows' weight over the band's tint
    // NONCLIENTMETRICSW as XP knows it, without iPaddedBorderWidth.
    static constexpr UINT kNonClientMetricsSize = 500;

    // The signed client coordinates of a mouse message.
    static int PointX(LPARAM lParam) { return static_cast<short>(LOWORD(lParam)); }
    static int PointY(LPARAM lParam) { return static_cast<short>(HIWORD(lParam)); }

    static LRESULT NotHandled(BOOL& bHandled)
    {
        bHandled = FALSE;
        return 0;
    }

    // Division rounding towards minus infinity (content above the rows lies before row 0).
    static int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

    // The hot cell when it is a link that is not read-only: it looks different under the mouse.
    void InvalidateHotLink()
    {
        T* pT = static_cast<T*>(this);
        if (m_nHotItem == -1 || m_nHotSubItem == -1)
            return;
        const int nIndex = GetColumnIndex(m_nHotSubItem);
        if (pT->GetItemFormat(m_nHotItem, nIndex) == LISTFMT_HYPERLINK &&
            !(pT->GetItemFlags(m_nHotItem, nIndex) & LISTFLG_READONLY))
            InvalidateItem(m_nHotItem, m_nHotSubItem);
    }

    void RemoveCellTip()
    {
        if (!m_wndToolTip.IsWindow())
            return;
        m_wndToolTip.Activate(FALSE);
        m_wndToolTip.DelTool(this->m_hWnd, kCellTipTool);
    }

    // Type-ahead: the letter extends the text typed within the last 800 ms (a repeated first
    // letter steps through the items beginning with it); the first item from the one after the
    // focus item on (wrapping round) whose text in the sort column begins with the text is
    // selected alone.
    void FindTypedItem(WCHAR chKey, int nItem, int nColumn, int nCount)
    {
        T* pT = static_cast<T*>(this);
        const int nIndex = m_nSortColumn != -1 ? m_nSortColumn : 0;
        int nStart = nItem + 1;
        const DWORD dwNow = pT->GetCurrentTick();
        const BOOL bOtherLetter = m_strSearchString.IsEmpty() || m_strSearchString[0] != chKey;
        if (dwNow - m_dwSearchTick >= kTypeAheadMs) {
            if (bOtherLetter)
                nStart = 0;
            m_strSearchString = CString(chKey);
        } else {
            if (bOtherLetter)
                m_strSearchString += chKey;
            if (m_strSearchString.GetLength() >= 2 && nItem != -1 &&
                listimpl::StartsWithNoCase(pT->GetItemText(nItem, nIndex), m_strSearchString)) {
                m_dwSearchTick = dwNow;
                return;
            }
        }
        m_dwSearchTick = dwNow;
        for (int n = 0; n < nCount * 2; ++n) {
            const int nCandidate = n < nCount ? nStart + n : n - nCount;
            if (nCandidate >= nCount)
                continue;
            if (listimpl::StartsWithNoCase(pT->GetItemText(nCandidate, nIndex), m_strSearchString)) {
                SelectItem(nCandidate, nColumn, 0);
                EnsureItemVisible(nCandidate, nColumn);
                return;
            }
        }
    }

    BOOL IsColumnPosition(int nColumn) const { return nColumn >= 0 && nColumn < GetColumnCount(); }
    int GetHeaderOffset() const { return m_bShowHeader ? m_nHeaderHeight : 0; }
    int GetHScrollPos() const { return ::GetScrollPos(this->m_hWnd, SB_HORZ); }
    int GetVScrollPos() const { return ::GetScrollPos(this->m_hWnd, SB_VERT); }

    // The list counts as focused while it has the keyboard focus or an in-place editor is open.
    BOOL IsListFocused() const { return ::GetFocus() == this->m_hWnd || m_bEditing; }

    // The bar's tracking position; FALSE when it cannot be read or equals the position.
    BOOL GetTrackPos(int nBar, int nPos, int& nTrackPos)
    {
        SCROLLINFO si = {};
        si.cbSize = sizeof(si);
        si.fMask = SIF_TRACKPOS;
        if (!this->GetScrollInfo(nBar, &si) || si.nTrackPos == nPos)
            return FALSE;
        nTrackPos = si.nTrackPos;
        return TRUE;
    }

    // An image of the size, its left edge at x and centred vertically in the cell, cut at the
    // cell's right and bottom edges.
    static void DrawCellImage(HDC hDC, HIMAGELIST hImages, int nImage, int x, const CRect& rcCell, SIZE size)
    {
        const int y = (rcCell.top + rcCell.bottom) / 2 - size.cy / 2;
        listimpl::DrawImage(hImages, nImage, hDC,
                            CRect(x, y, std::min<int>(x + size.cx, rcCell.right), std::min<int>(y + size.cy, rcCell.bottom)));
    }

    void DrawFocusCell(WTL::CDCHandle dc, const CRect& rcCell, BOOL bThemed, BOOL bFocused)
    {
        if (bThemed) {
            if (!bFocused)
                return;
            DrawRoundRect(dc, rcCell, m_palette.selectionOuter, m_palette.selectionInner);
            CRect rcInside(rcCell);
            rcInside.DeflateRect(2, 2);
            if (m_bEditing)
                listimpl::FillSolid(dc, rcInside, m_palette.background);
            else
                DrawGradient(dc, rcInside, m_palette.focusCellTop, m_palette.focusCellBottom);
            return;
        }
        listimpl::FillSolid(dc, rcCell, m_bEditing ? m_palette.background : m_palette.classicFocus);
        if (m_bEditing) {
            WTL::CBrush brush;
            brush.CreateSolidBrush(m_palette.classicFocus);
            dc.FrameRect(rcCell, brush);
        }
    }

    // A progress cell: the theme's bar, or the list's own rounded bar with a gradient fill.
    void DrawProgressCell(WTL::CDCHandle dc, const CRect& rcCell, const CString& strText, int nFlags)
    {
        double dValue = _wtof(strText);
        if (dValue >= 100.0)
            dValue = 100.0;
        if (dValue <= 0.0)
            dValue = 0.0;
        CRect rcBar(rcCell.left + 3, rcCell.top + 2, rcCell.right - 3, rcCell.bottom - 2);
        if (m_bShowThemed && !m_thmProgress.IsThemeNull() && !(nFlags & LISTFLG_PROGRESS_SOLID)) {
            m_thmProgress.DrawThemeBackground(dc, PP_BAR, 0, rcBar);
            CRect rcFill(rcBar.left + 3, rcBar.top + 3, rcBar.right - 2, rcBar.bottom - 3);
            rcFill.right = rcFill.left + static_cast<int>(rcFill.Width() * dValue / 100.0);
            m_thmProgress.DrawThemeBackground(dc, PP_CHUNK, 0, rcFill);
            return;
        }
        DrawRoundRect(dc, rcBar, m_palette.shadowEdge, m_palette.face);
        CRect rcFill(rcBar);
        rcFill.DeflateRect(3, 3);
        rcFill.right = rcFill.left + static_cast<int>(rcFill.Width() * dValue / 100.0);
        DrawGradient(dc, rcFill, m_palette.progressTop, m_palette.progressBottom);
    }

    // Members (the initial values are the list's defaults).
    BOOL m_bShowHeader = TRUE;
    BOOL m_bShowThemed = TRUE;
    BOOL m_bSortEnabled = TRUE;
    BOOL m_bSortAscending = TRUE;
    BOOL m_bButtonDown = FALSE;
    BOOL m_bMouseOver = FALSE;
    BOOL m_bColumnSizing = FALSE;
    BOOL m_bBeginSelect = FALSE;
    BOOL m_bSingleSelect = FALSE;
    BOOL m_bFocusSubItem = FALSE;
    BOOL m_bGroupSelect = FALSE;
    BOOL m_bShowHorizScroll = TRUE;
    BOOL m_bShowVertScroll = TRUE;
    BOOL m_bHorizScrollVisible = FALSE;
    BOOL m_bVertScrollVisible = FALSE;
    BOOL m_bResizeTimer = FALSE;
    BOOL m_bEnableDragItem = FALSE;
    BOOL m_bAnimatedScroll = TRUE;
    BOOL m_bEditing = FALSE;
    BOOL m_bAnimating = FALSE;
    BOOL m_bAnimateDown = FALSE;
    BOOL m_bTileBackground = FALSE;
    BOOL m_bShowAlternateRows = FALSE;
    BOOL m_bDragColumns = FALSE;
    CPoint m_ptDownPoint = CPoint(0, 0);
    CPoint m_ptSelectPoint = CPoint(0, 0);
    CRect m_rcGroupSelect = CRect(0, 0, 0, 0);
    int m_nItemHeight = 0;
    int m_nHeaderHeight = 0;
    int m_nFirstSelected = -1;
    int m_nFocusItem = -1;
    int m_nFocusSubItem = -1;
    int m_nHotItem = -1;
    int m_nHotSubItem = -1;
    int m_nTitleTipItem = -1;
    int m_nTitleTipSubItem = -1;
    UINT m_nMouseWheelScroll = 3;
    int m_nTotalWidth = 0;
    int m_nSortColumn = -1;
    int m_nDragColumn = -1;
    int m_nHighlightColumn = -1;
    int m_nHotColumn = -1;
    int m_nDropPosition = -1;
    int m_nColumnSizing = -1;
    int m_nAnimatePos = 0;
    int m_nAnimateStep = 0;
    int m_nAnimateSteps = 0;
    int m_nStartSize = 0;
    int m_nStartWidth = 0;
    int m_nStartPos = 0;
    DWORD m_dwSearchTick = 0;
    DWORD m_dwScrollTick = 0;
    CString m_strSearchString;
    WTL::CBitmap m_bmpAnimation;
    WTL::CBitmap m_bmpBackground;
    listimpl::CPaintCache m_headerPicture;
    UINT m_nHeaderClipboardFormat = 0;
    CListPalette m_palette = {};
    WTL::CTheme m_thmHeader;
    WTL::CTheme m_thmProgress;
    HCURSOR m_hDividerCursor = NULL;
    HCURSOR m_hHyperLinkCursor = NULL;
    WTL::CFont m_fntListFont;
    WTL::CFont m_fntUnderlineFont;
    WTL::CImageListManaged m_ilStateImages;
    WTL::CImageList m_ilItemImages;  // the list type's; not released here
    CDragDrop<CListImpl> m_DragDrop;
    WTL::CToolTipCtrl m_wndToolTip;
    CDropArrows m_wndDropArrows;
    CTitleTip m_wndTitleTip;
    CListEdit m_wndListEdit;
    CListCombo m_wndListCombo;
    CListDate m_wndListDate;
    CSimpleArrayEx<CListColumnInfo> m_aColumns;
    std::set<int> m_setSelectedItems;
};
