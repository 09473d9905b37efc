/*
 * Finds the fixed drives that can hold a virtual-disk image, proposes one of them with an image
 * size, and builds the path of a new image file. Refresh clears the list, then
 * GetAutoSelectiveDriver fills it through GetDriveInfo, lets ChooseDrive pick an entry and passes
 * the size through LimitImageSize. GetDriverPath indexes the list with the stored selection, so a
 * survey has to come first. Questions about drives, the Windows folder and the user go through
 * g_pDriveInfo, one pointer shared by all helpers, while the image folder, the marker and the
 * probe files are handled with direct Win32 calls.
 */
#include "dlg/account/driverinfohelper.h"

#include "common/filehlper.h"
#include "errorcheck/errorcheck.h"
#include "zornashell_hlp.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <cwctype>

namespace {

constexpr ULONGLONG kGiB = 1024ULL * 1024 * 1024;
constexpr UINT kNtfsMaxImageGB = 20;
constexpr UINT kNtfsStepGB = 5;
constexpr UINT kOtherMaxImageGB = 4;
constexpr DWORD kVolumeBufferChars = 260;

class CSystemDriveInfo : public IDriveInfoSystem {
public:
    DWORD LogicalDrives() override { return ::GetLogicalDrives(); }
    CString Root(WCHAR chDrive) override
    {
        CString strRoot;
        strRoot.Format(L"%c:\\", chDrive);
        return strRoot;
    }
    UINT DriveType(LPCWSTR szRoot) override { return ::GetDriveTypeW(szRoot); }
    BOOL VolumeInformation(LPCWSTR szRoot, CString* pstrLabel, CString* pstrFileSystem) override
    {
        WCHAR szLabel[kVolumeBufferChars] = {};
        WCHAR szFileSystem[kVolumeBufferChars] = {};
        // The outputs are written only after success, so a volume that cannot be read leaves the
        // caller's strings as they were.
        if (!::GetVolumeInformationW(szRoot, szLabel, kVolumeBufferChars, nullptr, nullptr, nullptr, szFileSystem,
                                     kVolumeBufferChars))
            return FALSE;
        *pstrLabel = szLabel;
        *pstrFileSystem = szFileSystem;
        return TRUE;
    }
    CString TypeName(LPCWSTR szRoot) override
    {
        SHFILEINFOW info = {};
        // Without SHGFI_USEFILEATTRIBUTES the shell looks at the real path, and the attribute
        // argument has no effect.
        if (!::SHGetFileInfoW(szRoot, FILE_ATTRIBUTE_DIRECTORY, &info, sizeof(info), SHGFI_TYPENAME))
            return CString();
        return CString(info.szTypeName);
    }
    BOOL DiskSpace(LPCWSTR szRoot, ULONGLONG* pullFreeToCaller, ULONGLONG* pullTotal) override
    {
        ULARGE_INTEGER free = {}, total = {};
        // The first figure is what the calling user may still use, so a disk quota can make it
        // smaller than the free space of the volume.
        if (!::GetDiskFreeSpaceExW(szRoot, &free, &total, nullptr))
            return FALSE;
        *pullFreeToCaller = free.QuadPart;
        *pullTotal = total.QuadPart;
        return TRUE;
    }
    BOOL CanWrite(LPCWSTR szRoot) override { return CDriverInfoHelper::TestWriteAccess(szRoot); }
    CString WindowsDirectory() override
    {
        WCHAR szFolder[MAX_PATH] = {};
        UINT nRt = ::GetWindowsDirectoryW(szFolder, MAX_PATH);
        ASSERT(nRt > 0);
        // A buffer that is too small makes the call return the needed length, which is MAX_PATH or
        // more; that case counts as a failure just like 0.
        return nRt > 0 && nRt < MAX_PATH ? CString(szFolder) : CString();
    }
    CString WindowsUserName() override
    {
        WCHAR szUser[MAX_PATH] = {};
        DWORD cch = MAX_PATH;
        return ::GetUserNameW(szUser, &cch) ? CString(szUser) : CString();
    }
};

CSystemDriveInfo g_systemDriveInfo;
IDriveInfoSystem* g_pDriveInfo = &g_systemDriveInfo;

// The registry form of a new GUID with its braces; "{<tick count>}" when none can be made.
CString CreateGuidText()
{
    CString strGuid;
    // CoInitialize may fail because the thread already uses another COM mode. The GUID is tried
    // anyway, and hrInit is kept only to decide about CoUninitialize.
    HRESULT hrInit = ::CoInitialize(nullptr);
    GUID guid = {};
    LPOLESTR pszGuid = nullptr;
    if (SUCCEEDED(::CoCreateGuid(&guid)) && SUCCEEDED(::StringFromCLSID(guid, &pszGuid))) {
        strGuid = pszGuid;
        ::CoTaskMemFree(pszGuid);
    } else {
        // The tick count is printed as a signed number, so it turns negative after 2^31 ms, about
        // 24.8 days of uptime. The braces are added here because StringFromCLSID supplies its own
        // and GetDriverPath adds none around this field.
        strGuid.Format(L"{%d}", static_cast<int>(::GetTickCount()));
    }
    // S_FALSE (COM was already initialized) also counts as success and needs its matching
    // CoUninitialize; a failed call must not have one.
    if (SUCCEEDED(hrInit))
        ::CoUninitialize();
    return strGuid;
}

// Windows reserves a device name even with an extension or trailing spaces, so only the part
// before the first dot is compared, trimmed on the right: "nul .txt" becomes "nul" and matches.
// COM1 to COM9 and LPT1 to LPT9 match too, COM0 does not. The length test comes first, so that
// index 3 exists.
bool IsReservedDeviceName(const CString& strName)
{
    static const wchar_t* const kReserved[] = {L"CON", L"PRN", L"AUX", L"NUL"};
    CString strBase = strName;
    int nDot = strBase.Find(L'.');
    if (nDot >= 0)
        strBase = strBase.Left(nDot);
    strBase.TrimRight(L' ');
    for (const wchar_t* szReserved : kReserved) {
        if (strBase.CompareNoCase(szReserved) == 0)
            return true;
    }
    return strBase.GetLength() == 4 &&
           (strBase.Left(3).CompareNoCase(L"COM") == 0 || strBase.Left(3).CompareNoCase(L"LPT") == 0) &&
           strBase[3] >= L'1' && strBase[3] <= L'9';
}

}  // namespace

