/*
 * Turns an engine state into what the balloon shows. A state comes in through OnStateChanged, is
 * copied into m_pState and, while the window exists, goes to UpdateFromState, which picks the view
 * by the state's type and passes its caption and texts to the base class. WM_SHOWWINDOW runs the
 * same path on the kept copy, so a balloon that was hidden for a while opens up to date. Rows are
 * built from an empty list on each update, up to CSyncBallonList::kMaxRows. The type of the view
 * stays in m_eShownType, from which the link and row handlers decide what a click means.
 */
#include "balloon/syncballoon.h"

#include "balloon/balloonstrings.h"
#include "dlg/mainwndmsg.h"
#include "uitheme/uitheme.h"
#include "zorna/zorna_hlp.h"
#include "zornahelper/zornarecords.h"
#include "zornashell_hlp.h"

#include <algorithm>
#include <cwchar>
#include <new>

namespace {

constexpr COLORREF kAccent = RGB(13, 144, 254);  // the links and the status line
constexpr double kSlowSpeed = 5;                 // KB/s below which the speed reads "< 5KB/S"
constexpr double kSpeedMBFrom = 1000;            // KB/s from which the speed reads in MB/s
constexpr int kStatusInset = 2;
constexpr int kLinkInset = 4;                    // the links' distance from the content's left ...
constexpr int kLinkRightInset = 10;              // ... and the client's right edge
constexpr int kLinkBottomInset = 8;
constexpr int kListInset = 3;

// An engine text: bounded by its array.
CString Field(const WCHAR* sz, size_t nMax = kZornaTextLength)
{
    // nMax must be the length of the array passed: a text that fills it without a terminator is
    // cut there instead of being read on into the next field.
    return CString(sz, static_cast<int>(wcsnlen(sz, nMax)));
}

// wcsncpy leaves no terminator when the source fills the count, so the last element is set by
// hand; a longer text is cut to kSyncItemTextLength - 1 characters. The array reference makes the
// compiler refuse a target of another length.
void CopyField(WCHAR (&szTo)[kSyncItemTextLength], const CString& strFrom)
{
    wcsncpy(szTo, strFrom, kSyncItemTextLength - 1);
    szTo[kSyncItemTextLength - 1] = L'\0';
}

// The resource text serves as the format itself, so it must hold one placeholder for an int and no
// others.
CString FormatCount(UINT nFormatId, int nCount)
{
    CString strText;
    strText.Format(LoadResString(nFormatId), nCount);
    return strText;
}

// The reason of the first failed task.
CString FirstFailure(const ZornaState& state)
{
    return Field(state.TaskFailed.Files[0].szReason);
}

// The transfer rows pass false for bFolders, so a "DelDir" there is judged by its direction and
// speed like a transfer; the recent rows pass true and show it as deleted.
bool IsDeletion(const CString& strAction, bool bFolders)
{
    return strAction.CompareNoCase(L"DelFile") == 0 ||
           (bFolders && (strAction.CompareNoCase(L"DelDir") == 0 || strAction.CompareNoCase(L"DeleteVerTree") == 0));
}

}  // namespace

// The state copy exists from construction on, which lets OnShowWindow, ShowsText and OnSecondLink
// use m_pState without a null check.
CSyncBalloon::CSyncBalloon(CZornahelper& gateway) : m_pState(new ZornaState), m_gateway(gateway)
{
    ModifyBalloonStyle(BS_HD_FADE, BS_HD_HIDEONCLOSE | BS_HD_TOOLTIP);
}

// The window has to go while this class is still whole: once this destructor has ended, messages
// would no longer reach its handlers and m_list would be gone.
CSyncBalloon::~CSyncBalloon()
{
    if (CWindow::IsWindow())
        DestroyWindow();
}

LRESULT CSyncBalloon::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
{
    RECT rc = {};
    GetClientRect(&rc);
    // The list and both fonts are in place before the base class's handler runs, so whatever that
    // handler measures or lays out finds them.
    m_list.Create(m_hWnd, rc, nullptr, WS_CHILD | WS_VISIBLE, 0, kListId);
    m_hBodyFont = CUITheme::Instance().GetFont(0);
    m_hTitleFont = CUITheme::Instance().GetFont(1);
    LRESULT lRet = CBalloon::OnCreate(uMsg, wParam, lParam, bHandled);
    for (WTL::CHyperLink* pLink : {&m_link1, &m_link2}) {
        pLink->m_clrLink = kAccent;
        pLink->m_clrVisited = kAccent;
    }
    m_btnClose.m_bVisible = false;
    return lRet;
}

