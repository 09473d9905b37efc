/*
 * Computes a keyed SHA-1 digest with Windows' BCrypt and returns it as Base64 text. Each call
 * opens its own provider and hash object and closes both on every return, so calls share no state.
 * BCrypt's statuses are turned into HRESULTs, and the output string is written only when every
 * step has succeeded.
 */
#include "hmacsha1.h"

#include <bcrypt.h>

#include <memory>

namespace velta {

namespace {

constexpr ULONG kSha1Bytes = 20;

std::wstring Base64(const unsigned char* bytes, size_t count)
{
    // Three bytes fill 24 bits of v and give four 6-bit indexes; missing bytes count as zero and
    // become "=". The bytes 4D 61 give v = 0x4D6100, indexes 19, 22 and 4, hence "TWE=".
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::wstring out;
    for (size_t i = 0; i < count; i += 3) {
        unsigned v = static_cast<unsigned>(bytes[i]) << 16;
        if (i + 1 < count)
            v |= static_cast<unsigned>(bytes[i + 1]) << 8;
        if (i + 2 < count)
            v |= bytes[i + 2];
        out += static_cast<wchar_t>(kAlphabet[(v >> 18) & 63]);
        out += static_cast<wchar_t>(kAlphabet[(v >> 12) & 63]);
        out += i + 1 < count ? static_cast<wchar_t>(kAlphabet[(v >> 6) & 63]) : L'=';
        out += i + 2 < count ? static_cast<wchar_t>(kAlphabet[v & 63]) : L'=';
    }
    return out;
}

// Warning and error statuses are negative and stay negative as HRESULTs, so FAILED catches both.
HRESULT FromStatus(NTSTATUS status) { return status >= 0 ? S_OK : HRESULT_FROM_NT(status); }

}  // namespace

HRESULT HmacSha1Base64(const std::string& data, const std::string& key, std::wstring* pSignature)
{
    BCRYPT_ALG_HANDLE hAlg = nullptr;
    HRESULT hr = FromStatus(BCryptOpenAlgorithmProvider(&hAlg, BCRYPT_SHA1_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG));
    if (FAILED(hr))
        return hr;
    // Declared before the hash guard so that it is destroyed after it: the hash goes first, then
    // its provider.
    std::unique_ptr<void, void (*)(void*)> alg(hAlg, [](void* h) { BCryptCloseAlgorithmProvider(h, 0); });

    BCRYPT_HASH_HANDLE hHash = nullptr;
    // BCrypt takes non-const buffers; it does not write to them.
    hr = FromStatus(BCryptCreateHash(hAlg, &hHash, nullptr, 0,
                                     reinterpret_cast<PUCHAR>(const_cast<char*>(key.data())),
                                     static_cast<ULONG>(key.size()), 0));
    if (FAILED(hr))
        return hr;
    std::unique_ptr<void, void (*)(void*)> hash(hHash, [](void* h) { BCryptDestroyHash(h); });

    // The 20 bytes always encode to 28 characters, the last one "=".
    unsigned char digest[kSha1Bytes];
    hr = FromStatus(BCryptHashData(hHash, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())),
                                   static_cast<ULONG>(data.size()), 0));
    if (SUCCEEDED(hr))
        hr = FromStatus(BCryptFinishHash(hHash, digest, kSha1Bytes, 0));
    if (SUCCEEDED(hr))
        *pSignature = Base64(digest, kSha1Bytes);
    return hr;
}

}  // namespace velta
