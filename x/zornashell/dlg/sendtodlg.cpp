/*
 * Decides from the text alone whether two paths match, after the same trimming of both; the disk
 * is never consulted.
 */
#include "dlg/sendtodlg.h"

#include <atlpath.h>
#include <atlstr.h>
#include <shlwapi.h>

#include <cwchar>

namespace {

CString Trimmed(LPCWSTR szPath)
{
    // Null counts as an empty path, so both compare equal.
    CString strPath(szPath ? szPath : L"");
    if (!strPath.IsEmpty() && strPath[0] == L'\\')
        strPath = strPath.Mid(1);
    CPath path(strPath);
    path.RemoveBackslash();  // PathRemoveBackslashW: a root keeps its backslash
    return static_cast<const CString&>(path);
}

}  // namespace

BOOL IsSamePath(LPCWSTR szPath1, LPCWSTR szPath2)
{
    return _wcsicmp(Trimmed(szPath1), Trimmed(szPath2)) == 0;
}
