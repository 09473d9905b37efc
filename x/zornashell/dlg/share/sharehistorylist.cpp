// The share wizard's list of recently shared friends (see sharehistorylist.h).
#include "dlg/share/sharehistorylist.h"

#include "dlg/share/sharedlist.h"
#include "uitheme/uitheme.h"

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
