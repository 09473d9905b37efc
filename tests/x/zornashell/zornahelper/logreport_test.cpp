// The error report: the archive that GenerateLogFile writes, read back from outside (its central
// directory, the order and names of its entries, their inflated contents) with a reader of the
// test's own.
#include "zornahelper/zornahelper.h"
#include "zornahelper/zipwriter.h"

#include "loglines.h"
#include "support/testsupport.h"
#include "zorna/zorna_hlp.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using testsupport::TempFolder;
using testsupport::UserKeyOverride;

namespace {

// Writes known files to disk, has CZornahelper pack them, and compares the entries found in the
// archive with the ones the file names predict. ReadZip walks the central directory, takes numbers
// out with Le and unpacks each entry with Inflate; Entry builds the expected ZipEntry from a name
// alone, because a file's content is derived from its name. SetUp points the configuration at the
// temporary folder but creates no logs or dumps, so a test that needs them calls MakeReportFiles
// before GenerateLogFile. The last test leaves the gateway out and drives CZipWriter directly.
std::string U(const std::wstring& text) { return logtest::Utf8(text.c_str()); }

struct ZipEntry {
    std::string name;
    std::string content;
    bool operator==(const ZipEntry& other) const { return name == other.name && content == other.content; }
};

// gtest finds this overload through the argument's namespace. It prints name and size, so a failed
// comparison does not dump thousands of bytes for each entry.
void PrintTo(const ZipEntry& entry, std::ostream* os) { *os << entry.name << " (" << entry.content.size() << " bytes)"; }

// Reads a little-endian number by going from the highest byte down: the bytes 50 4B with width 2
// give 0x4B first and then 0x4B50. Width must be at most 4, the size of the result. An offset past
// the end makes at() throw, so a truncated archive cannot be read beyond its last byte.
uint32_t Le(const std::string& bytes, size_t at, int width)
{
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

// Unpacks a whole entry in one call; size must be the exact unpacked length. Failure comes back as
// a marker text, which then shows up as a content mismatch in the caller's comparison.
std::string Inflate(const std::string& data, size_t size)
{
    std::string out(size, '\0');
    z_stream stream = {};
    // Negative window bits select a raw deflate stream. ZIP entries carry no zlib header or
    // checksum trailer, so the plain form would reject them.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return "<inflate init failed>";
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    int ret = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    // Both conditions are needed: an output buffer that is too small does not reach Z_STREAM_END,
    // and one that is too large reaches it with total_out below size.
    return ret == Z_STREAM_END && stream.total_out == size ? out : "<inflate failed>";
}

// The entries of the archive in central-directory order; a broken archive fails the test.
std::vector<ZipEntry> ReadZip(const std::wstring& path)
{
    std::vector<ZipEntry> entries;
    const std::string zip = testsupport::ReadFileBytes(path);
    // Searched from the back because the record stands at the end, while the same four bytes could
    // also occur by chance in packed data.
    size_t end = zip.rfind(std::string("PK\x05\x06", 4));
    EXPECT_NE(std::string::npos, end) << "no end of central directory";
    // EXPECT_NE lets the function go on, and ASSERT_NE cannot be used in a function that returns a
    // value, so the early return has to be written out.
    if (end == std::string::npos)
        return entries;
    const uint32_t count = Le(zip, end + 10, 2);
    size_t at = Le(zip, end + 16, 4);
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(0x02014b50u, Le(zip, at, 4));
        const uint32_t method = Le(zip, at + 10, 2);
        // Sizes are taken from the central directory because a local header may hold zeros when
        // the writer learns the sizes only after packing.
        const uint32_t packed = Le(zip, at + 20, 4);
        const uint32_t size = Le(zip, at + 24, 4);
        const uint32_t nameLength = Le(zip, at + 28, 2);
        const uint32_t extraLength = Le(zip, at + 30, 2);
        const uint32_t commentLength = Le(zip, at + 32, 2);
        const uint32_t local = Le(zip, at + 42, 4);
        ZipEntry entry;
        entry.name = zip.substr(at + 46, nameLength);
        EXPECT_EQ(0x04034b50u, Le(zip, local, 4));
        // The local header has name and extra lengths of its own, and its extra field may differ
        // from the central one, so both are read again here. With local 0, a 20-byte name and no
        // extra field, the data starts at 30 + 20 = 50.
        const size_t data = local + 30 + Le(zip, local + 26, 2) + Le(zip, local + 28, 2);
        EXPECT_EQ(static_cast<uint32_t>(Z_DEFLATED), method) << entry.name;
        entry.content = Inflate(zip.substr(data, packed), size);
        entries.push_back(entry);
        // The fixed part of 46 bytes is followed by three variable fields; leaving one out would
        // put the next signature check at the wrong offset.
        at += 46 + nameLength + extraLength + commentLength;
    }
    return entries;
}

// Returns void because ASSERT_NE requires it. A failed open marks the test as failed but leaves
// just this function; the caller carries on.
void WriteFileText(const std::wstring& path, const std::string& text)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
}

