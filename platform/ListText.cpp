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
    // Takes the open line up to its end, or the end of the piece; returns
    // where it stopped.
    const char* Take(const char* p, const char* end)
    {
        uint64_t seen = 0;
        const char* const stop = FindLineEnd(p, end, seen);
        FReader.Keep(p, static_cast<size_t>(stop - p), MaxLineTextBytes);
        // Between FChecked and the line, only line breaks.
        Examine(stop, seen == 0);
        FReader.FNonAscii = FReader.FNonAscii || seen != 0;
        return stop;
    }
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

// The units a UTF-16 line keeps: one more than the most bytes its UTF-8
// can use, as every unit but a high surrogate takes one at the least.
constexpr size_t MaxLineUnits = MaxLineTextBytes + 1;

// How the UTF-8 room of a UTF-16 line ends: the units whose characters fit
// whole, whether a '?' follows them (a byte of the next one would have
// fitted), and whether the line's last unit is a high surrogate still
// waiting for its low one (the room not run out before it).
struct RoomCut {
    size_t Units;
    bool Question;
    bool WaitingHigh;
};

RoomCut CutToRoom(const char* units, size_t count, bool bigEndian, size_t room)
{
    for (size_t i = 0; i < count;) {
        const char16_t unit = UnitAt(units + 2 * i, bigEndian);
        size_t take = 1, bytes = unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        if (IsHighSurrogate(unit)) {
            if (i + 1 == count)
                return {i + (bytes <= room ? 1 : 0), bytes > room && room > 0, room > 0};
            if (IsLowSurrogate(UnitAt(units + 2 * (i + 1), bigEndian))) {
                take = 2;
                bytes = 4;
            }
        }
        if (bytes > room)
            return {i, room > 0, false};
        room -= bytes;
        i += take;
    }
    return {count, false, false};
}

}  // namespace

// A UTF-16 text's lines, kept as units.
class ListTextReader::Utf16Units {
public:
    static constexpr size_t UnitBytes = 2;
    explicit Utf16Units(ListTextReader& reader) : FReader(reader) {}
    char16_t At(const char* p) const { return UnitAt(p, FReader.FBigEndian); }
    const char* Take(const char* p, const char* end)
    {
        const char* const stop = FindUnitLineEnd(p, end, FReader.FBigEndian);
        FReader.Keep(p, static_cast<size_t>(stop - p), 2 * MaxLineUnits);
        return stop;
    }

private:
    ListTextReader& FReader;
};

void ListTextReader::Keep(const char* p, size_t length, size_t most)
{
    ListItems::Span& line = FItems.FSpans.back();
    FItems.FBytes.Extend(line, p, std::min(length, most - line.Length));
}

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
            if (first == 0 || FItems.FSpans.size() == FMaxLines) {
                FMoreLines = first != 0;
                FEnded = true;
                break;
            }
            FItems.FSpans.push_back(FItems.FBytes.Start());
            FLineOpen = true;
        }
        p = form.Take(p, end);
        if (p == end)
            break;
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

void ListTextReader::CutUtf16ToRoom()
{
    for (size_t i = 0; i < FItems.FSpans.size(); ++i) {
        ListItems::Span& line = FItems.FSpans[i];
        // The first line's UTF-8 held the mark too.
        const size_t room = MaxLineTextBytes - (i == 0 ? Utf8Mark.size() : 0);
        // No unit takes more than three bytes.
        if (line.Length / 2 * 3 <= room)
            continue;
        char* const units = FItems.FBytes.At(line.Chunk, line.Offset);
        const RoomCut cut = CutToRoom(units, line.Length / 2, FBigEndian, room);
        if (cut.Question) {
            units[2 * cut.Units] = FBigEndian ? '\0' : '?';
            units[2 * cut.Units + 1] = FBigEndian ? '?' : '\0';
        }
        line.Length = 2 * (cut.Units + (cut.Question ? 1 : 0));
    }
}

ListLines ListTextReader::Finish()
{
    if (!FFormDecided && !FFirstByte.empty())
        AddText(FFirstByte);
    // An odd byte at the end of a UTF-16 text is one U+FFFD, unless a high
    // surrogate left alone at the end already is.
    if (FUtf16 && !FEnded && FOddByte) {
        const auto& spans = FItems.FSpans;
        const bool waiting = FLineOpen && !spans.empty() && spans.back().Length >= 2 &&
                             CutToRoom(FItems.BytesOf(spans.size() - 1).data(), spans.back().Length / 2, FBigEndian,
                                       MaxLineTextBytes - (spans.size() == 1 ? Utf8Mark.size() : 0))
                                 .WaitingHigh;
        if (!waiting) {
            Utf16Units form(*this);
            const char replacement[2] = {static_cast<char>(FBigEndian ? 0xFF : 0xFD), static_cast<char>(FBigEndian ? 0xFD : 0xFF)};
            CutLines(replacement, replacement + 2, form);
        }
        FOddByte.reset();
    }
    ListLines result;
    result.MoreLines = FMoreLines;
    if (FUtf16) {
        CutUtf16ToRoom();
        FItems.FForm = FBigEndian ? ListItems::TextForm::Utf16BigEndian : ListItems::TextForm::Utf16LittleEndian;
        result.Items = std::move(FItems);
        return result;
    }
    auto& spans = FItems.FSpans;
    const bool marked = !spans.empty() && FItems.BytesOf(0).starts_with(Utf8Mark);
    if (marked) {
        spans.front().Offset += Utf8Mark.size();
        spans.front().Length -= Utf8Mark.size();
        // A text that is the mark alone is empty.
        if (spans.size() == 1 && FLineOpen && spans.front().Length == 0)
            spans.clear();
    }
    if (marked || FEvidence.IsUtf8()) {
        FItems.FForm = ListItems::TextForm::Utf8;
    } else if (FNonAscii) {
        for (size_t i = 0; i < spans.size(); ++i)
            spans[i].Length = ItemLength(FItems.BytesOf(i));
    } else {
        // An ASCII text has no two-byte character to cut.
        for (ListItems::Span& line : spans)
            line.Length = std::min(line.Length, size_t{MaxLineBytes});
    }
    result.Items = std::move(FItems);
    return result;
}

