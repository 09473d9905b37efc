/*
 * Lays out and paints the sync assistant over a background picture and turns clicks on its two
 * switches into calls on the gateway. OnInitDialog sizes the window to the picture first, because
 * the controls and the close button are then placed by the client area. Both switches share
 * Toggle, TurnOn and TurnOff; what differs between them comes from a Feature table of member
 * pointers and string ids. Questions and notices all go through the one m_MessageDlg, which
 * CloseMessage shuts when the dialog goes away under it.
 */
#include "dlg/photobackup/backupdlg.h"

#include "dlg/mainwndmsg.h"
#include "uitheme/uitheme.h"
#include "zornahelper/zornahelper.h"

#include <atlgdi.h>

#include <vector>

namespace {

constexpr double kTemplateDpi = 96.0;
constexpr SIZE kTemplateUnits = {295, 284};  // template 509, in dialog units
constexpr UINT kIconId = 128;
constexpr UINT kBackgroundImage = 695;
constexpr UINT kIEImage = 669;
constexpr UINT kMsnImage = 670;

constexpr UINT kProductName = 146;
constexpr UINT kCloseText = 880;
constexpr UINT kTitle = 942;
constexpr UINT kIETitle = 943;
constexpr UINT kIEDescription = 944;
constexpr UINT kMsnTitle = 945;
constexpr UINT kMsnDescription = 946;
constexpr UINT kHeading = 950;
constexpr UINT kIESuccess = 951;
constexpr UINT kIEFailure = 952;
constexpr UINT kIEStopQuestion = 953;
constexpr UINT kMsnSuccess = 954;
constexpr UINT kMsnFailure = 955;
constexpr UINT kMsnFailureLines[] = {956, 957, 958, 959};
constexpr UINT kMsnStopQuestion = 960;

// The messenger failure notice has four detail lines under its text: it sits further left and
// lower than the box's defaults (60, 30).
constexpr int kMsnNoticeTextLeft = 45;
constexpr int kMsnNoticeTextTop = 35;

constexpr int kThemeTitleFont = 1;
constexpr int kThemeButtonFont = 2;
constexpr int kThemeTextFont = 4;
constexpr int kThemeTitleColor = 1;

constexpr COLORREF kBoxBorder = RGB(208, 228, 239);
// The white box under the heading band, in client pixels: left, top, inset from the right, bottom.
constexpr int kBoxLeft = 8;
constexpr int kBoxTop = 38;
constexpr int kBoxRightInset = 8;
constexpr int kBoxBottom = 390;
// Between the box's one-pixel outline and a panel inside it.
constexpr int kBoxAir = 1;

CString LoadText(UINT nId)
{
    CString str;
    str.LoadString(nId);
    return str;
}

HINSTANCE ResourceInstance()
{
    return ATL::_AtlBaseModule.GetResourceInstance();
}

}  // namespace

// Filled by position, in the order of Feature's fields. The three function pointers differ in
// type, so swapping them does not compile, but the title, stop question and success ids are all
// UINT and a swap among them would go unnoticed.
const CBackupDlg::Feature CBackupDlg::kIEFeature = {&CZornahelper::ToolCanSyncIEFavorite,
                                                    &CZornahelper::ToolSyncIEFavorite,
                                                    &CZornahelper::SetSyncIEFavorite,
                                                    kIETitle,
                                                    kIEStopQuestion,
                                                    kIESuccess,
                                                    &CBackupDlg::ShowIEFailure};
const CBackupDlg::Feature CBackupDlg::kMsnFeature = {&CZornahelper::ToolCanSyncMsnMessage,
                                                     &CZornahelper::ToolSyncMsnMessage,
                                                     &CZornahelper::SetSyncMsnMessage,
                                                     kMsnTitle,
                                                     kMsnStopQuestion,
                                                     kMsnSuccess,
                                                     &CBackupDlg::ShowMsnFailure};

CBackupDlg::CBackupDlg() : m_pHelper(&CZornahelper::Instance())
{
}

CBackupDlg::~CBackupDlg()
{
    // LoadImageW without LR_SHARED hands over ownership, and SetIcon does not take it, so the
    // icons must be destroyed here.
    if (m_hBigIcon != nullptr)
        ::DestroyIcon(m_hBigIcon);
    if (m_hSmallIcon != nullptr)
        ::DestroyIcon(m_hSmallIcon);
}

void CBackupDlg::SetMainWnd(HWND hMainWnd)
{
    if (hMainWnd != nullptr)
        m_hMainWnd = hMainWnd;
}

