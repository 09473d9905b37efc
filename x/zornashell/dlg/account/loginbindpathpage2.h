// The login wizard's sync-folder page (page 2): keep the proposed sync folder, choose another one
// with the folder dialog, or go on to create an encryptable virtual drive instead. Next records the
// choice as a folder binding in the login model and moves on to choosing what to synchronise.
#pragma once

#include "dlg/account/loginwizardpage.h"

#include <functional>

class CLoginBindPathPage2 : public CLoginWizardPage<CLoginBindPathPage2> {
public:
    enum { IDD = 526 };
    enum : UINT {
        kIdDefault = 1295, kIdDefaultText = 1319, kIdCustom = 1308, kIdCustomText = 1325, kIdPath = 1247,
        kIdChoose = 1261, kIdVirtualDisk = 1250, kIdDefaultPanel = 1316, kIdCustomPanel = 1321,
    };

    CLoginBindPathPage2() = default;
    ~CLoginBindPathPage2() override = default;

    BEGIN_MSG_MAP(CLoginBindPathPage2)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
        COMMAND_ID_HANDLER(IDOK, OnNext)
        COMMAND_ID_HANDLER(wizardpage::kIdNext, OnNext)
        COMMAND_ID_HANDLER(kIdDefault, OnChooseDefault)
        COMMAND_ID_HANDLER(kIdCustom, OnChooseCustom)
        COMMAND_ID_HANDLER(kIdChoose, OnChooseFolder)
        COMMAND_ID_HANDLER(kIdVirtualDisk, OnVirtualDisk)
        CHAIN_MSG_MAP(CLoginWizardPage<CLoginBindPathPage2>)
    END_MSG_MAP()

    // The folder dialog (tests replace it): true with the chosen folder, false when cancelled.
    typedef std::function<bool(HWND hOwner, CString* pstrFolder)> FolderBrowser;
    void SetFolderBrowser(FolderBrowser fn) { m_fnBrowse = std::move(fn); }
    // The folder dialog's checks of a chosen folder: 0 when it may be the sync folder, else the
    // string id of the refusal (a drive root, a network share, no write access); a folder with
    // files in it is asked about separately.
    static UINT RefusalOf(LPCWSTR szFolder);

    CTextBlock m_title;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnCtlColorStatic(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnNext(WORD, WORD, HWND, BOOL&);
    LRESULT OnChooseDefault(WORD, WORD, HWND, BOOL&);
    LRESULT OnChooseCustom(WORD, WORD, HWND, BOOL&);
    LRESULT OnChooseFolder(WORD, WORD, HWND, BOOL&);
    LRESULT OnVirtualDisk(WORD, WORD, HWND, BOOL&);
    void Choose(bool bDefault);
    void Layout(int cx, int cy);

    bool m_bFirstShow = false;
    CDlgFontScaler m_fontScaler;
    CHilightStatic m_defaultPanel;
    CHilightStatic m_customPanel;
    // The choices' controls, children of the panels once set up.
    HWND m_hDefault = nullptr;
    HWND m_hCustom = nullptr;
    HWND m_hDefaultText = nullptr;
    HWND m_hCustomText = nullptr;
    HWND m_hChoose = nullptr;
    WTL::Blend::CImageButton m_next;
    CEditEx m_path;
    CCmdButton m_virtualDisk;
    FolderBrowser m_fnBrowse;
};
