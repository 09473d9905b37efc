/*
 * Answers version questions through a replaceable query pointer that the tests here share; each
 * call asks anew, so a replacement takes effect at once.
 */
#include "common/versionhlper.h"

#include "errorcheck/errorcheck.h"

namespace {

PFN_VERSIONQUERY g_pfnVersionQuery = ::GetVersionExW;

// The system's version; FALSE (logged) when the query fails.
BOOL QueryVersion(OSVERSIONINFOW& osvi)
{
    BOOL bRet = FALSE;
    osvi = OSVERSIONINFOW{};
    // GetVersionExW fails unless the structure's size is filled in beforehand.
    osvi.dwOSVersionInfoSize = sizeof(osvi);
    bRet = g_pfnVersionQuery(&osvi);
    ERROR_CHECK_BOOL(bRet);
Exit0:
    return bRet;
}

// TRUE when the system reports version nMajor.nMinor.
BOOL IsVersion(DWORD dwMajor, DWORD dwMinor)
{
    OSVERSIONINFOW osvi;
    return QueryVersion(osvi) && osvi.dwMajorVersion == dwMajor && osvi.dwMinorVersion == dwMinor;
}

}  // namespace

BOOL IsWindows7() { return IsVersion(6, 1); }

BOOL IsWindowsVista() { return IsVersion(6, 0); }

// Comparing the major version is enough: XP is 5.1 and fails, Vista is 6.0 and passes.
BOOL IsVistaOrLaterVersion()
{
    OSVERSIONINFOW osvi;
    return QueryVersion(osvi) && osvi.dwMajorVersion > 5;
}

PFN_VERSIONQUERY SetVersionQuery(PFN_VERSIONQUERY pfnQuery)
{
    PFN_VERSIONQUERY pfnOld = g_pfnVersionQuery;
    g_pfnVersionQuery = pfnQuery != nullptr ? pfnQuery : ::GetVersionExW;
    return pfnOld;
}
