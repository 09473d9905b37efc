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
    const int cb = WideCharToMultiByte(CP_UTF8, 0, pch, cch, &out[0], static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(cb > 0 ? static_cast<size_t>(cb) : 0);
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
