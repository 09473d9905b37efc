/*
 * Computes an MD5 digest through the Windows CryptoAPI and returns it as lowercase hex text. Two
 * small owners release the provider and the hash; Digest declares the provider first, so the hash
 * made from it is destroyed before it.
 */
#include "hwinfo/md5_str.h"

#include <wincrypt.h>

#include <algorithm>

namespace {

constexpr DWORD kMd5Bytes = 16;

class CryptProvider {
public:
    CryptProvider()
    {
        // A verify context: hashing only, no key container is opened or created.
        if (!CryptAcquireContextW(&m_handle, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
            m_handle = 0;
    }
    ~CryptProvider()
    {
        if (m_handle)
            CryptReleaseContext(m_handle, 0);
    }
    CryptProvider(const CryptProvider&) = delete;
    CryptProvider& operator=(const CryptProvider&) = delete;
    HCRYPTPROV Get() const { return m_handle; }

private:
    HCRYPTPROV m_handle = 0;
};

class CryptHash {
public:
    CryptHash(HCRYPTPROV provider, ALG_ID algorithm)
    {
        // A provider that could not be acquired is 0 and leaves the hash 0 too, so Digest has to
        // test only the hash.
        if (!provider || !CryptCreateHash(provider, algorithm, 0, 0, &m_handle))
            m_handle = 0;
    }
    ~CryptHash()
    {
        if (m_handle)
            CryptDestroyHash(m_handle);
    }
    CryptHash(const CryptHash&) = delete;
    CryptHash& operator=(const CryptHash&) = delete;
    HCRYPTHASH Get() const { return m_handle; }

private:
    HCRYPTHASH m_handle = 0;
};

}  // namespace

bool MD5_Str::Digest(const void* pData, size_t cbData, CString& strHex)
{
    // Emptied first, so a failed call does not leave an earlier digest in the caller's string.
    strHex.Empty();
    CryptProvider provider;
    CryptHash hash(provider.Get(), CALG_MD5);
    if (!hash.Get())
        return false;
    // CryptHashData takes at most a DWORD of bytes at a time.
    const BYTE* p = static_cast<const BYTE*>(pData);
    while (cbData > 0) {
        const DWORD cb = static_cast<DWORD>(std::min<size_t>(cbData, MAXDWORD));
        if (!CryptHashData(hash.Get(), p, cb, 0))
            return false;
        p += cb;
        cbData -= cb;
    }
    BYTE digest[kMd5Bytes] = {};
    DWORD cbDigest = sizeof digest;
    if (!CryptGetHashParam(hash.Get(), HP_HASHVAL, digest, &cbDigest, 0) || cbDigest != kMd5Bytes)
        return false;
    // Two digits for each byte, so 0x0A gives "0a" and 16 bytes give the 32 characters that
    // GetHardwareInfoMD5 checks for.
    for (BYTE b : digest)
        strHex.AppendFormat(L"%02x", b);
    return true;
}
