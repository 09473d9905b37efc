// MD5 (RFC 1321) as 32 lower-case hexadecimal digits, computed by the system's CryptoAPI (the base
// provider's MD5): the program carries no digest code of its own.
#pragma once

#include <atlstr.h>

class MD5_Str {
public:
    // The digest of cbData bytes, each byte as "%02x". False, with strHex emptied, when the system's
    // provider cannot compute it.
    static bool Digest(const void* pData, size_t cbData, CString& strHex);
};
