// The sync activity window's three list types (see synclistctrl.h).
#include "dlg/sync/synclistctrl.h"

#include "dlg/sync/syncpaint.h"
#include "errorcheck/errorcheck.h"
#include "zornashell_hlp.h"

#include <algorithm>
#include <cwchar>
#include <unordered_map>

namespace {

// String resource ids for column titles, reasons and ages. They must match the resource table,
// because the numbers are what LoadResString looks up.
enum {
    IDS_COL_STATE = 902,
    IDS_COL_NAME = 903,
    IDS_COL_REASON = 904,
    IDS_COL_SHOW = 905,
    IDS_REASON_TOO_LARGE = 906,
    IDS_REASON_LONG_PATH = 907,
    IDS_REASON_DOT_NAME = 908,
    IDS_REASON_OFFICE_TEMP = 909,
    IDS_REASON_BAD_NAME = 910,
    IDS_COL_SIZE = 913,
    IDS_COL_SPEED = 914,
    IDS_COL_PRIORITY = 915,
    IDS_WAITING = 916,
    IDS_COL_TIME = 929,
    IDS_YEARS_AGO = 930,
    IDS_MONTHS_AGO = 931,
    IDS_WEEKS_AGO = 932,
    IDS_DAYS_AGO = 933,
    IDS_DAY_BEFORE_YESTERDAY = 934,
    IDS_YESTERDAY = 935,
    IDS_HOURS_AGO = 936,
    IDS_MINUTES_AGO = 937,
    IDS_JUST_NOW = 938,
    IDS_REASON_BAD_FILE = 10062,
    IDS_REASON_USER_FILTER = 10063,
};

// The state pictures, in the order of the lists' picture arrays.
constexpr UINT kStatePictures[] = {674, 673, 681, 672};
constexpr UINT kWarningPicture = 713;
constexpr int kStateColumnWidth = 40;
constexpr int kColumnWidth = 70;
constexpr int kNameColumnWidth = 225;
// The list template's room around a header label: 7 pixels on the left, 5 on the right.
constexpr int kHeaderLabelInsets = 12;

// A running transfer's progress band shades from kBandTop to kBandBottom; kFailedTint fills the
// whole of a failed row.
constexpr COLORREF kBandTop = RGB(116, 205, 239);
constexpr COLORREF kBandBottom = RGB(167, 226, 255);
constexpr COLORREF kFailedTint = RGB(246, 231, 226);

// Shared by the ignore list's GetItemText and WithholdsHand, so that the link text and the hand
// cursor are withheld for the same rows.
const wchar_t kLongPath[] = L"LongPath";

// The picture of a row state in the lists' picture arrays; -1 for none.
int StatePicture(int nState)
{
    // The returned index must follow the order of kStatePictures. A waiting transfer shares the
    // picture of the running one in its direction.
    switch (nState) {
    case kSyncItemWaitDownload:
    case kSyncItemDownload:
        return 0;
    case kSyncItemWaitUpload:
    case kSyncItemUpload:
        return 1;
    case kSyncItemFailed:
    case kSyncItemFailedAlike:
        return 2;
    case kSyncItemDeleted:
        return 3;
    default:
        return -1;
    }
}

struct ColumnSpec {
    UINT nText;
    int nWidth;
    BOOL bFixed;
    int nFormat;
};

// The columns of the table, added only to a list that has none yet.
template <class TList, size_t N>
void AddColumns(TList& list, const ColumnSpec (&columns)[N])
{
    if (list.GetColumnCount() != 0)
        return;
    for (const ColumnSpec& column : columns)
        list.AddColumn(LoadResString(column.nText), column.nWidth, -1, column.bFixed, column.nFormat, 0);
}

// The reference to an array of exactly four lets the compiler reject an array that doesn't match
// the loop and kStatePictures.
void LoadStatePictures(CGdiPlusBitmapResource (&pictures)[4])
{
    for (size_t i = 0; i < 4; ++i)
        pictures[i].Load(kStatePictures[i], RT_RCDATA);
}

void DrawStatePicture(HDC hDC, CGdiPlusBitmapResource (&pictures)[4], int nState, const RECT& rcCell)
{
    const int nPicture = StatePicture(nState);
    if (nPicture != -1)
        syncpaint::DrawCentred(hDC, pictures[nPicture].GetBitmap(), rcCell);
}

// The resource text itself serves as the format string, so it must hold exactly one integer
// placeholder, in every language.
CString Format(UINT nId, int nValue)
{
    CString strText;
    strText.Format(LoadResString(nId), nValue);
    return strText;
}

// The column's title at a display position.
CString ColumnTitle(const CListImpl<CSyncList>& list, int nColumn)
{
    CListColumnInfo column;
    return list.GetColumn(nColumn, column) ? column.strText : CString();
}

}  // namespace

