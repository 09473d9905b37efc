// The share wizard's list of the accounts an item is shared with: their names, whether each may
// view and edit, and a remove column. The list page's dialog holds a control of the class
// "SharedList" (RegisterClass before the dialog is made), which the page takes over with
// SubclassWindow; the list is never made with Create.
#pragma once

#include "ctrl/list/listimpl.h"
#include "skingui/gdiplusbitmap.h"

class CSharedList : public CListImpl<CSharedList> {
public:
    DECLARE_WND_CLASS_EX(L"SharedList", CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, COLOR_WINDOW)

    enum {
        IDS_SHARE_FRIEND = 867,
        IDS_SHARE_MAY_VIEW = 868,
        IDS_SHARE_MAY_EDIT = 869,
        IDS_SHARE_REMOVE = 870,
        IDR_SHARE_REMOVE_PICTURE = 638,  // an 8 x 8 cross (RT_RCDATA PNG)
    };

    // The columns (the remove column shows the picture when it loads, else a link), no sorting,
    // tinted odd rows, no edges. GDI+ must run for the picture to load.
    BOOL Initialise();
    // The template's settings, then the list's own colours and the theme's font 0.
    BOOL LoadSettings();
    // The header in the list's own colours and font, the same with and without visual styles:
    // flat face, single light dividers, nothing past the last column.
    void DrawHeader(WTL::CDCHandle dc);

    HFONT GetItemFont(int /*nItem*/, int /*nColumn*/) { return m_hFont; }

    // The rows are the shares of the wizard's share model, which attaches itself to the list;
    // without one the list has none.
    int GetItemCount() { return 0; }
    CString GetItemText(int /*nItem*/, int /*nSubItem*/) { return CString(); }

private:
    CGdiPlusBitmapResource m_bmpRemove;
    HFONT m_hFont = NULL;  // the theme's; not owned
};
