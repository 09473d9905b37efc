/*
 * Asks how a remembered account should be removed and has the gateway do it. Run puts the dialog
 * on the stack and hands the user id over through DoModal; OnInitDialog copies it and checks the
 * milder of two choices. OnOK reads that choice and either removes the list entry at once or asks
 * a second question before the local data goes too. The result, 1 for removed and 2 for cancelled,
 * travels through EndDialog back to the caller of Run.
 */
#include "dlg/account/deluserreginfodlg.h"

#include "uitheme/uitheme.h"
#include "zornahelper/zornahelper.h"
#include "zornashell_hlp.h"

namespace {

constexpr UINT kImageBackground = 617;
constexpr UINT kImageIcon = 493;
constexpr UINT kIdsListOnly = 765;
constexpr UINT kIdsWithData = 766;
constexpr UINT kIdsAskWithData = 767;
constexpr UINT kIdsOk = 132;
constexpr UINT kIdsCancel = 133;
constexpr UINT kIdsProductName = 146;
constexpr UINT kProgramIcon = 128;
constexpr int kButtonFont = 2;
constexpr SIZE kBackgroundSize = {415, 170};
constexpr POINT kIconPos = {20, 34};
constexpr COLORREF kNoteText = RGB(182, 174, 172);
constexpr WCHAR kPngType[] = L"#10";  // RT_RCDATA

INT_PTR EndWith(CDelUserRegInfoDlg& dlg, INT_PTR nResult)
{
    dlg.EndDialog(nResult);
    return 0;
}

}  // namespace

INT_PTR CDelUserRegInfoDlg::Run(HWND hParent, LPCWSTR szUserId, CZornahelper& gateway)
{
    // DoModal returns only after EndDialog, so the dialog on the stack and the caller's id string
    // both outlive the pointer passed as LPARAM.
    CDelUserRegInfoDlg dlg(gateway);
    return dlg.DoModal(hParent, reinterpret_cast<LPARAM>(szUserId));
}

LRESULT CDelUserRegInfoDlg::OnInitDialog(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    m_strUserId = reinterpret_cast<LPCWSTR>(lParam);
    m_background.Load(kImageBackground, kPngType);
    m_icon.Load(kImageIcon, kPngType);
    m_listOnly.SubclassWindow(GetDlgItem(kIdListOnly));
    // The button type is a number within the style bits, not a set of flags, so the whole
    // BS_TYPEMASK field is cleared before the radio type goes in.
    m_listOnly.ModifyStyle(BS_TYPEMASK, BS_RADIOBUTTON);
    m_listOnly.SetText(LoadResString(kIdsListOnly), SKINGUI::VSP_ALIGN_LEFT | SKINGUI::VSP_ALIGN_VCENTER);
    m_withData.SubclassWindow(GetDlgItem(kIdWithData));
    m_withData.ModifyStyle(BS_TYPEMASK, BS_RADIOBUTTON);
    m_withData.SetText(LoadResString(kIdsWithData), SKINGUI::VSP_ALIGN_LEFT | SKINGUI::VSP_ALIGN_VCENTER);
    m_listOnly.SetCheck(BST_CHECKED);
    m_withData.SetCheck(BST_UNCHECKED);
    const HFONT hFont = CUITheme::Instance().GetFont(kButtonFont);
    for (auto* pButton : {&m_ok, &m_cancel}) {
        pButton->SubclassWindow(GetDlgItem(pButton == &m_ok ? IDOK : IDCANCEL));
        pButton->SetText(LoadResString(pButton == &m_ok ? kIdsOk : kIdsCancel));
        pButton->SetFont(hFont);
        pButton->SetBkColor(Gdiplus::Color::White);
    }
    CenterWindow(GetParent());
    // The loop value doubles as SetIcon's big-icon flag: 1 loads the SM_CXICON size, 0 the
    // SM_CXSMICON size.
    for (int nBig : {1, 0}) {
        const HICON hIcon = static_cast<HICON>(::LoadImageW(
            ATL::_AtlBaseModule.GetResourceInstance(), MAKEINTRESOURCEW(kProgramIcon), IMAGE_ICON,
            ::GetSystemMetrics(nBig ? SM_CXICON : SM_CXSMICON), ::GetSystemMetrics(nBig ? SM_CYICON : SM_CYSMICON), 0));
        SetIcon(hIcon, nBig);
    }
    return TRUE;
}

void CDelUserRegInfoDlg::DoPaint(WTL::CDCHandle dc)
{
    RECT rc = {};
    GetClientRect(&rc);
    // The double buffer suppresses background erasing, so the white fill must come first; it also
    // stays visible where an image failed to load.
    dc.FillSolidRect(&rc, RGB(255, 255, 255));
    Gdiplus::Graphics graphics(dc);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    if (m_background.GetBitmap())
        graphics.DrawImage(m_background.GetBitmap(), 0, 0, kBackgroundSize.cx, kBackgroundSize.cy);
    if (m_icon.GetBitmap())
        graphics.DrawImage(m_icon.GetBitmap(), static_cast<INT>(kIconPos.x), static_cast<INT>(kIconPos.y));
}

LRESULT CDelUserRegInfoDlg::OnOK(WORD, WORD, HWND, BOOL&)
{
    if (IsDlgButtonChecked(kIdListOnly) == BST_CHECKED) {
        m_gateway.RemoveUserRegInfo(m_strUserId, FALSE);
        return EndWith(*this, 1);
    }
    // Deleting the local folder or image cannot be undone: ask once more.
    if (m_pfnMessageBox(m_hWnd, LoadResString(kIdsAskWithData), LoadResString(kIdsProductName),
                        MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
        return 0;
    // Reached only on IDOK. Any other answer has returned with the dialog still open, so the user
    // can pick the other choice.
    m_gateway.RemoveUserRegInfo(m_strUserId, TRUE);
    return EndWith(*this, 1);
}

LRESULT CDelUserRegInfoDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    return EndWith(*this, 2);
}

LRESULT CDelUserRegInfoDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    return EndWith(*this, 2);
}

LRESULT CDelUserRegInfoDlg::OnCtlColorStatic(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    const HDC hDC = reinterpret_cast<HDC>(wParam);
    ::SetBkMode(hDC, TRANSPARENT);
    ::SetTextColor(hDC, kNoteText);
    // The null brush lets the picture drawn by DoPaint show behind the text. It is a stock object
    // and must not be deleted.
    return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
}