// Changes the answers for existing helpers too, since they read the pointer at each call. It is
// never left null, which is why the callers use it unchecked.
void SetDriveInfoSystem(IDriveInfoSystem* pSystem)
{
    g_pDriveInfo = pSystem ? pSystem : &g_systemDriveInfo;
}

CDriverInfoHelper::CDriverInfoHelper() : m_nSelected(-1), m_nImageSizeGB(0), m_bNtfs(FALSE) {}

void CDriverInfoHelper::Clear()
{
    m_vecDrives.clear();
    m_nImageSizeGB = 0;
    m_bNtfs = FALSE;
    m_nSelected = -1;
}

void CDriverInfoHelper::Refresh()
{
    Clear();
    int nIndex = -1;
    UINT nSizeGB = 0;
    BOOL bNtfs = FALSE;
    // The locals start as "nothing decided". If ChooseDrive leaves them alone, the selection stays
    // -1 and only the size changes, from 0 to 1 in LimitImageSize.
    GetAutoSelectiveDriver(&nIndex, &nSizeGB, &bNtfs, TRUE);
    m_nSelected = nIndex;
    m_nImageSizeGB = nSizeGB;
    m_bNtfs = bNtfs;
}

// Collecting appends to m_vecDrives without emptying it, so a caller that passes TRUE must call
// Clear first, as Refresh does, or drives appear twice. The result of ChooseDrive is not needed:
// the size is limited whether or not a drive was chosen.
void CDriverInfoHelper::GetAutoSelectiveDriver(int* pnIndex, UINT* pnSizeGB, BOOL* pbNtfs, BOOL bCollect)
{
    CTraceStack trace(__FILE__, __LINE__, L"CDriverInfoHelper::GetAutoSelectiveDriver", nullptr, nullptr, TRUE);
    const DWORD dwDrives = g_pDriveInfo->LogicalDrives();
    for (int i = 0; i < kDriveLetters; ++i) {
        const WCHAR chDrive = static_cast<WCHAR>(L'A' + i);
        // Bit 0 of the mask stands for A, bit 2 for C. The type is asked only for letters that are
        // present.
        if (!(dwDrives & (1u << i)) || g_pDriveInfo->DriveType(g_pDriveInfo->Root(chDrive)) != DRIVE_FIXED)
            continue;
        DriveInfo info;
        // The write test comes last because it creates a file on the drive: only readable NTFS or
        // FAT32 volumes get it, and only while collecting.
        if (GetDriveInfo(chDrive, &info) && bCollect && g_pDriveInfo->CanWrite(g_pDriveInfo->Root(chDrive)))
            m_vecDrives.push_back(info);
    }
    ChooseDrive(pnIndex, pnSizeGB, pbNtfs);
    *pnSizeGB = LimitImageSize(*pbNtfs, *pnSizeGB);
}

