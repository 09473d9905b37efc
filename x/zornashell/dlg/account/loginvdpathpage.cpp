/*
 * Lets the user pick a drive and a size in GB for the virtual disk and passes both to the login
 * model. The first showing fills the drive list from the model's survey and selects the survey's
 * suggestion; every selection then puts a proposed size in the box. OnNext checks the typed size
 * against the selected drive before the wizard moves on. Drives are looked up again by letter
 * through SelectedDrive rather than remembered.
 */
#include "dlg/account/loginvdpathpage.h"

#include "dlg/account/loginmodel.h"
#include "zornashell_hlp.h"

#include <algorithm>

namespace {

constexpr UINT kIdsTitle = 10055;
constexpr POINT kTitlePos = {70, 110};
constexpr UINT kIdsDriveEntry = 325;
constexpr UINT kIdsNoSpace = 10036;
constexpr UINT kIdsSizeRange = 340;
constexpr UINT kNtfsProposal = 20;
constexpr UINT kOtherLargest = 4;  // the largest image on a file system other than NTFS

bool IsNtfs(const DriveInfo& drive) { return drive.strFileSystem == L"NTFS"; }

}  // namespace

// Free space caps the proposal: NTFS with 100 GB free gives 20 and with 12 free gives 12, while
// another file system with 100 free gives 4.
UINT CLoginVDPathPage::ProposedSize(const DriveInfo& drive)
{
    return std::min(drive.nFreeGB, IsNtfs(drive) ? kNtfsProposal : kOtherLargest);
}

// NTFS may use the whole free space; elsewhere the limit is 4 or the free space if that is less,
// which equals the proposal.
UINT CLoginVDPathPage::LargestSize(const DriveInfo& drive)
{
    return IsNtfs(drive) ? drive.nFreeGB : std::min(drive.nFreeGB, kOtherLargest);
}

LRESULT CLoginVDPathPage::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_fontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    FitControlsIntoUsersArea(m_hWnd, GetParent());
    m_bFirstShow = true;
    const HFONT hLarge = wizardpage::Font(wizardpage::kFontLarge);
    const HFONT hNormal = wizardpage::Font(wizardpage::kFontNormal);
    wizardpage::SetUpTitle(m_title, m_hWnd, kIdsTitle, kTitlePos.x, kTitlePos.y);
    m_size = GetDlgItem(kIdSize);
    m_size.SetFont(hNormal);
    m_hDrives = GetDlgItem(kIdDrives);
    ::SendMessageW(m_hDrives, WM_SETFONT, reinterpret_cast<WPARAM>(hNormal), FALSE);
    for (UINT nId : {kIdDescription, kIdDriveLabel})
        GetDlgItem(nId).SetFont(hLarge);
    for (UINT nId : {kIdSizeLabel, kIdUnit})
        GetDlgItem(nId).SetFont(hNormal);
    wizardpage::SetUpBackButton(m_back, m_hWnd, kIdBack, true);
    wizardpage::SetUpNextButton(m_next, m_hWnd, true);
    RECT rc = {};
    GetClientRect(&rc);
    wizardpage::PlaceNextAndBack(m_next, m_back, rc.right, rc.bottom);
    return 0;
}

