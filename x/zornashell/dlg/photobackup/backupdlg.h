// CBackupDlg: the sync assistant. A small modal dialog with two switches, one for keeping the
// Internet Explorer favourites and one for keeping the messenger history in the online space,
// each beside a panel that names the feature. Turning a switch on asks the tool library whether
// the feature can run and starts it, then records the choice in the engine; turning it off asks
// first, records the choice and stops the feature. The switches show the engine's record each
// time the dialog opens (both off while the tool library has not been started).
//
// The main window owns one and opens it over the active window; it hands over its own window
// first (SetMainWnd) so that a successful switch can show a balloon. User-interface thread only.
#pragma once
#include "ctrl/coolbutton.h"
#include "ctrl/dlgfontscaler.h"
#include "ctrl/imagebuttons.h"
#include "ctrl/messagedlg.h"
#include "ctrl/normalbtn.h"
#include "skingui/gdiplusbitmap.h"

#include <atlapp.h>
#include <atlstr.h>
#include <atluser.h>
#include <atlwin.h>

#include <windows.h>

class CZornahelper;

class CBackupDlg : public ATL::CDialogImpl<CBackupDlg>, public WTL::CMessageFilter {
public:
    enum { IDD = 509 };
    static constexpr int kIEPanelId = 1346;
    static constexpr int kMsnPanelId = 1347;
    static constexpr int kIESwitchId = 1250;
    static constexpr int kMsnSwitchId = 1261;

    CBackupDlg();
    ~CBackupDlg() override;

    // The main window: a switch turned on is announced there. A null handle is ignored.
    void SetMainWnd(HWND hMainWnd);
    // Modal over the parent (its own file, so that the main window's tests can record the call).
    INT_PTR DoModal(HWND hParent = ::GetActiveWindow());
    // The engine gateway the dialog asks (the program's own unless a test sets another).
    void SetHelper(CZornahelper* pHelper) { m_pHelper = pHelper; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

    BEGIN_MSG_MAP(CBackupDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_PRINTCLIENT, OnPaint)
        MESSAGE_HANDLER(WM_CLOSE, OnClose)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        COMMAND_HANDLER(kIESwitchId, BN_CLICKED, OnIESwitch)
        COMMAND_HANDLER(kMsnSwitchId, BN_CLICKED, OnMsnSwitch)
        COMMAND_ID_HANDLER(IDOK, OnEnd)
        COMMAND_ID_HANDLER(IDCANCEL, OnEnd)
    END_MSG_MAP()

    HICON m_hBigIcon = nullptr;
    HICON m_hSmallIcon = nullptr;
    CGdiPlusBitmapResource m_Background;
    CCoolButton m_IEPanel;
    CCoolButton m_MsnPanel;
    CImageCheckBox m_IESwitch;
    CImageCheckBox m_MsnSwitch;
    CNormalBtn m_btnClose;
    // Every question and notice of the dialog; its text offsets, once changed, stay changed.
    CMessageDlg m_MessageDlg;
    HWND m_hMainWnd = nullptr;
    CDlgFontScaler m_FontScaler;

private:
    // What differs between the two switches.
    struct Feature {
        int (CZornahelper::*pfnCanRun)();
        int (CZornahelper::*pfnRun)(BOOL);
        HRESULT (CZornahelper::*pfnRecord)(BOOL);
        UINT nTitle;
        UINT nStopQuestion;
        UINT nSuccess;
        void (CBackupDlg::*pfnShowFailure)();
    };
    static const Feature kIEFeature;
    static const Feature kMsnFeature;

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnIESwitch(WORD, WORD, HWND, BOOL&);
    LRESULT OnMsnSwitch(WORD, WORD, HWND, BOOL&);
    LRESULT OnEnd(WORD, WORD wId, HWND, BOOL&);

    // A click on a switch: on turns off, off turns on or shows the feature's notice.
    void Toggle(CImageCheckBox& sw, const Feature& feature);
    void SetUpPanel(CCoolButton& panel, int nId, UINT nImage, UINT nTitle, UINT nDescription);
    void KeepBelowBoxTop(ATL::CWindow panel);
    // Off: asks, then records and stops. On: asks the tool library and starts; FALSE when it
    // cannot (the caller shows its notice).
    void TurnOff(CImageCheckBox& sw, const Feature& feature);
    BOOL TurnOn(CImageCheckBox& sw, const Feature& feature);
    void ShowIEFailure();
    void ShowMsnFailure();
    INT_PTR RunMessage();
    void CloseMessage();
    void Paint(HDC hDC);

    CZornahelper* m_pHelper;
};