ListItems::Block::Block(const Block& other)
{
    for (const Chunk& chunk : other.FChunks) {
        FChunks.push_back({std::make_unique_for_overwrite<char[]>(chunk.Size), chunk.Size, chunk.Size});
        std::memcpy(FChunks.back().Bytes.get(), chunk.Bytes.get(), chunk.Size);
    }
}

ListItems::Span ListItems::Block::Start()
{
    if (FChunks.empty())
        FChunks.push_back({std::make_unique_for_overwrite<char[]>(ChunkBytes), 0, ChunkBytes});
    return {FChunks.size() - 1, FChunks.back().Size, 0};
}

void ListItems::Block::Extend(Span& span, const char* bytes, size_t length)
{
    Chunk* chunk = &FChunks[span.Chunk];
    if (length > chunk->Capacity - chunk->Size) {
        // The span moves to a chunk of its own, with room for the rest.
        const size_t capacity = std::max(ChunkBytes, span.Length + length);
        Chunk moved{std::make_unique_for_overwrite<char[]>(capacity), span.Length, capacity};
        std::memcpy(moved.Bytes.get(), chunk->Bytes.get() + span.Offset, span.Length);
        chunk->Size -= span.Length;
        FChunks.push_back(std::move(moved));
        chunk = &FChunks.back();
        span.Chunk = FChunks.size() - 1;
        span.Offset = 0;
    }
    std::memcpy(chunk->Bytes.get() + chunk->Size, bytes, length);
    chunk->Size += length;
    span.Length += length;
}

ListItems::ListItems(const std::vector<AnsiString>& items)
{
    FSpans.reserve(items.size());
    for (const AnsiString& item : items)
        Add(item);
}

void ListItems::Cp932Of(size_t index, std::string& text) const
{
    const std::string_view bytes = BytesOf(index);
    switch (FForm) {
    case TextForm::Cp932:
        text.assign(bytes);
        break;
    case TextForm::Utf8:
        text.assign(bytes);
        ConvertUtf8ToCp932(text, MaxLineBytes);
        break;
    default:
        text = Utf16ToCp932(bytes, FForm == TextForm::Utf16BigEndian, MaxLineBytes);
    }
}

AnsiString ListItems::Item(size_t index) const
{
    std::string text;
    Cp932Of(index, text);
    return AnsiString(std::move(text));
}

int ListItems::IndexOf(const AnsiString& text) const
{
    std::string converted;
    for (size_t i = 0; i < Count(); ++i) {
        if (FForm == TextForm::Cp932) {
            if (BytesOf(i) == text.Bytes())
                return static_cast<int>(i);
            continue;
        }
        // CP932 never takes more bytes than the UTF-8 it comes from.
        if (FForm == TextForm::Utf8 && BytesOf(i).size() < text.Bytes().size())
            continue;
        Cp932Of(i, converted);
        if (converted == text.Bytes())
            return static_cast<int>(i);
    }
    return -1;
}

size_t ListItems::ShownRoom(size_t index) const
{
    // A CP932 byte makes a unit at the most, and so does a UTF-16 unit;
    // converted, an item is cut to MaxLineBytes.
    const size_t bytes = FSpans[index].Length;
    return FForm == TextForm::Cp932 ? bytes : std::min(FForm == TextForm::Utf8 ? bytes : bytes / 2, size_t{MaxLineBytes});
}

size_t ListItems::ShownText(size_t index, char16_t* out) const
{
    const std::string_view bytes = BytesOf(index);
    switch (FForm) {
    case TextForm::Cp932:
        return Cp932ToUtf16(bytes, out);
    case TextForm::Utf8:
        return ShowUtf8AsCp932(bytes, MaxLineBytes, out);
    default:
        return ShowUtf16AsCp932(bytes, FForm == TextForm::Utf16BigEndian, MaxLineBytes, out);
    }
}

void ListItems::Add(const AnsiString& item)
{
    if (FForm != TextForm::Cp932) {
        ListItems converted;
        for (size_t i = 0; i < Count(); ++i)
            converted.Add(Item(i));
        *this = std::move(converted);
    }
    FSpans.push_back(FBytes.Start());
    FBytes.Extend(FSpans.back(), item.c_str(), item.Bytes().size());
}

void ListItems::Truncate(size_t count)
{
    if (count < FSpans.size())
        FSpans.resize(count);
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
    return (utf16 ? 2 : 1) * (Utf8Mark.size() + maxLines * (uint64_t{MaxLineUnits} + 2) + 1);
}

}  // namespace vcl
