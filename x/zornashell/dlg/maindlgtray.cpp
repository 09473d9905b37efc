// The tray icon's picture for each engine state and the tooltip while files are synchronised.
#include "dlg/maindlg.h"

#include "dlg/maindlgstrings.h"
#include "errorcheck/errorcheck.h"
#include "zornashell_hlp.h"

#include <cstdint>

namespace {

constexpr int kEstimateEntries = 2;    // the time estimate reads the first two transfers only
constexpr double kSlowSpeed = 5.0;     // KB/s: below this the speed shows as "< 5 KB/S"
constexpr double kMegaSpeed = 1000.0;  // KB/s: above this the speed shows in MB/S
constexpr int64_t kDaySeconds = 24 * 3600;
// The estimate is shown as an unsigned 32-bit number of seconds: a larger one is cut to it.
constexpr int64_t kMaxEstimate = 0xFFFFFFFFLL;

// The seconds still needed: the bytes left over the speed of the first two transfers; with no
// speed, one second per file. Computed in 64 bits and kept within 0 to kMaxEstimate.
int64_t EstimateSeconds(const ZornaState& state)
{
    const ZornaSyncInfo& sync = state.Sync;
    double dSpeed = 0.0;
    int64_t llRemain = sync.llRemainBytes;
    for (int i = 0; i < kEstimateEntries; ++i) {
        const ZornaTransferInfo& entry = sync.Transfers[i];
        // An inactive slot counts for nothing: neither its speed nor its finished bytes enter the
        // estimate.
        if (!entry.bActive)
            continue;
        dSpeed += entry.dSpeed;
        llRemain -= static_cast<int64_t>(entry.dDone);
    }
    int64_t llSeconds = 0;
    // The truncation treats any total below 1 KB/s as no speed, so 0.9 takes this branch and the
    // division below never sees a divisor near zero. Three uploads and two downloads then give 5
    // seconds.
    if (static_cast<int64_t>(dSpeed) == 0) {
        llSeconds = static_cast<int64_t>(sync.nUploadCount) + sync.nDownloadCount;
    } else {
        // Bytes become whole KB because the speeds are in KB/s: 10485760 bytes left at 300 + 200
        // KB/s is 10240 / 500 = 20.48, cut to 20 seconds.
        double dSeconds = static_cast<double>(llRemain / 1024) / dSpeed;
        // The limit is tested while the value is still a double, since converting one that does
        // not fit into int64_t is undefined.
        llSeconds = dSeconds >= static_cast<double>(kMaxEstimate) ? kMaxEstimate : static_cast<int64_t>(dSeconds);
        llSeconds += sync.nExtraSeconds;
    }
    // The result drops below zero when the active transfers have finished more bytes than
    // llRemainBytes holds. Returning 0 makes MakeSyncTooltip leave the remaining time out.
    if (llSeconds < 0)
        return 0;
    return llSeconds > kMaxEstimate ? kMaxEstimate : llSeconds;
}

CString FormatId(UINT nId, long long llValue)
{
    CString strText;
    // The cast matches the %d of the texts: a 64-bit argument passed through the variable argument
    // list would not fit that format.
    strText.Format(LoadResString(nId), static_cast<int>(llValue));
    return strText;
}

}  // namespace

void CMainDlg::ShowTrayState(HICON hIcon)
{
    // Setting an icon that is already shown is skipped, so repeated reports of one state do not
    // touch the tray.
    if (CTrayIcon::GetIcon() != hIcon)
        CTrayIcon::SetIcon(hIcon);
}

void CMainDlg::SetNormalTrayIcon()
{
    ShowTrayState(m_iconNormal);
}

void CMainDlg::SetOfflineTrayIcon()
{
    ShowTrayState(m_iconOffline);
}

void CMainDlg::SetErrorTrayIcon()
{
    ShowTrayState(m_iconError);
}

void CMainDlg::SetPauseTrayIcon()
{
    ShowTrayState(m_iconPause);
}

void CMainDlg::StepSyncingTrayIcon()
{
    // The icon on display is the only memory of the animation step: m_iconSync1 is followed by
    // m_iconSync2, and any other icon, such as the paused one, starts again with m_iconSync1.
    CTrayIcon::SetIcon(CTrayIcon::GetIcon() == m_iconSync1.m_hIcon ? m_iconSync2 : m_iconSync1);
}

