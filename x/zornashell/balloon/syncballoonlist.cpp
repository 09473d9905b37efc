/*
 * Keeps the balloon's rows in m_vecItems and answers the base list control when it needs a cell's
 * text, alignment, font, picture or cursor. InsertItem and DeleteAllItems change the vector first
 * and touch the window only if there is one. The mode, set by the balloon before it fills the
 * rows, decides whether the last column shows a size or a speed, whether progress bars are drawn
 * and whether names act as links. Initialise loads the pictures and columns that the drawing code
 * relies on.
 */
#include "balloon/syncballoonlist.h"

#include "balloon/balloonstrings.h"
#include "common/filehlper.h"
#include "errorcheck/errorcheck.h"
#include "uitheme/uitheme.h"
#include "zornahelper/zornastate.h"
#include "zornashell_hlp.h"

#include <gdiplus.h>

#include <cwchar>

namespace {

constexpr double kMiB = 1048576.0;
constexpr double kKiB = 1024.0;
constexpr int kSpeedMBFrom = 1000;  // KB/s above which a speed reads in MB/s
constexpr int kNameLength = 12;
constexpr int kNameHead = 3;
// DrawProgressBar takes a higher value for an error, so a state added after this one has to move
// the limit.
constexpr int kLastState = kSyncItemBalloonFailed;
constexpr COLORREF kAlternateRow = RGB(225, 240, 248);

// The columns: title, width, fixed, cell format.
struct ColumnSpec {
    UINT nTitleId;
    int nWidth;
    BOOL bFixed;
    int nFormat;
};
// The order must agree with kColName and kColSize, by which GetItemText picks a cell. The widths
// add up to 214, which is the balloon's list width of 220 less its inset of 3 on either side.
constexpr ColumnSpec kColumns[] = {
    {IDS_BALLOON_COLSTATE, 14, TRUE, LISTFMT_CUSTOM},
    {IDS_BALLOON_COLNAME, 135, FALSE, LISTFMT_HYPERLINK},
    {IDS_BALLOON_COLSIZE, 65, FALSE, LISTFMT_NONE},
};

bool IsTransferState(int nState)
{
    return nState == kSyncItemDownload || nState == kSyncItemUpload;
}

// These are the same two types for which CSyncBalloon::OnListClick opens a file, so link look and
// click behaviour must change together.
bool IsRecentMode(int nMode)
{
    return nMode == ZNST_AllFileHasSync || nMode == ZNST_Idle;
}

CString Field(const WCHAR* sz)
{
    return CString(sz, static_cast<int>(wcsnlen(sz, kSyncItemTextLength)));
}

// COLORREF and GDI+ order their colour bytes differently, so the parts are passed one by one, with
// full alpha.
Gdiplus::Color Opaque(COLORREF clr)
{
    return Gdiplus::Color(255, GetRValue(clr), GetGValue(clr), GetBValue(clr));
}

}  // namespace

CSyncBallonList::CSyncBallonList() = default;

CSyncBallonList::~CSyncBallonList()
{
    if (IsWindow())
        DestroyWindow();
}

// Returns the first match without regard to case, or -1; a null path matches no row.
int CSyncBallonList::FindItem(LPCWSTR szPath)
{
    for (size_t i = 0; i < m_vecItems.size(); ++i) {
        if (MatchItem(m_vecItems[i], szPath))
            return static_cast<int>(i);
    }
    return -1;
}

bool CSyncBallonList::MatchItem(const SyncListItem& row, LPCWSTR szPath)
{
    return szPath && Field(row.info.szPath).CompareNoCase(szPath) == 0;
}

BOOL CSyncBallonList::InsertItem(int nIndex, const SyncItemInfo& item, BOOL bPriority)
{
    const int nCount = GetItemCount();
    // -1 appends. With three rows, 0 to 2 insert before that row and 3 is refused; in an empty
    // list 0 is accepted too.
    if (nIndex == -1)
        nIndex = nCount;
    else if (nIndex < -1 || (nIndex >= nCount && !(nIndex == 0 && nCount == 0)))
        return FALSE;
    SyncListItem row;
    row.info = item;
    row.bPriority = bPriority ? 1 : 0;
    m_vecItems.insert(m_vecItems.begin() + nIndex, row);
    if (IsWindow())
        RefreshList();
    return TRUE;
}

void CSyncBallonList::DeleteAllItems()
{
    m_vecItems.clear();
    // The hot indices would otherwise point at a row that no longer exists.
    m_nHotItem = -1;
    m_nHotSubItem = -1;
    if (IsWindow())
        Base::DeleteAllItems();
}

