// Text conversions between UTF-16 and multi-byte code pages: the CW2A/CA2W classes and the
// W2A/A2W macro family.
//
// Without a code page everything goes through the ANSI code page (CP_ACP: 932 on the Japanese
// systems the program runs on). Output buffers are sized by asking the system first, never by a
// fixed ratio: one UTF-16 unit can take three bytes in UTF-8, so a "twice the length" guess
// silently cuts Japanese text.
#pragma once

#include "atlcore.h"

#include <malloc.h>

#include <cwchar>
#include <cstring>

namespace ATL {

inline UINT _AtlGetConversionACP() { return CP_ACP; }

// Low-level converters over counted input (embedded zeros are converted like any other unit).
// The *Length functions give the output length in units for exactly cch input units.
inline int _AtlWideToMultiLength(const wchar_t* src, int cch, UINT cp)
{
    return (src && cch > 0) ? ::WideCharToMultiByte(cp, 0, src, cch, nullptr, 0, nullptr, nullptr) : 0;
}

inline int _AtlWideToMulti(const wchar_t* src, int cch, char* dst, int cbDst, UINT cp)
{
    return (src && cch > 0 && cbDst > 0) ? ::WideCharToMultiByte(cp, 0, src, cch, dst, cbDst, nullptr, nullptr) : 0;
}

inline int _AtlMultiToWideLength(const char* src, int cb, UINT cp)
{
    return (src && cb > 0) ? ::MultiByteToWideChar(cp, 0, src, cb, nullptr, 0) : 0;
}

inline int _AtlMultiToWide(const char* src, int cb, wchar_t* dst, int cchDst, UINT cp)
{
    return (src && cb > 0 && cchDst > 0) ? ::MultiByteToWideChar(cp, 0, src, cb, dst, cchDst) : 0;
}

// Generic form used by the string and converter classes: converts cch units of one character
// type into the other (a plain copy when both are wide).
inline int _AtlConvertLength(const wchar_t* src, int cch, char*, UINT cp) { return _AtlWideToMultiLength(src, cch, cp); }
inline int _AtlConvertLength(const char* src, int cch, wchar_t*, UINT cp) { return _AtlMultiToWideLength(src, cch, cp); }
inline int _AtlConvert(const wchar_t* src, int cch, char* dst, int cchDst, UINT cp) { return _AtlWideToMulti(src, cch, dst, cchDst, cp); }
inline int _AtlConvert(const char* src, int cch, wchar_t* dst, int cchDst, UINT cp) { return _AtlMultiToWide(src, cch, dst, cchDst, cp); }
inline int _AtlConvertLength(const wchar_t*, int cch, wchar_t*, UINT) { return cch > 0 ? cch : 0; }
inline int _AtlConvert(const wchar_t* src, int cch, wchar_t* dst, int cchDst, UINT)
{
    if (!src || cch <= 0 || cchDst < cch) return 0;
    for (int i = 0; i < cch; ++i) dst[i] = src[i];
    return cch;
}

inline int _AtlStrLen(const wchar_t* p) { return p ? static_cast<int>(std::wcslen(p)) : 0; }
inline int _AtlStrLen(const char* p) { return p ? static_cast<int>(std::strlen(p)) : 0; }

// A converted copy of a zero-terminated text, held in a small inline buffer or on the heap.
// A null input gives a null result. Not copyable: the result points into the object.
template <typename SrcChar, typename DstChar, int t_nBufferLength = 128>
class CConvertedText {
public:
    CConvertedText(const SrcChar* psz, UINT nCodePage = _AtlGetConversionACP()) : m_psz(m_szBuffer)
    {
        Init(psz, nCodePage);
    }
    ~CConvertedText()
    {
        if (m_psz != m_szBuffer) _AtlHeapFree(m_psz);
    }
    CConvertedText(const CConvertedText&) = delete;
    CConvertedText& operator=(const CConvertedText&) = delete;

    operator DstChar*() const { return m_psz; }

