/*
 * Runs the share window: it splits the opening text, fills the model, makes the page windows as
 * hidden children and shows one at a time. A page's request passes through its base class to the
 * navigator interface, which the wizard implements, and ends in a page change, a tip or the end of
 * the dialog. Teardown keeps an order: running work is stopped and waited for, page windows go,
 * then the page objects, and the model last. The welcome page is created along with the others
 * even when the list comes first, so its countdown in the registry goes on either way.
 */
#include "dlg/share/sharewizard.h"

#include "zornashell_hlp.h"

#include "dlg/share/sharefinishpage.h"
#include "dlg/share/sharelistpage.h"

#include "common/filehlper.h"
#include "errorcheck/errorcheck.h"
#include "messageloop.h"
#include "uitheme/uitheme.h"
#include "zorna/zorna_hlp.h"

#include <algorithm>
#include <vector>

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be private to its source file.
const wchar_t kShowShareWelcome[] = L"ShowShareWelcome";

namespace {

constexpr UINT kProgramIcon = 128;
constexpr UINT IDS_TITLE = 872;
constexpr UINT IDS_NOT_AGAIN = 874;
constexpr UINT IDS_START = 875;
constexpr UINT IDS_TIMEOUT = 898;
constexpr UINT IDS_NO_ACCESS = 899;
constexpr UINT IDS_INTERNET = 900;
constexpr UINT IDS_NETWORK = 901;
constexpr HRESULT kNetTimeout = static_cast<HRESULT>(0x80044001);
constexpr HRESULT kNetNoAccess = static_cast<HRESULT>(0x80044002);
constexpr HRESULT kNetInternet = static_cast<HRESULT>(0x80044006);
constexpr UINT kWelcomeFrames[] = {633, 634, 635, 636};
constexpr int kInitFields = 3;
// Used for the first placing of the player only; once the page is sized, OnSize leaves kBand (50)
// free instead.
constexpr int kPlayerBottomGap = 25;
constexpr COLORREF kBandColour = RGB(240, 244, 250);
constexpr COLORREF kBandLine = RGB(214, 223, 218);

}  // namespace

// ---- CShareNavigatorPage ----

void CShareNavigatorPage::SetStatusText(LPCWSTR szText)
{
    // Without a navigator the text is dropped silently, whereas GoTo and Close assert, because
    // losing a page change or the end of the dialog matters more than losing a tip.
    if (m_pNavigator)
        m_pNavigator->SetStatusText(szText);
}

void CShareNavigatorPage::SetLinkText(LPCWSTR szText)
{
    if (m_pNavigator)
        m_pNavigator->SetLinkText(szText);
}

void CShareNavigatorPage::OnError(HRESULT hr)
{
    // Exact codes are compared, so 0x80044002 gives text 899, while a failure outside the three,
    // E_FAIL for instance, falls through to the general text 901.
    const UINT nId = hr == kNetTimeout ? IDS_TIMEOUT : hr == kNetNoAccess ? IDS_NO_ACCESS
                                                   : hr == kNetInternet   ? IDS_INTERNET
                                                                          : IDS_NETWORK;
    SetStatusText(LoadResString(nId));
}

void CShareNavigatorPage::GoTo(int nPage)
{
    ASSERT(m_pNavigator);
    if (m_pNavigator)
        m_pNavigator->GoTo(nPage);
}

void CShareNavigatorPage::Close(int nResult)
{
    ASSERT(m_pNavigator);
    if (m_pNavigator)
        m_pNavigator->Close(nResult);
}

CShareModel* CShareNavigatorPage::GetModel() { return m_pNavigator ? m_pNavigator->GetModel() : nullptr; }

// ---- CShareWizard ----

CShareWizard::CShareWizard() : CShareWizard(CZornahelper::Instance(), CThreadManage::Instance()) {}

