// The edit with suggestions: CACEditImpl<T, TList, TBase> turns a system edit into a field that,
// while the user types, lists the candidate strings beginning with the typed text in a drop-down
// under the field. Arrow keys, Home and End move through them, Enter and Tab take one, Escape
// closes the drop-down; a click on a row takes it.
//
// The drop-down, CACEditList, is a bordered tool window (a child of the desktop) holding one list
// of the program's list template without edges or header. It talks to its edit with the private
// message WM_ACEDIT_FROMLIST.
//
// The owner dialog must reflect its control notifications (REFLECT_NOTIFICATIONS): the edit reads
// its own EN_CHANGE and EN_KILLFOCUS as reflected WM_COMMAND. While the drop-down shows, the edit
// asks the dialog manager for every key, so Tab, Enter and Escape reach it.
// User-interface thread only.
#pragma once

#include "ctrl/list/listctrldata.h"
#include "ctrl/validateedit.h"
#include "errorcheck/errorcheck.h"

#include <atlctrls.h>
#include <atlstr.h>
#include <atlwin.h>

#include <windows.h>

#include <vector>

// Sent by the drop-down to its edit (no parameters): take the text of the highlighted row.
constexpr UINT WM_ACEDIT_FROMLIST = WM_USER + 1;

// The candidates of texts.
namespace acedit {

// The candidates (in their stored order) whose first characters equal the typed text without
// regard to case, sorted stably by UTF-16 code units (capitals first); equal strings keep their
// stored order.
std::vector<CString> MatchCandidates(const std::vector<CString>& candidates, const CString& strTyped);

}  // namespace acedit

class CACEditList : public ATL::CWindowImpl<CACEditList> {
public:
    DECLARE_WND_CLASS_EX(L"ACEditList", 0, COLOR_WINDOW)

    enum { IDC_LIST = 10 };

    // The edit that receives the drop-down's messages.
    void SetEditWindow(HWND hWndEdit) { m_hWndEdit = hWndEdit; }

    void AddString(LPCWSTR pszText) { m_aStrings.push_back(pszText); }
    // Every candidate and every row go.
    void ClearStrings()
    {
        m_aStrings.clear();
        if (m_wndList.IsWindow())
            m_wndList.DeleteAllItems();
    }

    // Lists the candidates that begin with the text, highlights the first without telling the
    // edit, and shows the drop-down under the edit; hides it when none matches.
    void ShowMatches(const CString& strTyped);

    // The text of the first selected row; empty without one.
    CString GetSelectedText();
    // Moves the highlight by the key (VK_END: last row, VK_HOME: first, VK_UP/VK_DOWN: one row;
    // any other key keeps it), clamped to the rows, without telling the edit; the text of the row
    // it lands on (empty without rows).
    CString MoveSelection(UINT nKey);

    void Hide()
    {
        if (IsWindow())
            ShowWindow(SW_HIDE);
    }
    BOOL IsShown() const { return IsWindow() && IsWindowVisible(); }

    // The tests' view of the parts.
    CListCtrlData<DWORD>& List() { return m_wndList; }
    const std::vector<CString>& Strings() const { return m_aStrings; }

    BEGIN_MSG_MAP(CACEditList)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_SETFONT, OnSetFont)
        MESSAGE_HANDLER(WM_GETFONT, OnGetFont)
        NOTIFY_HANDLER(IDC_LIST, LISTN_LEFTCLICK, OnListLeftClick)
        NOTIFY_HANDLER(IDC_LIST, LISTN_SELECTED, OnListSelected)
    END_MSG_MAP()

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSetFont(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnGetFont(UINT, WPARAM, LPARAM, BOOL&) { return reinterpret_cast<LRESULT>(m_hFont); }
    LRESULT OnListLeftClick(int, LPNMHDR, BOOL&);
    LRESULT OnListSelected(int, LPNMHDR, BOOL&);

    // Selects the row (clamped to the rows) without telling the edit and scrolls it into view.
    void SelectQuietly(int nItem);

    int m_nMaxHeight = 200;
    CListCtrlData<DWORD> m_wndList;
    HWND m_hWndEdit = NULL;
    std::vector<CString> m_aStrings;
    BOOL m_bNotify = TRUE;
    HFONT m_hFont = NULL;  // not owned: the edit's font
};

