/*
 * Holds the row, scroll and notification arithmetic that the list template calls, and the drawing
 * and link tracking of the disk list. DrawItem and OnMouseMessage share m_rcLink: painting the
 * hovered row stores where its link is, and later mouse moves are tested against that rectangle. A
 * change of the link state invalidates the list, and the next paint picks the matching link
 * picture.
 */
#include "ctrl/coollistview.h"

#include "skingui/paintdc.h"
#include "uitheme/uitheme.h"

#include <atlgdi.h>

#include <gdiplus.h>

namespace {

constexpr UINT kVirtualDiskIcon = 609;
constexpr UINT kFolderIcon = 610;
constexpr UINT kHoverBackground = 608;
constexpr UINT kLinkNormal = 627;
constexpr UINT kLinkHot = 628;
constexpr UINT kLinkPressed = 629;
constexpr UINT kClickToLoadText = 786;  // "クリックしてロードする"
constexpr int kListFont = 0;
constexpr int kLinkRightGap = 10;
constexpr int kIconLeft = 10;
constexpr int kTitleLeftPastIcon = 40;
constexpr COLORREF kPathColor = RGB(182, 174, 172);

// A picture that is not loaded counts as 0 wide, so the layout still works without it.
int WidthOf(const CGdiPlusBitmapResource& image)
{
    return image.GetBitmap() != nullptr ? static_cast<int>(image.GetBitmap()->GetWidth()) : 0;
}

int HeightOf(const CGdiPlusBitmapResource& image)
{
    return image.GetBitmap() != nullptr ? static_cast<int>(image.GetBitmap()->GetHeight()) : 0;
}

// Stretches the picture to cx x cy, which lets the hover background fill a row of any size.
void DrawAt(Gdiplus::Graphics& graphics, const CGdiPlusBitmapResource& image, int x, int y, int cx, int cy)
{
    if (image.GetBitmap() != nullptr)
        graphics.DrawImage(image.GetBitmap(), x, y, cx, cy);
}

}  // namespace

namespace coollist {

int HitTest(const RECT& rcClient, int x, int y, int nItemHeight, int nTopIndex, int nCount)
{
    if (x < rcClient.left || x > rcClient.right || nItemHeight <= 0)
        return -1;
    // With rows 30 high, top index 2 and 5 items, y = 45 gives row 1, item 3; y = 60 divides
    // evenly and steps back to row 1 too. y = 100 gives row 3, but only 3 rows remain from the top
    // index, so the result is -1.
    int nRow = y / nItemHeight;
    if (y % nItemHeight == 0)
        --nRow;
    return nRow < nCount - nTopIndex ? nTopIndex + nRow : -1;
}

int ClampPosition(const SCROLLINFO& si, int nPos)
{
    // For 10 items with 4 visible, UpdateScrollBar sets nMax 10 and nPage 5, so the last position
    // is 6 and shows items 6 to 9. The lower limit is applied last and wins when the page exceeds
    // the range.
    const int nMaxPos = si.nMax - static_cast<int>(si.nPage) + 1;
    if (nPos > nMaxPos)
        nPos = nMaxPos;
    return nPos < si.nMin ? si.nMin : nPos;
}

BOOL ScrollPosition(const SCROLLINFO& si, int nCode, int* pnPos)
{
    // Codes not listed below keep the current position. The steps may overshoot, since
    // ClampPosition limits the result.
    int nPos = si.nPos;
    switch (nCode) {
    case SB_LINEUP: nPos -= 1; break;
    case SB_LINEDOWN: nPos += 1; break;
    case SB_PAGEUP: nPos -= static_cast<int>(si.nPage); break;
    case SB_PAGEDOWN: nPos += static_cast<int>(si.nPage); break;
    // nTrackPos is only filled when the caller asked GetScrollInfo for it, as SIF_ALL does.
    case SB_THUMBTRACK: nPos = si.nTrackPos; break;
    case SB_TOP: nPos = si.nMin; break;
    case SB_BOTTOM: nPos = si.nMax; break;
    case SB_ENDSCROLL: return FALSE;
    default: break;
    }
    *pnPos = ClampPosition(si, nPos);
    return TRUE;
}

// The call returns after the parent has handled the message. The structure lives on the stack, so
// the parent must not keep its address, and the parent may have changed the list or destroyed the
// window by then.
void SendNotify(HWND hWnd, UINT uCode, int nItem, POINT pt, DWORD dwData, UINT uOldState)
{
    NMLISTVIEW nm = {};
    nm.hdr.hwndFrom = hWnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(hWnd));
    nm.hdr.code = uCode;
    nm.iItem = nItem;
    nm.uNewState = 1;
    nm.uOldState = uOldState;
    nm.ptAction = pt;
    nm.lParam = static_cast<LPARAM>(dwData);
    ::SendMessageW(::GetParent(hWnd), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

}  // namespace coollist

CDiskListCtrl::CDiskListCtrl()
    : m_hTitleFont(CUITheme::Instance().GetFont(kListFont)), m_hPathFont(CUITheme::Instance().GetFont(kListFont))
{
    m_VirtualDiskIcon.Load(kVirtualDiskIcon, RT_RCDATA);
    m_FolderIcon.Load(kFolderIcon, RT_RCDATA);
    m_HoverBackground.Load(kHoverBackground, RT_RCDATA);
    m_LinkNormal.Load(kLinkNormal, RT_RCDATA);
    m_LinkHot.Load(kLinkHot, RT_RCDATA);
    m_LinkPressed.Load(kLinkPressed, RT_RCDATA);
}

void CDiskListCtrl::SetToolTipText(LPCWSTR szText)
{
    // The tooltip is created with the list as its parent, so the list window must exist first.
    if (!m_ToolTip.IsWindow())
        m_ToolTip.Create(m_hWnd);
    if (szText != nullptr && szText[0] != L'\0') {
        m_ToolTip.Activate(TRUE);
        m_ToolTip.AddTool(m_hWnd, szText);
    } else {
        m_ToolTip.Activate(FALSE);
    }
}

LRESULT CDiskListCtrl::OnMouseMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
{
    // The coordinates are signed: with the mouse captured, a point left of or above the list is
    // negative.
    const POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (uMsg == WM_MOUSEMOVE) {
        const BOOL bHot = ::PtInRect(&m_rcLink, pt);
        if (bHot != m_bLinkHot) {
            m_bLinkHot = bHot;
            Invalidate(TRUE);
        }
        // The tool is the whole list, so switching the tooltip on and off confines it to the link.
        if (m_ToolTip.IsWindow())
            m_ToolTip.Activate(m_bLinkHot);
    } else if (uMsg == WM_LBUTTONDOWN || uMsg == WM_LBUTTONUP) {
        // Set for a press anywhere in the list; DrawItem shows the pressed picture only if the
        // link is hot as well.
        m_bLinkPressed = uMsg == WM_LBUTTONDOWN;
        if (m_bLinkHot)
            Invalidate(TRUE);
    }
    if (m_ToolTip.IsWindow()) {
        MSG msg = {m_hWnd, uMsg, wParam, lParam, 0, {0, 0}};
        m_ToolTip.RelayEvent(&msg);
    }
    // Lets the message go on to the base class, which tracks the hovered row and reports clicks.
    bHandled = FALSE;
    return 0;
}

void CDiskListCtrl::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    const HDC hDC = lpDrawItemStruct->hDC;
    const RECT& R = lpDrawItemStruct->rcItem;
    const int nWidth = R.right - R.left;
    const int nHeight = R.bottom - R.top;
    // Points at the record inside the list's own row, so it is valid only during this call and
    // must not be null.
    const auto* pInfo = reinterpret_cast<const CBindInfo*>(lpDrawItemStruct->itemData);
    ::SetBkMode(hDC, TRANSPARENT);
    Gdiplus::Graphics graphics(hDC);

