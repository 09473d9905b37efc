/*
 * Shows a tree whose item texts are split at tabs into columns under a header. The outer control
 * owns the tree, two headers and a scroll bar; it scrolls sideways by moving the tree and header
 * windows left by a shared offset. The tree paints its own rows into a memory DC and sends
 * custom-draw notifications to the outer control, which then writes the texts of the columns.
 * Column widths are read from the header into an array, and painting, hit testing and layout all
 * work from that copy, so a header change has to pass through UpdateColumns before the rows match
 * it.
 */
#include "dlg/optiondlg/columntreectrl.h"

#include "errorcheck/errorcheck.h"
#include "uitheme/uitheme.h"

#include <atlgdi.h>

#include <shlwapi.h>

namespace {

constexpr int kButtonBitmapId = 989;
constexpr int kStateBitmapId = 393;
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr int kCheckBoxStyle = 0x100;
constexpr int kLabelInset = 2;  // between the label rectangle and the name drawn in it

// The common-controls library is version 6 or later (the themed one).
bool IsCommonControls6()
{
    bool bSix = false;
    HMODULE hModule = ::LoadLibraryW(L"comctl32.dll");
    if (hModule != nullptr) {
        auto pfn = reinterpret_cast<DLLGETVERSIONPROC>(reinterpret_cast<void*>(::GetProcAddress(hModule, "DllGetVersion")));
        DLLVERSIONINFO dvi = {};
        // DllGetVersion needs the structure's size filled in before the call; it tells the library
        // which form of the structure it was given.
        dvi.cbSize = sizeof(dvi);
        if (pfn != nullptr && SUCCEEDED(pfn(&dvi)))
            bSix = dvi.dwMajorVersion > 5;
        ::FreeLibrary(hModule);
    }
    return bSix;
}

// A list of square pictures from a bitmap resource drawn on magenta, which becomes transparent.
bool LoadMaskedImages(WTL::CImageList& list, int nBitmapId, int cx, int nCount)
{
    HBITMAP pBmpBtns = static_cast<HBITMAP>(::LoadImageW(ATL::_AtlBaseModule.GetResourceInstance(),
                                                         MAKEINTRESOURCEW(nBitmapId), IMAGE_BITMAP, 0, 0, 0));
    ASSERT(pBmpBtns);
    if (pBmpBtns == nullptr)
        return false;
    // nCount only sets the initial capacity. The number of pictures comes from the bitmap's width
    // divided by cx: a strip 64 pixels wide with cx 16 gives indices 0 to 3.
    list.Create(cx, cx, ILC_COLOR32 | ILC_MASK, nCount, 0);
    // The list keeps its own copy of the pixels, so the bitmap can be deleted right afterwards.
    ImageList_AddMasked(list, pBmpBtns, kMagenta);
    ::DeleteObject(pBmpBtns);
    return true;
}

// Every second pixel of a line in the colour (the tree's dotted lines).
void DottedLine(HDC hDC, int x1, int y1, int x2, int y2, COLORREF cr)
{
    // The end point is excluded and coordinates must ascend: y from 10 to 16 sets pixels 10, 12
    // and 14, and a start at or past the end draws nothing. Equal x values mean a vertical line;
    // otherwise y2 is ignored.
    if (x1 == x2) {
        for (int y = y1; y < y2; y += 2)
            ::SetPixel(hDC, x1, y, cr);
    } else {
        for (int x = x1; x < x2; x += 2)
            ::SetPixel(hDC, x, y1, cr);
    }
}

}  // namespace

// ---- The tree ----

CCustomTreeChildCtrl::~CCustomTreeChildCtrl()
{
    // The window must go while this object still exists, because its window procedure leads back
    // into the object.
    if (IsWindow())
        DestroyWindow();
}

void CCustomTreeChildCtrl::InitImages()
{
    // A failed load leaves this list null, which PaintItemParts tests before it draws a button.
    // The state list is handed to the tree instead and fetched back from it when painting.
    LoadMaskedImages(m_imlButtons, kButtonBitmapId, 9, 2);
    if (LoadMaskedImages(m_imlStates, kStateBitmapId, 16, 4)) {
        ImageList_SetBkColor(m_imlStates, kBackColor);
        SetImageList(m_imlStates, TVSIL_STATE);
    }
}

// Sends the structure to the parent as if the common control had raised it. The column tree's
// OnNotify recognises the tree by hwndFrom, so the header fields are filled in on each call; the
// result is the parent's set of CDRF_ flags.
LRESULT CCustomTreeChildCtrl::NotifyParent(NMTVCUSTOMDRAW& cd)
{
    cd.nmcd.hdr.hwndFrom = m_hWnd;
    cd.nmcd.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    cd.nmcd.hdr.code = NM_CUSTOMDRAW;
    return ::SendMessageW(GetParent(), WM_NOTIFY, cd.nmcd.hdr.idFrom, reinterpret_cast<LPARAM>(&cd));
}

bool CCustomTreeChildCtrl::RowBelowClient(HTREEITEM hItem) const
{
    RECT rcClient = {};
    RECT rcRow = {};
    GetClientRect(&rcClient);
    // A row that ends exactly on the client's bottom edge counts as fully visible, and so does an
    // item for which the tree has no rectangle.
    return GetItemRect(hItem, &rcRow, FALSE) && rcRow.bottom > rcClient.bottom;
}

