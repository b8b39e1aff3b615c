#include "platform/ListText.h"

#include "platform/Cp932Table.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vcl {
namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view Utf16BigEndianMark = "\xFE\xFF";
constexpr char32_t ReplacementCharacter = 0xFFFD;
// The bytes of a line that can reach its item: UTF-8 takes at most four
// bytes for a character that becomes at least one CP932 byte, and the first
// line may carry the mark besides.
constexpr size_t MaxLineTextBytes = 4 * MaxLineBytes + Utf8Mark.size();

#if defined(__SSE2__)
// The bytes that are CR, LF or NUL.
__m128i LineEnds(__m128i bytes)
{
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
                        _mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
}

// Sixteen bytes at p: a bit for each (bit i for byte i) that is CR, LF or
// NUL; their high bits or-ed into `seen`.
unsigned LineEndMarks(const char* p, uint64_t& seen)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    seen |= static_cast<unsigned>(_mm_movemask_epi8(bytes));
    return static_cast<unsigned>(_mm_movemask_epi8(LineEnds(bytes)));
}
#else
constexpr uint64_t EveryByte(unsigned char b) { return 0x0101010101010101u * b; }

// Marks every byte of a word below 0x0E (CR, LF, NUL, tab, a few other
// controls, all rare in text) and at most a 0x0E next to one.
uint64_t MarkLowBytes(uint64_t word) { return (word - EveryByte(0x0E)) & ~word & EveryByte(0x80); }

// Sixteen bytes at p: a bit for each (bit i for byte i) that may be CR, LF
// or NUL, at least the first that is; their high bits or-ed into `seen`.
unsigned LineEndMarks(const char* p, uint64_t& seen)
{
    uint64_t words[2];
    std::memcpy(words, p, 16);
    seen |= (words[0] | words[1]) & HighBits;
    const uint64_t first = MarkLowBytes(words[0]), second = MarkLowBytes(words[1]);
    if ((first | second) == 0)
        return 0;
    return first != 0 ? 1u << FirstMarkedByte(first) : 1u << (8 + FirstMarkedByte(second));
}
#endif

// The first CR, LF or NUL in [p, end), or end, sixteen bytes at a time
// (or thirty-two) where it can; the scan goes on after a byte marked falsely. The high bits
// of the bytes before the one found (and maybe a few after it) are or-ed
// into `seen`: it stays 0 on ASCII.
const char* FindLineEnd(const char* p, const char* end, uint64_t& seen)
{
#if defined(__SSE2__)
    // Through the body of a long line thirty-two bytes a step, up to a
    // byte of 0x0D or less (CR, LF, NUL, or a rarer control such as tab,
    // which the steps after pass over).
    const auto low = [](__m128i bytes) {
        return _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8('\r')), bytes);
    };
    __m128i highs = _mm_setzero_si128();
    for (; end - p >= 32; p += 32) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        if (_mm_movemask_epi8(_mm_or_si128(low(first), low(second))) != 0)
            break;
        highs = _mm_or_si128(highs, _mm_or_si128(first, second));
    }
    seen |= static_cast<unsigned>(_mm_movemask_epi8(highs));
#endif
    while (p < end) {
        if (end - p >= 16) {
            const unsigned marks = LineEndMarks(p, seen);
            if (marks == 0) {
                p += 16;
                continue;
            }
            p += std::countr_zero(marks);
        }
        if (*p == '\r' || *p == '\n' || *p == '\0')
            return p;
        seen |= static_cast<unsigned char>(*p) & 0x80u;
        ++p;
    }
    return end;
}

#if defined(__SSE2__)
// Bytes of x of at least t, of at most t.
__m128i AtLeast(__m128i x, unsigned char t)
{
    return _mm_cmpeq_epi8(_mm_subs_epu8(_mm_set1_epi8(static_cast<char>(t)), x), _mm_setzero_si128());
}
__m128i AtMost(__m128i x, unsigned char t)
{
    return _mm_cmpeq_epi8(_mm_subs_epu8(x, _mm_set1_epi8(static_cast<char>(t))), _mm_setzero_si128());
}
__m128i Equal(__m128i x, unsigned char t) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(t))); }

