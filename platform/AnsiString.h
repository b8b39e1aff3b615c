// AnsiString: the program's text type, a byte string in code page 932
// (Shift-JIS as Windows extends it).
//
// Every text the program handles -- captions, list items, messages -- is
// held as CP932 bytes and joined by plain concatenation. Bytes become
// Unicode only at a backend's edge (ToUtf8), where invalid sequences turn
// into U+FFFD instead of failing. Program literals are written in UTF-8
// source and converted once per site with SJ("...").
#pragma once

#include <string>
#include <string_view>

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

private:
    std::string FBytes;
};

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(std::string_view bytes);
// Whether a byte starts a two-byte CP932 character.
inline bool IsCp932LeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// The longest prefix of CP932 text of at most `maxBytes` bytes that does not
// end inside a two-byte character.
std::string_view Cp932Prefix(std::string_view text, size_t maxBytes);

// How many bytes the UTF-8 sequence that `lead` starts takes: 1 for ASCII,
// 2 to 4 for the lead byte of a well-formed sequence, 0 for a byte that
// starts none (a continuation byte, C0, C1, F5 to FF).
inline size_t Utf8LengthOf(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}
// The character of the UTF-8 sequence of `length` bytes at `sequence`, where
// `length` is Utf8LengthOf its first byte and not 0; NotAUtf8Character when
// the sequence is malformed: a byte that does not continue it, an overlong
// form, a surrogate, a value past U+10FFFF.
constexpr char32_t NotAUtf8Character = 0x110000;
inline char32_t DecodeUtf8(const char* sequence, size_t length)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(sequence[i]); };
    const unsigned char lead = byte(0);
    if (length == 1)
        return lead;
    // After some leads the second byte has a narrower range: that is what
    // rules out overlong forms, surrogates and values past U+10FFFF.
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (byte(1) < low || byte(1) > high)
        return NotAUtf8Character;
    char32_t c = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return NotAUtf8Character;
        c = c << 6 | (byte(i) & 0x3F);
    }
    return c;
}
// The UTF-8 sequence of a character up to U+10FFFF.
std::string EncodeUtf8(char32_t c);
// UTF-8 -> CP932 where the text stands, with FromUtf8's result: CP932 never
// takes more bytes than the UTF-8 it comes from, so the string only shrinks.
// ASCII is passed over eight bytes at a time; other characters are looked
// up in a table that FromUtf8's converter fills once, on first use.
void ConvertUtf8ToCp932(std::string& text);

}  // namespace vcl

// A program literal in CP932, converted from its UTF-8 source once.
#define SJ(literal)                                                              \
    ([]() -> const ::vcl::AnsiString& {                                          \
        static const ::vcl::AnsiString converted = ::vcl::AnsiString::FromUtf8(literal); \
        return converted;                                                        \
    }())
