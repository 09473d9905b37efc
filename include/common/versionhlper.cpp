#include "common/versionhlper.h"

#include "errorcheck/errorcheck.h"

namespace {

PFN_VERSIONQUERY g_pfnVersionQuery = ::GetVersionExW;

// TRUE when the system reports version nMajor.nMinor.
BOOL IsVersion(DWORD dwMajor, DWORD dwMinor)
{
    BOOL bRet = FALSE;
    OSVERSIONINFOW osvi = {};
    osvi.dwOSVersionInfoSize = sizeof(osvi);
    bRet = g_pfnVersionQuery(&osvi);
    ERROR_CHECK_BOOL(bRet);
    return osvi.dwMajorVersion == dwMajor && osvi.dwMinorVersion == dwMinor;
Exit0:
    return FALSE;
}

}  // namespace

BOOL IsWindows7() { return IsVersion(6, 1); }

BOOL IsWindowsVista() { return IsVersion(6, 0); }

PFN_VERSIONQUERY SetVersionQuery(PFN_VERSIONQUERY pfnQuery)
{
    PFN_VERSIONQUERY pfnOld = g_pfnVersionQuery;
    g_pfnVersionQuery = pfnQuery != nullptr ? pfnQuery : ::GetVersionExW;
    return pfnOld;
}
