// What the list tests share: a list type of the tests' own whose rows and answers a test sets,
// a parent window that records the notifications it receives, and window helpers.
#pragma once

#include "ctrl/list/listimpl.h"
#include "platform/atltest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace listtest {

// A list type whose rows are texts; each callout beyond the two required ones can be answered by
// a test (a null function keeps the template's default).
class CTestList : public CListImpl<CTestList> {
public:
    using Base = CListImpl<CTestList>;

    std::vector<std::vector<CString>> rows;
    BOOL bFailInitialise = FALSE;
    BOOL bForceThemedLook = FALSE;
    BOOL bStoreText = FALSE;                    // SetItemText stores instead of the default FALSE
    COLORREF crOwnBackground = CLR_INVALID;     // a colour of the list type's own LoadSettings
    std::function<int(int, int)> itemFormat;    // GetItemFormat
    std::function<int(int, int)> itemFlags;     // GetItemFlags
    std::function<int(int, int)> itemImage;     // GetItemImage
    std::function<BOOL(int, int, COLORREF&, COLORREF&)> itemColours;
    std::vector<int> drawnItems;                // every DrawItem call's item
    std::vector<std::pair<int, int>> textAsked; // every GetItemText call (item, index)
    std::vector<std::pair<int, int>> customDrawn; // every DrawCustomItem call (item, position)
    std::function<CString(int, int)> itemTip;   // GetItemTipText
    std::vector<std::pair<int, BOOL>> sorted;   // every SortItems call (index, ascending)
    int reversed = 0;                           // ReverseItems calls
    // The thread state the input handlers read: tick count, message position (screen), keys.
    DWORD tick = 100000;
    CPoint messagePos = CPoint(0, 0);
    std::vector<int> keysDown;

    int GetItemCount() { return static_cast<int>(rows.size()); }
    CString GetItemText(int nItem, int nSubItem)
    {
        textAsked.emplace_back(nItem, nSubItem);
        if (nItem < 0 || nItem >= GetItemCount() || nSubItem < 0 ||
            nSubItem >= static_cast<int>(rows[static_cast<size_t>(nItem)].size()))
            return CString();
        return rows[static_cast<size_t>(nItem)][static_cast<size_t>(nSubItem)];
    }
    BOOL SetItemText(int nItem, int nSubItem, LPCWSTR pszText)
    {
        if (!bStoreText)
            return Base::SetItemText(nItem, nSubItem, pszText);
        auto& row = rows.at(static_cast<size_t>(nItem));
        row.resize(std::max<size_t>(row.size(), static_cast<size_t>(nSubItem) + 1));
        row[static_cast<size_t>(nSubItem)] = pszText;
        return TRUE;
    }
    int GetItemFormat(int nItem, int nSubItem)
    {
        return itemFormat ? itemFormat(nItem, nSubItem) : Base::GetItemFormat(nItem, nSubItem);
    }
    int GetItemFlags(int nItem, int nSubItem)
    {
        return itemFlags ? itemFlags(nItem, nSubItem) : Base::GetItemFlags(nItem, nSubItem);
    }
    int GetItemImage(int nItem, int nSubItem)
    {
        return itemImage ? itemImage(nItem, nSubItem) : Base::GetItemImage(nItem, nSubItem);
    }
    BOOL GetItemColours(int nItem, int nColumn, COLORREF& rgbBackground, COLORREF& rgbText)
    {
        return itemColours ? itemColours(nItem, nColumn, rgbBackground, rgbText)
                           : Base::GetItemColours(nItem, nColumn, rgbBackground, rgbText);
    }
    void DrawCustomItem(WTL::CDCHandle, int nItem, int nColumn, const CRect&) { customDrawn.emplace_back(nItem, nColumn); }
    void DrawItem(WTL::CDCHandle dc, int nItem, const CRect& rcItem)
    {
        drawnItems.push_back(nItem);
        Base::DrawItem(dc, nItem, rcItem);
    }
    CString GetItemTipText(int nItem, int nSubItem)
    {
        return itemTip ? itemTip(nItem, nSubItem) : Base::GetItemTipText(nItem, nSubItem);
    }
    void SortItems(int nColumn, BOOL bAscending) { sorted.emplace_back(nColumn, bAscending); }
    void ReverseItems() { ++reversed; }
    DWORD GetCurrentTick() { return tick; }
    DWORD GetCurrentMessagePos() { return MAKELONG(messagePos.x, messagePos.y); }
    BOOL IsKeyDown(int nVirtKey) { return std::find(keysDown.begin(), keysDown.end(), nVirtKey) != keysDown.end(); }
    BOOL Initialise() { return bFailInitialise ? FALSE : Base::Initialise(); }
    BOOL LoadSettings()
    {
        if (!Base::LoadSettings())
            return FALSE;
        if (crOwnBackground != CLR_INVALID)
            m_palette.background = crOwnBackground;
        return TRUE;
    }
    BOOL IsThemedLook() const { return bForceThemedLook || Base::IsThemedLook(); }

