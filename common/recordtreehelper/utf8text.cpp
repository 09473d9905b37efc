#include "utf8text.h"

#include <climits>

namespace {

// One UTF-16 unit needs at most 3 UTF-8 bytes (a surrogate pair: 4 bytes for 2 units).
constexpr int kMaxUtf8BytesPerUnit = 3;

// Most names and many values are plain ASCII: those are copied unit by unit, which is much
// cheaper than a call into the system's converter.
template <typename Ch>
bool IsAscii(const Ch* p, size_t cch)
{
    for (size_t i = 0; i < cch; ++i) {
        if (static_cast<unsigned>(p[i]) >= 0x80)
            return false;
    }
    return true;
}

}  // namespace

// Encoded here rather than by the system: the record tree converts many short texts, and a call
// into the system's converter costs more than the encoding itself. A lone surrogate becomes U+FFFD,
// as the system makes it.
void ToUtf8(LPCWSTR pch, int cch, std::string& out)
{
    out.clear();
    if (!pch || cch <= 0 || cch > INT_MAX / kMaxUtf8BytesPerUnit)
        return;
    if (IsAscii(pch, static_cast<size_t>(cch))) {
        out.assign(pch, pch + cch);
        return;
    }
    out.resize(static_cast<size_t>(cch) * kMaxUtf8BytesPerUnit);
    char* p = &out[0];
    for (int i = 0; i < cch; ++i) {
        unsigned cp = pch[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < cch && pch[i + 1] >= 0xDC00 && pch[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (pch[i + 1] - 0xDC00u);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            *p++ = static_cast<char>(cp);
        } else if (cp < 0x800) {
            *p++ = static_cast<char>(0xC0 | (cp >> 6));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *p++ = static_cast<char>(0xE0 | (cp >> 12));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *p++ = static_cast<char>(0xF0 | (cp >> 18));
            *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    out.resize(static_cast<size_t>(p - out.data()));
}

CString FromUtf8(const char* pch, size_t cb)
{
    CString out;
    if (!pch || cb == 0 || cb > INT_MAX)
        return out;
    // Every UTF-16 unit takes at least one byte, so cb units always suffice.
    const int cchMax = static_cast<int>(cb);
    wchar_t* buffer = out.GetBuffer(cchMax);
    int cch = 0;
    if (IsAscii(pch, cb)) {
        for (; cch < cchMax; ++cch)
            buffer[cch] = static_cast<wchar_t>(pch[cch]);
    } else {
        cch = MultiByteToWideChar(CP_UTF8, 0, pch, cchMax, buffer, cchMax);
    }
    out.ReleaseBufferSetLength(cch > 0 ? cch : 0);
    return out;
}
