// COptPageProxy: the option sheet's network page: the proxy the engine uses. The engine reads the
// five values from the registry itself; the page writes them on OK and before each connection test,
// which the engine runs on the stored values. User-interface thread, except the test worker, which
// only asks the engine and posts its answer to the page.
#pragma once

#include "dlg/optiondlg/optpagecommon.h"
#include "zornahelper/zornahelper.h"

#include <atlctrls.h>
#include <atldlgs.h>
#include <atlstr.h>
#include <atlwin.h>

#include <windows.h>

// The stored proxy: a missing text reads as empty, a missing type as -1. Always S_OK.
HRESULT GetProxySettings(CString& strAddress, CString& strPort, CString& strUser, CString& strPassword, int& nType);
// Writes the four texts and then the type; the first failure stops and is returned (logged).
// The password is stored as typed: the engine reads it in that form.
HRESULT SetProxySettings(LPCWSTR szAddress, LPCWSTR szPort, LPCWSTR szUser, LPCWSTR szPassword, int nType);

class COptPageProxy : public WTL::CPropertyPageImpl<COptPageProxy>,
                      public WTL::CWinDataExchange<COptPageProxy>,
                      public COptPageCommon {
public:
    enum { IDD = 270 };
    enum Control { kType = 1148, kTest = 1150, kAddress = 1149, kPort = 1121, kUser = 1122, kPassword = 1123 };
    enum ProxyType { kNoProxy = 0, kBrowser = 1, kHttp = 2, kSocks4 = 3, kSocks5 = 4 };
    // The test worker's answer: wParam the engine's last result (0: connected).
    static constexpr UINT WM_PROXY_TESTED = WM_USER + 151;
    // How often the engine is asked before the test counts as failed.
    static constexpr int kTestTries = 3;

    COptPageProxy();
    explicit COptPageProxy(CZornahelper& gateway);
    ~COptPageProxy();

    int OnApply();

    // The worker of the last test, for callers that must know it has ended (tests).
    HANDLE TestThread() const { return m_hThreadCheckProxy; }

    BEGIN_MSG_MAP(COptPageProxy)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_PROXY_TESTED, OnProxyTested)
        COMMAND_HANDLER(kType, CBN_SELCHANGE, OnTypeChanged)
        COMMAND_HANDLER(kAddress, EN_CHANGE, OnAddressChanged)
        COMMAND_HANDLER(kPort, EN_CHANGE, OnPortChanged)
        COMMAND_ID_HANDLER(kTest, OnTest)
        CHAIN_MSG_MAP(WTL::CPropertyPageImpl<COptPageProxy>)
    END_MSG_MAP()

private:
    BOOL Exchange(BOOL bSave);
    void RefreshType();
    void UpdateEnableStates();
    void EnableControls(BOOL bEnable);
    // FALSE (after its message, with the focus on the control) when a value is not acceptable.
    BOOL Validate();
    void Save();
    static DWORD WINAPI TestThreadProc(LPVOID pParam);

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnProxyTested(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnTypeChanged(WORD, WORD, HWND, BOOL&);
    LRESULT OnAddressChanged(WORD, WORD, HWND, BOOL&);
    LRESULT OnPortChanged(WORD, WORD, HWND, BOOL&);
    LRESULT OnTest(WORD, WORD, HWND, BOOL&);

    CZornahelper& m_gateway;
    WTL::CComboBox m_cbType;
    CString m_strAddress;
    CString m_strPort;
    CString m_strUser;
    CString m_strPassword;
    int m_nType = kBrowser;
    HANDLE m_hThreadCheckProxy = NULL;  // owned; nobody waits for it
};

// A port is valid when it is a decimal number from 1 to 65535.
BOOL IsValidProxyPort(LPCWSTR szPort);
