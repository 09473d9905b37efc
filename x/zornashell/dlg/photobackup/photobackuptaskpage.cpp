/*
 * Finds photo albums, lets the user tick some and copies them into the photo folder. Showing the
 * page starts a search, whose handler feeds the two tab pages and reports by message; when it is
 * done the buttons are enabled. StartBackup fixes the selection, switches to the backed-up tab and
 * starts the copy, whose begin report sends the totals to the parent and whose end leads to the
 * finish page, or to a failure display when the disk is full. Both library objects hold pointers
 * into this page, so OnDestroy must end them before the page goes.
 */
#include "dlg/photobackup/photobackuptaskpage.h"

#include "dlg/mainwndmsg.h"
#include "dlg/photobackup/photobackuptexts.h"
#include "dlg/photobackup/photopageutil.h"
#include "errorcheck/errorcheck.h"
#include "uitheme/uitheme.h"
#include "zorna/config.h"
#include "zorna/zorna_hlp.h"
#include "zornahelper/zornahelper.h"

#include <algorithm>

using photopage::MoveTo;
using photopage::WindowSize;

namespace {

constexpr UINT kBackground = 788;
constexpr UINT kFailedBar = 822;
constexpr int kPageWidth = 654;
constexpr int kPageHeight = 551;
constexpr int kBlockWidth = 520;
constexpr int kTabTop = 81;
constexpr int kTabBottom = 494;
// Two tabs of 327 fill the page width of 654 exactly.
constexpr SIZE kTabItem = {327, 28};
constexpr RECT kTabPageRect = {0, 0, 654, 384};
constexpr COLORREF kGrey = RGB(102, 102, 102);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Ends a library object's work: stop and wait while it runs, take the handler back and delete it,
// release the object.
template <class TLibrary>
void EndLibraryObject(TLibrary*& pObject, bool bLogCopy)
{
    if (pObject == nullptr)
        return;
    if (pObject->IsRunning()) {
        if (bLogCopy)
            LogWrite(LOG_LEVEL_INFO, __FILE__, __LINE__, L"照片备份线程被强制终止");
        // The wait has to follow the stop: the handler deleted below may be in use until the work
        // has ended.
        pObject->Stop();
        pObject->Wait(INFINITE);
        if (bLogCopy)
            LogWrite(LOG_LEVEL_INFO, __FILE__, __LINE__, L"终止照片备份线程完成");
    }
    // SetHandler returns the handler it replaces, which was allocated with new when the work was
    // set up.
    delete pObject->SetHandler(nullptr);
    TLibrary::Release(&pObject);
}

}  // namespace

CPhotoBackupTaskPage::CPhotoBackupTaskPage() : PageBase(kBackground) {}

// The format must take an int and then a 64-bit value, in that order, since the arguments go
// through a variable argument list. The size is appended after the formatted part.
CString CPhotoBackupTaskPage::TotalsLine(const CString& strFormat, int nAlbums, unsigned long long nPhotos,
                                         unsigned long long nSize) const
{
    CString strLine;
    strLine.Format(strFormat, nAlbums, nPhotos);
    return strLine + CZornahelper::FormatSize(nSize, 2);
}

// The block is not measured again: it has a fixed width and an end ellipsis, so a long path is
// shortened rather than spilling over. Only the block's own area is repainted.
void CPhotoBackupTaskPage::SetStatus(const CString& strText)
{
    m_blockStatus.m_strText = strText;
    InvalidateRect(&m_blockStatus.m_rect, FALSE);
}

void CPhotoBackupTaskPage::SetCounts(const CString& strText)
{
    m_blockCounts.m_strText = strText;
    InvalidateRect(&m_blockCounts.m_rect, FALSE);
}