namespace synclist {

// Gives paths that differ only in case the same key: "c:\Docs\a.txt" becomes "C:\DOCS\A.TXT". A
// null path gives the empty key.
std::wstring PathKey(LPCWSTR szPath)
{
    std::wstring strKey(szPath != nullptr ? szPath : L"");
    // Most paths are plain ASCII, whose upper case needs no call into the system (which costs
    // microseconds a character, and a refresh keys thousands of paths).
    bool bAscii = true;
    for (wchar_t& ch : strKey) {
        if (ch >= 0x80) {
            bAscii = false;
            break;
        }
        if (ch >= L'a' && ch <= L'z')
            ch = static_cast<wchar_t>(ch - L'a' + L'A');
    }
    // The loop stopped at the first character beyond ASCII, so the whole string is converted
    // again; the part already in upper case stays as it is. The string has at least one character
    // here, so taking the address of the first is valid.
    if (!bAscii)
        ::CharUpperBuffW(&strKey[0], static_cast<DWORD>(strKey.size()));
    return strKey;
}

// 1572864 with two decimals gives "1.50M" and 512 gives "0.50KB"; zero or less gives no text. The
// unit is chosen before rounding, so 1048575 with one decimal shows as "1024.0KB".
CString FormatSize(double dSize, int nDecimals)
{
    CString strText;
    if (dSize <= 0)
        return strText;
    const double dMegabytes = dSize / 1048576.0;
    if (dMegabytes >= 1)
        strText.Format(L"%.*fM", nDecimals, dMegabytes);
    else
        strText.Format(L"%.*fKB", nDecimals, dSize / 1024.0);
    return strText;
}

// Shows the age in the largest unit that fits at least once, rounded down: 10 days read as one
// week, 35 days as one month. A time in the future gives no text. The subtraction is done in
// double, so extreme values can't overflow a 64-bit integer.
CString FormatElapsed(__time64_t t, __time64_t now)
{
    const double d = static_cast<double>(now) - static_cast<double>(t);
    if (d < 0)
        return CString();
    if (d == 0)
        return LoadResString(IDS_JUST_NOW);
    // The units must stay in falling order, because the first one that fits ends the search.
    const struct {
        double dUnit;
        UINT nId;
    } kUnits[] = {{31536000.0, IDS_YEARS_AGO}, {2592000.0, IDS_MONTHS_AGO}, {604800.0, IDS_WEEKS_AGO}};
    for (const auto& unit : kUnits) {
        const int nCount = static_cast<int>(d / unit.dUnit);
        if (nCount >= 1)
            return Format(unit.nId, nCount);
    }
    // Fewer than seven days are left here, so the day count is 0 to 6. Days are spans of 86400
    // seconds, not calendar dates: 30 hours ago is "yesterday", while 20 hours ago is shown in
    // hours even if midnight has passed since.
    const int nDays = static_cast<int>(d / 86400.0);
    if (nDays >= 3)
        return Format(IDS_DAYS_AGO, nDays);
    if (nDays == 2)
        return LoadResString(IDS_DAY_BEFORE_YESTERDAY);
    if (nDays == 1)
        return LoadResString(IDS_YESTERDAY);
    const int nHours = static_cast<int>(d / 3600.0);
    if (nHours >= 1)
        return Format(IDS_HOURS_AGO, nHours);
    const int nMinutes = static_cast<int>(d / 60.0);
    if (nMinutes >= 1)
        return Format(IDS_MINUTES_AGO, nMinutes);
    return LoadResString(IDS_JUST_NOW);
}

}  // namespace synclist

