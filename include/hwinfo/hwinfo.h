// The computer id by which the service recognises this machine: the MD5 digest of the first
// physical disk's identity followed by the network adapters' hardware addresses, "|", and the
// NetBIOS computer name. The same machine must always give the same id, byte for byte: which
// drive, which characters, which adapters, their order and the separators are all part of it.
//
// Every part that cannot be read is left empty and the id is still produced: without the right to
// open physical drives the disk identity is empty; without adapters the addresses come from the
// text of "ipconfig /all", and when that gives none either, the digest covers what is left.
//
// No shared state; any thread. The caller blocks while the drive requests run and, in the
// fallback, until "ipconfig /all" has ended (at most kIpconfigTimeoutMs).
#pragma once

#include <atlstr.h>

#include <windows.h>
#include <iphlpapi.h>
#include <winioctl.h>

#include <functional>
#include <memory>
#include <string>

class VHardwareInfo {
public:
    static constexpr int kDigestChars = 32;            // the buffer of GetHardwareInfoMD5: this + 1
    static constexpr int kDrivesSearched = 4;          // \\.\PhysicalDrive0 to 3
    static constexpr size_t kIpconfigBytesUsed = 4096;
    static constexpr DWORD kIpconfigTimeoutMs = 30000;  // then the command is ended
    static constexpr int kMacAddressChars = 17;        // "%02X-%02X-%02X-%02X-%02X-%02X"

    // One opened physical drive, asked through the disk driver's SMART interface.
    class IDiskDrive {
    public:
        virtual ~IDiskDrive() = default;
        // SMART_GET_VERSION.
        virtual bool GetVersion(GETVERSIONINPARAMS& version) = 0;
        // SMART_RCV_DRIVE_DATA with cbIn bytes of command record in, cbOut bytes of answer out.
        virtual bool ReceiveDriveData(const void* pIn, DWORD cbIn, void* pOut, DWORD cbOut) = 0;
    };

    // What the fingerprint asks of the system. Tests replace members; Real() is the machine's.
    struct System {
        // The drive \\.\PhysicalDrive<n>, or null when it cannot be opened.
        std::function<std::unique_ptr<IDiskDrive>(int n)> openDrive;
        // GetAdaptersInfo of the IP helper library; empty when the library or the export is missing.
        std::function<ULONG(IP_ADAPTER_INFO* pInfo, ULONG* pcbInfo)> getAdaptersInfo;
        // The output of "ipconfig /all" (standard output and error), its first kIpconfigBytesUsed bytes.
        std::function<std::string()> runIpconfig;
        // The NetBIOS computer name; empty when the system gives none.
        std::function<CString()> computerName;

        // Loads "Iphlpapi.dll" from the system folder for the life of the object.
        static System Real();
    };

    // 32 digits, "|", the computer name.
    static CString GetComputerId();
    static CString GetComputerId(const System& system);

    // Writes the 32 digits and a terminating zero into szOut (at least kDigestChars + 1
    // characters). bNoMac leaves the addresses out of the digest. TRUE in every case; when the
    // digest cannot be made, that is logged and szOut is left as it was.
    static BOOL GetHardwareInfoMD5(LPWSTR szOut, BOOL bNoMac);
    static BOOL GetHardwareInfoMD5(LPWSTR szOut, BOOL bNoMac, const System& system);

    // The steps, as 8-bit text.
    static std::string GetDiskIdentity(const System& system);
    static std::string GetMacAddressList(const System& system);
    static std::string GetMacAddressListFromIpconfig(const System& system);
    // The first 4 characters of the model, the first 4 of the firmware revision and the 20 of the
    // serial number, from the 512 bytes of ATA identify data (each field's bytes swapped in pairs,
    // cut at a zero, padding blanks kept).
    static std::string DiskIdentityFromIdentifyData(const BYTE* pIdentify);
    // The position of the next "XX-XX-XX-XX-XX-XX" (ASCII letters or digits) whose first dash lies
    // at or after start; std::string::npos when there is none.
    static size_t FindMacAddress(const std::string& text, size_t start);

    // Runs a program (by full path) with hidden window, its standard output and error into one
    // pipe, and returns the first cbKeep bytes of what it wrote. Reads while the program runs, so
    // that more output than the pipe holds cannot stall it; a program still running after
    // dwTimeoutMs is ended. Empty when the pipe or the process cannot be made.
    static std::string CaptureOutput(const CString& strProgram, const CString& strArguments, size_t cbKeep,
                                     DWORD dwTimeoutMs);
};