int CMainDlg::SetTooltipText(LPCWSTR szText, BOOL bUnused)
{
    // The class name is needed here: an unqualified call would find this method again and recurse
    // without end.
    return CTrayIcon::SetTooltipText(szText, bUnused);
}

void CMainDlg::SetDefaultItem(UINT nCommandId)
{
    CTrayIcon::SetDefaultItem(nCommandId);
}

void CMainDlg::EnableMenu(BOOL bEnable)
{
    CTrayIcon::EnableMenu(bEnable);
}

void CMainDlg::OnTrayIconHover(BOOL bEnter, POINT pt, BOOL bClicked)
{
    // A nonzero result from the balloon manager blanks the tooltip; otherwise the current text is
    // put back.
    if (m_BalloonManager.ShowSyncBalloon(bEnter, pt, bClicked))
        ModifyTooltip(L"");
    else
        ModifyTooltip(GetTooltipText());
}

CString CMainDlg::MakeSyncTooltip(const ZornaState& state)
{
    const ZornaSyncInfo& sync = state.Sync;
    const long long llUp = sync.nUploadCount;
    const long long llDown = sync.nDownloadCount;
    // With both counts at zero there is nothing to estimate, so the text ends here without time or
    // speed.
    if (llUp == 0 && llDown == 0)
        return LoadResString(IDS_MAIN_SYNCING) + LoadResString(IDS_MAIN_SHOWDETAIL);

    CString strTip;
    if (llUp != 0 && llDown != 0) {
        CString strCounts;
        strCounts.Format(L"(↑%d ↓%d)", static_cast<int>(llUp), static_cast<int>(llDown));
        // Three uploads and two downloads show the total 5 followed by "(↑3 ↓2)".
        strTip = FormatId(IDS_MAIN_SYNCINGCOUNT, llUp + llDown) + strCounts;
    } else if (llUp != 0) {
        strTip = FormatId(IDS_MAIN_UPLOADING, llUp);
    } else {
        strTip = FormatId(IDS_MAIN_DOWNLOADING, llDown);
    }

    int64_t llSeconds = EstimateSeconds(state);
    if (llSeconds != 0) {
        strTip += LoadResString(IDS_MAIN_REMAINING);
        int64_t llHours = llSeconds / 3600;
        if (llSeconds / 3600 > kDaySeconds / 3600) {
            strTip += LoadResString(IDS_MAIN_OVERADAY);
        } else {
            if (llHours != 0)
                strTip += FormatId(IDS_MAIN_HOURS, llHours);
            // Whole minutes less those already shown as hours: 3725 seconds give 1 hour, 62 - 60 =
            // 2 minutes and 5 seconds. Zero hours or minutes are left out, while the seconds are
            // shown even when 0.
            int64_t llMinutes = llSeconds / 60 - llHours * 60;
            if (llMinutes != 0)
                strTip += FormatId(IDS_MAIN_MINUTES, llMinutes);
            strTip += FormatId(IDS_MAIN_SECONDS, llSeconds % 60);
        }
    }

    double dSpeed = CZornahelper::GetTotalSpeed(&state);
    CString strSpeed;
    // The largest unit is tested first. 1500 shows as 1.46MB/S, 500 as 500.0KB/S, and exactly 5
    // falls through to the last branch.
    if (dSpeed > kSlowSpeed && dSpeed > kMegaSpeed)
        strSpeed.Format(L" %.2fMB/S", dSpeed / 1024);
    else if (dSpeed > kSlowSpeed)
        strSpeed.Format(L" %.1fKB/S", dSpeed);
    else
        strSpeed = L" < 5 KB/S";
    return strTip + LoadResString(IDS_MAIN_SPEED) + strSpeed;
}

void CMainDlg::UpdateSyncTooltip(const ZornaState* pZornaState)
{
    if (!pZornaState)
        return;
    // A state of another type is only logged; the tooltip is still built from its Sync part.
    if (pZornaState->eType != ZNST_Sync)
        LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: state.eZornaStateType == ZNST_Sync");
    SetTooltipText(L"", FALSE);
    CString strTip = MakeSyncTooltip(*pZornaState);
    if (pZornaState->Sync.nUploadCount != 0 || pZornaState->Sync.nDownloadCount != 0) {
        // The list is refreshed only while its window exists and there are files to transfer.
        if (m_SyncListDlg.IsWindow())
            m_SyncListDlg.Refresh(*pZornaState);
    }
    SetTooltipText(strTip, FALSE);
}
