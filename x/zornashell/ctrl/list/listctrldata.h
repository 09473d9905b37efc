// CListCtrlData<T>: the list type whose rows are plain data kept by the list itself. Each row has
// one cell per column (indexed by the column's stable index) with its own text, image, format,
// flags, choices, font and colours, a tip text and an item value of type T. Sorting and
// reversing move the rows themselves.
//
// Rows are added only at the end (AddItem, AddRow) and removed all at once (DeleteAllItems). A row
// gets cells for the columns that exist when it is added; a column added later has no cell in it,
// and the callouts answer for such a cell as for none.
#pragma once

#include "ctrl/list/listimpl.h"

#include <algorithm>
#include <cwchar>

struct CListCell {
    CString strText;
    int nImage = -1;            // into the list's item images
    int nFormat = LISTFMT_NONE;  // 0: the column's format
    int nFlags = 0;              // 0: the column's flags
    CSimpleArrayEx<CString> aComboList;  // empty: the column's choices
    HFONT hFont = NULL;          // not owned; NULL: the list font
    COLORREF rgbBackground = 0;
    COLORREF rgbText = 0;
};

template <class TData>
struct CListRow {
    CSimpleArray<CListCell> aCells;
    CString strToolTip;
    TData tData = TData();
};

template <class TData>
class CListCtrlData : public CListImpl<CListCtrlData<TData>> {
    using Base = CListImpl<CListCtrlData<TData>>;

public:
    // A row whose cell 0 holds the text and image; every cell gets the format and the validated
    // flags and the list's current colours. The new row's index, or -1 when it cannot be added.
    int AddItem(LPCWSTR pszText, int nImage = -1, int nFormat = LISTFMT_NONE, int nFlags = 0)
    {
        CListCell cell;
        cell.nFormat = nFormat;
        cell.nFlags = Base::ValidateFlags(nFlags);
        cell.rgbBackground = this->m_palette.background;
        cell.rgbText = this->m_palette.text;
        CListRow<TData> row;
        for (int nColumn = 0; nColumn < this->GetColumnCount(); ++nColumn) {
            if (!row.aCells.Add(cell))
                return -1;
        }
        if (row.aCells.GetSize() > 0) {
            row.aCells[0].strText = pszText;
            row.aCells[0].nImage = nImage;
        }
        return AddRow(row);
    }

    // Appends a copy of the row and refreshes the list; its index, or -1.
    int AddRow(const CListRow<TData>& row)
    {
        if (!m_aRows.Add(row))
            return -1;
        this->RefreshList();
        return m_aRows.GetSize() - 1;
    }

    BOOL GetRow(int nItem, CListRow<TData>& row) const
    {
        if (!IsItem(nItem))
            return FALSE;
        row = m_aRows[nItem];
        return TRUE;
    }

    BOOL GetItem(int nItem, int nSubItem, CListCell& cell) const
    {
        const CListCell* pCell = FindCell(nItem, nSubItem);
        if (pCell == nullptr)
            return FALSE;
        cell = *pCell;
        return TRUE;
    }

    // Nothing is repainted: callers repaint.
    BOOL SetItemText(int nItem, int nSubItem, LPCWSTR pszText)
    {
        CListCell* pCell = FindCell(nItem, nSubItem);
        if (pCell == nullptr)
            return FALSE;
        pCell->strText = pszText;
        return TRUE;
    }

    // The cell is drawn with the font (not owned); nothing is repainted.
    BOOL SetItemFont(int nItem, int nSubItem, HFONT hFont)
    {
        CListCell* pCell = FindCell(nItem, nSubItem);
        if (pCell == nullptr)
            return FALSE;
        pCell->hFont = hFont;
        return TRUE;
    }

    // Every row goes, then the template forgets the selection and repaints.
    void DeleteAllItems()
    {
        m_aRows.RemoveAll();
        Base::DeleteAllItems();
    }

    // Callouts answered from the rows.
    int GetItemCount() { return m_aRows.GetSize(); }

    CString GetItemText(int nItem, int nSubItem)
    {
        const CListCell* pCell = FindCell(nItem, nSubItem);
        return pCell != nullptr ? pCell->strText : CString();
    }

