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

// Decodes CP932 into `out` through the table: ASCII runs are copied, each
// other character is handed to `put` (U+FFFD for a byte that makes none).
// `Out` is std::string or std::u16string; `maxUnits` is the most units
// `put` writes for one character.
template <class Out, class Put>
Out DecodeCp932(std::string_view in, size_t maxUnits, Put put)
{
    CharacterTable& characters = Characters();
    Out out;
    out.resize(in.size() * maxUnits);
    auto* at = out.data();
    for (size_t i = 0; i < in.size();) {
        const auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            const size_t run = AsciiRunLength(in.data() + i, in.data() + in.size());
            at = std::copy_n(in.data() + i, run, at);
            i += run;
            continue;
        }
        char16_t c = NoCharacter;
        if (IsCp932LeadByte(b) && i + 1 < in.size())
            c = characters.Of(static_cast<uint16_t>(b << 8 | static_cast<unsigned char>(in[i + 1])));
        if (c != NoCharacter) {
            i += 2;
        } else {
            // A lone byte, or a lead byte whose trail makes no character:
            // the converter replaces that one byte and goes on after it.
            c = characters.Of(b);
            i += 1;
        }
        at = put(at, c == NoCharacter ? u'\uFFFD' : c);
    }
    out.resize(static_cast<size_t>(at - out.data()));
    return out;
}

}  // namespace

std::string AnsiString::ToUtf8() const
{
    // A byte becomes at most three: a half-width katakana, or U+FFFD.
    return DecodeCp932<std::string>(FBytes, 3, [](char* at, char16_t c) {
        const std::string utf8 = EncodeUtf8(c);
        return std::copy(utf8.begin(), utf8.end(), at);
    });
}

std::u16string AnsiString::ToUtf16() const
{
    return DecodeCp932<std::u16string>(FBytes, 1, [](char16_t* at, char16_t c) {
        *at = c;
        return at + 1;
    });
}

std::string_view Cp932Prefix(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    size_t i = 0;
    while (i < maxBytes) {
        const size_t width = IsCp932LeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
        if (i + width > maxBytes)
            break;
        i += width;
    }
    return text.substr(0, i);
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
    const auto continuation = [&](int shift) { return static_cast<char>(0x80 | (c >> shift & 0x3F)); };
    if (c < 0x80)
        return std::string(1, static_cast<char>(c));
    if (c < 0x800)
        return {static_cast<char>(0xC0 | c >> 6), continuation(0)};
    if (c < 0x10000)
        return {static_cast<char>(0xE0 | c >> 12), continuation(6), continuation(0)};
    return {static_cast<char>(0xF0 | c >> 18), continuation(12), continuation(6), continuation(0)};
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
        out[0] = static_cast<char>(two ? code >> 8 : code);
        out[1] = static_cast<char>(code & 0xFF);
        out += two ? 2 : code != 0;
    };
    while (in < end) {
        if (const char32_t c = end - in >= 3 ? CommonThreeByteUtf8(in) : 0) {
            put(bmp(c));
            in += 3;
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
