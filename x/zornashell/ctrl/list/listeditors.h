// The in-place editors of the list's cells: an edit box (CListEdit), a combo box (CListCombo) and
// a date and time picker (CListDate). The list lays one over the cell and gives it the focus;
// when it loses the focus it reports its result to the list (WM_NOTIFY with LISTN_ENDEDIT) and
// hides. Tab, Enter and Escape end an edit; the key is reported (Escape: the list stores nothing).
//
// Each editor keeps its window between edits (hidden); a new edit makes the window anew. All of it
// runs on the list window's thread.
#pragma once

#include "ctrl/list/listdefs.h"

#include <atlbase.h>
#include <atlctrls.h>
#include <atlgdi.h>
#include <atlstr.h>
#include <atltheme.h>
#include <atltypes.h>
#include <atlwin.h>

#include <windows.h>

#include <commctrl.h>

namespace listimpl {

// What the character filter of a number cell does with a typed character.
enum EditCharAction {
    EDITCHAR_ACCEPT,  // the control inserts it
    EDITCHAR_REFUSE,  // swallowed
    EDITCHAR_NEGATE,  // swallowed; the text and selection given back replace the control's
};

// The filter of LISTFLG_EDIT_NUMBER and LISTFLG_EDIT_FLOAT cells (every character passes without
// them): digits, minus signs, with the float flag one decimal point, with the operator flag one
// each of "<", "=" and ">" (no "=" before "<" or ">", no digit before an operator or the last
// minus); Backspace always. With LISTFLG_EDIT_NEGATIVE a minus negates the value instead.
// strText and the selection (nStart, nEnd) are the control's; changed only for EDITCHAR_NEGATE.
EditCharAction FilterEditChar(int nFlags, WCHAR ch, CString& strText, int& nStart, int& nEnd);

// The system's message font (the metrics every system since XP knows); FALSE when it cannot be
// made. An old font of the object is deleted first.
BOOL CreateMessageFont(WTL::CFont& font);

}  // namespace listimpl

// What the three editors share: the cell, its flags, the key that ended the edit, the font, the
// exit keys and the report to the list.
template <class T, class TBase>
class ATL_NO_VTABLE CListEditorImpl : public ATL::CWindowImpl<T, TBase> {
public:
    int m_nItem = -1;
    int m_nColumn = -1;  // display position
    UINT m_nFlags = 0;
    WCHAR m_cExitChar = 0;
    WTL::CFont m_fntEditor;

protected:
    // A new edit of the cell: an old window goes first.
    void BeginEdit(int nItem, int nColumn, UINT nFlags)
    {
        m_nItem = nItem;
        m_nColumn = nColumn;
        m_nFlags = nFlags;
        m_cExitChar = 0;
        if (this->IsWindow())
            this->DestroyWindow();
    }

    // Tab, Enter and Escape end the edit: the key is kept and the focus goes back to the list.
    BOOL OnExitKey(WCHAR ch)
    {
        if (ch != VK_TAB && ch != VK_RETURN && ch != VK_ESCAPE)
            return FALSE;
        m_cExitChar = ch;
        ::SetFocus(this->GetParent());
        return TRUE;
    }

    // Reports the result to the list (when it still exists) and hides.
    void EndEdit(LPCWSTR pszText, SYSTEMTIME* pDateTime)
    {
        const HWND hParent = this->GetParent();
        if (::IsWindow(hParent)) {
            NMLISTIMPL listNotify = {};
            listNotify.hdr.hwndFrom = this->m_hWnd;
            listNotify.hdr.idFrom = static_cast<UINT_PTR>(this->GetDlgCtrlID());
            listNotify.hdr.code = LISTN_ENDEDIT;
            listNotify.iItem = m_nItem;
            listNotify.iColumn = m_nColumn;
            listNotify.cExitChar = m_cExitChar;
            listNotify.lpszText = pszText;
            listNotify.lpDateTime = pDateTime;
            ::SendMessage(hParent, WM_NOTIFY, listNotify.hdr.idFrom, reinterpret_cast<LPARAM>(&listNotify));
        }
        this->ShowWindow(SW_HIDE);
    }

    // Dialog navigation never takes Tab, Enter or Escape from an editor.
    LRESULT OnGetDlgCode(UINT, WPARAM, LPARAM, BOOL&) { return DLGC_WANTALLKEYS; }

