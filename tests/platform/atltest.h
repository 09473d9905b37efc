// Helpers of the ATL/WTL layer's tests: readable failure output for the layer's strings.
#pragma once

#include <atlstr.h>

#include <ostream>
#include <string>

namespace ATL {

// gtest prints values through PrintTo, found by argument-dependent lookup.
inline void PrintTo(const CStringW& s, std::ostream* os)
{
    const int cb = ::WideCharToMultiByte(CP_UTF8, 0, s.GetString(), s.GetLength(), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(cb > 0 ? cb : 0), '\0');
    if (cb > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, s.GetString(), s.GetLength(), utf8.data(), cb, nullptr, nullptr);
    *os << "L\"" << utf8 << "\" (" << s.GetLength() << " chars)";
}

inline void PrintTo(const CStringA& s, std::ostream* os)
{
    static const char kHex[] = "0123456789abcdef";
    *os << '"';
    for (int i = 0; i < s.GetLength(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7f) {
            *os << static_cast<char>(c);
        } else {
            *os << "\\x" << kHex[c >> 4] << kHex[c & 15];
        }
    }
    *os << "\" (" << s.GetLength() << " bytes)";
}

}  // namespace ATL
