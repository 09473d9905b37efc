/*
 * Draws a strip of two tabs and links the tab pages to the window that holds the strip. DoPaint
 * lays a gradient band under the tabs and white below it, then has the tabs drawn; DrawTab adds
 * the image, separator and caption. Tab index 0 is the new albums and 1 the backed-up ones, an
 * order the parent relies on as well. Messages from the pages are sent on to the parent.
 */
#include "dlg/photobackup/photobackuptab.h"

#include "dlg/photobackup/photopageutil.h"
#include "uitheme/uitheme.h"

namespace {

constexpr COLORREF kBandTop = RGB(206, 215, 222);
constexpr COLORREF kBandBottom = RGB(212, 221, 228);
constexpr COLORREF kCaption = RGB(255, 255, 255);
constexpr COLORREF kCaptionOther = RGB(204, 204, 204);

}  // namespace

LRESULT CPhotoBackupTab::OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    m_imgTab.Load(819, RT_RCDATA);
    m_imgTabSelected.Load(820, RT_RCDATA);
    m_imgSeparator.Load(821, RT_RCDATA);
    bHandled = FALSE;  // the template's creation follows
    return 0;
}

// The setting has to be made before the base handles the same message, which it does because
// bHandled is cleared.
LRESULT CPhotoBackupTab::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    SetClearOnDestroy(TRUE);
    bHandled = FALSE;
    return 0;
}

LRESULT CPhotoBackupTab::OnSetCursor(UINT, WPARAM, LPARAM, BOOL&)
{
    // Loaded on first use. These are shared system cursors, so they are not destroyed.
    if (m_hHand == nullptr)
        m_hHand = ::LoadCursor(nullptr, IDC_HAND);
    if (m_hArrow == nullptr)
        m_hArrow = ::LoadCursor(nullptr, IDC_ARROW);
    POINT pt = {};
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    // The hand covers the area of two tabs: with items of 327 by 28 that is x up to 654 and y up
    // to 28. Below it the arrow is shown.
    const bool bOverTabs = pt.x <= 2 * m_sizeItem.cx && pt.y <= m_sizeItem.cy;
    ::SetCursor(bOverTabs ? m_hHand : m_hArrow);
    return TRUE;
}

LRESULT CPhotoBackupTab::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    Invalidate(FALSE);
    return 1;
}

LRESULT CPhotoBackupTab::OnPassOn(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // Sent, not posted, so the parent has finished with the message before the page that raised it
    // goes on. The parent's own answer is not handed back.
    GetParent().SendMessage(uMsg, wParam, lParam);
    return uMsg == WM_PHOTOBACKUP_SELCHANGED ? 1 : 0;
}

void CPhotoBackupTab::OnActiveTabChanged()
{
    const int nIndex = GetActiveTab();
    TabItemInfo info;
    // The focus moves only if the tab has a live page; the parent is told of the change in either
    // case.
    if (GetTabInfo(nIndex, info) && ::IsWindow(info.hWndPage))
        ::SetFocus(info.hWndPage);
    GetParent().SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), nIndex), 0);
}

void CPhotoBackupTab::DoPaint(WTL::CDCHandle dc)
{
    RECT rcClip = {};
    if (dc.GetClipBox(&rcClip) == NULLREGION || ::IsRectEmpty(&rcClip))
        return;
    RECT rc = {};
    GetClientRect(&rc);
    const RECT rcBand = {rc.left, rc.top, rc.right, rc.top + m_sizeItem.cy};
    // GradientFill takes 16-bit colour channels, so the 8-bit values go into the high byte: 206
    // becomes 52736.
    TRIVERTEX vertices[2] = {
        {rcBand.left, rcBand.top, static_cast<COLOR16>(GetRValue(kBandTop) << 8),
         static_cast<COLOR16>(GetGValue(kBandTop) << 8), static_cast<COLOR16>(GetBValue(kBandTop) << 8), 0},
        {rcBand.right, rcBand.bottom, static_cast<COLOR16>(GetRValue(kBandBottom) << 8),
         static_cast<COLOR16>(GetGValue(kBandBottom) << 8), static_cast<COLOR16>(GetBValue(kBandBottom) << 8), 0}};
    // The indices name the upper-left and lower-right corners in the vertex array.
    GRADIENT_RECT gradient = {0, 1};
    ::GradientFill(dc, vertices, 2, &gradient, 1, GRADIENT_FILL_RECT_V);
    const RECT rcBelow = {rc.left, rcBand.bottom + 1, rc.right, rc.bottom};
    ::FillRect(dc, &rcBelow, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    for (int i = 0; i < GetTabCount(); ++i)
        DrawOneTab(dc, i);
}

BOOL CPhotoBackupTab::DrawTab(LPDRAWITEMSTRUCT pDrawItem)
{
    const HDC hDC = pDrawItem->hDC;
    const RECT& rc = pDrawItem->rcItem;
    const bool bSelected = pDrawItem->itemState == TABSTATE_ACTIVE;
    {
        // The GDI+ object lives in its own block so that it is gone before plain GDI draws the
        // caption on the same device context.
        Gdiplus::Graphics graphics(hDC);
        if (Gdiplus::Bitmap* pTab = (bSelected ? m_imgTabSelected : m_imgTab).GetBitmap()) {
            // The image is repeated across the tab. One 10 wide needs 33 copies for a tab of 327,
            // and the last runs 3 pixels over. The test on cx keeps a zero width from looping
            // forever.
            const INT cx = static_cast<INT>(pTab->GetWidth());
            for (INT x = rc.left; cx > 0 && x < rc.right; x += cx)
                graphics.DrawImage(pTab, x, static_cast<INT>(rc.top), cx, static_cast<INT>(pTab->GetHeight()));
        }
        if (Gdiplus::Bitmap* pSeparator = m_imgSeparator.GetBitmap())
            graphics.DrawImage(pSeparator, static_cast<INT>(m_sizeItem.cx - 1), static_cast<INT>(rc.top),
                               static_cast<INT>(pSeparator->GetWidth()), static_cast<INT>(pSeparator->GetHeight()));
    }
    // A tab other than the first two gets its image but no caption.
    const UINT nCaption = pDrawItem->itemID == 0 ? 10073 : pDrawItem->itemID == 1 ? 10074 : 0;
    if (nCaption == 0)
        return TRUE;
    const CString strCaption = photopage::Text(nCaption);
    const HGDIOBJ hOld = ::SelectObject(hDC, CUITheme::Instance().GetFont(2));
    ::SetBkMode(hDC, TRANSPARENT);
    ::SetTextColor(hDC, bSelected ? kCaption : kCaptionOther);
    RECT rcText = rc;
    ::DrawTextW(hDC, strCaption, strCaption.GetLength(), &rcText, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(hDC, hOld);
    return TRUE;
}
