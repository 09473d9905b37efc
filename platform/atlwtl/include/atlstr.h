// CString (CStringW), CStringA: the program's string class.
//
// Layout: one pointer to the characters; a small header (length, capacity) sits just before them
// in a block from the process heap. An empty string holds a null pointer and reads as "", so no
// string ever points into a particular module's static data (strings cross module boundaries:
// the engine library assigns into the program's strings). The object can be moved bitwise.
//
// Behaviour follows the platform's documented CStringT where the program relies on it:
// - Format/AppendFormat use the Microsoft C runtime's printf rules: in a wide string "%s" takes a
//   wide text and "%S" a narrow one (the reverse of C99's rule, which the mingw "ANSI stdio" uses:
//   never route these through vswprintf). Pass strings as .GetString() or (LPCWSTR) casts: a
//   CString object itself cannot travel through "...".
// - CompareNoCase, MakeLower and MakeUpper use the C runtime's case rules (ASCII letters in the
//   program's "C" locale), so the three agree with each other and with _wcsicmp.
// - Tokenize: after the last token the index points past the end (not -1); the following call
//   returns an empty token and sets -1, so both loop idioms (until the token is empty, or until
//   the index is -1) see every token once.
// - Narrow and wide forms convert through the ANSI code page (932 on the users' systems); counted
//   constructors convert exactly the given number of units, embedded zeros included.
// - LoadString without an instance reads the string table of the resource module
//   (_AtlBaseModule: the module the calling code is linked into, a DLL's own resources inside a
//   DLL, unless the binary named another); an id whose string is missing or empty gives FALSE and
//   leaves the string unchanged.
// CStringA works on bytes: its searches are byte-wise and know nothing of double-byte characters.
#pragma once

#include "atlbase.h"

#include <oleauto.h>

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <utility>

namespace ATL {

template <typename BaseType>
struct ChTraitsCRT;

template <>
struct ChTraitsCRT<wchar_t> {
    typedef char XOTHER;
    static int Compare(const wchar_t* a, const wchar_t* b) { return std::wcscmp(a, b); }
    static int CompareNoCase(const wchar_t* a, const wchar_t* b) { return _wcsicmp(a, b); }
    static wchar_t ToLower(wchar_t c) { return static_cast<wchar_t>(towlower(c)); }
    static wchar_t ToUpper(wchar_t c) { return static_cast<wchar_t>(towupper(c)); }
    static bool IsSpace(wchar_t c) { return iswspace(c) != 0; }
    static const wchar_t* FindChar(const wchar_t* p, wchar_t c) { return std::wcschr(p, c); }
    static const wchar_t* FindString(const wchar_t* p, const wchar_t* s) { return std::wcsstr(p, s); }
    static const wchar_t* FindLastChar(const wchar_t* p, wchar_t c) { return std::wcsrchr(p, c); }
    static const wchar_t* FindOneOf(const wchar_t* p, const wchar_t* set) { return std::wcspbrk(p, set); }
    static int FormattedLength(const wchar_t* fmt, va_list args) { return _vscwprintf(fmt, args); }
    static int Format(wchar_t* buf, size_t cch, const wchar_t* fmt, va_list args)
    {
        return _vsnwprintf(buf, cch, fmt, args);
    }
    static const wchar_t* EmptyText() { return L""; }
};

template <>
struct ChTraitsCRT<char> {
    typedef wchar_t XOTHER;
    static int Compare(const char* a, const char* b) { return std::strcmp(a, b); }
    static int CompareNoCase(const char* a, const char* b) { return _stricmp(a, b); }
    static char ToLower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
    static char ToUpper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
    static bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
    static const char* FindChar(const char* p, char c) { return std::strchr(p, c); }
    static const char* FindString(const char* p, const char* s) { return std::strstr(p, s); }
    static const char* FindLastChar(const char* p, char c) { return std::strrchr(p, c); }
    static const char* FindOneOf(const char* p, const char* set) { return std::strpbrk(p, set); }
    static int FormattedLength(const char* fmt, va_list args) { return _vscprintf(fmt, args); }
    static int Format(char* buf, size_t cch, const char* fmt, va_list args) { return _vsnprintf(buf, cch, fmt, args); }
    static const char* EmptyText() { return ""; }
};

// The string table entry of an id in a module: its characters (not zero-terminated) and their
// count, or null when the module has no such string or it is empty. With useLanguage the block
// of that language is taken, otherwise the system's choice of language.
const wchar_t* AtlGetStringResourceImage(HINSTANCE hInstance, UINT nID, WORD wLanguage, bool useLanguage,
                                         int* pcch);

template <typename BaseType>
class CStringT {
public:
    typedef BaseType XCHAR;
    typedef BaseType* PXSTR;
    typedef const BaseType* PCXSTR;
    typedef ChTraitsCRT<BaseType> Traits;
    typedef typename Traits::XOTHER YCHAR;
    typedef YCHAR* PYSTR;
    typedef const YCHAR* PCYSTR;

