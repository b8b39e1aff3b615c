// AnsiString: the program's text type, a byte string in code page 932
// (Shift-JIS as Windows extends it).
//
// Every text the program handles -- captions, list items, messages -- is
// held as CP932 bytes and joined by plain concatenation. Bytes become
// Unicode only at a backend's edge (ToUtf8), where invalid sequences turn
// into U+FFFD instead of failing. Program literals are written in UTF-8
// source and converted once per site with SJ("..."). Both ways go through
// the layer's own tables (platform/Cp932Table.h): the same bytes on every
// system, with no converter of the system's.
#pragma once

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
    // UTF-16 -> CP932, by the same rules; a lone surrogate becomes '?'.
    static AnsiString FromUtf16(std::u16string_view utf16);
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

// Whether a byte starts a two-byte CP932 character.
inline bool IsCp932LeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// The longest prefix of CP932 text of at most `maxBytes` bytes that does not
// end inside a two-byte character.
std::string_view Cp932Prefix(std::string_view text, size_t maxBytes);
// The last character edge at or before `at` (at most the text's length): a
// lead byte just before `at` starts a character that needs the byte at
// `at`, whether or not the text goes on.
size_t Cp932EdgeBefore(std::string_view text, size_t at);

// CP932 bytes -> UTF-16, as AnsiString::ToUtf16 writes them: `out` has
// room for one unit a byte; returns the units written.
size_t Cp932ToUtf16(std::string_view bytes, char16_t* out);

// Unicode -> CP932 is one walk over the characters, by one set of rules
// (those of FromUtf8 and FromUtf16), that writes either the CP932 bytes or
// the UTF-16 they decode to. Each of these stops before the first
// character whose bytes would take the CP932 past `maxBytes`, so a text is
// never cut inside a two-byte character.

// UTF-8 -> CP932 where the text stands, with FromUtf8's result: CP932 never
// takes more bytes than the UTF-8 it comes from, so the string only shrinks.
void ConvertUtf8ToCp932(std::string& text, size_t maxBytes = std::string::npos);
// The UTF-16 unit held in the two bytes at p, in the given byte order.
inline char16_t Utf16UnitAt(const char* p, bool bigEndian)
{
    const auto first = static_cast<unsigned char>(p[0]), second = static_cast<unsigned char>(p[1]);
    return static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
}
// UTF-16 held as bytes in either byte order (an odd last byte is not
// looked at) -> CP932, with FromUtf16's result.
std::string Utf16ToCp932(std::string_view units, bool bigEndian, size_t maxBytes);
// What a toolkit shows of a text once it is CP932: the UTF-16 its CP932
// decodes to (as ToUtf16 would), made without the bytes. `out` has room for
// as many units as the text has bytes (UTF-8) or units (UTF-16), or for
// `maxBytes` units if that is less; returns the units written.
size_t ShowUtf8AsCp932(std::string_view utf8, size_t maxBytes, char16_t* out);
size_t ShowUtf16AsCp932(std::string_view units, bool bigEndian, size_t maxBytes, char16_t* out);

}  // namespace vcl

// A program literal in CP932, converted from its UTF-8 source once.
#define SJ(literal)                                                              \
    ([]() -> const ::vcl::AnsiString& {                                          \
        static const ::vcl::AnsiString converted = ::vcl::AnsiString::FromUtf8(literal); \
        return converted;                                                        \
    }())
