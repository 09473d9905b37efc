/*
 * Walks the user through binding an e-mail address to the account, with m_nMode deciding what the
 * OK button does next. OnOK starts a web request on a worker thread, the worker stores the reply
 * and posts WM_REQUEST_DONE, and HandleReply turns the reply into a new mode, status line and
 * button caption. The usual path goes from a new or already bound address through a sent mail to a
 * verified address, which closes the dialog with IDOK. The final check in CheckVerified is the
 * exception and calls the server directly on the user-interface thread. One request runs at a
 * time, and the fields shared with the worker rely on that.
 */
#include "dlg/account/bindemaildlg.h"

#include "common/versionhlper.h"
#include "dlg/ssourl.h"
#include "errorcheck/errorcheck.h"
#include "hwinfo/hwinfo.h"
#include "mainwndhlp.h"
#include "messageloop.h"
#include "recordtree/recordtree.h"
#include "recordtreehelper/xml_helper.h"
#include "skingui/layoutdpi.h"
#include "zorna/mailloginurlmap.h"
#include "zorna/zorna_hlp.h"
#include "zorna/zornashell_hlp.h"
#include "zornahelper/zornahelper.h"
#include "zornashell_hlp.h"

#include <shellapi.h>

namespace {

// The paths also tell the requests apart: StartRequest and HandleReply compare the stored path
// with them to choose the status text and the reply format.
const wchar_t kChangeEmailPath[] = L"/register/change_email/";
const wchar_t kSendEmailPath[] = L"/register/send-email/";
const wchar_t kSendActiveEmailPath[] = L"/register/sendactiveemail/";
const wchar_t kReLoginPath[] = L"/zsvr/reLogin/";
const wchar_t kPostMode[] = L"1";

// The string table's texts.
enum : UINT {
    // Some of these texts also carry state. OnChangeAddress compares the button's caption with
    // them and OnLinkClick the status line, so two texts compared in the same handler must differ.
    kChangeCaption = 751,
    kRevertCaption = 752,
    kCreateCaption = 753,
    kVerifyCaption = 754,
    kEnterAddress = 755,
    kInvalidAddress = 756,
    kCreatingAccount = 757,
    kSendingMail = 758,
    kValidAddressCaption = 760,
    kAlreadyRegistered = 761,
    kAlreadyVerified = 763,
    kVerifyOnPage = 764,
    kBoundLink = 259,
    kFailedLink = 262,
    kResendLink = 263,
    kNotVerifiedLink = 264,
};

// Status line placement (dialog client pixels): right-aligned, 12 pixels per character.
constexpr int kStatusRight = 365;
constexpr int kStatusIndentStep = 7;
constexpr int kStatusLinkRoom = 88;  // the 7 characters of the link mark-up
constexpr int kStatusCharWidth = 12;
constexpr int kStatusTop = 125;
constexpr int kStatusHeight = 16;

constexpr COLORREF kStatusColor = RGB(255, 0, 0);

CString Encoded(const CString& strValue)
{
    return CString(UrlEncode(strValue));
}

// The bound address: what "BindEmail" holds before its first "|".
CString BoundAddress(const CString& strEmailAndStatus)
{
    // "name|T" gives "name"; a value without a bar is taken whole.
    const int nBar = strEmailAndStatus.Find(L'|');
    return nBar < 0 ? strEmailAndStatus : strEmailAndStatus.Left(nBar);
}

// The default target of m_pfnOpenUrl; the result of the launch is ignored.
void ShellOpen(LPCWSTR szUrl)
{
    ::ShellExecuteW(nullptr, L"open", szUrl, nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

BEGIN_MSG_MAP_IN_SOURCE(CBindEmailDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColor)
    MESSAGE_HANDLER(WM_CTLCOLORBTN, OnCtlColor)
    MESSAGE_HANDLER(WM_CTLCOLORDLG, OnCtlColor)
    MESSAGE_HANDLER(WM_CTLCOLOREDIT, OnCtlColorEdit)
    MESSAGE_HANDLER(WM_REQUEST_DONE, OnRequestDone)
    COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    COMMAND_ID_HANDLER(IDOK, OnOK)
    COMMAND_ID_HANDLER(kChangeId, OnChangeAddress)
    NOTIFY_HANDLER(kStatusId, NM_CLICK, OnLinkClick)
    COMMAND_HANDLER(kEmailId, EN_CHANGE, OnEmailChange)
    MESSAGE_HANDLER(WM_CLOSE, OnClose)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
END_MSG_MAP()

CBindEmailDlg::CBindEmailDlg() : CBindEmailDlg(CZornahelper::Instance()) {}

// The brush is made once here because the colour handlers return it for every repaint, and the
// system does not take ownership of it.
CBindEmailDlg::CBindEmailDlg(CZornahelper& gateway)
    : m_gateway(gateway), m_hWhiteBrush(::CreateSolidBrush(RGB(255, 255, 255))), m_pfnOpenUrl(&ShellOpen)
{
    // With these styles a click arrives as NM_CLICK at OnLinkClick instead of opening a page by
    // itself.
    m_StatusLink.SetHyperLinkExtendedStyle(HLINK_USETAGS | HLINK_COMMANDBUTTON | HLINK_NOTIFYBUTTON |
                                           HLINK_UNDERLINEHOVER | HLINK_NOTOOLTIP);
}

// Destroying the window already stops the worker through OnDestroy. The second stop and join cover
// an object whose window is gone, so the thread cannot outlive the members it uses. The brush goes
// last, when no window can ask for it.
CBindEmailDlg::~CBindEmailDlg()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
    m_sendData.RequestStop();
    m_sendData.Join();
    if (m_hWhiteBrush)
        ::DeleteObject(m_hWhiteBrush);
}

INT_PTR CBindEmailDlg::DoModal(HWND hOwner)
{
    return ATL::CDialogImpl<CBindEmailDlg>::DoModal(hOwner);
}

CString CBindEmailDlg::LoadText(UINT nId)
{
    return LoadResString(nId);
}

BOOL CBindEmailDlg::PreTranslateMessage(MSG* pMsg)
{
    return ::IsDialogMessageW(m_hWnd, pMsg);
}

LRESULT CBindEmailDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_fontScaler.Attach(_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, SKINGUI::kLayoutDpi);
    // Paired with the removal in OnDestroy, since the loop holds a pointer to this dialog.
    if (WTL::CMessageLoop* pLoop = GetMainMessageLoop())
        pLoop->AddMessageFilter(this);
    const HINSTANCE hInstance = _AtlBaseModule.GetResourceInstance();
    // Loaded without LR_SHARED, so the dialog owns both icons and has to destroy them; SetIcon
    // does not take them over.
    m_hIconBig = static_cast<HICON>(::LoadImageW(hInstance, MAKEINTRESOURCEW(128), IMAGE_ICON,
                                                 ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0));
    m_hIconSmall = static_cast<HICON>(::LoadImageW(hInstance, MAKEINTRESOURCEW(128), IMAGE_ICON,
                                                   ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
    SetIcon(m_hIconBig, TRUE);
    SetIcon(m_hIconSmall, FALSE);
    GotoDlgCtrl(GetDlgItem(kEmailId));

    m_hHeadingFont = ::CreateFontW(15, 0, 0, 0, 600, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 10, L"MS Gothic");
    GetDlgItem(kHeadingId).SetFont(m_hHeadingFont);

    // State is reset at every opening rather than in the constructor, so an object shown a second
    // time starts afresh.
    m_nMode = kModeNewAddress;
    m_bRequesting = FALSE;
    m_strStatus.Empty();
    m_bStatusLink = FALSE;
    const CString strEmailAndStatus = GetSettingBindEmail();
    // Without a stored address there is nothing to change or revert to, so the change button is
    // hidden and the mode stays kModeNewAddress. Otherwise the address is shown locked and OK asks
    // for a verification mail.
    if (strEmailAndStatus.IsEmpty()) {
        GetDlgItem(kChangeId).ShowWindow(SW_HIDE);
    } else {
        SetDlgItemText(kEmailId, BoundAddress(strEmailAndStatus));
        GetDlgItem(kEmailId).EnableWindow(FALSE);
        m_nMode = kModeBound;
    }

    CenterWindow(GetParent());
    ForceForegroundWindow(m_hWnd);
    ShowWindow(SW_SHOW);
    return FALSE;  // the focus was set above
}

LRESULT CBindEmailDlg::OnCtlColor(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    const HDC hdc = reinterpret_cast<HDC>(wParam);
    ::SetBkMode(hdc, OPAQUE);
    ::SetBkColor(hdc, RGB(255, 255, 255));
    // Red applies to the status line alone, and only while it has text; the other controls keep
    // their default text colour.
    if (reinterpret_cast<HWND>(lParam) == GetDlgItem(kStatusId).m_hWnd && !m_strStatus.IsEmpty())
        ::SetTextColor(hdc, kStatusColor);
    return reinterpret_cast<LRESULT>(m_hWhiteBrush);
}

// Serves the edit while it is enabled. A disabled edit sends WM_CTLCOLORSTATIC and so goes through
// OnCtlColor, which gives the same white background.
LRESULT CBindEmailDlg::OnCtlColorEdit(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    const HDC hdc = reinterpret_cast<HDC>(wParam);
    ::SetBkMode(hdc, OPAQUE);
    ::SetBkColor(hdc, RGB(255, 255, 255));
    return reinterpret_cast<LRESULT>(m_hWhiteBrush);
}

LRESULT CBindEmailDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    // EndDialog only ends the modal loop; the worker is stopped later, when the window's
    // destruction reaches OnDestroy.
    EndDialog(IDCANCEL);
    return 0;
}

LRESULT CBindEmailDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    // The owner gets no IDOK.
    EndDialog(IDCANCEL);
    return 0;
}

LRESULT CBindEmailDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // The request in flight is aborted by the engine's callback; its reply is never read.
    m_sendData.RequestStop();
    // Waits for the worker, so the stop request has to come first; otherwise closing could take as
    // long as the request's timeout.
    m_sendData.Join();
    m_bRequesting = FALSE;
    m_fontScaler.Detach();
    // The line is subclassed only while it shows a link, so there may be nothing to release.
    if (m_StatusLink.IsWindow())
        m_StatusLink.UnsubclassWindow();
    if (WTL::CMessageLoop* pLoop = GetMainMessageLoop())
        pLoop->RemoveMessageFilter(this);
    if (m_hHeadingFont) {
        ::DeleteObject(m_hHeadingFont);
        // Cleared because the object can be opened again, and a stale handle must not be deleted
        // twice.
        m_hHeadingFont = nullptr;
    }
    // Iterates over the members' addresses, so that the handles themselves are reset and not
    // copies of them.
    for (HICON* phIcon : {&m_hIconBig, &m_hIconSmall}) {
        if (*phIcon)
            ::DestroyIcon(*phIcon);
        *phIcon = nullptr;
    }
    bHandled = FALSE;
    return 0;
}

