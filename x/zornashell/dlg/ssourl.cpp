/*
 * Builds links that open a page of the site with the user already logged in. MakeSsoActionUrl
 * forms the base link from an action word and hands it to MakeSsoUrl, which reads the token once,
 * takes the time and nonce through g_pSeams, and puts the same values into both the link and the
 * signed text, so that the two agree. A missing token, key or signature leaves its field empty,
 * and the link is still returned. The seam pointer is a plain global without a lock.
 */
#include "dlg/ssourl.h"

#include "errorcheck/errorcheck.h"
#include "zorna/config.h"
#include "zorna/zorna_hlp.h"
#include "zornahelper/zornahelper.h"

#include <wincrypt.h>

#include <ctime>

const wchar_t kSsoKeySection[] = L"VeltaShell";
const wchar_t kSsoKeyName[] = L"SsoSignKey";

namespace {

constexpr uint32_t kNonceMask = 0x7FFF;  // the nonce is 0 to 32767, as the site reads it
const wchar_t kSsoPath[] = L"/api.php?ac=client&op=clientsso&acmod=";

int64_t SystemNow()
{
    return static_cast<int64_t>(std::time(nullptr));
}

uint32_t SystemNonce()
{
    uint32_t value = 0;
    HCRYPTPROV hProv = 0;
    // CRYPT_VERIFYCONTEXT opens the provider without a stored key container, and CRYPT_SILENT
    // keeps it from showing any window.
    if (::CryptAcquireContextW(&hProv, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT | CRYPT_SILENT)) {
        if (!::CryptGenRandom(hProv, sizeof(value), reinterpret_cast<BYTE*>(&value)))
            LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:CryptGenRandom");
        ::CryptReleaseContext(hProv, 0);
    } else {
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:CryptAcquireContextW");
    }
    return value & kNonceMask;
}

const SsoSeams kSystemSeams = {&SystemNow, &SystemNonce};
const SsoSeams* g_pSeams = &kSystemSeams;

CStringA ToUtf8(LPCWSTR szText)
{
    CStringA strUtf8;
    if (!szText || !*szText)
        return strUtf8;
    // A length of -1 makes the count include the closing null: "é" gives 3, and ReleaseBuffer
    // below keeps 2. So 1 means no text and 0 a failed conversion.
    int cb = ::WideCharToMultiByte(CP_UTF8, 0, szText, -1, nullptr, 0, nullptr, nullptr);
    if (cb <= 1)
        return strUtf8;
    LPSTR p = strUtf8.GetBuffer(cb);
    ::WideCharToMultiByte(CP_UTF8, 0, szText, -1, p, cb, nullptr, nullptr);
    strUtf8.ReleaseBuffer(cb - 1);
    return strUtf8;
}

bool IsUnreserved(unsigned char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' ||
           ch == '.' || ch == '_' || ch == '~';
}

}  // namespace

void SetSsoSeams(const SsoSeams* pSeams)
{
    // The pointer is kept, not a copy, so the caller's structure must live until another call
    // replaces it.
    g_pSeams = pSeams ? pSeams : &kSystemSeams;
}

CStringA Base64Encode(const BYTE* pData, size_t cbData)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    CStringA strOut;
    // Three bytes become four characters. A short last group is filled with '=': the single byte
    // 0x4D gives indexes 19 and 16, hence "TQ==".
    for (size_t i = 0; pData && i < cbData; i += 3) {
        uint32_t group = static_cast<uint32_t>(pData[i]) << 16;
        size_t n = cbData - i;
        if (n > 1)
            group |= static_cast<uint32_t>(pData[i + 1]) << 8;
        if (n > 2)
            group |= pData[i + 2];
        strOut += kAlphabet[(group >> 18) & 0x3F];
        strOut += kAlphabet[(group >> 12) & 0x3F];
        strOut += n > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        strOut += n > 2 ? kAlphabet[group & 0x3F] : '=';
    }
    return strOut;
}

CStringA UrlEncode(LPCWSTR szText)
{
    static const char kHex[] = "0123456789ABCDEF";
    CStringA strUtf8 = ToUtf8(szText);
    CStringA strOut;
    for (int i = 0; i < strUtf8.GetLength(); ++i) {
        // Without the unsigned cast a byte such as 0xC3 would be negative and index outside kHex.
        unsigned char ch = static_cast<unsigned char>(strUtf8[i]);
        if (IsUnreserved(ch)) {
            strOut += static_cast<char>(ch);
        } else {
            strOut += '%';
            strOut += kHex[ch >> 4];
            strOut += kHex[ch & 0x0F];
        }
    }
    return strOut;
}

CString GetTimeStampString()
{
    CString strTime;
    strTime.Format(L"%lld", static_cast<long long>(g_pSeams->pfnNow()));
    return strTime;
}

CString MakeSsoUrl(LPCWSTR szBaseUrl, LPCWSTR szAction)
{
    return MakeSsoUrl(szBaseUrl, szAction, CZornahelper::Instance());
}

CString MakeSsoUrl(LPCWSTR szBaseUrl, LPCWSTR szAction, CZornahelper& gateway)
{
    CString strToken = gateway.GetToken();
    CStringA strTokenUtf8 = ToUtf8(strToken);
    // Base64 can yield '+', '/' and '=', which have their own meaning in a query, so "TQ=="
    // travels as "TQ%3D%3D".
    CString strSid(UrlEncode(CString(Base64Encode(reinterpret_cast<const BYTE*>(strTokenUtf8.GetString()),
                                                  static_cast<size_t>(strTokenUtf8.GetLength())))));
    CString strTime = GetTimeStampString();
    CString strNonce;
    strNonce.Format(L"%u", static_cast<unsigned>(g_pSeams->pfnNonce() & kNonceMask));
    CString strAction(szAction ? szAction : L"");

    CString strUrl(szBaseUrl ? szBaseUrl : L"");
    // Every field starts with '&', so the base link must already contain its '?'.
    strUrl += L"&t=" + strTime + L"&n=" + strNonce + L"&sid=" + strSid;

    CString strSignature;
    CString strKey = CConfig::Instance().GetString(kSsoKeySection, kSsoKeyName, L"", CConfig::kDefaultMaxLength);
    if (strKey.IsEmpty()) {
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOLEX:!strSsoSignKey.IsEmpty()");
    } else {
        CString strSigned;
        CComBSTR bstrSignature;
        // The raw token is signed, not its encoded form: token "abc", time 1700000000, nonce 42
        // and action "home" give "ssoabc&1700000000&42&home".
        strSigned.Format(L"sso%s&%s&%s&%s", strToken.GetString(), strTime.GetString(), strNonce.GetString(),
                         strAction.GetString());
        if (SUCCEEDED(gateway.HmacSha1(strSigned, strKey, &bstrSignature)))
            strSignature = bstrSignature.m_str;
        ::SecureZeroMemory(strKey.GetBuffer(), strKey.GetLength() * sizeof(WCHAR));
        // Called without a length, ReleaseBuffer measures up to the first null, so the zeroed
        // string ends up empty.
        strKey.ReleaseBuffer();
    }
    strUrl += L"&s=" + CString(UrlEncode(strSignature));
    return strUrl;
}

CString MakeSsoActionUrl(LPCWSTR szAction, CZornahelper& gateway)
{
    // The link gets the encoded action, while the signature is computed over the plain one: "a b"
    // is sent as "a%20b" but signed as "a b".
    CString strBase = GetWebServerUrl(kSsoPath, TRUE) + CString(UrlEncode(szAction));
    return MakeSsoUrl(strBase, szAction, gateway);
}
