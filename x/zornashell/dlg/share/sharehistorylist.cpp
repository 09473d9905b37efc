// The share wizard's list of recently shared friends (see sharehistorylist.h).
#include "dlg/share/sharehistorylist.h"

#include "dlg/share/sharedlist.h"
#include "dlg/share/sharemodel.h"
#include "uitheme/uitheme.h"

// The column must be added before the base class initialises. Its width is the client width less 8
// pixels, so a list 200 wide gets a column of 192.
BOOL CShareHistoryList::Initialise()
{
    CRect rcClient;
    GetClientRect(rcClient);
    CString strFriend;
    strFriend.LoadString(CSharedList::IDS_SHARE_FRIEND);
    AddColumn(strFriend, rcClient.Width() - 8, -1, FALSE, LISTFMT_NONE, 0);
    ShowHeader(FALSE);
    ShowScrollBar(SB_HORZ, FALSE);
    if (!CListImpl<CShareHistoryList>::Initialise())
        return FALSE;
    ModifyStyleEx(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE, 0, SWP_FRAMECHANGED);
    return TRUE;
}

BOOL CShareHistoryList::LoadSettings()
{
    if (!CListImpl<CShareHistoryList>::LoadSettings())
        return FALSE;
    m_palette.background = RGB(234, 247, 252);
    m_hFont = CUITheme::Instance().GetFont(0);
    return TRUE;
}

// Uses m_pModel unchecked, so callers must have ruled out a null model; GetItemCount does so
// itself, and GetFriend by asking it first.
const std::vector<CShareFriend*>& CShareHistoryList::Rows()
{
    if (m_strFilter.IsEmpty())
        return m_pModel->GetFriends();
    if (m_nFilteredVersion != m_pModel->GetFriendsVersion())
        Rebuild();
    return m_vecFiltered;
}

int CShareHistoryList::GetItemCount()
{
    if (m_pModel == nullptr)
        return 0;
    return static_cast<int>(Rows().size());
}

// The range test also covers the missing model, for which GetItemCount gives 0 and every index is
// out of range.
CShareFriend* CShareHistoryList::GetFriend(int nItem)
{
    if (nItem < 0 || nItem >= GetItemCount())
        return nullptr;
    return Rows()[static_cast<size_t>(nItem)];
}

CString CShareHistoryList::GetItemText(int nItem, int /*nSubItem*/)
{
    const CShareFriend* pFriend = GetFriend(nItem);
    return pFriend != nullptr ? pFriend->GetDisplayName() : CString();
}

CString CShareHistoryList::GetItemTipText(int nItem, int nSubItem)
{
    const CShareFriend* pFriend = GetFriend(nItem);
    return pFriend != nullptr && nSubItem == 0 ? ShareFriendTip(*pFriend) : CString();
}

void CShareHistoryList::SetFilter(LPCWSTR szText)
{
    if (m_strFilter.CompareNoCase(szText) == 0)
        return;
    m_strFilter = szText;
    // A new text leaves the model's version as it was, so Rows would not notice the change and
    // would go on returning the old selection.
    Rebuild();
    if (IsWindow())
        RefreshList();
}

void CShareHistoryList::Rebuild()
{
    m_vecFiltered.clear();
    if (m_pModel == nullptr)
        return;
    // Recorded before the friends are read, so that Rows rebuilds again only after the model has
    // moved on to another version.
    m_nFilteredVersion = m_pModel->GetFriendsVersion();
    if (m_strFilter.IsEmpty())
        return;
    for (CShareFriend* pFriend : m_pModel->GetFriends())
        if (pFriend->email.Find(m_strFilter) >= 0 || pFriend->nickname.Find(m_strFilter) >= 0)
            m_vecFiltered.push_back(pFriend);
    SortFriends(m_vecFiltered);
}
