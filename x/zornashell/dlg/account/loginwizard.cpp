/*
 * Runs one login window from the choice of its first page to the result handed to the waiting
 * thread. Show picks the start page and makes the window, OnInitDialog builds the pages, and
 * OnShowWindow brings up the chosen one through GoTo. Pages then call back as their navigator, to
 * change page, show a line of text, mount a disk or close. Every ending passes through OnDestroy,
 * which hands over m_nResult, so the result must be stored before the window is destroyed. The
 * model and the hand-over outlive the window, while the pages are replaced when the next window is
 * made.
 */
#include "dlg/account/loginwizard.h"

#include "dlg/account/disklistpage.h"
#include "dlg/account/loginauthpage.h"
#include "dlg/account/loginhandover.h"
#include "dlg/account/loginmodel.h"
#include "dlg/account/loginqqloginpage.h"
#include "dlg/account/loginregisterpage.h"
#include "dlg/account/loginsetuppages.h"
#include "errorcheck/errorcheck.h"
#include "messageloop.h"
#include "threadmanage/threadmanage.h"
#include "zorna/zorna_hlp.h"
#include "zornahelper/zornahelper.h"
#include "zornashell_hlp.h"

namespace {

// Results of a mount that the wizard answers itself.
constexpr HRESULT kCompressedMapBroken = static_cast<HRESULT>(0x80046006);
constexpr HRESULT kMapPermissionRepaired = static_cast<HRESULT>(0x80046007);
constexpr int kBalloonNotice = 1;
constexpr DWORD kNoticeShowMs = 3000;
constexpr UINT kIdsDeniedTitle = 775;
constexpr UINT kIdsDeniedText = 774;
constexpr UINT kIdsOk = 988;

// Every page of the wizard, in the order they are made.
constexpr int kPageOrder[] = {LOGINPAGE_BINDPATH, LOGINPAGE_CREATEVD, LOGINPAGE_OPENVD, LOGINPAGE_SELECTSYNC,
                              LOGINPAGE_REGISTER, LOGINPAGE_DISKLIST, LOGINPAGE_AUTH,    LOGINPAGE_QQLOGIN,
                              LOGINPAGE_VDPATH,   LOGINPAGE_FINISH};

// The second colour and the colour in the text style are the same value written twice (255, 102,
// 102 is #ff6666), so change them together; the same holds for the grey of kLinkLook.
const loginframe::LineLook kErrorLook = {
    Gdiplus::Color::MakeARGB(255, 247, 247, 247), Gdiplus::Color::MakeARGB(255, 255, 102, 102),
    L"{font-size: 10pt; color:#ff6666; font-family:Verdana }", L"{text-decoration:none; color:#047ecb }",
    L"{text-decoration:underline; color:#047ecb }"};
const loginframe::LineLook kLinkLook = {
    Gdiplus::Color::MakeARGB(255, 247, 247, 247), Gdiplus::Color::MakeARGB(255, 153, 153, 153),
    L"{font-size: 10pt; color:#999999; font-family:Verdana }", L"{text-decoration:none; color:#047ECB }",
    L"{text-decoration:underline; color:#047ECB }"};

// Ids without a case here are left to CreateLoginSetupPage. A null result is allowed: CreatePages
// leaves that page out of the table.
std::unique_ptr<CLoginNavigatorPage> MakeWizardPage(int nPageId, HWND hWizard)
{
    switch (nPageId) {
    case LOGINPAGE_REGISTER:
        return loginframe::MakePage<CLoginRegisterPage>(hWizard);
    case LOGINPAGE_DISKLIST:
        return loginframe::MakePage<CDiskListPage>(hWizard);
    case LOGINPAGE_AUTH:
        return loginframe::MakePage<CLoginAuthPage>(hWizard);
    case LOGINPAGE_QQLOGIN:
        return loginframe::MakePage<CLoginQQLoginPage>(hWizard);
    default:
        return CreateLoginSetupPage(static_cast<LoginPageId>(nPageId), hWizard);
    }
}

bool IsQQ(const LoginRequest& request)
{
    return _wcsicmp(request.szLoginType, L"qq") == 0;
}

}  // namespace

BEGIN_MSG_MAP_IN_SOURCE(CLoginWizard)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
    MESSAGE_HANDLER(WM_MOUSEWHEEL, OnMouseWheel)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_CLOSE, OnClose)
    MESSAGE_HANDLER(WM_MOVE, OnMove)
    CHAIN_MSG_MAP(CZMDialogImpl<CLoginWizard>)
