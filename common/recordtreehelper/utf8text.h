// UTF-16 to UTF-8 and back for the record tree's conversions. Counted both ways, so embedded zeros
// travel like any other character. Text that is not well formed (a lone surrogate, a broken
// UTF-8 sequence) comes out with U+FFFD in its place, as the system's converters do it.
#pragma once

#include <atlstr.h>

#include <string>

// Replaces out's content (its buffer is reused).
void ToUtf8(LPCWSTR pch, int cch, std::string& out);
inline std::string ToUtf8(LPCWSTR pch, int cch)
{
    std::string out;
    ToUtf8(pch, cch, out);
    return out;
}
inline std::string ToUtf8(const CString& text) { return ToUtf8(text.GetString(), text.GetLength()); }
CString FromUtf8(const char* pch, size_t cb);
inline CString FromUtf8(const std::string& text) { return FromUtf8(text.data(), text.size()); }
