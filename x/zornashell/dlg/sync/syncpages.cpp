// The sync activity window's pages (see syncpages.h).
#include "dlg/sync/syncpages.h"

#include "dlg/mainwndmsg.h"
#include "dlg/sync/syncpaint.h"
#include "uitheme/uitheme.h"
#include "zornahelper/zornahelper.h"
#include "zornashell_hlp.h"

#include <algorithm>

namespace {

enum {
    IDS_SHOW = 905,
    IDS_NOT_SYNCED_COUNT = 912,
    IDS_PRIORITY_UPLOAD = 915,
    IDS_REFRESH = 911,
    IDS_SYNCING_FILES = 922,
    IDS_CHECKING_FILES = 923,
    IDS_ALL_SYNCED = 924,
    IDS_NOT_CONNECTED = 925,
    IDS_SYNC_ERRORS = 926,
    IDS_PAUSED = 927,
    IDS_RESUMED = 928,
    IDS_CLEAR_HISTORY = 939,
    IDS_CLEAR_HISTORY_QUESTION = 940,
    IDS_HISTORY_COUNT = 941,
    IDS_RETRY = 239,
    IDS_SYNCING = 825,
    IDS_SPEED_MB = 826,
    IDS_SPEED_KB = 827,
    IDS_FREE_SPACE = 991,
    IDS_ERR_DISK_FULL = 10040,
    IDS_ERR_SPACE_FULL = 10044,
    IDS_SPACE_FULL = 10109,
    IDS_DISK_FULL = 10110,
};

constexpr COLORREF kBandColour = RGB(227, 241, 250);
constexpr COLORREF kLinkColour = RGB(13, 144, 254);
constexpr int kBodyFont = 2;
// The switch and the buttons at the band's right end.
constexpr int kSwitchRight = 10;
constexpr int kSwitchWidth = 88;
constexpr int kSwitchHeight = 22;
constexpr int kStatusGap = 2;  // between the status text and the switch
constexpr int kButtonTop = 8;

HFONT BandFont() { return CUITheme::Instance().GetFont(kBodyFont); }

CString FormatInt(UINT nId, int nValue)
{
    CString strText;
    strText.Format(LoadResString(nId), nValue);
    return strText;
}

// The engine's reason text of a failed task (its buffer may lack the terminator).
CString FailedReason(const ZornaState& state)
{
    WCHAR szReason[kZornaTextLength] = {};
    ::lstrcpynW(szReason, state.TaskFailed.Files[0].szReason, kZornaTextLength);
    return szReason;
}

}  // namespace

// ---- What the pages share ----

template <class T, class TList>
CString CSyncPageBase<T, TList>::ShowTitle()
{
    return LoadResString(IDS_SHOW);
}

template <class T, class TList>
void CSyncPageBase<T, TList>::PaintBand(HDC hDC, LPCWSTR szText, int nRight)
{
    CRect rc;
    this->GetClientRect(rc);
    const int nOldMode = ::SetBkMode(hDC, TRANSPARENT);
    syncpaint::FillSolid(hDC, CRect(rc.left, rc.top, rc.right, rc.top + kBandHeight), kBandColour);
    syncpaint::DrawTextIn(hDC, szText, CRect(rc.left + 8, rc.top, nRight, rc.top + kBandHeight), BandFont(),
                          DT_VCENTER | DT_SINGLELINE);
    ::SetBkMode(hDC, nOldMode);
}

template class CSyncPageBase<CSyncPage, CSyncList>;
template class CSyncPageBase<CSyncSuccessPage, CSyncHistoryList>;
template class CSyncPageBase<CSyncIgnorePage, CSyncIgnoreList>;

// ---- CSyncPage ----

CSyncPage::CSyncPage(ISyncActivityEngine& engine) : Base(engine), m_pLastState(new ZornaState) {}

CSyncPage::~CSyncPage() = default;

void CSyncPage::SetCounts(int nFirst, int nSecond)
{
    if (nFirst == m_nCount1 && nSecond == m_nCount2)
        return;
    m_nCount1 = nFirst;
    m_nCount2 = nSecond;
    InvalidateStatus();
}

int CSyncPage::SwitchWidth() const
{
    return m_nSwitchWidth > 0 ? m_nSwitchWidth : kSwitchWidth;
}

CRect CSyncPage::StatusRect() const
{
    CRect rc;
    GetClientRect(rc);
    return CRect(rc.left + 8, rc.top, rc.right - SwitchWidth() - kSwitchRight - kStatusGap, rc.top + kBandHeight);
}

void CSyncPage::InvalidateStatus()
{
    if (IsWindow())
        InvalidateRect(StatusRect(), TRUE);
}