// The configuration folder ("ConfigPath") with twelve daily logs, five dumps and a sub-folder in
// the log folder, each file holding its own name (repeated, so that deflate has work to do).
class LogReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, SetRegString(L"ConfigPath", (m_temp / L"config\\").c_str()));
        CreateDirectoryW((m_temp / L"config").c_str(), nullptr);
        // The folder "missing" is deliberately not among those created here:
        // AnArchiveThatCannotBeCreatedLeavesNoFile depends on its absence.
        CreateDirectoryW((m_temp / L"out").c_str(), nullptr);
    }

    // Needs the config folder from SetUp, since CreateDirectoryW makes one level at a time.
    void MakeReportFiles()
    {
        CreateDirectoryW(LogFolder().c_str(), nullptr);
        CreateDirectoryW(DumpFolder().c_str(), nullptr);
        // Sorts after every "velta" name, so a newest-first listing that took folders for files
        // would put it at the front.
        CreateDirectoryW((LogFolder() + L"zz_old").c_str(), nullptr);
        for (int day = 1; day <= 12; ++day) {
            wchar_t name[64];
            // The two-digit day makes name order equal date order; without the padding, day 9
            // would sort after day 12.
            swprintf(name, 64, L"velta_2012_07_%02d.log", day);
            WriteFileText(LogFolder() + name, Content(name));
        }
        for (int i = 1; i <= 5; ++i) {
            wchar_t name[64];
            swprintf(name, 64, L"velta.exe_12-07-%02d-10-00-00.dmp", i);
            WriteFileText(DumpFolder() + name, Content(name));
        }
    }

    // Depends on the name alone, so the expected content can be computed again without reading the
    // source file. A 20-character name gives 200 lines of 27 bytes, 5400 bytes in all.
    static std::string Content(const std::wstring& name)
    {
        std::string text;
        for (int i = 0; i < 200; ++i)
            text += U(name) + " line\r\n";
        return text;
    }
    static ZipEntry Entry(const std::wstring& name) { return ZipEntry{U(name), Content(name)}; }

    std::wstring LogFolder() const { return m_temp / L"config\\log\\"; }
    std::wstring DumpFolder() const { return m_temp / L"config\\dump\\"; }
    std::vector<std::string> Lines() { return LogLines(m_log, 0, TraceLines::DropAll); }

    // Members are destroyed in reverse order, so the gateway goes first, while the log capture and
    // the folder still exist.
    UserKeyOverride m_userKey;
    TempFolder m_temp;
    logtest::CapturedLog m_log;
    CZornahelper m_gateway;
};

// Of twelve logs the newest seven are expected (12 down to 06), and of five dumps the newest three
// (05 down to 03). The vector comparison fixes the order as well as the choice.
TEST_F(LogReportTest, NewestLogsThenNewestDumpsUnderTheirOwnNames)
{
    MakeReportFiles();
    const std::wstring zip = m_temp / L"out\\Tessalyログファイル(2012-07-16).zip";
    EXPECT_EQ(S_OK, m_gateway.GenerateLogFile(zip.c_str()));
    EXPECT_EQ(std::vector<ZipEntry>({
                  Entry(L"velta_2012_07_12.log"),
                  Entry(L"velta_2012_07_11.log"),
                  Entry(L"velta_2012_07_10.log"),
                  Entry(L"velta_2012_07_09.log"),
                  Entry(L"velta_2012_07_08.log"),
                  Entry(L"velta_2012_07_07.log"),
                  Entry(L"velta_2012_07_06.log"),
                  Entry(L"velta.exe_12-07-05-10-00-00.dmp"),
                  Entry(L"velta.exe_12-07-04-10-00-00.dmp"),
                  Entry(L"velta.exe_12-07-03-10-00-00.dmp"),
              }),
              ReadZip(zip));
    EXPECT_EQ(std::vector<std::string>(), Lines());
}