END_MSG_MAP()

CLoginWizard::CLoginWizard() : CLoginWizard(CZornahelper::Instance(), CThreadManage::Instance()) {}

// The model and the hand-over are made here and not with the window, because RunLogin uses both
// before any window exists.
CLoginWizard::CLoginWizard(CZornahelper& gateway, CThreadManage& pool)
    : m_pModel(new CLoginModel(gateway, pool)), m_pHandOver(new CLoginHandOver), m_factory(&MakeWizardPage)
{
}

CLoginWizard::~CLoginWizard()
{
    // The window goes first, while all members still exist: its WM_DESTROY handler uses the model,
    // the hand-over and the lines.
    if (IsWindow())
        DestroyWindow();
    DeletePages();
    m_lines.Destroy();
}

int CLoginWizard::RunLogin(HWND hMainWnd, const LoginRequest* pRequest, LoginResult* pResult)
{
    // Runs on the engine's thread, so it touches only the model and the hand-over, never the
    // window or the pages.
    return m_pHandOver->RunLogin(*m_pModel, hMainWnd, pRequest, pResult);
}

void CLoginWizard::Shutdown()
{
    m_pHandOver->Shutdown();
}

// Kinds 3 and 5 choose between the QQ page and the account page by login type; kind 3 also fixes
// the account in the model. A request of kind 3 with type "QQ" thus starts on LOGINPAGE_QQLOGIN
// with the account fixed. An unknown kind asserts and falls back to LOGINPAGE_AUTH.
void CLoginWizard::Show(HWND hParent)
{
    const LoginRequest& request = m_pModel->GetLoginRequest();
    int nStart = LOGINPAGE_AUTH;
    switch (request.nKind) {
    case 0:
    case 2:
        break;
    case 1:
        nStart = LOGINPAGE_DISKLIST;
        break;
    case 3:
        m_pModel->SetAccountFixed(true);
        nStart = IsQQ(request) ? LOGINPAGE_QQLOGIN : LOGINPAGE_AUTH;
        break;
    case 4:
        nStart = LOGINPAGE_OPENVD;
        break;
    case 5:
        nStart = IsQQ(request) ? LOGINPAGE_QQLOGIN : LOGINPAGE_AUTH;
        break;
    default:
        ASSERT(0);
        break;
    }
    // Set before the window is made and shown, because OnShowWindow reads it to decide which page
    // to open.
    m_nCurrentPage = nStart;
    if (!IsWindow() && Create(hParent) == nullptr) {
        ASSERT(IsWindow());
        return;
    }
    m_bShown = true;
    ShowWindow(SW_SHOW);
    SetActiveWindow();
}

CLoginNavigatorPage* CLoginWizard::GetPage(int nPageId) const
{
    const auto it = m_pages.find(nPageId);
    return it == m_pages.end() ? nullptr : it->second.get();
}

// ---- Pages ----

void CLoginWizard::CreatePages()
{
    // The page objects of the previous window are still in the table and go first.
    DeletePages();
    RECT rcClient = {};
    GetClientRect(&rcClient);
    for (int nPageId : kPageOrder) {
        std::unique_ptr<CLoginNavigatorPage> pPage = m_factory(nPageId, m_hWnd);
        if (!pPage)
            continue;
        if (const HWND hPage = pPage->GetHWND()) {
            ::SetWindowPos(hPage, nullptr, rcClient.left, rcClient.top, rcClient.right - rcClient.left,
                           rcClient.bottom - rcClient.top, SWP_NOZORDER | SWP_NOACTIVATE);
            ::ShowWindow(hPage, SW_HIDE);
        }
        // The navigator must be set before GoTo can show the page, as the page reaches the model
        // and the wizard through it.
        pPage->SetNavigator(this);
        m_pages[nPageId] = std::move(pPage);
    }
}

void CLoginWizard::DeletePages()
{
    // Cleared first, so that nothing reached while the windows are being destroyed finds a page
    // about to be deleted.
    m_pCurrentPage = nullptr;
    // Each window is destroyed before its page object, which handles the window's messages.
    // Windows that went with the wizard's own are skipped by the check.
    for (auto& page : m_pages) {
        if (::IsWindow(page.second->GetHWND()))
            ::DestroyWindow(page.second->GetHWND());
    }
    m_pages.clear();
}

