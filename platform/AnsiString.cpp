#include "platform/AnsiString.h"

#include "platform/Cp932Table.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vcl {
namespace {

#if defined(__SSE2__)
constexpr size_t AsciiBlock = 16;
#else
constexpr size_t AsciiBlock = 8;
#endif

// The run of ASCII that starts at p (*p is ASCII), up to a block of
// AsciiBlock bytes, written at `out` as Units: the whole block is written,
// of which the run's units count, and what follows the run is written
// over next. A block must be left before `end`, `out` must have room for
// one, and where a text is written where it stands, `out` must lie a
// block behind p. Returns the run's length.
template <class Unit>
size_t CopyAsciiBlock(const char* p, [[maybe_unused]] const char* end, Unit* out)
{
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if constexpr (sizeof(Unit) == 2) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, _mm_setzero_si128()));
    } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
    }
    const auto marks = static_cast<unsigned>(_mm_movemask_epi8(bytes));
    return marks == 0 ? 16 : static_cast<size_t>(std::countr_zero(marks));
#else
    for (size_t k = 0; k < AsciiBlock; ++k)
        out[k] = static_cast<Unit>(static_cast<unsigned char>(p[k]));
    return AsciiRunLength(p, end);
#endif
}

#if defined(__SSE2__)
// Eight UTF-16 units at p, in the given byte order, as the machine's.
template <bool BigEndian>
__m128i LoadUnits(const char* p)
{
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return BigEndian ? _mm_or_si128(_mm_slli_epi16(units, 8), _mm_srli_epi16(units, 8)) : units;
}

// A bit for each byte of the sixteen-bit lanes that hold a value of at
// least 0x80.
unsigned WideUnits(__m128i units)
{
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80))), _mm_setzero_si128());
    return static_cast<unsigned>(_mm_movemask_epi8(ascii)) ^ 0xFFFFu;
}
#endif

// What each character of the plane shows as, flat, for one look-up a
// character: made at the first conversion that needs it, from the rows of
// the generated table.
const char16_t* FlatShown()
{
    static char16_t table[0x10000];
    [[maybe_unused]] static const bool made = [] {
        for (unsigned high = 0; high < 256; ++high)
            std::memcpy(&table[high << 8], cp932::ShownPages[cp932::PageOf[high]], sizeof cp932::ShownPages[0]);
        return true;
    }();
    return table;
}

// Decodes CP932 to `at` through the tables: ASCII is widened a block at a
// time, each other character is handed to `put`. `Unit` is char or
// char16_t; the output has room, for every byte, for as many units as
// `put` writes for one character (one at the least). Returns the end of
// what was written.
template <class Unit, class Put>
Unit* DecodeCp932(std::string_view in, Unit* at, Put put)
{
    const char* p = in.data();
    const char* const end = p + in.size();
    while (p < end) {
        const auto b = static_cast<unsigned char>(*p);
        if (b < 0x80) {
            if (static_cast<size_t>(end - p) >= AsciiBlock) {
                const size_t run = CopyAsciiBlock(p, end, at);
                at += run;
                p += run;
            } else {
                *at++ = static_cast<Unit>(b);
                ++p;
            }
            continue;
        }
        // Two-byte characters come in runs; row 0, of the bytes that lead
        // none (ASCII among them), has no character.
        for (const char* const last = end - 1; p < last;) {
            const char16_t c = cp932::Pairs[cp932::PairRowOf[static_cast<unsigned char>(p[0])]][static_cast<unsigned char>(p[1])];
            if (c == 0)
                break;
            at = put(at, c);
            p += 2;
        }
        if (p == end || static_cast<unsigned char>(*p) < 0x80)
            continue;
        // A byte alone, or a lead byte whose trail makes no character (or
        // that ends the text): it stands for itself, and decoding goes on
        // after it.
        at = put(at, cp932::SingleBytes[static_cast<unsigned char>(*p)]);
        ++p;
    }
    return at;
}