CString CSyncBallonList::GetItemText(int nItem, int nColumn)
{
    CString strText;
    if (nItem < 0 || nItem >= GetItemCount())
        return strText;
    const SyncItemInfo& info = m_vecItems[nItem].info;
    switch (nColumn) {
    case kColName:
        strText = CompactFileName(Field(info.szName), kNameLength, kNameHead);
        break;
    case kColSize:
        // Outside the transfer view the column is a size: 1572864 reads "1.5M", 512 reads "0.5KB",
        // and zero stays blank.
        if (m_nMode != ZNST_Sync) {
            if (info.dSize >= kMiB)
                strText.Format(L"%.1fM", info.dSize / kMiB);
            else if (info.dSize > 0)
                strText.Format(L"%.1fKB", info.dSize / kKiB);
        } else if (IsTransferState(info.nState)) {
            // A waiting row shows a fixed text instead of its speed. Otherwise 1000 still reads
            // "1000KB/S" while 3072 reads "3MB/S"; a row without speed, or one being deleted,
            // stays blank.
            if (info.bWaiting)
                strText = LoadResString(IDS_BALLOON_TRANSFERRING);
            else if (info.nSpeed > kSpeedMBFrom)
                strText.Format(L"%.fMB/S", info.nSpeed / kKiB);
            else if (info.nSpeed > 0)
                strText.Format(L"%.fKB/S", static_cast<double>(info.nSpeed));
        }
        break;
    default:
        break;
    }
    return strText;
}

int CSyncBallonList::GetItemFlags(int nItem, int nColumn)
{
    if (nColumn == kColSize && IsRecentMode(m_nMode))
        return LISTFLG_RIGHT;
    return Base::GetItemFlags(nItem, nColumn);
}

CString CSyncBallonList::GetItemTipText(int nItem, int)
{
    if (nItem < 0 || nItem >= GetItemCount())
        return CString();
    // The cell may show a shortened name, so the tip gives the full one.
    return Field(m_vecItems[nItem].info.szName);
}

HFONT CSyncBallonList::GetItemFont(int nItem, int nColumn)
{
    return m_hFont ? m_hFont : Base::GetItemFont(nItem, nColumn);
}

// The indices follow the order of the images array in Initialise. A state without a picture gives
// null, and DrawCustomItem then leaves the cell empty.
Gdiplus::Bitmap* CSyncBallonList::StateImage(int nState) const
{
    switch (nState) {
    case kSyncItemWaitDownload:
    case kSyncItemDownload:
        return m_imgStates[0].GetBitmap();
    case kSyncItemWaitUpload:
    case kSyncItemUpload:
        return m_imgStates[1].GetBitmap();
    case kSyncItemFailed:
    case kSyncItemFailedAlike:
        return m_imgStates[2].GetBitmap();
    case kSyncItemDeleted:
        return m_imgStates[3].GetBitmap();
    case kSyncItemBalloonFailed:
        return m_imgStates[4].GetBitmap();
    default:
        return nullptr;
    }
}

void CSyncBallonList::DrawCustomItem(WTL::CDCHandle dc, int nItem, int, const CRect& rcCell)
{
    if (nItem < 0 || nItem >= GetItemCount())
        return;
    Gdiplus::Bitmap* pImage = StateImage(m_vecItems[nItem].info.nState);
    if (!pImage)
        return;
    const INT cx = static_cast<INT>(pImage->GetWidth());
    const INT cy = static_cast<INT>(pImage->GetHeight());
    Gdiplus::Graphics graphics(dc);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    // The target is given in the picture's own pixel size, so its stored resolution cannot scale
    // it. It is centred: 10 pixels in a cell of 14 leave 2 on each side.
    graphics.DrawImage(pImage, Gdiplus::Rect(rcCell.left + (rcCell.Width() - cx) / 2,
                                             rcCell.top + (rcCell.Height() - cy) / 2, cx, cy));
}

void CSyncBallonList::DrawItem(WTL::CDCHandle dc, int nItem, const CRect& rcItem)
{
    // The row under the mouse is outlined where its name opens the file; no row is ever shown
    // selected.
    if (nItem == m_nHotItem && IsRecentMode(m_nMode))
        DrawRoundRect(dc, rcItem, m_palette.selectionOuter, m_palette.selectionInner);
    else
        DrawAlternateRow(dc, nItem, rcItem);
    // The order matters: the bar covers the row's background, and the cells are drawn over both.
    DrawProgressBar(dc, nItem, rcItem);
    DrawItemCells(dc, nItem, rcItem, FALSE, LISTLINK_PLAIN);
}

