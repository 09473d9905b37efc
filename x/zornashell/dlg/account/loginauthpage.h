// The account login page of the login wizard (page 9): a native form for an e-mail address and a
// password over a hidden browser. A new login starts with an empty, editable account box and
// offers the registration page; the remembered account of the sync folder (or the account the
// engine asked to log in again) is shown fixed, and the page offers the sync folder and the way
// back to the remembered bindings instead. The password goes to the engine exactly as typed.
#pragma once

#include "ctrl/blendctrl.h"
#include "dlg/account/loginwebpage.h"

class CLoginAuthPage : public CLoginWebPageT<CLoginAuthPage, 571> {
public:
    typedef CLoginWebPageT<CLoginAuthPage, 571> baseClass;
    static constexpr UINT kIdLogin = 1250;
    static constexpr UINT kIdRegister = 1261;
    static constexpr UINT kIdRetrievePassword = 1251;

    CLoginAuthPage() = default;
    ~CLoginAuthPage() override = default;

    BEGIN_MSG_MAP(CLoginAuthPage)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        COMMAND_ID_HANDLER(IDOK, OnLogin)
        COMMAND_ID_HANDLER(kIdLogin, OnLogin)
        COMMAND_ID_HANDLER(loginpage::kIdBack, OnBack)
        COMMAND_ID_HANDLER(loginpage::kIdProxy, OnProxySetting)
        COMMAND_ID_HANDLER(loginpage::kIdOpenSyncFolder, OnOpenSyncFolder)
        COMMAND_ID_HANDLER(kIdRegister, OnRegisterAccount)
        COMMAND_ID_HANDLER(kIdRetrievePassword, OnRetrievePassword)
        MESSAGE_HANDLER(loginpage::WM_LOGIN_ERRORLINK, OnErrorLink)
        MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        CHAIN_MSG_MAP(baseClass)
    END_MSG_MAP()

    // The registration page of the service for the distribution channel ("jpchannel").
    static CString RegisterPageUrl(LPCWSTR szChannel);
    // The unlock ("1") and help ("2") addresses of a message link for the account and the failure's
    // server result name; empty for any other link.
    static CString ErrorLinkUrl(LPCWSTR szLink, LPCWSTR szUserName, LPCWSTR szErrorCode);

    // What the last failure left for the links (tests read it).
    const CString& GetErrorCode() const { return m_strErrorCode; }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnLogin(WORD, WORD, HWND, BOOL&);
    LRESULT OnBack(WORD, WORD, HWND, BOOL&);
    LRESULT OnRegisterAccount(WORD, WORD, HWND, BOOL&);
    LRESULT OnRetrievePassword(WORD, WORD, HWND, BOOL&);
    LRESULT OnErrorLink(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL&);
    void Layout(int cx, int cy);

    WTL::Blend::CImageButton m_login;
    WTL::Blend::CImageButton m_back;
    CCmdButton m_proxy;
    CCmdButton m_register;
    CCmdButton m_retrievePassword;
    CCmdButton m_openSyncFolder;
    CString m_strUserName;
    CString m_strPassword;
    CString m_strErrorCode;
    bool m_bKnownAccount = false;
};
