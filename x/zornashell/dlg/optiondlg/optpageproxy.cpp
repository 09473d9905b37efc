/*
 * Keeps the five proxy values in step between the registry, the members and the controls. Exchange
 * carries the four texts; the type travels apart, as the combo box's selection index. Validate and
 * UpdateEnableStates judge the members, not the controls, so a handler has to run Exchange(TRUE)
 * before them. OnTest saves the values, disables the controls and starts a worker, whose posted
 * answer reaches OnProxyTested, which enables the controls again.
 */
#include "dlg/optiondlg/optpageproxy.h"

#include "errorcheck/errorcheck.h"
#include "zorna/zorna_hlp.h"

#include <cwchar>

namespace {

constexpr UINT IDS_BAD_PORT = 137;
constexpr UINT IDS_NO_ADDRESS = 171;
constexpr UINT IDS_USER_TOO_LONG = 172;
constexpr UINT IDS_PASSWORD_TOO_LONG = 173;
constexpr UINT IDS_CONNECTED = 223;
constexpr UINT IDS_NOT_CONNECTED = 224;
constexpr UINT IDS_FIRST_TYPE = 225;  // 225 to 229, one per type
constexpr int kTypeCount = 5;
// User names and passwords stop one character short of this.
constexpr int kMaxCredentialLength = 256;

const wchar_t kAddressValue[] = L"ProxyServerIP";
const wchar_t kPortValue[] = L"ProxyServerPort";
const wchar_t kUserValue[] = L"ProxyServerUserName";
const wchar_t kPasswordValue[] = L"ProxyServerPassword";
const wchar_t kTypeValue[] = L"ProxyServerType";

// The port a type starts with when the user switches to it.
LPCWSTR DefaultPortOf(int nType)
{
    switch (nType) {
    case COptPageProxy::kHttp:
        return L"80";
    case COptPageProxy::kSocks4:
    case COptPageProxy::kSocks5:
        return L"1080";
    // kNoProxy and kBrowser take no server, so switching to them empties the port.
    default:
        return L"";
    }
}

bool TakesServer(int nType)
{
    return nType == COptPageProxy::kHttp || nType == COptPageProxy::kSocks4 || nType == COptPageProxy::kSocks5;
}

// Belongs to the worker once its thread exists. The worker uses these two values and no member of
// the page, but the gateway must outlive it.
struct TestRequest {
    CZornahelper* pGateway;
    HWND hPage;
};

}  // namespace

HRESULT GetProxySettings(CString& strAddress, CString& strPort, CString& strUser, CString& strPassword, int& nType)
{
    strAddress = GetRegString(kAddressValue, L"", FALSE);
    strPort = GetRegString(kPortValue, L"", FALSE);
    strUser = GetRegString(kUserValue, L"", FALSE);
    strPassword = GetRegString(kPasswordValue, L"", FALSE);
    // The default passes through DWORD as 0xFFFFFFFF and comes back as -1, which keeps a missing
    // type apart from a stored kNoProxy (0).
    nType = static_cast<int>(GetRegDword(kTypeValue, static_cast<DWORD>(-1), FALSE));
    return S_OK;
}

// There is no rollback: if writing the port fails, the new address stays stored beside the old
// port, user, password and type.
HRESULT SetProxySettings(LPCWSTR szAddress, LPCWSTR szPort, LPCWSTR szUser, LPCWSTR szPassword, int nType)
{
    HRESULT hr = S_OK;
    hr = SetRegString(kAddressValue, szAddress);
    ERROR_CHECK_COM(hr);
    hr = SetRegString(kPortValue, szPort);
    ERROR_CHECK_COM(hr);
    hr = SetRegString(kUserValue, szUser);
    ERROR_CHECK_COM(hr);
    hr = SetRegString(kPasswordValue, szPassword);
    ERROR_CHECK_COM(hr);
    hr = SetRegDword(kTypeValue, static_cast<DWORD>(nType));
    ERROR_CHECK_COM(hr);
Exit0:
    return hr;
}

BOOL IsValidProxyPort(LPCWSTR szPort)
{
    if (szPort == nullptr || *szPort == L'\0')
        return FALSE;
    // Text that does not start with a number gives 0, and a number too large for long gives
    // LONG_MAX; the range check refuses both, just as it refuses 65536.
    const long nPort = std::wcstol(szPort, nullptr, 10);
    return nPort >= 1 && nPort <= 65535;
}

