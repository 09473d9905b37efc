// The share wizard's list of recently shared friends, beside the account field: one column, no
// header, no horizontal scroll bar. The list page's dialog holds a control of the class
// "ShareHistoryList" (RegisterClass before the dialog is made), which the page takes over with
// SubclassWindow; the list is never made with Create.
#pragma once

#include "ctrl/list/listimpl.h"

class CShareHistoryList : public CListImpl<CShareHistoryList> {
public:
    DECLARE_WND_CLASS_EX(L"ShareHistoryList", CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, COLOR_WINDOW)

    BOOL Initialise();
    // The template's settings, then the list's own background and the theme's font 0.
    BOOL LoadSettings();

    HFONT GetItemFont(int /*nItem*/, int /*nColumn*/) { return m_hFont; }

    // The rows are the recent friends of the wizard's share model, which attaches itself to the
    // list; without one the list has none.
    int GetItemCount() { return 0; }
    CString GetItemText(int /*nItem*/, int /*nSubItem*/) { return CString(); }

private:
    HFONT m_hFont = NULL;  // the theme's; not owned
};
