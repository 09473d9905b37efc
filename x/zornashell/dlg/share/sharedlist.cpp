// The share wizard's list of the accounts an item is shared with (see sharedlist.h).
#include "dlg/share/sharedlist.h"

#include "uitheme/uitheme.h"

namespace {

CString LoadText(UINT nId)
{
    CString text;
    text.LoadString(nId);
    return text;
}

}  // namespace

BOOL CSharedList::Initialise()
{
    const BOOL bPicture = m_bmpRemove.Load(IDR_SHARE_REMOVE_PICTURE, RT_RCDATA);
    AddColumn(LoadText(IDS_SHARE_FRIEND), 160, -1, FALSE, LISTFMT_NONE, 0);
    AddColumn(LoadText(IDS_SHARE_MAY_VIEW), 80, -1, FALSE, LISTFMT_CHECKBOX, LISTFLG_CENTRE);
    AddColumn(LoadText(IDS_SHARE_MAY_EDIT), 80, -1, FALSE, LISTFMT_CHECKBOX, LISTFLG_CENTRE);
    AddColumn(LoadText(IDS_SHARE_REMOVE), 50, -1, TRUE, bPicture ? LISTFMT_CUSTOM : LISTFMT_HYPERLINK, LISTFLG_CENTRE);
    EnableSort(FALSE);
    ShowAlternateRows(TRUE);
    if (!CListImpl<CSharedList>::Initialise())
        return FALSE;
    ModifyStyleEx(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE, 0, SWP_FRAMECHANGED);
    return TRUE;
}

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
        if (nColumn == m_nHighlightColumn)
            listimpl::FillSolid(dc, rcColumn, m_palette.pressedHeader);
        const HPEN hOldPen = dc.SelectPen(penHighlight);
        dc.MoveTo(rcColumn.right, rcColumn.top);
        dc.LineTo(rcColumn.right, m_nHeaderHeight);
        dc.SelectPen(hOldPen);
        const HFONT hOldFont = dc.SelectFont(m_hFont);
        DrawHeaderLabel(dc, nColumn, column, rcColumn, bThemed);
        dc.SelectFont(hOldFont);
    });
}
