/*
 * Tests the computer id, which is an MD5 digest over the disk identity and the MAC addresses,
 * followed by the computer name. Most tests start from FakeSystem and replace the functions they
 * need, so their results do not depend on the machine. The fake drive and adapter list also record
 * how they were called, which lets a test check the order of drives, the command bytes and the
 * buffer sizes. Fixtures that hold a CapturedLog look for assertion entries as well. The last
 * groups use the real machine and start this same program as a child that writes a known number of
 * bytes.
 */
#include "hwinfo/hwinfo.h"
#include "hwinfo/md5_str.h"

#include "logtestsupport.h"
#include "platform/atltest.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Shared by ChildArguments and main, so that the parent and the child agree on the switch.
const wchar_t kChildSwitch[] = L"--hwinfo-child";

// The length is passed with the pointer, so the terminating zero is not digested and an empty text
// is valid input.
std::string Md5(const std::string& text)
{
    CString hex;
    EXPECT_TRUE(MD5_Str::Digest(text.data(), text.size(), hex));
    return logtest::Utf8(hex);
}

TEST(Md5Str, Rfc1321Vectors)
{
    // The 62-character text leaves no room in its 64-byte block for MD5's padding and length, and
    // the 80-character one is longer than a block, so both need a second block.
    const struct {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.digest, Md5(c.text)) << c.text;
}

// Letters need not be hex digits, as "ZZ-yy" shows, and a byte outside ASCII does not count as a
// letter. The start limits where a dash is looked for, not where the match begins. From 3 in the
// text with two addresses, the run at 3 has only five pairs before the blank, so the answer is the
// next address, at 18.
TEST(FindMacAddress, SixPairsOfLettersOrDigitsJoinedByDashes)
{
    const size_t npos = std::string::npos;
    const struct {
        const char* text;
        size_t start;
        size_t found;
    } cases[] = {
        {"00-1C-42-AB-CD-EF", 0, 0},
        {"x: 00-1C-42-AB-CD-EF\r\n", 0, 3},
        {"ZZ-yy-00-11-22-33", 0, 0},
        {"--00-1C-42-AB-CD-EF", 0, 2},
        {"00-1C-42-AB-CD-EF", 1, 0},  // the search starts at the first dash, the match before it
        {"00-1C-42-AB-CD-EF 11-22-33-44-55-66", 3, 18},
        {"0-1C-42-AB-CD-EF", 0, npos},
        {"00-1C-42-AB-CD-E", 0, npos},
        {"00:1C:42:AB:CD:EF", 0, npos},
        {"00-1C-42-AB-CD-\xe9" "F", 0, npos},
        {"2012-07-16 10:05:03", 0, npos},
        {"", 0, npos},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.found, VHardwareInfo::FindMacAddress(c.text, c.start)) << c.text << " from " << c.start;
}

// A system of fakes: no drive, no adapter list, no ipconfig, a fixed name, unless a test says so.
VHardwareInfo::System FakeSystem()
{
    VHardwareInfo::System system;
    // A null pointer stands for a drive that cannot be opened.
    system.openDrive = [](int) { return std::unique_ptr<VHardwareInfo::IDiskDrive>(); };
    system.computerName = [] { return CString(L"TESSALY-PC"); };
    return system;
}

std::string FixtureText(const wchar_t* name)
{
    // The fixtures folder must be in place under BinDir() before the tests run.
    return testsupport::ReadFileBytes(testsupport::BinDir() + L"fixtures\\" + name);
}

TEST(MacAddressList, IpconfigTextGivesEveryRunInOrder)
{
    VHardwareInfo::System system = FakeSystem();
    system.runIpconfig = [] { return FixtureText(L"ipconfig_all_ja.txt"); };
    // Stops here when the fixture yields no text, so that a missing input is not taken for a
    // parsing fault.
    ASSERT_FALSE(system.runIpconfig().empty());
    // The pair 6C ends the second entry and begins the third. That is what a search resumed at the
    // dash right after a match gives, because FindMacAddress takes the pair before that dash
    // again. Letters keep their case, and an all-zero address stays in the list.
    EXPECT_EQ("00-1C-42-AB-CD-EF+00-01-00-01-17-6C+6C-2F-11-00-1C-42+00-00-00-00-00-00+0A-1b-2C-3d-4E-5f",
              VHardwareInfo::GetMacAddressList(system));
}

