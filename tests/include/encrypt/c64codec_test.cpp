/*
 * Tests C64Codec, which packs bytes into printable characters of six bits each, lowest bits first,
 * and unpacks them again. The tests compare lengths, single bit positions and whole round trips.
 * Malformed input still gives a result, but leaves an assertion in the log, so the fixture
 * captures the log and the tests for good input also require it to be empty.
 */
#include "encrypt/c64/C64Codec.h"

#include "logtestsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<BYTE> Bytes(const std::string& text) { return std::vector<BYTE>(text.begin(), text.end()); }
std::string Text(const std::vector<BYTE>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The codec's assertions go to the process's log.
class C64CodecTest : public ::testing::Test {
protected:
    // Joins the captured entries with line breaks, so one search covers them all and an empty
    // string means that nothing was logged.
    std::string Log() const
    {
        std::string all;
        for (const std::string& text : m_log.Texts())
            all += text + "\n";
        return all;
    }
    logtest::CapturedLog m_log;
};

TEST_F(C64CodecTest, LengthsInBothDirections)
{
    const struct {
        size_t bytes;
        size_t chars;
    } cases[] = {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 6}, {5, 7}, {6, 8}, {100, 134}};
    for (const auto& c : cases) {
        std::vector<BYTE> data(c.bytes, 0xA5), text, back;
        C64Codec::Encode(data.data(), data.size(), text);
        EXPECT_EQ(c.chars, text.size()) << c.bytes << " bytes";
        C64Codec::Decode(reinterpret_cast<const char*>(text.data()), text.size(), back);
        EXPECT_EQ(c.bytes, back.size()) << c.chars << " characters";
    }
    EXPECT_EQ("", Log());
}

TEST_F(C64CodecTest, FiveCharactersAreDecodedAsFourAndLogged)
{
    std::vector<BYTE> bytes;
    // A remainder of one character carries six bits, too few for a byte, so the fifth character
    // adds nothing to the output.
    C64Codec::Decode("ABCDE", 5, bytes);
    EXPECT_EQ(3u, bytes.size());
    std::vector<BYTE> four;
    C64Codec::Decode("ABCD", 4, four);
    EXPECT_EQ(four, bytes);
    EXPECT_NE(std::string::npos, Log().find("*ASSERT*: (cbCrypt & 3) != 1"));
}

TEST_F(C64CodecTest, BitsRunFromTheLowestUp)
{
    std::vector<BYTE> text;
    const BYTE ff = 0xFF;
    C64Codec::Encode(&ff, 1, text);
    // The low six bits of 0xFF give 63, and the two bits left over give 3.
    EXPECT_EQ(std::string({C64Codec::kAlphabet[63], C64Codec::kAlphabet[3]}), Text(text));

    // 0x41 0x42 0x43: bits 0-5 of A, then A's two high bits under B's low four, and so on.
    const BYTE abc[] = {0x41, 0x42, 0x43};
    C64Codec::Encode(abc, 3, text);
    // Second value: A's high bits 01 plus B's low four, 2, shifted up by two give 9. Third: B's
    // high four, 4, plus C's low two, 3, shifted up by four give 0x34.
    const int values[] = {0x01, 0x09, 0x34, 0x10};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(C64Codec::kAlphabet[values[i]], static_cast<char>(text[i])) << "character " << i;
}

TEST_F(C64CodecTest, RoundTripGivesEveryByteSequenceBack)
{
    std::vector<BYTE> all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<BYTE>(i));
    // Steps of 17 give the lengths 0, 17, 34, 51 and so on, which pass through all three
    // remainders of a division by 3 and so through every form of the last group.
    for (size_t length = 0; length <= all.size(); length += 17) {
        std::vector<BYTE> data(all.begin(), all.begin() + length), text, back;
        C64Codec::Encode(data.data(), data.size(), text);
        for (BYTE c : text)
            ASSERT_NE(nullptr, strchr(C64Codec::kAlphabet, c)) << "not printable: " << int(c);
        C64Codec::Decode(reinterpret_cast<const char*>(text.data()), text.size(), back);
        EXPECT_EQ(data, back) << length << " bytes";
    }
    std::vector<BYTE> password = Bytes("p@ss\x83\x70\x83\x58");  // パス in code page 932
    std::vector<BYTE> text, back;
    C64Codec::Encode(password.data(), password.size(), text);
    C64Codec::Decode(reinterpret_cast<const char*>(text.data()), text.size(), back);
    EXPECT_EQ(password, back);
    EXPECT_EQ("", Log());
}

TEST_F(C64CodecTest, CharacterOutsideTheAlphabetCountsAs63)
{
    std::vector<BYTE> withBad, with63;
    C64Codec::Decode("*0", 2, withBad);
    const char sixtyThree[] = {C64Codec::kAlphabet[63], C64Codec::kAlphabet[0]};
    C64Codec::Decode(sixtyThree, 2, with63);
    EXPECT_EQ(with63, withBad);
    // Two characters are 12 bits and give one byte: 63 in the low six bits, and two zero bits from
    // the second character.
    EXPECT_EQ(std::vector<BYTE>({0x3F}), withBad);
    EXPECT_NE(std::string::npos, Log().find("*ASSERT*: "));
}

}  // namespace
