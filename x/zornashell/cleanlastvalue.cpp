/*
 * Passes values through ProtectText and UnprotectText under one shared purpose string, and builds
 * the -CleanLast switch text from two protected values and a word that goes in unchanged.
 */
#include "oneshotswitch.h"

#include "encrypt/protect.h"

namespace {
const wchar_t kCleanLastPurpose[] = L"-CleanLast";
}

CString ProtectCleanLastValue(LPCWSTR szValue)
{
    return ProtectText(szValue, kCleanLastPurpose);
}

BOOL UnprotectCleanLastValue(LPCWSTR szValue, CString& strValue)
{
    // A value that comes back empty counts as a failure.
    return UnprotectText(szValue, kCleanLastPurpose, strValue) && !strValue.IsEmpty();
}

CString CleanLastArgs(LPCWSTR szToken, LPCWSTR szKey, LPCWSTR szWord)
{
    CString strArgs;
    strArgs.Format(L" -CleanLast %s %s %s", ProtectCleanLastValue(szToken).GetString(),
                   ProtectCleanLastValue(szKey).GetString(), szWord);
    return strArgs;
}