// Checks UTF-8 from p, a character edge, sixteen bytes at a time while
// sixteen are left, by the rule's evidence: a byte must continue a
// sequence exactly where a lead byte before it (in this block or the
// last) announces one; no byte may start nothing (80 to BF alone, C0, C1,
// F5 to FF); the second byte must lie in its lead's range (no overlong
// form, surrogate or value past U+10FFFF); and no character may be a C1
// control (C2 80 to C2 9F) or private use (EE, EF 80 to EF A3, F3 B0 and
// on, F4). Returns the character edge where it stopped: after the last
// block, or at the start of a sequence that block cut off.
const char* CheckUtf8Blocks(const char* p, const char* end, bool& refuted, bool& wide)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i previous = zero, wideBytes = zero;
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (_mm_movemask_epi8(_mm_or_si128(bytes, previous)) == 0)
            continue;
        const __m128i before1 = _mm_or_si128(_mm_slli_si128(bytes, 1), _mm_srli_si128(previous, 15));
        const __m128i before2 = _mm_or_si128(_mm_slli_si128(bytes, 2), _mm_srli_si128(previous, 14));
        const __m128i before3 = _mm_or_si128(_mm_slli_si128(bytes, 3), _mm_srli_si128(previous, 13));
        const __m128i continuation = _mm_cmplt_epi8(bytes, _mm_set1_epi8(static_cast<char>(0xC0)));
        const __m128i announced =
            _mm_or_si128(_mm_or_si128(AtLeast(before1, 0xC0), AtLeast(before2, 0xE0)), AtLeast(before3, 0xF0));
        __m128i bad = _mm_xor_si128(continuation, announced);
        bad = _mm_or_si128(bad, _mm_or_si128(AtLeast(bytes, 0xF4), Equal(bytes, 0xEE)));
        bad = _mm_or_si128(bad, _mm_cmpeq_epi8(_mm_and_si128(bytes, _mm_set1_epi8(static_cast<char>(0xFE))),
                                               _mm_set1_epi8(static_cast<char>(0xC0))));
        const __m128i under90 = AtMost(bytes, 0x8F), underA0 = AtMost(bytes, 0x9F);
        const __m128i underA4 = AtMost(bytes, 0xA3), fromB0 = AtLeast(bytes, 0xB0);
        bad = _mm_or_si128(bad, _mm_and_si128(_mm_or_si128(Equal(before1, 0xE0), Equal(before1, 0xC2)), underA0));
        bad = _mm_or_si128(bad, _mm_andnot_si128(underA0, Equal(before1, 0xED)));
        bad = _mm_or_si128(bad, _mm_and_si128(Equal(before1, 0xF0), under90));
        bad = _mm_or_si128(bad, _mm_and_si128(Equal(before1, 0xEF), underA4));
        bad = _mm_or_si128(bad, _mm_and_si128(Equal(before1, 0xF3), fromB0));
        if (_mm_movemask_epi8(bad) != 0) {
            refuted = true;
            return p;
        }
        wideBytes = _mm_or_si128(wideBytes, AtLeast(bytes, 0xE0));
        previous = bytes;
    }
    wide = wide || _mm_movemask_epi8(wideBytes) != 0;
    // A lead byte among the last block's last three whose sequence runs
    // past it.
    alignas(16) unsigned char last[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(last), previous);
    return p - (last[15] >= 0xC0 ? 1 : last[14] >= 0xE0 ? 2 : last[13] >= 0xF0 ? 3 : 0);
}
#endif

// C1 controls, the private-use area, and the private-use planes 15 and 16.
bool IsControlOrPrivateUse(char32_t c)
{
    return (c >= 0x80 && c <= 0x9F) || (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000;
}

// How much of a line its item keeps: at most MaxLineBytes bytes, never
// ending inside a two-byte character; a lead byte that ends the line has
// lost its second byte and goes too.
size_t ItemLength(std::string_view line) { return Cp932EdgeBefore(line, std::min(line.size(), size_t{MaxLineBytes})); }

}  // namespace

void Utf8Evidence::Add(std::string_view piece)
{
    // Held in locals while the bytes are gone over: a store through a char
    // pointer could be any object's, so members would be written back and
    // read again at every character.
    bool refuted = FRefuted;
    bool wide = FWide;
    const auto take = [&](const char* sequence, size_t length) {
        const char32_t c = DecodeUtf8(sequence, length);
        refuted = c == NotAUtf8Character || IsControlOrPrivateUse(c);
        wide = wide || length >= 3;
    };
    const char* p = piece.data();
    const char* const end = p + piece.size();
    while (FCutLength > 0 && !refuted && p < end) {
        FCut[FCutLength++] = *p++;
        if (FCutLength == Utf8LengthOf(static_cast<unsigned char>(FCut[0]))) {
            take(FCut, FCutLength);
            FCutLength = 0;
        }
    }
    while (p < end && !refuted) {
#if defined(__SSE2__)
        if (end - p >= 16) {
            p = CheckUtf8Blocks(p, end, refuted, wide);
            continue;
        }
#endif
        if (static_cast<unsigned char>(*p) < 0x80) {
            p = SkipAscii(p, end);
            continue;
        }
        if (end - p >= 3 && CommonThreeByteUtf8(p) != 0) {
            wide = true;
            do
                p += 3;
            while (end - p >= 3 && CommonThreeByteUtf8(p) != 0);
            continue;
        }
        const size_t length = Utf8LengthOf(static_cast<unsigned char>(*p));
        if (length == 0) {
            refuted = true;
        } else if (length > static_cast<size_t>(end - p)) {
            FCutLength = static_cast<size_t>(end - p);
            std::memcpy(FCut, p, FCutLength);
            p = end;
        } else {
            if (length > 1)
                take(p, length);
            p += length;
        }
    }
    FRefuted = refuted;
    FWide = wide;
}