    CStringT() noexcept : m_pszData(nullptr) {}
    CStringT(const CStringT& src) : m_pszData(nullptr) { SetString(src.GetString(), src.GetLength()); }
    CStringT(CStringT&& src) noexcept : m_pszData(src.m_pszData) { src.m_pszData = nullptr; }
    CStringT(const CStringT<YCHAR>& src) : m_pszData(nullptr) { SetOther(src.GetString(), src.GetLength()); }
    // A pointer made with MAKEINTRESOURCE loads that string id from the calling module.
    CStringT(PCXSTR psz) : m_pszData(nullptr)
    {
        if (!CheckImplicitLoad(psz)) SetString(psz);
    }
    CStringT(PCYSTR psz) : m_pszData(nullptr)
    {
        if (!CheckImplicitLoad(psz)) SetOther(psz, _AtlStrLen(psz));
    }
    CStringT(PCXSTR pch, int nLength) : m_pszData(nullptr) { SetString(pch, nLength); }
    CStringT(PCYSTR pch, int nLength) : m_pszData(nullptr) { SetOther(pch, nLength); }
    explicit CStringT(XCHAR ch, int nRepeat = 1) : m_pszData(nullptr)
    {
        if (nRepeat > 0) {
            PXSTR p = GetBuffer(nRepeat);
            for (int i = 0; i < nRepeat; ++i) p[i] = ch;
            ReleaseBufferSetLength(nRepeat);
        }
    }
    ~CStringT() { Free(); }

    CStringT& operator=(const CStringT& src)
    {
        if (this != &src) SetString(src.GetString(), src.GetLength());
        return *this;
    }
    CStringT& operator=(CStringT&& src) noexcept
    {
        if (this != &src) {
            Free();
            m_pszData = src.m_pszData;
            src.m_pszData = nullptr;
        }
        return *this;
    }
    CStringT& operator=(PCXSTR psz)
    {
        SetString(psz);
        return *this;
    }
    CStringT& operator=(PCYSTR psz)
    {
        SetOther(psz, _AtlStrLen(psz));
        return *this;
    }
    CStringT& operator=(const CStringT<YCHAR>& src)
    {
        SetOther(src.GetString(), src.GetLength());
        return *this;
    }
    CStringT& operator=(XCHAR ch)
    {
        SetString(&ch, 1);
        return *this;
    }

    CStringT& operator+=(const CStringT& src)
    {
        Append(src.GetString(), src.GetLength());
        return *this;
    }
    CStringT& operator+=(PCXSTR psz)
    {
        Append(psz);
        return *this;
    }
    CStringT& operator+=(PCYSTR psz)
    {
        Append(CStringT(psz));
        return *this;
    }
    CStringT& operator+=(XCHAR ch)
    {
        AppendChar(ch);
        return *this;
    }

    // Access.
    int GetLength() const { return m_pszData ? Header()->nDataLength : 0; }
    int GetAllocLength() const { return m_pszData ? Header()->nAllocLength : 0; }
    bool IsEmpty() const { return GetLength() == 0; }
    void Empty()
    {
        Free();
        m_pszData = nullptr;
    }
    PCXSTR GetString() const { return m_pszData ? m_pszData : Traits::EmptyText(); }
    operator PCXSTR() const { return GetString(); }
    XCHAR GetAt(int iChar) const
    {
        ATLASSERT(iChar >= 0 && iChar <= GetLength());
        return GetString()[iChar];
    }
    XCHAR operator[](int iChar) const { return GetAt(iChar); }
    void SetAt(int iChar, XCHAR ch)
    {
        ATLASSERT(iChar >= 0 && iChar < GetLength());
        if (iChar >= 0 && iChar < GetLength()) m_pszData[iChar] = ch;
    }

