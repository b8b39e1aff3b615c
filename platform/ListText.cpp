#include "platform/ListText.h"

#include "platform/Cp932Table.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// AVX2 is used where the processor has it, in functions compiled for it
// alone.
#if defined(__x86_64__) && defined(__GNUC__)
#define LIST_TEXT_AVX2 1
#include <immintrin.h>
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

#if defined(LIST_TEXT_AVX2)
// What a scan of a line found.
struct LineScan {
    const char* Stop;     // the line's end, or where the blocks ended
    const char* Checked;  // how far the evidence is taken: a character edge
    bool Ended;           // Stop is a CR, LF or NUL
    bool Refuted;
    bool Wide;
    bool NonAscii;
};

#define AVX2_FUNCTION [[gnu::target("avx2"), gnu::always_inline]] inline

AVX2_FUNCTION __m256i Bytes32(const char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
AVX2_FUNCTION unsigned Marks32(__m256i bytes) { return static_cast<unsigned>(_mm256_movemask_epi8(bytes)); }

AVX2_FUNCTION __m256i Every32(unsigned char b) { return _mm256_set1_epi8(static_cast<char>(b)); }

// A table of sixteen bytes for _mm256_shuffle_epi8, in both lanes.
AVX2_FUNCTION __m256i Table32(const unsigned char (&table)[16])
{
    const __m128i lane = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table));
    return _mm256_broadcastsi128_si256(lane);
}

// The look-up tables. A byte after a lead byte is out of its lead's range
// where all three tables share a bit: one bit for each lead (or set of
// leads, by their two halves) and the high halves of the bytes that must
// not follow it:
//   01 C0 C1 then 8 to B (overlong)       10 EE then 8 to B (private use)
//   02 C2 then 8 or 9 (C1 controls)        20 F0 then 8 (overlong)
//   04 E0 EF then 8 or 9 (overlong; EF:    40 F3 then B (plane 15)
//      private use)                        80 F4 to FF then 8 to B (plane 16,
//   08 ED then A or B (surrogates)            past U+10FFFF, no lead at all)
// EF A0 to EF A3 (the rest of the private-use area) is checked apart.
constexpr unsigned char LeadHighHalf[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03, 0, 0x1C, 0xE0};
constexpr unsigned char LeadLowHalf[16] = {0x25, 0x01, 0x02, 0x40, 0x80, 0x80, 0x80, 0x80,
                                           0x80, 0x80, 0x80, 0x80, 0x80, 0x88, 0x90, 0x84};
constexpr unsigned char NextHighHalf[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xB7, 0x97, 0x99, 0xD9, 0, 0, 0, 0};

// What the loop of a scan compares with. Their values are hidden from the
// compiler once made: it would otherwise make each again from an immediate
// in every pass (three instructions), where it can read one kept on the
// stack as an operand.
struct ScanConstants32 {
    __m256i Half, LeadHigh, LeadLow, NextHigh, Bf, Df, Ef, A3, Cr, Lf;
};
[[gnu::target("avx2")]] ScanConstants32 MakeScanConstants32()
{
    ScanConstants32 constants{Every32(0x0F), Table32(LeadHighHalf), Table32(LeadLowHalf), Table32(NextHighHalf),
                              Every32(0xBF), Every32(0xDF),        Every32(0xEF),       Every32(0xA3),
                              Every32('\r'), Every32('\n')};
    for (__m256i* constant : {&constants.Half, &constants.LeadHigh, &constants.LeadLow, &constants.NextHigh, &constants.Bf,
                              &constants.Df, &constants.Ef, &constants.A3, &constants.Cr, &constants.Lf})
        __asm__("" : "+m"(*constant));
    return constants;
}

