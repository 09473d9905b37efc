/*
 * Hosts the photo backup wizard: one frame whose pages fill the client area and are shown one at a
 * time. OnInitDialog builds the pages and then starts QueryAward as a task on m_award;
 * OnShowWindow brings up the first page, and GoTo switches between them from there. The query
 * reads m_pages and hands its result to the pages, so it starts after they exist, and the
 * destructor ends it before deleting them. Two tips, one for errors and one for links, serve the
 * current page and give way to each other.
 */
#include "dlg/photobackup/photobackupdlg.h"

#include "dlg/photobackup/photobackuppages.h"
#include "dlg/photobackup/photobackuptaskpage.h"
#include "errorcheck/errorcheck.h"
#include "messageloop.h"
#include "threadmanage/exitwait.h"
#include "threadmanage/threadmanage.h"
#include "zornahelper/zornahelper.h"

namespace {

constexpr UINT kProgramIcon = 128;
constexpr UINT kTitle = 10076;
constexpr int kTipMargin = 5;
constexpr int kTipRight = 10;
constexpr int kTipBottom = 60;

template <class TPage>
CPhotoBackupNavigatorPage* MakePage(HWND hWizard)
{
    // The caller owns the page: CreatePages stores it in m_pages and DeletePages deletes it.
    auto* pPage = new TPage;
    pPage->Create(hWizard);
    return pPage;
}

}  // namespace

CPhotoBackupDlg::CPhotoBackupDlg() : CPhotoBackupDlg(CZornahelper::Instance(), CThreadManage::Instance()) {}

CPhotoBackupDlg::CPhotoBackupDlg(CZornahelper& gateway, CThreadManage& pool)
    : m_gateway(gateway),
      m_factory([](int nPage, HWND hWizard) -> CPhotoBackupNavigatorPage* {
          switch (nPage) {
          case CPhotoBackupNavigatorPage::PAGE_INTRO:
              return MakePage<CPhotoBackupIntroPage>(hWizard);
          case CPhotoBackupNavigatorPage::PAGE_TASK:
              return MakePage<CPhotoBackupTaskPage>(hWizard);
          default:
              return MakePage<CPhotoBackupFinishPage>(hWizard);
          }
      }),
      m_award(pool)
{
}

CPhotoBackupDlg::~CPhotoBackupDlg()
{
    // The task holds this and walks m_pages, so it must have ended before the pages and the
    // members go.
    if (m_award.IsRunning()) {
        m_award.Cancel();
        m_award.Wait(INFINITE);
    }
    DeletePages();
}

void CPhotoBackupDlg::DeletePages()
{
    for (auto& page : m_pages) {
        // The pages' windows may already have gone with the dialog's, while their objects live on
        // in m_pages. A window that is left is destroyed before the object behind it.
        if (::IsWindow(page.second->GetHWND()))
            ::DestroyWindow(page.second->GetHWND());
        delete page.second;
    }
    m_pages.clear();
}

BOOL CPhotoBackupDlg::PreTranslateMessage(MSG* pMsg)
{
    // The filter sits in the main message loop and so sees messages for other windows too; those
    // are passed on untouched.
    if (pMsg->hwnd != m_hWnd && !IsChild(pMsg->hwnd))
        return FALSE;
    // Enter goes to the current page as IDOK, whichever control in the wizard has the focus,
    // instead of pressing the dialog's default button.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && m_pCurrent != nullptr) {
        ::SendMessage(m_pCurrent->GetHWND(), WM_COMMAND, IDOK, 0);
        return TRUE;
    }
    return IsDialogMessage(pMsg);
}

void CPhotoBackupDlg::CreateTip(WTL::Blend::CMsgTipCtrl& tip, Gdiplus::ARGB crFrame, LPCWSTR szBodyStyle,
                                LPCWSTR szLinkColour)
{
    if (!tip.IsWindow())
        tip.Create(m_hWnd);
    tip.SetMargin(kTipMargin);
    tip.SetBkColor(Gdiplus::Color(255, 255, 255, 255));
    tip.SetFrameColor(Gdiplus::Color(crFrame));
    tip.SetCallbackHyperlink(m_hWnd, WM_TIPLINK, 0);
    tip.SetStyle(L"body", szBodyStyle);
    // The colour is set into a style text: L"#047ecb" gives "{text-decoration:none; color:#047ecb
    // }".
    tip.SetStyle(L"a:link", CString(L"{text-decoration:none; color:") + szLinkColour + L" }");
    tip.SetStyle(L"a:hover", CString(L"{text-decoration:underline; color:") + szLinkColour + L" }");
}

