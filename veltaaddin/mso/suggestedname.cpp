/*
 * Turns free text into a file name suggestion in two steps: CleanNameText strips and trims, then
 * FinishSuggestedName drops the extension and limits the length.
 */
#include "suggestedname.h"

#include <shlwapi.h>

namespace {

bool IsControl(wchar_t ch)
{
    return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F) || ch == 0x2028 || ch == 0x2029;
}

}  // namespace

CString StripControls(LPCWSTR szText)
{
    CString strOut;
    if (!szText) return strOut;
    for (const wchar_t* p = szText; *p; ++p) {
        if (!IsControl(*p)) strOut.AppendChar(*p);
    }
    return strOut;
}

bool HasUnusableNameChar(LPCWSTR szText)
{
    // Null text counts as having no such character.
    return szText && ::wcspbrk(szText, L"\\/:*?\"<>|") != nullptr;
}

CString CleanNameText(LPCWSTR szText)
{
    // Stripping comes first because a control character at the end would shield the blank before
    // it from Trim.
    CString strText = StripControls(szText);
    strText.Trim();
    return strText;
}

CString FinishSuggestedName(LPCWSTR szCleanText)
{
    CString strName(szCleanText ? szCleanText : L"");
    if (strName.IsEmpty()) return strName;
    // The shell's rule: PathFindExtension gives the last "." with no blank or backslash after it.
    const int nExtension = static_cast<int>(::PathFindExtensionW(strName.GetString()) - strName.GetString());
    // Without an extension the function points at the terminating null, so the whole text stays.
    // ".docx" becomes empty.
    strName.Truncate(nExtension);
    if (strName.GetLength() > kMaxSuggestedNameChars) {
        int nKeep = kMaxSuggestedNameChars;
        // If position 99 holds the first half of a pair, 99 characters are kept instead of 100.
        if (IS_HIGH_SURROGATE(strName[nKeep - 1])) --nKeep;
        strName.Truncate(nKeep);
        // The cut can fall just after a blank.
        strName.TrimRight();
    }
    return strName;
}