// The default factory answers a null pointer for an unknown page number, which CreatePages skips.
// SetPageFactory can replace it, but only has an effect before the dialog is created, since the
// pages are made in OnInitDialog.
CShareWizard::CShareWizard(CZornahelper& gateway, CThreadManage& pool)
    : m_model(gateway, pool),
      m_factory([](int nPage) {
          std::unique_ptr<CShareNavigatorPage> pPage;
          if (nPage == CShareNavigatorPage::PAGE_WELCOME)
              pPage.reset(new CShareWelcomePage);
          else if (nPage == CShareNavigatorPage::PAGE_LIST)
              pPage.reset(new CShareListPage);
          else if (nPage == CShareNavigatorPage::PAGE_FINISH)
              pPage.reset(new CShareFinishPage);
          return pPage;
      })
{
}

// Pages reach the model by a plain pointer, so they are destroyed here in the body; the model, a
// member, is destroyed after it.
CShareWizard::~CShareWizard()
{
    StopModel();
    m_pages.clear();
}

// The text is stored before the base call because OnInitDialog, which reads it, runs inside that
// call. An end result of -1 means that the wizard has not ended yet.
INT_PTR CShareWizard::DoModal(HWND hOwner, LPCWSTR szInitText)
{
    m_strInitText = szInitText;
    m_nEndResult = -1;
    return ATL::CDialogImpl<CShareWizard>::DoModal(hOwner);
}

HWND CShareWizard::Create(HWND hOwner, LPCWSTR szInitText)
{
    m_strInitText = szInitText;
    m_nEndResult = -1;
    return ATL::CDialogImpl<CShareWizard>::Create(hOwner);
}

// Offers messages of the wizard and its descendants to the dialog keyboard handling, which turns
// Enter and Esc into WM_COMMAND for OnCommand. TRUE tells the message loop that the message is
// used up; messages of other windows pass on untouched.
BOOL CShareWizard::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->hwnd != m_hWnd && !IsChild(pMsg->hwnd))
        return FALSE;
    return IsDialogMessage(pMsg);
}

LRESULT CShareWizard::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow(GetParent());
    m_hIconBig.LoadIcon(kProgramIcon, ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON));
    m_hIconSmall.LoadIcon(kProgramIcon, ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON));
    SetIcon(m_hIconBig, TRUE);
    SetIcon(m_hIconSmall, FALSE);

    // The fields are file id, session and user name, in that order. The assertion wants exactly
    // three, but the test after it refuses only fewer, so in a release build surplus fields are
    // ignored.
    std::vector<CString> vecParams;
    SplitString(m_strInitText, L'|', vecParams);
    ASSERT(vecParams.size() == 3);
    if (vecParams.size() < kInitFields) {
        // Nothing to share without the item, the session and the account: refused, not read past.
        End(2);
        return TRUE;
    }
    CString strTitle;
    strTitle.Format(LoadResString(IDS_TITLE), vecParams[2].GetString());
    SetWindowText(strTitle);
    // The model is filled before CreatePages, so a page that asks for it while being created finds
    // the item and account in place.
    m_model.Init(vecParams[0], vecParams[1], vecParams[2]);

    const Gdiplus::Color crErrorBack(255, 255, 209, 209);
    const Gdiplus::Color crLinkBack(255, 250, 250, 240);
    const Gdiplus::Color crLinkFrame(255, 160, 160, 160);
    for (WTL::Blend::CMsgTipCtrl* pTip : {&m_tipError, &m_tipLink}) {
        if (!pTip->IsWindow())
            pTip->Create(m_hWnd);
        pTip->SetMargin(kTipMargin);
    }
    m_tipError.SetBkColor(crErrorBack);
    m_tipLink.SetBkColor(crLinkBack);
    m_tipLink.SetFrameColor(crLinkFrame);

    CreatePages();

    // The loop keeps a plain pointer to this object, so m_bFiltered records whether OnDestroy has
    // to take it out again.
    WTL::CMessageLoop* pLoop = GetMainMessageLoop();
    ASSERT(pLoop != 0);
    if (pLoop != nullptr)
        m_bFiltered = pLoop->AddMessageFilter(this);

    // With nothing stored the default is 3: three wizards in a row read 3, 2 and 1 and start on
    // the welcome page, and the fourth reads 0 and starts on the list.
    GoTo(GetRegDword(kShowShareWelcome, kShowShareWelcomeDefault, FALSE) != 0 ? CShareNavigatorPage::PAGE_WELCOME
                                                                              : CShareNavigatorPage::PAGE_LIST);
    ModifyStyle(WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0);
    return TRUE;
}