// The one walk from Unicode to CP932, over UTF-8 or UTF-16, by one set of
// rules: each character goes to a writer as a character of the plane; a
// malformed UTF-8 sequence, a lone surrogate and a character past the
// plane are '?', but a tag character is nothing. The walk ends where the
// writer is full. A writer has
// - Put(c): writes a character of the plane (not a surrogate); false,
//   with nothing written, when its CP932 does not fit;
// - Ascii(p, end): writes the run of ASCII bytes that starts at p, or a
//   part of it; returns how many bytes it took, 0 when full;
// - PutRun<Stride, Lanes>(characters, count): writes the characters at
//   characters[k * Stride] for k below `count` (at most Lanes; up to Lanes
//   of them may be read, and Lanes units written); returns how many it
//   wrote;
// - PutAsciiUnits(units), with SSE2: writes eight ASCII units, when
//   Room(), how many bytes of CP932 still fit, is eight at least.
template <class Writer>
bool PutCharacter(Writer& writer, char32_t c)
{
    if (c < 0x10000) [[likely]]
        return writer.Put(static_cast<char16_t>(c));
    return cp932::IsTagCharacter(c) || writer.Put(u'?');
}

#if defined(__SSE2__)
// Of the sixteen bytes at p, the run of three-byte UTF-8 sequences that
// starts them, up to five, whose lead is E1 to EF but ED (no range to check
// past the continuation bytes): their number, and their characters at
// every third entry of `characters` (sixteen entries).
size_t ThreeByteRun(const char* p, char16_t* characters)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto each = [](int b) { return _mm_set1_epi8(static_cast<char>(b)); };
    const __m128i leads = _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, each(0xE0)), _mm_cmpeq_epi8(bytes, each(0xED))),
                                           _mm_cmpeq_epi8(_mm_and_si128(bytes, each(0xF0)), each(0xE0)));
    const __m128i continuations = _mm_cmpeq_epi8(_mm_and_si128(bytes, each(0xC0)), each(0x80));
    // Leads at 0, 3, 6, 9 and 12, continuation bytes between.
    const unsigned wrong = ((static_cast<unsigned>(_mm_movemask_epi8(leads)) ^ 0x1249u) |
                            (static_cast<unsigned>(_mm_movemask_epi8(continuations)) ^ 0x6DB6u)) & 0x7FFFu;
    const size_t count = (wrong == 0 ? 15 : static_cast<size_t>(std::countr_zero(wrong))) / 3;
    if (count == 0)
        return 0;
    // Each byte taken as a lead, with the two after it.
    const __m128i low6 = _mm_and_si128(bytes, each(0x3F)), low4 = _mm_and_si128(bytes, each(0x0F));
    const __m128i second = _mm_srli_si128(low6, 1), third = _mm_srli_si128(low6, 2), zero = _mm_setzero_si128();
    const __m128i first = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_unpacklo_epi8(low4, zero), 12),
                                                     _mm_slli_epi16(_mm_unpacklo_epi8(second, zero), 6)),
                                       _mm_unpacklo_epi8(third, zero));
    const __m128i last = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_unpackhi_epi8(low4, zero), 12),
                                                    _mm_slli_epi16(_mm_unpackhi_epi8(second, zero), 6)),
                                      _mm_unpackhi_epi8(third, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(characters), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(characters + 8), last);
    return count;
}
#endif

template <class Writer>
void WalkUtf8(std::string_view utf8, Writer& writer)
{
    const char* p = utf8.data();
    const char* const end = p + utf8.size();
    while (p < end) {
        const auto lead = static_cast<unsigned char>(*p);
        if (lead < 0x80) {
            const size_t run = writer.Ascii(p, end);
            if (run == 0)
                return;
            p += run;
            continue;
        }
        // Kana and kanji come in runs.
#if defined(__SSE2__)
        if (lead > 0xE0 && end - p >= 16) {
            char16_t characters[16];
            if (const size_t count = ThreeByteRun(p, characters); count != 0) {
                const size_t written = writer.template PutRun<3, 5>(characters, count);
                p += 3 * written;
                if (written < count)
                    return;
                continue;
            }
        }
#endif
        if (char32_t c; end - p >= 3 && (c = CommonThreeByteUtf8(p)) != 0) {
            if (!writer.Put(static_cast<char16_t>(c)))
                return;
            p += 3;
            continue;
        }
        const size_t length = Utf8LengthOf(lead);
        const char32_t c = length != 0 && length <= static_cast<size_t>(end - p) ? DecodeUtf8(p, length) : NotAUtf8Character;
        // Read whole before anything is written: a writer may write over it.
        const size_t taken = c == NotAUtf8Character ? MalformedUtf8Length(p, end) : length;
        if (!PutCharacter(writer, c == NotAUtf8Character ? U'?' : c))
            return;
        p += taken;
    }
}

