// The signature that the adapter's HmacSha1 returns: HMAC-SHA1 of the data under the key (both as
// UTF-8), in Base64, as OAuth 1.0's HMAC-SHA1 method defines it.
#pragma once

#include <windows.h>

#include <string>

namespace velta {

HRESULT HmacSha1Base64(const std::string& data, const std::string& key, std::wstring* pSignature);

}  // namespace velta
