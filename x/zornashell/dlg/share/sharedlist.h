// The share wizard's list of the accounts an item is shared with: their names, whether each may
// view and edit, and a remove column. The list page's dialog holds a control of the class
// "SharedList" (RegisterClass before the dialog is made), which the page takes over with
// SubclassWindow; the list is never made with Create.
#pragma once

#include "ctrl/list/listimpl.h"
#include "skingui/gdiplusbitmap.h"

class CShareModel;
class CShareFriend;

// The tip of an account: the address alone when there is no nickname (or it is the address), else
// the nickname and the address on two lines.
CString ShareFriendTip(const CShareFriend& friendRow);

class CSharedList : public CListImpl<CSharedList> {
public:
    DECLARE_WND_CLASS_EX(L"SharedList", CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, COLOR_WINDOW)

    enum {
        IDS_SHARE_FRIEND = 867,
        IDS_SHARE_MAY_VIEW = 868,
        IDS_SHARE_MAY_EDIT = 869,
        IDS_SHARE_REMOVE = 870,
        IDR_SHARE_REMOVE_PICTURE = 638,  // an 8 x 8 cross (RT_RCDATA PNG)
        IDS_SHARE_REMOVE_TIP = 871,
    };
    enum { COL_FRIEND = 0, COL_VIEW = 1, COL_EDIT = 2, COL_REMOVE = 3 };

    // The columns (the remove column shows the picture when it loads, else a link), no sorting,
    // tinted odd rows, no edges. GDI+ must run for the picture to load.
    BOOL Initialise();
    // The template's settings, then the list's own colours and the theme's font 0.
    BOOL LoadSettings();
    // The header in the list's own colours and font, the same with and without visual styles:
    // flat face, single light dividers, nothing past the last column.
    void DrawHeader(WTL::CDCHandle dc);

    HFONT GetItemFont(int /*nItem*/, int /*nColumn*/) { return m_hFont; }

    // The rows are the shares of the wizard's share model; without one, or while the model reads
    // them, the list has none.
    void SetModel(CShareModel* pModel) { m_pModel = pModel; }
    int GetItemCount();
    // The name, "1"/"0" for view and edit, "削除"; "" for other columns and rows.
    CString GetItemText(int nItem, int nSubItem);
    // A check box's new value: view or edit right on (any text but "0") or off.
    BOOL SetItemText(int nItem, int nSubItem, LPCWSTR pszText);
    CString GetItemTipText(int nItem, int nSubItem);
    // The hand over the remove column.
    HCURSOR GetItemCursor(int nItem, int nColumn, int nFormat, int nFlags);
    // The remove picture centred in the cell (scaled into the cell when larger).
    void DrawCustomItem(WTL::CDCHandle dc, int nItem, int nColumn, const CRect& rcCell);

private:
    CShareFriend* Row(int nItem);

    CShareModel* m_pModel = nullptr;
    CGdiPlusBitmapResource m_bmpRemove;
    HFONT m_hFont = NULL;  // the theme's; not owned
};
