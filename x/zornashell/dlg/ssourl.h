// Signed single-sign-on links: a page of the service opened in the user's browser already logged
// in. The link carries the time, a nonce, the session token (Base64, then URL-encoded) and the
// signature the engine computes over them with the signing key. The key is a setting (velta.ini,
// section "VeltaShell", "SsoSignKey"): it goes to the engine only, never into the link or the log.
#pragma once

#include <atlstr.h>

#include <windows.h>

#include <cstdint>

class CZornahelper;

// The base link is the caller's (GetWebServerUrl with https and the "clientsso" path and the action
// word); "&t=", "&n=", "&sid=" and "&s=" follow. Never fails: no token gives an empty "sid", a
// signature that cannot be had (no key, the engine refuses) an empty "s", which the site refuses.
CString MakeSsoUrl(LPCWSTR szBaseUrl, LPCWSTR szAction);
CString MakeSsoUrl(LPCWSTR szBaseUrl, LPCWSTR szAction, CZornahelper& gateway);
// The link of an action word: the web server over https, "/api.php?ac=client&op=clientsso&acmod=",
// the word, then MakeSsoUrl.
CString MakeSsoActionUrl(LPCWSTR szAction, CZornahelper& gateway);

// Base64 (standard alphabet, '=' fill, no line breaks).
CStringA Base64Encode(const BYTE* pData, size_t cbData);
// The UTF-8 bytes of the text with every byte outside the unreserved set (letters, digits, '-',
// '.', '_', '~') written as '%' and two upper-case hexadecimal digits.
CStringA UrlEncode(LPCWSTR szText);
// Seconds since 1970-01-01 00:00 UTC as decimal text.
CString GetTimeStampString();

// What the links read of the world; tests put in their own (null: the system's). The clock gives
// seconds since 1970; the nonce is 0 to 32767, from the system's cryptographic random source.
struct SsoSeams {
    int64_t (*pfnNow)();
    uint32_t (*pfnNonce)();
};
void SetSsoSeams(const SsoSeams* pSeams);

// The settings name of the signing key.
extern const wchar_t kSsoKeySection[];
extern const wchar_t kSsoKeyName[];
