// The login wizard's virtual-disk location page (page 11): which drive holds the new encrypted
// disk's image and how large it is. The drives come from the login model's survey; the proposed
// size depends on the drive's file system and free space. Next stores both in the model and goes
// on to the password page.
#pragma once

#include "dlg/account/loginwizardpage.h"

struct DriveInfo;

class CLoginVDPathPage : public CLoginWizardPage<CLoginVDPathPage> {
public:
    enum { IDD = 528 };
    enum : UINT {
        kIdDescription = 1319, kIdDriveLabel = 1325, kIdDrives = 1300, kIdSize = 1248, kIdSizeLabel = 1306,
        kIdUnit = 1307, kIdBack = 1261,
    };

    CLoginVDPathPage() = default;
    ~CLoginVDPathPage() override = default;

    BEGIN_MSG_MAP(CLoginVDPathPage)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        COMMAND_HANDLER(kIdDrives, CBN_SELCHANGE, OnDriveChanged)
        COMMAND_ID_HANDLER(IDOK, OnNext)
        COMMAND_ID_HANDLER(wizardpage::kIdNext, OnNext)
        COMMAND_ID_HANDLER(kIdBack, OnBack)
        CHAIN_MSG_MAP(CLoginWizardPage<CLoginVDPathPage>)
    END_MSG_MAP()

    // The size proposed on a drive, and the largest size accepted there (GB).
    static UINT ProposedSize(const DriveInfo& drive);
    static UINT LargestSize(const DriveInfo& drive);

    CTextBlock m_title;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnDriveChanged(WORD, WORD, HWND, BOOL&);
    LRESULT OnNext(WORD, WORD, HWND, BOOL&);
    LRESULT OnBack(WORD, WORD, HWND, BOOL&);
    // The drive record of the selected entry; null without a selection.
    const DriveInfo* SelectedDrive();

    CDlgFontScaler m_fontScaler;
    bool m_bFirstShow = false;
    int m_nSizeGB = 0;
    CValidateEdit m_size;
    HWND m_hDrives = nullptr;
    WTL::Blend::CImageButton m_back;
    WTL::Blend::CImageButton m_next;
};