CString CBindEmailDlg::EditText() const
{
    CString strText;
    GetDlgItemText(kEmailId, strText);
    return strText;
}

void CBindEmailDlg::EnableOK(BOOL bEnable)
{
    GetDlgItem(IDOK).EnableWindow(bEnable);
}

// Reads the setting again instead of keeping the old text, so whatever was typed since is dropped.
void CBindEmailDlg::ShowBoundAddress()
{
    const CString strEmailAndStatus = GetSettingBindEmail();
    ASSERT(!IsStrEmpty(strEmailAndStatus));
    SetDlgItemText(kEmailId, BoundAddress(strEmailAndStatus));
    GetDlgItem(kEmailId).EnableWindow(FALSE);
}

// The button's own caption is the switch. The "change" caption unlocks the edit and selects
// kModeNewAddress; the "revert" caption restores the stored address and kModeBound. Caption, OK
// text and mode must change together, or OK would send a request that does not match what the user
// reads.
LRESULT CBindEmailDlg::OnChangeAddress(WORD, WORD, HWND, BOOL&)
{
    CString strCaption;
    GetDlgItemText(kChangeId, strCaption);
    if (strCaption.CompareNoCase(LoadText(kChangeCaption)) == 0) {
        GetDlgItem(kEmailId).EnableWindow(TRUE);
        SetDlgItemText(kChangeId, LoadText(kRevertCaption));
        SetDlgItemText(IDOK, LoadText(kCreateCaption));
        GotoDlgCtrl(GetDlgItem(kEmailId));
        SetStatusText(CString(), FALSE);
        m_nMode = kModeNewAddress;
    } else if (strCaption.CompareNoCase(LoadText(kRevertCaption)) == 0) {
        ShowBoundAddress();
        SetDlgItemText(kChangeId, LoadText(kChangeCaption));
        SetDlgItemText(IDOK, LoadText(kVerifyCaption));
        // Comes after the address was put back, because that change can raise EN_CHANGE and make
        // OnEmailChange write a status of its own.
        SetStatusText(CString(), FALSE);
        m_nMode = kModeBound;
    }
    return 0;
}