    // Buffer access: GetBuffer gives room for at least nMinBufferLength characters plus the
    // terminator, keeping the current text; ReleaseBuffer(-1) takes the length up to the first
    // zero (never past the buffer), ReleaseBuffer(n) exactly n characters.
    PXSTR GetBuffer() { return Reserve(GetLength()); }
    PXSTR GetBuffer(int nMinBufferLength)
    {
        const int nLength = GetLength();
        return Reserve(nMinBufferLength > nLength ? nMinBufferLength : nLength);
    }
    PXSTR GetBufferSetLength(int nLength)
    {
        if (nLength < 0) nLength = 0;
        Reserve(nLength);
        SetLength(nLength);
        return m_pszData;
    }
    void ReleaseBuffer(int nNewLength = -1)
    {
        if (!m_pszData) return;
        const int nAlloc = Header()->nAllocLength;
        if (nNewLength < 0) {
            nNewLength = 0;
            while (nNewLength < nAlloc && m_pszData[nNewLength] != 0) ++nNewLength;
        }
        SetLength(nNewLength < nAlloc ? nNewLength : nAlloc);
    }
    void ReleaseBufferSetLength(int nNewLength) { ReleaseBuffer(nNewLength < 0 ? 0 : nNewLength); }
    void Preallocate(int nLength) { Reserve(nLength); }
    void Truncate(int nNewLength)
    {
        if (nNewLength >= 0 && nNewLength < GetLength()) SetLength(nNewLength);
    }

    void SetString(PCXSTR psz) { SetString(psz, _AtlStrLen(psz)); }
    void SetString(PCXSTR pch, int nLength)
    {
        if (!pch || nLength <= 0) {
            if (m_pszData) SetLength(0);
            return;
        }
        if (Overlaps(pch)) {  // a piece of this very string
            CStringT copy(pch, nLength);
            Swap(copy);
            return;
        }
        Reserve(nLength);
        std::memcpy(m_pszData, pch, static_cast<size_t>(nLength) * sizeof(XCHAR));
        SetLength(nLength);
    }

    void Append(PCXSTR psz) { Append(psz, _AtlStrLen(psz)); }
    void Append(PCXSTR pch, int nLength)
    {
        if (!pch || nLength <= 0) return;
        if (Overlaps(pch)) {
            const CStringT copy(pch, nLength);
            Append(copy.m_pszData, nLength);
            return;
        }
        const int nOld = GetLength();
        Reserve(CheckedSum(nOld, nLength));
        std::memcpy(m_pszData + nOld, pch, static_cast<size_t>(nLength) * sizeof(XCHAR));
        SetLength(nOld + nLength);
    }
    void Append(const CStringT& src) { Append(src.GetString(), src.GetLength()); }
    void AppendChar(XCHAR ch) { Append(&ch, 1); }

    // Formatting (Microsoft printf rules, see the top of this file). The arguments may point into
    // this string: the result is built in a new buffer.
    void __cdecl Format(PCXSTR pszFormat, ...)
    {
        va_list args;
        va_start(args, pszFormat);
        FormatV(pszFormat, args);
        va_end(args);
    }
    void FormatV(PCXSTR pszFormat, va_list args)
    {
        CStringT result;
        result.AppendFormatV(pszFormat, args);
        Swap(result);
    }
    void __cdecl AppendFormat(PCXSTR pszFormat, ...)
    {
        va_list args;
        va_start(args, pszFormat);
        AppendFormatV(pszFormat, args);
        va_end(args);
    }
    void AppendFormatV(PCXSTR pszFormat, va_list args)
    {
        if (!pszFormat) return;
        va_list counting;
        va_copy(counting, args);
        const int nAdded = Traits::FormattedLength(pszFormat, counting);
        va_end(counting);
        if (nAdded <= 0) return;
        const int nOld = GetLength();
        CStringT result;
        PXSTR p = result.GetBuffer(CheckedSum(nOld, nAdded));
        if (nOld) std::memcpy(p, m_pszData, static_cast<size_t>(nOld) * sizeof(XCHAR));
        const int nWritten = Traits::Format(p + nOld, static_cast<size_t>(nAdded) + 1, pszFormat, args);
        result.ReleaseBufferSetLength(nOld + (nWritten < 0 ? 0 : (nWritten < nAdded ? nWritten : nAdded)));
        Swap(result);
    }

    // Comparison.
    int Compare(PCXSTR psz) const { return Traits::Compare(GetString(), psz ? psz : Traits::EmptyText()); }
    int CompareNoCase(PCXSTR psz) const
    {
        return Traits::CompareNoCase(GetString(), psz ? psz : Traits::EmptyText());
    }