// ---- CSyncList ----

BOOL CSyncList::Initialise()
{
    LoadStatePictures(m_bmpStates);
    m_bmpPriority.Load(IDR_PRIORITY_PICTURE, RT_RCDATA);
    // GetItemText, DrawCustomItem and FitPriorityHeader address these columns by number, so a
    // change of order here must be made there too.
    static const ColumnSpec kColumns[] = {{IDS_COL_STATE, kStateColumnWidth, TRUE, LISTFMT_CUSTOM},
                                          {IDS_COL_NAME, kNameColumnWidth, FALSE, LISTFMT_NONE},
                                          {IDS_COL_SIZE, kColumnWidth, FALSE, LISTFMT_NONE},
                                          {IDS_COL_SPEED, kColumnWidth, FALSE, LISTFMT_NONE},
                                          {IDS_COL_PRIORITY, kColumnWidth, FALSE, LISTFMT_CUSTOM}};
    // Must be read before AddColumns, which makes the count nonzero. A list that already had its
    // columns then keeps the widths it has.
    const BOOL bNewColumns = GetColumnCount() == 0;
    AddColumns(*this, kColumns);
    ShowScrollBar(SB_VERT, TRUE);
    if (!InitialiseRows())
        return FALSE;
    if (bNewColumns)
        FitPriorityHeader();
    return TRUE;
}

// "優先アップロード" is wider than its 70 pixels in the list's font: the column takes the room
// its header needs from the name column, so that the header shows whole and the columns keep
// their total width.
void CSyncList::FitPriorityHeader()
{
    constexpr int kName = 1;
    constexpr int kPriority = 4;
    const CString strTitle = LoadResString(IDS_COL_PRIORITY);
    SIZE size = {};
    {
        WTL::CClientDC dc(m_hWnd);
        const HFONT hOld = dc.SelectFont(GetHeaderFont());
        const BOOL bMeasured = dc.GetTextExtent(strTitle, strTitle.GetLength(), &size);
        // The old font goes back before either way out, so that the device context isn't released
        // with the header font still selected.
        dc.SelectFont(hOld);
        if (!bMeasured)
            return;
    }
    // With a title 90 pixels wide, 90 + 12 - 70 gives 32 more: the name column goes from 225 to
    // 193 and this one from 70 to 102. If the name column would fall below 112, both widths stay
    // and the title may be cut.
    const int nMore = size.cx + kHeaderLabelInsets - GetColumnWidth(kPriority);
    if (nMore <= 0 || GetColumnWidth(kName) - nMore < kNameColumnWidth / 2)
        return;
    SetColumnWidth(kName, GetColumnWidth(kName) - nMore);
    SetColumnWidth(kPriority, GetColumnWidth(kPriority) + nMore);
}

CString CSyncList::GetItemText(int nItem, int nSubItem)
{
    const SyncListItem* pRow = GetRow(nItem);
    if (pRow == nullptr)
        return CString();
    const SyncItemInfo& info = pRow->info;
    switch (nSubItem) {
    case 1:
        return info.szName;
    case 2:
        return synclist::FormatSize(info.dSize, 2);
    case 3: {
        // Only a running transfer has a speed; other states leave the cell empty.
        if (info.nState != kSyncItemDownload && info.nState != kSyncItemUpload)
            return CString();
        if (info.bWaiting)
            return LoadResString(IDS_WAITING);
        CString strSpeed;
        // The speed is taken as kilobytes a second and shown without decimals. The switch comes at
        // 1000 but the division is by 1024: 1000 gives "1000KB/S", 1500 gives 1.46 and so "1MB/S".
        if (info.nSpeed > 1000)
            strSpeed.Format(L"%.fMB/S", info.nSpeed / 1024.0);
        else
            strSpeed.Format(L"%.fKB/S", static_cast<double>(info.nSpeed));
        return strSpeed;
    }
    default:
        return CString();
    }
}

