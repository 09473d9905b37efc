// The login wizard's page that opens an existing encrypted disk (page 4): the disk's password, then
// the disk is mounted and the login goes on (or ends, when the account is already logged in).
#pragma once

#include "dlg/account/loginwizardpage.h"

class CLoginOpenVDPage : public CLoginWizardPage<CLoginOpenVDPage> {
public:
    enum { IDD = 605 };
    enum : UINT { kIdPassword = 1298, kIdBack = 1299, kIdPrompt = 1295, kIdLabel = 1296, kIdPicture = 1361, kIdForgot = 1250 };

    CLoginOpenVDPage() = default;
    ~CLoginOpenVDPage() override = default;

    BEGIN_MSG_MAP(CLoginOpenVDPage)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        COMMAND_ID_HANDLER(IDOK, OnNext)
        COMMAND_ID_HANDLER(wizardpage::kIdNext, OnNext)
        COMMAND_ID_HANDLER(kIdBack, OnBack)
        CHAIN_MSG_MAP(CLoginWizardPage<CLoginOpenVDPage>)
    END_MSG_MAP()

    CTextBlock m_title;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowWindow(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnNext(WORD, WORD, HWND, BOOL&);
    LRESULT OnBack(WORD, WORD, HWND, BOOL&);

    CDlgFontScaler m_fontScaler;
    WTL::Blend::CBlendPictureBox m_picture;
    CEditEx m_password;
    CCmdButton m_forgot;
    CString m_strPassword;
    WTL::Blend::CImageButton m_back;
    WTL::Blend::CImageButton m_next;
};
