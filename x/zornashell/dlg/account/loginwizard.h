// CLoginWizard: the window in which the user logs in, registers or binds the sync folder when the
// engine asks for it. The main window owns one for the life of the program.
//
// The engine asks on a thread of its own (RunLogin, through the main window): the request goes
// into the wizard's model, WM_MAIN_LOGIN reaches the main window, which calls Show on its thread,
// and the engine's thread waits until the wizard's window goes (or the program does). The wizard
// holds the login pages, shows one at a time by page id, shows the error and information lines
// below them, decides what follows a successful login, and ends the login with 1 (success) or
// 2 (cancelled); on 1 the engine receives the model's LoginResult.
//
// The pages are made anew each time the window is made, so every login starts with fresh pages.
// Everything but RunLogin runs on the user-interface thread.
#pragma once

#include "dlg/account/loginframe.h"
#include "dlg/account/loginnavigatorpage.h"
#include "dlg/dlgmsgmap.h"
#include "ctrl/dlgfontscaler.h"
#include "skingui/zmdialogimpl.h"

#include <atlapp.h>
#include <atlwin.h>

#include <windows.h>

#include <functional>
#include <map>
#include <memory>

class CLoginHandOver;
class CLoginModel;
class CThreadManage;
class CZornahelper;
struct LoginRequest;
struct LoginResult;

class CLoginWizard : public ATL::CDialogImpl<CLoginWizard>,
                     public WTL::CMessageFilter,
                     public ILoginNavigator,
                     public CZMDialogImpl<CLoginWizard> {
public:
    enum { IDD = 589 };
    static constexpr int kSucceeded = 1;
    static constexpr int kCancelled = 2;

    // Makes the page of this id with its window as a child of the wizard; null when the wizard
    // has no such page.
    typedef std::function<std::unique_ptr<CLoginNavigatorPage>(int nPageId, HWND hWizard)> PageFactory;

    // The program's gateway and thread pool.
    CLoginWizard();
    CLoginWizard(CZornahelper& gateway, CThreadManage& pool);
    ~CLoginWizard() override;

    // On the engine's thread, never on the user-interface thread: 1 with the model's result
    // copied into *pResult, or 2 with its bCancelled set. Returns when the wizard's window has
    // gone, or at once when the main window is gone or the program is going (Shutdown).
    int RunLogin(HWND hMainWnd, const LoginRequest* pRequest, LoginResult* pResult);
    // Chooses the start page from the model's request, makes the window when it does not exist
    // and shows and activates it; the page itself is shown as the window shows.
    void Show(HWND hParent);
    // Shown and not yet destroyed.
    BOOL IsShown() const { return m_bShown; }
    // The main window is closing: a waiting RunLogin returns, later ones at once.
    void Shutdown();

    // ---- ILoginNavigator ----
    void GoTo(int nPageId) override;
    void Close(int nResult) override;
    void OnLoginSucceeded() override;
    void SetErrorText(LPCWSTR szText) override;
    void SetLinkText(LPCWSTR szText) override;
    CLoginModel* GetModel() override { return m_pModel.get(); }
    CLoginModel* GetLoginModel() override { return m_pModel.get(); }
    HRESULT MountVirtualDisk(LPCWSTR szPassword, int nNextPage, int nPasswordPage) override;

    BOOL PreTranslateMessage(MSG* pMsg) override;

    DECLARE_MSG_MAP()

    // ---- For tests ----
    void SetPageFactory(PageFactory factory) { m_factory = std::move(factory); }
    int GetCurrentPageId() const { return m_nCurrentPage; }
    // The page of the table; null when there is none.
    CLoginNavigatorPage* GetPage(int nPageId) const;
    int GetResult() const { return m_nResult; }
    loginframe::CMessageLines& Lines() { return m_lines; }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnShowWindow(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnMouseWheel(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMove(UINT, WPARAM, LPARAM, BOOL& bHandled);

    void CreatePages();
    void DeletePages();
    // The account's virtual disk after a login: mounted already, mounted now, or the password page.
    void OpenAccountDisk(const CString& strUserId);
    // What the wizard does after a failed mount: the repair of a compressed map, the note on a
    // repaired permission; the failure logged.
    void ReportMountFailure(HRESULT hr, const CString& strImage);

    loginframe::CFrameIcons m_icons;
    CDlgFontScaler m_fontScaler;
    std::unique_ptr<CLoginModel> m_pModel;
    std::unique_ptr<CLoginHandOver> m_pHandOver;
    int m_nCurrentPage = -1;
    CLoginNavigatorPage* m_pCurrentPage = nullptr;
    std::map<int, std::unique_ptr<CLoginNavigatorPage>> m_pages;
    int m_nResult = kCancelled;
    loginframe::CMessageLines m_lines;
    bool m_bShown = false;
    bool m_bFiltered = false;
    PageFactory m_factory;
};
