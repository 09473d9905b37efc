// CBindHelper proposes the sync folder of a first binding: a folder named after the product at the
// root of the fixed drive with the most free space, with a number appended while a folder of that
// name exists. It reads the drives, the registry and the file system; it creates nothing.
#pragma once

#include <atlstr.h>

#include <windows.h>

// What CBindHelper asks of the system about drives and folders. The program's own answers come
// from GetLogicalDrives, GetDriveTypeW, GetDiskFreeSpaceExW and PathIsDirectoryW; tests put in
// drives of their own.
class IDriveSurvey {
public:
    virtual DWORD LogicalDrives() = 0;
    virtual UINT DriveType(LPCWSTR szRoot) = 0;
    // The bytes free to the caller on the drive; FALSE when they cannot be read.
    virtual BOOL FreeBytesToCaller(LPCWSTR szRoot, ULONGLONG* pullFree) = 0;
    virtual BOOL IsDirectory(LPCWSTR szPath) = 0;

protected:
    ~IDriveSurvey() = default;
};

// The survey every CBindHelper call uses; the caller keeps it alive. Null: the system's again.
// Main thread only, like the helper itself.
void SetDriveSurvey(IDriveSurvey* pSurvey);

class CBindHelper {
public:
    // The letters looked at: 'A' to 'X' (bits 0 to 23 of the drive mask). Y and Z are never proposed.
    static constexpr int kDriveLetters = 24;
    static constexpr ULONGLONG kGiB = 1024ULL * 1024 * 1024;
    // "Tessaly": the folder's name, from the program's string table (the state texts hold it).
    static constexpr UINT kProductNameId = 146;

    static CBindHelper& Instance();
    CBindHelper(const CBindHelper&) = delete;
    CBindHelper& operator=(const CBindHelper&) = delete;

    // The proposal, e.g. D:\Tessaly, or D:\Tessaly2 when D:\Tessaly and D:\Tessaly1 are folders
    // (a file of that name does not count). E_FAIL, strPath unchanged, when no fixed drive among
    // A: to X: has free space. Every caller passes FALSE as bUseHistory; the user id and the flag
    // do not change the proposal.
    HRESULT GetBindPath(CString& strPath, LPCWSTR szUserId, BOOL bUseHistory);
    // The root of the fixed drive with the most free GiB (the earlier letter on a tie) joined with
    // the product name; E_FAIL, strPath unchanged, when there is none.
    HRESULT GetMaxFreeDrive(CString& strPath);
    // Whole GiB free to the caller: 0 when none or unreadable, 1 for anything below 1 GiB.
    UINT GetDiskFreeSpace(LPCWSTR szRoot);
    // TRUE when "X:\" of the letter is a fixed drive.
    BOOL GetDriveKind(WCHAR chDrive);
    // Logs an assertion when a sync folder is set already; the proposal is made all the same.
    void CheckSyncRootEmpty();

private:
    CBindHelper() = default;
};
