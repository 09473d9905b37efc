// Page 2 of the share wizard: after a commit, the accounts the item is now shared with, those whose
// share was ended and those for which sharing failed, each group with its icon, title and account
// list; for failures an invitation can cure, "invite now" sends invitation mails and reports their
// results the same way. User-interface thread only.
#pragma once

#include "ctrl/blendctrl.h"
#include "ctrl/dlgfontscaler.h"
#include "ctrl/normalbtn.h"
#include "dlg/share/sharewizard.h"

#include <atlctrls.h>

class CShareFinishPage : public CShareWizardPage<CShareFinishPage> {
public:
    enum { IDD = 508 };
    enum {
        IDC_SHARED_ICON = 1345,
        IDC_ENDED_ICON = 1346,
        IDC_FAILED_ICON = 1347,
        IDC_SHARED_TITLE = 1340,
        IDC_ENDED_TITLE = 1343,
        IDC_FAILED_TITLE = 1341,
        IDC_SHARED_LIST = 1247,
        IDC_ENDED_LIST = 1248,
        IDC_FAILED_LIST = 1283,
        IDC_HINT = 1304,
        IDC_INVITE = 1261,
        IDC_CLOSE = 1243,
    };
    enum Group { GROUP_SHARED = 0, GROUP_ENDED = 1, GROUP_FAILED = 2, GROUP_COUNT = 3 };

    // The counts of the last report.
    struct Counts {
        int nShared = 0;
        int nEnded = 0;
        int nOverSpace = 0;
        int nOther = 0;
    };
    const Counts& GetCounts() const { return m_counts; }
    BOOL IsGroupShown(int nGroup) const { return m_bShown[nGroup]; }

    BEGIN_MSG_MAP(CShareFinishPage)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        COMMAND_ID_HANDLER(IDC_INVITE, OnInvite)
        COMMAND_ID_HANDLER(IDOK, OnCloseButton)
        COMMAND_ID_HANDLER(IDC_CLOSE, OnCloseButton)
        CHAIN_MSG_MAP(CShareWizardPage<CShareFinishPage>)
    END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowWindow(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnInvite(WORD, WORD, HWND, BOOL&);
    LRESULT OnCloseButton(WORD, WORD, HWND, BOOL&);

    // Fills the groups from the model's results (bInvitation: the report after an invitation).
    void Report(BOOL bInvitation);
    void LayOutGroups();
    void PlaceHint(int cx, int cy);

    CDlgFontScaler m_fontScaler;
    WTL::Blend::CBlendPictureBox m_icons[GROUP_COUNT];
    WTL::Blend::CBlendStatic m_titles[GROUP_COUNT];
    WTL::Blend::CBlendStatic m_hint;
    CNormalBtn m_btnInvite;
    CNormalBtn m_btnClose;
    Counts m_counts;
    BOOL m_bShown[GROUP_COUNT] = {};
};