LRESULT CSyncBalloon::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    if (m_list.IsWindow())
        m_list.DestroyWindow();
    // Left unhandled, the message goes on to CBalloon through the chained map.
    bHandled = FALSE;
    return 0;
}

LRESULT CSyncBalloon::OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    // wParam is nonzero when the window is being shown. In the idle views this also reads the
    // recent records from the engine again.
    if (wParam)
        UpdateFromState(m_pState.get());
    bHandled = FALSE;
    return 0;
}

LRESULT CSyncBalloon::OnSetFocus(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_list.IsWindow())
        m_list.SetFocus();
    return 0;
}

LRESULT CSyncBalloon::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    // Nonzero tells Windows that the background is dealt with, which avoids a flash of the
    // background before each paint.
    return 1;
}

// The copy comes before the view is rebuilt, because ShowsText takes the type from m_pState while
// UpdateFromState works on its argument; in the other order a layout during the rebuild would
// follow the previous state.
void CSyncBalloon::OnStateChanged(const ZornaState* pZornaState)
{
    if (!pZornaState)
        return;
    *m_pState = *pZornaState;
    // UpdateFromState has no case for this type and would leave the old rows standing.
    if (pZornaState->eType == ZNST_UnBind)
        m_list.DeleteAllItems();
    if (CWindow::IsWindow())
        UpdateFromState(pZornaState);
}

void CSyncBalloon::Close()
{
    if (CWindow::IsWindow())
        SendMessage(WM_CLOSE);
}

void CSyncBalloon::Destroy()
{
    if (CWindow::IsWindow())
        DestroyWindow();
}

void CSyncBalloon::ShowList(bool bShow)
{
    // SW_SHOWNA shows the list without activating it, so the user's current window keeps the
    // focus.
    if (m_list.IsWindow())
        m_list.ShowWindow(bShow ? SW_SHOWNA : SW_HIDE);
}

void CSyncBalloon::ShowFullSpace(CString& strMessage)
{
    m_strCaption = LoadResString(IDS_BALLOON_FULLTITLE);
    m_strFirstLink.Empty();
    m_strSecondLink = LoadResString(IDS_BALLOON_FREESPACE);
    strMessage = LoadResString(IDS_BALLOON_SPACEFULL);
    ShowList(false);
}

void CSyncBalloon::ShowFullDisk(CString& strMessage)
{
    // Caption, link and hidden list are the same as for full online space; just the message is
    // replaced below.
    ShowFullSpace(strMessage);
    // The text's placeholder takes the drive letter of the engine's cache folder, as text.
    CComBSTR bstrCachePath;
    // The BSTR is freed by its wrapper. A path such as "D:\Cache" puts "D" into the text; if no
    // path comes back, the placeholder is replaced by nothing.
    m_gateway.GetCachePath(&bstrCachePath);
    strMessage = LoadResString(IDS_BALLOON_DISKFULL);
    strMessage.Replace(L"%S", CString(bstrCachePath.m_str).Left(1));
}