    // The tests' access to the template's state.
    void SetRowHeight(int nHeight)
    {
        m_nItemHeight = nHeight;
        m_nHeaderHeight = nHeight;
        ResetScrollBars(SB_BOTH, -1, TRUE);
    }
    CListPalette& Palette() { return m_palette; }
    // The themed-look option (the classic look when off).
    void SetThemedOption(BOOL bThemed) { m_bShowThemed = bThemed; }
    BOOL IsHeaderThemeOpen() const { return !m_thmHeader.IsThemeNull(); }
    BOOL IsProgressThemeOpen() const { return !m_thmProgress.IsThemeNull(); }
    void SetHotHeaderColumn(int nColumn) { m_nHotColumn = nColumn; }
    CSimpleArrayEx<CListColumnInfo>& Columns() { return m_aColumns; }
    void SetItemImages(HIMAGELIST hImages) { m_ilItemImages = hImages; }
    void SetHotCell(int nItem, int nColumn)
    {
        m_nHotItem = nItem;
        m_nHotSubItem = nColumn;
    }
    void SetGroupBand(BOOL bOn, const CRect& rcBand)
    {
        m_bGroupSelect = bOn;
        m_rcGroupSelect = rcBand;
    }
    void SetHeaderState(int nHighlight, int nSortColumn, BOOL bAscending)
    {
        m_nHighlightColumn = nHighlight;
        m_nSortColumn = nSortColumn;
        m_bSortAscending = bAscending;
    }
    int AnimationPosition() const { return m_nAnimatePos; }
    BOOL IsAnimating() const { return m_bAnimating; }
    BOOL HasAnimationPicture() const { return !m_bmpAnimation.IsNull(); }
    BOOL VerticalBarShown() const { return m_bVertScrollVisible; }
    BOOL HorizontalBarShown() const { return m_bHorizScrollVisible; }
    UINT WheelLines() const { return m_nMouseWheelScroll; }
    void SetWheelLines(UINT nLines) { m_nMouseWheelScroll = nLines; }
    HWND ToolTip() const { return m_wndToolTip.m_hWnd; }
    void SetSingleSelect(BOOL bSingle) { m_bSingleSelect = bSingle; }
    int FocusItemMember() const { return m_nFocusItem; }
    int HotItem() const { return m_nHotItem; }
    BOOL IsGroupSelecting() const { return m_bGroupSelect; }
    BOOL IsSizingColumn() const { return m_bColumnSizing; }
    BOOL IsEdgeScrolling() const { return m_bResizeTimer; }
    HWND EditBox() const { return m_wndListEdit.m_hWnd; }
    HWND ComboBox() const { return m_wndListCombo.m_hWnd; }
    HWND DatePicker() const { return m_wndListDate.m_hWnd; }
    CTitleTip& TitleTip() { return m_wndTitleTip; }
    CDropArrows& DropArrows() { return m_wndDropArrows; }
    void SetDragColumn(int nColumn) { m_nDragColumn = nColumn; }
    UINT HeaderClipboardFormat() const { return m_nHeaderClipboardFormat; }
    BOOL HasDropTarget() const { return m_DragDrop.GetDropTarget() != nullptr; }
};

inline std::vector<int> Selected(CTestList& list)
{
    CSimpleArray<int> items;
    list.GetSelectedItems(items);
    return std::vector<int>(items.GetData(), items.GetData() + items.GetSize());
}

