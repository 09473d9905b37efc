// The stream's bytes, its pops and their failures.
#include "rpc/paramstream.h"

#include "logtestsupport.h"
#include "pipetestserver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using rpctest::Bytes;
using rpctest::Cat;
using rpctest::Utf16;
using ::testing::ElementsAre;

// The bytes are copied at once, so the result does not depend on the pointer staying good when the
// stream changes later. An empty stream gives an empty vector.
Bytes Flat(CParamStream& stream)
{
    BYTE* pBuf = nullptr;
    int nCount = stream.Flatten(&pBuf);
    return nCount > 0 ? Bytes(pBuf, pBuf + nCount) : Bytes();
}

class ParamStreamTest : public ::testing::Test {
protected:
    logtest::CapturedLog m_log;
    CParamStream m_stream;
};

TEST_F(ParamStreamTest, IntAndStringAreCountedLittleEndianUtf16WithTheirZero)
{
    m_stream.PushInt(1).PushString(L"-ShowTray");
    Bytes expected = Cat({{1, 0, 0, 0, 20, 0, 0, 0}, Utf16("-ShowTray"), {0, 0}});
    // 4 bytes for the int, 4 for the count and 20 for the text: 9 characters and the zero, 2 bytes
    // each.
    ASSERT_EQ(28u, expected.size());
    EXPECT_EQ(expected, Flat(m_stream));
}

TEST_F(ParamStreamTest, EmptyAndNullStringsAreTheCountTwoAndOneZeroCharacter)
{
    // Null is written exactly like the empty string, so the receiver cannot tell them apart. The
    // int after them shows where the second string ends.
    m_stream.PushString(L"").PushString(nullptr).PushInt(-2);
    EXPECT_THAT(Flat(m_stream), ElementsAre(2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF));
}

TEST_F(ParamStreamTest, MethodHeaderGoesInFrontWithOneZeroByte)
{
    m_stream.PushInt(1).PushString(L"-ShowTray");
    // The header is added after the parameters and still lands in front of them, so a caller can
    // push its parameters first and name the method last.
    m_stream.PushFrontFuncName(L"/synccenter/DoCmdLineOption");
    Bytes flat = Flat(m_stream);
    // N = 27 characters * 2 + 1; the request's L is 4 + N + the 28 parameter bytes.
    Bytes expected = Cat({{55, 0, 0, 0}, Utf16("/synccenter/DoCmdLineOption"), {0},
                          {1, 0, 0, 0, 20, 0, 0, 0}, Utf16("-ShowTray"), {0, 0}});
    EXPECT_EQ(87u, flat.size());
    EXPECT_EQ(expected, flat);
}

TEST_F(ParamStreamTest, ValuesComeOffInPushOrder)
{
    // PushBuffer stores no count, so the receiver has to know that 3 bytes are coming.
    const Bytes raw = {9, 8, 7};
    m_stream.PushInt(-5).PushString(L"\u540c\u671f\u30d5\u30a9\u30eb\u30c0").PushString(L"").PushBuffer(raw.data(), 3).PushInt(0x7fffffff);
    int nFirst = 0, nLast = 0;
    CString strText, strEmpty;
    BYTE popped[3] = {};
    m_stream.PopInt(nFirst).PopString(strText).PopString(strEmpty);
    // PopBuffer returns a result and not the stream, so it ends the chain of pops.
    EXPECT_EQ(S_OK, m_stream.PopBuffer(popped, 3));
    m_stream.PopInt(nLast);
    EXPECT_EQ(-5, nFirst);
    EXPECT_STREQ(L"\u540c\u671f\u30d5\u30a9\u30eb\u30c0", strText);
    EXPECT_TRUE(strEmpty.IsEmpty());
    EXPECT_THAT(popped, ElementsAre(9, 8, 7));
    EXPECT_EQ(0x7fffffff, nLast);
    EXPECT_EQ(0, m_stream.GetSize());
}

TEST_F(ParamStreamTest, PoppedStringEndsAtItsFirstZeroAndCountZeroIsEmpty)
{
    // The count of 10 covers "ab", a zero character and "cd": 4 + 2 + 4. The last four bytes are
    // the count 0 of a second string.
    Bytes bytes = Cat({{10, 0, 0, 0}, Utf16("ab"), {0, 0}, Utf16("cd"), {0, 0, 0, 0}});
    m_stream.PushBuffer(bytes.data(), static_cast<int>(bytes.size()));
    CString strCut, strEmpty;
    // All 10 bytes are used up although the text stops after "ab". If only the text were taken,
    // the second pop would read its count from the middle of the first string.
    m_stream.PopString(strCut).PopString(strEmpty);
    EXPECT_STREQ(L"ab", strCut);
    EXPECT_TRUE(strEmpty.IsEmpty());
    EXPECT_EQ(0, m_stream.GetSize());
}

