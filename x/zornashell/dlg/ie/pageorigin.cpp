// Page addresses the program trusts (pageorigin.h).
#include "dlg/ie/pageorigin.h"

#include "errorcheck/errorcheck.h"
#include "zorna/config.h"
#include "zorna/zorna_hlp.h"
#include "zornashell_hlp.h"

#include <shellapi.h>
#include <shlwapi.h>

namespace {

// Decides whether a page address belongs to the program, and hands web addresses to the browser.
// DefaultPageOrigins gathers the module path, folders and server hosts; IsOurPageAddress splits
// off the scheme and tests the address against the one list that fits it: folders for paths and
// file:, hosts for https, the module path for res:. An address that fits no case is refused.
// OpenWebAddress uses the same splitting but no lists, and passes the address to the opener held
// in g_pfnOpen, or to the shell when that is null.
const wchar_t kDefaultDownloadServerRoot[] = L"download.tessaly.example";
WebAddressOpener g_pfnOpen = nullptr;

// The scheme (lower case) and the rest after "scheme:".
bool SplitScheme(const CString& strUrl, CString& strScheme, CString& strRest)
{
    const int nColon = strUrl.Find(L':');
    if (nColon <= 0) return false;
    strScheme = strUrl.Left(nColon);
    for (int i = 0; i < strScheme.GetLength(); ++i) {
        const wchar_t ch = strScheme[i];
        if (!(iswalnum(ch) || ch == L'+' || ch == L'-' || ch == L'.')) return false;
    }
    strScheme.MakeLower();
    strRest = strUrl.Mid(nColon + 1);
    return true;
}

// The host of an address's authority ("//user@host:port/..."), lower case; empty when none.
CString HostOf(const CString& strRest)
{
    if (strRest.Left(2) != L"//") return CString();
    CString strAuthority = strRest.Mid(2);
    const int nEnd = strAuthority.FindOneOf(L"/?#\\");
    // The path is cut off first, so an "@" or ":" in it cannot be read as part of the authority:
    // "//Host.example:8443/a@b" becomes "Host.example:8443" here and "host.example" at the end.
    if (nEnd >= 0) strAuthority = strAuthority.Left(nEnd);
    const int nAt = strAuthority.ReverseFind(L'@');
    if (nAt >= 0) strAuthority = strAuthority.Mid(nAt + 1);
    // Looked for after the user part is gone, since "user:pw@host" has a colon of its own.
    const int nPort = strAuthority.Find(L':');
    if (nPort >= 0) strAuthority = strAuthority.Left(nPort);
    strAuthority.MakeLower();
    return strAuthority;
}

CString HostOfUrl(const CString& strUrl)
{
    CString strScheme, strRest;
    return SplitScheme(strUrl, strScheme, strRest) ? HostOf(strRest) : CString();
}

// A full path under one of the folders, after "." and ".." are resolved.
bool IsUnderFolder(const CString& strPath, const std::vector<CString>& vecFolders)
{
    WCHAR szFull[MAX_PATH * 2] = {};
    const DWORD cch = ::GetFullPathNameW(strPath, ARRAYSIZE(szFull), szFull, nullptr);
    // cch is the needed size when the buffer is too small, so that case is refused too. strPath
    // itself is tested for being relative, as szFull has already been completed from the current
    // folder.
    if (cch == 0 || cch >= ARRAYSIZE(szFull) || ::PathIsRelativeW(strPath)) return false;
    const CString strFull(szFull);
    for (CString strFolder : vecFolders) {
        if (strFolder.IsEmpty()) continue;
        // The closing backslash keeps the match to whole folder names: "C:\App" must not take in
        // "C:\Apple\a.htm".
        if (strFolder.Right(1) != L"\\") strFolder += L"\\";
        if (strFull.GetLength() > strFolder.GetLength() &&
            strFull.Left(strFolder.GetLength()).CompareNoCase(strFolder) == 0)
            return true;
    }
    return false;
}

}  // namespace

