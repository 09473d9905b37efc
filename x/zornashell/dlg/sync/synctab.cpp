// The sync activity window's tab strip (see synctab.h).
#include "dlg/sync/synctab.h"

#include "dlg/sync/syncpaint.h"
#include "uitheme/uitheme.h"
#include "zornashell_hlp.h"

namespace {

// The band and any tab that is neither active nor hot share this pair, so changing it recolours
// both together.
constexpr COLORREF kBandTop = RGB(149, 202, 235);
constexpr COLORREF kBandBottom = RGB(181, 218, 241);
constexpr COLORREF kActiveTop = RGB(252, 251, 249);
constexpr COLORREF kActiveBottom = RGB(231, 244, 253);
constexpr COLORREF kHotTab = RGB(148, 201, 235);
constexpr int kBodyFont = 2;

}  // namespace

void CSyncTab::DoPaint(WTL::CDCHandle dc)
{
    CRect rcClip;
    if (dc.GetClipBox(rcClip) == ERROR)
        return;
    dc.SetBkMode(TRANSPARENT);
    CRect rcClient;
    GetClientRect(rcClient);
    const int cy = m_sizeItem.cy;
    {
        // The Graphics object lives in its own block because GDI+ must let go of the DC before the
        // GDI calls below draw on it.
        Gdiplus::Graphics graphics(dc);
        syncpaint::FillGradient(graphics, CRect(rcClient.left, rcClient.top, rcClient.right, rcClient.top + cy),
                                kBandTop, kBandBottom);
    }
    syncpaint::FillSolid(dc, CRect(rcClient.left, rcClient.top + cy + 1, rcClient.right, rcClient.bottom),
                         RGB(255, 255, 255));
    // The tabs come last, since each one paints its own background over the band.
    for (int i = 0; i < GetTabCount(); ++i)
        DrawOneTab(dc, i);
}

BOOL CSyncTab::DrawTab(LPDRAWITEMSTRUCT pDrawItem)
{
    const HDC hDC = pDrawItem->hDC;
    const RECT& rc = pDrawItem->rcItem;
    // The state is compared as a whole value, not tested bit by bit, so a combination of states
    // would fall to the default look.
    switch (pDrawItem->itemState) {
    case TABSTATE_ACTIVE:
        syncpaint::FillGradient(hDC, rc, kActiveTop, kActiveBottom);
        break;
    case TABSTATE_HOT:
        syncpaint::FillSolid(hDC, rc, kHotTab);
        break;
    default:
        syncpaint::FillGradient(hDC, rc, kBandTop, kBandBottom);
        break;
    }
    static const UINT kTexts[] = {IDS_TAB_SYNCING, IDS_TAB_SYNCED, IDS_TAB_NOT_SYNCED};
    // The tab's index picks its caption: 0 to 2 have one, and a tab from index 3 on gets its
    // background but no text.
    if (pDrawItem->itemID < sizeof(kTexts) / sizeof(kTexts[0])) {
        const HFONT hFont = m_hTabFont != NULL ? m_hTabFont : static_cast<HFONT>(CUITheme::Instance().GetFont(kBodyFont));
        syncpaint::DrawTextIn(hDC, LoadResString(kTexts[pDrawItem->itemID]), rc, hFont,
                              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    return TRUE;
}

void CSyncTab::OnActiveTabChanged()
{
    // Focus moves before the parent is told, so the parent's handler already runs with the new
    // page focused; the page hands focus on to its list.
    if (IsTab(m_nActive) && ::IsWindow(m_vecTabs[static_cast<size_t>(m_nActive)].hWndPage))
        ::SetFocus(m_vecTabs[static_cast<size_t>(m_nActive)].hWndPage);
    ::SendMessageW(GetParent(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), m_nActive), 0);
}

LRESULT CSyncTab::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    // Asking for a repaint without erasing keeps this handler from triggering itself again through
    // the next paint.
    Invalidate(FALSE);
    return 1;
}

LRESULT CSyncTab::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // Set before the message goes on: clearing bHandled lets the base class's map see WM_DESTROY
    // afterwards.
    SetClearOnDestroy(TRUE);
    bHandled = FALSE;
    return 0;
}

LRESULT CSyncTab::OnSetCursor(UINT, WPARAM, LPARAM, BOOL&)
{
    // System cursors are shared: loaded once, never destroyed.
    static const HCURSOR hArrow = ::LoadCursorW(NULL, IDC_ARROW);
    static const HCURSOR hHand = ::LoadCursorW(NULL, IDC_HAND);
    POINT pt = {};
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    // The hand stands over the first two cells of the first row only.
    if (pt.x > 2 * m_sizeItem.cx || pt.y > m_sizeItem.cy) {
        ::SetCursor(hArrow);
        // TRUE ends the cursor processing; otherwise the default handling could put the class
        // cursor back.
        return TRUE;
    }
    if (hHand == NULL)
        return 0;
    ::SetCursor(hHand);
    return TRUE;
}

LRESULT CSyncTab::OnForwardCommand(WORD, WORD, HWND, BOOL&)
{
    // The parent's answer comes back: the pause switch learns from it that a request failed.
    const MSG* pMsg = GetCurrentMessage();
    // The original parameters go up untouched, so notification code and control handle survive;
    // sending, not posting, is what makes an answer available to return.
    return ::SendMessageW(GetParent(), WM_COMMAND, pMsg->wParam, pMsg->lParam);
}