void CShareWizard::CreatePages()
{
    // Windows of an earlier set go before their objects, because an ATL window procedure works on
    // the object and must not outlive it.
    for (auto& page : m_pages)
        if (::IsWindow(page.second->GetHWND()))
            ::DestroyWindow(page.second->GetHWND());
    m_pages.clear();
    m_nCurrent = -1;
    m_pCurrent = nullptr;
    RECT rcClient = {};
    GetClientRect(&rcClient);
    for (int nPage : {CShareNavigatorPage::PAGE_WELCOME, CShareNavigatorPage::PAGE_LIST,
                      CShareNavigatorPage::PAGE_FINISH}) {
        std::unique_ptr<CShareNavigatorPage> pPage = m_factory(nPage);
        if (!pPage)
            continue;
        // The navigator is set before the window exists, so the page's own WM_INITDIALOG handler
        // can already use it. A page whose window fails is freed at the end of this round and
        // never enters the map, so GetPage answers null for it.
        pPage->SetNavigator(this);
        HWND hPage = pPage->CreatePage(m_hWnd);
        if (hPage == NULL)
            continue;
        ::SetWindowPos(hPage, nullptr, 0, 0, rcClient.right, rcClient.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
        ::ShowWindow(hPage, SW_HIDE);
        m_pages[nPage] = std::move(pPage);
    }
}

void CShareWizard::GoTo(int nPage)
{
    // The tips belong to the page being left, so both are cleared through it before the next page
    // appears and can set its own.
    if (m_pCurrent != nullptr) {
        m_pCurrent->Show(SW_HIDE);
        m_pCurrent->SetStatusText(L"");
        m_pCurrent->SetLinkText(L"");
    }
    auto it = m_pages.find(nPage);
    if (it == m_pages.end()) {
        ASSERT(0);
        return;
    }
    m_nCurrent = nPage;
    m_pCurrent = it->second.get();
    m_pCurrent->Show(SW_SHOW);
    ::SendMessageW(m_pCurrent->GetHWND(), WM_SETFOCUS, 0, 0);
}

// At most one tip is visible: showing one clears the other first. The two methods call each other
// only with an empty text, which takes the hiding branch, so the recursion ends after one step.
void CShareWizard::SetStatusText(LPCWSTR szText)
{
    if (!m_tipError.IsWindow())
        return;
    if (!IsStrEmpty(szText)) {
        SetLinkText(L"");
        m_tipError.SetText(szText);
        m_tipError.ShowWindow(SW_SHOWNOACTIVATE);
        PlaceTip(m_tipError);
    } else if (m_tipError.IsWindowVisible()) {
        m_tipError.ShowWindow(SW_HIDE);
    }
}

void CShareWizard::SetLinkText(LPCWSTR szText)
{
    if (!m_tipLink.IsWindow())
        return;
    if (!IsStrEmpty(szText)) {
        SetStatusText(L"");
        CString strMarkup;
        strMarkup.Format(L"<a>%s</a>", szText);
        m_tipLink.SetText(strMarkup);
        m_tipLink.ShowWindow(SW_SHOWNOACTIVATE);
        PlaceTip(m_tipLink);
    } else if (m_tipLink.IsWindowVisible()) {
        m_tipLink.ShowWindow(SW_HIDE);
    }
}

void CShareWizard::PlaceTip(WTL::Blend::CMsgTipCtrl& tip)
{
    tip.PlaceInCorner(m_hWnd, kTipRight, kTipBottom);
}

// The tips do not follow the wizard by themselves and are placed again after each move. Hidden
// ones are left out, as they are placed when shown.
LRESULT CShareWizard::OnMove(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    for (WTL::Blend::CMsgTipCtrl* pTip : {&m_tipError, &m_tipLink})
        if (pTip->IsWindow() && pTip->IsWindowVisible())
            PlaceTip(*pTip);
    bHandled = FALSE;
    return 0;
}

// Stop only asks; WaitAll then pumps messages until the callers have ended, so handlers of this
// window can run during the wait. Without the wait, pool threads could still be using the model
// while it is destroyed. An idle model makes this a no-op, so the several teardown paths may each
// call it.
void CShareWizard::StopModel()
{
    if (m_model.IsBusy()) {
        m_model.Stop();
        m_model.WaitAll();
    }
}

void CShareWizard::Close(int nResult)
{
    StopModel();
    End(nResult);
}

// The result is also kept in a member because a wizard made with Create has no DoModal return
// value to carry it.
void CShareWizard::End(int nResult)
{
    m_nEndResult = nResult;
    EndDialog(nResult);
}

// Destroying the page windows here runs their WM_DESTROY handlers, including the welcome
// countdown, before the dialog ends. The page objects stay in the map until OnNcDestroy, but no
// page is current any more, so OnCommand forwards nothing.
LRESULT CShareWizard::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    StopModel();
    for (auto& page : m_pages)
        if (::IsWindow(page.second->GetHWND()))
            ::DestroyWindow(page.second->GetHWND());
    m_pCurrent = nullptr;
    for (WTL::Blend::CMsgTipCtrl* pTip : {&m_tipError, &m_tipLink})
        if (pTip->IsWindow())
            pTip->ShowWindow(SW_HIDE);
    End(2);
    return 0;
}

