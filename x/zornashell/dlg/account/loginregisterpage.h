// The registration page of the login wizard (page 7): a native form for an e-mail address and a
// password typed twice over a hidden browser. A registration that the service accepts moves the
// wizard to the account login page, where the user logs in with the new account; the request runs
// on the model's worker while the page keeps its window alive.
#pragma once

#include "ctrl/blendctrl.h"
#include "dlg/account/loginwebpage.h"

#include <atlctrlx.h>

class CLoginRegisterPage : public CLoginWebPageT<CLoginRegisterPage, 591> {
public:
    typedef CLoginWebPageT<CLoginRegisterPage, 591> baseClass;
    static constexpr UINT kIdPassword = 1248;
    static constexpr UINT kIdPasswordConfirm = 1249;
    static constexpr UINT kIdAgree = 1305;
    static constexpr UINT kIdRegister = 1261;
    static constexpr UINT kIdTerms = 1307;
    static constexpr UINT kIdHaveAccount = 1366;
    static constexpr UINT kIdLoginNow = 1327;
    static constexpr UINT kIdPartnerLogin = 1367;

    CLoginRegisterPage() = default;
    ~CLoginRegisterPage() override = default;

    BEGIN_MSG_MAP(CLoginRegisterPage)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        COMMAND_ID_HANDLER(IDOK, OnRegister)
        COMMAND_ID_HANDLER(kIdRegister, OnRegister)
        COMMAND_ID_HANDLER(loginpage::kIdBack, OnBack)
        COMMAND_ID_HANDLER(kIdAgree, OnAgreeClicked)
        COMMAND_ID_HANDLER(kIdLoginNow, OnBack)
        MESSAGE_HANDLER(loginpage::WM_LOGIN_ERRORLINK, OnErrorLink)
        MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        CHAIN_MSG_MAP(baseClass)
    END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnRegister(WORD, WORD, HWND, BOOL&);
    LRESULT OnBack(WORD, WORD, HWND, BOOL&);
    LRESULT OnAgreeClicked(WORD, WORD, HWND, BOOL&);
    LRESULT OnErrorLink(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL&);

    CCmdButton m_agree;
    WTL::CHyperLink m_terms;
    WTL::CHyperLink m_loginNow;
    WTL::Blend::CImageButton m_register;
    WTL::Blend::CImageButton m_back;
    CEditEx m_passwordConfirm;  // m_account holds the e-mail address
    CString m_strEmail;
    CString m_strPassword;
    CString m_strPasswordConfirm;
};