// UTF-16 held as bytes in the given order; an odd last byte is not looked at.
template <bool BigEndian, class Writer>
void WalkUtf16(std::string_view bytes, Writer& writer)
{
    const char* const units = bytes.data();
    const size_t count = bytes.size() / 2;
    for (size_t i = 0; i < count;) {
#if defined(__SSE2__)
        // Eight units at a time, up to a surrogate.
        if (count - i >= 8) {
            const __m128i block = LoadUnits<BigEndian>(units + 2 * i);
            if (WideUnits(block) == 0 && writer.Room() >= 8) {
                writer.PutAsciiUnits(block);
                i += 8;
                continue;
            }
            const __m128i surrogates = _mm_cmpeq_epi16(_mm_and_si128(block, _mm_set1_epi16(static_cast<short>(0xF800))),
                                                       _mm_set1_epi16(static_cast<short>(0xD800)));
            const auto marks = static_cast<unsigned>(_mm_movemask_epi8(surrogates));
            if (const size_t plain = marks == 0 ? 8 : static_cast<size_t>(std::countr_zero(marks)) / 2; plain != 0) {
                char16_t characters[8];
                _mm_storeu_si128(reinterpret_cast<__m128i*>(characters), block);
                const size_t written = writer.template PutRun<1, 8>(characters, plain);
                i += written;
                if (written < plain)
                    return;
                continue;
            }
        }
#endif
        const char16_t unit = Utf16UnitAt(units + 2 * i, BigEndian);
        char32_t c = unit;
        size_t take = 1;
        if ((unit & 0xF800) == 0xD800) {
            const char16_t next = i + 1 < count ? Utf16UnitAt(units + 2 * (i + 1), BigEndian) : u'\0';
            if (unit <= 0xDBFF && (next & 0xFC00) == 0xDC00) {
                c = 0x10000 + (char32_t{unit} - 0xD800) * 0x400 + (next - 0xDC00u);
                take = 2;
            } else {
                c = '?';
            }
        }
        if (!PutCharacter(writer, c))
            return;
        i += take;
    }
}

template <class Writer>
void WalkUtf16(std::string_view bytes, bool bigEndian, Writer& writer)
{
    if (bigEndian)
        WalkUtf16<true>(bytes, writer);
    else
        WalkUtf16<false>(bytes, writer);
}

// Writes CP932 bytes from Out up to End. From UTF-8 it writes where the
// text stands: CP932 never takes more bytes than UTF-8, so Out never
// passes the byte being read.
struct Cp932Writer {
    char* Out;
    char* End;

    bool Put(char16_t c)
    {
        const uint16_t code = cp932::CodeOf(c);
        if (End - Out < (code > 0xFF ? 2 : 1))
            return false;
        Out = cp932::PutCode(code, Out);
        return true;
    }
    size_t Room() const { return static_cast<size_t>(End - Out); }
    size_t Advance(size_t run)
    {
        Out += run;
        return run;
    }
    template <size_t Stride, size_t Lanes>
    size_t PutRun(const char16_t* characters, size_t count)
    {
        for (size_t k = 0; k < count; ++k)
            if (!Put(characters[k * Stride]))
                return k;
        return count;
    }
#if defined(__SSE2__)
    void PutAsciiUnits(__m128i units)
    {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(Out), _mm_packus_epi16(units, units));
        Out += 8;
    }
#endif
    size_t Ascii(const char* p, const char* end)
    {
        if (Out == End)
            return 0;
        const char* const stop = static_cast<size_t>(end - p) <= Room() ? end : p + Room();
        // Where nothing has shrunk yet, ASCII stays where it is.
        if (p == Out)
            return Advance(static_cast<size_t>(SkipAscii(p, stop) - p));
        if (static_cast<size_t>(p - Out) >= AsciiBlock && static_cast<size_t>(stop - p) >= AsciiBlock)
            return Advance(CopyAsciiBlock(p, stop, Out));
        const size_t run = AsciiRunLength(p, stop);
        for (size_t k = 0; k < run; ++k)
            Out[k] = p[k];
        return Advance(run);
    }
};

// Writes, from Out, the UTF-16 that the characters' CP932 decodes to, up
// to Left bytes of that CP932; unless Limited, the text cannot pass them.
template <bool Limited>
struct ShownWriter {
    char16_t* Out;
    size_t Left;
    const char16_t* Shown = FlatShown();