// A CP932 or UTF-8 text's lines: its bytes as they stand, each line cut
// to what its item can use in either encoding, and the UTF-8 evidence
// taken line by line while each line's bytes are still in the cache.
class ListTextReader::Bytes {
public:
    static constexpr size_t UnitBytes = 1;
    Bytes(ListTextReader& reader, const char* begin) : FReader(reader), FChecked(begin) {}
    static char16_t At(const char* p) { return static_cast<unsigned char>(*p); }
    void LineOpened() {}
    // Takes the open line up to its end, or the end of the piece; returns
    // where it stopped.
    const char* Take(const char* p, const char* end)
    {
        uint64_t seen = 0;
        const char* const stop = FindLineEnd(p, end, seen);
        std::string& line = FReader.FLines.back();
        line.append(p, std::min(static_cast<size_t>(stop - p), MaxLineTextBytes - line.size()));
        // Between FChecked and the line, only line breaks.
        Examine(stop, seen == 0);
        FReader.FNonAscii = FReader.FNonAscii || seen != 0;
        return stop;
    }
    void LineEnds() {}
    // Hands what is left up to `to` to the evidence.
    void Examine(const char* to, bool asciiOnly)
    {
        if (FReader.FEvidence.Heeds(asciiOnly))
            FReader.FEvidence.Add(std::string_view(FChecked, static_cast<size_t>(to - FChecked)));
        FChecked = to;
    }

private:
    ListTextReader& FReader;
    const char* FChecked;  // where the evidence has got to
};

namespace {

// The code unit at p, in the text's byte order.
char16_t UnitAt(const char* p, bool bigEndian)
{
    const auto first = static_cast<unsigned char>(p[0]), second = static_cast<unsigned char>(p[1]);
    return static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
}

// The first unit CR, LF or NUL in [p, end) (whole units), or end.
const char* FindUnitLineEnd(const char* p, const char* end, bool bigEndian)
{
#if defined(__SSE2__)
    // A unit's bytes as the machine (little-endian) reads them.
    const auto unit = [&](char16_t u) { return _mm_set1_epi16(static_cast<short>(bigEndian ? u << 8 : u)); };
    const __m128i cr = unit('\r'), lf = unit('\n'), zero = _mm_setzero_si128();
    for (; end - p >= 16; p += 16) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i ends = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, cr), _mm_cmpeq_epi16(units, lf)),
                                          _mm_cmpeq_epi16(units, zero));
        if (const auto marks = static_cast<unsigned>(_mm_movemask_epi8(ends)); marks != 0)
            return p + std::countr_zero(marks);
    }
#endif
    for (; p < end; p += 2) {
        const char16_t u = UnitAt(p, bigEndian);
        if (u == '\r' || u == '\n' || u == 0)
            return p;
    }
    return end;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// Characters written as CP932 within the room a line's UTF-8 has left:
// one that would not fit whole ends the line's text, as a sequence cut
// short would, with a '?' when a byte of it would have fitted.
struct Cp932Writer {
    char* Out;
    size_t Room;
    bool NonAscii = false;
    bool Put(char32_t c, size_t utf8Length)
    {
        if (utf8Length > Room) {
            if (Room > 0)
                *Out++ = '?';
            Room = 0;
            return false;
        }
        Room -= utf8Length;
        if (c < 0x80) {
            *Out++ = static_cast<char>(c);
            return true;
        }
        NonAscii = true;
        if (c < 0x10000)
            Out = cp932::PutCode(cp932::CodeOf(c), Out);
        else if (!cp932::IsTagCharacter(c))
            *Out++ = '?';
        return true;
    }
};

}  // namespace

