// Bytes to printable text, six bits per character, and back.
//
// The bytes form one bit stream, each byte contributing its bits from the least significant up;
// each character carries the next six bits, the first as its lowest. 3 bytes give 4 characters;
// no padding: n bytes give (4n + 2) / 3 characters, the last one filled with zero bits.
// The text is not a protection of its content: anyone with this file can read it back.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

class C64Codec {
public:
    static constexpr int kBitsPerChar = 6;
    static const char kAlphabet[65];  // 64 characters and a terminating zero

    // The number of characters for cbData bytes, and of bytes for cbCrypt characters (a length
    // of 4k + 1 counts as 4k: its last character cannot hold a byte).
    static size_t EncodedLength(size_t cbData);
    static size_t DecodedLength(size_t cbCrypt);

    // Resizes tag to EncodedLength(cbData) and fills it with the characters.
    static void Encode(const BYTE* pData, size_t cbData, std::vector<BYTE>& tag);
    // Resizes tag to DecodedLength(cbCrypt) and fills it with the bytes. A character outside the
    // alphabet is logged and counts as the value 63.
    static void Decode(const char* pszCrypt, size_t cbCrypt, std::vector<BYTE>& tag);
};
