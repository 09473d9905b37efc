#include "xdrive/xdrivehelper.h"

#include "common/versionhlper.h"
#include "errorcheck/errorcheck.h"

#include <shlobj.h>

#include <vector>

namespace {

constexpr wchar_t kKernelDevicePrefix[] = L"\\Device\\";
constexpr wchar_t kEngineDeviceMark[] = L"\\Velta\\";
// A device's target list is a few paths; this bounds the growing read.
constexpr DWORD kMaxTargetChars = 32 * 1024;

}  // namespace

BOOL IsVirtualDiskTarget(LPCWSTR szTarget)
{
    return szTarget && ::wcsncmp(szTarget, kKernelDevicePrefix, ::wcslen(kKernelDevicePrefix)) == 0 &&
           ::wcsstr(szTarget, kEngineDeviceMark) != nullptr;
}

CString QueryDosDeviceTarget(const DosDeviceCalls& calls, LPCWSTR szDevice)
{
    for (DWORD cch = MAX_PATH; cch <= kMaxTargetChars; cch *= 2) {
        std::vector<wchar_t> targets(cch, L'\0');
        ::SetLastError(ERROR_SUCCESS);
        if (calls.query(szDevice, targets.data(), cch) != 0) {
            targets.back() = L'\0';
            return CString(targets.data());  // the first target is the one in force
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            break;
    }
    return CString();
}

BOOL RemoveVirtualDiskDrive(const DosDeviceCalls& calls)
{
    CTraceStack trace(__FILE__, __LINE__, L"CShellFolderHelper::RemoveXDrive()", nullptr, nullptr, TRUE);
    BOOL bRemoved = FALSE;
    wchar_t szDrive[] = L"A:";
    wchar_t szFound[] = L"\0:";
    // An elevated caller has drive letters of its own: the disk is mounted in the user's session.
    const bool bImpersonated = IsVistaOrLaterVersion() && calls.impersonate && calls.impersonate();
    for (wchar_t ch = L'A'; ch <= L'Z'; ++ch) {
        szDrive[0] = ch;
        if (IsVirtualDiskTarget(QueryDosDeviceTarget(calls, szDrive)))
            szFound[0] = ch;
    }
    if (szFound[0]) {
        // A letter can carry stacked definitions: each removal takes the newest one off.
        for (int i = 0; i < 2 && IsVirtualDiskTarget(QueryDosDeviceTarget(calls, szFound)); ++i)
            calls.define(DDD_REMOVE_DEFINITION, szFound, nullptr);
        bRemoved = !IsVirtualDiskTarget(QueryDosDeviceTarget(calls, szFound));
    }
    if (bImpersonated && calls.revert)
        calls.revert();
    if (!szFound[0])
        return FALSE;
    if (bRemoved) {
        wchar_t szRoot[] = L"A:\\";
        szRoot[0] = szFound[0];
        ::SHChangeNotify(SHCNE_DRIVEREMOVED, SHCNF_PATHW | SHCNF_FLUSH | SHCNF_NOTIFYRECURSIVE, szRoot, nullptr);
    } else {
        LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"remove drive failed");
    }
    return bRemoved;
}
