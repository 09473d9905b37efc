// The share wizard's list of the accounts an item is shared with (see sharedlist.h).
#include "dlg/share/sharedlist.h"

#include "dlg/share/sharemodel.h"
#include "uitheme/uitheme.h"

#include <gdiplus.h>

#include <algorithm>

namespace {

// Lower limit for the shrunken friends column: in a very narrow list the columns overflow the
// client area instead of squeezing out the names.
constexpr int kMinFriendWidth = 100;

CString LoadText(UINT nId)
{
    CString text;
    text.LoadString(nId);
    return text;
}

}  // namespace

BOOL CSharedList::Initialise()
{
    // Loaded before the columns are added because the outcome picks the remove column's format:
    // with the picture its cells are drawn by DrawCustomItem, without it they show GetItemText's
    // text as a hyperlink.
    const BOOL bPicture = m_bmpRemove.Load(IDR_SHARE_REMOVE_PICTURE, RT_RCDATA);
    AddColumn(LoadText(IDS_SHARE_FRIEND), 160, -1, FALSE, LISTFMT_NONE, 0);
    AddColumn(LoadText(IDS_SHARE_MAY_VIEW), 80, -1, FALSE, LISTFMT_CHECKBOX, LISTFLG_CENTRE);
    AddColumn(LoadText(IDS_SHARE_MAY_EDIT), 80, -1, FALSE, LISTFMT_CHECKBOX, LISTFLG_CENTRE);
    AddColumn(LoadText(IDS_SHARE_REMOVE), 50, -1, TRUE, bPicture ? LISTFMT_CUSTOM : LISTFMT_HYPERLINK, LISTFLG_CENTRE);
    EnableSort(FALSE);
    ShowAlternateRows(TRUE);
    if (!CListImpl<CSharedList>::Initialise())
        return FALSE;
    // Dropping the edges enlarges the client area, so this comes before the measuring below;
    // SWP_FRAMECHANGED makes the window recalculate its frame at once.
    ModifyStyleEx(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE, 0, SWP_FRAMECHANGED);
    // With the page's font the list can be narrower than its columns: the friends column gives up
    // the difference, so that the remove column shows whole without sideways scrolling.
    RECT rc = {};
    GetClientRect(&rc);
    const int nOthers = GetColumnWidth(COL_VIEW) + GetColumnWidth(COL_EDIT) + GetColumnWidth(COL_REMOVE);
    // With widths of 160, 80, 80 and 50 the columns need 370: a client width of 350 leaves 140 for
    // the friends, while 300 would leave 90, which is raised to 100. A list with no width yet
    // keeps its columns as they are.
    if (rc.right > 0 && GetColumnWidth(COL_FRIEND) + nOthers > rc.right)
        SetColumnWidth(COL_FRIEND, std::max<int>(rc.right - nOthers, kMinFriendWidth));
    return TRUE;
}

// The base class loads first, so the colours and the font set here replace its own.
BOOL CSharedList::LoadSettings()
{
    if (!CListImpl<CSharedList>::LoadSettings())
        return FALSE;
    m_palette.background = RGB(237, 247, 252);
    m_palette.face = RGB(225, 240, 248);
    m_palette.lightEdge = RGB(225, 220, 240);
    m_palette.pressedHeader = RGB(225, 240, 255);
    m_palette.alternateRow = RGB(225, 240, 248);
    m_hFont = CUITheme::Instance().GetFont(0);
    return TRUE;
}

void CSharedList::DrawHeader(WTL::CDCHandle dc)
{
    CRect rcClip, rcStrip;
    if (!GetHeaderStrip(dc, rcClip, rcStrip))
        return;
    listimpl::FillSolid(dc, rcStrip, m_palette.face);
    WTL::CPen penHighlight;
    penHighlight.CreatePen(PS_SOLID, 1, m_palette.lightEdge);
    const BOOL bThemed = IsThemedLook();
    WalkHeaderColumns(rcClip, rcStrip, [&](int nColumn, const CListColumnInfo& column, const CRect& rcColumn) {
        // Filled before the separator and the label, which would otherwise be painted over.
        if (nColumn == m_nHighlightColumn)
            listimpl::FillSolid(dc, rcColumn, m_palette.pressedHeader);
        // The previous pen goes back after each line, so penHighlight is no longer selected into
        // the device context when its destructor deletes it.
        const HPEN hOldPen = dc.SelectPen(penHighlight);
        dc.MoveTo(rcColumn.right, rcColumn.top);
        dc.LineTo(rcColumn.right, m_nHeaderHeight);
        dc.SelectPen(hOldPen);
        const HFONT hOldFont = dc.SelectFont(m_hFont);
        DrawHeaderLabel(dc, nColumn, column, rcColumn, bThemed);
        dc.SelectFont(hOldFont);
    });
}