// Narrows the tree's own hit test to what the user sees as the item. Icon, button and check box
// always count; with full-row selection the label, the indent and the space to the right count
// too; otherwise only the text of the first field does.
HTREEITEM CCustomTreeChildCtrl::ItemAt(POINT pt) const
{
    TVHITTESTINFO hti = {};
    hti.pt = pt;
    HTREEITEM hItem = reinterpret_cast<HTREEITEM>(::SendMessageW(m_hWnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hti)));
    if (hItem == nullptr)
        return nullptr;
    if (hti.flags & (TVHT_ONITEMICON | TVHT_ONITEMBUTTON | TVHT_ONITEMSTATEICON))
        return hItem;
    if (GetStyle() & TVS_FULLROWSELECT)
        return (hti.flags & (TVHT_ONITEMLABEL | TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT)) ? hItem : nullptr;
    if (!(hti.flags & TVHT_ONITEMLABEL))
        return nullptr;
    // On the label only within the first field's text, plus a little.
    RECT rcText = {};
    if (!GetItemRect(hItem, &rcText, TRUE))
        return nullptr;
    // The tree measures its label from the whole text, tabs and later fields included, so the
    // label rectangle can reach under other columns. The first field is therefore measured here in
    // the tree's font, the one PaintRows selects. With the label at 40 and a text 50 wide, x up to
    // 96 is a hit.
    CString strText;
    GetItemText(hItem, strText);
    int nTab = strText.Find(L'\t');
    CString strFirst = nTab >= 0 ? strText.Left(nTab) : strText;
    WTL::CClientDC dc(m_hWnd);
    HGDIOBJ hOld = dc.SelectFont(GetFont());
    SIZE size = {};
    ::GetTextExtentPoint32W(dc, strFirst, strFirst.GetLength(), &size);
    dc.SelectFont(static_cast<HFONT>(hOld));
    return pt.x <= rcText.left + size.cx + 6 ? hItem : nullptr;
}

LRESULT CCustomTreeChildCtrl::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    // The casts to short keep the sign: coordinates can be negative while the mouse is captured,
    // and 0xFFFE has to become -2, not 65534.
    POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    HTREEITEM hItem = ItemAt(pt);
    if (hItem == nullptr) {
        SetFocus();
    } else {
        if (RowBelowClient(hItem)) {
            Invalidate();
            ::SendMessageW(m_hWnd, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(hItem));
        }
        SelectItem(hItem);
    }
    // The tree's own handling still follows, so expanding, check boxes and dragging keep working
    // after the selection made here.
    bHandled = FALSE;
    return 0;
}

LRESULT CCustomTreeChildCtrl::OnLButtonDblClk(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    HTREEITEM hItem = ItemAt(pt);
    if (hItem == nullptr) {
        SetFocus();
        // bHandled is still TRUE here, as ATL sets it before calling a handler, so the tree never
        // sees a double click beside an item. One on a later column thus does not expand the row.
        return 0;
    }
    if (RowBelowClient(hItem))
        Invalidate();
    else
        SelectItem(hItem);
    bHandled = FALSE;
    return 0;
}

LRESULT CCustomTreeChildCtrl::OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    // Moves away from an item are swallowed, so the tree's hover behaviour starts only where
    // ItemAt finds one.
    bHandled = ItemAt(pt) == nullptr;
    return 0;
}

// Row shading counts from the first visible row, so scrolling by one row flips the shade of every
// item. Pixels the tree merely shifts would keep the old shade; the whole client area is therefore
// invalidated before the tree handles the message.
LRESULT CCustomTreeChildCtrl::OnRepaintFirst(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    Invalidate();
    bHandled = FALSE;
    return 0;
}

LRESULT CCustomTreeChildCtrl::OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    RECT rcClient = {};
    GetClientRect(&rcClient);
    // WM_PRINTCLIENT passes the target DC in wParam, whereas WM_PAINT normally passes zero and
    // needs BeginPaint, through CPaintDC, to validate the update region. In both branches the
    // memory DC copies its picture to the target in its destructor, so it has to be declared after
    // the DC it copies to.
    if (wParam != 0) {
        WTL::CMemoryDC dcMem(reinterpret_cast<HDC>(wParam), rcClient);
        PaintRows(dcMem, rcClient);
    } else {
        WTL::CPaintDC dc(m_hWnd);
        WTL::CMemoryDC dcMem(dc, rcClient);
        PaintRows(dcMem, rcClient);
    }
    return 0;
}