    // A character through the filter of number cells (Tab, Enter and Escape end the edit).
    // hEdit: the edit control holding the text (for a drop-down list, NULL: the combo's own).
    LRESULT OnFilteredChar(HWND hEdit, WPARAM wParam, BOOL& bHandled)
    {
        const WCHAR ch = static_cast<WCHAR>(wParam);
        if (OnExitKey(ch))
            return 0;
        CString strText;
        int nStart = 0, nEnd = 0;
        if (hEdit != NULL) {
            ATL::CWindow(hEdit).GetWindowText(strText);
            WTL::CEdit(hEdit).GetSel(nStart, nEnd);
        } else {
            this->GetWindowText(strText);
            const DWORD dwSel = static_cast<DWORD>(this->SendMessage(CB_GETEDITSEL));
            nStart = LOWORD(dwSel);
            nEnd = HIWORD(dwSel);
        }
        switch (listimpl::FilterEditChar(static_cast<int>(m_nFlags), ch, strText, nStart, nEnd)) {
        case listimpl::EDITCHAR_ACCEPT:
            bHandled = FALSE;
            break;
        case listimpl::EDITCHAR_NEGATE:
            if (hEdit != NULL) {
                ::SetWindowTextW(hEdit, strText);
                WTL::CEdit(hEdit).SetSel(nStart, nEnd);
            } else {
                this->SetWindowText(strText);
                this->SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(nStart, nEnd));
            }
            break;
        default:
            break;
        }
        return 0;
    }
};

class CListEdit : public CListEditorImpl<CListEdit, WTL::CEdit> {
public:
    // The box over the cell (inset 2, 3, 3, 2) with the text selected and the focus. FALSE when
    // the window or the font cannot be made.
    BOOL Create(HWND hWndParent, int nItem, int nColumn, const RECT& rcCell, UINT nFlags, LPCWSTR pszText);

    BEGIN_MSG_MAP(CListEdit)
        MESSAGE_HANDLER(WM_GETDLGCODE, OnGetDlgCode)
        MESSAGE_HANDLER(WM_CHAR, OnChar)
        MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
    END_MSG_MAP()

    LRESULT OnChar(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) { return OnFilteredChar(m_hWnd, wParam, bHandled); }
    LRESULT OnKillFocus(UINT, WPARAM, LPARAM, BOOL& bHandled);
};

class CListCombo : public CListEditorImpl<CListCombo, WTL::CComboBox> {
public:
    CListCombo() : m_wndEdit(this, 1) {}

    // The combo over the cell with room for about six rows below it: a drop-down list (the
    // choice equal to the text selected, if any) or, with LISTFLG_COMBO_EDIT, an editable one
    // holding the text. FALSE when the window, the font or the control's layout cannot be had.
    BOOL Create(HWND hWndParent, int nItem, int nColumn, const RECT& rcCell, UINT nFlags, LPCWSTR pszText,
                BOOL bThemedLook, const CSimpleArrayEx<CString>& aComboList);

    BEGIN_MSG_MAP(CListCombo)
        MESSAGE_HANDLER(WM_GETDLGCODE, OnGetDlgCode)
        MESSAGE_HANDLER(WM_CHAR, OnChar)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        MESSAGE_RANGE_HANDLER(WM_MOUSEFIRST, WM_MOUSELAST, OnMouseRange)
        REFLECTED_COMMAND_CODE_HANDLER(CBN_KILLFOCUS, OnKillFocus)
    ALT_MSG_MAP(1)  // the edit of an editable combo
        MESSAGE_HANDLER(WM_GETDLGCODE, OnGetDlgCode)
        MESSAGE_HANDLER(WM_CHAR, OnEditChar)
    END_MSG_MAP()

    LRESULT OnChar(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) { return OnFilteredChar(NULL, wParam, bHandled); }
    LRESULT OnEditChar(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        return OnFilteredChar(m_wndEdit, wParam, bHandled);
    }
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseRange(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnKillFocus(WORD, WORD, HWND, BOOL& bHandled);

    ATL::CContainedWindow m_wndEdit;

private:
    BOOL m_bThemedLook = TRUE;
    BOOL m_bMouseTracking = FALSE;
    BOOL m_bHot = FALSE;
    BOOL m_bSwapButtons = FALSE;
    CRect m_rcText;
    CRect m_rcButton;
    COLORREF m_crHighlight = 0;
    COLORREF m_crHighlightText = 0;
    WTL::CTheme m_thmCombo;
};

class CListDate : public CListEditorImpl<CListDate, WTL::CDateTimePickerCtrl> {
public:
    // The picker over the cell (inset 3, 2, 3, 2) in the user's date or time format with the
    // value (a time-only value takes the control's own date). FALSE when the window or the font
    // cannot be made.
    BOOL Create(HWND hWndParent, int nItem, int nColumn, const RECT& rcCell, UINT nFlags, SYSTEMTIME& stValue);

    BEGIN_MSG_MAP(CListDate)
        MESSAGE_HANDLER(WM_GETDLGCODE, OnGetDlgCode)
        MESSAGE_HANDLER(WM_CHAR, OnChar)
        MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
        MESSAGE_HANDLER(OCM_NOTIFY, OnReflectedNotify)
    END_MSG_MAP()

    LRESULT OnChar(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        bHandled = OnExitKey(static_cast<WCHAR>(wParam));
        return 0;
    }
    LRESULT OnKillFocus(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnReflectedNotify(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
};