void CSyncPage::DoPaint(HDC hDC)
{
    PaintBand(hDC, m_strStatus, StatusRect().right);
}

LRESULT CSyncPage::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    InitPage();
    CRect rc;
    GetClientRect(rc);
    m_Switch.Create(m_hWnd, CRect(rc.right - kSwitchWidth - kSwitchRight, kButtonTop, rc.right - kSwitchRight, 30),
                    nullptr, WS_CHILD | WS_VISIBLE, 0, IDC_SYNC_PAUSE);
    m_Switch.SetBkColor(kBandColour);
    m_Switch.SetLabelFont(BandFont());
    // "一時停止" in the band font is wider than the knob picture: the switch grows to the left.
    m_nSwitchWidth = std::max(kSwitchWidth, m_Switch.GetWidthForLabels());
    m_Switch.MoveWindow(rc.right - m_nSwitchWidth - kSwitchRight, kButtonTop, m_nSwitchWidth, kSwitchHeight, TRUE);
    m_Link.Create(m_hWnd, CRect(0, 0, 0, 0), nullptr, WS_CHILD | WS_VISIBLE, 0, IDC_SYNC_LINK);
    m_Link.SetHyperLinkExtendedStyle(HLINK_COMMANDBUTTON);
    m_Link.SetLinkFont(BandFont());
    m_Link.m_hFontNormal = BandFont();
    m_Link.ShowWindow(SW_HIDE);
    m_Link.m_clrLink = kLinkColour;
    m_Link.m_clrVisited = kLinkColour;
    return TRUE;
}

LRESULT CSyncPage::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    KillTimer(kPauseReplyTimer);
    if (m_Switch.IsWindow())
        m_Switch.DestroyWindow();
    if (m_Link.IsWindow()) {
        if (m_Link.m_tip.IsWindow())
            m_Link.m_tip.DestroyWindow();
        m_Link.DestroyWindow();
    }
    DestroyList();
    bHandled = FALSE;
    return 0;
}

LRESULT CSyncPage::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    CRect rc;
    GetClientRect(rc);
    if (m_Switch.IsWindow())
        m_Switch.MoveWindow(rc.right - SwitchWidth() - kSwitchRight, kButtonTop, SwitchWidth(), kSwitchHeight, TRUE);
    SizeList();
    return 0;
}

LRESULT CSyncPage::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (wParam != kPauseReplyTimer) {
        bHandled = FALSE;
        return 0;
    }
    EnableSwitch(m_Switch.GetSlideState());
    return 0;
}

LRESULT CSyncPage::OnCtlColorStatic(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    CRect rc;
    ::GetClientRect(reinterpret_cast<HWND>(lParam), rc);
    syncpaint::FillSolid(reinterpret_cast<HDC>(wParam), rc, kBandColour);
    return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
}

void CSyncPage::EnableSwitch(int nState)
{
    if (IsWindow())
        KillTimer(kPauseReplyTimer);
    m_Switch.SetSlideState(nState);
    if (m_Switch.IsWindow())
        m_Switch.EnableWindow(TRUE);
}

LRESULT CSyncPage::OnSlideButton(WORD, WORD, HWND, BOOL&)
{
    // Flipped at once and disabled until the engine reports the change; a refused request, or no
    // report at all, gives the switch back in the state it had.
    const int nPrevious = m_Switch.GetSlideState();
    m_Switch.SetSlideState(nPrevious == 0 ? 1 : 0);
    m_Switch.EnableWindow(FALSE);
    SetTimer(kPauseReplyTimer, kPauseReplyMs);
    const LRESULT lResult = GetParent().SendMessage(WM_COMMAND, IDC_SYNC_PAUSE, reinterpret_cast<LPARAM>(m_hWnd));
    if (FAILED(static_cast<HRESULT>(lResult)))
        EnableSwitch(nPrevious);
    return lResult;
}

LRESULT CSyncPage::OnLinkClicked(WORD, WORD, HWND, BOOL&)
{
    if (m_List.IsWindow())
        m_List.SetFocus();
    CString strLink;
    m_Link.GetWindowText(strLink);
    if (strLink.CompareNoCase(LoadResString(IDS_RETRY)) == 0)
        return GetParent().SendMessage(WM_COMMAND, ID_SYNC_NOW, reinterpret_cast<LPARAM>(m_hWnd));
    UINT uMessage = 0;
    switch (m_eLastType) {
    case ZNST_TaskFailed: {
        const CString strReason = FailedReason(*m_pLastState);
        if (strReason.CompareNoCase(LoadResString(IDS_ERR_SPACE_FULL)) == 0)
            uMessage = WM_MAIN_SPACEFULL;
        else if (strReason.CompareNoCase(LoadResString(IDS_ERR_DISK_FULL)) == 0)
            uMessage = WM_MAIN_DISKFULL;
        break;
    }
    case ZNST_FullSpace:
        uMessage = WM_MAIN_SPACEFULL;
        break;
    case ZNST_FullDisk:
        uMessage = WM_MAIN_DISKFULL;
        break;
    default:
        break;
    }
    if (uMessage != 0 && m_hMainWnd != nullptr)
        ::PostMessageW(m_hMainWnd, uMessage, 0, 0);
    return 0;
}