void CLoginWizard::GoTo(int nPageId)
{
    // The lines belong to the page being left, so they are cleared while it is still the current
    // one.
    if (m_pCurrentPage != nullptr) {
        m_pCurrentPage->Show(SW_HIDE);
        m_pCurrentPage->SetErrorText(L"");
        m_pCurrentPage->SetLinkText(L"");
    }
    CLoginNavigatorPage* pPage = GetPage(nPageId);
    if (pPage == nullptr) {
        ASSERT(0);
        return;
    }
    // Both are set before the page is shown, so a text the page sets while appearing is placed for
    // the new page and not the old one.
    m_nCurrentPage = nPageId;
    m_pCurrentPage = pPage;
    pPage->Show(SW_SHOW);
    ::SendMessageW(pPage->GetHWND(), WM_SETFOCUS, 0, 0);
}

void CLoginWizard::Close(int nResult)
{
    // Stored first: DestroyWindow runs OnDestroy before it returns, and that passes this value on.
    // The page objects stay alive, so a page may call this from its own handler.
    m_nResult = nResult;
    if (IsWindow())
        DestroyWindow();
}

void CLoginWizard::SetErrorText(LPCWSTR szText)
{
    m_lines.SetError(szText, m_pCurrentPage != nullptr ? m_pCurrentPage->GetHWND() : nullptr);
}

void CLoginWizard::SetLinkText(LPCWSTR szText)
{
    m_lines.SetLink(szText, m_pCurrentPage != nullptr ? m_pCurrentPage->GetHWND() : nullptr);
}

// ---- After the login ----

void CLoginWizard::OnLoginSucceeded()
{
    const CString strUserId = m_pModel->GetUserId();
    ASSERT(!strUserId.IsEmpty());
    CString strPath, strType;
    // The recycle history is asked only when the bind history has no entry. With neither, the user
    // has to choose a place, and the folder loader is started before that page opens.
    if (!FindHistoryBindPath(strUserId, &strPath, &strType) && !ReadRecycleHistory(strUserId, &strPath, &strType)) {
        m_pModel->StartFolderLoader();
        GoTo(LOGINPAGE_BINDPATH);
        return;
    }
    // Type "f" is a plain folder and needs nothing more, so the login ends here; type "v" is a
    // virtual disk, which has to be mounted first.
    if (strType == L"f") {
        m_pModel->SetBindFolder(strPath);
        Close(kSucceeded);
    } else if (strType == L"v") {
        OpenAccountDisk(strUserId);
    } else {
        ASSERT(0);
    }
}

void CLoginWizard::OpenAccountDisk(const CString& strUserId)
{
    CString strImage;
    m_pModel->GetUserBindPath(&strImage);
    if (strImage.IsEmpty()) {
        GoTo(LOGINPAGE_BINDPATH);
        return;
    }
    CString strRoot;
    // A disk that is already mounted needs no password; its present root becomes the bind path.
    if (m_pModel->GetGateway().IsVirtualDiskMounted(strUserId, &strRoot) == 1) {
        m_pModel->SetDiskImagePath(strImage);
        m_pModel->SetBindPath(strRoot, L"v");
        Close(kSucceeded);
        return;
    }
    // The default password is tried silently, and the user is asked only when it is wrong. After
    // any other failure the window stays open on its current page.
    const HRESULT hr = m_pModel->MountWithDefaultPassword(strImage);
    if (hr == kDiskWrongPassword)
        GoTo(LOGINPAGE_OPENVD);
    else if (hr == S_OK || hr == S_FALSE)
        Close(kSucceeded);
    else
        ReportMountFailure(hr, strImage);
}

// Called by pages with the password to try. S_FALSE is returned without a mount attempt when the
// account has no image path. A negative nNextPage keeps the current page after a success, and the
// result goes back to the caller in every case.
HRESULT CLoginWizard::MountVirtualDisk(LPCWSTR szPassword, int nNextPage, int nPasswordPage)
{
    CString strImage;
    m_pModel->GetUserBindPath(&strImage);
    if (strImage.IsEmpty())
        return S_FALSE;
    const HRESULT hr = m_pModel->MountVirtualDisk(strImage, szPassword);
    if (hr == S_OK) {
        if (nNextPage >= 0)
            GoTo(nNextPage);
    } else if (hr == kDiskWrongPassword) {
        if (nPasswordPage >= 0)
            GoTo(LOGINPAGE_OPENVD);
    } else if (FAILED(hr)) {
        ReportMountFailure(hr, strImage);
    }
    return hr;
}