// A UTF-16 text's lines, converted to CP932 as they are taken.
class ListTextReader::Utf16Units {
public:
    static constexpr size_t UnitBytes = 2;
    explicit Utf16Units(ListTextReader& reader) : FReader(reader) {}
    char16_t At(const char* p) const { return UnitAt(p, FReader.FBigEndian); }
    // The first line's UTF-8 held the mark too.
    void LineOpened() { FReader.FUtf8Room = MaxLineTextBytes - (FReader.FLines.size() == 1 ? Utf8Mark.size() : 0); }
    const char* Take(const char* p, const char* end)
    {
        const bool bigEndian = FReader.FBigEndian;
        const char* const stop = FindUnitLineEnd(p, end, bigEndian);
        // Every unit but a high surrogate takes a byte of room at the
        // least, and makes two of CP932 at the most; a high surrogate left
        // from the last piece may make one.
        const size_t units = std::min(static_cast<size_t>(stop - p) / 2, FReader.FUtf8Room + 1);
        std::string& line = FReader.FLines.back();
        const size_t start = line.size();
        line.resize(start + 2 * units + 1);
        Cp932Writer writer{line.data() + start, FReader.FUtf8Room};
        // In a local while the units are gone over, as a store through a
        // char pointer could change a member.
        char16_t high = FReader.FHighSurrogate;
        while (p < stop && writer.Room > 0) {
            if (high == 0) {
#if defined(__SSE2__)
                // ASCII eight units at a time: each unit's high byte 0, its
                // low byte below 0x80. All eight are written, of which as
                // many as are ASCII count.
                if (stop - p >= 16 && writer.Room >= 8) {
                    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                    const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(bigEndian ? 0x80FF : 0xFF80));
                    const auto ascii = static_cast<unsigned>(
                        _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, nonAscii), _mm_setzero_si128())));
                    if (const size_t run = static_cast<size_t>(std::countr_one(ascii)) / 2; run > 0) {
                        const __m128i low = bigEndian ? _mm_srli_epi16(units, 8) : units;
                        _mm_storel_epi64(reinterpret_cast<__m128i*>(writer.Out), _mm_packus_epi16(low, low));
                        writer.Out += run;
                        writer.Room -= run;
                        p += 2 * run;
                        continue;
                    }
                }
#endif
                // Kana and kanji (three bytes of UTF-8 each) come in runs.
                bool run = false;
                for (char16_t unit; p < stop && writer.Room >= 3 && (unit = UnitAt(p, bigEndian)) >= 0x800 && !IsSurrogate(unit); p += 2) {
                    writer.Out = cp932::PutCode(cp932::CodeOf(unit), writer.Out);
                    writer.Room -= 3;
                    run = true;
                }
                if (run) {
                    writer.NonAscii = true;
                    continue;
                }
            }
            const char16_t unit = UnitAt(p, bigEndian);
            p += 2;
            if (high != 0) {
                const char16_t first = high;
                high = 0;
                if (IsLowSurrogate(unit)) {
                    writer.Put(0x10000 + (char32_t{first} - 0xD800) * 0x400 + (unit - 0xDC00), 4);
                    continue;
                }
                if (!writer.Put(ReplacementCharacter, 3))
                    break;
            }
            if (IsHighSurrogate(unit))
                high = unit;
            else if (IsLowSurrogate(unit))
                writer.Put(ReplacementCharacter, 3);
            else
                writer.Put(unit, unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3);
        }
        line.resize(static_cast<size_t>(writer.Out - line.data()));
        FReader.FUtf8Room = writer.Room;
        FReader.FHighSurrogate = high;
        FReader.FNonAscii = FReader.FNonAscii || writer.NonAscii;
        return stop;
    }
    // A high surrogate that a break, the end of the text or its end
    // leaves alone is U+FFFD.
    void LineEnds()
    {
        if (FReader.FHighSurrogate == 0)
            return;
        FReader.FHighSurrogate = 0;
        std::string& line = FReader.FLines.back();
        char bytes[2];
        Cp932Writer writer{bytes, FReader.FUtf8Room};
        writer.Put(ReplacementCharacter, 3);
        line.append(bytes, static_cast<size_t>(writer.Out - bytes));
        FReader.FUtf8Room = writer.Room;
        FReader.FNonAscii = FReader.FNonAscii || writer.NonAscii;
    }

private:
    ListTextReader& FReader;
};