void CSyncBallonList::DrawProgressBar(WTL::CDCHandle dc, int nItem, const CRect& rcItem)
{
    if (nItem < 0 || nItem >= GetItemCount())
        return;
    const SyncItemInfo& info = m_vecItems[nItem].info;
    if (info.nState > kLastState) {
        ASSERT(0);
        return;
    }
    if (m_nMode != ZNST_Sync || !IsTransferState(info.nState) || info.bWaiting)
        return;
    const INT nWidth = rcItem.Width();
    // Whole pixels, rounded down: 25 percent of 214 gives 53, and the rest takes the remaining
    // 161, so no gap shows between the two parts.
    const INT nDone = nWidth * info.nProgress / 100;
    const INT nTop = rcItem.bottom - kProgressHeight;
    Gdiplus::Graphics graphics(dc);
    Gdiplus::SolidBrush brushDone(Opaque(kProgressDone));
    Gdiplus::SolidBrush brushRest(Opaque(kProgressRest));
    graphics.FillRectangle(&brushDone, rcItem.left, nTop, nDone, kProgressHeight);
    graphics.FillRectangle(&brushRest, rcItem.left + nDone, nTop, nWidth - nDone, kProgressHeight);
}

BOOL CSyncBallonList::Initialise()
{
    const UINT images[] = {IDR_SYNCSTATE_DOWN, IDR_SYNCSTATE_UP, IDR_SYNCSTATE_FAILED, IDR_SYNCSTATE_DELETED,
                           IDR_SYNCSTATE_TASKFAILED};
    for (size_t i = 0; i < ARRAYSIZE(images); ++i)
        m_imgStates[i].Load(images[i], RT_RCDATA);
    // Columns are added just once, even if this runs again.
    if (GetColumnCount() == 0) {
        for (const ColumnSpec& column : kColumns)
            AddColumn(LoadResString(column.nTitleId), column.nWidth, -1, column.bFixed, column.nFormat, 0);
    }
    EnableSort(FALSE);
    ShowHeader(FALSE);
    ShowScrollBar(SB_BOTH, FALSE);
    ShowAlternateRows(FALSE);
    m_hFont = CUITheme::Instance().GetFont(0);
    if (!Base::Initialise())
        return FALSE;
    // SWP_FRAMECHANGED makes Windows work out the frame anew, without which the removed edges
    // could stay visible.
    ModifyStyleEx(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE, 0, SWP_FRAMECHANGED);
    // The balloon is never the active window: the cells' tips must show all the same.
    m_wndToolTip.ModifyStyle(0, TTS_ALWAYSTIP);
    return TRUE;
}

BOOL CSyncBallonList::LoadSettings()
{
    if (!Base::LoadSettings())
        return FALSE;
    // Set after the base class has loaded its settings, so that these two colours prevail.
    m_palette.background = kBackground;
    m_palette.alternateRow = kAlternateRow;
    return TRUE;
}

// A deleted file has nothing left to open, so its name is no link. The cursor and the button
// handler share this test.
bool CSyncBallonList::IsLinkCell(int nItem, int nColumn) const
{
    return nItem >= 0 && nItem < GetItemCount() && IsRecentMode(m_nMode) &&
           GetColumnFormat(nColumn) == LISTFMT_HYPERLINK && m_vecItems[nItem].info.nState != kSyncItemDeleted;
}

HCURSOR CSyncBallonList::GetItemCursor(int nItem, int nColumn, int, int)
{
    return IsLinkCell(nItem, nColumn) ? m_hHyperLinkCursor : nullptr;
}

void CSyncBallonList::OnMouseMove(UINT nFlags, int x, int y)
{
    // The base class moves m_nHotItem, so the old row is remembered first: it has to lose its
    // outline while the new one gains it.
    const int nOldItem = m_nHotItem;
    Base::OnMouseMove(nFlags, x, y);
    if (m_nHotItem != nOldItem) {
        if (nOldItem >= 0)
            InvalidateItem(nOldItem);
        if (m_nHotItem >= 0)
            InvalidateItem(m_nHotItem);
    }
}

LRESULT CSyncBallonList::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // The row is marked for repainting while m_nHotItem still names it; the message then goes on
    // to further handlers.
    if (m_nHotItem >= 0)
        InvalidateItem(m_nHotItem);
    bHandled = FALSE;
    return 0;
}

void CSyncBallonList::OnLButtonDown(UINT nFlags, int x, int y)
{
    Base::OnLButtonDown(nFlags, x, y);
    int nItem = -1;
    int nColumn = -1;
    // This runs after the base class, so the arrow wins over any cursor set there when the cell
    // has the link format but opens nothing, such as a deleted file's name or a row in the
    // transfer view.
    if (HitTestItem(x, y, nItem, nColumn) && GetColumnFormat(nColumn) == LISTFMT_HYPERLINK &&
        !IsLinkCell(nItem, nColumn))
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
}