    // Extraction. Out-of-range positions and counts are clamped to the text.
    CStringT Mid(int iFirst) const { return Mid(iFirst, GetLength() - (iFirst < 0 ? 0 : iFirst)); }
    CStringT Mid(int iFirst, int nCount) const
    {
        const int nLength = GetLength();
        if (iFirst < 0) iFirst = 0;
        if (iFirst > nLength) iFirst = nLength;
        if (nCount < 0) nCount = 0;
        if (nCount > nLength - iFirst) nCount = nLength - iFirst;
        if (iFirst == 0 && nCount == nLength) return *this;
        return CStringT(GetString() + iFirst, nCount);
    }
    CStringT Left(int nCount) const { return Mid(0, nCount); }
    CStringT Right(int nCount) const
    {
        const int nLength = GetLength();
        if (nCount < 0) nCount = 0;
        if (nCount > nLength) nCount = nLength;
        return Mid(nLength - nCount, nCount);
    }

    // Searching: the zero-based index, or -1.
    int Find(XCHAR ch, int iStart = 0) const
    {
        if (iStart < 0 || iStart >= GetLength()) return -1;
        return IndexOf(Traits::FindChar(GetString() + iStart, ch));
    }
    int Find(PCXSTR pszSub, int iStart = 0) const
    {
        if (!pszSub || iStart < 0 || iStart > GetLength()) return -1;
        return IndexOf(Traits::FindString(GetString() + iStart, pszSub));
    }
    int ReverseFind(XCHAR ch) const { return IndexOf(Traits::FindLastChar(GetString(), ch)); }
    int FindOneOf(PCXSTR pszCharSet) const
    {
        return pszCharSet ? IndexOf(Traits::FindOneOf(GetString(), pszCharSet)) : -1;
    }

    // Editing; each returns the number of characters replaced or removed, or the new length.
    int Replace(XCHAR chOld, XCHAR chNew)
    {
        int nCount = 0;
        const int nLength = GetLength();
        for (int i = 0; i < nLength; ++i) {
            if (m_pszData[i] == chOld) {
                m_pszData[i] = chNew;
                ++nCount;
            }
        }
        return nCount;
    }
    int Replace(PCXSTR pszOld, PCXSTR pszNew)
    {
        const int nOldLength = _AtlStrLen(pszOld);
        if (nOldLength == 0 || IsEmpty()) return 0;
        const int nNewLength = _AtlStrLen(pszNew);
        CStringT result;
        int nCount = 0;
        PCXSTR pStart = GetString();
        const PCXSTR pEnd = pStart + GetLength();
        while (pStart < pEnd) {
            const PCXSTR pHit = Traits::FindString(pStart, pszOld);
            if (!pHit) break;
            result.Append(pStart, static_cast<int>(pHit - pStart));
            result.Append(pszNew, nNewLength);
            pStart = pHit + nOldLength;
            ++nCount;
        }
        if (nCount == 0) return 0;
        result.Append(pStart, static_cast<int>(pEnd - pStart));
        Swap(result);
        return nCount;
    }
    int Remove(XCHAR chRemove)
    {
        const int nLength = GetLength();
        int nKept = 0;
        for (int i = 0; i < nLength; ++i) {
            if (m_pszData[i] != chRemove) m_pszData[nKept++] = m_pszData[i];
        }
        if (nKept != nLength) SetLength(nKept);
        return nLength - nKept;
    }
    int Insert(int iIndex, XCHAR ch) { return Insert(iIndex, &ch, 1); }
    int Insert(int iIndex, PCXSTR psz) { return Insert(iIndex, psz, _AtlStrLen(psz)); }
    int Delete(int iIndex, int nCount = 1)
    {
        const int nLength = GetLength();
        if (iIndex < 0) iIndex = 0;
        if (nCount <= 0 || iIndex >= nLength) return nLength;
        if (nCount > nLength - iIndex) nCount = nLength - iIndex;
        std::memmove(m_pszData + iIndex, m_pszData + iIndex + nCount,
                     static_cast<size_t>(nLength - iIndex - nCount) * sizeof(XCHAR));
        SetLength(nLength - nCount);
        return nLength - nCount;
    }