void CSyncList::DrawCustomItem(WTL::CDCHandle dc, int nItem, int nColumn, const CRect& rcCell)
{
    const SyncListItem* pRow = GetRow(nItem);
    if (pRow == nullptr)
        return;
    // The priority picture appears just in the row under the mouse, and only before any progress.
    // WithholdsHand tests the same progress value, so picture and hand cursor go together.
    if (nColumn == 0)
        DrawStatePicture(dc, m_bmpStates, pRow->info.nState, rcCell);
    else if (nColumn == 4 && nItem == m_nHotItem && pRow->info.nProgress == 0)
        syncpaint::DrawCentred(dc, m_bmpPriority.GetBitmap(), rcCell);
}

void CSyncList::DrawItem(WTL::CDCHandle dc, int nItem, const CRect& rcItem)
{
    CRect rcClip;
    if (dc.GetClipBox(rcClip) == ERROR)
        return;
    // The order of painting matters: row background first, then the band or tint, then the cells,
    // so that the text stays on top.
    DrawAlternateRow(dc, nItem, rcItem);
    if (const SyncListItem* pRow = GetRow(nItem)) {
        switch (pRow->info.nState) {
        case kSyncItemDownload:
        case kSyncItemUpload: {
            // Multiplying before dividing keeps the fraction: a row 400 wide at 25 percent gives
            // 10000 / 100 = 100 pixels, whereas 25 / 100 on its own would be 0. The band leaves
            // one pixel free above and below.
            const CRect rcBand(rcItem.left, rcItem.top + 1, rcItem.left + rcItem.Width() * pRow->info.nProgress / 100,
                               rcItem.bottom - 1);
            syncpaint::FillGradient(dc, rcBand, kBandTop, kBandBottom);
            break;
        }
        case kSyncItemFailed:
            syncpaint::FillSolid(dc, rcItem, kFailedTint);
            break;
        case kSyncItemWaitDownload:
        case kSyncItemWaitUpload:
        case 4:
        case 5:
        // Shares the failed picture in StatePicture, but its row isn't tinted.
        case kSyncItemFailedAlike:
        case kSyncItemDeleted:
            break;
        default:
            ASSERT(0);
            break;
        }
    }
    DrawItemCells(dc, nItem, rcItem, FALSE, LISTLINK_HOT);
}

// Updates a row and keeps the priority rows together at the top. A change of bPriority moves the
// row; otherwise it is replaced where it stands. With A and B pinned above C and D, pinning D puts
// it third, after B, and unpinning B puts it second, just after A.
void CSyncList::UpdateItem(int nIndex, const SyncItemInfo& info, BOOL bPriority)
{
    const SyncListItem* pRow = GetRow(nIndex);
    if (pRow == nullptr)
        return;
    // This is 0 or 1, so bPriority must be exactly TRUE or FALSE; another nonzero value would
    // count as a change.
    const BOOL bInBlock = pRow->bPriority != 0;
    if (bPriority != bInBlock) {
        // Into the block's end, or to the first place after it; the block is measured after the
        // row has left.
        MoveRow(nIndex, info, bPriority ? 1 : 0, [this] { return GetFirstUnpinned(); });
    } else {
        ReplaceRow(nIndex, info, bInBlock ? 1 : 0);
    }
    Refresh();
}

void CSyncList::DeleteItem(int nIndex)
{
    if (m_vecRows.empty())
        return;
    // An index of -1 stands for the last row; an index that names no row is ignored.
    if (nIndex == -1)
        nIndex = GetItemCount() - 1;
    if (GetRow(nIndex) == nullptr)
        return;
    EraseRow(nIndex);
    Refresh();
}

// Gives the length of the priority block, relying on those rows standing together at the top. With
// all rows pinned, or none in the list, it is the row count.
int CSyncList::GetFirstUnpinned() const
{
    for (int i = 0; i < GetItemCount(); ++i) {
        if (!m_vecRows[static_cast<size_t>(i)].bPriority)
            return i;
    }
    return GetItemCount();
}

// The top is the first place below the priority block: with A pinned above B, C and D, moving D
// gives A, D, B, C. A pinned row keeps its mark and goes to the end of its block, so with A and B
// pinned, moving A gives B, A.
void CSyncList::MoveToTop(int nIndex)
{
    const SyncListItem* pRow = GetRow(nIndex);
    if (pRow == nullptr)
        return;
    if (nIndex != GetFirstUnpinned())
        MoveRow(nIndex, pRow->info, pRow->bPriority, [this] { return GetFirstUnpinned(); });
    Refresh();
}