// Each case with a view sets the caption, both links and the list's visibility, so nothing of the
// previous view remains. strMessage stays empty in the views that show rows.
void CSyncBalloon::UpdateFromState(const ZornaState* pState)
{
    if (!pState)
        return;
    const ZornaState& state = *pState;
    CString strMessage;
    m_strStatus.Empty();
    m_eShownType = state.eType;
    // The list formats its cells by mode, so the mode is set before rows go in and are drawn.
    m_list.SetMode(state.eType);
    switch (state.eType) {
    case ZNST_FullSpace:
        ShowFullSpace(strMessage);
        break;
    case ZNST_FullDisk:
        ShowFullDisk(strMessage);
        break;
    case ZNST_TaskFailed: {
        const CString strReason = FirstFailure(state);
        // The engine can report a full space or disk as an ordinary failed task, told apart just
        // by its reason. The match with the resource text is exact, and OnSecondLink repeats it to
        // choose the message for the owner.
        if (strReason == LoadResString(IDS_BALLOON_SPACESHORT)) {
            ShowFullSpace(strMessage);
        } else if (strReason == LoadResString(IDS_BALLOON_DISKISFULL)) {
            ShowFullDisk(strMessage);
        } else {
            // The caption takes the engine's count, which may be larger than the number of rows
            // listed.
            m_nCount = state.TaskFailed.nFailedCount;
            FillFailedRows(state);
            m_strCaption = FormatCount(IDS_BALLOON_FAILED, m_nCount);
            m_strFirstLink.Empty();
            m_strSecondLink = LoadResString(IDS_BALLOON_RETRY);
            ShowList(true);
        }
        break;
    }
    case ZNST_Sync: {
        m_nCount = state.Sync.nUploadCount + state.Sync.nDownloadCount;
        FillTransferRows(state);
        m_strCaption = FormatCount(IDS_BALLOON_SYNCING, m_nCount);
        m_strFirstLink.Empty();
        m_strSecondLink = LoadResString(IDS_BALLOON_SHOWDETAILS);
        ShowList(true);
        // The speed is in KB/s: 3 gives the slow text, 500 is shown in KB/s, and from 1000 on the
        // value is divided by 1024, so 1536 becomes 1.5 MB/s.
        const double dSpeed = CZornahelper::GetTotalSpeed(&state);
        if (dSpeed < kSlowSpeed)
            m_strStatus = LoadResString(IDS_BALLOON_SLOW);
        else if (dSpeed >= kSpeedMBFrom)
            m_strStatus.Format(LoadResString(IDS_BALLOON_SPEEDMB), dSpeed / 1024);
        else
            m_strStatus.Format(LoadResString(IDS_BALLOON_SPEEDKB), dSpeed);
        const CString strRemain = CZornahelper::GetRemainTimeText(&state);
        if (!strRemain.IsEmpty())
            m_strStatus += L"  " + strRemain;
        break;
    }
    case ZNST_AllFileHasSync:
    case ZNST_Idle:
        FillRecentRows();
        m_strCaption = LoadResString(IDS_BALLOON_ALLSYNCED);
        m_strFirstLink.Empty();
        m_strSecondLink = LoadResString(IDS_BALLOON_SHOWDETAILS);
        ShowList(true);
        break;
    default:
        return;
    }
    SetTitle(m_strCaption);
    SetTexts(strMessage, m_strSecondLink, m_strFirstLink);
}

bool CSyncBalloon::BeginRows()
{
    if (!CWindow::IsWindow())
        return false;
    m_list.DeleteAllItems();
    return true;
}

void CSyncBalloon::FillTransferRows(const ZornaState& state)
{
    // Without a window nothing is built; OnShowWindow fills the rows when the balloon appears.
    if (!BeginRows())
        return;
    const CString strSyncRoot = GetRegString(L"SyncRoot", L"", FALSE);
    for (const ZornaTransferInfo& entry : state.Sync.Transfers) {
        if (m_list.GetItemCount() >= CSyncBallonList::kMaxRows)
            break;
        const CString strPath = Field(entry.szPath);
        // A path is listed once and the first row inserted wins. An entry left out below for lack
        // of speed does not block a later one with the same path.
        if (strPath.IsEmpty() || m_list.FindItem(strPath) >= 0)
            continue;
        SyncItemInfo item;
        CopyField(item.szPath, strPath);
        // The fraction is dropped, so 0.7 becomes 0 and the entry gets no row unless it is a batch
        // or a deletion.
        item.nSpeed = static_cast<int32_t>(entry.dSpeed);
        // An entry whose path is the sync root itself stands for nFileCount files: it is named by
        // that count and marked waiting, which makes the list draw no progress bar for it.
        const bool bBatch = !strSyncRoot.IsEmpty() && strPath.CompareNoCase(strSyncRoot) == 0;
        if (bBatch) {
            CopyField(item.szName, FormatCount(IDS_BALLOON_BATCH, entry.nFileCount));
            item.bWaiting = 1;
        } else {
            CopyField(item.szName, Field(entry.szName));
        }
        const bool bDeletion = IsDeletion(Field(entry.szAction), false);
        if (bDeletion) {
            item.bDeleted = 1;
            item.nState = kSyncItemDeleted;
        } else {
            item.nState = entry.nDirection ? kSyncItemDownload : kSyncItemUpload;
        }
        // The size check avoids a division by zero. 30 of 120 gives 25, and 130 of 120 is held at
        // 100, so that the two parts of the progress bar stay within the row.
        if (entry.dSize > 0)
            item.nProgress = static_cast<int32_t>(std::min(100.0, std::max(0.0, entry.dDone / entry.dSize * 100)));
        if (bBatch || bDeletion || item.nSpeed > 0)
            m_list.InsertItem(-1, item, TRUE);
    }
}