// Keeps OK disabled while the text is not a plausible address. This is where the format is tested:
// OnOK itself only rejects an empty text.
LRESULT CBindEmailDlg::OnEmailChange(WORD, WORD, HWND, BOOL&)
{
    if (IsValidEmail(EditText())) {
        SetStatusText(CString(), FALSE);
        EnableOK(TRUE);
    } else {
        SetStatusText(kInvalidAddress, FALSE);
        EnableOK(FALSE);
    }
    return 0;
}

// Each mode has one action: kModeNewAddress submits the address, kModeBound and kModeAccepted
// request their mail, kModeMailSent asks whether the address is verified, and kModeVerified closes
// with IDOK.
LRESULT CBindEmailDlg::OnOK(WORD, WORD, HWND, BOOL&)
{
    const CString strEmail = EditText();
    switch (m_nMode) {
    case kModeNewAddress: {
        if (strEmail.IsEmpty()) {
            SetStatusText(kEnterAddress, FALSE);
            EnableOK(FALSE);
            break;
        }
        CString strParams;
        // GetString passes plain pointers through the variadic Format; the temporary strings
        // behind them last until the end of the statement.
        strParams.Format(L"email=%s&token=%s", Encoded(strEmail).GetString(), Encoded(m_gateway.GetToken()).GetString());
        StartRequest(kChangeEmailPath, strParams);
        break;
    }
    case kModeBound:
        StartMailRequest(kSendEmailPath);
        break;
    case kModeAccepted:
        StartMailRequest(kSendActiveEmailPath);
        break;
    case kModeMailSent:
        CheckVerified();
        break;
    case kModeVerified:
        EndDialog(IDOK);
        break;
    default:
        break;
    }
    return 0;
}

