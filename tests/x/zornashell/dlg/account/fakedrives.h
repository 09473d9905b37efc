// Drives of a test's own for CDriverInfoHelper: letters, types, volumes and free space as the test
// writes them, roots mapped to folders of the test's own where files are made.
#pragma once

#include "dlg/account/driverinfohelper.h"

#include <map>
#include <string>

struct FakeDrive {
    UINT type = DRIVE_FIXED;
    const wchar_t* fileSystem = L"NTFS";
    double freeGB = 10;
    double totalGB = 100;
    const wchar_t* label = L"Local";
    bool readable = true;       // the volume can be read
    bool spaceReadable = true;  // its free space can be read
    bool writable = true;       // it passes the write test
};

class FakeDriveSystem : public IDriveInfoSystem {
public:
    FakeDriveSystem() { SetDriveInfoSystem(this); }
    ~FakeDriveSystem() { SetDriveInfoSystem(nullptr); }
    FakeDriveSystem(const FakeDriveSystem&) = delete;
    FakeDriveSystem& operator=(const FakeDriveSystem&) = delete;

    std::map<WCHAR, FakeDrive> drives;
    std::map<WCHAR, std::wstring> roots;  // letters whose root is a folder of the test (with its backslash)
    std::wstring windowsDir = L"C:\\Windows";
    std::wstring userName = L"tanaka";
    std::wstring typeName = L"ローカル ディスク";
    DWORD extraMask = 0;  // letters reported without a drive record
    int volumeQueries = 0;

    DWORD LogicalDrives() override
    {
        DWORD mask = extraMask;
        for (const auto& drive : drives)
            mask |= 1u << (drive.first - L'A');
        return mask;
    }
    CString Root(WCHAR chDrive) override
    {
        auto it = roots.find(chDrive);
        if (it != roots.end())
            return CString(it->second.c_str());
        CString root;
        root.Format(L"%c:\\", chDrive);
        return root;
    }
    UINT DriveType(LPCWSTR szRoot) override
    {
        const FakeDrive* pDrive = Find(szRoot);
        return pDrive ? pDrive->type : DRIVE_NO_ROOT_DIR;
    }
    BOOL VolumeInformation(LPCWSTR szRoot, CString* pstrLabel, CString* pstrFileSystem) override
    {
        ++volumeQueries;
        const FakeDrive* pDrive = Find(szRoot);
        if (!pDrive || !pDrive->readable)
            return FALSE;
        *pstrLabel = pDrive->label;
        *pstrFileSystem = pDrive->fileSystem;
        return TRUE;
    }
    CString TypeName(LPCWSTR) override { return CString(typeName.c_str()); }
    BOOL DiskSpace(LPCWSTR szRoot, ULONGLONG* pullFree, ULONGLONG* pullTotal) override
    {
        const FakeDrive* pDrive = Find(szRoot);
        if (!pDrive || !pDrive->spaceReadable)
            return FALSE;
        *pullFree = static_cast<ULONGLONG>(pDrive->freeGB * kGiB);
        *pullTotal = static_cast<ULONGLONG>(pDrive->totalGB * kGiB);
        return TRUE;
    }
    BOOL CanWrite(LPCWSTR szRoot) override
    {
        const FakeDrive* pDrive = Find(szRoot);
        return pDrive && pDrive->writable;
    }
    CString WindowsDirectory() override { return CString(windowsDir.c_str()); }
    CString WindowsUserName() override { return CString(userName.c_str()); }

private:
    static constexpr double kGiB = 1024.0 * 1024 * 1024;

    const FakeDrive* Find(LPCWSTR szRoot)
    {
        for (const auto& drive : drives) {
            if (Root(drive.first) == szRoot)
                return &drive.second;
        }
        return nullptr;
    }
};