// One recorded WM_NOTIFY.
struct Notification {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
    int iItem;
    int iColumn;
    WCHAR cExitChar;
    const void* lpszText;
    const void* lpDateTime;
};

// A visible top-level window that records the list notifications it gets.
class CTestParent : public ATL::CWindowImpl<CTestParent, ATL::CWindow, ATL::CFrameWinTraits> {
public:
    DECLARE_WND_CLASS(L"ListTestParent")
    std::vector<Notification> notifications;

    // Hidden unless a test needs it shown (keyboard focus, update regions).
    explicit CTestParent(BOOL bVisible = FALSE)
    {
        Create(NULL, CRect(40, 40, 640, 540), L"list test", WS_OVERLAPPEDWINDOW | (bVisible ? WS_VISIBLE : 0));
    }
    ~CTestParent() override
    {
        if (IsWindow())
            DestroyWindow();
    }

    BEGIN_MSG_MAP(CTestParent)
        MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
    END_MSG_MAP()

    LRESULT OnNotify(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        const auto* pNotify = reinterpret_cast<const NMLISTIMPL*>(lParam);
        notifications.push_back({pNotify->hdr.hwndFrom, pNotify->hdr.idFrom, pNotify->hdr.code, pNotify->iItem,
                                 pNotify->iColumn, pNotify->cExitChar, pNotify->lpszText, pNotify->lpDateTime});
        return 0;
    }
};

// Sizes the window so that its client area is cx x cy (again while scroll bars that come or go
// with the new size change the client area).
inline void SetClientSize(HWND hWnd, int cx, int cy)
{
    for (int i = 0; i < 3; ++i) {
        CRect rcWindow, rcClient;
        ::GetWindowRect(hWnd, rcWindow);
        ::GetClientRect(hWnd, rcClient);
        if (rcClient.Width() == cx && rcClient.Height() == cy)
            return;
        ::SetWindowPos(hWnd, NULL, 0, 0, cx + rcWindow.Width() - rcClient.Width(),
                       cy + rcWindow.Height() - rcClient.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Handles every message waiting for this thread.
inline void PumpMessages()
{
    MSG msg;
    while (::PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

inline SCROLLINFO ScrollInfo(HWND hWnd, int nBar)
{
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    ::GetScrollInfo(hWnd, nBar, &si);
    return si;
}

// The list's picture, through WM_PRINTCLIENT into a memory bitmap of its client size.
class ListPicture : public atltest::PixelCanvas {
public:
    explicit ListPicture(HWND hList) : PixelCanvas(ClientWidth(hList), ClientHeight(hList), RGB(1, 2, 3))
    {
        ::SendMessageW(hList, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(Dc()), PRF_CLIENT);
    }

private:
    static int ClientWidth(HWND hWnd)
    {
        CRect rc;
        ::GetClientRect(hWnd, rc);
        return rc.Width();
    }
    static int ClientHeight(HWND hWnd)
    {
        CRect rc;
        ::GetClientRect(hWnd, rc);
        return rc.Height();
    }
};

// A test list in a test parent: n rows of "row i" texts in each of the given columns.
struct ListFixture {
    CTestParent parent;
    CTestList list;

    explicit ListFixture(std::vector<int> columnWidths = {}, int nRows = 0, int nClientWidth = 400,
                         int nClientHeight = 200)
    {
        EXPECT_NE(nullptr, list.Create(parent, CRect(0, 0, 100, 100), NULL, 0, 0, 77));
        for (int width : columnWidths)
            list.AddColumn(L"col", width, -1, FALSE, LISTFMT_NONE, 0);
        SetRows(nRows);
        SetClientSize(list, nClientWidth, nClientHeight);
    }
    void SetRows(int nRows)
    {
        list.rows.clear();
        for (int i = 0; i < nRows; ++i) {
            CString text;
            text.Format(L"row %d", i);
            list.rows.push_back(std::vector<CString>(std::max<size_t>(1, static_cast<size_t>(list.GetColumnCount())), text));
        }
        list.RefreshList();
    }
};

}  // namespace listtest
