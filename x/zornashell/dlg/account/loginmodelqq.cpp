// The QQ account login of the login model: the address of QQ's authorisation page, the exchange of
// the verifier QQ returns for an access token and the user's QQ profile (OAuth 1.0 signed requests
// through the engine), and the service account the page obtained for the QQ user.
//
// A login is begun by BeginQQLogin, which draws a new `state`; the page's navigation to the
// redirect address must carry it back (CheckQQRedirect) before the verifier is exchanged, so a
// page cannot hand in a verifier from an authorisation this program did not ask for. The
// service account is recorded only for a token the engine confirms as that account's.
#include "dlg/account/loginmodel.h"

#include "common/filehlper.h"
#include "dlg/ie/dispatchsimpleimpl.h"
#include "dlg/ssourl.h"
#include "encrypt/random.h"
#include "errorcheck/errorcheck.h"
#include "zorna/zorna_hlp.h"
#include "zornashell_hlp.h"

#include <atlbase.h>

#include <vector>

namespace {

// The program's QQ connection (deployment values; QQ's hosts lie under a reserved example domain).
const wchar_t kQQAppId[] = L"581940";
const wchar_t kQQAuthorizeUrl[] = L"https://openapi.qq.example/oauth2.0/authorize";
const wchar_t kQQAccessTokenUrl[] = L"https://openapi.qq.example/oauth/qzoneoauth_access_token";
const wchar_t kQQUserInfoUrl[] = L"https://openapi.qq.example/user/get_user_info";
const wchar_t kQQRedirectPath[] = L"/api.php?ac=oauth&op=tencent&act=oauthcallback&f=pc";
const wchar_t kQQScope[] = L"get_user_info,add_share,upload_pic,add_album,list_album";
const wchar_t kQQSecretConfigKey[] = L"QQConsumerSecret";  // the engine's per-user setting

constexpr int kQQRequestTimeoutSec = 10;
constexpr int kQQNonceDigits = 10;
constexpr DWORD kQQStateBytes = 16;
const wchar_t kGetMode[] = L"0";
constexpr UINT kQQSuffixId = 10059;  // "(QQアカウント)"
const wchar_t kQQLoginType[] = L"qq";
const wchar_t kScriptObjectText[] = L"[object Object]";
constexpr HRESULT kQQOtherAccount = static_cast<HRESULT>(0x80041016);

CString Encoded(LPCWSTR szValue)
{
    return CString(UrlEncode(szValue));
}

// The value of an argument given as text; anything else reads as empty.
CString ArgText(const VARIANT& arg)
{
    return arg.vt == VT_BSTR && arg.bstrVal ? CString(arg.bstrVal) : CString();
}

// The value of "name" in a query or reply of "name=value" pairs joined by "&" (names compared
// without regard to case; a pair without "=" is skipped).
CString PairValue(const std::vector<CString>& vecPairs, LPCWSTR szName)
{
    CString strValue;
    for (const CString& strPair : vecPairs) {
        int nEq = strPair.Find(L'=');
        if (nEq >= 0 && strPair.Left(nEq).CompareNoCase(szName) == 0)
            strValue = strPair.Mid(nEq + 1);
    }
    return strValue;
}

std::vector<CString> SplitPairs(const CString& strText)
{
    std::vector<CString> vecPairs;
    SplitString(strText, L'&', vecPairs);
    return vecPairs;
}

}  // namespace

bool CLoginModel::Random(BYTE* pBuffer, DWORD cbBuffer) const
{
    return m_pfnRandom ? m_pfnRandom(pBuffer, cbBuffer) : FillRandom(pBuffer, cbBuffer) != FALSE;
}

CString CLoginModel::NewQQNonce() const
{
    // Decimal digits drawn without bias: bytes of 250 and more are drawn again.
    CString strNonce;
    BYTE bytes[32];
    while (strNonce.GetLength() < kQQNonceDigits) {
        if (!Random(bytes, sizeof(bytes)))
            return CString();
        for (BYTE b : bytes) {
            if (b < 250 && strNonce.GetLength() < kQQNonceDigits)
                strNonce += static_cast<WCHAR>(L'0' + b % 10);
        }
    }
    return strNonce;
}

CString CLoginModel::BeginQQLogin()
{
    m_strQQState.Empty();
    m_bQQReturned = false;
    BYTE bytes[kQQStateBytes];
    if (!Random(bytes, sizeof(bytes))) {
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:Random");
        return CString();
    }
    for (BYTE b : bytes)
        m_strQQState.AppendFormat(L"%02x", b);
    CString strUrl;
    strUrl.Format(L"%s?response_type=code&client_id=%s&redirect_uri=%s&scope=%s&state=%s", kQQAuthorizeUrl, kQQAppId,
                  Encoded(GetWebServerUrl(kQQRedirectPath, TRUE)).GetString(), kQQScope, m_strQQState.GetString());
    return strUrl;
}