template <class Form>
const char* ListTextReader::CutLines(const char* p, const char* end, Form& form)
{
    constexpr size_t step = Form::UnitBytes;
    if (FAfterCr && p < end) {
        FAfterCr = false;
        if (form.At(p) == '\n')
            p += step;
    }
    while (p < end) {
        if (!FLineOpen) {
            const char16_t first = form.At(p);
            if (first == 0 || FLines.size() == FMaxLines) {
                FMoreLines = first != 0;
                FEnded = true;
                break;
            }
            FLines.emplace_back();
            FLineOpen = true;
            form.LineOpened();
        }
        p = form.Take(p, end);
        if (p == end)
            break;
        form.LineEnds();
        const char16_t unit = form.At(p);
        if (unit == 0) {
            FEnded = true;
            break;
        }
        FLineOpen = false;
        p += step;
        if (unit == '\r') {
            if (p == end)
                FAfterCr = true;
            else if (form.At(p) == '\n')
                p += step;
        }
    }
    return p;
}

bool ListTextReader::Add(std::string_view piece)
{
    if (FEnded)
        return false;
    if (!FFormDecided) {
        // The first byte of a text may come alone.
        if (FFirstByte.size() + piece.size() < 2) {
            FFirstByte += piece;
            return true;
        }
        FFormDecided = true;
        const std::string start = FFirstByte + std::string(piece.substr(0, 2 - FFirstByte.size()));
        if (StartsWithUtf16Mark(start)) {
            // The mark is read as the start of the first line.
            FUtf16 = true;
            FBigEndian = start == Utf16BigEndianMark;
            return AddText(piece.substr(2 - FFirstByte.size()));
        }
        if (!FFirstByte.empty() && !AddText(FFirstByte))
            return false;
    }
    return AddText(piece);
}

bool ListTextReader::AddText(std::string_view piece)
{
    if (FUtf16)
        return AddUtf16(piece);
    const char* const begin = piece.data();
    Bytes form(*this, begin);
    const char* const stop = CutLines(begin, begin + piece.size(), form);
    form.Examine(stop, true);
    return !FEnded;
}

bool ListTextReader::AddUtf16(std::string_view piece)
{
    Utf16Units form(*this);
    const char* p = piece.data();
    const char* const end = p + piece.size();
    if (FOddByte && p < end) {
        const char unit[2] = {*FOddByte, *p++};
        FOddByte.reset();
        CutLines(unit, unit + 2, form);
        if (FEnded)
            return false;
    }
    const char* const whole = p + (end - p) / 2 * 2;
    CutLines(p, whole, form);
    if (!FEnded && whole < end)
        FOddByte = *whole;
    return !FEnded;
}

ListLines ListTextReader::Finish()
{
    if (!FFormDecided && !FFirstByte.empty())
        AddText(FFirstByte);
    // A lone high surrogate, or an odd byte, at the end of a UTF-16 text:
    // one U+FFFD.
    if (FUtf16 && !FEnded) {
        Utf16Units form(*this);
        if (FHighSurrogate != 0) {
            form.LineEnds();
        } else if (FOddByte) {
            const char replacement[2] = {static_cast<char>(FBigEndian ? 0xFF : 0xFD), static_cast<char>(FBigEndian ? 0xFD : 0xFF)};
            CutLines(replacement, replacement + 2, form);
        }
        FOddByte.reset();
    }
    const bool marked = !FUtf16 && !FLines.empty() && FLines.front().starts_with(Utf8Mark);
    if (marked) {
        FLines.front().erase(0, Utf8Mark.size());
        // A text that is the mark alone is empty.
        if (FLines.size() == 1 && FLineOpen && FLines.front().empty())
            FLines.clear();
    }
    const bool utf8 = marked || (!FUtf16 && FEvidence.IsUtf8());
    ListLines result;
    result.MoreLines = FMoreLines;
    result.Items.reserve(FLines.size());
    for (std::string& line : FLines) {
        if (utf8)
            ConvertUtf8ToCp932(line);
        // An ASCII text has no two-byte character to cut.
        line.resize(FNonAscii ? ItemLength(line) : std::min(line.size(), size_t{MaxLineBytes}));
        result.Items.emplace_back(std::move(line));
    }
    FLines.clear();
    return result;
}

ListLines SplitListText(std::string_view text, size_t maxLines)
{
    ListTextReader reader(maxLines);
    reader.Add(text);
    return reader.Finish();
}

bool StartsWithUtf16Mark(std::string_view start)
{
    return start.starts_with(Utf16LittleEndianMark) || start.starts_with(Utf16BigEndianMark);
}

uint64_t MostUsefulBytes(size_t maxLines, bool utf16)
{
    return (utf16 ? 2 : 1) * (Utf8Mark.size() + maxLines * (uint64_t{MaxLineBytes} + 2) + 1);
}

}  // namespace vcl
