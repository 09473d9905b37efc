// The registration request of the login model: a new service account from an e-mail address and a
// password, sent through the engine over https, repeated after network failures, and the service's
// confirmation mail asked for when the account was made.
#include "dlg/account/loginmodel.h"

#include "dlg/account/loginfields.h"
#include "dlg/ssourl.h"
#include "errorcheck/errorcheck.h"
#include "mainwndhlp.h"
#include "recordtree/recordtree.h"
#include "recordtreehelper/json_helper2.h"
#include "zorna/zorna_hlp.h"

#include <atlbase.h>

using loginfields::WipeText;

namespace {

constexpr int kRegisterTimeoutSec = 10;
// Counts the attempts in all, the first included: 2 means one repeat at most.
constexpr int kRegisterTries = 2;
const wchar_t kRegisterPath[] = L"/register/clientaction/";
const wchar_t kConfirmMailPath[] = L"/api.php?ac=email&op=sendregemail&email=%s&userid=";
const wchar_t kPostMode[] = L"1";        // HttpRequest: the body is posted
const wchar_t kParamsPostMode[] = L"2";  // HttpRequestByParams: the body is posted, an empty one as none
const wchar_t kReportName[] = L"register";

// The percent-encoded UTF-8 form of a value, as text for the engine's request (plain ASCII).
CString Encoded(LPCWSTR szValue)
{
    return CString(UrlEncode(szValue));
}

}  // namespace

// Turns the service's JSON reply into nCode by its msg field, ignoring case. A reply that parses
// counts as read even when its msg is unknown; nCode is then kOther.
bool CRegisterResult::FromJson(LPCWSTR szText)
{
    bool bRead = false;
    // Holds the raw reply until msg is read from the tree, so it is still there after a failed
    // parse. nCode keeps its earlier value in that case.
    msg = szText;
    try {
        CRecordTree tree(L"");
        HRESULT hr = RecordTreeFromJson(tree, szText ? szText : L"");
        if (FAILED(hr)) {
            LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_COM hr = %x: hr", hr);
        } else {
            msg = tree[L"msg"];
            if (msg.CompareNoCase(L"ok") == 0)
                nCode = kOk;
            else if (msg.CompareNoCase(L"alreadyreg") == 0)
                nCode = kAlreadyRegistered;
            else if (msg.CompareNoCase(L"checkcodeerror") == 0)
                nCode = kCheckCodeError;
            else
                nCode = kOther;
            bRead = true;
        }
    } catch (...) {
        bRead = false;
    }
    bParseFailed = !bRead;
    if (!bRead)
        LogFormat(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"CRegisterResult::FromJson,Unknow json message:%s",
                  szText ? szText : L"");
    return bRead;
}

// A result other than a network failure, good or bad, ends the loop at once. With nTries of 0 or
// less nothing is sent and E_FAIL comes back. A non-null pbstrReply must point to null or to a
// valid BSTR.
HRESULT CLoginModel::_RequestWithRetry(LPCWSTR szUrl, LPCWSTR szBody, LPCWSTR szMode, BSTR* pbstrReply,
                                       int nTimeoutSec, int nTries, bool bReport)
{
    HRESULT hr = E_FAIL;
    HRESULT hrLastNetwork = S_OK;
    int nAttempts = 0;
    while (nAttempts < nTries) {
        ++nAttempts;
        // Frees what an earlier attempt left, as the next request could overwrite the pointer and
        // leak the string.
        if (pbstrReply && *pbstrReply) {
            ::SysFreeString(*pbstrReply);
            *pbstrReply = nullptr;
        }
        hr = m_gateway.HttpRequest(szUrl, szBody, szMode, pbstrReply, nTimeoutSec, TRUE);
        if (!IsNetworkFailure(hr))
            break;
        hrLastNetwork = hr;
    }
    // Only repeated requests are reported. Example: the first attempt fails on the network and the
    // second returns S_OK, so trycount is 2, reason is the first failure's code in hex and status
    // is 0.
    if (bReport && nAttempts > 1) {
        CRecordTree report(L"");
        CString strValue;
        strValue.Format(L"%d", nAttempts);
        report.AddItem(L"trycount", strValue);
        strValue.Format(L"%x", hrLastNetwork);
        report.AddItem(L"reason", strValue);
        strValue.Format(L"%x", hr);
        report.AddItem(L"status", strValue);
        m_gateway.ReportInfo(kReportName, report);
    }
    return hr;
}

// S_OK means only that the request went through; whether the account was made stands in pResult,
// which is left untouched on any other result.
HRESULT CLoginModel::Register(LPCWSTR szEmail, LPCWSTR szPassword, CRegisterResult* pResult, int nTimeoutSec,
                              int nTries)
{
    CString strBody;
    // Encoding each value keeps its characters from breaking the form: a password a&b goes as
    // a%26b and does not start a new field.
    strBody.Format(L"regemail=%s&password=%s&channel=%s", Encoded(szEmail).GetString(), Encoded(szPassword).GetString(),
                   Encoded(GetJpChannel()).GetString());
    CComBSTR bstrReply;
    HRESULT hr = _RequestWithRetry(GetWebServerUrl(kRegisterPath, TRUE), strBody, kPostMode, &bstrReply, nTimeoutSec,
                                   nTries, true);
    // The body carries the password and every attempt sends it, so it is wiped only after the last
    // one, whatever the result.
    WipeText(strBody);
    if (hr == S_OK && pResult)
        pResult->FromJson(bstrReply.m_str ? bstrReply.m_str : L"");
    return hr;
}

HRESULT CLoginModel::RegisterAndSendMail(LPCWSTR szEmail, LPCWSTR szPassword, CRegisterResult* pResult,
                                         int nTimeoutSec, int nTries)
{
    CRegisterResult scratch;
    if (!pResult)
        pResult = &scratch;
    HRESULT hr = Register(szEmail, szPassword, pResult, nTimeoutSec, nTries);
    if (hr == S_OK && pResult->IsOk()) {
        CString strPath;
        strPath.Format(kConfirmMailPath, Encoded(szEmail).GetString());
        CComBSTR bstrReply;
        // The service sends the mail on its own; whether it answers does not change the registration.
        m_gateway.HttpRequestByParams({GetWebServerUrl(strPath, TRUE), kParamsPostMode, L""}, &bstrReply, nTimeoutSec,
                                      nullptr, nullptr);
    }
    return hr;
}

// Runs the registration once, then gives ApplyRetryRule the result and a call that repeats it,
// each run with up to two attempts of its own.
HRESULT CLoginModel::RetryRegister(LPCWSTR szEmail, LPCWSTR szPassword, CRegisterResult* pResult)
{
    LeaveRetryMode();
    HRESULT hr = RegisterAndSendMail(szEmail, szPassword, pResult, kRegisterTimeoutSec, kRegisterTries);
    return ApplyRetryRule(
        hr, [&] { return RegisterAndSendMail(szEmail, szPassword, pResult, kRegisterTimeoutSec, kRegisterTries); },
        L"CLoginModel::RetryRegister():Unknow return%d");
}

HRESULT CLoginModel::RegisterOnThread(LPCWSTR szEmail, LPCWSTR szPassword, CRegisterResult* pResult)
{
    CString strEmail(szEmail), strPassword(szPassword);
    // The lambda refers to the local copies, so this relies on RunOnThread returning only when the
    // work is done; the password copy is wiped right after.
    HRESULT hr = RunOnThread([&] { return RetryRegister(strEmail, strPassword, pResult); });
    WipeText(strPassword);
    return hr;
}