// The bytes of a block that break the rule, given the three bytes before
// each (before1 the nearest): not zero where one does.
AVX2_FUNCTION __m256i Utf8Faults32(const ScanConstants32& c, __m256i bytes, __m256i before1, __m256i before2, __m256i before3)
{
    const __m256i leadHigh = _mm256_shuffle_epi8(c.LeadHigh, _mm256_and_si256(_mm256_srli_epi16(before1, 4), c.Half));
    const __m256i leadLow = _mm256_shuffle_epi8(c.LeadLow, _mm256_and_si256(before1, c.Half));
    const __m256i nextHigh = _mm256_shuffle_epi8(c.NextHigh, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), c.Half));
    const __m256i outOfRange = _mm256_and_si256(_mm256_and_si256(leadHigh, leadLow), nextHigh);
    // A byte continues a sequence exactly where a lead byte announces one:
    // C0 and up one byte on, E0 and up two, F0 and up three. As signed
    // bytes, all but 80 to BF are above BF.
    const __m256i notContinuation = _mm256_cmpgt_epi8(bytes, c.Bf);
    const __m256i announced = _mm256_or_si256(_mm256_or_si256(_mm256_subs_epu8(before1, c.Bf), _mm256_subs_epu8(before2, c.Df)),
                                              _mm256_subs_epu8(before3, c.Ef));
    const __m256i misplaced = _mm256_xor_si256(notContinuation, _mm256_cmpeq_epi8(announced, _mm256_setzero_si256()));
    // EF 80 to EF A3: as signed bytes, all but 80 to A3 are above A3.
    const __m256i privateUse = _mm256_andnot_si256(_mm256_cmpgt_epi8(bytes, c.A3), _mm256_cmpeq_epi8(before1, c.Ef));
    return _mm256_or_si256(_mm256_or_si256(outOfRange, misplaced), privateUse);
}

// Looks for the first CR, LF or NUL from p, a character edge where nothing
// before is refuted or cut, thirty-two bytes at a time while thirty-two are
// left, and checks the UTF-8 evidence of the bytes up to it (the line end
// included: a sequence it cuts is refuted). Each block is checked with the
// three bytes before it, read from the text where they are readable (from
// `readable` on); at p they can only end a character, so where they are not
// readable, zeros stand for them. A block of ASCII after one of ASCII is not
// checked.
[[gnu::target("avx2")]] LineScan ScanLineAvx2(const char* p, const char* end, const char* readable)
{
    alignas(32) char head[3 + 32] = {};
    const char* q = p;
    const char* at = p;  // the block's bytes, after the three before them
    if (p - readable < 3 && end - p >= 32) {
        std::memcpy(head + 3, p, 32);
        at = head + 3;
    }
    const ScanConstants32 c = MakeScanConstants32();
    __m256i faults = _mm256_setzero_si256(), highest = _mm256_setzero_si256();
    unsigned lastHigh = 0;
    for (; end - q >= 32; q += 32, at = q) {
        const __m256i bytes = Bytes32(at);
        unsigned ends = Marks32(_mm256_cmpeq_epi8(_mm256_min_epu8(bytes, c.Cr), bytes));
        if (ends != 0)
            ends = Marks32(_mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, c.Cr), _mm256_cmpeq_epi8(bytes, c.Lf)),
                                           _mm256_cmpeq_epi8(bytes, _mm256_setzero_si256())));
        const unsigned high = Marks32(bytes);
        if (ends != 0) {
            // Only the bytes up to the line's end count.
            const unsigned taken = (ends & -ends) * 2 - 1;
            bool refuted = false, wide = false;
            if (((high & taken) | lastHigh) != 0) {
                const __m256i blockFaults = Utf8Faults32(c, bytes, Bytes32(at - 1), Bytes32(at - 2), Bytes32(at - 3));
                refuted = (~Marks32(_mm256_cmpeq_epi8(blockFaults, _mm256_setzero_si256())) & taken) != 0;
                wide = (Marks32(_mm256_cmpeq_epi8(_mm256_max_epu8(bytes, Every32(0xE0)), bytes)) & taken) != 0;
            }
            const char* const stop = q + std::countr_zero(ends);
            return {stop, stop, true, refuted || !_mm256_testz_si256(faults, faults),
                    wide || Marks32(_mm256_cmpeq_epi8(_mm256_max_epu8(highest, Every32(0xE0)), highest)) != 0,
                    (high & taken) != 0 || Marks32(highest) != 0};
        }
        if ((high | lastHigh) != 0) {
            faults = _mm256_or_si256(faults, Utf8Faults32(c, bytes, Bytes32(at - 1), Bytes32(at - 2), Bytes32(at - 3)));
            highest = _mm256_max_epu8(highest, bytes);
        }
        lastHigh = high;
    }
    // A lead byte among the last block's last three whose sequence runs
    // past it is taken again with its rest.
    const auto last = [&](int back) { return static_cast<unsigned char>(q[-back]); };
    const char* const checked = q == p ? q : q - (last(1) >= 0xC0 ? 1 : last(2) >= 0xE0 ? 2 : last(3) >= 0xF0 ? 3 : 0);
    return {q, checked, false, !_mm256_testz_si256(faults, faults),
            Marks32(_mm256_cmpeq_epi8(_mm256_max_epu8(highest, Every32(0xE0)), highest)) != 0, Marks32(highest) != 0};
}
#undef AVX2_FUNCTION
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
#if defined(LIST_TEXT_AVX2)
        if (FScan == Utf8Scan::Avx2 && end - p >= 32) {
            // Line ends are ASCII: the scan goes on after them.
            const LineScan scan = ScanLineAvx2(p, end, piece.data());
            refuted = scan.Refuted;
            wide = wide || scan.Wide;
            p = scan.Ended ? scan.Stop + 1 : scan.Checked;
            continue;
        }
