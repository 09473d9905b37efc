/*
 * A text's UTF-16 bytes go through DPAPI and are written as two hex digits per byte; UnprotectText
 * takes the same steps backwards. Both get their entropy from EntropyOf, so the purpose must match
 * character for character, case included. Prompts are forbidden: a call that would need one fails
 * instead.
 */
#include "encrypt/protect.h"

#include <wincrypt.h>

#include <cwchar>
#include <vector>

namespace {

const wchar_t kHexDigits[] = L"0123456789abcdef";

int HexValue(WCHAR ch)
{
    if (ch >= L'0' && ch <= L'9')
        return ch - L'0';
    if (ch >= L'a' && ch <= L'f')
        return ch - L'a' + 10;
    if (ch >= L'A' && ch <= L'F')
        return ch - L'A' + 10;
    return -1;
}

// The blob points into szPurpose without copying it, so the string must outlive the blob's use.
// For a null or empty purpose cbData stays 0, and the callers then pass no entropy at all.
DATA_BLOB EntropyOf(LPCWSTR szPurpose)
{
    DATA_BLOB blob = {};
    if (szPurpose && *szPurpose) {
        blob.cbData = static_cast<DWORD>(wcslen(szPurpose) * sizeof(WCHAR));
        blob.pbData = reinterpret_cast<BYTE*>(const_cast<LPWSTR>(szPurpose));
    }
    return blob;
}

}  // namespace

CString ProtectText(LPCWSTR szText, LPCWSTR szPurpose)
{
    CString strForm;
    if (!szText || !*szText)
        return strForm;
    // The terminating zero is not protected; UnprotectText gets the length back from the blob's
    // size.
    DATA_BLOB in = {static_cast<DWORD>(wcslen(szText) * sizeof(WCHAR)),
                    reinterpret_cast<BYTE*>(const_cast<LPWSTR>(szText))};
    DATA_BLOB entropy = EntropyOf(szPurpose);
    DATA_BLOB out = {};
    if (!::CryptProtectData(&in, nullptr, entropy.cbData ? &entropy : nullptr, nullptr, nullptr,
                            CRYPTPROTECT_UI_FORBIDDEN, &out))
        return strForm;
    LPWSTR pszForm = strForm.GetBuffer(static_cast<int>(out.cbData * 2));
    for (DWORD i = 0; i < out.cbData; ++i) {
        // High digit first: 0xA5 becomes "a5".
        pszForm[2 * i] = kHexDigits[out.pbData[i] >> 4];
        pszForm[2 * i + 1] = kHexDigits[out.pbData[i] & 0x0F];
    }
    strForm.ReleaseBuffer(static_cast<int>(out.cbData * 2));
    ::LocalFree(out.pbData);
    return strForm;
}

BOOL UnprotectText(LPCWSTR szProtected, LPCWSTR szPurpose, CString& strText)
{
    // Emptied before the first check, so no failing return leaves an old text behind.
    strText.Empty();
    size_t nChars = szProtected ? wcslen(szProtected) : 0;
    if (nChars == 0)
        return TRUE;
    // Every byte takes two digits, so an odd length cannot be a whole form.
    if (nChars % 2 != 0)
        return FALSE;
    std::vector<BYTE> bytes(nChars / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        int nHigh = HexValue(szProtected[2 * i]);
        int nLow = HexValue(szProtected[2 * i + 1]);
        if (nHigh < 0 || nLow < 0)
            return FALSE;
        bytes[i] = static_cast<BYTE>((nHigh << 4) | nLow);
    }
    DATA_BLOB in = {static_cast<DWORD>(bytes.size()), bytes.data()};
    DATA_BLOB entropy = EntropyOf(szPurpose);
    DATA_BLOB out = {};
    if (!::CryptUnprotectData(&in, nullptr, entropy.cbData ? &entropy : nullptr, nullptr, nullptr,
                              CRYPTPROTECT_UI_FORBIDDEN, &out))
        return FALSE;
    // The outcome is kept until the end so that the plain text is wiped and freed even when its
    // size is not a whole number of characters.
    BOOL bOk = out.cbData % sizeof(WCHAR) == 0;
    if (bOk)
        strText.SetString(reinterpret_cast<LPCWSTR>(out.pbData), static_cast<int>(out.cbData / sizeof(WCHAR)));
    ::SecureZeroMemory(out.pbData, out.cbData);
    ::LocalFree(out.pbData);
    return bOk;
}