// Both mail requests identify the account by user id, unlike the address change, which sends the
// token.
void CBindEmailDlg::StartMailRequest(LPCWSTR szPath)
{
    CString strParams;
    strParams.Format(L"email=%s&userid=%s", Encoded(EditText()).GetString(), Encoded(GetSettingUserId()).GetString());
    StartRequest(szPath, strParams);
}

void CBindEmailDlg::StartRequest(LPCWSTR szPath, const CString& strParams)
{
    if (m_bRequesting)
        return;  // one request at a time; this one is dropped
    // The worker reads these members, not the caller's strings, which are gone once the handler
    // returns. They must not change while m_bRequesting is set.
    m_strPath = szPath;
    m_strBody = strParams;
    m_nTimeoutSec = kTimeoutSec;
    m_strReply.Empty();
    // The activation mail is left out: its status line and OK button stay as they are, and a
    // second click meanwhile is dropped by the check above. The comparison is by text, not by
    // pointer.
    if (m_strPath == kChangeEmailPath || m_strPath == kSendEmailPath) {
        EnableOK(FALSE);
        SetStatusText(m_strPath == kChangeEmailPath ? kCreatingAccount : kSendingMail, FALSE);
    }
    // The flag follows the thread's start: it is set only if a worker runs that will report back.
    // On failure OK is enabled again so that the user can retry.
    m_bRequesting = m_sendData.Start(&CBindEmailDlg::SendDataThread, this);
    if (!m_bRequesting) {
        LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: m_hSendData");
        EnableOK(TRUE);
    }
}

