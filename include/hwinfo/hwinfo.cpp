/*
 * Builds the machine id from an MD5 digest, a separator and the computer name. GetHardwareInfoMD5
 * joins the disk text and the adapter addresses and has MD5_Str digest them; the addresses come
 * from the adapter call or, when that yields none, from a search through the output of ipconfig.
 * The steps reach the machine through the function members of System, and an unreadable part adds
 * an empty string instead of stopping the id. Since the digest covers the joined bytes, a change
 * to a prefix length, a separator or the adapter order changes the id of machines already known.
 */
#include "hwinfo/hwinfo.h"

#include "common/filehlper.h"
#include "errorcheck/errorcheck.h"
#include "hwinfo/md5_str.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// The SMART device control codes the drive search relies on.
static_assert(SMART_GET_VERSION == 0x74080, "SMART_GET_VERSION");
static_assert(SMART_RCV_DRIVE_DATA == 0x7C088, "SMART_RCV_DRIVE_DATA");
static_assert(sizeof(GETVERSIONINPARAMS) == 24, "GETVERSIONINPARAMS");
// One adapter record is the system's own: 640 bytes in a 32-bit process (its lease times are 4-byte
// time_t there), 704 in a 64-bit one. The list is walked by its Next pointers either way.

namespace {

// The identify command record: SENDCMDINPARAMS without its one-byte buffer.
constexpr DWORD kIdentifyCommandBytes = sizeof(SENDCMDINPARAMS) - 1;
// The answer: SENDCMDOUTPARAMS's size and driver status, then the identify data.
constexpr DWORD kIdentifyAnswerHeader = sizeof(SENDCMDOUTPARAMS) - 1;
// The header is 16 bytes, 4 of size and 12 of driver status; with the 512 of identify data that
// makes 528.
constexpr DWORD kIdentifyAnswerBytes = kIdentifyAnswerHeader + IDENTIFY_BUFFER_SIZE;
static_assert(kIdentifyCommandBytes == 32 && kIdentifyAnswerBytes == 528, "SMART command and answer sizes");

// Where the identify data keeps its texts (ATA: two characters per word, the first in the high byte).
constexpr size_t kSerialOffset = 20, kSerialBytes = 20;
// Byte offsets are twice the ATA word number: the firmware revision starts at word 23 and the
// model at word 27.
constexpr size_t kFirmwareOffset = 46, kFirmwareBytes = 8;
constexpr size_t kModelOffset = 54, kModelBytes = 40;
constexpr size_t kIdentityPrefixChars = 4;  // of the model and of the firmware revision

constexpr BYTE kDriveHeadEven = 0xA0;
constexpr BYTE kDriveHeadOdd = 0xB0;
constexpr DWORD kSkipDriveFlag = 16;  // shifted right by the drive number

const char kAddressSeparator = '+';
const char kVirtualAdapterMark[] = "vmware";
const wchar_t kIdSeparator = L'|';

// Sole owner of a Windows handle. Null and INVALID_HANDLE_VALUE both count as no handle, because
// the system's calls differ in which of the two they use for failure.
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle = nullptr) : m_handle(handle) {}
    ~OwnedHandle() { Close(); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    HANDLE Get() const { return m_handle; }
    // For calls that return a handle through a pointer. The handle held so far is closed first, or
    // it would leak when overwritten.
    HANDLE* Put()
    {
        Close();
        return &m_handle;
    }
    bool IsValid() const { return m_handle && m_handle != INVALID_HANDLE_VALUE; }
    void Close()
    {
        if (IsValid())
            CloseHandle(m_handle);
        // Clearing the member makes a second Close do nothing; CaptureOutput closes its write end
        // early and the destructor then runs over it again.
        m_handle = nullptr;
    }

private:
    HANDLE m_handle;
};

// Takes over an open drive handle and closes it when the drive object is destroyed. The requests
// are synchronous, as the handle is opened without the overlapped flag.
class PhysicalDrive : public VHardwareInfo::IDiskDrive {
public:
    explicit PhysicalDrive(HANDLE handle) : m_handle(handle) {}

