// The QQ login page of the login wizard (page 10). Its browser shows the program's own QQ entry
// page (HTML resource 622), whose link starts the QQ login through window.external ("QQLogin");
// the service's pages that follow call "GetQQNickName" and "SaveQQLoginRes". Every address the
// browser arrives at goes to the model's redirect check first, so that only the return of the
// login begun here can go on. When the account is known to be linked to a QQ account, a native
// form below the browser logs in with that account's password instead.
#pragma once

#include "ctrl/blendctrl.h"
#include "dlg/account/loginwebpage.h"

class CLoginQQLoginPage : public CLoginWebPageT<CLoginQQLoginPage, 595> {
public:
    typedef CLoginWebPageT<CLoginQQLoginPage, 595> baseClass;
    static constexpr UINT kIdLogin = 3;
    static constexpr UINT kIdPrompt = 1317;
    static constexpr UINT kIdLinkedLine = 1318;  // the line before the linked account
    static constexpr UINT kEntryPage = 622;

    CLoginQQLoginPage() = default;
    ~CLoginQQLoginPage() override = default;

    BEGIN_MSG_MAP(CLoginQQLoginPage)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        COMMAND_ID_HANDLER(IDOK, OnLogin)
        COMMAND_ID_HANDLER(kIdLogin, OnLogin)
        COMMAND_ID_HANDLER(loginpage::kIdBack, OnBack)
        COMMAND_ID_HANDLER(loginpage::kIdProxy, OnProxySetting)
        COMMAND_ID_HANDLER(loginpage::kIdOpenSyncFolder, OnOpenSyncFolder)
        MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        CHAIN_MSG_MAP(baseClass)
    END_MSG_MAP()

    // While a login runs: the logging-in message, and FALSE.
    BOOL CanClose() override;

    // window.external: QQLogin (the entry page's link), GetQQNickName and SaveQQLoginRes (the
    // service's page that QQ returns to).
    static const DISPSIMPLE_ENTRY<CLoginQQLoginPage>* GetDispatchMap(int* pnCount);
    HRESULT QQLogin(UINT cArgs, VARIANTARG* pArgs, VARIANT* pResult);
    HRESULT GetQQNickName(UINT cArgs, VARIANTARG* pArgs, VARIANT* pResult);
    // Whatever the argument count, to the model; a recorded account moves the wizard on, any
    // refusal asks the user to log in with QQ again.
    HRESULT SaveQQLoginRes(UINT cArgs, VARIANTARG* pArgs, VARIANT* pResult);
    // Every page and frame the browser arrives at: the model checks for the login's return.
    void OnNavigateComplete(IDispatch* pDisp, LPCWSTR szUrl) override;

    // The address of the entry page among the program's resources.
    static CString EntryPageUrl();
    // The prompt for a display name (empty: the plain request to log in with QQ).
    static CString PromptFor(const CString& strDisplayName);
    bool IsLinkedAccountShown() const { return m_bShowLinkedAccount; }
    // The message box of CanClose (tests replace it).
    void SetMessageBox(int(WINAPI* pfn)(HWND, LPCWSTR, LPCWSTR, UINT)) { m_pfnMessageBox = pfn; }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnLogin(WORD, WORD, HWND, BOOL&);
    LRESULT OnBack(WORD, WORD, HWND, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL&);
    void Layout(int cx, int cy);

    CCmdButton m_proxy;
    CCmdButton m_openSyncFolder;
    WTL::Blend::CImageButton m_login;
    WTL::Blend::CImageButton m_back;
    CString m_strUserName;
    CString m_strPassword;
    bool m_bShowLinkedAccount = true;
    int(WINAPI* m_pfnMessageBox)(HWND, LPCWSTR, LPCWSTR, UINT) = ::MessageBoxW;
};
