#include "platform/ListText.h"

#include "platform/Cp932Table.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vcl {
namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view Utf16BigEndianMark = "\xFE\xFF";
// The bytes of a line that can reach its item: UTF-8 takes at most four
// bytes for a character that becomes at least one CP932 byte, and the first
// line may carry the mark besides.
constexpr size_t MaxLineTextBytes = 4 * MaxLineBytes + Utf8Mark.size();

// How much of a line its item keeps: at most MaxLineBytes bytes, never
// ending inside a two-byte character; a lead byte that ends the line has
// lost its second byte and goes too.
size_t ItemLength(std::string_view line) { return Cp932EdgeBefore(line, std::min(line.size(), size_t{MaxLineBytes})); }

}  // namespace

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