    bool GetVersion(GETVERSIONINPARAMS& version) override
    {
        DWORD returned = 0;
        return DeviceIoControl(m_handle.Get(), SMART_GET_VERSION, nullptr, 0, &version, sizeof version, &returned,
                               nullptr) != FALSE;
    }
    bool ReceiveDriveData(const void* pIn, DWORD cbIn, void* pOut, DWORD cbOut) override
    {
        DWORD returned = 0;
        return DeviceIoControl(m_handle.Get(), SMART_RCV_DRIVE_DATA, const_cast<void*>(pIn), cbIn, pOut, cbOut,
                               &returned, nullptr) != FALSE;
    }

private:
    OwnedHandle m_handle;
};

std::unique_ptr<VHardwareInfo::IDiskDrive> OpenPhysicalDrive(int n)
{
    wchar_t path[32];
    swprintf(path, sizeof path / sizeof path[0], L"\\\\.\\PhysicalDrive%d", n);
    // The control code SMART_RCV_DRIVE_DATA demands both read and write access, so a handle opened
    // for reading alone would have the identify request refused. Sharing both ways is needed
    // because the system itself has the disk in use.
    HANDLE handle = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    return std::unique_ptr<VHardwareInfo::IDiskDrive>(new PhysicalDrive(handle));
}

CString SystemFolderFile(LPCWSTR szName)
{
    wchar_t folder[MAX_PATH] = {};
    const UINT cch = GetSystemDirectoryW(folder, MAX_PATH);
    // When the buffer is too small, the call returns the size it needs instead of 0, so a value of
    // MAX_PATH or more is a failure too. Callers must test for the empty string.
    if (cch == 0 || cch >= MAX_PATH)
        return CString();
    CString path(folder);
    path += L'\\';
    path += szName;
    return path;
}

class SystemLibrary {
public:
    // By full path in the system folder: never a copy that the search order would find first.
    explicit SystemLibrary(LPCWSTR szName)
    {
        const CString path = SystemFolderFile(szName);
        // After a failed load the module is null, and Proc then returns null instead of searching
        // another module.
        m_module = path.IsEmpty() ? nullptr : LoadLibraryW(path);
    }
    ~SystemLibrary()
    {
        if (m_module)
            FreeLibrary(m_module);
    }
    SystemLibrary(const SystemLibrary&) = delete;
    SystemLibrary& operator=(const SystemLibrary&) = delete;
    FARPROC Proc(LPCSTR szName) const { return m_module ? GetProcAddress(m_module, szName) : nullptr; }

private:
    HMODULE m_module;
};

typedef ULONG(WINAPI* GetAdaptersInfoFn)(PIP_ADAPTER_INFO, PULONG);

CString NetBiosComputerName()
{
    DWORD cch = 0;
    // Called without a buffer, this fails but sets cch to the size needed, terminator included;
    // the second call then fetches the name.
    GetComputerNameExW(ComputerNameNetBIOS, nullptr, &cch);
    if (cch == 0)
        return CString();
    std::vector<wchar_t> buffer(cch + 1, L'\0');
    DWORD cchBuffer = cch + 1;
    if (!GetComputerNameExW(ComputerNameNetBIOS, buffer.data(), &cchBuffer))
        return CString();
    return CString(buffer.data());
}

std::string RunIpconfig()
{
    const CString program = SystemFolderFile(L"ipconfig.exe");
    if (program.IsEmpty())
        return std::string();
    return VHardwareInfo::CaptureOutput(program, L"/all", VHardwareInfo::kIpconfigBytesUsed,
                                        VHardwareInfo::kIpconfigTimeoutMs);
}

// One ATA text field: bytes swapped in pairs, up to the first zero.
std::string IdentifyText(const BYTE* pIdentify, size_t offset, size_t cb)
{
    // The bytes "BADC" come out as "ABCD". The loop takes whole pairs only, so cb should be even.
    std::string text;
    for (size_t i = 0; i + 1 < cb; i += 2) {
        text += static_cast<char>(pIdentify[offset + i + 1]);
        text += static_cast<char>(pIdentify[offset + i]);
    }
    // The cut comes after the swap, so it falls at the first zero in reading order. Without a
    // zero, find gives npos and the whole field stays, its blanks included.
    return text.substr(0, text.find('\0'));
}

// Plain range tests do not depend on the locale and accept negative char values, for which isalnum
// is undefined; console text outside ASCII can contain such values.
bool IsAsciiLetterOrDigit(char ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

char AsciiLower(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; }

// The separator goes between addresses only, so the first one follows the disk identity directly
// in the digested text.
void AppendAddress(std::string& list, const std::string& address)
{
    if (!list.empty())
        list += kAddressSeparator;
    list += address;
}

// Ends a program that outlives its time, from a wait of the system's thread pool.
void CALLBACK EndOverdueProgram(PVOID pProcess, BOOLEAN bTimedOut)
{
    // The wait also calls back when the program ends by itself; bTimedOut is then false and
    // nothing is left to end.
    if (bTimedOut)
        TerminateProcess(static_cast<HANDLE>(pProcess), ERROR_TIMEOUT);
}

}  // namespace

