#include "balloon/syncballoonlist.h"

#include "balloon/balloonstrings.h"
#include "common/filehlper.h"
#include "uitheme/uitheme.h"
#include "zornahelper/zornastate.h"
#include "zornashell_hlp.h"

#include <cwchar>

namespace {

constexpr double kMiB = 1048576.0;
constexpr double kKiB = 1024.0;
constexpr int kSpeedMBFrom = 1000;  // KB/s above which a speed reads in MB/s
constexpr int kNameLength = 12;
constexpr int kNameHead = 3;
constexpr int kRowPadding = 6;      // above and below a row's text

bool IsTransferState(int nState)
{
    return nState == kSyncItemDownload || nState == kSyncItemUpload;
}

CString Field(const WCHAR* sz)
{
    return CString(sz, static_cast<int>(wcsnlen(sz, kSyncItemTextLength)));
}

}  // namespace

CSyncBallonList::CSyncBallonList() = default;

CSyncBallonList::~CSyncBallonList()
{
    if (IsWindow())
        DestroyWindow();
}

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
    if (nIndex == -1)
        nIndex = nCount;
    else if (nIndex < -1 || (nIndex >= nCount && !(nIndex == 0 && nCount == 0)))
        return FALSE;
    SyncListItem row;
    row.info = item;
    row.bPriority = bPriority ? 1 : 0;
    m_vecItems.insert(m_vecItems.begin() + nIndex, row);
    if (IsWindow())
        Invalidate();
    return TRUE;
}

void CSyncBallonList::DeleteAllItems()
{
    m_vecItems.clear();
    if (IsWindow())
        Invalidate();
}

int CSyncBallonList::GetItemHeight()
{
    HDC hDC = ::GetDC(m_hWnd);
    if (!hDC)
        return 0;
    HGDIOBJ hOldFont = ::SelectObject(hDC, CUITheme::Instance().GetFont(0));
    TEXTMETRICW tm = {};
    ::GetTextMetricsW(hDC, &tm);
    ::SelectObject(hDC, hOldFont);
    ::ReleaseDC(m_hWnd, hDC);
    return tm.tmHeight + kRowPadding;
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
        if (m_nMode != ZNST_Sync) {
            if (info.dSize >= kMiB)
                strText.Format(L"%.1fM", info.dSize / kMiB);
            else if (info.dSize > 0)
                strText.Format(L"%.1fKB", info.dSize / kKiB);
        } else if (IsTransferState(info.nState)) {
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

CString CSyncBallonList::GetItemTipText(int nItem, int)
{
    if (nItem < 0 || nItem >= GetItemCount())
        return CString();
    return Field(m_vecItems[nItem].info.szName);
}