TEST(MacAddressList, OnlyTheFirst4096BytesOfIpconfigCount)
{
    VHardwareInfo::System system = FakeSystem();
    // 4079 blanks and 17 characters make 4096, so the first address just fits and the second is
    // cut off. With one more blank, below, the address loses its last character and no longer
    // matches.
    system.runIpconfig = [] { return std::string(4079, ' ') + "AA-BB-CC-DD-EE-FF " + "11-22-33-44-55-66"; };
    EXPECT_EQ("AA-BB-CC-DD-EE-FF", VHardwareInfo::GetMacAddressListFromIpconfig(system));
    system.runIpconfig = [] { return std::string(4080, ' ') + "AA-BB-CC-DD-EE-FF"; };
    EXPECT_EQ("", VHardwareInfo::GetMacAddressListFromIpconfig(system));
}

// The adapter list as GetAdaptersInfo gives it: records linked in order inside the caller's buffer.
struct FakeAdapter {
    const char* description;
    BYTE address[6];
};

class FakeAdapters {
public:
    explicit FakeAdapters(std::vector<FakeAdapter> adapters) : m_adapters(std::move(adapters)) {}

    ULONG operator()(IP_ADAPTER_INFO* pInfo, ULONG* pcbInfo)
    {
        // Recorded before any return, so calls that fail are counted too.
        bufferSizes.push_back(*pcbInfo);
        const ULONG needed = static_cast<ULONG>(m_adapters.size() * sizeof(IP_ADAPTER_INFO));
        if (m_adapters.empty())
            return ERROR_NO_DATA;
        // Reports the size and writes no record, so the caller has to enlarge its buffer and call
        // again.
        if (*pcbInfo < needed) {
            *pcbInfo = needed;
            return ERROR_BUFFER_OVERFLOW;
        }
        for (size_t i = 0; i < m_adapters.size(); ++i) {
            // A retry's buffer comes zero-filled.
            if (bufferSizes.size() > 1)
                zeroFilled = zeroFilled && pInfo[i].ComboIndex == 0 && pInfo[i].Description[0] == 0;
            // Cleared only after the check above, which has to see the buffer as the caller passed
            // it.
            std::memset(&pInfo[i], 0, sizeof pInfo[i]);
            std::strcpy(pInfo[i].Description, m_adapters[i].description);
            std::memcpy(pInfo[i].Address, m_adapters[i].address, 6);
            pInfo[i].AddressLength = 6;
            // The links point into the caller's buffer, so the list is valid only as long as that
            // buffer is.
            pInfo[i].Next = i + 1 < m_adapters.size() ? &pInfo[i + 1] : nullptr;
        }
        return NO_ERROR;
    }

    std::vector<ULONG> bufferSizes;
    bool zeroFilled = true;

private:
    std::vector<FakeAdapter> m_adapters;
};

TEST(MacAddressList, AdaptersInSystemOrderWithoutVirtualOnes)
{
    // Shared, because the callable stored in the System may be copied while the recorded sizes
    // must reach the object the test reads. The last description shows that the match on VMware
    // ignores case.
    auto adapters = std::make_shared<FakeAdapters>(std::vector<FakeAdapter>{
        {"Intel(R) 82579LM Gigabit Network Connection", {0x00, 0x1c, 0x42, 0xab, 0xcd, 0xef}},
        {"VMware Virtual Ethernet Adapter for VMnet8", {0x00, 0x50, 0x56, 0xc0, 0x00, 0x08}},
        {"Realtek PCIe GBE Family Controller", {0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f}},
        {"Virtual adapter (vMwArE)", {0x00, 0x50, 0x56, 0xc0, 0x00, 0x01}},
    });
    VHardwareInfo::System system = FakeSystem();
    system.getAdaptersInfo = [adapters](IP_ADAPTER_INFO* p, ULONG* pcb) { return (*adapters)(p, pcb); };
    // This address would show up in the result if ipconfig were used although the adapter list
    // gave addresses.
    system.runIpconfig = [] { return std::string("99-99-99-99-99-99"); };
    EXPECT_EQ("00-1C-42-AB-CD-EF+0A-0B-0C-0D-0E-0F", VHardwareInfo::GetMacAddressList(system));
    // One record first; then, for a list of four, the reported size rounded up by one record.
    const ULONG record = sizeof(IP_ADAPTER_INFO);
    EXPECT_EQ((std::vector<ULONG>{record, 5 * record}), adapters->bufferSizes);
    EXPECT_TRUE(adapters->zeroFilled);
}