LRESULT CSyncPage::OnPriorityClick(int, LPNMHDR pnmh, BOOL&)
{
    const NMLISTIMPL* pNotify = reinterpret_cast<const NMLISTIMPL*>(pnmh);
    if (pNotify == nullptr || m_List.GetRow(pNotify->iItem) == nullptr)
        return 0;
    CListColumnInfo column;
    m_List.GetColumn(m_List.IndexToOrder(pNotify->iColumn), column);
    SyncItemInfo info;
    m_List.GetItem(pNotify->iItem, info);
    if (column.strText == LoadResString(IDS_PRIORITY_UPLOAD) && info.nSpeed == 0 && info.nProgress == 0) {
        m_List.MoveToTop(pNotify->iItem);
        m_engine.PrioritySync(info.szPath);
    }
    return 0;
}

void CSyncPage::ShowLink(LPCWSTR szText)
{
    m_Link.SetHyperLink(szText);
    m_Link.SetWindowText(szText);
    if (!m_Link.IsWindow())
        return;
    SIZE sizeStatus = {}, sizeLink = {};
    {
        WTL::CClientDC dc(m_hWnd);
        const HFONT hOldFont = dc.SelectFont(BandFont());
        dc.GetTextExtent(m_strStatus, m_strStatus.GetLength(), &sizeStatus);
        dc.GetTextExtent(szText, -1, &sizeLink);
        dc.SelectFont(hOldFont);
    }
    CRect rc;
    GetClientRect(rc);
    m_Link.SetWindowPos(nullptr, rc.left + sizeStatus.cx + 18, rc.top + (kBandHeight - sizeLink.cy) / 2, sizeLink.cx,
                        sizeLink.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    m_Link.ShowWindow(SW_SHOW);
}

void CSyncPage::HideLink()
{
    if (m_Link.IsWindow())
        m_Link.ShowWindow(SW_HIDE);
}

// The full-disk text names the drive of the engine's cache folder: "%S" is replaced as text, so
// nothing in the path can act as a format.
void CSyncPage::SetStatusForFullDisk()
{
    const CString strCache = m_engine.GetCachePath();
    m_strStatus = LoadResString(IDS_DISK_FULL);
    m_strStatus.Replace(L"%S", strCache.IsEmpty() ? CString() : strCache.Left(1));
}

void CSyncPage::OnStateChanged(const ZornaState* pZornaState)
{
    if (pZornaState == nullptr)
        return;
    *m_pLastState = *pZornaState;
    m_eLastType = pZornaState->eType;
    switch (pZornaState->eType) {
    case ZNST_IndexingFile:
        m_strStatus = LoadResString(IDS_CHECKING_FILES);
        HideLink();
        break;
    case ZNST_Sync: {
        const CString strCount = FormatInt(IDS_SYNCING_FILES, m_nCount1 + m_nCount2);
        const float fSpeed = CZornahelper::GetTotalSpeed(pZornaState);
        CString strSpeed;
        if (fSpeed < 5)
            strSpeed = LoadResString(IDS_SYNCING);
        else if (fSpeed >= 1000)
            strSpeed.Format(LoadResString(IDS_SPEED_MB), fSpeed / 1024.0);
        else
            strSpeed.Format(LoadResString(IDS_SPEED_KB), static_cast<double>(fSpeed));
        m_strStatus = strCount + L"  " + strSpeed + L"  " + CZornahelper::GetRemainTimeText(pZornaState);
        HideLink();
        break;
    }
    case ZNST_AllFileHasSync:
    case ZNST_Idle:
        m_strStatus = LoadResString(IDS_ALL_SYNCED);
        HideLink();
        break;
    case ZNST_Pause:
        m_strStatus = LoadResString(IDS_PAUSED);
        EnableSwitch(0);
        HideLink();
        break;
    case ZNST_Restart:
        m_strStatus = LoadResString(IDS_RESUMED);
        EnableSwitch(1);
        HideLink();
        break;
    case ZNST_DisConnect:
        m_strStatus = LoadResString(IDS_NOT_CONNECTED);
        HideLink();
        break;
    case ZNST_FullSpace:
        m_strStatus = LoadResString(IDS_SPACE_FULL);
        ShowLink(LoadResString(IDS_FREE_SPACE));
        break;
    case ZNST_FullDisk:
        SetStatusForFullDisk();
        ShowLink(LoadResString(IDS_FREE_SPACE));
        break;
    case ZNST_TaskFailed: {
        const CString strReason = FailedReason(*pZornaState);
        if (strReason.CompareNoCase(LoadResString(IDS_ERR_SPACE_FULL)) == 0) {
            m_strStatus = LoadResString(IDS_SPACE_FULL);
            ShowLink(LoadResString(IDS_FREE_SPACE));
        } else if (strReason.CompareNoCase(LoadResString(IDS_ERR_DISK_FULL)) == 0) {
            SetStatusForFullDisk();
            ShowLink(LoadResString(IDS_FREE_SPACE));
        } else {
            m_strStatus = FormatInt(IDS_SYNC_ERRORS, m_List.GetItemCount());
            ShowLink(LoadResString(IDS_RETRY));
        }
        break;
    }
    default:
        return;
    }
    InvalidateStatus();
}

// ---- CSyncSuccessPage ----

LRESULT CSyncSuccessPage::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    InitPage();
    CRect rc;
    GetClientRect(rc);
    m_ClearButton.Create(m_hWnd, CRect(rc.right - 150, kButtonTop, rc.right - 10, 31), IDC_SYNC_CLEAR);
    m_ClearButton.SetText(LoadResString(IDS_CLEAR_HISTORY));
    m_ClearButton.SetFont(BandFont());
    m_ClearButton.SetTransparent(FALSE);
    return TRUE;
}

