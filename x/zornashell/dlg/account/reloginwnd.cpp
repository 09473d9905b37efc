/*
 * Runs the window for a new login with the remembered account and serves as the navigator its
 * pages call back. Show lets the session prepare the model and then creates the window, whose
 * OnInitDialog reads the prepared request and opens the matching page through GoTo. A successful
 * login passes through OnLoginSucceeded to the session's Restart, while a confirmed cancel posts
 * the exit command to the parent. Both destroy the window, and OnDestroy then undoes the set-up
 * and lets the session restore the token.
 */
#include "dlg/account/reloginwnd.h"

#include "dlg/account/loginauthpage.h"
#include "dlg/account/loginmodel.h"
#include "dlg/account/loginqqloginpage.h"
#include "dlg/account/reloginsession.h"
#include "errorcheck/errorcheck.h"
#include "messageloop.h"
#include "threadmanage/threadmanage.h"
#include "zornahelper/zornahelper.h"
#include "zornashell_hlp.h"

#include <shlwapi.h>

namespace {

const loginframe::LineLook kErrorLook = {Gdiplus::Color::MakeARGB(255, 255, 209, 209), 0, nullptr, nullptr, nullptr};
const loginframe::LineLook kLinkLook = {Gdiplus::Color::MakeARGB(255, 250, 250, 240), 0, nullptr, nullptr, nullptr};

std::unique_ptr<CLoginNavigatorPage> MakeReloginPage(int nPageId, HWND hParent)
{
    if (nPageId == LOGINPAGE_AUTH)
        return loginframe::MakePage<CLoginAuthPage>(hParent);
    if (nPageId == LOGINPAGE_QQLOGIN)
        return loginframe::MakePage<CLoginQQLoginPage>(hParent);
    return nullptr;
}

int AskYesNo(HWND hOwner, LPCWSTR szText, LPCWSTR szCaption)
{
    // The second button, No, is the default, so a stray Enter does not log the user out.
    return ::MessageBoxW(hOwner, szText, szCaption,
                         MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION | MB_SETFOREGROUND | MB_TOPMOST);
}

CString ProgramFile()
{
    WCHAR szPath[MAX_PATH] = {};
    const CString strJoined = GetExeDir() + L"velta.exe";
    // The call fails when the path does not fit into MAX_PATH characters; the joined path is then
    // used as it is.
    if (!::PathCanonicalizeW(szPath, strJoined))
        return strJoined;
    return szPath;
}

}  // namespace

BEGIN_MSG_MAP_IN_SOURCE(CReloginWnd)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_MOVE, OnMove)
    COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    CHAIN_MSG_MAP(CZMDialogImpl<CReloginWnd>)
END_MSG_MAP()

CReloginWnd::CReloginWnd() : CReloginWnd(CZornahelper::Instance(), CThreadManage::Instance()) {}

CReloginWnd::CReloginWnd(CZornahelper& gateway, CThreadManage& pool)
    : m_pModel(new CLoginModel(gateway, pool)),
      m_pSession(new CReloginSession(gateway)),
      m_pfnFactory(&MakeReloginPage),
      m_pfnQuestion(&AskYesNo),
      m_pfnProgramPath(&ProgramFile)
{
}

CReloginWnd::~CReloginWnd()
{
    // Destroyed here, while the members still exist, because OnDestroy uses the session, the lines
    // and the icons.
    if (IsWindow())
        DestroyWindow();
    for (auto* ppPage : {&m_pAuthPage, &m_pQQPage}) {
        if (*ppPage && ::IsWindow((*ppPage)->GetHWND()))
            ::DestroyWindow((*ppPage)->GetHWND());
    }
    m_lines.Destroy();
}

void CReloginWnd::SetReloginInfo(int nValue1, int nValue2)
{
    m_nReloginInfo = nValue1;
    m_bClearLast = nValue2;
}

void CReloginWnd::Show(HWND hParent)
{
    // Must come before Create: OnInitDialog runs inside Create and chooses the page from the login
    // type that Prepare puts into the model.
    m_pSession->Prepare(*m_pModel);
    if (!IsWindow() && Create(hParent) == nullptr) {
        ASSERT(IsWindow());
        return;
    }
    ShowWindow(SW_SHOWNORMAL);
}

// ---- ILoginNavigator ----