BOOL CSyncList::IsActiveCell(int nItem, int nColumn)
{
    // The priority column is recognised by its title, not by a fixed number, so the test doesn't
    // depend on where the column stands.
    return IsLiveLink(nItem, nColumn) || ColumnTitle(*this, nColumn) == LoadResString(IDS_COL_PRIORITY);
}

BOOL CSyncList::WithholdsHand(int nItem) const
{
    const SyncListItem* pRow = GetRow(nItem);
    return pRow == nullptr || pRow->info.nProgress != 0;
}

// ---- CSyncHistoryList ----

BOOL CSyncHistoryList::Initialise()
{
    LoadStatePictures(m_bmpStates);
    static const ColumnSpec kColumns[] = {{IDS_COL_STATE, kStateColumnWidth, TRUE, LISTFMT_CUSTOM},
                                          {IDS_COL_NAME, 225, FALSE, LISTFMT_NONE},
                                          {IDS_COL_SIZE, kColumnWidth, FALSE, LISTFMT_NONE},
                                          {IDS_COL_TIME, kColumnWidth, FALSE, LISTFMT_NONE},
                                          {IDS_COL_SHOW, kColumnWidth, FALSE, LISTFMT_HYPERLINK}};
    AddColumns(*this, kColumns);
    return InitialiseRows();
}

CString CSyncHistoryList::GetItemText(int nItem, int nSubItem)
{
    const SyncListItem* pRow = GetRow(nItem);
    if (pRow == nullptr)
        return CString();
    const SyncItemInfo& info = pRow->info;
    switch (nSubItem) {
    case 1:
        return info.szName;
    case 2:
        return synclist::FormatSize(info.dSize, 1);
    case 3:
        // The time is stored as decimal text in seconds since 1970. Text without a number parses
        // as 0, so such a row shows an age in years and sorts below rows with real dates.
        return FormatElapsedTime(_wcstoi64(info.szTime, nullptr, 10));
    case 4:
        // The link text exists only under the mouse, and never for a deletion, which has nothing
        // left to show.
        return nItem == m_nHotItem && info.nState != kSyncItemDeleted ? LoadResString(IDS_COL_SHOW) : CString();
    default:
        return CString();
    }
}

CString CSyncHistoryList::FormatElapsedTime(__time64_t t) const
{
    // A clock set in m_clock replaces the system time, which makes the ages repeatable.
    return synclist::FormatElapsed(t, m_clock ? m_clock() : _time64(nullptr));
}

void CSyncHistoryList::DrawCustomItem(WTL::CDCHandle dc, int nItem, int /*nColumn*/, const CRect& rcCell)
{
    // The column needs no check, since the state column is the only one here added with
    // LISTFMT_CUSTOM.
    if (const SyncListItem* pRow = GetRow(nItem))
        DrawStatePicture(dc, m_bmpStates, pRow->info.nState, rcCell);
}

void CSyncHistoryList::DrawItem(WTL::CDCHandle dc, int nItem, const CRect& rcItem)
{
    DrawAlternateRow(dc, nItem, rcItem);
    DrawItemCells(dc, nItem, rcItem, FALSE, LISTLINK_COLOURED);
}

void CSyncHistoryList::OnLButtonDown(UINT nFlags, int x, int y)
{
    // The template asks GetItemCursor, which withholds the hand over a deletion.
    CSyncRowList<CSyncHistoryList>::OnLButtonDown(nFlags, x, y);
}

// Finds the first row strictly older than nTime, so a row of equal time stays above. This needs
// the rows newest first: among 50, 40, 40, 30 a time of 40 gives 3, 60 gives 0 and 10 gives 4.
int CSyncHistoryList::TimePosition(__int64 nTime) const
{
    for (int i = 0; i < GetItemCount(); ++i) {
        if (_wcstoi64(m_vecRows[static_cast<size_t>(i)].info.szTime, nullptr, 10) < nTime)
            return i;
    }
    return GetItemCount();
}

