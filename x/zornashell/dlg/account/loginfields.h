// The fixed text fields of the engine's login records, read and written within their bounds, and
// secrets wiped from memory once used. Internal to the login model.
#pragma once

#include <atlstr.h>

#include <windows.h>

#include <cstring>
#include <cwchar>

namespace loginfields {

// Cut to N - 1 characters, always terminated.
template <size_t N>
void CopyField(WCHAR (&field)[N], LPCWSTR szText)
{
    const size_t cch = szText ? wcsnlen(szText, N - 1) : 0;
    if (cch)
        std::memcpy(field, szText, cch * sizeof(WCHAR));
    field[cch] = L'\0';
}

template <size_t N>
CString FieldText(const WCHAR (&field)[N])
{
    return CString(field, static_cast<int>(wcsnlen(field, N)));
}

inline void WipeText(CString& strText)
{
    if (strText.IsEmpty())
        return;
    SecureZeroMemory(strText.GetBuffer(), strText.GetLength() * sizeof(WCHAR));
    strText.ReleaseBuffer(0);
}

}  // namespace loginfields