void CReloginWnd::GoTo(int nPageId)
{
    // Points at the member that owns the page, so that creating and showing it below is the same
    // code for both ids.
    std::unique_ptr<CLoginNavigatorPage>* ppPage = nPageId == LOGINPAGE_AUTH      ? &m_pAuthPage
                                                   : nPageId == LOGINPAGE_QQLOGIN ? &m_pQQPage
                                                                                  : nullptr;
    if (ppPage == nullptr) {
        // Only the account can log in here: any other way out is the cancel question.
        SendMessage(WM_COMMAND, IDCANCEL);
        // The cancel question may have destroyed the window by now, so nothing may follow here.
        return;
    }
    // A page object outlives its window, which goes with the frame as its child. After a Show that
    // made a new frame the old object is therefore replaced, not reused.
    if (!*ppPage || !::IsWindow((*ppPage)->GetHWND())) {
        *ppPage = m_pfnFactory(nPageId, m_hWnd);
        if (!*ppPage) {
            ASSERT(0);
            return;
        }
        RECT rcClient = {};
        GetClientRect(&rcClient);
        ::SetWindowPos((*ppPage)->GetHWND(), nullptr, 0, 0, rcClient.right, rcClient.bottom,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        (*ppPage)->SetNavigator(this);
    }
    (*ppPage)->Show(SW_SHOW);
    m_pCurPage = ppPage->get();
}

void CReloginWnd::Close(int)
{
    ASSERT(0);
}

void CReloginWnd::OnLoginSucceeded()
{
    m_pSession->Restart(*m_pModel, m_pfnProgramPath(), &m_bClearLast);
    // Runs OnDestroy before it returns, so RestoreToken is called only after Restart has finished
    // with the session.
    DestroyWindow();
}

void CReloginWnd::SetErrorText(LPCWSTR szText)
{
    m_lines.SetError(szText, nullptr);
}

void CReloginWnd::SetLinkText(LPCWSTR szText)
{
    // Null and empty text both clear the line; otherwise an anchor without text would be set.
    if (szText == nullptr || *szText == L'\0') {
        m_lines.SetLink(L"", nullptr);
        return;
    }
    CString strLink;
    strLink.Format(L"<a>%s</a>", szText);
    m_lines.SetLink(strLink, nullptr);
}

HRESULT CReloginWnd::MountVirtualDisk(LPCWSTR, int, int)
{
    ASSERT(0);
    return S_FALSE;
}

// ---- Messages ----

BOOL CReloginWnd::PreTranslateMessage(MSG* pMsg)
{
    return loginframe::FilterFrameMessage(m_hWnd, m_pCurPage, pMsg);
}

LRESULT CReloginWnd::OnInitDialog(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    CenterWindow(GetParent());
    loginframe::LoadFrameImage(m_hWnd, *this, loginframe::kFrameImage);
    m_icons.Set(m_hWnd);
    // Remembers whether the filter was really added, so that OnDestroy removes only what was
    // registered here.
    if (WTL::CMessageLoop* pLoop = GetMainMessageLoop())
        m_bFiltered = pLoop->AddMessageFilter(this) != FALSE;
    m_lines.Create(m_hWnd, kErrorLook, kLinkLook);
    // The comparison ignores case, so "QQ" and "qq" both open the QQ page; any other type, an
    // empty one included, opens the account page.
    const bool bQQ = _wcsicmp(m_pModel->GetLoginRequest().szLoginType, L"qq") == 0;
    GoTo(bQQ ? LOGINPAGE_QQLOGIN : LOGINPAGE_AUTH);
    bHandled = FALSE;  // the frame's set-up follows
    return TRUE;
}

LRESULT CReloginWnd::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // The loop keeps a plain pointer to this object, so the filter has to go before the window and
    // the object do.
    if (WTL::CMessageLoop* pLoop = GetMainMessageLoop(); m_bFiltered && pLoop != nullptr)
        pLoop->RemoveMessageFilter(this);
    m_bFiltered = false;
    // The frame gets WM_DESTROY before its children are destroyed; the pointer is cleared so that
    // no later call reaches a page that is going away.
    m_pCurPage = nullptr;
    m_lines.Destroy();
    m_icons.Destroy();
    m_pSession->RestoreToken();
    bHandled = FALSE;
    return 0;
}

LRESULT CReloginWnd::OnMove(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    m_lines.Place();
    bHandled = FALSE;
    return 0;
}

LRESULT CReloginWnd::OnCancel(WORD, WORD, HWND, BOOL&)
{
    const int nAnswer = m_pfnQuestion(m_hWnd, LoadResString(kIdsLogoutQuestion), LoadResString(kIdsProductName));
    if (nAnswer != IDYES)
        return 0;
    // Read before DestroyWindow, since the parent can no longer be asked for afterwards.
    const HWND hParent = GetParent();
    DestroyWindow();
    // Posted, not sent, so this handler returns before the parent acts on the exit. The token has
    // been given back by then, as OnDestroy has already run.
    if (!::PostMessageW(hParent, WM_COMMAND, kExitCommand, 0))
        LogFormat(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"PostMessage failed: %u", ::GetLastError());
    return 0;
}