    int GetItemFormat(int nItem, int nSubItem)
    {
        const CListCell* pCell = FindCell(nItem, nSubItem);
        if (pCell == nullptr)
            return LISTFMT_NONE;
        return pCell->nFormat != LISTFMT_NONE ? pCell->nFormat : this->GetColumnFormat(this->IndexToOrder(nSubItem));
    }

    int GetItemFlags(int nItem, int nSubItem)
    {
        const CListCell* pCell = FindCell(nItem, nSubItem);
        if (pCell == nullptr)
            return 0;
        return pCell->nFlags != 0 ? pCell->nFlags : this->GetColumnFlags(this->IndexToOrder(nSubItem));
    }

    int GetItemImage(int nItem, int nSubItem)
    {
        const CListCell* pCell = FindCell(nItem, nSubItem);
        return pCell != nullptr ? pCell->nImage : -1;
    }

    // The column is a display position, used as the cell index (no list of the program moves its
    // columns, so the two agree there).
    HFONT GetItemFont(int nItem, int nColumn)
    {
        const CListCell* pCell = FindCell(nItem, nColumn);
        if (pCell == nullptr)
            return NULL;
        return pCell->hFont != NULL ? pCell->hFont : Base::GetItemFont(nItem, nColumn);
    }

    BOOL GetItemColours(int nItem, int nColumn, COLORREF& rgbBackground, COLORREF& rgbText)
    {
        const CListCell* pCell = FindCell(nItem, nColumn);
        if (pCell == nullptr)
            return FALSE;
        rgbBackground = pCell->rgbBackground;
        rgbText = pCell->rgbText;
        return TRUE;
    }

    BOOL GetItemComboList(int nItem, int nSubItem, CSimpleArrayEx<CString>& aComboList)
    {
        const CListCell* pCell = FindCell(nItem, nSubItem);
        if (pCell == nullptr)
            return FALSE;
        if (!pCell->aComboList.IsEmpty()) {
            aComboList = pCell->aComboList;
            return TRUE;
        }
        return this->GetColumnComboList(this->IndexToOrder(nSubItem), aComboList);
    }

    CString GetItemTipText(int nItem, int /*nSubItem*/)
    {
        return IsItem(nItem) ? m_aRows[nItem].strToolTip : CString();
    }

    // Ascending by the texts of the column's cells, compared by UTF-16 code units (capitals before
    // small letters); not stable. The direction is left to ReverseItems.
    void SortItems(int nColumn, BOOL /*bAscending*/)
    {
        CListRow<TData>* pBegin = m_aRows.GetData();
        if (pBegin == nullptr)
            return;
        std::sort(pBegin, pBegin + m_aRows.GetSize(), [nColumn](const CListRow<TData>& a, const CListRow<TData>& b) {
            return std::wcscmp(CellText(a, nColumn), CellText(b, nColumn)) < 0;
        });
    }

    void ReverseItems()
    {
        CListRow<TData>* pBegin = m_aRows.GetData();
        if (pBegin != nullptr)
            std::reverse(pBegin, pBegin + m_aRows.GetSize());
    }

private:
    BOOL IsItem(int nItem) const { return nItem >= 0 && nItem < m_aRows.GetSize(); }

    const CListCell* FindCell(int nItem, int nSubItem) const
    {
        if (!IsItem(nItem) || nSubItem < 0 || nSubItem >= m_aRows[nItem].aCells.GetSize())
            return nullptr;
        return &m_aRows[nItem].aCells[nSubItem];
    }
    CListCell* FindCell(int nItem, int nSubItem)
    {
        return const_cast<CListCell*>(static_cast<const CListCtrlData*>(this)->FindCell(nItem, nSubItem));
    }

    // A row without a cell for the column sorts as an empty text.
    static LPCWSTR CellText(const CListRow<TData>& row, int nColumn)
    {
        return nColumn >= 0 && nColumn < row.aCells.GetSize() ? row.aCells[nColumn].strText.GetString() : L"";
    }

    CSimpleArray<CListRow<TData>> m_aRows;
};
