#include "platform/ListText.h"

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
// Sixteen bytes at p: a bit for each (bit i for byte i) that is CR, LF or
// NUL; their high bits or-ed into `seen`.
unsigned LineEndMarks(const char* p, uint64_t& seen)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    seen |= static_cast<unsigned>(_mm_movemask_epi8(bytes));
    const __m128i ends = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                                                   _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
                                      _mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
    return static_cast<unsigned>(_mm_movemask_epi8(ends));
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
// where it can; the scan goes on after a byte marked falsely. The high bits
// of the bytes before the one found (and maybe a few after it) are or-ed
// into `seen`: it stays 0 on ASCII.
const char* FindLineEnd(const char* p, const char* end, uint64_t& seen)
{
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

std::string_view Utf16ToUtf8::Add(std::string_view piece)
{
    // A unit makes at most three bytes (a pair of surrogates four), and a
    // high surrogate left from the last piece three more as U+FFFD.
    const size_t most = (piece.size() + 1) / 2 * 3 + 3;
    if (FOutSize < most) {
        FOut = std::make_unique_for_overwrite<char[]>(most);
        FOutSize = most;
    }
    char* const begin = FOut.get();
    char* out = begin;
    const char* p = piece.data();
    const char* const end = p + piece.size();
    const bool bigEndian = FBigEndian;
    // In a local while the bytes are gone over, as a store through a char
    // pointer could change a member.
    char16_t highSurrogate = FHighSurrogate;
    const auto unitAt = [&](const char* bytes) {
        const auto first = static_cast<unsigned char>(bytes[0]), second = static_cast<unsigned char>(bytes[1]);
        return static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
    };
    const auto put = [&](char16_t unit) {
        const bool high = unit >= 0xD800 && unit <= 0xDBFF, low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (highSurrogate != 0 && low) {
            out = EncodeUtf8(0x10000 + (char32_t{highSurrogate} - 0xD800) * 0x400 + (unit - 0xDC00), out);
            highSurrogate = 0;
            return;
        }
        if (highSurrogate != 0)
            out = EncodeUtf8(ReplacementCharacter, out);
        highSurrogate = high ? unit : 0;
        if (!high)
            out = EncodeUtf8(low ? ReplacementCharacter : unit, out);
    };
    if (FHasOddByte && p < end) {
        const char pair[2] = {FOddByte, *p++};
        FHasOddByte = false;
        put(unitAt(pair));
    }
    // Four ASCII units at a time: each unit's high byte 0, its low byte
    // below 0x80.
    const unsigned char high = 0xFF, low = 0x80;
    const unsigned char maskBytes[8] = {bigEndian ? high : low, bigEndian ? low : high, bigEndian ? high : low,
                                        bigEndian ? low : high, bigEndian ? high : low, bigEndian ? low : high,
                                        bigEndian ? high : low, bigEndian ? low : high};
    uint64_t asciiMask;
    std::memcpy(&asciiMask, maskBytes, 8);
    const size_t lowByte = bigEndian ? 1 : 0;
    while (end - p >= 2) {
        if (end - p >= 8 && highSurrogate == 0) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            if ((word & asciiMask) == 0) {
                for (size_t k = 0; k < 4; ++k)
                    out[k] = p[2 * k + lowByte];
                out += 4;
                p += 8;
                continue;
            }
        }
        put(unitAt(p));
        p += 2;
    }
    if (p < end) {
        FOddByte = *p;
        FHasOddByte = true;
    }
    FHighSurrogate = highSurrogate;
    return std::string_view(begin, static_cast<size_t>(out - begin));
}

std::string_view Utf16ToUtf8::Finish()
{
    if (FOutSize < 3) {
        FOut = std::make_unique_for_overwrite<char[]>(3);
        FOutSize = 3;
    }
    char* const begin = FOut.get();
    char* out = begin;
    if (FHighSurrogate != 0 || FHasOddByte)
        out = EncodeUtf8(ReplacementCharacter, out);
    FHighSurrogate = 0;
    FHasOddByte = false;
    return std::string_view(begin, static_cast<size_t>(out - begin));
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
        if (StartsWithUtf16Mark(start))
            FUtf16.emplace(start == Utf16BigEndianMark);
        if (!FFirstByte.empty() && !AddText(FFirstByte))
            return false;
    }
    return AddText(piece);
}

bool ListTextReader::AddText(std::string_view piece)
{
    return FUtf16 ? AddBytes(FUtf16->Add(piece)) : AddBytes(piece);
}

bool ListTextReader::AddBytes(std::string_view piece)
{
    const char* const begin = piece.data();
    const char* const end = begin + piece.size();
    const char* p = begin;
    // The evidence is taken line by line, while each line's bytes are
    // still in the cache; `checked` is where it has got to. A UTF-16 text
    // needs none: its mark makes it UTF-8.
    const char* checked = begin;
    const auto examine = [&](bool asciiOnly) {
        if (!FUtf16 && FEvidence.Heeds(asciiOnly))
            FEvidence.Add(std::string_view(checked, static_cast<size_t>(p - checked)));
        checked = p;
    };
    if (FAfterCr && p < end) {
        FAfterCr = false;
        if (*p == '\n')
            ++p;
    }
    while (p < end) {
        if (!FLineOpen) {
            if (*p == '\0' || FLines.size() == FMaxLines) {
                FMoreLines = *p != '\0';
                FEnded = true;
                break;
            }
            FLines.emplace_back();
            FLineOpen = true;
        }
        uint64_t seen = 0;
        const char* stop = FindLineEnd(p, end, seen);
        std::string& line = FLines.back();
        line.append(p, std::min(static_cast<size_t>(stop - p), MaxLineTextBytes - line.size()));
        p = stop;
        // Between `checked` and the line, only line breaks.
        examine(seen == 0);
        FNonAscii = FNonAscii || seen != 0;
        if (p == end)
            break;
        if (*p == '\0') {
            FEnded = true;
            break;
        }
        FLineOpen = false;
        if (*p++ == '\r') {
            if (p == end)
                FAfterCr = true;
            else if (*p == '\n')
                ++p;
        }
    }
    examine(true);
    return !FEnded;
}

ListLines ListTextReader::Finish()
{
    if (!FFormDecided && !FFirstByte.empty())
        AddBytes(FFirstByte);
    if (FUtf16 && !FEnded)
        AddBytes(FUtf16->Finish());
    const bool marked = !FLines.empty() && FLines.front().starts_with(Utf8Mark);
    if (marked) {
        FLines.front().erase(0, Utf8Mark.size());
        // A text that is the mark alone is empty.
        if (FLines.size() == 1 && FLineOpen && FLines.front().empty())
            FLines.clear();
    }
    const bool utf8 = marked || FEvidence.IsUtf8();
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