HRESULT CLoginModel::QQLogin(UINT, const VARIANT*, VARIANT* pVarResult, IJScriptCaller* pPage)
{
    HRESULT hr = E_FAIL;
    CTraceStack trace(__FILE__, __LINE__, L"CLoginModel::QQLogin", &hr, nullptr, TRUE);
    const CString strUrl = BeginQQLogin();
    ERROR_CHECK_BOOLEX(pPage != nullptr, E_POINTER);
    ERROR_CHECK_BOOLEX(!strUrl.IsEmpty(), E_FAIL);
    pPage->CallJScript(L"OpenNewWindow", {strUrl});
    SetScriptResult(pVarResult, L"succeed");
    hr = S_OK;
Exit0:
    return hr;
}

bool CLoginModel::CheckQQRedirect(LPCWSTR szUrl)
{
    CString strUrl(szUrl);
    const CString strRedirect = GetWebServerUrl(kQQRedirectPath, TRUE);
    if (strUrl.Left(strRedirect.GetLength()).CompareNoCase(strRedirect) != 0)
        return false;
    const CString strState = PairValue(SplitPairs(strUrl.Mid(strRedirect.GetLength())), L"state");
    m_bQQReturned = !m_strQQState.IsEmpty() && strState == m_strQQState;
    if (!m_bQQReturned)
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:strState == m_strQQState");
    return m_bQQReturned;
}

CString CLoginModel::MakeOAuthSignature(LPCWSTR szMethod, LPCWSTR szUrl, LPCWSTR szParams, LPCWSTR szKey)
{
    CString strBase;
    strBase.Format(L"%s&%s&%s", Encoded(szMethod).GetString(), Encoded(szUrl).GetString(),
                   Encoded(szParams).GetString());
    CComBSTR bstrSignature;
    m_gateway.HmacSha1(strBase, szKey, &bstrSignature);
    return Encoded(bstrSignature.m_str ? bstrSignature.m_str : L"");
}

HRESULT CLoginModel::SignedQQRequest(LPCWSTR szEndpoint, const CString& strParams, const CString& strKey,
                                     CString* pstrReply)
{
    HRESULT hr = E_FAIL;
    CComBSTR bstrReply;
    CString strQuery;
    strQuery.Format(L"?%s&oauth_signature=%s", strParams.GetString(),
                    MakeOAuthSignature(L"GET", szEndpoint, strParams, strKey).GetString());
    // The query goes as the GET's text after the address.
    hr = m_gateway.HttpRequest(szEndpoint, strQuery, kGetMode, &bstrReply, kQQRequestTimeoutSec, FALSE);
    ERROR_CHECK_COM(hr);
    *pstrReply = bstrReply.m_str;
Exit0:
    return hr;
}

HRESULT CLoginModel::GetQQNickName(UINT cArgs, const VARIANT* args, VARIANT* pVarResult)
{
    HRESULT hr = S_OK;
    if (cArgs != 3) {
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:cArgs == 3");
        return S_OK;
    }
    const CString strVericode = ArgText(args[2]);
    const CString strToken = ArgText(args[1]);
    const CString strOpenIdStep4 = ArgText(args[0]);
    // One exchange per authorisation that came back through the redirect with its state.
    const bool bReturned = m_bQQReturned;
    m_bQQReturned = false;
    m_strQQState.Empty();
    if (!bReturned) {
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:m_bQQReturned");
        return S_OK;
    }
    CString strSecret, strReply, strParams, strNonce;
    std::vector<CString> vecRes;
    CString strNewToken, strTokenSecret, strOpenId;
    hr = m_gateway.GetUserConfig(kQQSecretConfigKey, strSecret, L"");
    if (FAILED(hr) || strSecret.IsEmpty()) {
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:!strSecret.IsEmpty()");
        return S_OK;
    }

    // The verifier for an access token.
    strNonce = NewQQNonce();
    ERROR_CHECK_BOOLEX(!strNonce.IsEmpty(), E_FAIL);
    strParams.Format(L"oauth_consumer_key=%s&oauth_nonce=%s&oauth_signature_method=HMAC-SHA1&oauth_timestamp=%s"
                     L"&oauth_token=%s&oauth_vericode=%s&oauth_version=1.0",
                     kQQAppId, strNonce.GetString(), GetTimeStampString().GetString(), Encoded(strToken).GetString(),
                     Encoded(strVericode).GetString());
    hr = SignedQQRequest(kQQAccessTokenUrl, strParams, strSecret + L"&", &strReply);
    if (FAILED(hr))
        goto Exit0;
    vecRes = SplitPairs(strReply);
    ASSERT(vecRes.size() == 5);  // token, token secret, open id and two more
    strNewToken = PairValue(vecRes, L"oauth_token");
    strTokenSecret = PairValue(vecRes, L"oauth_token_secret");
    strOpenId = PairValue(vecRes, L"openid");
    // Another QQ user than the page named: the login ends here.
    ASSERT(strOpenId == strOpenIdStep4);
    ERROR_CHECK_BOOLEX(!strOpenId.IsEmpty(), E_ACCESSDENIED);
    if (strOpenId != strOpenIdStep4)
        goto Exit0;

    // The access token for the user's profile.
    strNonce = NewQQNonce();
    ERROR_CHECK_BOOLEX(!strNonce.IsEmpty(), E_FAIL);
    strParams.Format(L"format=json&oauth_consumer_key=%s&oauth_nonce=%s&oauth_signature_method=HMAC-SHA1"
                     L"&oauth_timestamp=%s&oauth_token=%s&oauth_version=1.0&openid=%s",
                     kQQAppId, strNonce.GetString(), GetTimeStampString().GetString(),
                     Encoded(strNewToken).GetString(), Encoded(strOpenId).GetString());
    hr = SignedQQRequest(kQQUserInfoUrl, strParams, strSecret + L"&" + Encoded(strTokenSecret), &strReply);
    if (SUCCEEDED(hr) && pVarResult) {
        SetScriptResult(pVarResult, strReply);
    }
Exit0:
    return S_OK;
}