COptPageProxy::COptPageProxy() : COptPageProxy(CZornahelper::Instance()) {}

COptPageProxy::COptPageProxy(CZornahelper& gateway) : CPropertyPageImpl(L"ネットワーク"), m_gateway(gateway) {}

COptPageProxy::~COptPageProxy()
{
    // Closing the handle neither ends the worker nor waits for it.
    if (m_hThreadCheckProxy != NULL)
        ::CloseHandle(m_hThreadCheckProxy);
}

BOOL COptPageProxy::Exchange(BOOL bSave)
{
    return DDX_Text(kAddress, m_strAddress, bSave) && DDX_Text(kUser, m_strUser, bSave) &&
           DDX_Text(kPassword, m_strPassword, bSave) && DDX_Text(kPort, m_strPort, bSave);
}

LRESULT COptPageProxy::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_fontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    GetProxySettings(m_strAddress, m_strPort, m_strUser, m_strPassword, m_nType);
    if (m_strPort.IsEmpty())
        m_strPort = L"80";
    // Nothing stored (-1) becomes kBrowser; another value outside 0 to 4, such as 7, becomes
    // kNoProxy. SetCurSel below therefore gets an index that is in the list.
    if (m_nType == -1)
        m_nType = kBrowser;
    else if (m_nType < 0 || m_nType >= kTypeCount)
        m_nType = kNoProxy;
    m_cbType.Attach(GetDlgItem(kType));
    m_cbType.ResetContent();
    // The list index doubles as the ProxyType value: text 225 stands at 0 (kNoProxy) and text 229
    // at 4 (kSocks5). The texts must stay in the order of the enum.
    for (int i = 0; i < kTypeCount; ++i)
        m_cbType.AddString(LoadText(IDS_FIRST_TYPE + i));
    m_cbType.SetCurSel(m_nType);
    Exchange(FALSE);
    UpdateEnableStates();
    RefreshType();
    return TRUE;
}

LRESULT COptPageProxy::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    m_cbType.Detach();
    m_fontScaler.Detach();
    bHandled = FALSE;
    return 0;
}

void COptPageProxy::RefreshType()
{
    CString strAddress, strPort, strUser, strPassword;
    int nStoredType = -1;
    GetProxySettings(strAddress, strPort, strUser, strPassword, nStoredType);
    // Going back to the stored type brings back its stored values. With HTTP and port 8080 stored,
    // choosing SOCKS5 shows 1080 and keeps the other three texts; choosing HTTP again shows 8080
    // and replaces all four texts with the stored ones.
    if (nStoredType == m_nType) {
        m_strAddress = strAddress;
        m_strPassword = strPassword;
        m_strUser = strUser;
        m_strPort = strPort;
    } else {
        m_strPort = DefaultPortOf(m_nType);
    }
    Exchange(FALSE);
}

void COptPageProxy::UpdateEnableStates()
{
    const BOOL bServer = TakesServer(m_nType);
    for (int nId : {kAddress, kPort, kUser, kPassword})
        GetDlgItem(nId).EnableWindow(bServer);
    GetDlgItem(kTest).EnableWindow(bServer && !m_strAddress.IsEmpty() && IsValidProxyPort(m_strPort));
}

void COptPageProxy::EnableControls(BOOL bEnable)
{
    for (int nId : {kType, kAddress, kPort, kUser, kPassword, kTest})
        GetDlgItem(nId).EnableWindow(bEnable);
}

LRESULT COptPageProxy::OnTypeChanged(WORD, WORD, HWND, BOOL&)
{
    m_nType = m_cbType.GetCurSel();
    // Takes the typed texts into the members first; otherwise the Exchange(FALSE) in RefreshType
    // would put older texts back over them.
    Exchange(TRUE);
    RefreshType();
    UpdateEnableStates();
    return 0;
}

LRESULT COptPageProxy::OnAddressChanged(WORD, WORD, HWND, BOOL&)
{
    CString strAddress;
    DDX_Text(kAddress, strAddress, TRUE);
    GetDlgItem(kTest).EnableWindow(!strAddress.IsEmpty());
    return 0;
}