TEST(MacAddressList, IpconfigWhenTheAdapterListGivesNothing)
{
    // The first list makes the fake return ERROR_NO_DATA; the second call succeeds but leaves
    // nothing after filtering. Both have to fall through to ipconfig.
    const std::vector<FakeAdapter> lists[] = {
        {},                                                                      // no adapters
        {{"VMware Virtual Ethernet Adapter", {1, 2, 3, 4, 5, 6}}},               // all skipped
    };
    for (const auto& list : lists) {
        auto adapters = std::make_shared<FakeAdapters>(list);
        VHardwareInfo::System system = FakeSystem();
        system.getAdaptersInfo = [adapters](IP_ADAPTER_INFO* p, ULONG* pcb) { return (*adapters)(p, pcb); };
        system.runIpconfig = [] { return std::string("Physical Address: 12-34-56-78-9A-BC"); };
        EXPECT_EQ("12-34-56-78-9A-BC", VHardwareInfo::GetMacAddressList(system));
    }
    VHardwareInfo::System noLibrary = FakeSystem();  // no GetAdaptersInfo at all
    noLibrary.runIpconfig = [] { return std::string("12-34-56-78-9A-BC"); };
    EXPECT_EQ("12-34-56-78-9A-BC", VHardwareInfo::GetMacAddressList(noLibrary));
    // With both sources unset the result is an empty string.
    noLibrary.runIpconfig = nullptr;
    EXPECT_EQ("", VHardwareInfo::GetMacAddressList(noLibrary));
}

// 512 bytes of ATA identify data with the three texts in place, two characters per word with the
// first in the high byte.
std::vector<BYTE> IdentifyData(const std::string& serial, const std::string& firmware, const std::string& model)
{
    std::vector<BYTE> data(IDENTIFY_BUFFER_SIZE, 0);
    // The i ^ 1 swaps the two bytes of each word: "SN1" at offset 20 puts S at 21, N at 20 and 1
    // at 23. Text longer than its field is dropped, and unused bytes stay zero.
    auto put = [&data](size_t offset, size_t cb, const std::string& text) {
        for (size_t i = 0; i < cb && i < text.size(); ++i)
            data[offset + (i ^ 1)] = static_cast<BYTE>(text[i]);
    };
    put(20, 20, serial);
    put(46, 8, firmware);
    put(54, 40, model);
    return data;
}

TEST(DiskIdentity, ModelAndFirmwarePrefixesAndTheWholeSerial)
{
    // The identity is four characters of the model, four of the firmware and all 20 of the serial,
    // including its eight leading blanks.
    const std::vector<BYTE> data = IdentifyData("        S3Z9NB0K1234", "1A2B3C4D", "WXYZ Solid State Drive 512GB");
    EXPECT_EQ("WXYZ1A2B        S3Z9NB0K1234", VHardwareInfo::DiskIdentityFromIdentifyData(data.data()));
    // Texts end at a zero; padding blanks stay.
    const std::vector<BYTE> shortText = IdentifyData("SN", "1 ", "AB");
    EXPECT_EQ("AB1 SN", VHardwareInfo::DiskIdentityFromIdentifyData(shortText.data()));
}

