// CAboutDlg: the modeless version window (tray command "version information"): the engine version
// line, the service's description and links to the service's web site, its product page and the
// maker's home page. It joins the main loop's message filters so that Tab and the arrow keys move
// between its links while it is modeless.
//
// CErrorReportDlg: the modeless window with the text of the engine's failed tasks.
#pragma once

#include "ctrl/dlgfontscaler.h"
#include "dlg/dlgmsgmap.h"
#include "skingui/skinctrlx.h"

#include <atlapp.h>
#include <atlstr.h>
#include <atlwin.h>

#include <windows.h>

class CAboutDlg : public ATL::CDialogImpl<CAboutDlg>, public WTL::CMessageFilter {
public:
    enum { IDD = 265 };
    static constexpr int kVersionId = 1135;
    static constexpr int kSiteLinkId = 1133;
    static constexpr int kHistoryLinkId = 1008;
    static constexpr int kMakerLinkId = 1202;

    CAboutDlg();
    ~CAboutDlg() override;

    // The version line: "エンジンバージョン：" and the text.
    void SetVersion(LPCWSTR szVersion);
    // Creates the window (owned by hOwner), hidden until Show.
    HWND Create(HWND hOwner);
    void Show();

    BOOL PreTranslateMessage(MSG* pMsg) override;

    DECLARE_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnOkOrCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnLink(int nId, LPNMHDR, BOOL&);

    CDlgFontScaler m_FontScaler;
    CString m_Ver;
    CSkinHyperLink m_Links[3];
};

class CErrorReportDlg : public ATL::CDialogImpl<CErrorReportDlg> {
public:
    enum { IDD = 412 };
    static constexpr int kTextId = 1260;

    CErrorReportDlg();
    ~CErrorReportDlg() override;

    HWND Create(HWND hOwner);
    // Puts the text into the window, centres it and brings it to the front.
    void ShowError(LPCWSTR szErrInfo);

    DECLARE_MSG_MAP()

private:
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnOk(WORD, WORD, HWND, BOOL&);

    CString m_strError;
};
