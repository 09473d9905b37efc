/*
 * Encode and Decode share one scheme: pending holds the bits not yet written, lowest first, and
 * bits counts them. Encode takes in a byte whenever fewer than six bits wait; Decode gives out a
 * byte as soon as eight are there. Both size tag from the length functions and then fill it
 * through a raw pointer, so those formulas and the loops must agree.
 */
#include "encrypt/c64/C64Codec.h"

#include "errorcheck/errorcheck.h"

namespace {

constexpr unsigned kCharMask = (1u << C64Codec::kBitsPerChar) - 1;
constexpr int kInvalidValue = -1;

int ValueOf(char c)
{
    // Stopping at 64 leaves out the table's terminating zero, so a zero character in the text is
    // invalid too.
    for (int value = 0; value < 64; ++value) {
        if (C64Codec::kAlphabet[value] == c)
            return value;
    }
    return kInvalidValue;
}

}  // namespace

// The order is this program's own; a stored text can only be read back with the same order.
const char C64Codec::kAlphabet[65] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";

size_t C64Codec::EncodedLength(size_t cbData)
{
    // Rounds 8 * cbData / 6 up: 1 byte gives 2 characters, 2 give 3, 3 give 4.
    return (4 * cbData + 2) / 3;
}

size_t C64Codec::DecodedLength(size_t cbCrypt)
{
    size_t rest = cbCrypt % 4;
    // 7 characters give 3 + 2 = 5 bytes.
    return cbCrypt / 4 * 3 + (rest > 1 ? rest - 1 : 0);
}

void C64Codec::Encode(const BYTE* pData, size_t cbData, std::vector<BYTE>& tag)
{
    if (!pData)
        cbData = 0;
    const ptrdiff_t cbCrypt = static_cast<ptrdiff_t>(EncodedLength(cbData));
    tag.resize(cbCrypt);
    // front() must not be called on an empty vector.
    if (cbCrypt == 0)
        return;
    const BYTE* pd = pData;
    const BYTE* pe = pData + cbData;
    BYTE* ptag = &tag.front();
    unsigned pending = 0;
    int bits = 0;
    for (ptrdiff_t i = 0; i < cbCrypt; ++i) {
        // The single byte 0xFF gives 63 ('_') and leaves two bits; a zero byte then fills up the
        // second character, 3 ('3').
        if (bits < kBitsPerChar) {
            // A missing byte at the end counts as zero.
            unsigned next = pd < pe ? *pd++ : 0;
            pending |= next << bits;
            bits += 8;
        }
        *ptag++ = static_cast<BYTE>(kAlphabet[pending & kCharMask]);
        pending >>= kBitsPerChar;
        bits -= kBitsPerChar;
    }
    ASSERT(pd == pe);
    ASSERT(ptag - &tag.front() == cbCrypt);
}

void C64Codec::Decode(const char* pszCrypt, size_t cbCrypt, std::vector<BYTE>& tag)
{
    if (!pszCrypt)
        cbCrypt = 0;
    ASSERT((cbCrypt & 3) != 1);
    if ((cbCrypt & 3) == 1)
        --cbCrypt;  // the last character holds no whole byte
    const ptrdiff_t cbDecode = static_cast<ptrdiff_t>(DecodedLength(cbCrypt));
    tag.resize(cbDecode);
    if (cbDecode == 0)
        return;
    const char* pd = pszCrypt;
    const char* pe = pszCrypt + cbCrypt;
    BYTE* ptag = &tag.front();
    unsigned pending = 0;
    int bits = 0;
    for (; pd < pe; ++pd) {
        int nValue = ValueOf(*pd);
        ASSERT(nValue != kInvalidValue);
        // A bad character still adds six bits, so later ones keep their place and the output fills
        // tag exactly.
        if (nValue == kInvalidValue)
            nValue = kCharMask;
        pending |= static_cast<unsigned>(nValue) << bits;
        bits += kBitsPerChar;
        if (bits >= 8) {
            *ptag++ = static_cast<BYTE>(pending & 0xFF);
            pending >>= 8;
            bits -= 8;
        }
    }
    // Bits left over at the end are dropped.
    ASSERT(pd == pe);
    ASSERT(ptag - &tag.front() == cbDecode);
}