// A drive that answers with fixed data and records what it was sent.
struct DriveScript {
    // The defaults describe a drive that works, so a test changes only the step that should fail.
    bool opens = true;
    bool versionAnswers = true;
    // Without CAP_ATA_ID_CMD the search sends no command; the tests add lower bits to mark a drive
    // to be skipped.
    DWORD capabilities = CAP_ATA_ID_CMD;
    bool identifyAnswers = true;
    std::vector<BYTE> identify;
};

// Outlives the drives that write to it, so a test can read it after the search has released them.
struct DriveLog {
    std::vector<int> opened;
    std::vector<std::vector<BYTE>> commands;
    std::vector<DWORD> answerSizes;
};

class FakeDrive : public VHardwareInfo::IDiskDrive {
public:
    FakeDrive(const DriveScript& script, DriveLog& log) : m_script(script), m_log(log) {}
    bool GetVersion(GETVERSIONINPARAMS& version) override
    {
        // Filled in even when the call reports failure, so a caller that ignored the return value
        // would go on to send a command.
        version.fCapabilities = m_script.capabilities;
        return m_script.versionAnswers;
    }
    bool ReceiveDriveData(const void* pIn, DWORD cbIn, void* pOut, DWORD cbOut) override
    {
        const BYTE* in = static_cast<const BYTE*>(pIn);
        // Copied before the answer is decided, so commands that fail are recorded too.
        m_log.commands.emplace_back(in, in + cbIn);
        m_log.answerSizes.push_back(cbOut);
        // The identify data follows a 16-byte header, so 512 bytes of it need room for 528.
        if (!m_script.identifyAnswers || cbOut < 16 + m_script.identify.size())
            return false;
        std::memcpy(static_cast<BYTE*>(pOut) + 16, m_script.identify.data(), m_script.identify.size());
        return true;
    }

private:
    DriveScript m_script;
    // A reference, because the search owns the drive and the test reads the log afterwards.
    DriveLog& m_log;
};

class DiskSearchTest : public ::testing::Test {
protected:
    // Runs GetDiskIdentity over scripted drives. A number missing from the map behaves like a
    // drive that does not open, and what was opened and sent stays in m_drives for the test to
    // check.
    std::string Search(std::map<int, DriveScript> drives)
    {
        VHardwareInfo::System system = FakeSystem();
        system.openDrive = [this, drives](int n) -> std::unique_ptr<VHardwareInfo::IDiskDrive> {
            // Recorded before the lookup, so numbers without a drive count as tried.
            m_drives.opened.push_back(n);
            auto found = drives.find(n);
            if (found == drives.end() || !found->second.opens)
                return nullptr;
            return std::unique_ptr<VHardwareInfo::IDiskDrive>(new FakeDrive(found->second, m_drives));
        };
        return VHardwareInfo::GetDiskIdentity(system);
    }
    // Firmware and model are the same for each drive, so the serial tells them apart: "ODD" gives
    // "MODEFW01ODD", with the model cut to four characters.
    static DriveScript Answering(const char* serial)
    {
        DriveScript script;
        script.identify = IdentifyData(serial, "FW01", "MODEL");
        return script;
    }

    DriveLog m_drives;
    logtest::CapturedLog m_log;
};

TEST_F(DiskSearchTest, TheFirstAnsweringDriveIsTheOne)
{
    EXPECT_EQ("MODEFW01SERIAL-ZERO", Search({{0, Answering("SERIAL-ZERO")}, {1, Answering("SERIAL-ONE")}}));
    // Drive 1 would answer too; this shows that it was never opened.
    EXPECT_EQ(std::vector<int>{0}, m_drives.opened);
    ASSERT_EQ(1u, m_drives.commands.size());
    // Buffer size 512, features 0, sector count 1, sector number 1, cylinder 0, drive/head 0xA0,
    // IDENTIFY DEVICE, drive number 0; 32 bytes in, 528 out.
    std::vector<BYTE> expected(32, 0);
    // The first four bytes are 512 with the low byte first. What follows these 13 bytes has to be
    // zero.
    const BYTE head[] = {0x00, 0x02, 0x00, 0x00, 0, 1, 1, 0, 0, 0xA0, 0xEC, 0, 0};
    std::memcpy(expected.data(), head, sizeof head);
    EXPECT_EQ(expected, m_drives.commands[0]);
    EXPECT_EQ(528u, m_drives.answerSizes[0]);
    EXPECT_FALSE(m_log.Contains("*ASSERT*"));
}