// The worker: the request, the reply kept, the dialog told. Nothing here touches a window.
void CBindEmailDlg::SendDataThread(void* pDialog)
{
    auto* pThis = static_cast<CBindEmailDlg*>(pDialog);
    if (pThis->m_sendData.IsStopRequested())
        return;
    CComBSTR bstrReply;
    const HRESULT hr =
        pThis->m_gateway.HttpRequestEx(GetWebServerUrl(pThis->m_strPath, TRUE), pThis->m_strBody, &bstrReply,
                                       pThis->m_nTimeoutSec, &CBindEmailDlg::CancelCallback, pThis, TRUE);
    // A failed call and a missing reply both become an empty string, which HandleReply treats as a
    // failure. The reply is written before the message is posted, and the dialog reads it only
    // after joining the worker. Posting rather than sending matters: a sent message would wait for
    // the dialog's thread, which may itself be waiting in Join.
    pThis->m_strReply = SUCCEEDED(hr) && bstrReply.m_str ? CString(bstrReply.m_str) : CString();
    if (!pThis->m_sendData.IsStopRequested())
        ::PostMessageW(pThis->m_hWnd, WM_REQUEST_DONE, 0, 0);
}

HRESULT CALLBACK CBindEmailDlg::CancelCallback(LPVOID pContext, double, double, LONGLONG, LONGLONG, LONGLONG)
{
    // Polled during the transfer on behalf of the worker; a failure code is what breaks off a
    // request that is no longer wanted.
    return static_cast<CBindEmailDlg*>(pContext)->m_sendData.IsStopRequested() ? E_FAIL : S_OK;
}

LRESULT CBindEmailDlg::OnRequestDone(UINT, WPARAM, LPARAM, BOOL&)
{
    // A message that arrives after the request was given up finds the flag clear and is ignored.
    if (!m_bRequesting)
        return 0;
    m_sendData.Join();  // the worker posted as its last step
    // Cleared before the reply is handled, so that the dialog is ready for another request
    // whatever the outcome.
    m_bRequesting = FALSE;
    HandleReply(m_strPath, m_strReply);
    return 0;
}

