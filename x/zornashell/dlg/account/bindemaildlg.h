// CBindEmailDlg: binds a verified e-mail address to the account, which sharing needs. The user
// enters (or changes) the address, the service sends a verification mail, the user's webmail page
// opens, and the service finally confirms that the address is verified. The main window runs it
// modally; it ends with IDOK only once the service confirmed the address, else with IDCANCEL.
//
// Steps (m_nMode) and what OK does in each:
//   0 a new address is entered      -> ask the service to bind it ("/register/change_email/")
//   1 the bound address is shown     -> ask for a verification mail ("/register/send-email/")
//   2 the service took the address   -> ask for an activation mail ("/register/sendactiveemail/")
//   3 a mail went out                -> ask the web API whether the address is verified
//   4 the address is verified        -> end with IDOK
//
// Threads: the three form requests run one at a time on a worker of the dialog's own, which
// touches no window: it keeps the reply and posts WM_REQUEST_DONE; the dialog joins it there and
// only then reads the reply. Closing the dialog sets the stop event (the engine's abort callback
// then ends the request in flight) and joins the worker before the window goes. The verification
// request of step 3 runs on the dialog's thread within its 10-second time-out.
//
// Every value put into a form is percent-encoded (UTF-8), and the requests, which carry the
// account's token or address, go over https. A verification reply without a token changes
// nothing: the engine's and the stored token are never replaced by an empty one.
#pragma once

#include "ctrl/dlgfontscaler.h"
#include "dlg/cleanup/workerthread.h"
#include "dlg/dlgmsgmap.h"

#include <atlapp.h>
#include <atlctrlx.h>
#include <atlstr.h>
#include <atlwin.h>

#include <windows.h>

class CZornahelper;

class CBindEmailDlg : public ATL::CDialogImpl<CBindEmailDlg>, public WTL::CMessageFilter {
public:
    enum { IDD = 402 };
    static constexpr int kEmailId = 1248;
    static constexpr int kLabelId = 1249;
    static constexpr int kHeadingId = 1252;
    static constexpr int kChangeId = 1250;
    static constexpr int kStatusId = 1006;
    static constexpr int kTimeoutSec = 10;
    static constexpr UINT WM_REQUEST_DONE = WM_APP + 11;

    enum Mode { kModeNewAddress = 0, kModeBound = 1, kModeAccepted = 2, kModeMailSent = 3, kModeVerified = 4 };

    CBindEmailDlg();
    // Tests: the gateway the requests go through.
    explicit CBindEmailDlg(CZornahelper& gateway);
    ~CBindEmailDlg() override;

    INT_PTR DoModal(HWND hOwner);

    // What opens the webmail page (tests put in their own; null: the shell's "open").
    typedef void (*UrlOpener)(LPCWSTR szUrl);
    void SetUrlOpener(UrlOpener pfnOpen) { m_pfnOpenUrl = pfnOpen; }

    int GetMode() const { return m_nMode; }
    const CString& GetStatusText() const { return m_strStatus; }
    // TRUE from a form request's start until its reply was handled.
    BOOL IsRequesting() const { return m_bRequesting; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

    DECLARE_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCtlColor(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnCtlColorEdit(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnRequestDone(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnOK(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnChangeAddress(WORD, WORD, HWND, BOOL&);
    LRESULT OnEmailChange(WORD, WORD, HWND, BOOL&);
    LRESULT OnLinkClick(int, LPNMHDR, BOOL&);

    // Starts a form request on the worker; dropped while one is under way.
    void StartRequest(LPCWSTR szPath, const CString& strParams);
    // The "email=...&userid=..." request of a mail.
    void StartMailRequest(LPCWSTR szPath);
    void HandleReply(const CString& strPath, const CString& strReply);
    // Step 3: asks the web API whether the address is verified.
    void CheckVerified();
    // An empty text clears the line; bLink: the text holds one <a>...</a> link.
    void SetStatusText(const CString& strText, BOOL bLink, int nIndent = 0);
    void SetStatusText(UINT nId, BOOL bLink) { SetStatusText(LoadText(nId), bLink); }
    void OpenMailBox(const CString& strAddress);
    void ShowBoundAddress();
    CString EditText() const;
    void EnableOK(BOOL bEnable);
    static CString LoadText(UINT nId);

    static void SendDataThread(void* pDialog);
    static HRESULT CALLBACK CancelCallback(LPVOID pContext, double, double, LONGLONG, LONGLONG, LONGLONG);

    CZornahelper& m_gateway;
    int m_nMode = kModeNewAddress;
    CWorkerThread m_sendData;
    BOOL m_bRequesting = FALSE;
    // The request in progress, written before the worker starts and read by it alone until it
    // posted WM_REQUEST_DONE; the reply the other way round.
    CString m_strPath;
    CString m_strBody;
    int m_nTimeoutSec = kTimeoutSec;
    CString m_strReply;
    CString m_strStatus;
    BOOL m_bStatusLink = FALSE;
    WTL::CHyperLink m_StatusLink;
    HBRUSH m_hWhiteBrush = nullptr;
    HFONT m_hHeadingFont = nullptr;
    HICON m_hIconBig = nullptr;
    HICON m_hIconSmall = nullptr;
    UrlOpener m_pfnOpenUrl = nullptr;
    CDlgFontScaler m_fontScaler;  // the template laid out at 96 dots per inch
};
