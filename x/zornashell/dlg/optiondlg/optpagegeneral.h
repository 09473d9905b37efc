// COptPageGeneral: the option sheet's first page: start with Windows, HTTPS for the web
// interface, the drive entry in the Computer folder, the recent-files balloon and the LAN. It
// reads the settings when its window is made and writes them on OK; user-interface thread only.
//
// The setting helpers beside it are shared by the other option pages.
#pragma once

#include "dlg/optiondlg/optpagecommon.h"

#include <atldlgs.h>
#include <atlwin.h>

#include <windows.h>

// "EnableLanDiscovery" (registry, default 1) and its two writers.
DWORD GetEnableLanDiscovery();
HRESULT SetLanDiscoveryOn();
HRESULT SetLanDiscoveryOff();
// "EnableRecentlyBallon" (registry); GetEnableRecentlyBallon reads it.
HRESULT SetEnableRecentlyBallon(DWORD dwValue);

class COptPageGeneral : public WTL::CPropertyPageImpl<COptPageGeneral>,
                        public WTL::CWinDataExchange<COptPageGeneral>,
                        public COptPageCommon {
public:
    enum { IDD = 268 };
    enum Control {
        kRunWithSys = 1137,
        kShowDrive = 1352,
        kRecentBalloon = 1368,
        kLan = 1216,
        kHttps = 1139,
        kHttpsNote = 1215,
    };

    COptPageGeneral();

    int OnApply();

    BEGIN_MSG_MAP(COptPageGeneral)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        COMMAND_HANDLER(kHttps, BN_CLICKED, OnHttpsClicked)
        CHAIN_MSG_MAP(WTL::CPropertyPageImpl<COptPageGeneral>)
    END_MSG_MAP()

private:
    void Exchange(BOOL bSave);
    void ShowHttpsNote();

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnHttpsClicked(WORD, WORD, HWND, BOOL&);

    int m_nRunWithSys = 1;
    int m_nUseHttps = 0;
    int m_nShowDrive = 1;
    int m_nRecentBalloon = 0;
    int m_nLan = 0;
};