// Every pop that finds too few bytes throws E_FAIL after the two assertion lines and leaves the
// stream as it was.
TEST_F(ParamStreamTest, PopsPastTheEndThrowAndLeaveTheBytes)
{
    CString str;
    int n = 0;
    // The string cases fail at different points: no whole count, a count of 6 with 4 bytes left, a
    // count of -2, and the largest int with nothing behind it. In the last three the count itself
    // can be read, so it has to stay in the stream when the text turns out to be missing.
    const struct {
        const char* name;
        Bytes bytes;
        std::function<void(CParamStream&)> pop;
    } cases[] = {
        {"int from 3 bytes", {1, 2, 3}, [&](CParamStream& s) { s.PopInt(n); }},
        {"string without a count", {4, 0}, [&](CParamStream& s) { s.PopString(str); }},
        {"string count beyond the rest", {6, 0, 0, 0, 'a', 0, 0, 0}, [&](CParamStream& s) { s.PopString(str); }},
        {"negative string count", {0xFE, 0xFF, 0xFF, 0xFF, 0, 0}, [&](CParamStream& s) { s.PopString(str); }},
        {"huge string count", {0xFF, 0xFF, 0xFF, 0x7F}, [&](CParamStream& s) { s.PopString(str); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CParamStream stream;
        stream.PushBuffer(c.bytes.data(), static_cast<int>(c.bytes.size()));
        // Starts as success, so a pop that does not throw fails the comparison with E_FAIL.
        HRESULT hr = S_OK;
        try {
            c.pop(stream);
        } catch (const CParamStreamException& e) {
            hr = e.GetResult();
        }
        EXPECT_EQ(E_FAIL, hr);
        EXPECT_EQ(c.bytes, Flat(stream));
    }
    std::vector<std::string> texts = m_log.Texts();
    // The fixture's log spans all five cases, two lines each, 10 in total. Flat adds none, because
    // none of the streams is empty.
    ASSERT_EQ(2 * std::size(cases), texts.size());
    for (size_t i = 0; i < texts.size(); i += 2) {
        EXPECT_EQ("*ASSERT*: !L\"CParamStream::PopBuffer Outof Params!\"", texts[i]);
        EXPECT_EQ("*ASSERT*: !L\"CParamStream::_CheckThrowException Throw!\"", texts[i + 1]);
    }
    EXPECT_EQ("E", m_log.Lines()[0].letter);
}

TEST_F(ParamStreamTest, PopBufferPastTheEndFailsWithoutThrowing)
{
    m_stream.PushInt(7);
    // The filler shows that nothing is copied on failure, not even the 4 bytes that were there.
    BYTE buffer[5] = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC};
    EXPECT_EQ(E_FAIL, m_stream.PopBuffer(buffer, 5));
    // A negative count takes the same way out as one that is too large: one line, E_FAIL, and the
    // stream unchanged.
    EXPECT_EQ(E_FAIL, m_stream.PopBuffer(buffer, -1));
    EXPECT_THAT(buffer, ElementsAre(0xCC, 0xCC, 0xCC, 0xCC, 0xCC));
    EXPECT_EQ(4, m_stream.GetSize());
    EXPECT_THAT(m_log.Texts(), ElementsAre("*ASSERT*: !L\"CParamStream::PopBuffer Outof Params!\"",
                                           "*ASSERT*: !L\"CParamStream::PopBuffer Outof Params!\""));
}

TEST_F(ParamStreamTest, FlattenKeepsTheStreamAndRefusesAnEmptyOne)
{
    // Just a known pointer value to compare with afterwards; nothing is read or written through
    // it.
    BYTE* pUntouched = reinterpret_cast<BYTE*>(this);
    EXPECT_EQ(0, m_stream.Flatten(&pUntouched));
    EXPECT_EQ(reinterpret_cast<BYTE*>(this), pUntouched);
    EXPECT_THAT(m_log.Texts(), ElementsAre("*ASSERT*: len> 0"));

    m_stream.PushInt(3);
    Bytes first = Flat(m_stream);
    // A second Flatten gives the same bytes, so looking at the stream does not use it up.
    EXPECT_EQ(first, Flat(m_stream));
    m_stream.PushString(L"longer than before");
    Bytes grown = Flat(m_stream);
    // The new string adds its count and 18 characters * 2 + 2 = 38 bytes behind the int.
    EXPECT_EQ(4u + 4u + 38u, grown.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), grown.begin()));

    m_stream.Clear();
    EXPECT_EQ(0, m_stream.GetSize());
}

}  // namespace