void CSyncBalloon::FillFailedRows(const ZornaState& state)
{
    if (!BeginRows())
        return;
    // The whole array is walked without regard to nFailedCount; an entry without a name is passed
    // over.
    for (const ZornaFailedFileInfo& file : state.TaskFailed.Files) {
        if (m_list.GetItemCount() >= CSyncBallonList::kMaxRows)
            break;
        const CString strName = Field(file.szName);
        if (strName.IsEmpty())
            continue;
        SyncItemInfo item;
        CopyField(item.szName, strName);
        item.nState = kSyncItemBalloonFailed;
        m_list.InsertItem(-1, item, FALSE);
    }
}

void CSyncBalloon::FillRecentRows()
{
    if (!BeginRows())
        return;
    int nCount = 0, nUnused2 = 0, nUnused3 = 0;
    // The count merely sizes the buffer. The rows come from what GetRecentRecords delivers, so a
    // count that changes between the two calls does no harm.
    m_gateway.GetRecentRecordCount(&nCount, &nUnused2, &nUnused3);
    RecentSyncRecordList vecRecords;
    if (nCount > 0)
        vecRecords.reserve(2 * static_cast<size_t>(nCount));
    m_gateway.GetRecentRecords(&vecRecords);
    for (const RecentSyncRecord& record : vecRecords) {
        if (m_list.GetItemCount() >= CSyncBallonList::kMaxRows)
            break;
        SyncItemInfo item;
        item.dSize = record.dSize;
        CopyField(item.szName, Field(record.szName));
        CopyField(item.szPath, Field(record.szPath));
        CopyField(item.szTime, Field(record.szTime));
        const CString strAction = Field(record.szAction);
        // The action is judged before the direction: a deletion or a "TooLarge" record keeps its
        // own picture whatever bUpload says.
        if (IsDeletion(strAction, true)) {
            item.bDeleted = 1;
            item.nState = kSyncItemDeleted;
        } else if (strAction.CompareNoCase(L"TooLarge") == 0) {
            item.nState = kSyncItemFailed;
        } else {
            item.nState = record.bUpload ? kSyncItemUpload : kSyncItemDownload;
        }
        m_list.InsertItem(-1, item, FALSE);
    }
}

void CSyncBalloon::HideAfterAction()
{
    // The owner handles a sent command before this runs and may have destroyed the balloon by
    // then, hence the check.
    if (CWindow::IsWindow())
        ShowWindow(SW_HIDE);
}

LRESULT CSyncBalloon::OnSecondLink(WORD, WORD, HWND, BOOL&)
{
    HWND hOwner = GetWindow(GW_OWNER);
    // One link serves several views, so its current text tells what it does. These two commands
    // are sent, and the balloon hides after the owner has handled them; the clean-up messages
    // below are posted and handled later.
    if (m_strSecondLink.CompareNoCase(LoadResString(IDS_BALLOON_SHOWDETAILS)) == 0) {
        ::SendMessageW(hOwner, WM_COMMAND, kBalloonCmdShowSyncList, reinterpret_cast<LPARAM>(m_hWnd));
        HideAfterAction();
    } else if (m_strSecondLink.CompareNoCase(LoadResString(IDS_BALLOON_RETRY)) == 0) {
        ::SendMessageW(hOwner, WM_COMMAND, kBalloonCmdSyncNow, reinterpret_cast<LPARAM>(m_hWnd));
        HideAfterAction();
    } else {
        UINT uMsg = 0;
        if (m_eShownType == ZNST_TaskFailed) {
            const CString strReason = FirstFailure(*m_pState);
            if (strReason == LoadResString(IDS_BALLOON_SPACESHORT))
                uMsg = WM_MAIN_SPACEFULL;
            else if (strReason == LoadResString(IDS_BALLOON_DISKISFULL))
                uMsg = WM_MAIN_DISKFULL;
        } else if (m_eShownType == ZNST_FullSpace) {
            uMsg = WM_MAIN_SPACEFULL;
        } else if (m_eShownType == ZNST_FullDisk) {
            uMsg = WM_MAIN_DISKFULL;
        }
        // With no matching type or reason uMsg is still 0: nothing is posted and the balloon stays
        // open.
        if (uMsg) {
            ::PostMessageW(hOwner, uMsg, 0, 0);
            HideAfterAction();
        }
    }
    return 0;
}