CString GetDownloadServerUrl(LPCWSTR szPath)
{
    CString strUrl = L"https://";
    strUrl += CConfig::Instance().GetString(L"VeltaShell", L"DownloadServerRoot", kDefaultDownloadServerRoot,
                                            CConfig::kDefaultMaxLength);
    // Joined as it is, so szPath brings its own leading slash.
    strUrl += szPath;
    return strUrl;
}

PageOrigins DefaultPageOrigins()
{
    PageOrigins origins;
    WCHAR szModule[MAX_PATH * 2] = {};
    const DWORD cch = ::GetModuleFileNameW(nullptr, szModule, ARRAYSIZE(szModule));
    // A truncated name comes back with cch equal to the buffer size; strModulePath then stays
    // empty, which refuses every res: address.
    if (cch > 0 && cch < ARRAYSIZE(szModule)) origins.strModulePath = szModule;
    origins.vecFolders.push_back(GetExeDir());
    origins.vecFolders.push_back(GetBinPath());
    for (const CString& strUrl : {GetWebServerUrl(L"", TRUE), GetPointServerUrl(L"", TRUE), GetDownloadServerUrl(L"")}) {
        // HostOfUrl gives the lower-case form without a port that IsOurPageAddress compares with
        // ==.
        const CString strHost = HostOfUrl(strUrl);
        if (!strHost.IsEmpty()) origins.vecHosts.push_back(strHost);
    }
    return origins;
}

BOOL IsOurPageAddress(LPCWSTR szUrl, const PageOrigins& origins)
{
    if (!szUrl || !*szUrl) return FALSE;
    const CString strUrl(szUrl);
    CString strScheme, strRest;
    // A drive letter reads as a one-letter scheme: that is a full path.
    if (!SplitScheme(strUrl, strScheme, strRest) || strScheme.GetLength() == 1)
        return IsUnderFolder(strUrl, origins.vecFolders) ? TRUE : FALSE;
    if (strScheme == L"https") {
        const CString strHost = HostOf(strRest);
        for (const CString& strOurs : origins.vecHosts)
            if (!strHost.IsEmpty() && strHost == strOurs) return TRUE;
        return FALSE;
    }
    if (strScheme == L"file") {
        WCHAR szPath[MAX_PATH * 2] = {};
        DWORD cch = ARRAYSIZE(szPath);
        if (FAILED(::PathCreateFromUrlW(strUrl, szPath, &cch, 0))) return FALSE;
        return IsUnderFolder(szPath, origins.vecFolders) ? TRUE : FALSE;
    }
    if (strScheme == L"res") {
        // res://<module path>/<resource>: the module is everything up to the last slash.
        if (strRest.Left(2) != L"//" || origins.strModulePath.IsEmpty()) return FALSE;
        CString strModule = strRest.Mid(2);
        // The query goes first, as a slash inside it would be taken for the one before the
        // resource.
        const int nQuery = strModule.FindOneOf(L"?#");
        if (nQuery >= 0) strModule = strModule.Left(nQuery);
        // For "C:\App\a.exe/page.htm" the slash is at index 12 and "C:\App\a.exe" is left to
        // compare; index 0 would mean an empty module path.
        const int nSlash = strModule.ReverseFind(L'/');
        if (nSlash <= 0) return FALSE;
        strModule = strModule.Left(nSlash);
        return strModule.CompareNoCase(origins.strModulePath) == 0 ? TRUE : FALSE;
    }
    return FALSE;
}

BOOL OpenWebAddress(LPCWSTR szUrl)
{
    CString strScheme, strRest;
    const CString strUrl(szUrl ? szUrl : L"");
    // Anything but http or https with a host stops here, because the shell's "open" would also
    // start programs and documents.
    if (!SplitScheme(strUrl, strScheme, strRest) || (strScheme != L"http" && strScheme != L"https") ||
        HostOf(strRest).IsEmpty()) {
        LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"not opened, not a web address: %s", (LPCWSTR)UrlForLog(szUrl));
        return FALSE;
    }
    if (g_pfnOpen)
        g_pfnOpen(strUrl);
    else
        ::ShellExecuteW(nullptr, L"open", strUrl, nullptr, nullptr, SW_SHOW);
    return TRUE;
}

void SetWebAddressOpener(WebAddressOpener pfnOpen)
{
    g_pfnOpen = pfnOpen;
}