#endif
#if defined(__SSE2__)
        if (FScan != Utf8Scan::Characters && end - p >= 16) {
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

const char* Utf8Evidence::AddLine(const char* p, const char* end, [[maybe_unused]] const char* readable, bool& nonAscii)
{
    const char* checkFrom = p;
#if defined(LIST_TEXT_AVX2)
    if (FScan == Utf8Scan::Avx2 && FCutLength == 0 && !FRefuted) {
        const LineScan scan = ScanLineAvx2(p, end, readable);
        FRefuted = scan.Refuted;
        FWide = FWide || scan.Wide;
        nonAscii = nonAscii || scan.NonAscii;
        if (scan.Ended)
            return scan.Stop;
        checkFrom = scan.Checked;
        p = scan.Stop;
    }
#endif
    uint64_t seen = 0;
    const char* const stop = FindLineEnd(p, end, seen);
    nonAscii = nonAscii || seen != 0;
    // ASCII after a character edge shows nothing.
    if (seen != 0 || checkFrom != p || FCutLength != 0)
        Add(std::string_view(checkFrom, static_cast<size_t>(stop - checkFrom)));
    return stop;
}

Utf8Scan WidestUtf8Scan()
{
#if defined(LIST_TEXT_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return Utf8Scan::Avx2;
#endif
#if defined(__SSE2__)
    return Utf8Scan::Sse2;
#else
    return Utf8Scan::Characters;
#endif
}

// A CP932 or UTF-8 text's lines: its bytes as they stand, each line cut
// to what its item can use in either encoding, and the UTF-8 evidence
// taken line by line while each line's bytes are still in the cache: once
// a byte past ASCII has come, in the pass that finds the line's end, until
// the evidence is refuted.
class ListTextReader::Bytes {
public:
    static constexpr size_t UnitBytes = 1;
    Bytes(ListTextReader& reader, const char* begin) : FReader(reader), FBegin(begin), FChecked(begin) {}
    static char16_t At(const char* p) { return static_cast<unsigned char>(*p); }
    // Takes the open line up to its end, or the end of the piece; returns
    // where it stopped.
    const char* Take(const char* p, const char* end)
    {
        Utf8Evidence& evidence = FReader.FEvidence;
        bool nonAscii = false;
        const char* stop;
        if (FReader.FNonAscii && evidence.Heeds(false)) {
            // Between FChecked and the line, only line breaks.
            Examine(p, true);
            stop = evidence.AddLine(p, end, FBegin, nonAscii);
            FChecked = stop;
        } else {
            // ASCII alone so far, or refuted: the plain search is the
            // fastest, and a line past ASCII is taken after it.
            uint64_t seen = 0;
            stop = FindLineEnd(p, end, seen);
            nonAscii = seen != 0;
            Examine(stop, !nonAscii);
        }
        FReader.Keep(p, static_cast<size_t>(stop - p), MaxLineTextBytes);
        FReader.FNonAscii = FReader.FNonAscii || nonAscii;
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
    const char* FBegin;    // the piece's first byte
    const char* FChecked;  // where the evidence has got to
};

namespace {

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
        const char16_t u = Utf16UnitAt(p, bigEndian);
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
        const char16_t unit = Utf16UnitAt(units + 2 * i, bigEndian);
        size_t take = 1, bytes = unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        if (IsHighSurrogate(unit)) {
            if (i + 1 == count)
                return {i + (bytes <= room ? 1 : 0), bytes > room && room > 0, room > 0};
            if (IsLowSurrogate(Utf16UnitAt(units + 2 * (i + 1), bigEndian))) {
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
    char16_t At(const char* p) const { return Utf16UnitAt(p, FReader.FBigEndian); }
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
