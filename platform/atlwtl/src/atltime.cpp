// The text form of CTimeSpan.
#include "atltime.h"

#include <cwchar>
#include <string>

namespace ATL {

namespace {

// Appends a decimal number zero-padded to minWidth characters, sign included (as printf's "%02ld").
void AppendNumber(std::wstring& text, LONGLONG value, int minWidth)
{
    // The sign takes one place of the width: with minWidth 2 the value 5 gives "05" and -5 gives
    // "-5".
    const size_t minDigits = static_cast<size_t>(value < 0 ? minWidth - 1 : minWidth);
    // Negating in unsigned arithmetic also works for the lowest LONGLONG, whose positive
    // counterpart does not fit the signed type.
    unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    std::wstring digits;
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    if (digits.size() < minDigits)
        digits.insert(0, minDigits - digits.size(), L'0');
    if (value < 0)
        text += L'-';
    text += digits;
}

} // namespace

int CTimeSpan::Format(LPWSTR pszBuffer, int cchBuffer, LPCWSTR pszFormat) const
{
    std::wstring text;
    for (LPCWSTR p = pszFormat; *p != L'\0'; ++p) {
        // A '%' at the very end is copied as text; read as a specifier it would take p past the
        // terminator.
        if (*p != L'%' || p[1] == L'\0') {
            text += *p;
            continue;
        }
        switch (*++p) {
        case L'D':
            AppendNumber(text, GetDays(), 1);
            break;
        case L'H':
            AppendNumber(text, GetHours(), 2);
            break;
        case L'M':
            AppendNumber(text, GetMinutes(), 2);
            break;
        case L'S':
            AppendNumber(text, GetSeconds(), 2);
            break;
        case L'%':
            text += L'%';
            break;
        default:
            text += L'%';
            text += *p;
            break;
        }
    }
    const int length = static_cast<int>(text.size());
    // The full length is returned even when the text is cut: length 8 with cchBuffer 5 writes four
    // characters and a zero and returns 8. With cchBuffer 0 the buffer is not touched, so it may
    // be null.
    if (cchBuffer > 0) {
        const int copied = length < cchBuffer ? length : cchBuffer - 1;
        wmemcpy(pszBuffer, text.data(), copied);
        pszBuffer[copied] = L'\0';
    }
    return length;
}

CString CTimeSpan::Format(LPCWSTR pszFormat) const
{
    CString text;
    // This pass only measures; the second one writes, with one more place for the terminator.
    const int length = Format(nullptr, 0, pszFormat);
    Format(text.GetBuffer(length), length + 1, pszFormat);
    text.ReleaseBuffer(length);
    return text;
}

} // namespace ATL
