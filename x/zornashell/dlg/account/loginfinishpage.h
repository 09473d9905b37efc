// The login wizard's last page (page 12): the welcome title and one button that opens the new sync
// folder in Explorer and ends the wizard with success.
#pragma once

#include "dlg/account/loginwizardpage.h"

class CLoginFinishPage : public CLoginWizardPage<CLoginFinishPage> {
public:
    enum { IDD = 527 };
    enum : UINT { kIdFinish = 1241 };

    CLoginFinishPage() = default;
    ~CLoginFinishPage() override = default;

    BEGIN_MSG_MAP(CLoginFinishPage)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        COMMAND_ID_HANDLER(IDOK, OnFinish)
        COMMAND_ID_HANDLER(kIdFinish, OnFinish)
        CHAIN_MSG_MAP(CLoginWizardPage<CLoginFinishPage>)
    END_MSG_MAP()

    CTextBlock m_title;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnFinish(WORD, WORD, HWND, BOOL&);

    CDlgFontScaler m_fontScaler;
    WTL::Blend::CImageButton m_finish;
};