void CCustomTreeChildCtrl::PaintRows(HDC hDC, const RECT& rcClient)
{
    WTL::CDCHandle dc(hDC);
    dc.FillSolidRect(&rcClient, kBackColor);
    HGDIOBJ hOldFont = dc.SelectFont(GetFont());
    dc.SetBkMode(TRANSPARENT);

    // One structure serves the whole pass; each stage changes only the fields that differ.
    NMTVCUSTOMDRAW cd = {};
    cd.nmcd.dwDrawStage = CDDS_PREPAINT;
    cd.nmcd.hdc = hDC;
    cd.nmcd.rc = rcClient;
    LRESULT lAnswer = NotifyParent(cd);
    if (lAnswer & CDRF_NOTIFYPOSTERASE) {
        cd.nmcd.dwDrawStage = CDDS_POSTERASE;
        NotifyParent(cd);
    }
    // The column tree answers the pre-paint stage with CDRF_NOTIFYITEMDRAW, which switches on the
    // item stages below. Without that answer no column text would be drawn.
    const bool bItemNotify = (lAnswer & CDRF_NOTIFYITEMDRAW) != 0;
    const DWORD dwStyle = GetStyle();
    const bool bEnabled = IsWindowEnabled() != FALSE;
    const bool bFocused = ::GetFocus() == m_hWnd;
    HTREEITEM hSelected = GetSelectedItem();

    bool bAlternate = true;  // the first visible row is shaded
    for (HTREEITEM hItem = GetNextItem(nullptr, TVGN_FIRSTVISIBLE); hItem != nullptr;
         hItem = GetNextItem(hItem, TVGN_NEXTVISIBLE), bAlternate = !bAlternate) {
        RECT rcRow = {};
        // The walk goes on past the lower edge of the window unless it is stopped, so the first
        // row that starts at or below that edge ends it.
        if (!GetItemRect(hItem, &rcRow, FALSE) || rcRow.top >= rcClient.bottom)
            break;
        rcRow.left = rcClient.left;
        rcRow.right = rcClient.right;
        if (bAlternate)
            dc.FillSolidRect(&rcRow, kAltRowColor);

        const bool bSelected = hItem == hSelected;
        cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(hItem);
        cd.nmcd.uItemState = 0;
        cd.nmcd.lItemlParam = static_cast<LPARAM>(GetItemData(hItem));
        cd.nmcd.rc = rcRow;
        if (!bEnabled) {
            cd.clrTextBk = bSelected ? ::GetSysColor(COLOR_BTNSHADOW) : kBackColor;
            cd.clrText = ::GetSysColor(COLOR_GRAYTEXT);
        } else if (bFocused) {
            cd.clrTextBk = bSelected ? ::GetSysColor(COLOR_HIGHLIGHT) : kBackColor;
            cd.clrText = ::GetSysColor(bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
            if (bSelected)
                cd.nmcd.uItemState |= CDIS_FOCUS;
        } else {
            cd.clrTextBk = (dwStyle & TVS_SHOWSELALWAYS) && bSelected ? ::GetSysColor(COLOR_INACTIVEBORDER) : kBackColor;
            cd.clrText = ::GetSysColor(COLOR_WINDOWTEXT);
        }

        // Only the first column is the tree's own.
        HRGN hClip = ::CreateRectRgn(rcRow.left, rcRow.top, rcRow.left + m_cxFirstColumn, rcRow.bottom);
        ::SelectClipRgn(hDC, hClip);
        // Stays 0 when the parent wants no item stages: the row's parts are then drawn and no
        // post-paint is sent.
        LRESULT lItem = 0;
        if (bItemNotify) {
            cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
            lItem = NotifyParent(cd);
        }
        RECT rcText = {};
        if (!(lItem & CDRF_SKIPDEFAULT) && GetItemRect(hItem, &rcText, TRUE))
            PaintItemParts(hDC, hItem, rcText, dwStyle);
        ::SelectClipRgn(hDC, nullptr);
        ::DeleteObject(hClip);
        // Sent after the clip region is removed, because the parent now draws the columns to the
        // right of the first one. It keeps each text inside its own rectangle.
        if (lItem & CDRF_NOTIFYPOSTPAINT) {
            cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
            cd.nmcd.rc = rcRow;
            NotifyParent(cd);
        }
    }
    dc.SelectFont(static_cast<HFONT>(hOldFont));
}

// Places everything from the label's left edge leftwards: item image, check box, then the column
// of lines and buttons. With the label at 100 and both pictures 16 wide, the image starts at 80,
// the check box at 64, the line runs at 54 and the button starts at 50. The order of the blocks
// matters, since each one moves x for the next.
void CCustomTreeChildCtrl::PaintItemParts(HDC hDC, HTREEITEM hItem, const RECT& rcText, DWORD dwStyle)
{
    TVITEMW item = {};
    item.hItem = hItem;
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_CHILDREN;
    item.stateMask = TVIS_STATEIMAGEMASK | TVIS_EXPANDED | TVIS_SELECTED;
    GetItem(&item);
    const int yCentre = (rcText.top + rcText.bottom) / 2;
    int x = rcText.left;

    HIMAGELIST hNormal = TreeView_GetImageList(m_hWnd, TVSIL_NORMAL);
    int cxImage = 0;
    if (hNormal != nullptr) {
        int cx = 0;
        int cy = 0;
        ImageList_GetIconSize(hNormal, &cx, &cy);
        cxImage = cx;
        x -= 4 + cx;
        ImageList_Draw(hNormal, (item.state & TVIS_SELECTED) ? item.iSelectedImage : item.iImage, hDC, x,
                       yCentre - cy / 2, ILD_TRANSPARENT);
    }
    HIMAGELIST hState = TreeView_GetImageList(m_hWnd, TVSIL_STATE);
    if ((dwStyle & kCheckBoxStyle) && hState != nullptr) {
        int cx = 0;
        int cy = 0;
        ImageList_GetIconSize(hState, &cx, &cy);
        x -= cx;
        // Bits 12 to 15 of the state hold the picture's index: 0x2000 gives 2.
        ImageList_Draw(hState, (item.state & 0xF000) >> 12, hDC, x, yCentre - cy / 2, ILD_TRANSPARENT);
    }
    const HTREEITEM hParent = GetParentItem(hItem);
    const int xLine = x - cxImage / 2 - 2;
    // The row's lines come in three pieces: a stub towards the item, the upper half of the
    // vertical line towards the parent or previous sibling, and the lower half only when another
    // sibling follows. A first root item has no upper half, as nothing lies above it.
    if (dwStyle & TVS_HASLINES) {
        if (hParent != nullptr || (dwStyle & TVS_LINESATROOT))
            DottedLine(hDC, xLine, yCentre, x, yCentre, kLineColor);
        if (hParent != nullptr || ((dwStyle & TVS_LINESATROOT) && GetNextItem(hItem, TVGN_PREVIOUS) != nullptr))
            DottedLine(hDC, xLine, rcText.top, xLine, yCentre, kLineColor);
        if (GetNextSiblingItem(hItem) != nullptr)
            DottedLine(hDC, xLine, yCentre, xLine, rcText.bottom, kLineColor);
        // An ancestor with a later sibling needs its vertical line carried through this row. Each
        // level is taken to be cxImage + 3 pixels wide, 19 for a 16-pixel image; a tree indent of
        // another size would put these lines out of step with the buttons.
        int xAncestor = xLine;
        for (HTREEITEM hAncestor = hParent; hAncestor != nullptr; hAncestor = GetParentItem(hAncestor)) {
            xAncestor -= cxImage + 3;
            if (GetNextSiblingItem(hAncestor) != nullptr)
                DottedLine(hDC, xAncestor, rcText.top, xAncestor, rcText.bottom, kLineColor);
        }
    }
    // Drawn after the lines so that the button covers their crossing. The offset of 4 centres a
    // 9-pixel picture on it. Only items that really have children inserted get a button.
    if ((dwStyle & TVS_HASBUTTONS) && !m_imlButtons.IsNull() && GetChildItem(hItem) != nullptr)
        ImageList_Draw(m_imlButtons, (item.state & TVIS_EXPANDED) ? 1 : 0, hDC, xLine - 4, yCentre - 4, ILD_TRANSPARENT);
}

// ---- The column tree ----

CColumnTreeCtrl::CColumnTreeCtrl() = default;

CColumnTreeCtrl::~CColumnTreeCtrl() = default;

HWND CColumnTreeCtrl::Create(HWND hParent, const RECT& rect, UINT nId, DWORD dwStyle)
{
    RECT rc = rect;
    HWND hWnd = CWindowImpl::Create(hParent, &rc, nullptr, dwStyle, 0, nId);
    if (hWnd != nullptr)
        Initialize();
    return hWnd;
}

BOOL CColumnTreeCtrl::SubclassWindow(HWND hWnd)
{
    if (!CWindowImpl::SubclassWindow(hWnd))
        return FALSE;
    Initialize();
    return TRUE;
}

void CColumnTreeCtrl::Initialize()
{
    // Makes a second call do nothing, so the children are created once.
    if (m_Tree.IsWindow())
        return;
    RECT rc = {0, 0, 0, 0};
    // TVS_NOHSCROLL because sideways scrolling is done by moving the whole tree window. The
    // children start with empty rectangles and get their places from UpdateColumns at the end.
    m_Tree.Create(m_hWnd, &rc, nullptr, WS_CHILD | WS_VISIBLE | TVS_NOHSCROLL | kCheckBoxStyle | TVS_NOTOOLTIPS, 0,
                  kTreeId);
    m_Header.Create(m_hWnd, rc, nullptr, WS_CHILD | WS_VISIBLE | HDS_FULLDRAG | HDS_BUTTONS, 0, kHeaderId);
    m_Filler.Create(m_hWnd, rc, nullptr, WS_CHILD, 0, kFillerId);
    m_HScroll.Create(m_hWnd, rc, nullptr, WS_CHILD | SBS_HORZ | SBS_BOTTOMALIGN, 0, kHScrollId);
    m_Tree.InitImages();
    HFONT hFont = CUITheme::Instance().GetFont(2);
    m_Header.SetFont(hFont);
    m_Filler.SetFont(hFont);
    m_nMargin = IsCommonControls6() ? 9 : 6;
    // Measured after the font is set, since the header's height follows it; the layout in
    // UpdateColumns then needs the value.
    m_cyHeader = HeaderHeight();
    m_nOffset = 0;
    UpdateColumns();
}

int CColumnTreeCtrl::HeaderHeight() const
{
    // HDM_LAYOUT moves nothing: it only reports the position the header would take inside the
    // rectangle, of which just the height is used.
    RECT rc = {0, 0, 1000, 1000};
    WINDOWPOS wp = {};
    HDLAYOUT layout = {&rc, &wp};
    ::SendMessageW(m_Header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
    return wp.cy;
}

bool CColumnTreeCtrl::TreeHasVScroll() const
{
    // The tree sets and clears this style bit as its vertical bar comes and goes, so the answer is
    // valid only for the moment of the call.
    return (m_Tree.GetStyle() & WS_VSCROLL) != 0;
}

int CColumnTreeCtrl::InsertColumn(int nIndex, LPCWSTR szText, int nFormat, int nWidth)
{
    // The widths and formats live in fixed arrays: a column beyond them is refused.
    const int nCnt = m_Header.GetItemCount();
    ASSERT(nCnt < MAX_COLUMN_COUNT);
    if (nCnt >= MAX_COLUMN_COUNT)
        return -1;
    HDITEMW hdi = {};
    hdi.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
    hdi.cxy = nWidth;
    hdi.pszText = const_cast<LPWSTR>(szText);
    hdi.fmt = nFormat;
    // The header appends when nIndex lies past its end, so the position it returns is used from
    // here on.
    int nNew = m_Header.InsertItem(nIndex, &hdi);
    if (nNew < 0)
        return -1;
    // Formats follow their columns.
    for (int i = m_nColumns; i > nNew; --i)
        m_arrFormats[i] = m_arrFormats[i - 1];
    // m_nColumns is still the old count here. With formats a, b, c and nNew 1 the loop leaves a,
    // b, b, c, and this write makes it a, new, b, c.
    m_arrFormats[nNew] = nFormat;
    HDITEMW filler = {};
    filler.mask = HDI_WIDTH;
    // Wider than the filler's window, so that the item's right-hand divider lies outside the
    // visible part.
    filler.cxy = ::GetSystemMetrics(SM_CXVSCROLL) + 5;
    if (m_Filler.GetItemCount() == 0)
        m_Filler.InsertItem(0, &filler);
    UpdateColumns();
    return nNew;
}

BOOL CColumnTreeCtrl::DeleteColumn(int nIndex)
{
    if (!m_Header.DeleteItem(nIndex))
        return FALSE;
    // Only the formats are moved down by hand; the widths are read afresh by UpdateColumns.
    for (int i = nIndex; i + 1 < m_nColumns; ++i)
        m_arrFormats[i] = m_arrFormats[i + 1];
    if (m_Header.GetItemCount() == 0)
        m_Filler.DeleteItem(0);
    UpdateColumns();
    return TRUE;
}

void CColumnTreeCtrl::UpdateColumns()
{
    int nCnt = m_Header.GetItemCount();
    ASSERT(nCnt<=MAX_COLUMN_COUNT);  // InsertColumn keeps it so
    if (nCnt > MAX_COLUMN_COUNT)
        nCnt = MAX_COLUMN_COUNT;
    m_nColumns = nCnt;
    m_cxTotal = 0;
    for (int i = 0; i < nCnt; ++i) {
        HDITEMW hdi = {};
        hdi.mask = HDI_WIDTH;
        m_Header.GetItem(i, &hdi);
        m_arrWidths[i] = hdi.cxy;
        m_cxTotal += hdi.cxy;
    }
    m_Tree.SetFirstColumnWidth(nCnt > 0 ? m_arrWidths[0] : 0);
    // Makes OnNotify refuse the next item-changing notification from the header, once; the refusal
    // clears the flag again.
    m_bHeaderGuard = true;
    UpdateScroller();
}

// Clamps the offset and places all children. With a client width of 300, columns of 400 and a
// vertical bar of 17, nTotal is 417 and the largest offset 117; the tree then sits at -117 and is
// 417 wide. Its right edge thus always meets the client's right edge, which keeps its vertical bar
// in view.
void CColumnTreeCtrl::UpdateScroller()
{
    // WM_SIZE can arrive before Initialize has created the children.
    if (!m_Tree.IsWindow())
        return;
    RECT rcClient = {};
    GetClientRect(&rcClient);
    const int cx = rcClient.right;
    const int cy = rcClient.bottom;
    const bool bVScroll = TreeHasVScroll();
    const int cxVScroll = bVScroll ? ::GetSystemMetrics(SM_CXVSCROLL) : 0;
    const int cyHScroll = ::GetSystemMetrics(SM_CYHSCROLL);
    const int nTotal = m_cxTotal + cxVScroll;

    // The upper limit goes first: when everything fits, nTotal - cx is zero or negative, and the
    // second test brings the offset back to 0.
    if (m_nOffset > nTotal - cx)
        m_nOffset = nTotal - cx;
    if (m_nOffset < 0)
        m_nOffset = 0;
    SCROLLINFO si = {sizeof(si), SIF_PAGE | SIF_RANGE | SIF_POS, 0, nTotal, static_cast<UINT>(cx), m_nOffset, 0};
    m_HScroll.SetScrollInfo(&si, TRUE);

    const bool bNarrow = cx < nTotal;
    const int cxWide = bNarrow ? cx + m_nOffset : cx;
    const bool bShowHScroll = bNarrow && cy >= m_cyHeader + cyHScroll;
    m_HScroll.ShowWindow(bShowHScroll ? SW_SHOW : SW_HIDE);
    m_Header.SetWindowPos(nullptr, -m_nOffset, 0, cxWide - cxVScroll, m_cyHeader, SWP_NOZORDER | SWP_NOACTIVATE);
    m_Filler.SetWindowPos(nullptr, cx - cxVScroll, 0, cxVScroll, m_cyHeader,
                          SWP_NOZORDER | SWP_NOACTIVATE | (bVScroll ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    m_Tree.SetWindowPos(nullptr, -m_nOffset, m_cyHeader, cxWide, cy - m_cyHeader - (bShowHScroll ? cyHScroll : 0),
                        SWP_NOZORDER | SWP_NOACTIVATE);
    m_HScroll.SetWindowPos(nullptr, 0, cy - cyHScroll, cx - cxVScroll, cyHScroll, SWP_NOZORDER | SWP_NOACTIVATE);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

CString CColumnTreeCtrl::FieldOf(const CString& strText, int nColumn)
{
    // A field counts only when a tab ends it: in "a\tb\t" field 1 is "b", in "a\tb" it is empty. A
    // field past the last tab is empty too.
    if (strText.Find(L'\t') < 0)
        return nColumn == 0 ? strText : CString();
    int nStart = 0;
    for (int i = 0; i < nColumn; ++i) {
        int nTab = strText.Find(L'\t', nStart);
        if (nTab < 0)
            return CString();
        nStart = nTab + 1;
    }
    int nEnd = strText.Find(L'\t', nStart);
    return nEnd < 0 ? CString() : strText.Mid(nStart, nEnd - nStart);
}

CString CColumnTreeCtrl::GetItemText(HTREEITEM hItem, int nColumn) const
{
    CString strText;
    m_Tree.GetItemText(hItem, strText);
    return FieldOf(strText, nColumn);
}

void CColumnTreeCtrl::SetItemText(HTREEITEM hItem, int nColumn, LPCWSTR szText)
{
    CString strOld;
    m_Tree.GetItemText(hItem, strOld);
    // The whole text is rebuilt with one tab per column, which also converts a text without tabs:
    // with three columns, setting column 1 of "name" to "x" gives "name\tx\t\t". szText must not
    // contain a tab, or the fields after it would shift.
    CString strNew;
    for (int i = 0; i < m_nColumns; ++i) {
        strNew += i == nColumn ? CString(szText) : FieldOf(strOld, i);
        strNew += L'\t';
    }
    m_Tree.SetItemText(hItem, strNew);
}

CString CColumnTreeCtrl::MakeItemText(std::initializer_list<CString> fields) const
{
    CString strText;
    auto it = fields.begin();
    // The column count decides, not the number of fields: surplus fields are dropped, and before
    // any column is inserted the result is empty. So the columns have to exist first.
    for (int i = 0; i < m_nColumns; ++i) {
        if (it != fields.end())
            strText += *it++;
        strText += L'\t';
    }
    return strText;
}

CColumnTreeCtrl::CBulkUpdate::CBulkUpdate(CColumnTreeCtrl& tree) : m_tree(tree)
{
    // Only the outermost object turns redrawing off. The count rises even without a tree window,
    // so that the destructor's decrement always matches.
    if (m_tree.m_nBulkDepth++ == 0 && m_tree.m_Tree.IsWindow())
        m_tree.m_Tree.SetRedraw(FALSE);
}

CColumnTreeCtrl::CBulkUpdate::~CBulkUpdate()
{
    if (--m_tree.m_nBulkDepth != 0 || !m_tree.m_Tree.IsWindow())
        return;
    // Redrawing comes back before the layout, because UpdateScroller reads the tree's scroll-bar
    // style and repaints all children.
    m_tree.m_Tree.SetRedraw(TRUE);
    // The vertical scroll bar may have come or gone: the header and the filler follow it.
    m_tree.UpdateScroller();
}

HTREEITEM CColumnTreeCtrl::HitTest(POINT pt, UINT* pFlags, int* pnColumn) const
{
    TVHITTESTINFO hti = {};
    // The tree window sits at -m_nOffset, m_cyHeader: with offset 100 and a header of 20, the
    // point (50, 60) becomes (150, 40) in the tree.
    hti.pt.x = pt.x + m_nOffset;
    hti.pt.y = pt.y - m_cyHeader;
    HTREEITEM hItem = reinterpret_cast<HTREEITEM>(::SendMessageW(m_Tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hti)));
    if (pnColumn != nullptr)
        *pnColumn = 0;
    if (hItem != nullptr && (hti.flags & (TVHT_ONITEMLABEL | TVHT_ONITEMRIGHT))) {
        int nLeft = 0;
        for (int i = 0; i < m_nColumns; ++i) {
            // Both ends are inclusive and the left column wins: with widths 100 and 80, x 100 is
            // column 0 and 101 is column 1. A point past the last column yields no item and
            // TVHT_NOWHERE.
            if (hti.pt.x >= nLeft && hti.pt.x <= nLeft + m_arrWidths[i]) {
                if (pFlags != nullptr)
                    *pFlags = TVHT_ONITEMLABEL;
                if (pnColumn != nullptr)
                    *pnColumn = i;
                return hItem;
            }
            nLeft += m_arrWidths[i];
        }
        if (pFlags != nullptr)
            *pFlags = TVHT_NOWHERE;
        return nullptr;
    }
    if (pFlags != nullptr)
        *pFlags = hti.flags;
    return hItem;
}

LRESULT CColumnTreeCtrl::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    UpdateScroller();
    return 0;
}

LRESULT CColumnTreeCtrl::OnHScroll(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    RECT rcClient = {};
    GetClientRect(&rcClient);
    const int cx = rcClient.right;
    int nOffset = m_nOffset;
    switch (LOWORD(wParam)) {
    case SB_LINELEFT: nOffset -= kLineScroll; break;
    case SB_LINERIGHT: nOffset += kLineScroll; break;
    case SB_PAGELEFT: nOffset -= cx; break;
    case SB_PAGERIGHT: nOffset += cx; break;
    case SB_THUMBTRACK: nOffset = HIWORD(wParam); break;
    case SB_LEFT: nOffset = 0; break;
    case SB_RIGHT: nOffset = m_cxTotal - cx; break;
    // The final thumb position and the end of scrolling need no work, as SB_THUMBTRACK has already
    // moved the view.
    default: return 0;
    }
    const int nTotal = m_cxTotal + (TreeHasVScroll() ? ::GetSystemMetrics(SM_CXVSCROLL) : 0);
    if (nOffset > nTotal - cx)
        nOffset = nTotal - cx;
    if (nOffset < 0)
        nOffset = 0;
    // Skipped when the limits leave the offset unchanged, since UpdateScroller repaints everything
    // at once.
    if (nOffset != m_nOffset) {
        m_nOffset = nOffset;
        m_HScroll.SetScrollPos(m_nOffset);
        UpdateScroller();
    }
    return 0;
}

// The first two stages only ask for the next one; the texts are drawn after the tree has painted
// the row's shade, lines and pictures. Rectangles are in the tree's client coordinates, so the
// scroll offset plays no part here.
LRESULT CColumnTreeCtrl::DrawColumnTexts(NMTVCUSTOMDRAW* pcd)
{
    switch (pcd->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: return CDRF_NOTIFYPOSTPAINT;
    case CDDS_ITEMPOSTPAINT: break;
    default: return CDRF_DODEFAULT;
    }
    if (::IsRectEmpty(&pcd->nmcd.rc))
        return CDRF_DODEFAULT;
    HDC hDC = pcd->nmcd.hdc;
    HTREEITEM hItem = reinterpret_cast<HTREEITEM>(pcd->nmcd.dwItemSpec);
    CString strText;
    m_Tree.GetItemText(hItem, strText);
    const UINT uFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;

    RECT rcLabel = {};
    m_Tree.GetItemRect(hItem, &rcLabel, TRUE);
    CString strFirst = FieldOf(strText, 0);
    if (strText.Find(L'\t') >= 0)
        strFirst = strText.Left(strText.Find(L'\t'));
    // Measured without the ellipsis: measuring into an empty rectangle would shorten the name to
    // "..." before it is ever drawn. The ellipsis only applies where the first column cuts it.
    RECT rcCalc = {0, 0, 0, 0};
    ::DrawTextW(hDC, strFirst, strFirst.GetLength(), &rcCalc, (uFormat & ~DT_END_ELLIPSIS) | DT_CALCRECT);
    const int cxFirst = m_nColumns > 0 ? m_arrWidths[0] : 0;
    // The text sits kLabelInset inside the label: the rectangle is that much wider on each side
    // than the text, so that only the first column's edge can shorten it.
    RECT rc = {rcLabel.left, rcLabel.top, rcLabel.left + rcCalc.right + 2 * kLabelInset, rcLabel.bottom};
    // With the label at 40 and a text 50 wide the rectangle runs to 94, leaving exactly 50 after
    // the inset. A first column of 80 cuts it to 42..78, and the ellipsis appears.
    if (rc.right > cxFirst)
        rc.right = cxFirst;
    ::InflateRect(&rc, -kLabelInset, -1);
    HFONT hUnderline = nullptr;
    HGDIOBJ hOldFont = nullptr;
    if ((m_Tree.GetStyle() & TVS_TRACKSELECT) &&
        reinterpret_cast<HTREEITEM>(::SendMessageW(m_Tree, TVM_GETNEXTITEM, TVGN_DROPHILITE, 0)) == hItem) {
        LOGFONTW lf = {};
        ::GetObjectW(m_Tree.GetFont(), sizeof(lf), &lf);
        lf.lfUnderline = TRUE;
        hUnderline = ::CreateFontIndirectW(&lf);
        hOldFont = ::SelectObject(hDC, hUnderline);
    }
    ::SetBkMode(hDC, TRANSPARENT);
    ::DrawTextW(hDC, strFirst, strFirst.GetLength(), &rc, uFormat);
    // The old font goes back first: a font still selected into a DC must not be deleted, and the
    // other columns are drawn without the underline.
    if (hUnderline != nullptr) {
        ::SelectObject(hDC, hOldFont);
        ::DeleteObject(hUnderline);
    }
    if (m_Tree.IsWindowEnabled() && !(m_Tree.GetStyle() & TVS_FULLROWSELECT))
        ::SetTextColor(hDC, ::GetSysColor(COLOR_WINDOWTEXT));
    int nLeft = cxFirst;
    for (int j = 1; j < m_nColumns; ++j) {
        // A column starting at 100 with width 80 and margin 9 gets its text between 110 and 177.
        RECT rcCol = {nLeft + 1 + m_nMargin, pcd->nmcd.rc.top + 1, nLeft + m_arrWidths[j] - 1 - 2,
                      pcd->nmcd.rc.bottom - 1};
        // Advanced before the test below, so that a column too narrow for text still takes up its
        // width.
        nLeft += m_arrWidths[j];
        if (rcCol.left < 0 || rcCol.right < 0 || rcCol.left >= rcCol.right)
            continue;
        const UINT uAlign = (m_arrFormats[j] & HDF_RIGHT) ? DT_RIGHT : (m_arrFormats[j] & HDF_CENTER) ? DT_CENTER : DT_LEFT;
        CString strField = FieldOf(strText, j);
        ::DrawTextW(hDC, strField, strField.GetLength(), &rcCol, uFormat | uAlign);
    }
    return CDRF_DODEFAULT;
}

LRESULT CColumnTreeCtrl::OnNotify(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    NMHDR* pHdr = reinterpret_cast<NMHDR*>(lParam);
    if (pHdr->hwndFrom == m_Tree.m_hWnd) {
        // Answered here and not passed on, so the outer parent never sees the tree's custom draw.
        if (pHdr->code == NM_CUSTOMDRAW)
            return DrawColumnTexts(reinterpret_cast<NMTVCUSTOMDRAW*>(lParam));
        if (pHdr->code == TVN_ITEMEXPANDINGW)
            Invalidate();
        else if (pHdr->code == TVN_ITEMEXPANDEDW)
            UpdateScroller();
    } else if (pHdr->hwndFrom == m_Header.m_hWnd) {
        if (pHdr->code == HDN_ITEMCHANGINGW || pHdr->code == HDN_ITEMCHANGINGA) {
            // The ANSI and wide structures agree in the members used here, so one cast serves both
            // codes.
            NMHEADERW* pnm = reinterpret_cast<NMHEADERW*>(lParam);
            if (m_bHeaderGuard) {
                m_bHeaderGuard = false;
                return 1;
            }
            // Returning 1 tells the header not to apply a width below the minimum.
            if (pnm->pitem != nullptr && (pnm->pitem->mask & HDI_WIDTH) && pnm->pitem->cxy < m_cxMinColumn) {
                pnm->pitem->cxy = m_cxMinColumn + 1;
                return 1;
            }
            return 0;
        }
        if (pHdr->code == HDN_ITEMCHANGEDW || pHdr->code == HDN_ITEMCHANGEDA) {
            // The rows are painted from the stored widths, so these are read again before the tree
            // repaints.
            UpdateColumns();
            m_Tree.Invalidate();
            return 0;
        }
    } else if (pHdr->hwndFrom != m_Filler.m_hWnd) {
        // Anything else goes back to the child that sent it.
        return ::SendMessageW(pHdr->hwndFrom, OCM_NOTIFY, wParam, lParam);
    } else {
        return 0;
    }
    // The parent sees the tree's and the header's notifications as the column tree's.
    HWND hFrom = pHdr->hwndFrom;
    UINT_PTR idFrom = pHdr->idFrom;
    pHdr->hwndFrom = m_hWnd;
    pHdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    LRESULT lResult = ::SendMessageW(GetParent(), WM_NOTIFY, pHdr->idFrom, lParam);
    // The structure belongs to the sender, which gets its own window and id back after the parent
    // has seen the changed ones.
    pHdr->hwndFrom = hFrom;
    pHdr->idFrom = idFrom;
    return lResult;
}

LRESULT CColumnTreeCtrl::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    WTL::CPaintDC dc(m_hWnd);
    // With both bars showing, neither the tree nor the horizontal bar covers the square where they
    // meet, so it is filled here.
    if (TreeHasVScroll() && m_HScroll.IsWindowVisible()) {
        RECT rcClient = {};
        GetClientRect(&rcClient);
        RECT rcCorner = {rcClient.right - ::GetSystemMetrics(SM_CXVSCROLL), rcClient.bottom - ::GetSystemMetrics(SM_CYHSCROLL),
                         rcClient.right, rcClient.bottom};
        ::FillRect(dc, &rcCorner, ::GetSysColorBrush(COLOR_BTNFACE));
    }
    return 0;
}

LRESULT CColumnTreeCtrl::OnEnable(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    const BOOL bEnable = wParam != 0;
    // Disabling a parent does not change its children's own enabled state, and PaintRows picks its
    // colours by the tree's.
    m_Tree.EnableWindow(bEnable);
    m_Header.EnableWindow(bEnable);
    m_Filler.EnableWindow(bEnable);
    m_HScroll.EnableWindow(bEnable);
    return 0;
}

LRESULT CColumnTreeCtrl::OnSettingChange(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    m_Tree.SendMessage(uMsg, wParam, lParam);
    m_HScroll.SendMessage(uMsg, wParam, lParam);
    HFONT hTreeFont = m_Tree.GetFont();
    m_Header.SetFont(hTreeFont);
    m_Filler.SetFont(hTreeFont);
    m_Header.SendMessage(uMsg, wParam, lParam);
    m_Filler.SendMessage(uMsg, wParam, lParam);
    HFONT hDefault = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    m_Header.SetFont(hDefault);
    m_Filler.SetFont(hDefault);
    // Measured again once the final fonts are in place, because the layout that follows puts the
    // tree directly below the header.
    m_cyHeader = HeaderHeight();
    UpdateScroller();
    return 0;
}