    // Trimming: white space (C runtime rules), one character or any of a set.
    CStringT& Trim() { return TrimRight().TrimLeft(); }
    CStringT& Trim(XCHAR ch) { return TrimRight(ch).TrimLeft(ch); }
    CStringT& Trim(PCXSTR pszSet) { return TrimRight(pszSet).TrimLeft(pszSet); }
    CStringT& TrimLeft() { return TrimLeftWhile([](XCHAR c) { return Traits::IsSpace(c); }); }
    CStringT& TrimLeft(XCHAR ch) { return TrimLeftWhile([ch](XCHAR c) { return c == ch; }); }
    CStringT& TrimLeft(PCXSTR pszSet) { return TrimLeftWhile([pszSet](XCHAR c) { return InSet(pszSet, c); }); }
    CStringT& TrimRight() { return TrimRightWhile([](XCHAR c) { return Traits::IsSpace(c); }); }
    CStringT& TrimRight(XCHAR ch) { return TrimRightWhile([ch](XCHAR c) { return c == ch; }); }
    CStringT& TrimRight(PCXSTR pszSet) { return TrimRightWhile([pszSet](XCHAR c) { return InSet(pszSet, c); }); }

    CStringT& MakeLower()
    {
        const int nLength = GetLength();
        for (int i = 0; i < nLength; ++i) m_pszData[i] = Traits::ToLower(m_pszData[i]);
        return *this;
    }
    CStringT& MakeUpper()
    {
        const int nLength = GetLength();
        for (int i = 0; i < nLength; ++i) m_pszData[i] = Traits::ToUpper(m_pszData[i]);
        return *this;
    }

    // The next token from iStart, skipping leading delimiters (see the top of this file).
    CStringT Tokenize(PCXSTR pszTokens, int& iStart) const
    {
        const int nLength = GetLength();
        if (iStart < 0 || iStart > nLength) {
            iStart = -1;
            return CStringT();
        }
        const PCXSTR p = GetString();
        int iBegin = iStart;
        while (iBegin < nLength && InSet(pszTokens, p[iBegin])) ++iBegin;
        if (iBegin >= nLength) {
            iStart = -1;
            return CStringT();
        }
        int iEnd = iBegin;
        while (iEnd < nLength && !InSet(pszTokens, p[iEnd])) ++iEnd;
        iStart = iEnd + 1;
        return CStringT(p + iBegin, iEnd - iBegin);
    }

    // String resources (see the top of this file).
    BOOL LoadString(UINT nID) { return LoadString(_AtlBaseModule.GetResourceInstance(), nID); }
    BOOL LoadString(HINSTANCE hInstance, UINT nID) { return LoadStringResource(hInstance, nID, 0, false); }
    BOOL LoadString(HINSTANCE hInstance, UINT nID, WORD wLanguageID)
    {
        return LoadStringResource(hInstance, nID, wLanguageID, true);
    }

    // A new BSTR holding the text (wide), for the caller to free.
    BSTR AllocSysString() const
    {
        if constexpr (sizeof(XCHAR) == sizeof(OLECHAR)) {
            return ::SysAllocStringLen(reinterpret_cast<const OLECHAR*>(GetString()),
                                       static_cast<UINT>(GetLength()));
        } else {
            const CStringT<YCHAR> wide(*this);
            return ::SysAllocStringLen(wide.GetString(), static_cast<UINT>(wide.GetLength()));
        }
    }

    friend bool operator==(const CStringT& a, const CStringT& b) { return a.Compare(b.GetString()) == 0; }
    friend bool operator==(const CStringT& a, PCXSTR b) { return a.Compare(b) == 0; }
    friend bool operator==(PCXSTR a, const CStringT& b) { return b.Compare(a) == 0; }
    friend bool operator==(const CStringT& a, XCHAR b) { return a.GetLength() == 1 && a.m_pszData[0] == b; }
    friend bool operator==(XCHAR a, const CStringT& b) { return b == a; }
    friend bool operator!=(const CStringT& a, const CStringT& b) { return !(a == b); }
    friend bool operator!=(const CStringT& a, PCXSTR b) { return !(a == b); }
    friend bool operator!=(PCXSTR a, const CStringT& b) { return !(a == b); }
    friend bool operator!=(const CStringT& a, XCHAR b) { return !(a == b); }
    friend bool operator!=(XCHAR a, const CStringT& b) { return !(a == b); }
    friend bool operator<(const CStringT& a, const CStringT& b) { return a.Compare(b.GetString()) < 0; }
    friend bool operator<(const CStringT& a, PCXSTR b) { return a.Compare(b) < 0; }
    friend bool operator<(PCXSTR a, const CStringT& b) { return b.Compare(a) > 0; }
    friend bool operator>(const CStringT& a, const CStringT& b) { return a.Compare(b.GetString()) > 0; }
    friend bool operator>(const CStringT& a, PCXSTR b) { return a.Compare(b) > 0; }
    friend bool operator>(PCXSTR a, const CStringT& b) { return b.Compare(a) < 0; }
    friend bool operator<=(const CStringT& a, const CStringT& b) { return !(a > b); }
    friend bool operator<=(const CStringT& a, PCXSTR b) { return !(a > b); }
    friend bool operator<=(PCXSTR a, const CStringT& b) { return !(a > b); }
    friend bool operator>=(const CStringT& a, const CStringT& b) { return !(a < b); }
    friend bool operator>=(const CStringT& a, PCXSTR b) { return !(a < b); }
    friend bool operator>=(PCXSTR a, const CStringT& b) { return !(a < b); }

