// AnsiString: the program's text type, a byte string in code page 932
// (Shift-JIS as Windows extends it).
//
// Every text the program handles -- captions, list items, messages -- is
// held as CP932 bytes and joined by plain concatenation. Bytes become
// Unicode only at a backend's edge (ToUtf8), where invalid sequences turn
// into U+FFFD instead of failing. Program literals are written in UTF-8
// source and converted once per site with SJ("...").
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

class AnsiString {
public:
    AnsiString() = default;
    AnsiString(const char* bytes) : FBytes(bytes ? bytes : "") {}
    AnsiString(std::string bytes) : FBytes(std::move(bytes)) {}
    AnsiString(std::string_view bytes) : FBytes(bytes) {}

    int Length() const { return static_cast<int>(FBytes.size()); }
    bool IsEmpty() const { return FBytes.empty(); }
    const char* c_str() const { return FBytes.c_str(); }
    const std::string& Bytes() const { return FBytes; }

    // Byte at a 0-based position, or 0 past the end.
    unsigned char ByteAt(int i) const
    {
        return i >= 0 && i < Length() ? static_cast<unsigned char>(FBytes[i]) : 0;
    }

    AnsiString& operator+=(const AnsiString& rhs)
    {
        FBytes += rhs.FBytes;
        return *this;
    }
    friend AnsiString operator+(AnsiString lhs, const AnsiString& rhs) { return lhs += rhs; }
    friend AnsiString operator+(AnsiString lhs, const char* rhs) { return lhs += AnsiString(rhs); }
    friend AnsiString operator+(const char* lhs, const AnsiString& rhs) { return AnsiString(lhs) += rhs; }
    friend bool operator==(const AnsiString&, const AnsiString&) = default;

    // UTF-8 -> CP932; a character CP932 lacks becomes '?', a malformed
    // UTF-8 sequence too.
    static AnsiString FromUtf8(std::string_view utf8);
    // CP932 -> UTF-8; an invalid or cut byte sequence becomes U+FFFD.
    std::string ToUtf8() const;
    // The same as UTF-16, as toolkits hold text.
    std::u16string ToUtf16() const;
    // The same, written to `out`, which has room for Length() units (no
    // byte makes more than one); returns the units written.
    size_t ToUtf16(char16_t* out) const;

private:
    std::string FBytes;
};

// A list of texts made once and then only read, shared by whoever shows
// it: a list and the native control that shows it hold the same items.
using TextList = std::shared_ptr<const std::vector<AnsiString>>;

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(std::string_view bytes);
// Whether a byte starts a two-byte CP932 character.
inline bool IsCp932LeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// The longest prefix of CP932 text of at most `maxBytes` bytes that does not
// end inside a two-byte character.
std::string_view Cp932Prefix(std::string_view text, size_t maxBytes);
// The last character edge at or before `at` (at most the text's length): a
// lead byte just before `at` starts a character that needs the byte at
// `at`, whether or not the text goes on.
size_t Cp932EdgeBefore(std::string_view text, size_t at);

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
// the sequence is malformed: a byte that does not continue it, an overlong
// form, a surrogate, a value past U+10FFFF.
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
// The index of the first byte, in memory order, of a word of eight whose
// high bit `marks` sets (marks is not 0).
inline size_t FirstMarkedByte(uint64_t marks)
{
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<size_t>(std::countr_zero(marks)) / 8;
    else
        return static_cast<size_t>(std::countl_zero(marks)) / 8;
}
// How many ASCII bytes start [p, end), where *p is one: up to a word's
// worth, found in one step.
inline size_t AsciiRunLength(const char* p, const char* end)
{
    if (end - p < 8)
        return 1;
    uint64_t word;
    std::memcpy(&word, p, 8);
    const uint64_t high = word & 0x8080808080808080u;
    return high == 0 ? 8 : FirstMarkedByte(high);
}
// The first byte of [p, end) that is not ASCII, or end: sixteen bytes a step.
inline const char* SkipAscii(const char* p, const char* end)
{
    constexpr uint64_t high = 0x8080808080808080u;
    for (uint64_t words[2]; end - p >= 16; p += 16) {
        std::memcpy(words, p, 16);
        if (((words[0] | words[1]) & high) != 0)
            break;
    }
    while (p < end && static_cast<unsigned char>(*p) < 0x80)
        p += AsciiRunLength(p, end);
    return p;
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
// UTF-8 -> CP932 where the text stands, with FromUtf8's result: CP932 never
// takes more bytes than the UTF-8 it comes from, so the string only shrinks.
// ASCII is passed over eight bytes at a time; other characters are looked
// up in a table that FromUtf8's converter fills as each character first
// appears.
void ConvertUtf8ToCp932(std::string& text);

}  // namespace vcl

// A program literal in CP932, converted from its UTF-8 source once.
#define SJ(literal)                                                              \
    ([]() -> const ::vcl::AnsiString& {                                          \
        static const ::vcl::AnsiString converted = ::vcl::AnsiString::FromUtf8(literal); \
        return converted;                                                        \
    }())
