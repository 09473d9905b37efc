// Out-of-line parts of atlstr.h: the two string classes, compiled once here, and the string
// table reader.
#include "atlstr.h"

namespace ATL {

template class CStringT<wchar_t>;
template class CStringT<char>;

const wchar_t* AtlGetStringResourceImage(HINSTANCE hInstance, UINT nID, WORD wLanguage, bool useLanguage, int* pcch)
{
    *pcch = 0;
    if (nID > 0xFFFF) return nullptr;
    // Strings are stored in blocks of 16: block n + 1 holds ids 16n to 16n + 15, each as a count
    // followed by that many characters (no terminator); a missing id has the count 0.
    const LPCWSTR pszBlock = MAKEINTRESOURCEW((nID >> 4) + 1);
    const HRSRC hResource = useLanguage ? ::FindResourceExW(hInstance, RT_STRING, pszBlock, wLanguage)
                                        : ::FindResourceW(hInstance, pszBlock, RT_STRING);
    if (!hResource) return nullptr;
    const HGLOBAL hGlobal = ::LoadResource(hInstance, hResource);
    const WORD* p = hGlobal ? static_cast<const WORD*>(::LockResource(hGlobal)) : nullptr;
    if (!p) return nullptr;
    const WORD* const pEnd = p + ::SizeofResource(hInstance, hResource) / sizeof(WORD);
    for (UINT i = 0; i < (nID & 15); ++i) {
        if (p >= pEnd) return nullptr;
        p += 1 + *p;
    }
    if (p >= pEnd || *p == 0 || *p > pEnd - p - 1) return nullptr;
    *pcch = *p;
    return reinterpret_cast<const wchar_t*>(p + 1);
}

}  // namespace ATL