LRESULT CLoginVDPathPage::OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    bHandled = FALSE;
    CLoginModel* pModel = ModelOnFirstShow(wParam, m_bFirstShow);
    if (!pModel)
        return 0;
    CDriverInfoHelper* pDrives = pModel->GetDriverInfo();
    const CString strFormat = LoadResString(kIdsDriveEntry);
    // Each entry keeps its drive's letter: the survey's list may be made again while the page lives.
    for (const DriveInfo& drive : pDrives->GetDrives()) {
        CString strLetter(drive.chDrive);
        CString strEntry;
        strEntry.Format(strFormat, static_cast<LPCWSTR>(strLetter), drive.nTotalGB, drive.nFreeGB);
        const LRESULT nItem = ::SendMessageW(m_hDrives, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(strEntry)));
        // The letter is stored at the index the list returned; a negative value is an error and
        // has no entry to attach it to.
        if (nItem >= 0)
            ::SendMessageW(m_hDrives, CB_SETITEMDATA, nItem, drive.chDrive);
    }
    int nIndex = -1;
    UINT nSizeGB = 0;
    BOOL bNtfs = FALSE;
    // The survey's index is used as a list position, so the entries must stay in the survey's
    // order. An index of -1 selects nothing. Selecting from code sends no change notice, hence the
    // direct call to OnDriveChanged, which then leaves the size alone if no drive is selected.
    pDrives->GetAutoSelectiveDriver(&nIndex, &nSizeGB, &bNtfs, FALSE);
    ::SendMessageW(m_hDrives, CB_SETCURSEL, nIndex, 0);
    BOOL bHandledChange = TRUE;
    OnDriveChanged(0, 0, nullptr, bHandledChange);
    return 0;
}

LRESULT CLoginVDPathPage::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    m_size.RemoveAllValidators();
    m_size.m_hWnd = nullptr;
    m_hDrives = nullptr;
    m_back.UnsubclassWindow();
    m_next.UnsubclassWindow();
    m_fontScaler.Detach();
    bHandled = FALSE;
    return 0;
}

LRESULT CLoginVDPathPage::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    wizardpage::PlaceNextAndBack(m_next, m_back, LOWORD(lParam), HIWORD(lParam));
    return 0;
}

// The result points into the survey's list, so use it at once and do not keep it. Null means no
// selection, no model, or a letter that the survey no longer lists.
const DriveInfo* CLoginVDPathPage::SelectedDrive()
{
    const LRESULT nItem = ::SendMessageW(m_hDrives, CB_GETCURSEL, 0, 0);
    CLoginModel* pModel = GetLoginModel();
    if (nItem == CB_ERR || !pModel)
        return nullptr;
    const LRESULT chDrive = ::SendMessageW(m_hDrives, CB_GETITEMDATA, nItem, 0);
    for (const DriveInfo& drive : pModel->GetDriverInfo()->GetDrives()) {
        if (drive.chDrive == chDrive)
            return &drive;
    }
    return nullptr;
}

LRESULT CLoginVDPathPage::OnDriveChanged(WORD, WORD, HWND, BOOL&)
{
    if (const DriveInfo* pDrive = SelectedDrive()) {
        CString strSize;
        strSize.Format(L"%u", ProposedSize(*pDrive));
        m_size.SetWindowText(strSize);
    }
    return 0;
}

LRESULT CLoginVDPathPage::OnNext(WORD, WORD, HWND, BOOL&)
{
    CString strSize;
    m_size.GetWindowText(strSize);
    // The leading digits count ("12abc" is 12); no number is 0.
    m_nSizeGB = _wtoi(strSize);
    const DriveInfo* pDrive = SelectedDrive();
    if (!pDrive)
        return 0;
    // Tested first, because with no free space the range below would be empty.
    if (pDrive->nFreeGB == 0) {
        m_size.ShowError(kIdsNoSpace);
        return 0;
    }
    const UINT nLargest = LargestSize(*pDrive);
    // The text gets the first size that is too large: with a limit of 4, sizes 1 to 4 pass and 5
    // is refused with 5 in the message. Zero and negative numbers are caught before the cast to
    // unsigned.
    if (m_nSizeGB <= 0 || static_cast<UINT>(m_nSizeGB) > nLargest) {
        CString strText;
        strText.Format(LoadResString(kIdsSizeRange), nLargest + 1);
        m_size.ShowError(strText);
        return 0;
    }
    // The model needs no test here, since SelectedDrive returns a drive only when there is one.
    GetLoginModel()->SelectDrive(CString(pDrive->chDrive), static_cast<UINT>(m_nSizeGB));
    GoTo(LOGINPAGE_CREATEVD);
    return 0;
}

LRESULT CLoginVDPathPage::OnBack(WORD, WORD, HWND, BOOL&)
{
    GoTo(LOGINPAGE_BINDPATH);
    return 0;
}
