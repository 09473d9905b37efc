// Removing the drive letter of the mounted virtual disk (for clean-up tools).
#pragma once

#include <atlstr.h>

#include <windows.h>

#include <functional>

// The system calls the removal uses; tests hand in a device table of their own.
struct DosDeviceCalls {
    std::function<DWORD(LPCWSTR szDevice, LPWSTR szTargets, DWORD cchMax)> query = ::QueryDosDeviceW;
    std::function<BOOL(DWORD dwFlags, LPCWSTR szDevice, LPCWSTR szTarget)> define = ::DefineDosDeviceW;
    // Acts in the interactive user's logon session (whose drive letters Explorer shows) until
    // revert; FALSE when it could not.
    std::function<BOOL()> impersonate;
    std::function<void()> revert;
};

// TRUE for the device target of a mounted virtual disk: a kernel device ("\Device\...") of the
// engine's disk driver, whose path holds "\Velta\". A SUBST ("\??\C:\...") never is one, whatever
// its folder is called.
BOOL IsVirtualDiskTarget(LPCWSTR szTarget);

// The current target of a DOS device name ("X:"), read at its full length; empty when the name is
// not defined.
CString QueryDosDeviceTarget(const DosDeviceCalls& calls, LPCWSTR szDevice);

// Removes the drive letter (A: to Z:, the last one found) that maps to the virtual disk and
// announces it to the shell. FALSE when there is none or it is still mapped afterwards.
BOOL RemoveVirtualDiskDrive(const DosDeviceCalls& calls);