BOOL CDriverInfoHelper::GetDriveInfo(WCHAR chDrive, DriveInfo* pInfo)
{
    const CString strRoot = g_pDriveInfo->Root(chDrive);
    CString strLabel, strFileSystem;
    BOOL bRet = g_pDriveInfo->VolumeInformation(strRoot, &strLabel, &strFileSystem);
    HRESULT hr = E_FAIL;
    ULONGLONG ullFree = 0, ullTotal = 0;
    ERROR_CHECK_BOOL(bRet);
    ERROR_CHECK_BOOLEX(0 == strFileSystem.CompareNoCase(L"NTFS") || 0 == strFileSystem.CompareNoCase(L"FAT32"),
                       E_FAIL);
    if (strLabel.IsEmpty())
        strLabel = g_pDriveInfo->TypeName(strRoot);
    // A failure here does not reject the drive. It is listed with both sizes at 0, and ChooseDrive
    // never ranks it as best because 0 free is not more than 0.
    if (g_pDriveInfo->DiskSpace(strRoot, &ullFree, &ullTotal)) {
        // The division drops the remainder: 5.9 GiB free gives 5, and anything under 1 GiB gives
        // 0.
        pInfo->nFreeGB = static_cast<UINT>(ullFree / kGiB);
        pInfo->nTotalGB = static_cast<UINT>(ullTotal / kGiB);
    }
    pInfo->chDrive = chDrive;
    pInfo->strVolumeName = strLabel;
    pInfo->strFileSystem = strFileSystem;
    hr = S_OK;
Exit0:
    return SUCCEEDED(hr);
}

// Ranks the drives by free space, NTFS ahead of any other file system, and writes the outputs only
// when it settles on one. An NTFS winner reports its total size, another file system its free
// size: NTFS drives D (30 free, 100 total) and E (10 free, 500 total) give D with 100, which
// LimitImageSize then cuts to 20.
BOOL CDriverInfoHelper::ChooseDrive(int* pnIndex, UINT* pnSizeGB, BOOL* pbNtfs)
{
    // The list may be empty: then nothing is read and nothing decided.
    if (m_vecDrives.empty())
        return *pnSizeGB != 0;
    const CString strWindows = g_pDriveInfo->WindowsDirectory();
    // Surveyed letters are upper case, hence towupper. An unknown Windows folder gives 0, which
    // equals no letter, so no drive is set aside.
    const WCHAR chSystem = strWindows.IsEmpty() ? 0 : static_cast<WCHAR>(towupper(strWindows[0]));
    int nFallback = 0;
    int nBestNtfs = -1, nBestOther = -1;
    UINT nBestNtfsFree = 0, nBestOtherFree = 0;
    bool bHasNtfs = false;
    for (size_t i = 0; i < m_vecDrives.size(); ++i) {
        const DriveInfo& info = m_vecDrives[i];
        // The system drive is passed over when there is another one, but its index is kept as the
        // fallback. As the only entry it competes normally.
        if (m_vecDrives.size() > 1 && info.chDrive == chSystem) {
            nFallback = static_cast<int>(i);
            continue;
        }
        if (info.strFileSystem.CompareNoCase(L"NTFS") == 0) {
            bHasNtfs = true;
            // The strict comparison keeps the earlier drive on a tie.
            if (info.nFreeGB > nBestNtfsFree) {
                nBestNtfsFree = info.nFreeGB;
                nBestNtfs = static_cast<int>(i);
            }
        } else if (info.nFreeGB > nBestOtherFree) {
            nBestOtherFree = info.nFreeGB;
            nBestOther = static_cast<int>(i);
        }
    }
    if (!bHasNtfs) {
        *pbNtfs = FALSE;
        if (nBestOther >= 0) {
            *pnIndex = nBestOther;
            *pnSizeGB = m_vecDrives[nBestOther].nFreeGB;
        } else {
            // No candidate had a whole GB free. The index is the system drive's or 0, and both are
            // valid because the list is not empty.
            const DriveInfo& fallback = m_vecDrives[nFallback];
            *pnIndex = nFallback;
            *pnSizeGB = fallback.strFileSystem.CompareNoCase(L"NTFS") == 0 ? fallback.nTotalGB : fallback.nFreeGB;
        }
    } else if (nBestNtfs >= 0) {
        *pnIndex = nBestNtfs;
        *pnSizeGB = m_vecDrives[nBestNtfs].nTotalGB;
        *pbNtfs = TRUE;
        return TRUE;
    }
    return *pnSizeGB != 0;
}

UINT CDriverInfoHelper::LimitImageSize(BOOL bNtfs, UINT nSizeGB)
{
    if (nSizeGB == 0)
        return 1;
    if (!bNtfs)
        return nSizeGB < kOtherMaxImageGB ? nSizeGB : kOtherMaxImageGB;
    if (nSizeGB >= kNtfsMaxImageGB)
        return kNtfsMaxImageGB;
    // 17 becomes 17 - 2 = 15. Sizes 1 to 4 skip this step, since rounding would turn them into 0.
    if (nSizeGB >= kNtfsStepGB)
        return nSizeGB - nSizeGB % kNtfsStepGB;
    return nSizeGB;
}

