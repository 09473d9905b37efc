// CDriverInfoHelper surveys the computer's local fixed drives when the user is about to place the
// sync folder or create the encrypted virtual disk: which drives qualify, how much room each has,
// which one to propose and how large an image to propose on it. It also makes the full path of a
// new virtual-disk image on the chosen drive, with the hidden folder and the marker file that
// hold it. Used on the login wizard's thread only; not shared between threads.
#pragma once

#include <atlstr.h>

#include <windows.h>

#include <vector>

// One surveyed drive.
struct DriveInfo {
    WCHAR chDrive = 0;      // upper case, 'A' to 'X'
    CString strVolumeName;  // the label, or the shell's type name of the drive when it has none
    CString strFileSystem;  // "NTFS" or "FAT32" as the volume reports it
    UINT nFreeGB = 0;       // bytes available to the user / 2^30, truncated
    UINT nTotalGB = 0;      // total bytes / 2^30, truncated
};

// What the helper asks of the system. The program's own answers come from the drive, volume,
// shell and user functions; tests put in drives of their own.
class IDriveInfoSystem {
public:
    virtual DWORD LogicalDrives() = 0;
    // The root the helper works in for a letter: "X:\" (tests map letters to folders of their own).
    virtual CString Root(WCHAR chDrive) = 0;
    virtual UINT DriveType(LPCWSTR szRoot) = 0;
    virtual BOOL VolumeInformation(LPCWSTR szRoot, CString* pstrLabel, CString* pstrFileSystem) = 0;
    virtual CString TypeName(LPCWSTR szRoot) = 0;
    virtual BOOL DiskSpace(LPCWSTR szRoot, ULONGLONG* pullFreeToCaller, ULONGLONG* pullTotal) = 0;
    // The write test of a drive's root (the program's: CDriverInfoHelper::TestWriteAccess).
    virtual BOOL CanWrite(LPCWSTR szRoot) = 0;
    // The Windows folder; empty when it cannot be read.
    virtual CString WindowsDirectory() = 0;
    // The Windows user's name; empty when it cannot be read.
    virtual CString WindowsUserName() = 0;

protected:
    ~IDriveInfoSystem() = default;
};

// The system every CDriverInfoHelper uses; the caller keeps it alive. Null: the program's own again.
void SetDriveInfoSystem(IDriveInfoSystem* pSystem);

class CDriverInfoHelper {
public:
    static constexpr int kDriveLetters = 24;      // 'A' to 'X'; Y and Z are never examined
    static constexpr int kMaxProbes = 5000;       // test1.ttt to test5000.ttt
    static constexpr UINT kMarkerFileNameId = 243;  // the marker's name (string table)
    static constexpr wchar_t kImageFolder[] = L".Tessaly";

    CDriverInfoHelper();
    CDriverInfoHelper(const CDriverInfoHelper&) = delete;
    CDriverInfoHelper& operator=(const CDriverInfoHelper&) = delete;

    // A new survey: every fixed drive that can be read, is NTFS or FAT32 and passes the write test
    // is listed; the proposed drive, image size and NTFS flag are stored (no drive, not NTFS and
    // size 1 when the survey decides nothing).
    void Refresh();
    // The survey with bCollect (Refresh) or, without it, only the choice made again over the drives
    // listed already. The outputs keep their values where the choice decides nothing.
    void GetAutoSelectiveDriver(int* pnIndex, UINT* pnSizeGB, BOOL* pbNtfs, BOOL bCollect);

    std::vector<DriveInfo>& GetDrives() { return m_vecDrives; }
    void SetSelectedDrive(int nIndex) { m_nSelected = nIndex; }
    int GetSelectedDrive() const { return m_nSelected; }
    void SetImageSize(UINT nSizeGB) { m_nImageSizeGB = nSizeGB; }
    UINT GetImageSize() const { return m_nImageSizeGB; }
    // FALSE without a valid selection.
    BOOL IsSelectedDriveNtfs() const;
    // Drops the list and the stored choice (as before a survey).
    void Clear();

    // A new image path on the selected drive: <root>\.Tessaly\{account}{user id}{GUID}{Windows
    // user}.vdi. The hidden folder and its marker file are created when missing (failures are
    // logged; the path is still made). The names never leave the folder: characters that cannot
    // stand in a file name, the image name's braces and names made only of dots are replaced.
    // E_UNEXPECTED, the path untouched, without a valid selection.
    HRESULT GetDriverPath(CString* pstrPath, LPCWSTR szAccountName, LPCWSTR szUserId);

    // Whether a file can be created in the folder: creates and deletes the first free name of
    // test1.ttt ... test5000.ttt. A bare letter means its drive's root.
    static BOOL TestWriteAccess(LPCWSTR szFolder);
    // The image-size rule: NTFS 1 to 20 GB (5 to 19 rounded down to a multiple of 5), other file
    // systems 1 to 4 GB; 0 becomes 1.
    static UINT LimitImageSize(BOOL bNtfs, UINT nSizeGB);
    // A text that can stand as one field of the image name (see GetDriverPath).
    static CString MakeSafeNamePart(LPCWSTR szText);

private:
    BOOL GetDriveInfo(WCHAR chDrive, DriveInfo* pInfo);
    BOOL ChooseDrive(int* pnIndex, UINT* pnSizeGB, BOOL* pbNtfs);

    std::vector<DriveInfo> m_vecDrives;
    int m_nSelected;
    UINT m_nImageSizeGB;
    BOOL m_bNtfs;
};