TEST_F(DiskSearchTest, DrivesThatCannotBeAskedArePassedOver)
{
    // Drive 0 does not open, drive 1 opens but gives no version, and drive 2 has no script. The
    // search has to go past all three, and only drive 3 is sent a command.
    DriveScript silent = Answering("UNUSED");
    silent.versionAnswers = false;
    DriveScript closed = Answering("UNUSED");
    closed.opens = false;
    EXPECT_EQ("MODEFW01ODD", Search({{0, closed}, {1, silent}, {3, Answering("ODD")}}));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), m_drives.opened);
    ASSERT_EQ(1u, m_drives.commands.size());
    // An odd drive number adds 0x10 to the 0xA0 of an even one.
    EXPECT_EQ(0xB0, m_drives.commands[0][9]);  // drive/head of an odd drive
    EXPECT_EQ(3, m_drives.commands[0][12]);    // drive number
}

TEST_F(DiskSearchTest, TheSkipBitIsSixteenShiftedByTheDriveNumber)
{
    // Shifting 16 right by the drive number gives 16, 8 and 4 for drives 0, 1 and 2. The first two
    // have their own bit set and are skipped; drive 2 carries only the bits of the others, so it
    // is asked.
    DriveScript zero = Answering("ZERO"), one = Answering("ONE"), two = Answering("TWO");
    zero.capabilities = CAP_ATA_ID_CMD | 16;
    one.capabilities = CAP_ATA_ID_CMD | 8;
    two.capabilities = CAP_ATA_ID_CMD | 16 | 8;  // drive 2's bit is 4
    EXPECT_EQ("MODEFW01TWO", Search({{0, zero}, {1, one}, {2, two}}));
    // The skipped drives were sent nothing, so the first command is the one for drive 2, an even
    // drive.
    EXPECT_EQ(0xA0, m_drives.commands.at(0)[9]);
}

TEST_F(DiskSearchTest, ADriveWithoutIdentifyEndsTheSearchEmpty)
{
    // A drive that gives its version but lacks the identify capability ends the search, unlike one
    // that does not open or gives no version. Drive 1 could answer but is not tried.
    DriveScript noIdentify = Answering("UNUSED");
    noIdentify.capabilities = 0;
    EXPECT_EQ("", Search({{0, noIdentify}, {1, Answering("LATER")}}));
    EXPECT_EQ(std::vector<int>{0}, m_drives.opened);
    EXPECT_TRUE(m_log.Contains("*ASSERT*: 0"));
}

TEST_F(DiskSearchTest, AFailedIdentifyGivesAnEmptyIdentity)
{
    // Here the command is sent and fails. That also ends the search with an assertion entry
    // instead of moving on to drive 1.
    DriveScript failing = Answering("UNUSED");
    failing.identifyAnswers = false;
    EXPECT_EQ("", Search({{0, failing}, {1, Answering("LATER")}}));
    EXPECT_EQ(std::vector<int>{0}, m_drives.opened);
    EXPECT_TRUE(m_log.Contains("*ASSERT*: 0"));
}

TEST_F(DiskSearchTest, NoDriveGivesAnEmptyIdentity)
{
    EXPECT_EQ("", Search({}));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), m_drives.opened);
}

class ComputerIdTest : public ::testing::Test {
protected:
    // Builds a system with one working drive, number 0, and the given ipconfig text and name. The
    // lambdas hold copies, so the result does not depend on the arguments staying alive.
    VHardwareInfo::System System(const char* serial, const char* addresses, const wchar_t* name)
    {
        VHardwareInfo::System system = FakeSystem();
        const std::vector<BYTE> identify = IdentifyData(serial, "FW01", "MODEL");
        system.openDrive = [identify](int n) -> std::unique_ptr<VHardwareInfo::IDiskDrive> {
            // Static because FakeDrive keeps a reference to it after this lambda has returned.
            static DriveLog log;
            DriveScript script;
            script.identify = identify;
            return n == 0 ? std::unique_ptr<VHardwareInfo::IDiskDrive>(new FakeDrive(script, log)) : nullptr;
        };
        const std::string text = addresses;
        system.runIpconfig = [text] { return text; };
        const CString computer = name;
        system.computerName = [computer] { return computer; };
        return system;
    }
    logtest::CapturedLog m_log;
};