VHardwareInfo::System VHardwareInfo::System::Real()
{
    System system;
    system.openDrive = OpenPhysicalDrive;
    // Shared ownership lets System be copied: the copies of the lambda hold the same library,
    // which is freed with the last of them. Without the export the member stays empty, and
    // GetMacAddressList goes on to ipconfig.
    auto library = std::make_shared<SystemLibrary>(L"Iphlpapi.dll");
    if (auto fn = reinterpret_cast<GetAdaptersInfoFn>(reinterpret_cast<void*>(library->Proc("GetAdaptersInfo")))) {
        // The library stays loaded as long as the function can be called.
        system.getAdaptersInfo = [library, fn](IP_ADAPTER_INFO* pInfo, ULONG* pcbInfo) { return fn(pInfo, pcbInfo); };
    }
    system.runIpconfig = RunIpconfig;
    system.computerName = NetBiosComputerName;
    return system;
}

CString VHardwareInfo::GetComputerId()
{
    return GetComputerId(System::Real());
}

CString VHardwareInfo::GetComputerId(const System& system)
{
    // Zeroed because a failed digest leaves the buffer untouched: the id is then just the
    // separator and the computer name.
    wchar_t szDigest[kDigestChars + 1] = {};
    GetHardwareInfoMD5(szDigest, FALSE, system);
    CString id(szDigest);
    id += kIdSeparator;
    const CString szComputerId = system.computerName ? system.computerName() : CString();
    ASSERT(!IsStrEmpty(szComputerId));
    id += szComputerId;
    return id;
}

BOOL VHardwareInfo::GetHardwareInfoMD5(LPWSTR szOut, BOOL bNoMac)
{
    return GetHardwareInfoMD5(szOut, bNoMac, System::Real());
}

BOOL VHardwareInfo::GetHardwareInfoMD5(LPWSTR szOut, BOOL bNoMac, const System& system)
{
    if (!szOut) {
        ASSERT(szOut);
        return TRUE;
    }
    // An exception from any step, such as a failed allocation or one thrown by a System member,
    // ends in the same place as a failed digest and does not reach the caller.
    try {
        std::string text = GetDiskIdentity(system);
        if (!bNoMac)
            text += GetMacAddressList(system);
        CString digest;
        // The length is checked before the copy, which moves exactly 33 characters, the terminator
        // among them. Empty text is still digested, so a machine that yields no disk or adapter
        // data gets a digest too.
        if (MD5_Str::Digest(text.data(), text.size(), digest) && digest.GetLength() == kDigestChars) {
            wmemcpy(szOut, digest.GetString(), kDigestChars + 1);
            return TRUE;
        }
    } catch (...) {
    }
    ASSERT(!L"VHardwareInfo::GetHardwareInfoMD5");
    return TRUE;
}

std::string VHardwareInfo::GetDiskIdentity(const System& system)
{
    if (!system.openDrive)
        return std::string();
    // The lowest-numbered usable drive decides. A drive that cannot be opened or gives no version
    // is passed over, but one without the identify capability, or whose identify request fails,
    // ends the search with an empty identity.
    for (int n = 0; n < kDrivesSearched; ++n) {
        std::unique_ptr<IDiskDrive> drive = system.openDrive(n);
        if (!drive)
            continue;
        GETVERSIONINPARAMS version = {};
        if (!drive->GetVersion(version))
            continue;
        if (!(version.fCapabilities & CAP_ATA_ID_CMD)) {
            ASSERT(0);
            return std::string();
        }
        // The bit tested depends on the drive number: 16 for drive 0, 8 for drive 1, 4 for drive 2
        // and 2 for drive 3. When it is set, the search moves on to the next drive.
        if (version.fCapabilities & (kSkipDriveFlag >> n))
            continue;

        // The buffer is 32 bytes, one less than SENDCMDINPARAMS, so only the members before its
        // trailing bBuffer may be written through the pointer.
        BYTE command[kIdentifyCommandBytes] = {};
        SENDCMDINPARAMS* pCommand = reinterpret_cast<SENDCMDINPARAMS*>(command);
        pCommand->cBufferSize = IDENTIFY_BUFFER_SIZE;
        pCommand->irDriveRegs.bFeaturesReg = 0;
        pCommand->irDriveRegs.bSectorCountReg = 1;
        pCommand->irDriveRegs.bSectorNumberReg = 1;
        pCommand->irDriveRegs.bCylLowReg = 0;
        pCommand->irDriveRegs.bCylHighReg = 0;
        // Drives 0 and 2 get 0xA0, drives 1 and 3 get 0xB0; the bit that differs selects the
        // second device of an ATA pair.
        pCommand->irDriveRegs.bDriveHeadReg = (n & 1) ? kDriveHeadOdd : kDriveHeadEven;
        pCommand->irDriveRegs.bCommandReg = ID_CMD;
        pCommand->bDriveNumber = static_cast<BYTE>(n);
        BYTE answer[kIdentifyAnswerBytes] = {};
        if (!drive->ReceiveDriveData(command, sizeof command, answer, sizeof answer)) {
            ASSERT(0);
            return std::string();
        }
        return DiskIdentityFromIdentifyData(answer + kIdentifyAnswerHeader);
    }
    return std::string();
}