LRESULT CSyncBalloon::OnListClick(int, LPNMHDR pnmh, BOOL&)
{
    if (m_eShownType != ZNST_AllFileHasSync && m_eShownType != ZNST_Idle)
        return 0;
    const auto* pNotify = reinterpret_cast<const NMLISTIMPL*>(pnmh);
    CListColumnInfo column;
    // The column is recognised by its title, not by a fixed index; a click in any other column
    // does nothing.
    if (!m_list.GetColumn(m_list.IndexToOrder(pNotify->iColumn), column) ||
        column.strText != LoadResString(IDS_BALLOON_COLNAME))
        return 0;
    // The index comes from the notification and is used on m_vecItems directly, so it must be in
    // range.
    if (pNotify->iItem < 0 || pNotify->iItem >= m_list.GetItemCount())
        return 0;
    // A row without a path opens nothing (the shell would open the current folder).
    const CString strPath = Field(m_list.m_vecItems[pNotify->iItem].info.szPath, kSyncItemTextLength);
    if (strPath.IsEmpty())
        return 0;
    OpenPath(strPath);
    HideAfterAction();
    return 0;
}

// LayoutControls and GetContentSize both ask this, which keeps the measured size and the layout on
// the same kind of view.
bool CSyncBalloon::ShowsText() const
{
    return m_pState->eType == ZNST_FullSpace || m_pState->eType == ZNST_FullDisk || !m_strMessage.IsEmpty();
}

void CSyncBalloon::DrawContent(HDC hDC)
{
    RECT rc = {};
    if (m_eShownType == ZNST_Sync && GetContentRect(&rc)) {
        HGDIOBJ hOldFont = ::SelectObject(hDC, CUITheme::Instance().GetFont(0));
        const COLORREF clrOld = ::SetTextColor(hDC, kAccent);
        const int nOldMode = ::SetBkMode(hDC, TRANSPARENT);
        SIZE size = {};
        ::GetTextExtentPoint32W(hDC, m_strStatus, m_strStatus.GetLength(), &size);
        // The text box grows up and right from the content's bottom left corner: with left 10,
        // bottom 200 and a text of 80 by 16, it runs from (12, 182) to (92, 198). The DC is the
        // caller's, so its font, colour and mode are put back afterwards.
        RECT rcStatus = {rc.left + kStatusInset, rc.bottom - kStatusInset - size.cy, rc.left + kStatusInset + size.cx,
                         rc.bottom - kStatusInset};
        ::DrawTextW(hDC, m_strStatus, m_strStatus.GetLength(), &rcStatus, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        ::SetBkMode(hDC, nOldMode);
        ::SetTextColor(hDC, clrOld);
        ::SelectObject(hDC, hOldFont);
    }
    if (!m_strMessage.IsEmpty())
        CBalloon::DrawContent(hDC);
}

void CSyncBalloon::LayoutControls(int cx, int cy)
{
    if (ShowsText()) {
        CBalloon::LayoutControls(cx, cy);
        return;
    }
    RECT rc = {};
    GetContentRect(&rc);
    const CString strLink1 = LinkText(m_link1);
    const CString strLink2 = LinkText(m_link2);
    if (!strLink1.IsEmpty()) {
        const SIZE size = MeasureText(strLink1);
        m_link1.SetWindowPos(nullptr, rc.left + kLinkInset, cy - size.cy - kLinkBottomInset, size.cx, size.cy,
                             SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (!strLink2.IsEmpty()) {
        const SIZE size = MeasureText(strLink2);
        // Right-aligned: in a client 240 wide, a link of 60 starts at 240 - 60 - 10 = 170.
        m_link2.SetWindowPos(nullptr, cx - size.cx - kLinkRightInset, cy - size.cy - kLinkBottomInset, size.cx,
                             size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The list is exactly as high as its rows, so five rows of 20 take 100 and none is cut.
    if (m_list.IsWindow())
        m_list.SetWindowPos(nullptr, rc.left + kListInset, rc.top, (rc.right - rc.left) - 2 * kListInset,
                            m_list.GetItemHeight() * m_list.GetItemCount(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSyncBalloon::GetContentSize(SIZE* pSize)
{
    if (ShowsText()) {
        MeasureContent(m_nWidth, pSize);
        return;
    }
    // The height follows the rows and needs no list window size; with no rows, just the link area
    // remains.
    pSize->cx = kListWidth;
    pSize->cy = m_list.GetItemHeight() * m_list.GetItemCount() + GetLinkAreaHeight();
}