// Replies come in two forms. The address change answers with a "result" child holding a "value";
// the mail requests carry "result" or "state" on the record itself. An unreadable reply becomes an
// empty record, matches no success test and ends in the last branch of its form.
void CBindEmailDlg::HandleReply(const CString& strPath, const CString& strReply)
{
    CRecordTree reply(L"");
    if (strReply.IsEmpty() || FAILED(RecordTreeFromXml(reply, strReply)))
        reply.Clear();  // read as an empty record: the failure rows below

    if (strPath == kChangeEmailPath) {
        const CRecordTree* pResult = reply.FindChild(L"result");
        const CString strValue = pResult ? pResult->GetValue(L"value") : CString();
        if (strValue.CompareNoCase(L"OK") == 0) {
            SetStatusText(kBoundLink, TRUE);
            SetDlgItemText(IDOK, LoadText(kValidAddressCaption));
            EnableOK(TRUE);
            // An accepted address can no longer be edited or reverted here; from now on OK and the
            // link ask for the activation mail.
            GetDlgItem(kEmailId).EnableWindow(FALSE);
            GetDlgItem(kChangeId).ShowWindow(SW_HIDE);
            m_nMode = kModeAccepted;
        } else if (strValue.CompareNoCase(L"sameEmailRegisteredBefore") == 0) {
            SetStatusText(kAlreadyRegistered, FALSE);
            EnableOK(TRUE);
            // The user stays with the address entry, so another address can be tried at once.
            m_nMode = kModeNewAddress;
        } else {
            SetStatusText(kFailedLink, TRUE);
            EnableOK(TRUE);
            m_nMode = kModeNewAddress;
        }
        return;
    }

    // A verification or activation mail.
    if (reply.GetValue(L"result").CompareNoCase(L"TRUE") == 0 || reply.GetValue(L"state").CompareNoCase(L"1") == 0) {
        // Opens the provider's page and also sets the status line, so no separate status call is
        // needed in this branch.
        OpenMailBox(EditText());
        EnableOK(TRUE);
        SetDlgItemText(IDOK, LoadText(kValidAddressCaption));
        m_nMode = kModeMailSent;
    } else if (reply.GetValue(L"state").CompareNoCase(L"2") == 0) {
        SetStatusText(kAlreadyVerified, FALSE);
        EnableOK(TRUE);
        m_nMode = kModeVerified;
    } else {
        // The mode is left alone, so OK or the link repeats the same mail request: kModeBound the
        // verification mail, kModeAccepted the activation mail.
        SetStatusText(kResendLink, TRUE);
        EnableOK(TRUE);
    }
}

// Logs in again with the current token and takes the address's status from the answer. The call is
// made on the user-interface thread, so the dialog does not respond until the reply arrives or the
// timeout ends.
void CBindEmailDlg::CheckVerified()
{
    // The locals stand ahead of the jump to Exit0 because C++ forbids jumping forward past an
    // initialised variable in the same scope; strSetting has a block of its own for the same
    // reason.
    HRESULT hr = E_FAIL;
    CComBSTR bstrReply;
    CRecordTree request(L"zOrna");
    CRecordTree reply(L"");
    CString strToken, strEmail, strStatus;
    request.AddItem(L"token", m_gateway.GetToken());
    request.AddItem(L"deviceId", VHardwareInfo::GetComputerId());
    hr = m_gateway.HttpRequest(GetApiServerUrl(kReLoginPath, TRUE), RecordTreeToXml(request), kPostMode, &bstrReply,
                               kTimeoutSec, TRUE);
    ERROR_CHECK_COM(hr);
    hr = RecordTreeFromXml(reply, bstrReply.m_str ? bstrReply.m_str : L"");
    ERROR_CHECK_COM(hr);
    strToken = reply.GetValue(L"token");
    strEmail = reply.GetValue(L"email");
    strStatus = reply.GetValue(L"emailStatus");
    // The engine's token and the stored one are never replaced by an empty one.
    ASSERT(!IsStrEmpty(strToken));
    if (IsStrEmpty(strToken))
        goto Exit0;
    // The renewed token is kept in the engine and in the registry before the address is looked at,
    // so it is saved even when the address is still unverified.
    m_gateway.SetToken(strToken);
    SetRegToken(strToken);
    // Anything but status "T" with an address counts as not verified. The mode stays
    // kModeMailSent, so the next OK asks the server again.
    if (strEmail.IsEmpty() || strStatus.CompareNoCase(L"T") != 0) {
        SetStatusText(kNotVerifiedLink, TRUE);
        return;
    }
    {
        CString strSetting;
        // Address and status are joined by a bar, for example "name|T"; BoundAddress relies on
        // this form when the dialog is next opened.
        strSetting.Format(L"%s|%s", strEmail.GetString(), strStatus.GetString());
        SetSettingBindEmail(strSetting);
    }
    hr = m_gateway.SetUserEmail(strEmail);
    ERROR_CHECK_COM(hr);
    m_nMode = kModeVerified;
    // Only S_OK closes the dialog here. With any other code that gets this far, the mode is
    // already kModeVerified and the next OK closes it.
    if (hr == S_OK)
        EndDialog(IDOK);
Exit0:
    return;
}