TEST_F(ComputerIdTest, DigestOfIdentityAndAddressesThenTheName)
{
    const VHardwareInfo::System system = System("SN1", "11-22-33-44-55-66 AA-BB-CC-DD-EE-FF", L"\u540c\u671f-PC");
    // The identity "MODEFW01SN1" and the address list are joined with nothing between them, while
    // the addresses themselves are joined by a plus sign.
    const std::string digest = Md5("MODEFW01SN111-22-33-44-55-66+AA-BB-CC-DD-EE-FF");
    EXPECT_EQ(CString(digest.c_str()) + L"|\u540c\u671f-PC", VHardwareInfo::GetComputerId(system));

    wchar_t out[VHardwareInfo::kDigestChars + 1];
    // Filled with a non-zero character, so the terminator that the comparison relies on has to
    // come from the call itself.
    wmemset(out, L'#', VHardwareInfo::kDigestChars + 1);
    // With TRUE the addresses stay out of the digest, as the expected value on the next line
    // shows.
    EXPECT_TRUE(VHardwareInfo::GetHardwareInfoMD5(out, TRUE, system));
    EXPECT_EQ(Md5("MODEFW01SN1"), logtest::Utf8(out));
    EXPECT_FALSE(m_log.Contains("*ASSERT*"));
}

TEST_F(ComputerIdTest, NothingReadableStillGivesAnId)
{
    VHardwareInfo::System empty = FakeSystem();
    empty.computerName = [] { return CString(); };
    // The id is then the digest of an empty text and the separator. The assertion entry reports
    // the case but does not stop the call.
    EXPECT_EQ(CString(Md5("").c_str()) + L"|", VHardwareInfo::GetComputerId(empty));
    EXPECT_TRUE(m_log.Contains("*ASSERT*: !IsStrEmpty(szComputerId)"));
}

// The machine's own id under Wine: the shape is fixed and the same every time. Where no drive can
// be opened (no administrator rights), the identity part is empty; under Wine a drive opens but
// gives no identify data, which empties it as well.
TEST(ComputerIdOfThisMachine, ShapeAndStability)
{
    const CString id = VHardwareInfo::GetComputerId();
    // Ends the test if the id is too short, since the checks below index up to the separator.
    ASSERT_GT(id.GetLength(), VHardwareInfo::kDigestChars);
    for (int i = 0; i < VHardwareInfo::kDigestChars; ++i)
        EXPECT_TRUE(wcschr(L"0123456789abcdef", id[i]) != nullptr) << logtest::Utf8(id);
    EXPECT_EQ(L'|', id[VHardwareInfo::kDigestChars]);
    // The separator occurs once, so everything after it is the name.
    EXPECT_EQ(-1, id.Find(L'|', VHardwareInfo::kDigestChars + 1));
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD cch = MAX_COMPUTERNAME_LENGTH + 1;
    ASSERT_TRUE(GetComputerNameExW(ComputerNameNetBIOS, name, &cch));
    EXPECT_EQ(CString(name), id.Mid(VHardwareInfo::kDigestChars + 1));
    EXPECT_EQ(id, VHardwareInfo::GetComputerId());

    const VHardwareInfo::System system = VHardwareInfo::System::Real();
    bool anyDriveOpens = false;
    // Stops opening drives after the first success; each drive opened here is released at once.
    for (int n = 0; n < VHardwareInfo::kDrivesSearched; ++n)
        anyDriveOpens = anyDriveOpens || system.openDrive(n) != nullptr;
    const std::string identity = VHardwareInfo::GetDiskIdentity(system);
    // When a drive does open, the identity depends on the hardware, so only the digest check below
    // applies.
    if (!anyDriveOpens) {
        EXPECT_EQ("", identity);
    }
    // Builds the digest again from its two parts, which ties the id to what the separate functions
    // return.
    EXPECT_EQ(CString(Md5(identity + VHardwareInfo::GetMacAddressList(system)).c_str()),
              id.Left(VHardwareInfo::kDigestChars));
}