    friend CStringT operator+(const CStringT& a, const CStringT& b) { return Concat(a, b.GetString(), b.GetLength()); }
    friend CStringT operator+(const CStringT& a, PCXSTR b) { return Concat(a, b, _AtlStrLen(b)); }
    friend CStringT operator+(const CStringT& a, XCHAR b) { return Concat(a, &b, 1); }
    friend CStringT operator+(CStringT&& a, const CStringT& b)
    {
        a.Append(b);
        return std::move(a);
    }
    friend CStringT operator+(CStringT&& a, PCXSTR b)
    {
        a.Append(b);
        return std::move(a);
    }
    friend CStringT operator+(CStringT&& a, XCHAR b)
    {
        a.AppendChar(b);
        return std::move(a);
    }
    friend CStringT operator+(PCXSTR a, const CStringT& b)
    {
        CStringT result(a);
        result.Append(b);
        return result;
    }
    friend CStringT operator+(XCHAR a, const CStringT& b)
    {
        CStringT result(a);
        result.Append(b);
        return result;
    }

private:
    struct CStringHeader {
        int nDataLength;
        int nAllocLength;
    };

    CStringHeader* Header() const { return reinterpret_cast<CStringHeader*>(m_pszData) - 1; }

    void Free()
    {
        if (m_pszData) _AtlHeapFree(Header());
    }

    void Swap(CStringT& other) noexcept { std::swap(m_pszData, other.m_pszData); }

    static int CheckedSum(int a, int b)
    {
        if (a > INT_MAX - b) AtlThrowOutOfMemory();
        return a + b;
    }

    // Makes room for nLength characters plus the terminator, keeping the text.
    PXSTR Reserve(int nLength)
    {
        if (nLength < 0) nLength = 0;
        const int nAlloc = GetAllocLength();
        if (m_pszData && nLength <= nAlloc) return m_pszData;
        const size_t kMaxChars = (static_cast<size_t>(INT_MAX) - sizeof(CStringHeader)) / sizeof(XCHAR) - 1;
        size_t nNewAlloc = static_cast<size_t>(nLength);
        const size_t nGrown = static_cast<size_t>(nAlloc) + static_cast<size_t>(nAlloc) / 2;
        if (m_pszData && nGrown > nNewAlloc) nNewAlloc = nGrown;
        if (nNewAlloc > kMaxChars) nNewAlloc = kMaxChars;
        if (static_cast<size_t>(nLength) > nNewAlloc) AtlThrowOutOfMemory();
        const size_t cb = sizeof(CStringHeader) + (nNewAlloc + 1) * sizeof(XCHAR);
        CStringHeader* pHeader;
        if (m_pszData) {
            pHeader = static_cast<CStringHeader*>(_AtlHeapReAlloc(Header(), cb));
        } else {
            pHeader = static_cast<CStringHeader*>(_AtlHeapAlloc(cb));
            pHeader->nDataLength = 0;
        }
        pHeader->nAllocLength = static_cast<int>(nNewAlloc);
        m_pszData = reinterpret_cast<PXSTR>(pHeader + 1);
        m_pszData[pHeader->nDataLength] = 0;
        return m_pszData;
    }

    void SetLength(int nLength)
    {
        Header()->nDataLength = nLength;
        m_pszData[nLength] = 0;
    }

