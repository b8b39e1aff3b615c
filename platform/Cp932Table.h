// The layer's CP932 tables, generated from glibc's CP932 converter by
// tools/MakeCp932Table.cpp (the converter the program has always used), so
// that every backend on every system converts to the same bytes. They keep
// that converter's choices where Windows' own code page 932 makes others:
// 0x8160 is U+FF5E, and the wave dash U+301C encodes to it too; U+2014
// encodes to 0x815C (U+2015), U+2212 to 0x817C (U+FF0D), U+00A5 to 0x5C
// and U+203E to 0x7E; 0x80, 0xA0 and 0xFD to 0xFF are no characters, and
// U+F8F0 to U+F8F3 none that CP932 has. The user-defined area 0xF040 to
// 0xF9FC is U+E000 to U+E757; of the NEC and IBM codes for one character,
// a character encodes to the one the converter picks.
//
// Decoding: a byte that is a character alone is SingleBytes' entry (U+FFFD
// for one that is not); a lead byte (PairRowOf not 0) and the byte after
// it are the character of Pairs[row][trail], unless that is 0: then the
// lead byte alone is no character, and decoding goes on at the byte after.
// Encoding a character of the Basic Multilingual Plane: the entry of
// Pages[PageOf[c >> 8]][c & 0xFF] is one byte (0x00 to 0xFF), a lead and a
// trail byte (lead << 8 | trail), or '?' for a character CP932 lacks. Past
// the plane CP932 has no character ('?'), and the tag characters, which
// only mark text up, encode to nothing.
// What a character of the plane shows as once it is CP932 (its code
// decoded again: '?' for one CP932 lacks, U+FF5E for the wave dash) is
// ShownPages' entry, at the same place as its code in Pages; whether that
// code is one byte follows from it (IsSingleByteShown).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vcl::cp932 {

// What a byte that is no character alone decodes to.
constexpr char16_t Invalid = 0xFFFD;

constexpr size_t PairRows = 56;
constexpr size_t PageCount = 107;

extern const char16_t SingleBytes[256];
extern const uint8_t PairRowOf[256];
extern const char16_t Pairs[PairRows][256];
extern const uint8_t PageOf[256];
extern const uint16_t Pages[PageCount][256];
extern const char16_t ShownPages[PageCount][256];

// U+E0000 to U+E007F.
constexpr bool IsTagCharacter(char32_t c) { return c >> 7 == 0xE0000 >> 7; }

// The code of a character of the Basic Multilingual Plane.
inline uint16_t CodeOf(char32_t c) { return Pages[PageOf[c >> 8]][c & 0xFF]; }
// What that code decodes to.
inline char16_t ShownOf(char32_t c) { return ShownPages[PageOf[c >> 8]][c & 0xFF]; }
// Whether a character shown so came from one byte: ASCII ('?' among it,
// and what the yen sign and the overline become), or half-width katakana.
constexpr bool IsSingleByteShown(char16_t shown) { return shown < 0x80 || (shown >= 0xFF61 && shown <= 0xFF9F); }

// Writes a code's bytes at `out`, which has room for two; returns the end
// of what was written. A branch, not a computed step: where the next code
// goes then does not wait for this one to be looked up.
inline char* PutCode(uint16_t code, char* out)
{
    if (code > 0xFF) [[likely]] {
        out[0] = static_cast<char>(code >> 8);
        out[1] = static_cast<char>(code & 0xFF);
        return out + 2;
    }
    out[0] = static_cast<char>(code);
    return out + 1;
}

}  // namespace vcl::cp932
