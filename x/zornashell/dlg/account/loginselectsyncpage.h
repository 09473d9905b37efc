// The login wizard's page that asks what to synchronise (page 5): the whole online space, or only
// the folders chosen in the selective-sync dialog. Next moves on to the finish page either way; the
// dialog itself keeps what the user chose.
#pragma once

#include "dlg/account/loginwizardpage.h"

#include <functional>

class CLoginModel;

class CLoginSelectSyncPage : public CLoginWizardPage<CLoginSelectSyncPage> {
public:
    enum { IDD = 602 };
    enum : UINT { kIdAll = 1301, kIdChosen = 1302, kIdChoose = 1303, kIdAllPanel = 1316, kIdChosenPanel = 1321 };

    CLoginSelectSyncPage() = default;
    ~CLoginSelectSyncPage() override = default;

    BEGIN_MSG_MAP(CLoginSelectSyncPage)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
        COMMAND_ID_HANDLER(IDOK, OnNext)
        COMMAND_ID_HANDLER(wizardpage::kIdNext, OnNext)
        COMMAND_ID_HANDLER(kIdAll, OnChooseAll)
        COMMAND_ID_HANDLER(kIdChosen, OnChooseChosen)
        COMMAND_ID_HANDLER(kIdChoose, OnChooseFolders)
        CHAIN_MSG_MAP(CLoginWizardPage<CLoginSelectSyncPage>)
    END_MSG_MAP()

    // The selective-sync dialog's modal run over hOwner for the model's account (tests replace it).
    typedef std::function<void(HWND hOwner, CLoginModel& model)> SelectiveRunner;
    void SetSelectiveRunner(SelectiveRunner fn) { m_fnSelective = std::move(fn); }

    CTextBlock m_title;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnCtlColorStatic(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnNext(WORD, WORD, HWND, BOOL&);
    LRESULT OnChooseAll(WORD, WORD, HWND, BOOL&);
    LRESULT OnChooseChosen(WORD, WORD, HWND, BOOL&);
    LRESULT OnChooseFolders(WORD, WORD, HWND, BOOL&);
    void Choose(bool bAll);
    void Layout(int cx, int cy);

    CDlgFontScaler m_fontScaler;
    HWND m_hChoose = nullptr;
    CHilightStatic m_allPanel;
    CHilightStatic m_chosenPanel;
    HWND m_hAll = nullptr;
    HWND m_hChosen = nullptr;
    WTL::Blend::CImageButton m_next;
    SelectiveRunner m_fnSelective;
};