BOOL CDriverInfoHelper::IsSelectedDriveNtfs() const
{
    // SetSelectedDrive stores any index unchecked, so both ends are tested here. The negative test
    // must precede the cast, which would turn -1 into a huge number.
    if (m_nSelected < 0 || static_cast<size_t>(m_nSelected) >= m_vecDrives.size())
        return FALSE;
    return m_vecDrives[m_nSelected].strFileSystem.CompareNoCase(L"NTFS") == 0;
}

BOOL CDriverInfoHelper::TestWriteAccess(LPCWSTR szFolder)
{
    CString strDir(szFolder);
    ASSERT(!strDir.IsEmpty());
    if (strDir.IsEmpty())
        return FALSE;
    // "D" becomes "D:\", which already ends in a backslash, so the next step adds nothing.
    if (strDir.GetLength() == 1)
        strDir += L":\\";
    if (strDir.Right(1) != L"\\")
        strDir += L'\\';
    CString strProbe;
    int i = 1;
    for (; i <= kMaxProbes; ++i) {
        strProbe.Format(L"%stest%d.ttt", strDir.GetString(), i);
        if (::GetFileAttributesW(strProbe) == INVALID_FILE_ATTRIBUTES)
            break;
    }
    if (i > kMaxProbes)
        return FALSE;
    // CREATE_NEW fails if the name has come into existence since the check, so an existing file is
    // neither overwritten nor deleted below.
    HANDLE hFile = ::CreateFileW(strProbe, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                 nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return FALSE;
    ::CloseHandle(hFile);
    ::DeleteFileW(strProbe);
    return TRUE;
}

CString CDriverInfoHelper::MakeSafeNamePart(LPCWSTR szText)
{
    CString strPart(szText);
    bool bOnlyDots = !strPart.IsEmpty();
    for (int i = 0; i < strPart.GetLength(); ++i) {
        const WCHAR ch = strPart[i];
        // Braces are legal in Windows file names but delimit the fields of the image name, so they
        // are replaced too: "a{b}" becomes "a_b_".
        if (ch < 0x20 || wcschr(L"<>:\"/\\|?*{}", ch))
            strPart.SetAt(i, L'_');
        if (ch != L'.')
            bOnlyDots = false;
    }
    // The text is kept behind a leading underscore: ".." becomes "_..", "con" becomes "_con". An
    // empty text stays empty.
    if (bOnlyDots || IsReservedDeviceName(strPart))
        strPart.Insert(0, L'_');
    return strPart;
}

HRESULT CDriverInfoHelper::GetDriverPath(CString* pstrPath, LPCWSTR szAccountName, LPCWSTR szUserId)
{
    HRESULT hr = E_UNEXPECTED;
    CString strFolder, strMarker, strPath;
    HANDLE hFile = INVALID_HANDLE_VALUE;
    ERROR_CHECK_BOOLEX(m_nSelected >= 0 && static_cast<size_t>(m_nSelected) < m_vecDrives.size(), E_UNEXPECTED);
    strFolder = g_pDriveInfo->Root(m_vecDrives[m_nSelected].chDrive) + kImageFolder;
    // The hidden attribute is set only on a folder made here; an existing one keeps its
    // attributes.
    if (!::PathIsDirectoryW(strFolder)) {
        ::CreateDirectoryW(strFolder, nullptr);
        LogFormat(LOG_LEVEL_INFO, __FILE__, __LINE__, L"GetDriverPath::%s", strFolder.GetString());
        ::SetFileAttributesW(strFolder, FILE_ATTRIBUTE_HIDDEN);
    }
    strMarker = strFolder + L"\\" + LoadResString(kMarkerFileNameId);
    if (::GetFileAttributesW(strMarker) == INVALID_FILE_ATTRIBUTES) {
        hFile = ::CreateFileW(strMarker, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT(((HANDLE)(LONG_PTR)-1) != hFile);
        if (hFile != INVALID_HANDLE_VALUE)
            ::CloseHandle(hFile);
    }
    // For drive D, account "ann", id "7" and Windows user "bob" this gives
    // D:\.Tessaly\{ann}{7}{GUID}{bob}.vdi. The temporary strings live until Format returns, so
    // their pointers stay valid.
    strPath.Format(L"%s\\{%s}{%s}%s{%s}.%s", strFolder.GetString(), MakeSafeNamePart(szAccountName).GetString(),
                   MakeSafeNamePart(szUserId).GetString(), CreateGuidText().GetString(),
                   MakeSafeNamePart(g_pDriveInfo->WindowsUserName()).GetString(), L"vdi");
    *pstrPath = strPath;
    hr = S_OK;
Exit0:
    return hr;
}
