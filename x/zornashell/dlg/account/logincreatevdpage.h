// The login wizard's virtual-disk password page (page 3): an optional password for the new
// encrypted disk (twice), then the disk is made and mounted. The engine formats on the login
// model's worker while this page keeps answering; meanwhile Back is hidden, Next disabled, the
// engine shows the mounting state and the wizard may not close.
#pragma once

#include "dlg/account/loginwizardpage.h"

class CLoginCreateVDPage : public CLoginWizardPage<CLoginCreateVDPage> {
public:
    enum { IDD = 600 };
    enum : UINT {
        kIdPassword = 1247, kIdRepeat = 1248, kIdBack = 1261, kIdWarning = 1304, kIdPasswordLabel = 1301,
        kIdRepeatLabel = 1302, kIdPicture = 1361, kIdHint = 1305,
    };

    CLoginCreateVDPage() = default;
    ~CLoginCreateVDPage() override = default;

    BEGIN_MSG_MAP(CLoginCreateVDPage)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        COMMAND_ID_HANDLER(IDOK, OnNext)
        COMMAND_ID_HANDLER(wizardpage::kIdNext, OnNext)
        COMMAND_ID_HANDLER(kIdBack, OnBack)
        CHAIN_MSG_MAP(CLoginWizardPage<CLoginCreateVDPage>)
    END_MSG_MAP()

    // Refused (with a message) while the disk is being made.
    BOOL CanClose() override;
    bool IsBusy() const { return m_bBusy; }

    CTextBlock m_title;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnNext(WORD, WORD, HWND, BOOL&);
    LRESULT OnBack(WORD, WORD, HWND, BOOL&);
    // The passwords pass: both empty, or both valid and equal (else a balloon on the edit).
    bool CheckPasswords();
    // Makes and mounts the disk with the password; the page's busy state covers the whole of it.
    void CreateDisk();

    CDlgFontScaler m_fontScaler;
    CEditEx m_password;
    CEditEx m_repeat;
    WTL::Blend::CImageButton m_back;
    WTL::Blend::CImageButton m_next;
    WTL::Blend::CBlendPictureBox m_picture;
    CString m_strPassword;
    CString m_strRepeat;
    bool m_bBusy = false;
};