std::string VHardwareInfo::DiskIdentityFromIdentifyData(const BYTE* pIdentify)
{
    const std::string model = IdentifyText(pIdentify, kModelOffset, kModelBytes);
    const std::string firmware = IdentifyText(pIdentify, kFirmwareOffset, kFirmwareBytes);
    const std::string serial = IdentifyText(pIdentify, kSerialOffset, kSerialBytes);
    // The parts are joined without separators or padding, so a field cut short by a zero moves the
    // rest forward. With full fields the result has 4 + 4 + 20 = 28 characters.
    return model.substr(0, kIdentityPrefixChars) + firmware.substr(0, kIdentityPrefixChars) + serial;
}

std::string VHardwareInfo::GetMacAddressList(const System& system)
{
    std::string list;
    if (system.getAdaptersInfo) {
        // The first call offers room for one record. With more adapters it returns
        // ERROR_BUFFER_OVERFLOW and puts the number of bytes needed into cbInfo.
        std::vector<IP_ADAPTER_INFO> records(1);
        ULONG cbInfo = sizeof(IP_ADAPTER_INFO);
        ULONG result = system.getAdaptersInfo(records.data(), &cbInfo);
        if (result == ERROR_BUFFER_OVERFLOW) {
            // The division rounds down and the added record covers the remainder: with 704-byte
            // records, 1500 bytes give 2 + 1 = 3 records, or 2112 bytes. Should the list outgrow
            // even this before the second call, the result is an error again and the ipconfig text
            // is used.
            records.assign(cbInfo / sizeof(IP_ADAPTER_INFO) + 1, IP_ADAPTER_INFO());
            cbInfo = static_cast<ULONG>(records.size() * sizeof(IP_ADAPTER_INFO));
            result = system.getAdaptersInfo(records.data(), &cbInfo);
        }
        if (result == NO_ERROR) {
            for (const IP_ADAPTER_INFO* adapter = records.data(); adapter; adapter = adapter->Next) {
                const char* description = adapter->Description;
                // The length is bounded by the array, so a description that fills it without a
                // terminator is not read past its end.
                std::string lower(description, strnlen(description, sizeof adapter->Description));
                for (char& ch : lower)
                    ch = AsciiLower(ch);
                if (lower.find(kVirtualAdapterMark) != std::string::npos)
                    continue;
                const BYTE* a = adapter->Address;
                char address[kMacAddressChars + 1];
                snprintf(address, sizeof address, "%02X-%02X-%02X-%02X-%02X-%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
                AppendAddress(list, address);
            }
        }
    }
    // The list is also empty when every adapter was skipped by its description, not only when the
    // call failed.
    if (list.empty())
        list = GetMacAddressListFromIpconfig(system);
    return list;
}

std::string VHardwareInfo::GetMacAddressListFromIpconfig(const System& system)
{
    std::string text = system.runIpconfig ? system.runIpconfig() : std::string();
    // RunIpconfig keeps to this limit already; the cut holds a replaced member to it as well. An
    // address that straddles the limit is not found.
    if (text.size() > kIpconfigBytesUsed)
        text.resize(kIpconfigBytesUsed);
    std::string list;
    // A match starts two characters before its first dash; the next search starts at its last
    // pair, so runs inside longer dash-separated values are found too.
    constexpr size_t kNextSearch = 15;
    // Eleven dash-joined pairs give two addresses, pairs 1 to 6 and pairs 6 to 11: with the first
    // match at 0 the search resumes at 15, finds the dash at 17 and steps back two characters to
    // the sixth pair.
    for (size_t pos = FindMacAddress(text, 0); pos != std::string::npos; pos = FindMacAddress(text, pos + kNextSearch))
        AppendAddress(list, text.substr(pos, kMacAddressChars));
    return list;
}

size_t VHardwareInfo::FindMacAddress(const std::string& text, size_t start)
{
    // Both tables hold offsets from the first dash. In "00-1A-2B-3C-4D-5E" that dash is at 2, the
    // others are at 5, 8, 11 and 14, and the last digit is at 2 + 14 = 16.
    static const size_t kDashes[] = {3, 6, 9, 12};
    static const size_t kPairChars[] = {1, 2, 4, 5, 7, 8, 10, 11, 13, 14};
    for (size_t d = text.find('-', start); d != std::string::npos; d = text.find('-', d + 1)) {
        // Keeps each index used below inside the text, from d - 2 to d + 14. It must come before
        // the character tests, as d - 2 would wrap around for a dash at 0 or 1.
        if (d < 2 || d + 14 >= text.size())
            continue;
        bool match = IsAsciiLetterOrDigit(text[d - 2]) && IsAsciiLetterOrDigit(text[d - 1]);
        for (size_t offset : kDashes)
            match = match && text[d + offset] == '-';
        for (size_t offset : kPairChars)
            match = match && IsAsciiLetterOrDigit(text[d + offset]);
        if (match)
            return d - 2;
    }
    return std::string::npos;
}

std::string VHardwareInfo::CaptureOutput(const CString& strProgram, const CString& strArguments, size_t cbKeep,
                                         DWORD dwTimeoutMs)
{
    std::string output;
    OwnedHandle readEnd, writeEnd;
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    if (!CreatePipe(readEnd.Put(), writeEnd.Put(), &inheritable, 0))
        return output;
    // Only the program's end is inherited: a read end left in the program would keep the pipe
    // open after it ends.
    SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = nullptr;
    startup.hStdOutput = writeEnd.Get();
    startup.hStdError = writeEnd.Get();
    CString commandLine;
    // The quotes keep a program path with blanks together as the first argument. CreateProcessW
    // may write into the command line, so it is passed as a modifiable buffer.
    commandLine.Format(L"\"%s\" %s", strProgram.GetString(), strArguments.GetString());
    PROCESS_INFORMATION info = {};
    // The program by its full path as the application name: nothing is looked up in the search path.
    if (!CreateProcessW(strProgram, commandLine.GetBuffer(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &info))
        return output;
    OwnedHandle process(info.hProcess), thread(info.hThread);
    // Ours closed, the pipe ends when the program's copy goes.
    writeEnd.Close();

    // The time limit has to be running before the reads, because ReadFile on the pipe blocks
    // without one. Ending the program closes its copy of the write end, which lets a blocked read
    // return.
    HANDLE wait = nullptr;
    if (!RegisterWaitForSingleObject(&wait, process.Get(), EndOverdueProgram, process.Get(), dwTimeoutMs,
                                     WT_EXECUTEONLYONCE))
        wait = nullptr;
    char buffer[4096];
    DWORD cbRead = 0;
    while (ReadFile(readEnd.Get(), buffer, sizeof buffer, &cbRead, nullptr) && cbRead > 0) {
        // Reading goes on after cbKeep bytes and drops the rest, since a full pipe would block the
        // program. With 3000 of 4096 bytes held, a block of 2000 adds 1096.
        if (output.size() < cbKeep)
            output.append(buffer, std::min<size_t>(cbRead, cbKeep - output.size()));
    }
    if (wait) {
        // The pipe can break before the program has ended: wait for it (it is ended when overdue)
        // and for the time-out callback before the process handle goes.
        WaitForSingleObject(process.Get(), INFINITE);
        // INVALID_HANDLE_VALUE makes this call wait for a running callback; with null it could
        // return while EndOverdueProgram still uses the process handle.
        UnregisterWaitEx(wait, INVALID_HANDLE_VALUE);
    } else {
        WaitForSingleObject(process.Get(), dwTimeoutMs);
    }
    return output;
}