LRESULT CBindEmailDlg::OnLinkClick(int, LPNMHDR, BOOL&)
{
    // The link is recognised by the text on show, and the mode then picks the mail: after an
    // accepted address the activation mail, for an address bound earlier the verification mail.
    if (m_strStatus.CompareNoCase(LoadText(kBoundLink)) == 0 || m_strStatus.CompareNoCase(LoadText(kResendLink)) == 0 ||
        m_strStatus.CompareNoCase(LoadText(kNotVerifiedLink)) == 0) {
        if (m_nMode == kModeAccepted)
            StartMailRequest(kSendActiveEmailPath);
        else if (m_nMode == kModeBound)
            StartMailRequest(kSendEmailPath);
    } else if (m_strStatus.CompareNoCase(LoadText(kFailedLink)) == 0) {
        SetStatusText(kFailedLink, TRUE);
        m_nMode = kModeNewAddress;
    } else {
        ASSERT(!L"syslink文字不对");
    }
    return 0;
}

// Sets text, link behaviour and placement in one go, so that the line stays right-aligned whatever
// its length. The stored copy is what OnCtlColor and OnLinkClick test later, so the status must be
// changed through this method only.
void CBindEmailDlg::SetStatusText(const CString& strText, BOOL bLink, int nIndent)
{
    m_strStatus = strText;
    m_bStatusLink = bLink && !strText.IsEmpty();
    CWindow status = GetDlgItem(kStatusId);
    // The line is a link only while its text holds one; plain texts are the static's own.
    if (m_bStatusLink && !m_StatusLink.IsWindow())
        m_StatusLink.SubclassWindow(status);
    else if (!m_bStatusLink && m_StatusLink.IsWindow())
        m_StatusLink.UnsubclassWindow();

    // A plain text of 10 characters is 120 wide and starts at 365 - 120 = 245. A link's length
    // includes its mark-up, which is not drawn, so it is moved 88 to the right: 20 characters are
    // 240 wide and start at 365 + 88 - 240 = 213.
    const int nWidth = kStatusCharWidth * strText.GetLength();
    const int nLeft = kStatusRight + kStatusIndentStep * nIndent + kStatusLinkRoom * (bLink ? 1 : 0) - nWidth;
    status.SetWindowPos(nullptr, nLeft, kStatusTop, nWidth, kStatusHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_bStatusLink)
        m_StatusLink.SetLabel(strText);
    status.SetWindowText(strText);
    status.Invalidate();
    if (!IsWindows7()) {
        // The dialog's area under the line's new place is erased and repainted before the call
        // returns, instead of waiting for the next paint message.
        RECT rc = {nLeft, kStatusTop, nLeft + nWidth, kStatusTop + kStatusHeight};
        RedrawWindow(&rc, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

void CBindEmailDlg::OpenMailBox(const CString& strAddress)
{
    const int nAt = strAddress.Find(L'@');
    const CString strDomain = nAt < 0 ? strAddress : strAddress.Mid(nAt + 1);
    const CString strUrl = GetMailLoginUrl(strDomain);
    // With a null function no page is opened, but the status line still tells the user to verify.
    if (m_pfnOpenUrl)
        m_pfnOpenUrl(strUrl);
    SetStatusText(kVerifyOnPage, FALSE);
}