    DstChar* m_psz;
    DstChar m_szBuffer[t_nBufferLength];

private:
    void Init(const SrcChar* psz, UINT nCodePage)
    {
        if (!psz) {
            m_psz = nullptr;
            return;
        }
        const int cchSrc = _AtlStrLen(psz) + 1;  // the terminator converts too
        const int cchDst = _AtlConvertLength(psz, cchSrc, static_cast<DstChar*>(nullptr), nCodePage);
        if (cchDst <= 0) {  // nothing convertible: an empty text
            m_szBuffer[0] = 0;
            return;
        }
        if (cchDst > t_nBufferLength)
            m_psz = static_cast<DstChar*>(_AtlHeapAlloc(static_cast<size_t>(cchDst) * sizeof(DstChar)));
        if (_AtlConvert(psz, cchSrc, m_psz, cchDst, nCodePage) == cchDst)
            m_psz[cchDst - 1] = 0;
        else
            m_psz[0] = 0;
    }
};

template <int t_nBufferLength = 128>
using CW2AEX = CConvertedText<wchar_t, char, t_nBufferLength>;
template <int t_nBufferLength = 128>
using CA2WEX = CConvertedText<char, wchar_t, t_nBufferLength>;

// Const forms that need no copy: they hold the caller's pointer.
template <typename Char>
class CConstText {
public:
    CConstText(const Char* psz) : m_psz(psz) {}
    CConstText(const Char* psz, UINT) : m_psz(psz) {}
    operator const Char*() const { return m_psz; }
    const Char* m_psz;
};

typedef CW2AEX<> CW2A;
typedef CA2WEX<> CA2W;
typedef CConvertedText<wchar_t, wchar_t> CW2W;
typedef CConstText<wchar_t> CW2CW;

// TCHAR is wchar_t in every binary of the program (UNICODE is always defined).
typedef CW2W CW2T;
typedef CW2W CT2W;
typedef CW2CW CW2CT;
typedef CW2CW CT2CW;
typedef CA2W CA2T;
typedef CA2W CA2CT;
typedef CW2A CT2A;
typedef CW2A CT2CA;

// Helpers of the stack-buffer macros below. The *Size functions give the number of units to
// allocate for a zero-terminated input, the terminator included.
inline int _AtlW2ASize(LPCWSTR lpw, UINT cp) { return _AtlWideToMultiLength(lpw, _AtlStrLen(lpw) + 1, cp); }
inline int _AtlA2WSize(LPCSTR lpa, UINT cp) { return _AtlMultiToWideLength(lpa, _AtlStrLen(lpa) + 1, cp); }

inline LPSTR _AtlW2AHelper(LPSTR lpa, LPCWSTR lpw, int nChars, UINT cp)
{
    if (!lpa || !lpw) return nullptr;
    lpa[0] = 0;
    if (nChars > 0 && _AtlWideToMulti(lpw, _AtlStrLen(lpw) + 1, lpa, nChars, cp) == nChars) return lpa;
    lpa[0] = 0;
    return lpa;
}

inline LPWSTR _AtlA2WHelper(LPWSTR lpw, LPCSTR lpa, int nChars, UINT cp)
{
    if (!lpw || !lpa) return nullptr;
    lpw[0] = 0;
    if (nChars > 0 && _AtlMultiToWide(lpa, _AtlStrLen(lpa) + 1, lpw, nChars, cp) == nChars) return lpw;
    lpw[0] = 0;
    return lpw;
}

}  // namespace ATL

// The macro family converts into a buffer on the caller's stack (alloca): the result lives until
// the calling function returns, so don't use them in a loop over large or many texts.
// USES_CONVERSION declares the macros' working variables once per function.
#define USES_CONVERSION                                     \
    int _convert = 0;                                       \
    (void)_convert;                                         \
    UINT _acp = ATL::_AtlGetConversionACP();                \
    (void)_acp;                                             \
    LPCWSTR _lpw = nullptr;                                 \
    (void)_lpw;                                             \
    LPCSTR _lpa = nullptr;                                  \
    (void)_lpa

#define A2W_CP(lpa, cp)                                                                                  \
    (((_lpa = (lpa)) == nullptr)                                                                          \
         ? static_cast<LPWSTR>(nullptr)                                                                   \
         : (_convert = ATL::_AtlA2WSize(_lpa, (cp)),                                                      \
            ATL::_AtlA2WHelper(static_cast<LPWSTR>(alloca((_convert > 0 ? _convert : 1) * sizeof(WCHAR))), \
                               _lpa, _convert, (cp))))

#define W2A_CP(lpw, cp)                                                                                 \
    (((_lpw = (lpw)) == nullptr)                                                                         \
         ? static_cast<LPSTR>(nullptr)                                                                   \
         : (_convert = ATL::_AtlW2ASize(_lpw, (cp)),                                                     \
            ATL::_AtlW2AHelper(static_cast<LPSTR>(alloca(_convert > 0 ? _convert : 1)), _lpw, _convert, \
                               (cp))))

#define A2W(lpa) A2W_CP(lpa, _acp)
#define W2A(lpw) W2A_CP(lpw, _acp)
#define A2CW(lpa) (static_cast<LPCWSTR>(A2W(lpa)))
#define W2CA(lpw) (static_cast<LPCSTR>(W2A(lpw)))

// TCHAR forms (TCHAR is wchar_t).
#define T2W(lpt) (lpt)
#define W2T(lpw) (lpw)
#define T2CW(lpt) (static_cast<LPCWSTR>(lpt))
#define W2CT(lpw) (static_cast<LPCWSTR>(lpw))
#define T2A(lpt) W2A(lpt)
#define A2T(lpa) A2W(lpa)
#define T2CA(lpt) W2CA(lpt)
#define A2CT(lpa) A2CW(lpa)

#ifndef _ATL_NO_AUTOMATIC_NAMESPACE
using namespace ATL;
#endif