TEST(ComputerIdOfThisMachine, IpconfigRunsFromTheSystemFolder)
{
    const std::string text = VHardwareInfo::System::Real().runIpconfig();
    EXPECT_FALSE(text.empty());
    // The text is already limited to the bytes that the address search uses.
    EXPECT_LE(text.size(), VHardwareInfo::kIpconfigBytesUsed);
}

// ---- the command runner, with this test program as the command ----

CString ThisProgram()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// --hwinfo-child <bytes to stdout> <bytes to stderr> [hang]
int RunChild(int argc, wchar_t** argv)
{
    // The program name, the switch and the two byte counts make four; a fifth argument of any text
    // means hang.
    if (argc < 4)
        return 2;
    const std::string out(static_cast<size_t>(_wtoi(argv[2])), 'o');
    const std::string err(static_cast<size_t>(_wtoi(argv[3])), 'e');
    fwrite(out.data(), 1, out.size(), stdout);
    // Flushed before stderr is written, so that the o's come before the e's when both streams go
    // to one pipe.
    fflush(stdout);
    fwrite(err.data(), 1, err.size(), stderr);
    // Has to happen before the endless sleep, or the runner might never see these bytes.
    fflush(stderr);
    if (argc > 4)
        Sleep(INFINITE);  // a command that never ends, for the runner's time limit
    return 0;
}

CString ChildArguments(int cbOut, int cbErr, bool hang)
{
    CString arguments;
    // For 10, 5 and true this gives "--hwinfo-child 10 5 hang".
    arguments.Format(L"%s %d %d%s", kChildSwitch, cbOut, cbErr, hang ? L" hang" : L"");
    return arguments;
}

TEST(CaptureOutput, ReadsMoreThanThePipeHoldsAndKeepsTheStart)
{
    // A child that writes more than the pipe holds can finish only if the runner reads while it is
    // still running.
    const int cbOut = 300000, cbErr = 1000;
    const std::string all = VHardwareInfo::CaptureOutput(ThisProgram(), ChildArguments(cbOut, cbErr, false),
                                                         1000000, 60000);
    EXPECT_EQ(std::string(cbOut, 'o') + std::string(cbErr, 'e'), all);
    // With a limit of 4096 the result is the first 4096 bytes, all of them o's, and the rest is
    // left out.
    const std::string start = VHardwareInfo::CaptureOutput(ThisProgram(), ChildArguments(cbOut, cbErr, false), 4096,
                                                           60000);
    EXPECT_EQ(std::string(4096, 'o'), start);
}

// The call comes back with what the program wrote before the limit (all of it, unless the machine
// was too busy to start the program in time).
TEST(CaptureOutput, AProgramThatDoesNotEndIsEndedAtTheTimeLimit)
{
    const std::string text = VHardwareInfo::CaptureOutput(ThisProgram(), ChildArguments(10, 5, true), 4096, 3000);
    // Looking for the result inside the full output and wanting position 0 accepts any beginning
    // of it, including an empty text.
    EXPECT_EQ(0u, std::string("oooooooooo" "eeeee").find(text)) << text;
}

TEST(CaptureOutput, AProgramThatCannotStartGivesNothing)
{
    // A failed start gives the same empty string as a program that prints nothing, so the caller
    // cannot tell the two apart.
    EXPECT_EQ("", VHardwareInfo::CaptureOutput(ThisProgram() + L".missing.exe", L"", 4096, 1000));
}

}  // namespace

int main(int argc, char** argv)
{
    // The switch has to be handled before the tests run; otherwise each child would run the whole
    // suite and start children of its own.
    return logtest::RunTestsOrChild(argc, argv, kChildSwitch, RunChild);
}