HRESULT CLoginModel::ConfirmQQAccount(LPCWSTR szToken, LPCWSTR szUserId)
{
    HRESULT hr = E_ACCESSDENIED;
    const CString strHeld = m_gateway.GetToken();
    CComBSTR bstrUserName, bstrToken, bstrUserId, bstrKey;
    if (SUCCEEDED(m_gateway.SetToken(szToken)) &&
        SUCCEEDED(m_gateway.GetUserInfo(&bstrUserName, &bstrToken, &bstrUserId, &bstrKey)) &&
        !IsStrEmpty(szUserId) && CString(bstrUserId.m_str).CompareNoCase(szUserId) == 0)
        return S_OK;
    // Not the account the page named: the engine keeps the token it had.
    m_gateway.SetToken(strHeld);
    LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:the engine confirms the QQ account");
    return hr;
}

HRESULT CLoginModel::SaveQQLoginRes(UINT cArgs, const VARIANT* args, VARIANT* pVarResult)
{
    (void)pVarResult;
    if (cArgs < 7) {
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOLEX:cArgs >= 7");
        return E_POINTER;
    }
    // The arguments come last first: the account's seven fields always close the list.
    const CString strUserId = ArgText(args[0]);
    CString strUserName = ArgText(args[1]);
    const CString strEmail = ArgText(args[2]);
    CString strDisplayName = ArgText(args[3]);
    const CString strLoginExtra = ArgText(args[4]);
    const CString strEmailStatus = ArgText(args[5]);
    const CString strToken = ArgText(args[6]);
    const CString strKey = cArgs >= 8 ? ArgText(args[7]) : CString();
    CString strPreviousUserId;
    if (cArgs >= 9) {
        CComVariant varPrevious;
        HRESULT hr = ::VariantChangeType(&varPrevious, const_cast<VARIANT*>(&args[8]), 0, VT_BSTR);
        if (FAILED(hr))
            return hr;
        strPreviousUserId = varPrevious.bstrVal;
    }
    ASSERT(!strUserId.IsEmpty());

    // The confirmation hands the engine the QQ token; a save refused after it gives the engine its
    // own token back, or the engine would go on with an account the user never took.
    const CString strHeld = m_gateway.GetToken();
    HRESULT hr = ConfirmQQAccount(strToken, strUserId);
    if (FAILED(hr))
        return hr;

    const CString strCurrent = GetUserId();
    if (!strCurrent.IsEmpty() && strCurrent.CompareNoCase(strUserId) != 0) {
        // The QQ account replaces the account the login began with.
        if (strPreviousUserId.IsEmpty() || strPreviousUserId.CompareNoCase(strCurrent) != 0) {
            m_gateway.SetToken(strHeld);
            return strPreviousUserId.CompareNoCase(kScriptObjectText) == 0 ? kQQOtherAccount : E_FAIL;
        }
        if (IsAccountFixed())
            m_gateway.ChangeOldUidInfoToNew(strPreviousUserId, strUserId);
        else
            m_gateway.DelOldUIDInfo(strPreviousUserId);
    } else {
        const CString strSuffix = LoadResString(kQQSuffixId);
        if (strDisplayName.Find(strSuffix) < 0) {
            strDisplayName += strSuffix;
            if (strEmail.IsEmpty())
                strUserName += strSuffix;
        }
    }
    SetLoginResult(L"", L"", strUserName, strUserId, strToken, strKey, kQQLoginType, strLoginExtra, strDisplayName,
                   strEmail, strEmailStatus);
    m_result.bSucceeded = 1;
    return S_OK;
}
