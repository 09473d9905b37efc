// A wide string whose comparisons ignore case (the C runtime's rules, as CString::CompareNoCase):
// the key of the program's name tables. Every comparison with a CNoCaseString on either side, also
// against a plain CString or a text pointer, ignores case; CString's own case-sensitive
// operators never get the chance.
#pragma once

#include <atlstr.h>

class CNoCaseString : public CString {
public:
    CNoCaseString() = default;
    CNoCaseString(LPCWSTR psz) : CString(psz) {}
    CNoCaseString(const CString& str) : CString(str) {}
    CNoCaseString(CString&& str) noexcept : CString(std::move(str)) {}

    static int Compare(LPCWSTR a, LPCWSTR b) { return _wcsicmp(a ? a : L"", b ? b : L""); }

#define NOCASESTRING_COMPARISONS_(op)                                                                  \
    friend bool operator op(const CNoCaseString& a, const CNoCaseString& b) { return Compare(a, b) op 0; } \
    friend bool operator op(const CNoCaseString& a, const CString& b) { return Compare(a, b) op 0; }       \
    friend bool operator op(const CString& a, const CNoCaseString& b) { return Compare(a, b) op 0; }       \
    friend bool operator op(const CNoCaseString& a, LPCWSTR b) { return Compare(a, b) op 0; }              \
    friend bool operator op(LPCWSTR a, const CNoCaseString& b) { return Compare(a, b) op 0; }
    NOCASESTRING_COMPARISONS_(==)
    NOCASESTRING_COMPARISONS_(!=)
    NOCASESTRING_COMPARISONS_(<)
    NOCASESTRING_COMPARISONS_(>)
    NOCASESTRING_COMPARISONS_(<=)
    NOCASESTRING_COMPARISONS_(>=)
#undef NOCASESTRING_COMPARISONS_
};