LRESULT COptPageProxy::OnPortChanged(WORD, WORD, HWND, BOOL&)
{
    CString strPort;
    DDX_Text(kPort, strPort, TRUE);
    GetDlgItem(kTest).EnableWindow(IsValidProxyPort(strPort));
    return 0;
}

BOOL COptPageProxy::Validate()
{
    struct Rule {
        bool bFails;
        UINT nText;
        int nFocus;
    } const rules[] = {
        {!IsValidProxyPort(m_strPort), IDS_BAD_PORT, kPort},
        {m_strAddress.IsEmpty(), IDS_NO_ADDRESS, kAddress},
        {m_strUser.GetLength() >= kMaxCredentialLength, IDS_USER_TOO_LONG, kUser},
        {m_strPassword.GetLength() >= kMaxCredentialLength, IDS_PASSWORD_TOO_LONG, kPassword},
    };
    // The first failing rule decides, so a bad port is reported before a missing address. A user
    // name of 255 characters passes, one of 256 fails.
    for (const Rule& rule : rules) {
        if (rule.bFails) {
            Message(m_hWnd, LoadText(rule.nText), MB_OK | kWarning);
            GetDlgItem(rule.nFocus).SetFocus();
            return FALSE;
        }
    }
    return TRUE;
}

void COptPageProxy::Save()
{
    Exchange(TRUE);
    m_nType = m_cbType.GetCurSel();
    SetProxySettings(m_strAddress, m_strPort, m_strUser, m_strPassword, m_nType);
}

LRESULT COptPageProxy::OnTest(WORD, WORD, HWND, BOOL&)
{
    if (!Exchange(TRUE) || !Validate())
        return 0;
    // The test runs on the stored values, so the ones on screen have to be stored first. They stay
    // stored even if the sheet is cancelled afterwards.
    Save();
    // The controls stay disabled until the answer arrives, so no second test can start here.
    EnableControls(FALSE);
    auto* pRequest = new TestRequest{&m_gateway, m_hWnd};
    // Created suspended so that m_hThreadCheckProxy already holds this worker's handle when it
    // begins to run.
    HANDLE hThread = ::CreateThread(NULL, 0, TestThreadProc, pRequest, CREATE_SUSPENDED, NULL);
    if (hThread == NULL) {
        LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: 0 != m_hThreadCheckProxy");
        // No thread took the request over, so it is freed here. EnableControls(TRUE) ignores the
        // type; UpdateEnableStates then disables again what the type does not use.
        delete pRequest;
        EnableControls(TRUE);
        UpdateEnableStates();
        return 0;
    }
    if (m_hThreadCheckProxy != NULL)
        ::CloseHandle(m_hThreadCheckProxy);
    m_hThreadCheckProxy = hThread;
    ::ResumeThread(hThread);
    return 0;
}

DWORD WINAPI COptPageProxy::TestThreadProc(LPVOID pParam)
{
    TestRequest* pRequest = static_cast<TestRequest*>(pParam);
    HRESULT hrLast = E_FAIL;
    // Ends at the first 0. Any other result, S_FALSE included, counts as a failed try, and only
    // the last result is posted.
    for (int nTry = 0; nTry < kTestTries; ++nTry) {
        hrLast = pRequest->pGateway->TestProxy();
        if (hrLast == 0)
            break;
    }
    ::PostMessageW(pRequest->hPage, WM_PROXY_TESTED, static_cast<WPARAM>(hrLast), 0);
    delete pRequest;
    return 0;
}

LRESULT COptPageProxy::OnProxyTested(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // The cast back to HRESULT undoes the widening to WPARAM: in a 64-bit process E_FAIL arrives
    // as 0xFFFFFFFF80004005 and becomes 0x80004005 again.
    const bool bConnected = static_cast<HRESULT>(wParam) == 0;
    Message(m_hWnd, LoadText(bConnected ? IDS_CONNECTED : IDS_NOT_CONNECTED), MB_OK | MB_SETFOREGROUND | MB_TOPMOST);
    EnableControls(TRUE);
    return 0;
}

int COptPageProxy::OnApply()
{
    Exchange(TRUE);
    // The values are checked only for a type that takes a server; with kNoProxy or kBrowser even
    // an empty port is saved. The return value keeps the sheet open on this page.
    if (TakesServer(m_cbType.GetCurSel()) && !Validate())
        return PSNRET_INVALID_NOCHANGEPAGE;
    Save();
    return PSNRET_NOERROR;
}
