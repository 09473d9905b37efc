/*
 * Carries the first page's check boxes between the window and two kinds of store: values read
 * through CConfig, and registry values behind the small getters and setters at the top.
 * OnInitDialog loads the members and Exchange puts them into the boxes; OnApply reads the boxes
 * back and writes. The HTTPS note follows the live box instead of the member. The page stores
 * nothing before OnApply, so a cancelled sheet leaves these settings as they were.
 */
#include "dlg/optiondlg/optpagegeneral.h"

#include "configsetup.h"
#include "zorna/config.h"
#include "zorna/zorna_hlp.h"

namespace {

constexpr UINT IDS_HTTPS_NOTE = 256;
const wchar_t kSection[] = L"VeltaShell";
const wchar_t kRunWithSysValue[] = L"RunWithSys";
const wchar_t kUseHttpsValue[] = L"UseHttps";
const wchar_t kShowDriveValue[] = L"ShowDrive";
const wchar_t kLanDiscovery[] = L"EnableLanDiscovery";
const wchar_t kRecentBalloonValue[] = L"EnableRecentlyBallon";

// The value the tray's balloon reads (GetEnableRecentlyBallon, default 1), read here without
// linking the balloon manager into the options.
DWORD StoredRecentBalloon()
{
    return GetRegDword(kRecentBalloonValue, 1, FALSE);
}

}  // namespace

DWORD GetEnableLanDiscovery()
{
    return GetRegDword(kLanDiscovery, 1, FALSE);
}

HRESULT SetLanDiscoveryOn()
{
    return SetRegDword(kLanDiscovery, 1);
}

HRESULT SetLanDiscoveryOff()
{
    return SetRegDword(kLanDiscovery, 0);
}

HRESULT SetEnableRecentlyBallon(DWORD dwValue)
{
    return SetRegDword(kRecentBalloonValue, dwValue);
}

COptPageGeneral::COptPageGeneral() : CPropertyPageImpl(L"一般") {}

void COptPageGeneral::Exchange(BOOL bSave)
{
    DDX_Check(kRunWithSys, m_nRunWithSys, bSave);
    DDX_Check(kShowDrive, m_nShowDrive, bSave);
    DDX_Check(kRecentBalloon, m_nRecentBalloon, bSave);
    DDX_Check(kLan, m_nLan, bSave);
    DDX_Check(kHttps, m_nUseHttps, bSave);
}

void COptPageGeneral::ShowHttpsNote()
{
    // Read from the control, because m_nUseHttps changes only in Exchange(TRUE), which a click
    // does not run.
    const bool bTicked = IsDlgButtonChecked(kHttps) == BST_CHECKED;
    SetDlgItemText(kHttpsNote, bTicked ? LoadText(IDS_HTTPS_NOTE) : CString());
}

LRESULT COptPageGeneral::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_fontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    CConfig& config = CConfig::Instance();
    m_nLan = 0;
    m_nRunWithSys = config.GetInt(kSection, kRunWithSysValue, 1);
    // Reduced to 0 or 1, so that OnApply can compare it with the box's state.
    m_nUseHttps = IsHttpsEnabled() ? 1 : 0;
    m_nShowDrive = config.GetInt(kSection, kShowDriveValue, 1);
    m_nRecentBalloon = static_cast<int>(StoredRecentBalloon());
    m_nLan = static_cast<int>(GetEnableLanDiscovery());
    Exchange(FALSE);
    ShowHttpsNote();
    if (GetDiskType() != 0) {
        // A virtual disk shows its own drive: no entry to offer, and the rows below close the gap,
        // one row (from the drive box to the next) up, as the font has laid them out.
        auto top = [this](int nId) {
            RECT rc = {};
            GetDlgItem(nId).GetWindowRect(&rc);
            ScreenToClient(&rc);
            return rc.top;
        };
        // With the drive box at 60 and the balloon box at 84, nRow is 24: the balloon box lands at
        // 60 and the rows below it rise by the same 24.
        const LONG nRow = top(kRecentBalloon) - top(kShowDrive);
        GetDlgItem(kShowDrive).ShowWindow(SW_HIDE);
        for (int nId : {kRecentBalloon, kLan, kHttps, kHttpsNote}) {
            ATL::CWindow wnd = GetDlgItem(nId);
            RECT rc = {};
            wnd.GetWindowRect(&rc);
            ScreenToClient(&rc);
            wnd.SetWindowPos(NULL, rc.left, rc.top - nRow, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    return TRUE;
}

LRESULT COptPageGeneral::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    m_fontScaler.Detach();
    // Left unhandled so that the message goes on to the chained base class.
    bHandled = FALSE;
    return 0;
}

LRESULT COptPageGeneral::OnHttpsClicked(WORD, WORD, HWND, BOOL&)
{
    ShowHttpsNote();
    return 0;
}

int COptPageGeneral::OnApply()
{
    CConfig& config = CConfig::Instance();
    // Has to come first: the comparisons below set the members against the stored values.
    Exchange(TRUE);
    if (m_nRunWithSys != config.GetInt(kSection, kRunWithSysValue, 1)) {
        config.SetInt(kSection, kRunWithSysValue, m_nRunWithSys);
        // The start entry follows the setting only when it changed; an unchanged box does not
        // touch it.
        if (m_nRunWithSys != 0)
            SetAutoRun();
        else
            RemoveAutoRun();
    }
    if (m_nUseHttps != (IsHttpsEnabled() ? 1 : 0))
        config.SetInt(kSection, kUseHttpsValue, m_nUseHttps);
    if (m_nShowDrive != config.GetInt(kSection, kShowDriveValue, 1))
        config.SetInt(kSection, kShowDriveValue, m_nShowDrive);
    if (static_cast<DWORD>(m_nRecentBalloon) != StoredRecentBalloon())
        SetEnableRecentlyBallon(static_cast<DWORD>(m_nRecentBalloon));
    // No comparison here: the LAN value is written on each OK, changed or not.
    if (m_nLan != 0)
        SetLanDiscoveryOn();
    else
        SetLanDiscoveryOff();
    return PSNRET_NOERROR;
}