LRESULT CSyncSuccessPage::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    if (m_ClearButton.IsWindow())
        m_ClearButton.DestroyWindow();
    DestroyList();
    bHandled = FALSE;
    return 0;
}

LRESULT CSyncSuccessPage::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    CRect rc;
    GetClientRect(rc);
    if (m_ClearButton.IsWindow())
        m_ClearButton.MoveWindow(rc.right - 150, kButtonTop, 140, 23, TRUE);
    SizeList();
    return 0;
}

void CSyncSuccessPage::ClearList()
{
    m_List.DeleteAllRows();
    InvalidateCount();
}

void CSyncSuccessPage::DoPaint(HDC hDC)
{
    CRect rc;
    GetClientRect(rc);
    PaintBand(hDC, FormatInt(IDS_HISTORY_COUNT, GetRecordCount()), rc.right);
}

LRESULT CSyncSuccessPage::OnClearHistory(WORD, WORD, HWND, BOOL&)
{
    if (!m_engine.Confirm(::GetActiveWindow(), LoadResString(IDS_CLEAR_HISTORY_QUESTION),
                          LoadResString(IDS_CLEAR_HISTORY)))
        return 0;
    ++m_nClears;
    ClearList();
    m_engine.ClearHistoryRecords();
    return 0;
}

// ---- CSyncIgnorePage ----

CRect CSyncIgnorePage::ButtonRect() const
{
    CRect rc;
    GetClientRect(rc);
    return CRect(rc.right - kSwitchWidth - kSwitchRight, kButtonTop, rc.right - kSwitchRight, 31);
}

LRESULT CSyncIgnorePage::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    InitPage();
    m_RefreshButton.Create(m_hWnd, ButtonRect(), IDC_SYNC_REFRESH);
    m_RefreshButton.SetText(LoadResString(IDS_REFRESH));
    m_RefreshButton.SetFont(BandFont());
    m_RefreshButton.SetTransparent(FALSE);
    return TRUE;
}

LRESULT CSyncIgnorePage::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    if (m_RefreshButton.IsWindow())
        m_RefreshButton.DestroyWindow();
    DestroyList();
    bHandled = FALSE;
    return 0;
}

LRESULT CSyncIgnorePage::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    SizeList();
    return 0;
}

void CSyncIgnorePage::DoPaint(HDC hDC)
{
    // The button follows the page's width at each paint.
    if (m_RefreshButton.IsWindow()) {
        const CRect rcButton = ButtonRect();
        m_RefreshButton.SetWindowPos(nullptr, rcButton, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    CRect rc;
    GetClientRect(rc);
    PaintBand(hDC, FormatInt(IDS_NOT_SYNCED_COUNT, GetFileCount()), rc.right);
}

LRESULT CSyncIgnorePage::OnRefresh(WORD, WORD, HWND, BOOL&)
{
    return GetParent().SendMessage(WM_COMMAND, IDC_SYNC_REFRESH, reinterpret_cast<LPARAM>(m_hWnd));
}
