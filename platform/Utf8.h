// UTF-8, the one place its rules are written: which bytes start a sequence
// and how long it is, what makes one malformed (a byte that does not
// continue it, an overlong form, a surrogate, a value past U+10FFFF), what
// a malformed one counts as, and the encoding of a character. Every reader
// of UTF-8 in the layer -- the conversion to CP932, the list files'
// encoding rule, the form reader -- works with these.
//
// Besides, ASCII scanned a word at a time: UTF-8 and CP932 share ASCII,
// and texts are mostly runs of it.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vcl {

// How many bytes the UTF-8 sequence that `lead` starts takes: 1 for ASCII,
// 2 to 4 for the lead byte of a well-formed sequence, 0 for a byte that
// starts none (a continuation byte, C0, C1, F5 to FF).
inline size_t Utf8LengthOf(unsigned char lead)
{
    static constexpr auto lengths = [] {
        std::array<unsigned char, 256> table{};
        for (unsigned b = 0; b < 256; ++b)
            table[b] = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        return table;
    }();
    return lengths[lead];
}

// The character of the UTF-8 sequence of `length` bytes at `sequence`, where
// `length` is Utf8LengthOf its first byte and not 0; NotAUtf8Character when
// the sequence is malformed.
constexpr char32_t NotAUtf8Character = 0x110000;
inline char32_t DecodeUtf8(const char* sequence, size_t length)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(sequence[i]); };
    const auto continues = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    const unsigned char lead = byte(0);
    if (length == 1)
        return lead;
    // After some leads the second byte has a narrower range: that is what
    // rules out overlong forms, surrogates and values past U+10FFFF.
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    const unsigned char second = byte(1);
    if (second < low || second > high)
        return NotAUtf8Character;
    if (length == 2)
        return char32_t{lead & 0x1Fu} << 6 | (second & 0x3Fu);
    const unsigned char third = byte(2);
    if (!continues(third))
        return NotAUtf8Character;
    if (length == 3)
        return char32_t{lead & 0x0Fu} << 12 | (second & 0x3Fu) << 6 | (third & 0x3Fu);
    const unsigned char fourth = byte(3);
    if (!continues(fourth))
        return NotAUtf8Character;
    return char32_t{lead & 0x07u} << 18 | (second & 0x3Fu) << 12 | (third & 0x3Fu) << 6 | (fourth & 0x3Fu);
}

// The character of the three bytes at `sequence` when they are a
// well-formed one from U+1000 to U+CFFF (lead E1 to EC), else 0: most kana
// and kanji, and the one case with no range to check past the
// continuation bytes.
inline char32_t CommonThreeByteUtf8(const char* sequence)
{
    const auto lead = static_cast<unsigned char>(sequence[0]);
    uint16_t rest;  // both continuation bytes, tested in one step
    std::memcpy(&rest, sequence + 1, 2);
    if (static_cast<unsigned char>(lead - 0xE1) > 0xEC - 0xE1 || (rest & 0xC0C0) != 0x8080)
        return 0;
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(sequence[i]); };
    return char32_t{lead & 0x0Fu} << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
}

// How many bytes of [p, end) a malformed sequence at p stands for, as one
// replaced character: its first byte and the continuation bytes after it,
// up to as many as the first byte's form announces (110xxxxx two, 1110xxxx
// three, 11110xxx four; any other byte stands alone).
inline size_t MalformedUtf8Length(const char* p, const char* end)
{
    const auto lead = static_cast<unsigned char>(*p);
    const size_t announced = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
    size_t length = 1;
    while (length < announced && p + length < end && (static_cast<unsigned char>(p[length]) & 0xC0) == 0x80)
        ++length;
    return length;
}

// The UTF-8 sequence of a character up to U+10FFFF, written at `out` (room
// for four bytes); returns the end of what was written.
inline char* EncodeUtf8(char32_t c, char* out)
{
    const auto continuation = [&](int shift) { return static_cast<char>(0x80 | (c >> shift & 0x3F)); };
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | c >> 6);
        *out++ = continuation(0);
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | c >> 12);
        *out++ = continuation(6);
        *out++ = continuation(0);
    } else {
        *out++ = static_cast<char>(0xF0 | c >> 18);
        *out++ = continuation(12);
        *out++ = continuation(6);
        *out++ = continuation(0);
    }
    return out;
}
// The same as a string.
std::string EncodeUtf8(char32_t c);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

// The index of the first byte, in memory order, of a word of eight whose
// high bit `marks` sets (marks is not 0).
inline size_t FirstMarkedByte(uint64_t marks)
{
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<size_t>(std::countr_zero(marks)) / 8;
    else
        return static_cast<size_t>(std::countl_zero(marks)) / 8;
}

// The high bit of every byte of a word.
constexpr uint64_t HighBits = 0x8080808080808080u;

// How many ASCII bytes start [p, end), where *p is one: up to a word's
// worth, found in one step.
inline size_t AsciiRunLength(const char* p, const char* end)
{
    if (end - p < 8)
        return 1;
    uint64_t word;
    std::memcpy(&word, p, 8);
    const uint64_t high = word & HighBits;
    return high == 0 ? 8 : FirstMarkedByte(high);
}

// The first byte of [p, end) that is not ASCII, or end: sixteen bytes a step.
inline const char* SkipAscii(const char* p, const char* end)
{
    for (uint64_t words[2]; end - p >= 16; p += 16) {
        std::memcpy(words, p, 16);
        if (((words[0] | words[1]) & HighBits) != 0)
            break;
    }
    while (p < end && static_cast<unsigned char>(*p) < 0x80)
        p += AsciiRunLength(p, end);
    return p;
}

}  // namespace vcl