BOOL CBackupDlg::PreTranslateMessage(MSG* pMsg)
{
    return IsDialogMessage(pMsg);
}

LRESULT CBackupDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_FontScaler.Attach(ResourceInstance(), m_hWnd, IDD, kTemplateDpi);
    m_Background.LoadByName(MAKEINTRESOURCEW(kBackgroundImage), RT_RCDATA);

    // The client area is the background picture.
    if (Gdiplus::Bitmap* pImage = m_Background.GetBitmap()) {
        // The window size is worked back from the picture: for 500 x 430 pixels, edges of 2 and a
        // caption of 23, it becomes 504 x 457. Without a picture the template's size stays.
        const int cx = static_cast<int>(pImage->GetWidth()) + 2 * ::GetSystemMetrics(SM_CXEDGE);
        const int cy = static_cast<int>(pImage->GetHeight()) + ::GetSystemMetrics(SM_CYCAPTION) +
                       2 * ::GetSystemMetrics(SM_CYEDGE);
        SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Where the font's dialog units are wider than the picture was made for, the switches
        // beside the panels would reach past its right edge.
        RECT rcClient = {};
        GetClientRect(&rcClient);
        FitControlsIntoArea(m_hWnd, kTemplateUnits, {rcClient.right, rcClient.bottom});
    }
    CenterWindow(GetParent());

    // The icons outlive OnDestroy, so those of an earlier opening are released before new ones
    // replace them.
    if (m_hBigIcon != nullptr)
        ::DestroyIcon(m_hBigIcon);
    if (m_hSmallIcon != nullptr)
        ::DestroyIcon(m_hSmallIcon);
    m_hBigIcon = static_cast<HICON>(::LoadImageW(ResourceInstance(), MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                                 ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0));
    m_hSmallIcon = static_cast<HICON>(::LoadImageW(ResourceInstance(), MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                                   ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
    SetIcon(m_hBigIcon, TRUE);
    SetIcon(m_hSmallIcon, FALSE);
    SetWindowText(LoadText(kTitle));

    SetUpPanel(m_IEPanel, kIEPanelId, kIEImage, kIETitle, kIEDescription);
    SetUpPanel(m_MsnPanel, kMsnPanelId, kMsnImage, kMsnTitle, kMsnDescription);
    // Comes after FitControlsIntoArea, which may have moved the panels.
    KeepBelowBoxTop(m_IEPanel);
    KeepBelowBoxTop(m_MsnPanel);

    CUITheme& theme = CUITheme::Instance();
    for (CImageCheckBox* pSwitch : {&m_IESwitch, &m_MsnSwitch}) {
        pSwitch->SubclassWindow(GetDlgItem(pSwitch == &m_IESwitch ? kIESwitchId : kMsnSwitchId));
        pSwitch->SetBkColor(RGB(255, 255, 255));
        pSwitch->SetLabelFont(theme.GetFont(kThemeTextFont));
    }

    RECT rcClient = {};
    GetClientRect(&rcClient);
    // A button of 75 x 22 pixels, 8 from the right and bottom edges: in a client area of 500 x 430
    // it spans 417 to 492 and 400 to 422. It clears the white box, which ends at 390, as long as
    // the client area is at least 420 high.
    const RECT rcClose = {rcClient.right - 83, rcClient.bottom - 30, rcClient.right - 8, rcClient.bottom - 8};
    m_btnClose.Create(m_hWnd, rcClose, IDCANCEL);
    m_btnClose.SetFont(theme.GetFont(kThemeButtonFont));
    m_btnClose.SetText(LoadText(kCloseText));

    // The switches show the engine's record only once the tool library runs.
    const BOOL bToolRun = m_pHelper->IsToolRun();
    m_IESwitch.SetCheck(bToolRun && m_pHelper->GetSyncIEFavorite() != 0 ? 1 : 0);
    m_MsnSwitch.SetCheck(bToolRun && m_pHelper->GetSyncMsnMessage() != 0 ? 1 : 0);
    return TRUE;
}

// The box is painted in fixed pixels under the heading band, the panels are laid out in dialog
// units: with the dialog font's units the first panel's top (25 units) can come to the box's
// outline or above it, and its title, which a three-line description puts at the panel's top,
// then touches the band. Such a panel moves down inside the box, keeping its size (the gap of 12
// units to the second panel is larger than the move).
void CBackupDlg::KeepBelowBoxTop(ATL::CWindow panel)
{
    RECT rc = {};
    panel.GetWindowRect(&rc);
    // GetWindowRect answers in screen coordinates, while the box and a child's SetWindowPos use
    // the dialog's client pixels.
    ScreenToClient(&rc);
    // 38 + 1 + 1 = 40: a panel whose top is at 37 moves down by 3, and one at 40 or lower stays.
    const int nTop = kBoxTop + 1 + kBoxAir;
    if (rc.top < nTop)
        panel.SetWindowPos(nullptr, rc.left, nTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CBackupDlg::SetUpPanel(CCoolButton& panel, int nId, UINT nImage, UINT nTitle, UINT nDescription)
{
    panel.SubclassWindow(GetDlgItem(nId));
    // With the bit cleared, the EnableWindow(FALSE) below is a real change of state, so the panel
    // is sent WM_ENABLE.
    panel.ModifyStyle(WS_DISABLED, 0);
    panel.ModifyStyleEx(0, WS_EX_WINDOWEDGE);
    panel.SetBkColor(Gdiplus::Color(255, 255, 255, 255));
    panel.SetImages(nImage, 0);
    panel.SetText(LoadText(nTitle), LoadText(nDescription));
    panel.SetImageMargin(10);
    // The panels only inform.
    panel.EnableWindow(FALSE);
    CUITheme& theme = CUITheme::Instance();
    panel.SetFonts(theme.GetFont(kThemeTitleFont), theme.GetFont(kThemeTextFont));
    panel.SetTitleColors(theme.GetColor(kThemeTitleColor), Gdiplus::Color(255, 128, 128, 128));
}

LRESULT CBackupDlg::OnPaint(UINT uMsg, WPARAM wParam, LPARAM, BOOL&)
{
    // WM_PRINTCLIENT brings its own DC in wParam. BeginPaint belongs to WM_PAINT alone, where it
    // also validates the update region; without it the message would keep coming back.
    if (uMsg == WM_PRINTCLIENT) {
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    }
    PAINTSTRUCT ps = {};
    const HDC hDC = BeginPaint(&ps);
    Paint(hDC);
    EndPaint(&ps);
    return 0;
}

void CBackupDlg::Paint(HDC hDC)
{
    RECT rcClient = {};
    GetClientRect(&rcClient);
    if (Gdiplus::Bitmap* pImage = m_Background.GetBitmap()) {
        Gdiplus::Graphics graphics(hDC);
        // The size is given in pixels because DrawImage would otherwise scale the picture by its
        // stored resolution.
        graphics.DrawImage(pImage, 0, 0, static_cast<INT>(pImage->GetWidth()), static_cast<INT>(pImage->GetHeight()));
    }
    const CString strHeading = LoadText(kHeading);
    const HGDIOBJ hOldFont = ::SelectObject(hDC, CUITheme::Instance().GetFont(kThemeButtonFont));
    const int nOldMode = ::SetBkMode(hDC, TRANSPARENT);
    RECT rcHeading = {13, 15, rcClient.right - 8, kBoxTop};
    ::DrawTextW(hDC, strHeading, strHeading.GetLength(), &rcHeading, DT_SINGLELINE | DT_VCENTER);
    ::SetBkMode(hDC, nOldMode);
    ::SelectObject(hDC, hOldFont);

    // The old pen goes back into the DC before this one is destroyed, since a pen that is still
    // selected cannot be deleted. Rectangle leaves out its right and bottom coordinates: in a
    // client area 500 wide the outline runs from 8 to 491 and from 38 to 389.
    WTL::CPen pen(::CreatePen(PS_SOLID, 1, kBoxBorder));
    const HGDIOBJ hOldPen = ::SelectObject(hDC, pen);
    const HGDIOBJ hOldBrush = ::SelectObject(hDC, ::GetStockObject(WHITE_BRUSH));
    ::Rectangle(hDC, kBoxLeft, kBoxTop, rcClient.right - kBoxRightInset, kBoxBottom);
    ::SelectObject(hDC, hOldBrush);
    ::SelectObject(hDC, hOldPen);
}

LRESULT CBackupDlg::OnIESwitch(WORD, WORD, HWND, BOOL&)
{
    Toggle(m_IESwitch, kIEFeature);
    return 1;
}

LRESULT CBackupDlg::OnMsnSwitch(WORD, WORD, HWND, BOOL&)
{
    Toggle(m_MsnSwitch, kMsnFeature);
    return 1;
}

// Takes the check as the state before the click; TurnOn and TurnOff change it themselves once
// their step has gone through. Declining the question in TurnOff is no failure, so a notice
// follows only an unsuccessful TurnOn.
void CBackupDlg::Toggle(CImageCheckBox& sw, const Feature& feature)
{
    if (sw.GetCheck() != 0)
        TurnOff(sw, feature);
    else if (!TurnOn(sw, feature))
        (this->*feature.pfnShowFailure)();
}

void CBackupDlg::TurnOff(CImageCheckBox& sw, const Feature& feature)
{
    m_MessageDlg.SetMessage(LoadText(feature.nStopQuestion), LoadText(feature.nTitle), CMessageDlg::kQuestion,
                            CMessageDlg::kOkCancel);
    // Any answer but IDOK leaves the switch, the record and the running feature as they were.
    if (RunMessage() != IDOK)
        return;
    sw.SetCheck(0);
    (m_pHelper->*feature.pfnRecord)(FALSE);
    (m_pHelper->*feature.pfnRun)(FALSE);
}

BOOL CBackupDlg::TurnOn(CImageCheckBox& sw, const Feature& feature)
{
    // The order counts: the feature is not started unless it can run, and a start succeeds only
    // with 0. Until both hold, neither the check nor the record is touched, so the caller has
    // nothing to undo.
    if (!(m_pHelper->*feature.pfnCanRun)() || (m_pHelper->*feature.pfnRun)(TRUE) != 0)
        return FALSE;
    sw.SetCheck(1);
    (m_pHelper->*feature.pfnRecord)(TRUE);
    if (m_hMainWnd != nullptr) {
        const CString strText = LoadText(feature.nSuccess);
        const CString strTitle = LoadText(kProductName);
        // The pointers lead into the two local strings. That is enough because SendMessageW
        // returns only after the main window has handled the message; a posted message would
        // arrive when they are gone.
        LPCWSTR szText = strText;
        LPCWSTR szTitle = strTitle;
        CSentPointer sentText(szText);
        CSentPointer sentTitle(szTitle);
        ::SendMessageW(m_hMainWnd, WM_MAIN_BALLOONTEXT, reinterpret_cast<WPARAM>(szText),
                       reinterpret_cast<LPARAM>(szTitle));
    }
    return TRUE;
}

void CBackupDlg::ShowIEFailure()
{
    m_MessageDlg.SetMessage(LoadText(kIEFailure), LoadText(kIETitle), CMessageDlg::kQuestion, CMessageDlg::kOk);
    RunMessage();
}

void CBackupDlg::ShowMsnFailure()
{
    std::vector<CString> vecLines;
    // The order of the ids in the table is the order of the detail lines.
    for (UINT nId : kMsnFailureLines)
        vecLines.push_back(LoadText(nId));
    m_MessageDlg.SetMessageWithLines(LoadText(kMsnFailure), LoadText(kMsnTitle), vecLines, CMessageDlg::kError,
                                     CMessageDlg::kOk);
    m_MessageDlg.SetTextLeft(kMsnNoticeTextLeft);
    m_MessageDlg.SetTextTop(kMsnNoticeTextTop);
    RunMessage();
}

INT_PTR CBackupDlg::RunMessage()
{
    // The call blocks until the box is closed, while messages go on being dispatched, so this
    // dialog can receive WM_CLOSE in the meantime. CloseMessage exists for that case.
    return m_MessageDlg.DoModal(::GetActiveWindow());
}

void CBackupDlg::CloseMessage()
{
    // Without an open box this does nothing. WM_CLOSE is sent, not posted, so the box has handled
    // it before the caller goes on to end the dialog.
    if (m_MessageDlg.IsWindow())
        m_MessageDlg.SendMessage(WM_CLOSE);
}

LRESULT CBackupDlg::OnEnd(WORD, WORD wId, HWND, BOOL&)
{
    // Either id just closes the dialog: switches take effect at the click, so there is nothing to
    // save or take back.
    EndDialog(wId);
    return 0;
}

LRESULT CBackupDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    CloseMessage();
    EndDialog(IDCANCEL);
    return 0;
}

LRESULT CBackupDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL&)
{
    // The children still exist when the parent gets WM_DESTROY. Releasing the panels and switches
    // now frees their objects to subclass the new controls when the dialog is opened again.
    for (CCoolButton* pPanel : {&m_IEPanel, &m_MsnPanel}) {
        if (pPanel->IsWindow())
            pPanel->UnsubclassWindow();
    }
    for (CImageCheckBox* pSwitch : {&m_IESwitch, &m_MsnSwitch}) {
        if (pSwitch->IsWindow())
            pSwitch->UnsubclassWindow();
    }
    // Made by OnInitDialog with Create, not by the template, and made anew at each opening.
    if (m_btnClose.IsWindow())
        m_btnClose.DestroyWindow();
    CloseMessage();
    m_FontScaler.Detach();
    return 0;
}