    bool Put(char16_t c)
    {
        const char16_t shown = Shown[c];
        if constexpr (Limited) {
            const size_t length = cp932::IsSingleByteShown(shown) ? 1 : 2;
            if (length > Left)
                return false;
            Left -= length;
        }
        *Out++ = shown;
        return true;
    }
    size_t Room() const { return Left; }
    size_t Advance(size_t run)
    {
        Out += run;
        Left -= run;
        return run;
    }
    template <size_t Stride, size_t Lanes>
    size_t PutRun(const char16_t* characters, size_t count)
    {
        if constexpr (Limited) {
            for (size_t k = 0; k < count; ++k)
                if (!Put(characters[k * Stride]))
                    return k;
        } else {
            // All the lanes, with no loop; those past `count` are written
            // over next.
            [&]<size_t... Lane>(std::index_sequence<Lane...>) {
                ((Out[Lane] = Shown[characters[Lane * Stride]]), ...);
            }(std::make_index_sequence<Lanes>());
            Out += count;
        }
        return count;
    }
#if defined(__SSE2__)
    void PutAsciiUnits(__m128i units)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), units);
        Advance(8);
    }
#endif
    size_t Ascii(const char* p, const char* end)
    {
        if (static_cast<size_t>(end - p) >= AsciiBlock && (!Limited || Left >= AsciiBlock))
            return Advance(CopyAsciiBlock(p, end, Out));
        return Put(static_cast<unsigned char>(*p)) ? 1 : 0;
    }
};

}  // namespace

AnsiString AnsiString::FromUtf8(std::string_view utf8)
{
    std::string text(utf8);
    ConvertUtf8ToCp932(text);
    return AnsiString(std::move(text));
}

AnsiString AnsiString::FromUtf16(std::u16string_view utf16)
{
    const std::string_view bytes(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2);
    return AnsiString(Utf16ToCp932(bytes, std::endian::native == std::endian::big, std::string::npos));
}

std::string AnsiString::ToUtf8() const
{
    // A byte becomes at most three: a half-width katakana, or U+FFFD.
    std::string out;
    out.resize(FBytes.size() * 3);
    const char* const end = DecodeCp932(FBytes, out.data(), [](char* at, char16_t c) { return EncodeUtf8(c, at); });
    out.resize(static_cast<size_t>(end - out.data()));
    return out;
}

size_t Cp932ToUtf16(std::string_view bytes, char16_t* out)
{
    const char16_t* const end = DecodeCp932(bytes, out, [](char16_t* at, char16_t c) {
        *at = c;
        return at + 1;
    });
    return static_cast<size_t>(end - out);
}

size_t AnsiString::ToUtf16(char16_t* out) const { return Cp932ToUtf16(FBytes, out); }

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

void ConvertUtf8ToCp932(std::string& text, size_t maxBytes)
{
    Cp932Writer writer{text.data(), text.data() + std::min(text.size(), maxBytes)};
    WalkUtf8(text, writer);
    text.resize(static_cast<size_t>(writer.Out - text.data()));
}

std::string Utf16ToCp932(std::string_view units, bool bigEndian, size_t maxBytes)
{
    // A unit makes at most two bytes.
    std::string text;
    text.resize(std::min(units.size() / 2 * 2, maxBytes));
    Cp932Writer writer{text.data(), text.data() + text.size()};
    WalkUtf16(units, bigEndian, writer);
    text.resize(static_cast<size_t>(writer.Out - text.data()));
    return text;
}

namespace {

// A text that cannot make more than `maxBytes` bytes of CP932 is shown
// with no count of them kept.
template <class Walk>
size_t Show(size_t mostBytes, size_t maxBytes, char16_t* out, Walk walk)
{
    if (mostBytes <= maxBytes) {
        ShownWriter<false> writer{out, mostBytes};
        walk(writer);
        return static_cast<size_t>(writer.Out - out);
    }
    ShownWriter<true> writer{out, maxBytes};
    walk(writer);
    return static_cast<size_t>(writer.Out - out);
}

}  // namespace

size_t ShowUtf8AsCp932(std::string_view utf8, size_t maxBytes, char16_t* out)
{
    // CP932 never takes more bytes than UTF-8.
    return Show(utf8.size(), maxBytes, out, [&](auto& writer) { WalkUtf8(utf8, writer); });
}

size_t ShowUtf16AsCp932(std::string_view units, bool bigEndian, size_t maxBytes, char16_t* out)
{
    // A unit makes two bytes at the most.
    return Show(units.size() / 2 * 2, maxBytes, out, [&](auto& writer) { WalkUtf16(units, bigEndian, writer); });
}

}  // namespace vcl
