// CReloginWnd: the window in which the account logs in again when the engine asks for it (its
// state ZNST_NeedRelogin). It shows the account login page, or the QQ login page for a remembered
// QQ account, with the account fixed. A successful login does not go on in this process: the
// window records the account, starts a new instance of the program with the new session (see
// CReloginSession) and tells the engine to exit. Cancelling asks whether the user wants to log out
// and, if so, ends the program.
//
// The main window owns the object; its window exists from Show until a restart, the cancel
// question answered with Yes, or the main window's end. User-interface thread only.
#pragma once

#include "dlg/account/loginframe.h"
#include "dlg/account/loginnavigatorpage.h"
#include "dlg/dlgmsgmap.h"
#include "skingui/zmdialogimpl.h"

#include <atlapp.h>
#include <atlstr.h>
#include <atlwin.h>

#include <windows.h>

#include <memory>

class CLoginModel;
class CReloginSession;
class CThreadManage;
class CZornahelper;

class CReloginWnd : public ATL::CDialogImpl<CReloginWnd>,
                    public CZMDialogImpl<CReloginWnd>,
                    public WTL::CMessageFilter,
                    public ILoginNavigator {
public:
    enum { IDD = 589 };
    static constexpr UINT kExitCommand = 32777;  // the parent's "exit" tray command
    static constexpr UINT kIdsLogoutQuestion = 148;
    static constexpr UINT kIdsProductName = 146;

    // Makes the page of this id (9 or 10) with its window as a child of hParent; null otherwise.
    typedef std::unique_ptr<CLoginNavigatorPage> (*PageFactory)(int nPageId, HWND hParent);
    // The cancel question (tests answer it themselves): IDYES or IDNO.
    typedef int (*Question)(HWND hOwner, LPCWSTR szText, LPCWSTR szCaption);
    // The program file of the new instance (tests put in their own).
    typedef CString (*ProgramPath)();

    // The program's gateway and thread pool.
    CReloginWnd();
    CReloginWnd(CZornahelper& gateway, CThreadManage& pool);
    ~CReloginWnd() override;

    // The two numbers of the engine's re-login state; the second chooses whether the new instance
    // clears the last session's data ("Clear") or not.
    void SetReloginInfo(int nValue1, int nValue2);
    // Prepares the login with the remembered account, makes the window (owned by hParent) when it
    // does not exist and shows it.
    void Show(HWND hParent);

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
    void SetPageFactory(PageFactory pfnFactory) { m_pfnFactory = pfnFactory; }
    void SetQuestion(Question pfnQuestion) { m_pfnQuestion = pfnQuestion; }
    void SetProgramPath(ProgramPath pfnPath) { m_pfnProgramPath = pfnPath; }
    CReloginSession& Session() { return *m_pSession; }
    CLoginNavigatorPage* GetCurrentPage() const { return m_pCurPage; }
    loginframe::CMessageLines& Lines() { return m_lines; }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnMove(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);

    std::unique_ptr<CLoginModel> m_pModel;
    std::unique_ptr<CReloginSession> m_pSession;
    std::unique_ptr<CLoginNavigatorPage> m_pAuthPage;
    std::unique_ptr<CLoginNavigatorPage> m_pQQPage;
    CLoginNavigatorPage* m_pCurPage = nullptr;
    loginframe::CMessageLines m_lines;
    loginframe::CFrameIcons m_icons;
    int m_nReloginInfo = 0;
    int m_bClearLast = 0;
    bool m_bFiltered = false;
    PageFactory m_pfnFactory;
    Question m_pfnQuestion;
    ProgramPath m_pfnProgramPath;
};