LRESULT CPhotoBackupTaskPage::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    InitPage();
    m_bFirstBackup = CConfig::Instance().GetInt(L"VeltaShell", L"IsFirstBackupPhoto", 1);
    m_fontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    SetWindowPos(nullptr, 0, 0, kPageWidth, kPageHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_strFoundFormat = photopage::Text(10075);
    m_strCopyFormat = photopage::Text(10081);
    m_strSelectedFormat = photopage::Text(10103);

    // The bar is created without WS_VISIBLE and lies where the counts line is drawn, at 72, 45.
    // StartBackup therefore empties that line when it shows the bar.
    RECT rcProgress = {72, 46, 622, 61};
    m_progress.Create(m_hWnd, rcProgress, nullptr, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    m_progress.SetTransparent(FALSE);

    // The album tabs: the strip and its two pages.
    RECT rcClient = {};
    GetClientRect(&rcClient);
    RECT rcTab = {0, kTabTop, rcClient.right, kTabBottom};
    m_tab.SetItemSize(kTabItem.cx, kTabItem.cy);
    m_tab.Create(m_hWnd, rcTab, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, IDC_TAB);
    // The strip moves itself to the page's origin when it is created: it goes back below the band
    // of the status and the totals.
    m_tab.SetWindowPos(nullptr, &rcTab, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT rcPage = kTabPageRect;
    m_pageNew.Create(m_tab, rcPage, nullptr, 0, 0, 0);
    // Created hidden, because the tab of new albums is the active one at the start.
    m_pageBackuped.Create(m_tab, rcPage, nullptr, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0);

    // Whether anything is backed up yet: the photo folder missing or empty.
    const CString strPhotoFolder = GetPhotoFolderPath();
    if (!strPhotoFolder.IsEmpty()) {
        const DWORD dwAttributes = ::GetFileAttributesW(strPhotoFolder);
        // A path that is missing or names a plain file counts as empty too.
        BOOL bEmpty = dwAttributes == INVALID_FILE_ATTRIBUTES || (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        if (!bEmpty) {
            WIN32_FIND_DATAW data = {};
            const HANDLE hFind = ::FindFirstFileW(strPhotoFolder + L"\\*", &data);
            bEmpty = TRUE;
            if (hFind != INVALID_HANDLE_VALUE) {
                do {
                    // Even an empty folder can list "." and "..", so these don't count. The first
                    // other entry settles the question and ends the loop.
                    if (wcscmp(data.cFileName, L".") != 0 && wcscmp(data.cFileName, L"..") != 0)
                        bEmpty = FALSE;
                } while (bEmpty && ::FindNextFileW(hFind, &data));
                ::FindClose(hFind);
            }
        }
        // StartBackup clears this flag again, as albums are then about to arrive.
        if (bEmpty)
            m_pageBackuped.SetFlag(TRUE);
    }
    // The order in which the tabs are added fixes their indices, new albums 0 and backed-up albums
    // 1. OnTabChanged, OnMouseWheel, OnAwardInfo, StartBackup and the strip's captions depend on
    // it.
    if (m_tab.GetTabCount() == 0) {
        const CString strNew = photopage::Text(10073);
        const CString strBackuped = photopage::Text(10074);
        TabItemInfo info;
        info.hWndPage = m_pageNew;
        info.pszText = strNew;
        info.nState = TABSTATE_ACTIVE;
        m_tab.AddTab(info);
        info.hWndPage = m_pageBackuped;
        info.pszText = strBackuped;
        info.nState = TABSTATE_NORMAL;
        m_tab.AddTab(info);
    }

    const HFONT hFont = CUITheme::Instance().GetFont(0);
    m_blockStatus.m_hFont = hFont;
    m_blockStatus.m_crText = kWhite;
    m_blockStatus.m_uFormat = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    m_blockCounts.m_hFont = hFont;
    m_blockCounts.m_crText = kWhite;
    m_blockCounts.m_uFormat = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    m_blockAward.m_hFont = hFont;
    m_blockAward.m_crText = kGrey;
    m_blockStatus.m_strText = photopage::Text(10088);
    m_blockStatus.CalcSize(m_hWnd);
    // The measured height is kept but the width is set to a fixed 520, so later texts can be put
    // in without measuring.
    m_blockStatus.SetSize(kBlockWidth, m_blockStatus.m_rect.bottom - m_blockStatus.m_rect.top);
    m_blockCounts.m_strText = TotalsLine(m_strFoundFormat, 0, 0, 0);
    m_blockCounts.CalcSize(m_hWnd);
    m_blockCounts.SetSize(kBlockWidth, m_blockCounts.m_rect.bottom - m_blockCounts.m_rect.top);
    // This just prepares the text. It is not shown yet, as the award line belongs to the backed-up
    // tab.
    ComposeAwardText();

    RECT rcTurner = {15, 20, 15 + 50, 20 + 52};
    m_turner.Create(m_hWnd, rcTurner, nullptr, 0, 0);
    // The eight images from 809 to 816 make up the animation; 818 is the picture for when it
    // stands still.
    for (UINT nFrame = 809; nFrame <= 816; ++nFrame)
        m_turner.AddImage(nFrame, RT_RCDATA);
    m_turner.SetStillImage(818);
    m_turner.Play(kTurnMs);

    photopage::InitCommandButton(m_btnSelectAll, GetDlgItem(IDC_SELECTALL));
    photopage::InitCommandButton(m_btnSelectNone, GetDlgItem(IDC_SELECTNONE));
    photopage::InitCommandButton(m_btnStopScan, GetDlgItem(IDC_STOPSCAN));
    photopage::InitImageButton(m_btnStart, GetDlgItem(IDOK), {793, 794, 795, 796});
    m_btnStart.SetBkColor(kWhite);

    // Nothing can be selected or started until OnScanDone has found at least one album.
    EnableButtons(FALSE, FALSE);
    RECT rc = {};
    GetClientRect(&rc);
    Layout(rc.right, rc.bottom);
    return TRUE;
}

// The first test is needed because the page is resized in OnInitDialog before the buttons are
// attached. OnInitDialog calls Layout itself at the end.
void CPhotoBackupTaskPage::Layout(int cx, int cy)
{
    if (!m_btnSelectAll.IsWindow())
        return;
    MoveTo(m_turner, 15, 20);
    m_blockStatus.MoveTo(72, 20);
    m_blockCounts.MoveTo(72, 45);
    const SIZE sizeAll = WindowSize(m_btnSelectAll);
    const SIZE sizeNone = WindowSize(m_btnSelectNone);
    const SIZE sizeStart = WindowSize(m_btnStart);
    const SIZE sizeStop = WindowSize(m_btnStopScan);
    MoveTo(m_btnSelectAll, 10, cy - sizeAll.cy - 12);
    // Two pixels separate the selection buttons: with the first 80 wide it covers 10 to 90 and the
    // second starts at 92.
    MoveTo(m_btnSelectNone, sizeAll.cx + 12, cy - sizeNone.cy - 12);
    MoveTo(m_btnStart, cx - sizeStart.cx - 10, cy - sizeStart.cy - 10);
    MoveTo(m_btnStopScan, cx - sizeStart.cx - sizeStop.cx - 20, cy - sizeStop.cy - 12);
    // The award line takes the bottom left corner, where the selection buttons are on the other
    // tab; OnTabChanged sees to it that the two are not shown together. Its text can change, so it
    // is measured here before its height is used.
    if (!m_blockAward.m_strText.IsEmpty()) {
        m_blockAward.CalcSize(m_hWnd);
        m_blockAward.MoveTo(12, cy - (m_blockAward.m_rect.bottom - m_blockAward.m_rect.top) - 12);
    }
}

LRESULT CPhotoBackupTaskPage::OnSize(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    Layout(LOWORD(lParam), HIWORD(lParam));
    bHandled = FALSE;  // the page base moves the close button
    return 0;
}

void CPhotoBackupTaskPage::EnableButtons(BOOL bSelect, BOOL bStart)
{
    ::EnableWindow(GetDlgItem(IDC_SELECTALL), bSelect);
    ::EnableWindow(GetDlgItem(IDC_SELECTNONE), bSelect);
    ::EnableWindow(GetDlgItem(IDOK), bStart);
}

// The notification code carries the tab index, 0 being the new albums. The selection and start
// buttons go with that tab and the award line with the other.
LRESULT CPhotoBackupTaskPage::OnTabChanged(WORD wNotifyCode, WORD, HWND, BOOL&)
{
    // Until the buttons are attached there is nothing to switch over.
    if (!m_btnSelectAll.IsWindow())
        return 0;
    const BOOL bNew = wNotifyCode == 0;
    // Set before Layout, which measures and places the award line when it has a text.
    m_blockAward.m_strText = bNew ? CString() : m_strAwardText;
    RECT rc = {};
    GetClientRect(&rc);
    Layout(rc.right, rc.bottom);
    for (HWND hButton : {m_btnSelectAll.m_hWnd, m_btnSelectNone.m_hWnd, m_btnStart.m_hWnd})
        ::ShowWindow(hButton, bNew ? SW_SHOW : SW_HIDE);
    // The stop button comes back with its tab only while the scan has not finished.
    m_btnStopScan.ShowWindow(bNew && !m_bScanDone ? SW_SHOW : SW_HIDE);
    Invalidate(FALSE);
    return 0;
}

LRESULT CPhotoBackupTaskPage::OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    // Being shown, not being created, is what starts a scan, so showing the page again scans
    // again.
    if (wParam != 0)
        StartScan();
    bHandled = FALSE;
    return 0;
}

// Sets up a new search and returns its start result, or 1 if the search object can't be created or
// no sync root is set.
int CPhotoBackupTaskPage::StartScan()
{
    // A second show of the page while a scan runs: that scan ends first, and what it posted and
    // nobody has read yet goes with it (the next scan's progress is posted anew).
    if (m_pFolderSearcher != nullptr) {
        EndLibraryObject(m_pFolderSearcher, false);
        for (const UINT uPosted : {WM_PHOTOBACKUP_SCANPROGRESS, WM_PHOTOBACKUP_SCANDONE}) {
            MSG msg;
            // The window and message filters limit the removal to this page's two scan messages.
            // The search has ended by now, so it can't post more.
            while (::PeekMessageW(&msg, m_hWnd, uPosted, uPosted, PM_REMOVE)) {
            }
        }
        // The notice removed above will not reach OnScanProgress any more, so the progress store
        // has to be told that none is queued.
        m_scanProgress.Unqueued();
    }
    m_pageNew.EnableTicking(FALSE);
    // The start button keeps the state it had, while the selection buttons are off during the
    // scan.
    EnableButtons(FALSE, ::IsWindowEnabled(GetDlgItem(IDOK)));
    m_pFolderSearcher = IFolderSearcher::Create();
    if (m_pFolderSearcher == nullptr)
        return 1;
    // The handler belongs to this page and is deleted when it is taken back from the search. It
    // gets addresses of members, so the search must end before the page does.
    m_pFolderSearcher->SetHandler(new CPhotoSearchHandler(&m_hWnd, &m_pageNew, &m_pageBackuped, &m_scanProgress));
    m_pFolderSearcher->SetOption(1, 0);
    m_pFolderSearcher->AppendFolders(1);
    const CString strSyncRoot = GetRegString(L"SyncRoot", L"", FALSE);
    // The search has not been started at this point, so its handler and object can be released
    // without stopping or waiting.
    if (strSyncRoot.IsEmpty()) {
        delete m_pFolderSearcher->SetHandler(nullptr);
        IFolderSearcher::Release(&m_pFolderSearcher);
        return 1;
    }
    m_pFolderSearcher->AddExcludeFolder(JoinPhotoFolder(strSyncRoot));
    auto pFilter = std::make_shared<CSetFileFilter>(1);
    pFilter->Add(strSyncRoot);
    m_pFolderSearcher->SetFilter(pFilter);
    return m_pFolderSearcher->Start(1);
}

void CPhotoBackupTaskPage::ShowScanProgress()
{
    const CPhotoScanProgress::Totals found = m_scanProgress.Take();
    SetStatus(photopage::Text(10088) + found.strLatestPath);
    SetCounts(TotalsLine(m_strFoundFormat, found.nAlbums, found.nPhotos, found.nSize));
}

LRESULT CPhotoBackupTaskPage::OnScanProgress(UINT, WPARAM, LPARAM, BOOL&)
{
    ShowScanProgress();
    return 0;
}

LRESULT CPhotoBackupTaskPage::OnScanDone(UINT, WPARAM, LPARAM, BOOL&)
{
    // What the search found after the last notice it could post: the totals of every album
    // found, and every album listed.
    ShowScanProgress();
    // Both lists are brought up to date before the album count is read, or albums still waiting to
    // be taken in would be missed.
    m_pageNew.TakeInChanges();
    m_pageBackuped.TakeInChanges();
    m_pageNew.EnableTicking(TRUE);
    const BOOL bAny = m_pageNew.GetAlbumCount() > 0;
    // Keeps the stop button hidden when the user later returns to the tab of new albums.
    m_bScanDone = TRUE;
    m_turner.Stop();
    m_btnStopScan.ShowWindow(SW_HIDE);
    SetStatus(photopage::Text(10089));
    EnableButtons(bAny, bAny);
    m_pageNew.SetFlag(TRUE);
    return 0;
}

LRESULT CPhotoBackupTaskPage::OnStopScan(WORD, WORD, HWND, BOOL&)
{
    // Asks the search to stop but does not wait. The object and its handler stay in place until
    // EndLibraryObject clears them away.
    if (m_pFolderSearcher != nullptr && m_pFolderSearcher->IsRunning())
        m_pFolderSearcher->Stop();
    return 0;
}

// Counts afresh from the ticks instead of adjusting the old totals, so repeated calls can't add
// up. Three albums, two of them ticked with 10 and 5 photos, give 2 albums and 15 photos.
// OnCopyBegin later reports these same members.
void CPhotoBackupTaskPage::UpdateSelection()
{
    m_nSelAlbums = 0;
    m_nSelPhotos = 0;
    m_nSelSize = 0;
    m_pageNew.WithAlbums([this](std::vector<PhotoFolderInfo*>& albums) {
        for (const PhotoFolderInfo* pAlbum : albums) {
            if (pAlbum->bChecked == 0)
                continue;
            ++m_nSelAlbums;
            m_nSelPhotos += pAlbum->GetFileCount();
            m_nSelSize += pAlbum->GetSize();
        }
    });
    SetCounts(TotalsLine(m_strSelectedFormat, m_nSelAlbums, m_nSelPhotos, m_nSelSize));
}

LRESULT CPhotoBackupTaskPage::OnSelectAll(WORD, WORD, HWND, BOOL&)
{
    m_pageNew.CheckAll(TRUE);
    ::EnableWindow(GetDlgItem(IDOK), TRUE);
    UpdateSelection();
    return 0;
}

LRESULT CPhotoBackupTaskPage::OnSelectNone(WORD, WORD, HWND, BOOL&)
{
    m_pageNew.CheckAll(FALSE);
    ::EnableWindow(GetDlgItem(IDOK), FALSE);
    UpdateSelection();
    return 0;
}

LRESULT CPhotoBackupTaskPage::OnSelChanged(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // Messages with another list id change nothing. For the list of new albums, lParam tells
    // whether the start button may be used.
    if (wParam == static_cast<WPARAM>(CPhotoTabPageBase::kListId)) {
        ::EnableWindow(GetDlgItem(IDOK), lParam != 0);
        UpdateSelection();
    }
    return 1;
}

LRESULT CPhotoBackupTaskPage::OnStartBackup(WORD, WORD, HWND, BOOL&)
{
    StartBackup();
    return 0;
}

// Freezes the selection, then prepares and starts the copy. The result is 0 even if no copy object
// could be created.
int CPhotoBackupTaskPage::StartBackup()
{
    EnableButtons(FALSE, FALSE);
    m_pageNew.EnableTicking(FALSE);
    // Counted after ticking is switched off, so that the totals reported later match the albums
    // handed to the copy.
    UpdateSelection();
    m_progress.ShowWindow(SW_SHOW);
    // Clears the totals that UpdateSelection has just written, since the progress bar now covers
    // their place.
    SetCounts(CString());
    m_pageBackuped.SetFlag(FALSE);
    m_tab.SetActiveTab(1, FALSE);

    // Reset before the new copy starts, so that the end of an earlier one doesn't make OnCopyBegin
    // skip its timer and status text.
    m_bCopyEnded = FALSE;
    EndLibraryObject(m_pReplicator, true);  // an earlier copy never runs on beside this one
    m_pReplicator = IReplicator::Create();
    if (m_pReplicator == nullptr)
        return 0;
    m_pReplicator->SetHandler(new CPhotoReplicatorHandler(&m_hWnd, &m_pageNew, &m_pageBackuped, &m_fProgress));
    m_pReplicator->SetOption(1, 0);
    m_pReplicator->SetTarget(GetPhotoFolderPath());
    for (const PhotoFolderInfo* pAlbum : m_pageBackuped.GetAlbums())
        m_pReplicator->AddBackupedFolder(pAlbum);
    std::vector<PhotoFolderInfo*> albums;
    m_pageNew.WithAlbums([&albums](std::vector<PhotoFolderInfo*>& vec) {
        // Orders the page's own list by creation time, oldest first, and the copy receives the
        // albums in that order. Albums with equal times may come in either order.
        std::sort(vec.begin(), vec.end(),
                  [](const PhotoFolderInfo* a, const PhotoFolderInfo* b) { return a->tmCreate < b->tmCreate; });
        // Copies pointers, not albums: the page's objects must stay alive while the copy is being
        // set up from them.
        albums = vec;
    });
    for (const PhotoFolderInfo* pAlbum : albums) {
        if (pAlbum->bChecked != 0)
            m_pReplicator->AddFolder(pAlbum);
    }
    m_pReplicator->Start(1);
    return 0;
}

LRESULT CPhotoBackupTaskPage::OnCopyBegin(UINT, WPARAM, LPARAM, BOOL&)
{
    // The begin report is posted and the end reports are sent, so a short copy can have ended
    // before its begin arrives: the end's state stays, and only the totals are handed on.
    if (!m_bCopyEnded) {
        // The timer makes OnTimer read m_fProgress, whose address the copy's handler was given.
        SetTimer(kProgressTimer, kProgressMs);
        m_turner.Play(kTurnMs);
        SetStatus(TotalsLine(m_strCopyFormat, m_nSelAlbums, m_nSelPhotos, m_nSelSize));
    }
    // Albums, photos, bytes: the finish page's OnResult reads the totals by these positions.
    m_vecResult.push_back(static_cast<unsigned long long>(m_nSelAlbums));
    m_vecResult.push_back(m_nSelPhotos);
    m_vecResult.push_back(m_nSelSize);
    // Must exist before the message is sent and last until it returns, because the finish page
    // accepts the pointer only if it is marked as being sent.
    const CSentPointer sent(&m_vecResult);
    GetParent().SendMessage(WM_PHOTOBACKUP_RESULT, 0, reinterpret_cast<LPARAM>(&m_vecResult));
    return 0;
}

LRESULT CPhotoBackupTaskPage::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (wParam != kProgressTimer) {
        bHandled = FALSE;
        return 0;
    }
    // The copy reports percent and the bar takes a fraction: 45 becomes 0.45.
    m_progress.SetProgress(m_fProgress / 100.0f);
    return 0;
}

LRESULT CPhotoBackupTaskPage::OnCopyDone(UINT, WPARAM, LPARAM, BOOL&)
{
    // Every album copied has left the new tab and stands on the backed-up tab.
    m_pageNew.TakeInChanges();
    m_pageBackuped.TakeInChanges();
    // A begin report that arrives after this finds the flag set and does not start the timer
    // again.
    m_bCopyEnded = TRUE;
    KillTimer(kProgressTimer);
    m_turner.Stop();
    EnableButtons(TRUE, TRUE);
    m_pageNew.EnableTicking(TRUE);
    // The change of page comes last, when the timer, the animation and both lists have been
    // settled.
    GoTo(PAGE_FINISH);
    return 0;
}

// Reacts to a full disk alone and ignores other codes. The page stays where it is, with a failure
// text and a different bar image, instead of going on to the finish page.
LRESULT CPhotoBackupTaskPage::OnCopyEnd(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    if (lParam != ERROR_DISK_FULL)
        return 0;
    m_bCopyEnded = TRUE;
    // Stops without waiting: this report is sent, so its sender is held until the handler returns,
    // and a wait here could block both sides.
    if (m_pReplicator != nullptr && m_pReplicator->IsRunning())
        m_pReplicator->Stop();
    m_pageNew.TakeInChanges();
    m_pageBackuped.TakeInChanges();
    KillTimer(kProgressTimer);
    m_turner.Stop();
    m_pageNew.EnableTicking(FALSE);
    SetStatus(photopage::Text(10102));
    m_progress.SetBarImage(kFailedBar);
    return 0;
}

// Stores the text without showing it. It is empty while no award total is known, and Layout then
// leaves the award line out.
void CPhotoBackupTaskPage::ComposeAwardText()
{
    m_strAwardText =
        m_strAwardTotal.IsEmpty() ? CString() : MakeAwardText(m_strAwardTotal, m_strAwardEarned, m_bFirstBackup);
}

void CPhotoBackupTaskPage::OnAwardInfo()
{
    ComposeAwardText();
    // On the other tab the text stays in m_strAwardText until OnTabChanged shows it.
    if (GetCurrentTab() == 1) {
        m_blockAward.m_strText = m_strAwardText;
        RECT rc = {};
        GetClientRect(&rc);
        Layout(rc.right, rc.bottom);
        Invalidate(FALSE);
    }
}

void CPhotoBackupTaskPage::DoPaint(WTL::CDCHandle dc)
{
    PaintBackground(dc);
    m_blockStatus.Draw(dc);
    m_blockCounts.Draw(dc);
    m_blockAward.Draw(dc);
}

LRESULT CPhotoBackupTaskPage::OnEraseBkgnd(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    RECT rc = {};
    GetClientRect(&rc);
    ::FillRect(reinterpret_cast<HDC>(wParam), &rc, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    return 1;
}

// Hands the wheel to the page of the active tab. The position in lParam is in screen coordinates,
// so it can go on unchanged.
LRESULT CPhotoBackupTaskPage::OnMouseWheel(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    const int nTab = GetCurrentTab();
    HWND hPage = nTab == 0 ? m_pageNew.m_hWnd : nTab == 1 ? m_pageBackuped.m_hWnd : nullptr;
    if (hPage != nullptr)
        ::SendMessage(hPage, uMsg, wParam, lParam);
    return 0;
}

// Returns once neither the search nor the copy is running any more, however long that takes.
void CPhotoBackupTaskPage::StopLibrary()
{
    EndLibraryObject(m_pFolderSearcher, false);
    EndLibraryObject(m_pReplicator, true);
}

LRESULT CPhotoBackupTaskPage::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    KillTimer(kProgressTimer);
    // Done while the tab pages still exist, since a parent gets WM_DESTROY before its children.
    // Both handlers point to those pages.
    StopLibrary();
    photopage::Unsubclass(m_btnSelectAll);
    photopage::Unsubclass(m_btnSelectNone);
    photopage::Unsubclass(m_btnStopScan);
    photopage::Unsubclass(m_btnStart);
    m_fontScaler.Detach();
    bHandled = FALSE;
    return 0;
}