void CSyncHistoryList::UpdateItem(int nIndex, const SyncItemInfo& info)
{
    if (GetRow(nIndex) == nullptr)
        return;
    const __int64 nTime = _wcstoi64(info.szTime, nullptr, 10);
    // A target just below the row means the row itself is not older than the new time: it stays.
    const int nTarget = TimePosition(nTime);
    // The search still sees the row with its old time. Among 50, 40, 30, changing the middle row
    // to 45 gives 1 and to 35 gives 2; in both cases it is already in the right place.
    if (nTarget == nIndex || nTarget == nIndex + 1) {
        ReplaceRow(nIndex, info, FALSE);
    } else {
        // The position is looked up again after the row has left, because the places below it
        // shift by one: among 50, 40, 30, changing the first row to 35 gives 2 now but 1 once it
        // is out.
        MoveRow(nIndex, info, FALSE, [this, nTime] { return TimePosition(nTime); });
    }
    Refresh();
}

namespace {

// A record of a refresh that makes or moves a history row.
struct Incoming {
    __int64 nTime;
    // Index into both the record vector and the key vector that LastOfEachPath fills.
    size_t nRecord;
    int nOldRow;  // -1: a new path
};

// The records that stand for their paths, each the last one given for its path (a later record
// replaces an earlier one whole), with the path's key and the row that shows the path now (rowOf:
// -1 for none).
template <class TRowOf>
std::vector<Incoming> LastOfEachPath(const std::vector<SyncItemInfo>& vecRecords, std::vector<std::wstring>& vecKeys,
                                     TRowOf rowOf)
{
    vecKeys.clear();
    vecKeys.reserve(vecRecords.size());
    std::unordered_map<std::wstring, size_t> mapLast;
    mapLast.reserve(vecRecords.size());
    for (size_t i = 0; i < vecRecords.size(); ++i) {
        vecKeys.push_back(synclist::PathKey(vecRecords[i].szPath));
        // A repeated path overwrites its entry, so the map ends with the last index for each key.
        // For the paths a, b, A it holds 2 and 1, and the loop below keeps records 1 and 2.
        mapLast[vecKeys.back()] = i;
    }
    std::vector<Incoming> vecIncoming;
    vecIncoming.reserve(mapLast.size());
    for (size_t i = 0; i < vecRecords.size(); ++i) {
        if (mapLast[vecKeys[i]] == i)
            vecIncoming.push_back({_wcstoi64(vecRecords[i].szTime, nullptr, 10), i, rowOf(vecRecords[i])});
    }
    // Newest first. Of one time, as taking the records in turn would leave them: the new rows
    // above the updated ones, a new row given later above one given earlier, an updated row given
    // later below one given earlier.
    std::sort(vecIncoming.begin(), vecIncoming.end(), [](const Incoming& a, const Incoming& b) {
        if (a.nTime != b.nTime)
            return a.nTime > b.nTime;
        const bool bNewA = a.nOldRow == -1;
        const bool bNewB = b.nOldRow == -1;
        if (bNewA != bNewB)
            return bNewA;
        // Record numbers are unique, so no two entries compare equal and the result doesn't depend
        // on how std::sort treats ties.
        return bNewA ? a.nRecord > b.nRecord : a.nRecord < b.nRecord;
    });
    return vecIncoming;
}

}  // namespace

