// COptPageAccount: the option sheet's account page: the account name with its picture, and three
// actions that others carry out: switching the account (the main window logs out after its own
// question), clearing the cache (the engine opens its dialog) and changing the password (the main
// window's tray command). It stores nothing. User-interface thread only.
#pragma once

#include "dlg/optiondlg/optpagecommon.h"
#include "skingui/gdiplusbitmap.h"
#include "skingui/skinctrlx.h"
#include "zornahelper/zornahelper.h"

#include <atldlgs.h>
#include <atlwin.h>

#include <windows.h>

struct IMainWindow;

class COptPageAccount : public WTL::CPropertyPageImpl<COptPageAccount>,
                        public WTL::CWinDataExchange<COptPageAccount>,
                        public COptPageCommon {
public:
    enum { IDD = 515 };
    enum Control { kName = 1141, kSwitch = 1261, kClearCache = 1202, kChangePassword = 1157 };
    static constexpr UINT kPictureId = 609;

    COptPageAccount();
    explicit COptPageAccount(CZornahelper& gateway);

    // The main window that carries out the log-out and the password change.
    void SetOwner(IMainWindow* pOwner, HWND hWndOwner);

    int OnSetActive();

    BEGIN_MSG_MAP(COptPageAccount)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        COMMAND_ID_HANDLER(kSwitch, OnSwitch)
        NOTIFY_HANDLER(kClearCache, NM_CLICK, OnClearCache)
        NOTIFY_HANDLER(kChangePassword, NM_CLICK, OnChangePassword)
        CHAIN_MSG_MAP(WTL::CPropertyPageImpl<COptPageAccount>)
    END_MSG_MAP()

private:
    void Refresh();

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSwitch(WORD, WORD, HWND, BOOL&);
    LRESULT OnClearCache(int, LPNMHDR, BOOL&);
    LRESULT OnChangePassword(int, LPNMHDR, BOOL&);

    CZornahelper& m_gateway;
    IMainWindow* m_pOwner = nullptr;
    HWND m_hWndOwner = NULL;
    CGdiPlusBitmapResource m_picture;
    CSkinHyperLink m_linkClearCache;
    CSkinHyperLink m_linkChangePassword;
};
