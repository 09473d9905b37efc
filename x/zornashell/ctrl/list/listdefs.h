// What the list template shares with its in-place editors and its list types: cell formats,
// item flags, the notification codes and record, and the array of columns and choices.
#pragma once

#include <atlsimpcoll.h>
#include <atlstr.h>

#include <windows.h>

#include <utility>

// Cell formats: the format of a column and the result of GetItemFormat.
enum {
    LISTFMT_NONE = 0,
    LISTFMT_EDIT = 1,
    LISTFMT_DATETIME = 2,  // the text is the 14-digit date text (FormatListDateText)
    LISTFMT_COMBO = 3,
    LISTFMT_CHECKBOX = 4,   // "0" or "1"
    LISTFMT_CHECKBOX3 = 5,  // "-1", "0" or "1"
    LISTFMT_HYPERLINK = 6,
    LISTFMT_PROGRESS = 7,  // a number of percent
    LISTFMT_CUSTOM = 8,    // drawn by DrawCustomItem
};

// Item flags: the flags of a column and the result of GetItemFlags.
enum {
    LISTFLG_LEFT = 0x0001,
    LISTFLG_RIGHT = 0x0002,
    LISTFLG_CENTRE = 0x0004,
    LISTFLG_READONLY = 0x0008,
    LISTFLG_EDIT_UPPER = 0x0010,
    LISTFLG_EDIT_NUMBER = 0x0020,
    LISTFLG_EDIT_FLOAT = 0x0040,
    LISTFLG_EDIT_NEGATIVE = 0x0080,
    LISTFLG_EDIT_OPERATOR = 0x0100,
    LISTFLG_COMBO_EDIT = 0x0200,
    LISTFLG_DATE_ONLY = 0x0400,
    LISTFLG_TIME_ONLY = 0x0800,
    LISTFLG_DATETIME_NONE = 0x1000,
    LISTFLG_PROGRESS_SOLID = 0x2000,
};

// Notification codes (WM_NOTIFY with an NMLISTIMPL record).
constexpr UINT LISTN_SELECTED = static_cast<UINT>(-1501);
constexpr UINT LISTN_LEFTCLICK = static_cast<UINT>(-1502);
constexpr UINT LISTN_RIGHTCLICK = static_cast<UINT>(-1503);
constexpr UINT LISTN_DBLCLICK = static_cast<UINT>(-1504);
constexpr UINT LISTN_ENDEDIT = static_cast<UINT>(-1505);
constexpr UINT LISTN_MODIFIED = static_cast<UINT>(-1506);
constexpr UINT LISTN_HYPERLINK = static_cast<UINT>(-1507);

struct NMLISTIMPL {
    NMHDR hdr;
    int iItem;              // -1 for none
    int iColumn;            // stable column index (0 when no column applies)
    WCHAR cExitChar;        // the key that ended an in-place edit
    LPCWSTR lpszText;       // new text of an ended edit
    SYSTEMTIME* lpDateTime; // new date of an ended date edit
};

// The platform's simple array with two additions.
template <class E>
class CSimpleArrayEx : public ATL::CSimpleArray<E> {
public:
    BOOL IsEmpty() const { return this->GetSize() == 0; }

    // FALSE for a negative index or when memory cannot be had (the array is then unchanged); an
    // index at or past the size appends.
    BOOL InsertAt(int nIndex, const E& element)
    {
        if (nIndex < 0)
            return FALSE;
        if (nIndex >= this->GetSize())
            return this->Add(element);
        E copy(element);  // the element may live in this array
        if (!this->Add(copy))
            return FALSE;
        for (int i = this->GetSize() - 1; i > nIndex; --i)
            this->m_aT[i] = std::move(this->m_aT[i - 1]);
        this->m_aT[nIndex] = std::move(copy);
        return TRUE;
    }
};

