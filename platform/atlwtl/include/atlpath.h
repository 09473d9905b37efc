// CPath: a path held in a CString with the shell's path functions (shlwapi) as methods, and the
// ATLPath functions over plain strings.
//
// The shell's path functions work within MAX_PATH: an operation that would make a path longer
// fails and leaves the path unchanged (never emptied, never written past a buffer); paths that
// are already longer are only ever shortened. Canonicalize leaves a path of MAX_PATH characters
// or more unchanged. FileExists and IsDirectory ask the file system and also work on long paths
// in the "\\?\" form.
#pragma once

#include "atlstr.h"

#include <shlwapi.h>

namespace ATL {

namespace ATLPath {

inline LPWSTR FindExtension(LPCWSTR pszPath) { return ::PathFindExtensionW(pszPath); }
inline LPWSTR FindFileName(LPCWSTR pszPath) { return ::PathFindFileNameW(pszPath); }
inline BOOL FileExists(LPCWSTR pszPath) { return ::PathFileExistsW(pszPath); }
inline BOOL IsDirectory(LPCWSTR pszPath) { return ::PathIsDirectoryW(pszPath) ? TRUE : FALSE; }
inline BOOL IsRoot(LPCWSTR pszPath) { return ::PathIsRootW(pszPath); }
inline BOOL IsRelative(LPCWSTR pszPath) { return ::PathIsRelativeW(pszPath); }
inline BOOL IsUNC(LPCWSTR pszPath) { return ::PathIsUNCW(pszPath); }

}  // namespace ATLPath

template <typename StringType>
class CPathT {
public:
    typedef typename StringType::XCHAR XCHAR;
    typedef typename StringType::PCXSTR PCXSTR;
    typedef typename StringType::PXSTR PXSTR;

    CPathT() {}
    CPathT(PCXSTR pszPath) : m_strPath(pszPath) {}
    CPathT(const StringType& strPath) : m_strPath(strPath) {}

    operator const StringType&() const { return m_strPath; }
    operator PCXSTR() const { return m_strPath.GetString(); }
    CPathT& operator+=(PCXSTR pszMore)
    {
        Append(pszMore);
        return *this;
    }

    // Editing.
    void AddBackslash()
    {
        Edit([](PXSTR p) { return ::PathAddBackslashW(p) != nullptr; });
    }
    BOOL AddExtension(PCXSTR pszExtension)
    {
        return Edit([pszExtension](PXSTR p) { return ::PathAddExtensionW(p, pszExtension) != FALSE; });
    }
    // Joins a path element with one backslash between; "." and ".." are resolved.
    BOOL Append(PCXSTR pszMore)
    {
        return Edit([pszMore](PXSTR p) { return ::PathAppendW(p, pszMore) != FALSE; });
    }
    void Canonicalize()
    {
        if (m_strPath.GetLength() >= MAX_PATH) return;
        WCHAR szResult[MAX_PATH] = {};
        if (::PathCanonicalizeW(szResult, m_strPath.GetString())) m_strPath = szResult;
    }
    // The path becomes pszDir joined with pszFile (empty when they cannot be joined).
    void Combine(PCXSTR pszDir, PCXSTR pszFile)
    {
        WCHAR szResult[MAX_PATH] = {};
        m_strPath = ::PathCombineW(szResult, pszDir, pszFile) ? szResult : L"";
    }
    void RemoveBackslash()
    {
        Edit([](PXSTR p) {
            ::PathRemoveBackslashW(p);
            return true;
        });
    }
    void RemoveExtension()
    {
        Edit([](PXSTR p) {
            ::PathRemoveExtensionW(p);
            return true;
        });
    }
    BOOL RemoveFileSpec()
    {
        return Edit([](PXSTR p) { return ::PathRemoveFileSpecW(p) != FALSE; });
    }
    BOOL RenameExtension(PCXSTR pszExtension)
    {
        return Edit([pszExtension](PXSTR p) { return ::PathRenameExtensionW(p, pszExtension) != FALSE; });
    }
    void StripPath()
    {
        Edit([](PXSTR p) {
            ::PathStripPathW(p);
            return true;
        });
    }
    BOOL StripToRoot()
    {
        return Edit([](PXSTR p) { return ::PathStripToRootW(p) != FALSE; });
    }

    // Inspection. The Find* methods give a position in m_strPath, or -1.
    int FindExtension() const
    {
        const PCXSTR psz = m_strPath.GetString();
        const PCXSTR pszExtension = ATLPath::FindExtension(psz);
        return (pszExtension && *pszExtension) ? static_cast<int>(pszExtension - psz) : -1;
    }
    int FindFileName() const
    {
        const PCXSTR psz = m_strPath.GetString();
        const PCXSTR pszName = ATLPath::FindFileName(psz);
        return pszName ? static_cast<int>(pszName - psz) : -1;
    }
    // The extension with its dot, or an empty string.
    StringType GetExtension() const
    {
        const int nPos = FindExtension();
        return nPos == -1 ? StringType() : m_strPath.Mid(nPos);
    }
    BOOL FileExists() const { return ATLPath::FileExists(m_strPath); }
    BOOL IsDirectory() const { return ATLPath::IsDirectory(m_strPath); }
    BOOL IsRoot() const { return ATLPath::IsRoot(m_strPath); }
    BOOL IsRelative() const { return ATLPath::IsRelative(m_strPath); }
    BOOL IsUNC() const { return ATLPath::IsUNC(m_strPath); }

    StringType m_strPath;

private:
    // Runs a shell path function on the path in place. The buffer has room for MAX_PATH more
    // characters than the path holds, which covers anything these functions may add. A function
    // that fails may have emptied its buffer (PathAppend does, through PathCombine): the path is
    // then put back as it was.
    template <typename Fn>
    BOOL Edit(Fn fn)
    {
        const StringType strBefore = m_strPath;
        PXSTR p = m_strPath.GetBuffer(m_strPath.GetLength() + MAX_PATH);
        const bool ok = fn(p);
        m_strPath.ReleaseBuffer();
        if (!ok) m_strPath = strBefore;
        return ok ? TRUE : FALSE;
    }
};

typedef CPathT<CStringW> CPathW;
typedef CPathW CPath;

}  // namespace ATL

#ifndef _ATL_NO_AUTOMATIC_NAMESPACE
using namespace ATL;
#endif
