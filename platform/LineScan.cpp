#include "platform/LineScan.h"

#include "platform/AnsiString.h"
#include "platform/Utf8.h"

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

}  // namespace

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

namespace {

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

}  // namespace vcl
