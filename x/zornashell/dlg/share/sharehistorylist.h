// The share wizard's list of recently shared friends, beside the account field: one column, no
// header, no horizontal scroll bar. The list page's dialog holds a control of the class
// "ShareHistoryList" (RegisterClass before the dialog is made), which the page takes over with
// SubclassWindow; the list is never made with Create.
#pragma once

#include "ctrl/list/listimpl.h"

#include <vector>

class CShareModel;
class CShareFriend;

class CShareHistoryList : public CListImpl<CShareHistoryList> {
public:
    DECLARE_WND_CLASS_EX(L"ShareHistoryList", CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, COLOR_WINDOW)

    BOOL Initialise();
    // The template's settings, then the list's own background and the theme's font 0.
    BOOL LoadSettings();

    HFONT GetItemFont(int /*nItem*/, int /*nColumn*/) { return m_hFont; }

    // The rows are the recent friends of the wizard's share model, or those of them that match the
    // filter text; without a model the list has none.
    void SetModel(CShareModel* pModel) { m_pModel = pModel; }
    int GetItemCount();
    // The account of a row; NULL out of range.
    CShareFriend* GetFriend(int nItem);
    CString GetItemText(int nItem, int nSubItem);
    CString GetItemTipText(int nItem, int nSubItem);
    // Keeps the friends whose address or nickname contains the text (with case), sorted by name;
    // an empty text shows them all. The same text again (without case) changes nothing.
    void SetFilter(LPCWSTR szText);

private:
    // The rows shown: the model's friends, or the filtered ones, rebuilt first when the model has
    // replaced its friends since they were chosen (the old records are deleted by then).
    const std::vector<CShareFriend*>& Rows();
    void Rebuild();

    CShareModel* m_pModel = nullptr;
    CString m_strFilter;
    std::vector<CShareFriend*> m_vecFiltered;  // not owned: the model's friends
    unsigned m_nFilteredVersion = 0;           // the model's friends version m_vecFiltered was built from
    HFONT m_hFont = NULL;  // the theme's; not owned
};