CString ShareFriendTip(const CShareFriend& friendRow)
{
    // Without a nickname the first line stays empty.
    if (friendRow.nickname == friendRow.email)
        return friendRow.email;
    return friendRow.nickname + L"\n" + friendRow.email;
}

// The range check also covers a missing or still loading model, for which GetItemCount gives 0;
// m_pModel is therefore dereferenced only once it is set and loaded. Changes made through the
// returned pointer reach the model's own record.
CShareFriend* CSharedList::Row(int nItem)
{
    if (nItem < 0 || nItem >= GetItemCount())
        return nullptr;
    return m_pModel->GetShares()[static_cast<size_t>(nItem)];
}

int CSharedList::GetItemCount()
{
    // While the model reads the shares on the pool, the list must not look at them.
    if (m_pModel == nullptr || !m_pModel->IsLoaded())
        return 0;
    return static_cast<int>(m_pModel->GetShares().size());
}

CString CSharedList::GetItemText(int nItem, int nSubItem)
{
    const CShareFriend* pFriend = Row(nItem);
    if (pFriend == nullptr)
        return CString();
    switch (nSubItem) {
    case COL_FRIEND: return pFriend->GetDisplayName();
    // The checkbox columns carry their state as "1" or "0", the notation SetItemText takes back.
    case COL_VIEW: return pFriend->CanView() ? L"1" : L"0";
    case COL_EDIT: return pFriend->CanEdit() ? L"1" : L"0";
    case COL_REMOVE: return LoadText(IDS_SHARE_REMOVE);
    default: return CString();
    }
}

BOOL CSharedList::SetItemText(int nItem, int nSubItem, LPCWSTR pszText)
{
    CShareFriend* pFriend = Row(nItem);
    if (pFriend == nullptr)
        return FALSE;
    // Only the exact text "0" clears a right; null, an empty string or anything else sets it. The
    // other two columns ignore the text but still report success.
    const BOOL bOn = pszText == nullptr || wcscmp(pszText, L"0") != 0;
    if (nSubItem == COL_VIEW)
        pFriend->SetViewRight(bOn);
    else if (nSubItem == COL_EDIT)
        pFriend->SetEditRight(bOn);
    return TRUE;
}

CString CSharedList::GetItemTipText(int nItem, int nSubItem)
{
    const CShareFriend* pFriend = Row(nItem);
    if (pFriend == nullptr)
        return CString();
    if (nSubItem == COL_FRIEND)
        return ShareFriendTip(*pFriend);
    if (nSubItem == COL_REMOVE)
        return LoadText(IDS_SHARE_REMOVE_TIP);
    return CString();
}

// The hand shows that the remove cell can be clicked, even when it holds a picture rather than a
// hyperlink.
HCURSOR CSharedList::GetItemCursor(int /*nItem*/, int nColumn, int /*nFormat*/, int /*nFlags*/)
{
    return nColumn == COL_REMOVE ? ::LoadCursor(NULL, IDC_HAND) : NULL;
}

void CSharedList::DrawCustomItem(WTL::CDCHandle dc, int /*nItem*/, int /*nColumn*/, const CRect& rcCell)
{
    Gdiplus::Bitmap* pPicture = m_bmpRemove.GetBitmap();
    if (pPicture == nullptr)
        return;
    const int cx = static_cast<int>(pPicture->GetWidth());
    const int cy = static_cast<int>(pPicture->GetHeight());
    // Margins that centre the picture: 16 pixels in a cell 50 wide give 17. A negative margin
    // means the picture is larger than the cell, as 60 in 50 gives -5; that direction then starts
    // at the cell's edge and is squeezed to its size. Width and height are decided separately, so
    // the proportions can change.
    const int x = (rcCell.Width() - cx) / 2;
    const int y = (rcCell.Height() - cy) / 2;
    const Gdiplus::Rect rcPicture(x < 0 ? rcCell.left : rcCell.left + x, y < 0 ? rcCell.top : rcCell.top + y,
                                  x < 0 ? rcCell.Width() : cx, y < 0 ? rcCell.Height() : cy);
    Gdiplus::Graphics graphics(dc);
    // The explicit rectangle fixes the size in pixels; given only a position, GDI+ would scale by
    // the picture's own resolution.
    graphics.DrawImage(pPicture, rcPicture);
}