// Neither the log nor the dump folder exists here. ReadZip still demands an end record, so a file
// of zero bytes would not pass as an empty archive.
TEST_F(LogReportTest, NothingToReportGivesAnEmptyArchive)
{
    const std::wstring zip = m_temp / L"out\\empty.zip";
    EXPECT_EQ(S_OK, m_gateway.GenerateLogFile(zip.c_str()));
    EXPECT_TRUE(ReadZip(zip).empty());
}

TEST_F(LogReportTest, AnArchiveThatCannotBeCreatedLeavesNoFile)
{
    MakeReportFiles();
    const std::wstring zip = m_temp / L"missing\\report.zip";
    EXPECT_EQ(E_FAIL, m_gateway.GenerateLogFile(zip.c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(zip.c_str()));
    EXPECT_EQ(std::vector<std::string>({"W ERROR_CHECK_BOOLEX:hZip"}), Lines());
}

// A log file that another program holds locked: the entries before it are in the completed
// archive, and the report says it failed.
TEST_F(LogReportTest, AnUnreadableFileEndsTheReportWithWhatWentInBefore)
{
    MakeReportFiles();
    const std::wstring locked = LogFolder() + L"velta_2012_07_10.log";
    // Share mode 0 refuses every other open for as long as this handle lives, so it is closed
    // after GenerateLogFile has returned.
    HANDLE hLock = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hLock);
    const std::wstring zip = m_temp / L"out\\report.zip";
    EXPECT_EQ(E_FAIL, m_gateway.GenerateLogFile(zip.c_str()));
    CloseHandle(hLock);
    // Files go in newest first: 12 and 11 are stored, 10 fails, and neither the older logs nor the
    // dumps follow.
    EXPECT_EQ(std::vector<ZipEntry>({Entry(L"velta_2012_07_12.log"), Entry(L"velta_2012_07_11.log")}), ReadZip(zip));
    EXPECT_EQ(std::vector<std::string>({"E ERROR_CHECK_BOOLEX:ZR_OK == zRetL\"ZipAdd failed:2," + U(locked) + " \""}),
              Lines());
}

// Writing the archive over one of the files it is to hold would destroy that file first.
TEST_F(LogReportTest, TheArchiveNeverOverwritesOneOfItsSources)
{
    MakeReportFiles();
    const std::wstring target = LogFolder() + L"velta_2012_07_12.log";
    EXPECT_EQ(E_INVALIDARG, m_gateway.GenerateLogFile(target.c_str()));
    // The target is itself among the newest seven logs. Its unchanged content shows that the
    // refusal comes before the file is opened for writing.
    EXPECT_EQ(Content(L"velta_2012_07_12.log"), testsupport::ReadFileBytes(target));
}

// A name longer than the format's 16-bit length field would overflow minizip's header buffer:
// the writer refuses it (and anything over its own limit) before minizip sees it, and the archive
// stays whole with what went in.
TEST_F(LogReportTest, TheWriterRefusesNamesTooLongForTheFormat)
{
    const std::wstring source = m_temp / L"source.log";
    WriteFileText(source, Content(L"source.log"));
    const std::wstring zip = m_temp / L"out\\names.zip";
    CZipWriter writer;
    ASSERT_TRUE(writer.Create(zip.c_str()));
    const std::wstring longest(CZipWriter::kMaxNameBytes, L'a');
    // The limit counts UTF-8 bytes, not characters: 0x10000 / 3 + 1 is 21846 characters, which at
    // three bytes each make 65538, above the 65535 that 16 bits can hold. The accepted names stand
    // first and last, so the final one also proves that the refusals in between leave the writer
    // usable.
    const struct {
        std::wstring name;
        ZRESULT result;
    } cases[] = {
        {L"source.log", ZR_OK},
        {std::wstring(0x10000, L'a'), ZR_ARGS},
        {std::wstring(0x10000 / 3 + 1, L'\x30ed'), ZR_ARGS},  // "ロ" is three bytes in UTF-8
        {longest + L"a", ZR_ARGS},
        {L"", ZR_ARGS},
        {longest, ZR_OK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, writer.Add(c.name.c_str(), source.c_str())) << c.name.size() << " characters";
    EXPECT_EQ(ZR_OK, writer.Close());
    EXPECT_EQ(std::vector<ZipEntry>({Entry(L"source.log"), ZipEntry{U(longest), Content(L"source.log")}}), ReadZip(zip));
}

}  // namespace