void CLoginWizard::ReportMountFailure(HRESULT hr, const CString& strImage)
{
    CZornahelper& gateway = m_pModel->GetGateway();
    if (hr == kCompressedMapBroken)
        gateway.ShowCompressedFixDlg(strImage);
    else if (hr == kMapPermissionRepaired)
        gateway.ShowBalloon(kBalloonNotice, LoadResString(kIdsDeniedTitle), LoadResString(kIdsDeniedText),
                            LoadResString(kIdsOk), kNoticeShowMs, nullptr);
    // Reached for every failure, including the two answered above.
    LogFormat(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"failed code = %x", hr);
}

// ---- Messages ----

BOOL CLoginWizard::PreTranslateMessage(MSG* pMsg)
{
    // Called by the main message loop for its messages once OnInitDialog has registered the wizard
    // as a filter.
    return loginframe::FilterFrameMessage(m_hWnd, m_pCurrentPage, pMsg);
}

LRESULT CLoginWizard::OnInitDialog(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    m_fontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    ModifyStyleEx(0, WS_EX_APPWINDOW);
    loginframe::LoadFrameImage(m_hWnd, *this, loginframe::kFrameImage);
    CenterWindow();
    m_icons.Set(m_hWnd);
    m_lines.Create(m_hWnd, kErrorLook, kLinkLook);
    // The pages are sized to the client area as it is now, so steps that may change the window's
    // size belong above this line.
    CreatePages();
    // The wizard is reused, so a success from an earlier login must not remain as the result of
    // this one.
    m_nResult = kCancelled;
    // Whether the filter was really added is remembered, so OnDestroy removes it only then.
    if (WTL::CMessageLoop* pLoop = GetMainMessageLoop())
        m_bFiltered = pLoop->AddMessageFilter(this) != FALSE;
    bHandled = FALSE;  // the frame's set-up follows
    return TRUE;
}

LRESULT CLoginWizard::OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (wParam)
        GoTo(m_nCurrentPage != -1 ? m_nCurrentPage : LOGINPAGE_AUTH);
    bHandled = FALSE;
    return 0;
}

LRESULT CLoginWizard::OnMouseWheel(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // The wheel message goes to the window with the focus, which need not be the list; it is
    // passed on only for the disk list and ends here for other pages.
    if (m_nCurrentPage == LOGINPAGE_DISKLIST && m_pCurrentPage != nullptr)
        ::SendMessageW(m_pCurrentPage->GetHWND(), uMsg, wParam, lParam);
    return 0;
}

LRESULT CLoginWizard::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_pCurrentPage != nullptr) {
        // A page can refuse, as the account pages do while the model is busy; the window then
        // stays open.
        if (!m_pCurrentPage->CanClose())
            return 0;
        // The last two pages come after the binding: leaving there keeps the login.
        m_nResult = (m_nCurrentPage == LOGINPAGE_FINISH || m_nCurrentPage == LOGINPAGE_SELECTSYNC) ? kSucceeded
                                                                                                  : kCancelled;
    }
    DestroyWindow();
    return 0;
}

LRESULT CLoginWizard::OnMove(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // The lines are positioned again after each move, and the frame still gets the message.
    m_lines.Place();
    bHandled = FALSE;
    return 0;
}

LRESULT CLoginWizard::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // The loop keeps a pointer to this filter, so it is taken out before the window is gone.
    if (WTL::CMessageLoop* pLoop = GetMainMessageLoop(); m_bFiltered && pLoop != nullptr)
        pLoop->RemoveMessageFilter(this);
    m_bFiltered = false;
    m_nCurrentPage = -1;
    // Only the pointer is cleared. The page windows are children and are destroyed after this
    // handler, so their objects must stay until DeletePages.
    m_pCurrentPage = nullptr;
    m_icons.Destroy();
    m_lines.Destroy();
    // The model's result is final now: the engine's thread may read it.
    m_pHandOver->End(m_nResult);
    // The loader started for LOGINPAGE_BINDPATH may still be running when the user closes the
    // window early.
    if (m_pModel->IsFolderLoaderBusy())
        m_pModel->StopFolderLoader();
    m_fontScaler.Detach();
    m_bShown = false;
    bHandled = FALSE;
    return 0;
}
