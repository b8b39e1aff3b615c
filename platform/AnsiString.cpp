#include "platform/AnsiString.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace vcl {
namespace {

// One converter per direction, opened on first use. glibc's CP932 is the
// Windows code page (0x8160 is a wave dash, 0x8740 a circled one), which
// its SHIFT_JIS is not.
class Converter {
public:
    Converter(const char* to, const char* from) : FCd(iconv_open(to, from))
    {
        if (FCd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() { iconv_close(FCd); }

    // Converts `in`; at a sequence it cannot take, skips `skip(rest)` bytes
    // of input and writes `replacement` instead.
    template <class Skip>
    std::string Run(std::string_view in, std::string_view replacement, Skip skip) const
    {
        std::string out;
        out.reserve(in.size() * 2);
        char buf[256];
        auto* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        iconv(FCd, nullptr, nullptr, nullptr, nullptr);
        while (srcLeft > 0) {
            char* dst = buf;
            size_t dstLeft = sizeof buf;
            size_t r = iconv(FCd, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, dst - buf);
            if (r != static_cast<size_t>(-1))
                continue;
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL (cut at the end): replace and resynchronise.
            size_t n = skip(std::string_view(src, srcLeft));
            out.append(replacement);
            src += n;
            srcLeft -= n;
            iconv(FCd, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t FCd;
};

// Length of the UTF-8 sequence that starts `s`, at least 1.
size_t Utf8SequenceLength(std::string_view s)
{
    auto b = static_cast<unsigned char>(s[0]);
    size_t n = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF8 ? 4 : 1;
    size_t i = 1;
    while (i < n && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}

// A table of 65 536 entries, each worked out by `Work` the first time a
// text needs it, so that a text pays only for the characters it uses.
// Entries() is for loops that keep the pointer in a local: a store through
// a char pointer could change the vector.
template <class Entry, Entry (*Work)(uint32_t)>
class LazyTable {
public:
    static constexpr Entry NotWorkedOut = 0xFFFF;  // no entry of either table below is this

    const Entry* Entries() const { return FTable.data(); }
    Entry Of(uint32_t index)
    {
        const Entry entry = FTable[index];
        return entry != NotWorkedOut ? entry : WorkOut(index);
    }
    [[gnu::noinline]] Entry WorkOut(uint32_t index) { return FTable[index] = Work(index); }

private:
    std::vector<Entry> FTable = std::vector<Entry>(0x10000, NotWorkedOut);
};

// What FromUtf8 makes of a character of the Basic Multilingual Plane past
// ASCII: nothing (0), a byte, or a lead and a trail byte as one number
// (never 0xFFFF: trail bytes end at 0xFC).
uint16_t Cp932Of(uint32_t c)
{
    const std::string bytes = AnsiString::FromUtf8(EncodeUtf8(c)).Bytes();
    const auto byte = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
    return static_cast<uint16_t>(bytes.empty() ? 0 : bytes.size() == 2 ? byte(0) << 8 | byte(1) : byte(0));
}

// A noncharacter: no CP932 code decodes to it.
constexpr char16_t NoCharacter = 0xFFFE;

// What the converter makes of a CP932 character, a byte (0x80 to 0xFF) or
// a lead and a trail byte (lead << 8 | trail): the one UTF-16 unit it
// decodes to, or NoCharacter.
char16_t CharacterOf(uint32_t code)
{
    static const Converter toUtf8("UTF-8", "CP932");
    const char bytes[] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    const std::string_view character = code > 0xFF ? std::string_view(bytes, 2) : std::string_view(bytes + 1, 1);
    // A byte the converter refuses leaves 0xFF, which starts no UTF-8
    // character: only a whole character that takes every byte counts.
    const std::string utf8 = toUtf8.Run(character, "\xFF", [](std::string_view) { return size_t{1}; });
    const size_t length = utf8.empty() ? 0 : Utf8LengthOf(static_cast<unsigned char>(utf8[0]));
    const char32_t c = length == utf8.size() && length != 0 ? DecodeUtf8(utf8.data(), length) : NotAUtf8Character;
    return c < 0x10000 ? static_cast<char16_t>(c) : NoCharacter;
}

using Cp932Table = LazyTable<uint16_t, Cp932Of>;
using CharacterTable = LazyTable<char16_t, CharacterOf>;

Cp932Table& Cp932s()
{
    static Cp932Table table;
    return table;
}

CharacterTable& Characters()
{
    static CharacterTable table;
    return table;
}

}  // namespace

AnsiString AnsiString::FromUtf8(std::string_view utf8)
{
    static const Converter toCp932("CP932", "UTF-8");
    return AnsiString(toCp932.Run(utf8, "?", Utf8SequenceLength));
}

namespace {

// Decodes CP932 to `at` through the table: ASCII is widened a word at a
// time, each other character is handed to `put` (U+FFFD for a byte that
// makes none). `Unit` is char or char16_t; the output has room, for every
// byte, for as many units as `put` writes for one character (one at the
// least). Returns the end of what was written.
template <class Unit, class Put>
Unit* DecodeCp932(std::string_view in, Unit* at, Put put)
{
    CharacterTable& table = Characters();
    // In a local: a store through the output could change the vector.
    const char16_t* const entries = table.Entries();
    const auto character = [&](uint32_t code) {
        const char16_t c = entries[code];
        return c != CharacterTable::NotWorkedOut ? c : table.WorkOut(code);
    };
    const char* p = in.data();
    const char* const end = p + in.size();
    while (p < end) {
        const auto b = static_cast<unsigned char>(*p);
        if (b < 0x80) {
            if (end - p < 8) {
                *at++ = static_cast<Unit>(b);
                ++p;
                continue;
            }
            // All eight are written; as many as are ASCII count, and the
            // rest is written over next (each byte has a unit's room).
            for (int k = 0; k < 8; ++k)
                at[k] = static_cast<Unit>(static_cast<unsigned char>(p[k]));
            const size_t run = AsciiRunLength(p, end);
            at += run;
            p += run;
            continue;
        }
        char16_t c = NoCharacter;
        if (IsCp932LeadByte(b) && end - p >= 2)
            c = character(static_cast<uint32_t>(b << 8 | static_cast<unsigned char>(p[1])));
        if (c != NoCharacter) {
            p += 2;
        } else {
            // A lone byte, or a lead byte whose trail makes no character:
            // the converter replaces that one byte and goes on after it.
            c = character(b);
            p += 1;
        }
        at = put(at, c == NoCharacter ? u'\uFFFD' : c);
    }
    return at;
}

}  // namespace

std::string AnsiString::ToUtf8() const
{
    // A byte becomes at most three: a half-width katakana, or U+FFFD.
    std::string out;
    out.resize(FBytes.size() * 3);
    const char* const end = DecodeCp932(FBytes, out.data(), [](char* at, char16_t c) { return EncodeUtf8(c, at); });
    out.resize(static_cast<size_t>(end - out.data()));
    return out;
}

size_t AnsiString::ToUtf16(char16_t* out) const
{
    const char16_t* const end = DecodeCp932(FBytes, out, [](char16_t* at, char16_t c) {
        *at = c;
        return at + 1;
    });
    return static_cast<size_t>(end - out);
}

std::u16string AnsiString::ToUtf16() const
{
    std::u16string out;
    out.resize(FBytes.size());
    out.resize(ToUtf16(out.data()));
    return out;
}

size_t Cp932EdgeBefore(std::string_view text, size_t at)
{
    // The byte after one that starts no character is an edge, whether that
    // byte stood alone or ended a pair; the lead bytes after it pair off.
    size_t leads = 0;
    while (leads < at && IsCp932LeadByte(static_cast<unsigned char>(text[at - leads - 1])))
        ++leads;
    return at - leads % 2;
}

std::string_view Cp932Prefix(std::string_view text, size_t maxBytes)
{
    return text.size() <= maxBytes ? text : text.substr(0, Cp932EdgeBefore(text, maxBytes));
}

bool IsValidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        size_t n;
        unsigned cp;
        if (b >= 0xC2 && b <= 0xDF) {
            n = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            n = 3;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 4;
            cp = b & 0x07;
        } else {
            return false;
        }
        if (i + n > s.size())
            return false;
        for (size_t k = 1; k < n; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n;
    }
    return true;
}

std::string EncodeUtf8(char32_t c)
{
    char bytes[4];
    return std::string(bytes, EncodeUtf8(c, bytes));
}

void ConvertUtf8ToCp932(std::string& text)
{
    Cp932Table& table = Cp932s();
    const uint16_t* const entries = table.Entries();
    const auto bmp = [&](char32_t c) {
        const uint16_t code = entries[c];
        return code != Cp932Table::NotWorkedOut ? code : table.WorkOut(c);
    };
    char* out = text.data();
    const char* in = text.data();
    const char* const end = in + text.size();
    // Writes a code's bytes where the sequence it comes from stood: two
    // bytes are written, and `out` goes on by none (a dropped character),
    // one or two.
    const auto put = [&](uint16_t code) {
        const bool two = code > 0xFF;
        const char bytes[2] = {static_cast<char>(two ? code >> 8 : code), static_cast<char>(code & 0xFF)};
        std::memcpy(out, bytes, 2);
        out += two ? 2 : code != 0;
    };
    while (in < end) {
        // Kana and kanji come in runs.
        if (end - in >= 3 && CommonThreeByteUtf8(in) != 0) {
            do {
                put(bmp(CommonThreeByteUtf8(in)));
                in += 3;
            } while (end - in >= 3 && CommonThreeByteUtf8(in) != 0);
            continue;
        }
        const auto lead = static_cast<unsigned char>(*in);
        if (lead < 0x80) {
            const size_t run = AsciiRunLength(in, end);
            if (in - out >= 8 && end - in >= 8) {
                // A whole word, of which the run's bytes count: the rest
                // lands where nothing is left to read.
                std::memcpy(out, in, 8);
                in += run;
                out += run;
            } else {
                for (const char* const stop = in + run; in < stop;)
                    *out++ = *in++;
            }
            continue;
        }
        const size_t length = Utf8LengthOf(lead);
        const char32_t c = length != 0 && length <= static_cast<size_t>(end - in) ? DecodeUtf8(in, length) : NotAUtf8Character;
        if (c == NotAUtf8Character) {
            // FromUtf8's converter stops at the same byte and goes on after
            // what looks like the sequence.
            in += Utf8SequenceLength(std::string_view(in, static_cast<size_t>(end - in)));
            *out++ = '?';
            continue;
        }
        in += length;
        // Past the plane CP932 has no character, and the converter drops the
        // tag characters (U+E0000 to U+E007F), which only mark up text.
        put(c < 0x10000 ? bmp(c) : c >> 7 == 0xE0000 >> 7 ? 0 : '?');
    }
    text.resize(static_cast<size_t>(out - text.data()));
}

}  // namespace vcl