    bool Overlaps(PCXSTR p) const
    {
        return m_pszData && p >= m_pszData && p <= m_pszData + Header()->nAllocLength;
    }

    void SetOther(PCYSTR pch, int nLength)
    {
        const UINT cp = _AtlGetConversionACP();
        const int nConverted = _AtlConvertLength(pch, nLength, static_cast<PXSTR>(nullptr), cp);
        if (nConverted <= 0) {
            Empty();
            return;
        }
        PXSTR p = GetBuffer(nConverted);
        const int nWritten = _AtlConvert(pch, nLength, p, nConverted, cp);
        ReleaseBufferSetLength(nWritten > 0 ? nWritten : 0);
    }

    template <typename Char>
    bool CheckImplicitLoad(const Char* psz)
    {
        if (psz && IS_INTRESOURCE(psz)) {
            LoadString(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(psz)));
            return true;
        }
        return false;
    }

    BOOL LoadStringResource(HINSTANCE hInstance, UINT nID, WORD wLanguage, bool useLanguage)
    {
        int cch = 0;
        const wchar_t* p = AtlGetStringResourceImage(hInstance, nID, wLanguage, useLanguage, &cch);
        if (!p) return FALSE;
        if constexpr (sizeof(XCHAR) == sizeof(wchar_t)) {
            SetString(reinterpret_cast<PCXSTR>(p), cch);
        } else {
            SetOther(p, cch);
        }
        return TRUE;
    }

    int IndexOf(PCXSTR p) const { return p ? static_cast<int>(p - GetString()) : -1; }

    static bool InSet(PCXSTR pszSet, XCHAR c) { return pszSet && c != 0 && Traits::FindChar(pszSet, c) != nullptr; }

    template <typename Pred>
    CStringT& TrimLeftWhile(Pred pred)
    {
        const int nLength = GetLength();
        int i = 0;
        while (i < nLength && pred(m_pszData[i])) ++i;
        if (i > 0) Delete(0, i);
        return *this;
    }

    template <typename Pred>
    CStringT& TrimRightWhile(Pred pred)
    {
        int nLength = GetLength();
        while (nLength > 0 && pred(m_pszData[nLength - 1])) --nLength;
        Truncate(nLength);
        return *this;
    }

    int Insert(int iIndex, PCXSTR pch, int nCount)
    {
        const int nLength = GetLength();
        if (!pch || nCount <= 0) return nLength;
        if (Overlaps(pch)) {
            const CStringT copy(pch, nCount);
            return Insert(iIndex, copy.m_pszData, nCount);
        }
        if (iIndex < 0) iIndex = 0;
        if (iIndex > nLength) iIndex = nLength;
        Reserve(CheckedSum(nLength, nCount));
        std::memmove(m_pszData + iIndex + nCount, m_pszData + iIndex,
                     static_cast<size_t>(nLength - iIndex) * sizeof(XCHAR));
        std::memcpy(m_pszData + iIndex, pch, static_cast<size_t>(nCount) * sizeof(XCHAR));
        SetLength(nLength + nCount);
        return nLength + nCount;
    }

    static CStringT Concat(const CStringT& a, PCXSTR pch, int nLength)
    {
        CStringT result;
        result.Reserve(CheckedSum(a.GetLength(), nLength));
        result.Append(a);
        result.Append(pch, nLength);
        return result;
    }

    PXSTR m_pszData;
};

extern template class CStringT<wchar_t>;
extern template class CStringT<char>;

typedef CStringT<wchar_t> CStringW;
typedef CStringT<char> CStringA;
typedef CStringW CString;

namespace detail {

// Reads a text of (at most) cchLength characters into strText through read(buffer, cchBuffer),
// which writes at most cchBuffer - 1 characters and a terminator and returns how many it wrote
// (the GetWindowText pattern). The string ends where read said; a negative result (an error
// code such as LB_ERR) leaves it empty. Returns the length.
template <class TRead>
int ReadText(CString& strText, int cchLength, TRead read)
{
    if (cchLength < 0)
        cchLength = 0;
    int cch = static_cast<int>(read(strText.GetBuffer(cchLength), cchLength + 1));
    cch = cch < 0 ? 0 : (cch > cchLength ? cchLength : cch);
    strText.ReleaseBuffer(cch);
    return cch;
}

}  // namespace detail

}  // namespace ATL

#ifndef _ATL_NO_AUTOMATIC_NAMESPACE
using namespace ATL;
#endif