LRESULT CPhotoBackupDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    m_fontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    ModifyStyleEx(0, WS_EX_APPWINDOW);
    CString strTitle;
    strTitle.LoadString(kTitle);
    SetWindowText(strTitle);
    SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow(GetParent());
    const HINSTANCE hInstance = ATL::_AtlBaseModule.GetResourceInstance();
    m_hIconBig = static_cast<HICON>(::LoadImage(hInstance, MAKEINTRESOURCE(kProgramIcon), IMAGE_ICON,
                                                ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0));
    m_hIconSmall = static_cast<HICON>(::LoadImage(hInstance, MAKEINTRESOURCE(kProgramIcon), IMAGE_ICON,
                                                  ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
    SetIcon(m_hIconBig, TRUE);
    SetIcon(m_hIconSmall, FALSE);

    CreateTip(m_tipError, Gdiplus::Color::MakeARGB(255, 255, 102, 102),
              L"{font-size: 10pt; color:#ff6666; font-family:Verdana }", L"#047ecb");
    CreateTip(m_tipLink, Gdiplus::Color::MakeARGB(255, 153, 153, 153),
              L"{font-size: 10pt; color:#999999; font-family:Verdana }", L"#047ECB");
    CreatePages();
    m_nResult = 2;
    // There may be no main loop; m_bFiltered remembers whether the filter was added, so that
    // OnDestroy removes only what was registered.
    if (WTL::CMessageLoop* pLoop = GetMainMessageLoop())
        m_bFiltered = pLoop->AddMessageFilter(this);
    // Comes after CreatePages, since QueryAward gives up at once when m_pages is empty.
    if (!m_award.IsRunning())
        m_award.Start([this] { return QueryAward(); });
    bHandled = FALSE;  // the frame's set-up follows
    return TRUE;
}

void CPhotoBackupDlg::CreatePages()
{
    DeletePages();
    // The old pages have just been deleted, so m_pCurrent must not go on pointing at one. The -1
    // makes OnShowWindow begin with the intro page.
    m_nCurrent = -1;
    m_pCurrent = nullptr;
    RECT rcClient = {};
    GetClientRect(&rcClient);
    for (int nPage : {CPhotoBackupNavigatorPage::PAGE_INTRO, CPhotoBackupNavigatorPage::PAGE_TASK,
                      CPhotoBackupNavigatorPage::PAGE_FINISH}) {
        CPhotoBackupNavigatorPage* pPage = m_factory(nPage, m_hWnd);
        // A page the factory does not supply is left out of m_pages, and GoTo then logs an error
        // for its number.
        if (pPage == nullptr)
            continue;
        ::SetWindowPos(pPage->GetHWND(), nullptr, 0, 0, rcClient.right, rcClient.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
        ::ShowWindow(pPage->GetHWND(), SW_HIDE);
        pPage->SetNavigator(this);
        m_pages[nPage] = pPage;
    }
}

long CPhotoBackupDlg::QueryAward()
{
    if (m_pages.empty())
        return 1;
    // Emptied first because the result of GetAwardInfo is not looked at: text left from an earlier
    // query would pass for an answer. The pages are told only when both of the first two strings
    // are filled.
    for (CString& str : m_strAward)
        str.Empty();
    m_gateway.GetAwardInfo(0, 0, &m_strAward[0], &m_strAward[1], &m_strAward[2]);
    if (m_strAward[0].IsEmpty() || m_strAward[1].IsEmpty())
        return 0;
    for (auto& page : m_pages)
        page.second->SetAwardInfo(m_strAward[0], m_strAward[1]);
    return 0;
}

void CPhotoBackupDlg::GoTo(int nPage)
{
    if (m_pCurrent != nullptr) {
        // The old page is hidden and its messages are cleared before the next one appears, so they
        // do not show over the wrong page.
        m_pCurrent->Show(SW_HIDE);
        m_pCurrent->SetErrorText(CString());
        m_pCurrent->SetLinkText(CString());
    }
    const auto it = m_pages.find(nPage);
    if (it == m_pages.end()) {
        LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: 0");
        return;
    }
    m_nCurrent = nPage;
    m_pCurrent = it->second;
    m_pCurrent->Show(SW_SHOW);
    ::SendMessage(m_pCurrent->GetHWND(), WM_SETFOCUS, 0, 0);
}

void CPhotoBackupDlg::Close(int nResult)
{
    // Stored first, because DestroyWindow runs OnDestroy before it returns.
    m_nResult = nResult;
    DestroyWindow();
}

void CPhotoBackupDlg::ShowTip(WTL::Blend::CMsgTipCtrl& tip, const CString& strText)
{
    if (!tip.IsWindow())
        return;
    if (strText.IsEmpty()) {
        if (tip.IsWindowVisible())
            tip.ShowWindow(SW_HIDE);
        return;
    }
    // CreateTip pointed the links at the dialog; from here on a click goes to the page that is
    // current when the tip is shown.
    tip.SetCallbackHyperlink(m_pCurrent != nullptr ? m_pCurrent->GetHWND() : m_hWnd, WM_TIPLINK, 0);
    tip.SetText(strText);
    tip.ShowWindow(SW_SHOWNOACTIVATE);
    tip.PlaceInCorner(m_hWnd, kTipRight, kTipBottom);
}

void CPhotoBackupDlg::SetErrorText(CString strText)
{
    // A new error hides the link tip, but an empty text hides only the error tip and leaves a link
    // on show. SetLinkText mirrors this.
    if (!strText.IsEmpty())
        ShowTip(m_tipLink, CString());
    ShowTip(m_tipError, strText);
}

void CPhotoBackupDlg::SetLinkText(CString strText)
{
    if (!strText.IsEmpty())
        ShowTip(m_tipError, CString());
    ShowTip(m_tipLink, strText);
}

LRESULT CPhotoBackupDlg::OnShowWindow(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // Before the first showing no page has been chosen; later ones return to the page in
    // m_nCurrent.
    if (m_pCurrent == nullptr && m_nCurrent == -1)
        m_nCurrent = CPhotoBackupNavigatorPage::PAGE_INTRO;
    GoTo(m_nCurrent);
    bHandled = FALSE;
    return 0;
}

LRESULT CPhotoBackupDlg::OnMove(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    for (WTL::Blend::CMsgTipCtrl* pTip : {&m_tipError, &m_tipLink}) {
        if (pTip->IsWindow() && pTip->IsWindowVisible())
            pTip->PlaceInCorner(m_hWnd, kTipRight, kTipBottom);
    }
    bHandled = FALSE;
    return 0;
}

LRESULT CPhotoBackupDlg::OnResult(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // Hidden pages get the result as well, so it does not matter which page is showing when it
    // arrives.
    for (auto& page : m_pages)
        ::SendMessage(page.second->GetHWND(), uMsg, wParam, lParam);
    return 1;
}

LRESULT CPhotoBackupDlg::OnShowSyncDetails(WORD, WORD, HWND, BOOL&)
{
    // Posted, so the wizard does not wait for the main window to carry out the command before it
    // closes.
    if (m_hMainWnd != nullptr)
        ::PostMessage(m_hMainWnd, WM_COMMAND, kShowSyncDetails, 0);
    SendMessage(WM_CLOSE);
    return 0;
}

LRESULT CPhotoBackupDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    m_Shadow.Destroy();
    EndDialog(IDCANCEL);
    return 0;
}

LRESULT CPhotoBackupDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    if (m_award.IsRunning()) {
        m_award.Cancel();
        // Pages' messages from the query can still arrive while it ends. At the program's exit
        // the wait is bounded: a query still inside the engine is left, and the process ends.
        while (!m_award.Wait(10)) {
            if (exitwait::OutOfTime()) {
                exitwait::NoteLeft(L"the photo backup's award query");
                break;
            }
            MSG msg;
            // Fetching messages also lets through those sent from other threads, whose senders
            // would otherwise block while this thread waits for them. Ten at most per round, so a
            // steady flow cannot keep Wait from being tried again.
            for (int i = 0; i < 10 && ::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
                ::TranslateMessage(&msg);
                ::DispatchMessage(&msg);
            }
        }
    }
    if (WTL::CMessageLoop* pLoop = GetMainMessageLoop(); m_bFiltered && pLoop != nullptr)
        pLoop->RemoveMessageFilter(this);
    m_bFiltered = FALSE;
    m_nCurrent = -1;
    // The page objects stay in m_pages until the next CreatePages or the destructor; only the
    // pointer to the current one is dropped here.
    m_pCurrent = nullptr;
    for (HICON* phIcon : {&m_hIconBig, &m_hIconSmall}) {
        if (*phIcon != nullptr)
            ::DestroyIcon(*phIcon);
        *phIcon = nullptr;
    }
    m_fontScaler.Detach();
    for (WTL::Blend::CMsgTipCtrl* pTip : {&m_tipError, &m_tipLink}) {
        if (pTip->IsWindow())
            pTip->DestroyWindow();
    }
    bHandled = FALSE;
    return 0;
}