// Merges a batch into the list in one pass, instead of moving rows one by one. Both sides must be
// sorted newest first: the incoming records are by LastOfEachPath, the rows by how this class
// places them. Returns the number of new paths; updated rows aren't counted.
int CSyncHistoryList::MergeItems(const std::vector<SyncItemInfo>& vecRecords)
{
    std::vector<std::wstring> vecKeys;
    std::vector<Incoming> vecIncoming =
        LastOfEachPath(vecRecords, vecKeys, [this](const SyncItemInfo& info) { return FindItem(info.szPath); });
    if (vecIncoming.empty())
        return 0;
    std::vector<char> vecLeaving(m_vecRows.size(), 0);
    int nAdded = 0;
    for (const Incoming& in : vecIncoming) {
        if (in.nOldRow == -1)
            ++nAdded;
        else
            vecLeaving[static_cast<size_t>(in.nOldRow)] = 1;
    }
    std::vector<SyncListItem> vecRows;
    vecRows.reserve(m_vecRows.size() + static_cast<size_t>(nAdded));
    // Maps each old row to its new place. An old row either stays or is replaced by its update,
    // and both branches below fill in its entry.
    std::vector<int> vecNewIndex(m_vecRows.size(), -1);
    size_t nRow = 0;
    size_t nNext = 0;
    for (;;) {
        // Rows about to be updated are passed over, as their new form comes from the incoming
        // side; otherwise the path would appear twice.
        while (nRow < m_vecRows.size() && vecLeaving[nRow])
            ++nRow;
        const bool bRows = nRow < m_vecRows.size();
        const bool bIncoming = nNext < vecIncoming.size();
        if (!bRows && !bIncoming)
            break;
        bool bTakeIncoming = bIncoming;
        if (bRows && bIncoming) {
            const Incoming& in = vecIncoming[nNext];
            const __int64 nRowTime = _wcstoi64(m_vecRows[nRow].info.szTime, nullptr, 10);
            // On equal times a new path goes above the existing row and an updated one below it.
            // Against a row of time 40, a new record of 40 is taken first, while an updated record
            // of 40 waits until that row is placed.
            bTakeIncoming = in.nOldRow == -1 ? in.nTime >= nRowTime : in.nTime > nRowTime;
        }
        const int nAt = static_cast<int>(vecRows.size());
        if (bTakeIncoming) {
            const Incoming& in = vecIncoming[nNext++];
            if (in.nOldRow != -1)
                vecNewIndex[static_cast<size_t>(in.nOldRow)] = nAt;
            SyncListItem item;
            item.info = vecRecords[in.nRecord];
            item.bPriority = FALSE;
            vecRows.push_back(item);
        } else {
            vecNewIndex[nRow] = nAt;
            vecRows.push_back(m_vecRows[nRow++]);
        }
    }
    ReplaceAllRows(vecRows, vecNewIndex);
    Refresh();
    return nAdded;
}

// Sorts the records and builds the path index without reading the list's own rows: every path is
// treated as new. TakeRows later decides whether the set can be used whole or must be merged.
CSyncHistoryList::CRowSet CSyncHistoryList::PrepareRows(const std::vector<SyncItemInfo>& vecRecords)
{
    std::vector<std::wstring> vecKeys;
    const std::vector<Incoming> vecIncoming = LastOfEachPath(vecRecords, vecKeys, [](const SyncItemInfo&) { return -1; });
    CRowSet rowSet;
    rowSet.rows.reserve(vecIncoming.size());
    rowSet.paths.reserve(vecIncoming.size());
    for (const Incoming& in : vecIncoming) {
        // The size before the row is added is that row's index. Moving the key out is fine because
        // each record number occurs once, so the key isn't read again.
        rowSet.paths.emplace(std::move(vecKeys[in.nRecord]), static_cast<int>(rowSet.rows.size()));
        rowSet.rows.emplace_back();
        rowSet.rows.back().info = vecRecords[in.nRecord];
    }
    return rowSet;
}

int CSyncHistoryList::TakeRows(CRowSet& rowSet)
{
    if (GetItemCount() != 0) {
        std::vector<SyncItemInfo> vecRecords;
        vecRecords.reserve(rowSet.rows.size());
        // Fed backwards because MergeItems puts the later of two new records of equal time on top.
        // If X stands above Y in the set, the order Y, X brings X out above Y again.
        for (auto it = rowSet.rows.rbegin(); it != rowSet.rows.rend(); ++it)
            vecRecords.push_back(it->info);
        return MergeItems(vecRecords);
    }
    if (rowSet.rows.empty())
        return 0;
    // An empty list has nothing to merge with, so the prepared rows are taken as they are, and
    // every one counts as added.
    AdoptRows(rowSet);
    Refresh();
    return GetItemCount();
}