LRESULT CShareWizard::OnCommand(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // Esc does not close the wizard; everything else (Enter included) goes to the page shown.
    if (LOWORD(wParam) == IDCANCEL)
        return 0;
    // On the welcome page a forwarded IDOK reaches OnStart, so Enter does the same as the start
    // button.
    if (m_pCurrent != nullptr && ::IsWindow(m_pCurrent->GetHWND()))
        ::SendMessageW(m_pCurrent->GetHWND(), WM_COMMAND, wParam, lParam);
    return 0;
}

LRESULT CShareWizard::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    CTraceStack trace(__FILE__, __LINE__, L"CShareWizard::OnDestory", nullptr, nullptr, TRUE);
    WTL::CMessageLoop* pLoop = GetMainMessageLoop();
    if (m_bFiltered && pLoop != nullptr)
        pLoop->RemoveMessageFilter(this);
    m_bFiltered = FALSE;
    for (WTL::Blend::CMsgTipCtrl* pTip : {&m_tipError, &m_tipLink})
        if (pTip->IsWindow())
            pTip->DestroyWindow();
    // Covers a window destroyed without passing through Close or OnClose; the work ends while the
    // page windows still exist.
    StopModel();
    m_pCurrent = nullptr;
    bHandled = FALSE;
    return 0;
}

// WM_DESTROY reaches a parent before its children are destroyed, WM_NCDESTROY after. Clearing the
// map any earlier would delete page objects whose windows are still alive.
LRESULT CShareWizard::OnNcDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // The page windows went with the wizard's; their objects go now.
    m_pages.clear();
    m_nCurrent = -1;
    bHandled = FALSE;
    return 0;
}

// ---- CShareWelcomePage ----

LRESULT CShareWelcomePage::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_fontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    HFONT hFont = CUITheme::Instance().GetFont(0);
    SetFont(hFont);
    m_chkNotAgain.SubclassWindow(GetDlgItem(IDC_NOT_AGAIN));
    // Subclassing makes the button owner-drawn, which would leave it a push button that draws no
    // tick and cannot be unticked: a check box again, it draws its glyph and toggles on a click.
    m_chkNotAgain.ModifyStyle(BS_TYPEMASK, BS_CHECKBOX);
    m_chkNotAgain.SetText(LoadResString(IDS_NOT_AGAIN));
    m_btnStart.SubclassWindow(GetDlgItem(IDC_START));
    m_btnStart.SetText(LoadResString(IDS_START));
    m_btnStart.SetFont(hFont);
    m_player.SubclassWindow(GetDlgItem(IDC_PLAYER));
    for (UINT nFrame : kWelcomeFrames)
        m_player.AddImage(nFrame, RT_RCDATA);
    RECT rc = {};
    GetClientRect(&rc);
    m_player.SetWindowPos(nullptr, 0, 0, rc.right, rc.bottom - kPlayerBottomGap, SWP_NOZORDER | SWP_NOACTIVATE);
    // The counter is read once here, and OnDestroy writes back a value derived from this copy.
    m_dwShowWelcome = GetRegDword(kShowShareWelcome, kShowShareWelcomeDefault, FALSE);
    return TRUE;
}