    // DoPaint of the list sets 1 for the row under the mouse and 0 for the others.
    if (lpDrawItemStruct->itemState == 1) {
        DrawAt(graphics, m_HoverBackground, R.left, R.top, nWidth, nHeight);
        // In a row 400 wide and 50 high at top 60, a link 24 wide gets left 366 and top 73.
        const int nLinkWidth = WidthOf(m_LinkNormal);
        // The link's width also centres it vertically.
        m_rcLink.left = nWidth - nLinkWidth - kLinkRightGap;
        m_rcLink.top = nHeight / 2 + R.top - nLinkWidth / 2;
        m_rcLink.right = m_rcLink.left + nLinkWidth;
        m_rcLink.bottom = m_rcLink.top + HeightOf(m_LinkNormal);
        const CGdiPlusBitmapResource& link =
            m_bLinkHot && m_bLinkPressed ? m_LinkPressed : !m_bLinkHot ? m_LinkNormal : m_LinkHot;
        DrawAt(graphics, link, m_rcLink.left, m_rcLink.top, nLinkWidth, m_rcLink.bottom - m_rcLink.top);
    }

    const CGdiPlusBitmapResource* pIcon = nullptr;
    CString strSecond;
    // Only "f" shows the path. Other types show the fixed text, and a type other than "v" has no
    // icon.
    if (pInfo->strType == L"f") {
        pIcon = &m_FolderIcon;
        strSecond = pInfo->strPath;
    } else {
        pIcon = pInfo->strType == L"v" ? &m_VirtualDiskIcon : nullptr;
        strSecond.LoadString(kClickToLoadText);
    }
    if (pIcon != nullptr)
        DrawAt(graphics, *pIcon, R.left + kIconLeft, R.top + (nHeight - HeightOf(*pIcon)) / 2, WidthOf(*pIcon),
               HeightOf(*pIcon));

    // The virtual disk icon sets the text position for all rows, so their texts line up. The title
    // sits at the bottom of the upper half and the second line at the top of the lower half, so
    // they meet in the middle.
    RECT rcTitle = {R.left + WidthOf(m_VirtualDiskIcon) + kTitleLeftPastIcon, R.top, R.right, R.top + nHeight / 2};
    {
        SKINGUI::CSelectedFont font(hDC, m_hTitleFont);
        ::DrawTextW(hDC, pInfo->strUserName, pInfo->strUserName.GetLength(), &rcTitle, DT_SINGLELINE | DT_BOTTOM);
    }
    ::OffsetRect(&rcTitle, 0, nHeight / 2);
    SKINGUI::CSelectedFont font(hDC, m_hPathFont);
    // The old colour is put back below, because the title is drawn in whatever colour the DC holds
    // and the next row may use the same DC.
    const COLORREF crOld = ::SetTextColor(hDC, kPathColor);
    ::DrawTextW(hDC, strSecond, strSecond.GetLength(), &rcTitle, DT_SINGLELINE);
    ::SetTextColor(hDC, crOld);
}