BOOL CSyncHistoryList::WithholdsHand(int nItem) const
{
    const SyncListItem* pRow = GetRow(nItem);
    // The same state that leaves the link text empty in GetItemText, so the hand never promises a
    // link on a deleted file.
    return pRow == nullptr || pRow->info.nState == kSyncItemDeleted;
}

// ---- CSyncIgnoreList ----

BOOL CSyncIgnoreList::Initialise()
{
    m_bmpWarning.Load(kWarningPicture, RT_RCDATA);
    static const ColumnSpec kColumns[] = {{IDS_COL_STATE, kStateColumnWidth, TRUE, LISTFMT_CUSTOM},
                                          {IDS_COL_NAME, 220, FALSE, LISTFMT_NONE},
                                          {IDS_COL_REASON, 140, FALSE, LISTFMT_NONE},
                                          {IDS_COL_SHOW, kColumnWidth, FALSE, LISTFMT_HYPERLINK}};
    AddColumns(*this, kColumns);
    return InitialiseRows();
}

CString CSyncIgnoreList::GetItemText(int nItem, int nSubItem)
{
    const SyncListItem* pRow = GetRow(nItem);
    if (pRow == nullptr)
        return CString();
    const SyncItemInfo& info = pRow->info;
    switch (nSubItem) {
    case 1:
        return info.szName;
    case 2: {
        // The engine's reason words are compared exactly, including case. A word that is neither
        // here nor "CustomNaming" leaves the cell empty.
        const struct {
            LPCWSTR szWord;
            UINT nId;
        } kReasons[] = {{L"TooLarge", IDS_REASON_TOO_LARGE},
                        {kLongPath, IDS_REASON_LONG_PATH},
                        {L"BadFile", IDS_REASON_BAD_FILE},
                        {L"UserFilter", IDS_REASON_USER_FILTER}};
        for (const auto& reason : kReasons) {
            if (std::wcscmp(info.szReason, reason.szWord) == 0)
                return LoadResString(reason.nId);
        }
        // This one word covers several naming rules, so the name itself decides the text:
        // ".profile" gets the dot reason, "~$report.docx" the Office one and other names the
        // general one.
        if (std::wcscmp(info.szReason, L"CustomNaming") != 0)
            return CString();
        if (info.szName[0] == L'.')
            return LoadResString(IDS_REASON_DOT_NAME);
        // The second character is read only once the first has matched, so an empty name stops at
        // its closing null.
        if (info.szName[0] == L'~' && info.szName[1] == L'$')
            return LoadResString(IDS_REASON_OFFICE_TEMP);
        return LoadResString(IDS_REASON_BAD_NAME);
    }
    case 3:
        // A path that is too long gets no link, in step with WithholdsHand.
        return nItem == m_nHotItem && std::wcscmp(info.szReason, kLongPath) != 0 ? LoadResString(IDS_COL_SHOW)
                                                                               : CString();
    default:
        return CString();
    }
}

void CSyncIgnoreList::DrawCustomItem(WTL::CDCHandle dc, int /*nItem*/, int nColumn, const CRect& rcCell)
{
    if (nColumn == 0)
        syncpaint::DrawCentred(dc, m_bmpWarning.GetBitmap(), rcCell);
}

void CSyncIgnoreList::DrawItem(WTL::CDCHandle dc, int nItem, const CRect& rcItem)
{
    DrawAlternateRow(dc, nItem, rcItem);
    DrawItemCells(dc, nItem, rcItem, FALSE, LISTLINK_COLOURED);
}

// Appends in the order given and does no check for paths already listed. With bRefresh FALSE the
// caller can add several batches and must call Refresh itself at the end.
void CSyncIgnoreList::AddItems(const std::vector<SyncItemInfo>& vecItems, BOOL bRefresh)
{
    m_vecRows.reserve(m_vecRows.size() + vecItems.size());
    for (const SyncItemInfo& info : vecItems)
        InsertRow(GetItemCount(), info, FALSE);
    if (bRefresh)
        Refresh();
}

BOOL CSyncIgnoreList::WithholdsHand(int nItem) const
{
    const SyncListItem* pRow = GetRow(nItem);
    return pRow == nullptr || std::wcscmp(pRow->info.szReason, kLongPath) == 0;
}