// The field has the look of the program's edits (CEditExImpl: centred line, ring, cue text).
template <class T, class TList, class TBase>
class CACEditImpl
    : public ATL::CWindowImpl<T, TBase,
                              ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN>>,
      public CEditExImpl<T> {
    using WindowBase =
        ATL::CWindowImpl<T, TBase, ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN>>;

public:
    // Takes over a dialog's edit and creates its drop-down.
    BOOL SubclassWindow(HWND hWnd)
    {
        if (!WindowBase::SubclassWindow(hWnd))
            return FALSE;
        Init();
        return TRUE;
    }

    HWND UnsubclassWindow(BOOL bForce = FALSE)
    {
        if (m_listWnd.IsWindow())
            m_listWnd.DestroyWindow();
        return WindowBase::UnsubclassWindow(bForce);
    }

    // Creates the hidden drop-down for this edit.
    void Init()
    {
        ASSERT(!m_listWnd.IsWindow());
        if (m_listWnd.Create(::GetDesktopWindow(), ATL::CWindow::rcDefault, NULL,
                             WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER, WS_EX_TOOLWINDOW) == NULL)
            return;
        m_listWnd.SetEditWindow(this->m_hWnd);
        m_listWnd.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(this->GetFont()), TRUE);
    }

    void AddString(LPCWSTR pszText) { m_listWnd.AddString(pszText); }
    void ClearStrings() { m_listWnd.ClearStrings(); }

    TList& DropDown() { return m_listWnd; }

    BEGIN_MSG_MAP(CACEditImpl)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
        MESSAGE_HANDLER(WM_SETFONT, OnSetFont)
        MESSAGE_HANDLER(WM_GETDLGCODE, OnGetDlgCode)
        MESSAGE_HANDLER(WM_ACEDIT_FROMLIST, OnFromList)
        REFLECTED_COMMAND_CODE_HANDLER(EN_CHANGE, OnChange)
        REFLECTED_COMMAND_CODE_HANDLER(EN_KILLFOCUS, OnKillFocus)
        CHAIN_MSG_MAP(CEditExImpl<T>)
        DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

protected:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        Init();
        bHandled = FALSE;
        return 0;
    }

    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        if (m_listWnd.IsWindow())
            m_listWnd.DestroyWindow();
        bHandled = FALSE;
        return 0;
    }

    LRESULT OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        bHandled = OnKey(static_cast<UINT>(wParam), FALSE);
        return 0;
    }

    // The edit keeps its own font; the drop-down's rows take the new one.
    LRESULT OnSetFont(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        if (m_listWnd.IsWindow())
            m_listWnd.SendMessage(WM_SETFONT, wParam, TRUE);
        return 0;
    }

    LRESULT OnGetDlgCode(UINT, WPARAM, LPARAM, BOOL&)
    {
        if (m_listWnd.IsShown())
            return DLGC_WANTARROWS | DLGC_WANTALLKEYS;
        return this->DefWindowProc();
    }

    LRESULT OnFromList(UINT, WPARAM, LPARAM, BOOL&)
    {
        OnKey(VK_DOWN, TRUE);
        return 1;
    }

    LRESULT OnChange(WORD, WORD, HWND, BOOL& bHandled)
    {
        CString strText;
        this->GetWindowText(strText);
        if (strText.GetLength() <= m_nMinLength)
            m_listWnd.Hide();
        else if (!m_bSuppress && m_listWnd.IsWindow())
            m_listWnd.ShowMatches(strText);
        bHandled = FALSE;
        return 0;
    }

    LRESULT OnKillFocus(WORD, WORD, HWND, BOOL& bHandled)
    {
        m_listWnd.Hide();
        bHandled = FALSE;
        return 0;
    }

    // The key rule: TRUE when the key is consumed.
    BOOL OnKey(UINT nKey, BOOL bFromList)
    {
        switch (nKey) {
        case VK_ESCAPE:
            m_listWnd.Hide();
            return TRUE;
        case VK_TAB:
        case VK_RETURN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_END:
        case VK_HOME:
        case VK_UP:
        case VK_DOWN:
            break;
        default:
            return FALSE;
        }
        if (!m_listWnd.IsShown())
            return FALSE;
        if (!bFromList && (::GetKeyState(VK_SHIFT) < 0 || ::GetKeyState(VK_CONTROL) < 0))
            return FALSE;

        m_bSuppress = TRUE;
        const CString strText = bFromList ? m_listWnd.GetSelectedText() : m_listWnd.MoveSelection(nKey);
        this->SetWindowText(strText);
        const int nEnd = strText.GetLength();
        this->SendMessage(EM_SETSEL, nEnd, nEnd);
        this->SendMessage(EM_SCROLLCARET);
        if (nKey == VK_RETURN) {
            m_listWnd.Hide();
            ::SendMessage(this->GetParent(), WM_COMMAND, IDOK, 0);
        } else if (nKey == VK_TAB) {
            m_listWnd.Hide();
        }
        m_bSuppress = FALSE;
        return TRUE;
    }

    int m_nMinLength = 0;
    BOOL m_bSuppress = FALSE;
    TList m_listWnd;
};

// The account field of the share pages, with validators.
class CACValidateEdit : public CACEditImpl<CACValidateEdit, CACEditList, WTL::CEditT<ATL::CWindow>>,
                        public CValidateImpl<CACValidateEdit> {
public:
    // The mix-in's balloon, not the edit wrapper's.
    using CValidateImpl<CACValidateEdit>::ShowBalloonTip;

    BEGIN_MSG_MAP(CACValidateEdit)
        CHAIN_MSG_MAP(CACEditImpl)
    END_MSG_MAP()
};