// Lays the controls out from the bottom edge. In a page of 600 by 400, the player gets a height of
// 350, a start button of 80 by 24 goes to (512, 368), and a check box 16 high goes to (8, 374).
// Controls not yet subclassed are skipped, since a size message may come before WM_INITDIALOG.
LRESULT CShareWelcomePage::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const int cx = LOWORD(lParam);
    const int cy = HIWORD(lParam);
    if (m_player.IsWindow())
        m_player.SetWindowPos(nullptr, 0, 0, cx, cy - kBand, SWP_NOZORDER | SWP_NOACTIVATE);
    for (ATL::CWindow* pControl : {static_cast<ATL::CWindow*>(&m_btnStart), static_cast<ATL::CWindow*>(&m_chkNotAgain)}) {
        if (!pControl->IsWindow())
            continue;
        RECT rcControl = {};
        pControl->GetWindowRect(&rcControl);
        const int w = rcControl.right - rcControl.left;
        const int h = rcControl.bottom - rcControl.top;
        const bool bStart = pControl == &m_btnStart;
        pControl->SetWindowPos(nullptr, bStart ? cx - w - 8 : 8, bStart ? cy - h - 8 : cy - h - 10, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return 0;
}

// The pictures run only while the page is visible: GoTo shows or hides the page window, and that
// change arrives here.
LRESULT CShareWelcomePage::OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (m_player.IsWindow()) {
        if (wParam)
            m_player.Play(kFrameMs);
        else
            m_player.Stop();
    }
    bHandled = FALSE;
    return 0;
}

// Draws into the device context handed over by the double-buffer base. In a page 400 high the band
// covers 350 to 400, with its line at 350. The old pen is selected back at the end because a pen
// must not be deleted while it is still selected.
void CShareWelcomePage::DoPaint(WTL::CDCHandle dc)
{
    RECT rc = {};
    GetClientRect(&rc);
    ::FillRect(dc, &rc, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    RECT rcBand = {0, rc.bottom - kBand, rc.right, rc.bottom};
    WTL::CBrush brush;
    brush.CreateSolidBrush(kBandColour);
    ::FillRect(dc, &rcBand, brush);
    WTL::CPen pen;
    pen.CreatePen(PS_SOLID, 1, kBandLine);
    HGDIOBJ hOld = ::SelectObject(dc, pen);
    ::MoveToEx(dc, 0, rcBand.top, nullptr);
    ::LineTo(dc, rc.right, rcBand.top);
    ::SelectObject(dc, hOld);
}

LRESULT CShareWelcomePage::OnStart(WORD, WORD, HWND, BOOL&)
{
    GoTo(PAGE_LIST);
    return 0;
}

LRESULT CShareWelcomePage::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // Every wizard counts down once; the ticked box ends the welcome page for good.
    const BOOL bNotAgain = m_chkNotAgain.IsWindow() && m_chkNotAgain.SendMessage(BM_GETCHECK) == BST_CHECKED;
    // Unticked, a 3 becomes 2; ticked, it becomes 0. The test for zero is needed because the
    // counter is unsigned and 0 minus 1 would wrap to a huge value, bringing the welcome page
    // back. The box can still be asked here, since child controls are destroyed after their
    // parent's WM_DESTROY.
    SetRegDword(kShowShareWelcome, bNotAgain ? 0 : (m_dwShowWelcome > 0 ? m_dwShowWelcome - 1 : 0));
    // The controls get their own window procedures back while they still exist, so none of them
    // calls into a member object afterwards.
    if (m_player.IsWindow())
        m_player.UnsubclassWindow();
    if (m_chkNotAgain.IsWindow())
        m_chkNotAgain.UnsubclassWindow();
    if (m_btnStart.IsWindow())
        m_btnStart.UnsubclassWindow();
    m_fontScaler.Detach();
    bHandled = FALSE;
    return 0;
}
