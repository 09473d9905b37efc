// The third-party libraries as built here: each carries Japanese text through unchanged, and the
// test environment is the Japanese Windows the product's users have.
#include "support/testsupport.h"

#include <shlwapi.h>

#include <json/json.h>
#include <tinyxml.h>
#include <zip.h>
#include <zlib.h>

#include <gtest/gtest.h>
#include <gdiplus.h>
#include <objidl.h>

#include <memory>
#include <string>

namespace {

// Written as UTF-8 bytes so that the value does not depend on the compiler's source encoding: six
// characters of three bytes, 18 in all.
const std::string kJapanese = "\xe5\x90\x8c\xe6\x9c\x9f\xe3\x83\x95\xe3\x82\xa9\xe3\x83\xab\xe3\x83\x80";  // 同期フォルダ

// 932 is the Japanese ANSI code page and 0x411 the language id for Japanese in Japan. On another
// setup this fails and explains odd results elsewhere.
TEST(Environment, IsJapaneseWindows)
{
    EXPECT_EQ(932u, GetACP());
    EXPECT_EQ(0x411, GetUserDefaultLangID());
}

TEST(Resources, Utf8ScriptKeepsJapaneseAndArtDecodes)
{
    wchar_t text[64] = {};
    ASSERT_GT(LoadStringW(GetModuleHandleW(nullptr), 100, text, 64), 0);
    // The expected text is escaped, so a resource script read in the wrong code page cannot be
    // hidden by this file's own encoding.
    EXPECT_STREQ(L"\u540c\u671f\u30d5\u30a9\u30eb\u30c0\u300cTessaly\u300d", text);

    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(200), MAKEINTRESOURCEW(10));
    ASSERT_NE(nullptr, found);
    const DWORD size = SizeofResource(nullptr, found);
    // The pointer leads into the loaded module, so nothing is freed here.
    const void* bytes = LockResource(LoadResource(nullptr, found));
    ASSERT_NE(nullptr, bytes);

    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    ASSERT_EQ(Gdiplus::Ok, Gdiplus::GdiplusStartup(&token, &input, nullptr));
    {
        // The inner block makes the bitmap end before GdiplusShutdown, which must come after the
        // last GDI+ object is gone.
        IStream* stream = SHCreateMemStream(static_cast<const BYTE*>(bytes), size);
        ASSERT_NE(nullptr, stream);
        Gdiplus::Bitmap bitmap(stream);
        // The bitmap holds its own reference to the stream, so the test can give up its own at
        // once.
        stream->Release();
        ASSERT_EQ(Gdiplus::Ok, bitmap.GetLastStatus());
        EXPECT_EQ(40u, bitmap.GetWidth());
        EXPECT_EQ(24u, bitmap.GetHeight());
        Gdiplus::Color corner, middle;
        bitmap.GetPixel(0, 0, &corner);
        bitmap.GetPixel(20, 5, &middle);
        EXPECT_EQ(0, corner.GetA());  // rounded, transparent corner
        EXPECT_EQ(255, middle.GetA());
    }
    Gdiplus::GdiplusShutdown(token);
}

TEST(JsonCpp, RoundTripsJapaneseText)
{
    Json::Value root;
    root["name"] = kJapanese;
    // 5368709120 is 5 * 2^30 and does not fit in 32 bits, so a number cut short on the way would
    // show.
    root["size"] = Json::Int64(5368709120LL);
    const std::string text = Json::FastWriter().write(root);

    Json::Value back;
    ASSERT_TRUE(Json::Reader().parse(text, back));
    EXPECT_EQ(kJapanese, back["name"].asString());
    EXPECT_EQ(5368709120LL, back["size"].asInt64());
}

TEST(TinyXml, ParsesJapaneseText)
{
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><friends><item mail=\"a@example.com\">" +
                            kJapanese + "</item></friends>";
    TiXmlDocument doc;
    // The encoding is passed explicitly, so the parser does not have to work it out.
    doc.Parse(xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
    ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
    const TiXmlElement* item = doc.RootElement()->FirstChildElement("item");
    ASSERT_NE(nullptr, item);
    EXPECT_STREQ("a@example.com", item->Attribute("mail"));
    EXPECT_EQ(kJapanese, item->GetText());
}

TEST(Minizip, WritesAnArchiveThatInflatesBack)
{
    testsupport::TempFolder temp;
    const std::wstring wpath = temp / L"report.zip";
    // Copies each wide character into one char, which keeps the path intact just for ASCII.
    const std::string path(wpath.begin(), wpath.end());  // ASCII temp path

    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(nullptr, zf);
    zip_fileinfo info = {};
    ASSERT_EQ(ZIP_OK, zipOpenNewFileInZip(zf, "log/velta.log", &info, nullptr, 0, nullptr, 0, nullptr,
                                          Z_DEFLATED, Z_DEFAULT_COMPRESSION));
    // 200 lines of 18 + 2 bytes make 4000 bytes, repetitive enough that the compressed size must
    // come out smaller.
    std::string content;
    for (int i = 0; i < 200; ++i)
        content += kJapanese + "\r\n";
    ASSERT_EQ(ZIP_OK, zipWriteInFileInZip(zf, content.data(), static_cast<unsigned>(content.size())));
    // The entry is closed before the archive; zipClose then writes the directory at the end of the
    // file.
    ASSERT_EQ(ZIP_OK, zipCloseFileInZip(zf));
    ASSERT_EQ(ZIP_OK, zipClose(zf, nullptr));

    // Read the single local entry back by hand: header, name, deflated data.
    const std::string bytes = testsupport::ReadFileBytes(wpath);
    ASSERT_GT(bytes.size(), 30u);
    ASSERT_EQ(0, bytes.compare(0, 4, "PK\x03\x04"));
    // Zip numbers are little-endian. The cast to uint8_t comes first because a negative char would
    // otherwise spread its sign into the upper bits.
    auto u16 = [&](size_t at) { return unsigned(uint8_t(bytes[at])) | unsigned(uint8_t(bytes[at + 1])) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    // The fixed header is 30 bytes long. The name adds 13 here, so the data starts at 43 plus the
    // extra field.
    const size_t nameLength = u16(26), extraLength = u16(28);
    EXPECT_EQ("log/velta.log", bytes.substr(30, nameLength));
    EXPECT_EQ(unsigned(Z_DEFLATED), u16(8));
    const uint32_t compressedSize = u32(18);
    ASSERT_LT(compressedSize, content.size());

    z_stream stream = {};
    // Negative window bits select raw deflate, since zip entries carry no zlib header.
    ASSERT_EQ(Z_OK, inflateInit2(&stream, -MAX_WBITS));
    std::string inflated(content.size(), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + 30 + nameLength + extraLength));
    stream.avail_in = compressedSize;
    stream.next_out = reinterpret_cast<Bytef*>(inflated.data());
    stream.avail_out = static_cast<uInt>(inflated.size());
    // Input and output are both there in full, so a single call has to reach the end of the
    // stream.
    EXPECT_EQ(Z_STREAM_END, inflate(&stream, Z_FINISH));
    inflateEnd(&stream);
    EXPECT_EQ(content, inflated);
}

}  // namespace
