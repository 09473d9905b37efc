/*
 * Builds the photo folder path, the award line and the filter hints out of string table entries
 * and the caller's values. No state is kept between calls; each text is loaded when it is needed.
 * The path and the filter search load the same folder name, so both mean the same folder.
 */
#include "dlg/photobackup/photobackuptexts.h"

#include "zorna/zorna_hlp.h"
#include "zornahelper/zornahelper.h"

#include <cwchar>

namespace {

constexpr UINT kPhotoFolderName = 851;
constexpr UINT kFirstBackupLead = 10077;
constexpr UINT kEarnedLead = 10085;
constexpr UINT kMoreLead = 10086;
constexpr UINT kSpaceOfProduct = 10087;
constexpr int kSizeDecimals = 2;
constexpr wchar_t kJpgPattern[] = L"*.jpg";

CString LoadText(UINT nId)
{
    CString str;
    str.LoadString(nId);
    return str;
}

// Null or text without leading digits counts as 0; parsing stops at the first character that is no
// digit.
ULONGLONG ParseBytes(LPCWSTR sz)
{
    return sz != nullptr ? std::wcstoull(sz, nullptr, 10) : 0;
}

}  // namespace

CString JoinPhotoFolder(LPCWSTR szSyncRoot)
{
    CString strPath = szSyncRoot != nullptr ? szSyncRoot : L"";
    // The empty test comes first because the index of the last character would be -1.
    if (strPath.IsEmpty() || strPath[strPath.GetLength() - 1] != L'\\')
        strPath += L'\\';
    return strPath + LoadText(kPhotoFolderName);
}

CString GetPhotoFolderPath()
{
    const CString strSyncRoot = GetRegString(L"SyncRoot", L"", FALSE);
    return strSyncRoot.IsEmpty() ? CString() : JoinPhotoFolder(strSyncRoot);
}

CString MakeAwardText(LPCWSTR szTotal, LPCWSTR szEarned, BOOL bFirstBackup)
{
    const ULONGLONG ullTotal = ParseBytes(szTotal);
    const ULONGLONG ullEarned = ParseBytes(szEarned);
    if (bFirstBackup && ullEarned == 0)
        return LoadText(kFirstBackupLead) + CZornahelper::FormatSize(ullTotal, kSizeDecimals);
    // Both figures are unsigned, so the comparison keeps the difference from wrapping: total 1000
    // and earned 300 leave 700, earned 1200 leaves 0.
    const ULONGLONG ullLeft = ullEarned < ullTotal ? ullTotal - ullEarned : 0;
    return LoadText(kEarnedLead) + CZornahelper::FormatSize(ullEarned, kSizeDecimals) + LoadText(kSpaceOfProduct) +
           L"，" + LoadText(kMoreLead) + CZornahelper::FormatSize(ullLeft, kSizeDecimals);
}

PhotoFilterHints FindPhotoFilterHints(const CString& strFilterList)
{
    PhotoFilterHints hints;
    const CString strFolderEntry = L"\\" + LoadText(kPhotoFolderName);
    int nPos = 0;
    // "*.jpg|*.png|*.JPG" gives strTypes "*.jpg *.JPG". An empty list, or one ending in "|",
    // yields an empty last entry that matches nothing.
    while (nPos <= strFilterList.GetLength()) {
        int nEnd = strFilterList.Find(L'|', nPos);
        if (nEnd < 0)
            nEnd = strFilterList.GetLength();
        const CString strEntry = strFilterList.Mid(nPos, nEnd - nPos);
        if (strEntry.CompareNoCase(kJpgPattern) == 0) {
            if (!hints.strTypes.IsEmpty())
                hints.strTypes += L' ';
            hints.strTypes += strEntry;
        } else if (strEntry.CompareNoCase(strFolderEntry) == 0) {
            hints.bPhotoFolder = TRUE;
        }
        nPos = nEnd + 1;
    }
    return hints;
}
