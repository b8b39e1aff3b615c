#include "platform/AnsiString.h"

#include "platform/Cp932Table.h"
#include "platform/Utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vcl {
namespace {

// Decodes CP932 to `at` through the tables: ASCII is widened a word at a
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
#if defined(__SSE2__)
            // Sixteen bytes widened at once, of which as many as are ASCII
            // count; the rest is written over next (each byte has a unit's
            // room, and sixteen are left).
            if (end - p >= 16) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                if constexpr (sizeof(Unit) == 2) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 8), _mm_unpackhi_epi8(bytes, _mm_setzero_si128()));
                } else {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
                }
                const auto marks = static_cast<unsigned>(_mm_movemask_epi8(bytes));
                const size_t run = marks == 0 ? 16 : static_cast<size_t>(std::countr_zero(marks));
                at += run;
                p += run;
                continue;
            }
#endif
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

}  // namespace

AnsiString AnsiString::FromUtf8(std::string_view utf8)
{
    std::string text(utf8);
    ConvertUtf8ToCp932(text);
    return AnsiString(std::move(text));
}

AnsiString AnsiString::FromUtf16(std::u16string_view utf16)
{
    // A unit makes at most two bytes.
    std::string text(utf16.size() * 2, '\0');
    char* end = text.data();
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char16_t unit = utf16[i];
        if (unit < 0xD800 || unit > 0xDFFF) {
            end = cp932::PutCode(cp932::CodeOf(unit), end);
        } else if (unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            const char32_t c = 0x10000 + (char32_t{unit} - 0xD800) * 0x400 + (utf16[++i] - 0xDC00);
            if (!cp932::IsTagCharacter(c))
                *end++ = '?';
        } else {
            *end++ = '?';
        }
    }
    text.resize(static_cast<size_t>(end - text.data()));
    return AnsiString(std::move(text));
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

void ConvertUtf8ToCp932(std::string& text)
{
    char* out = text.data();
    const char* in = text.data();
    const char* const end = in + text.size();
    while (in < end) {
        // Kana and kanji come in runs.
        if (char32_t c; end - in >= 3 && (c = CommonThreeByteUtf8(in)) != 0) {
            do {
                out = cp932::PutCode(cp932::CodeOf(c), out);
                in += 3;
            } while (end - in >= 3 && (c = CommonThreeByteUtf8(in)) != 0);
            continue;
        }
        const auto lead = static_cast<unsigned char>(*in);
        if (lead < 0x80) {
            // Where nothing has shrunk yet, ASCII stays where it is.
            if (in == out) {
                in = out = const_cast<char*>(SkipAscii(in, end));
                continue;
            }
#if defined(__SSE2__)
            if (in - out >= 16 && end - in >= 16) {
                // Sixteen bytes, of which the run's count: the rest lands
                // where nothing is left to read.
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
                const auto marks = static_cast<unsigned>(_mm_movemask_epi8(bytes));
                const size_t run = marks == 0 ? 16 : static_cast<size_t>(std::countr_zero(marks));
                in += run;
                out += run;
                continue;
            }
#endif
            const size_t run = AsciiRunLength(in, end);
            if (in - out >= 8 && end - in >= 8) {
                // A whole word, of which the run's bytes count.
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
            in += MalformedUtf8Length(in, end);
            *out++ = '?';
            continue;
        }
        in += length;
        if (c < 0x10000)
            out = cp932::PutCode(cp932::CodeOf(c), out);
        else if (!cp932::IsTagCharacter(c))
            *out++ = '?';
    }
    text.resize(static_cast<size_t>(out - text.data()));
}

}  // namespace vcl
