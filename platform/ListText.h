// List texts: the bytes of a list file cut into lines, one item each.
//
// The rules, byte for byte:
// - a NUL ends the text; nothing after it is looked at, not even to decide
//   the encoding;
// - a line ends at CR, at LF, or at the pair CR LF (one break); LF CR is two
//   breaks with an empty line between;
// - a last line without a break is a line; a break at the very end adds no
//   empty line; an empty text has no lines;
// - nothing is trimmed.
// The encoding is decided on the whole text. A text that starts with the
// UTF-8 byte-order mark is UTF-8, and the mark is dropped. Any other text is
// CP932 exactly as it stands, unless it is well-formed UTF-8 with at least
// one character of three or four bytes (every kana and kanji is one) and no
// character of two or more bytes is a control (U+0080 to U+009F) or a
// private-use character; such a text is UTF-8. So half-width katakana in
// CP932, which often pass as two-byte UTF-8 by accident, stay what they are.
// UTF-8 is converted to CP932 ('?' for a character CP932 lacks). A text
// that starts with a UTF-16 byte-order mark (FF FE little-endian, FE FF
// big-endian, as Windows Notepad saves "Unicode") is UTF-16: it is read as
// its UTF-8 would be, so its mark is dropped, a U+0000 ends it, and a lone
// surrogate becomes U+FFFD (then '?'); it is converted to CP932 directly,
// each line within the bytes its UTF-8 could have used.
// A line then becomes an item of at most MaxLineBytes bytes, cut on a
// character edge; a lead byte whose second byte is cut off, or that ends the
// line, goes too.
//
// A reader takes the text in pieces, as a file is read, and keeps only what
// the items can use: a line's first MaxLineBytes characters (four bytes
// each at the most, in UTF-8). It takes at most the lines asked for and
// stops at the start of one more, noting that it is there; the encoding is
// decided on the lines taken.
//
// The items are held once, in one block, in the text's own encoding: the
// bytes a line keeps are copied there as they are read, and an item is
// made (converted to CP932, cut) only when it is asked for, as an
// AnsiString or as the UTF-16 a toolkit shows. A UTF-8 or UTF-16 line keeps
// what its item can use in either form; a UTF-16 line that would run out
// of its UTF-8's room has its units cut where that room ends (with a '?'
// where a character only partly fitted), once, when the text is finished.
#pragma once

#include "platform/AnsiString.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

constexpr int MaxLineBytes = 4095;

// A list's items, held in one block, each kept as the bytes of its line in
// the list's own form (CP932, UTF-8, or UTF-16 in either byte order).
class ListItems {
public:
    enum class TextForm : uint8_t { Cp932, Utf8, Utf16LittleEndian, Utf16BigEndian };
    ListItems() = default;
    // CP932 items as they are.
    explicit ListItems(const std::vector<AnsiString>& items);

    size_t Count() const { return FSpans.size(); }
    // The item at an index (less than Count()), in CP932.
    AnsiString Item(size_t index) const;
    // The form the items are held in, and an item's bytes as held.
    TextForm Form() const { return FForm; }
    std::string_view HeldBytes(size_t index) const { return BytesOf(index); }
    // The item as the UTF-16 a toolkit shows: its CP932 decoded. `out` has
    // room for ShownRoom(index) units; returns the units written.
    size_t ShownText(size_t index, char16_t* out) const;
    size_t ShownRoom(size_t index) const;
    // One more item at the end (a list of another form becomes CP932 first).
    void Add(const AnsiString& item);
    // Drops the items from `count` on.
    void Truncate(size_t count);

private:
    friend class ListTextReader;
    // Where an item's bytes lie: in which chunk of the block, from where.
    struct Span {
        size_t Chunk;
        size_t Offset;
        size_t Length;
    };
    std::string_view BytesOf(size_t index) const
    {
        const Span& span = FSpans[index];
        return {FBytes.At(span.Chunk, span.Offset), span.Length};
    }
    // The item's CP932 into `text`.
    void Cp932Of(size_t index, std::string& text) const;

    // The items' bytes, in chunks of 64 KiB (or one item's size, if more),
    // each item whole in one chunk.
    class Block {
    public:
        static constexpr size_t ChunkBytes = 64 * 1024;
        Block() = default;
        Block(const Block& other);
        Block(Block&&) noexcept = default;
        Block& operator=(Block other) noexcept
        {
            std::swap(FChunks, other.FChunks);
            return *this;
        }
        const char* At(size_t chunk, size_t offset) const { return FChunks[chunk].Bytes.get() + offset; }
        char* At(size_t chunk, size_t offset) { return FChunks[chunk].Bytes.get() + offset; }
        // A span of no bytes at the end.
        Span Start();
        // Appends bytes to `span`, the last one started.
        void Extend(Span& span, const char* bytes, size_t length);

    private:
        struct Chunk {
            std::unique_ptr<char[]> Bytes;
            size_t Size;
            size_t Capacity;
        };
        std::vector<Chunk> FChunks;
    };

    TextForm FForm = TextForm::Cp932;
    Block FBytes;
    std::vector<Span> FSpans;
};

// A list of items made once and then only read, shared by whoever shows
// it: a list and the native control that shows it hold the same items.
using TextList = std::shared_ptr<const ListItems>;

// The lines of a text, cut: list items.
struct ListLines {
    ListItems Items;
    // The text holds a line past the last one taken.
    bool MoreLines = false;
};

// How the UTF-8 evidence goes over the bytes: a character at a time (runs
// of ASCII a word at a time); sixteen bytes at a time with SSE2 (always
// there on x86-64); or thirty-two at a time with AVX2, each byte checked by
// three table look-ups (on the lead byte before it, split in its two
// halves, and on its own high half), in the same pass that looks for the
// line's end. The order is from the narrowest up.
enum class Utf8Scan : uint8_t { Characters, Sse2, Avx2 };
// The widest scan this processor has (decided once, at the first call).
Utf8Scan WidestUtf8Scan();

// What a text seen piece by piece shows of being UTF-8, by the rule above.
// Every scan finds the same; the ends of pieces, and a sequence cut by
// one, go a character at a time.
class Utf8Evidence {
public:
    // `scan` is at most WidestUtf8Scan().
    explicit Utf8Evidence(Utf8Scan scan = WidestUtf8Scan()) : FScan(scan) {}
    void Add(std::string_view piece);
    // Finds the first CR, LF or NUL in [p, end), or end, taking the bytes
    // before it as Add would. Bytes from `readable` on may be read (p is
    // not before it); `nonAscii` is set when a byte past ASCII was passed
    // (or maybe one of the few after the line's end).
    const char* AddLine(const char* p, const char* end, const char* readable, bool& nonAscii);
    bool IsUtf8() const { return !FRefuted && FCutLength == 0 && FWide; }
    // Whether a piece can change what it shows: none can once it is
    // refuted, and one of ASCII alone only by ending a sequence cut at the
    // end of the last piece.
    bool Heeds(bool asciiOnly) const { return !FRefuted && (!asciiOnly || FCutLength != 0); }

private:
    Utf8Scan FScan;
    bool FRefuted = false;  // malformed, or a control or private-use character
    bool FWide = false;     // a character of three or four bytes
    // A sequence cut by the end of the last piece, waiting for its rest.
    char FCut[4] = {};
    size_t FCutLength = 0;
};

class ListTextReader {
public:
    // The evidence is taken with `scan` (tests compare them).
    explicit ListTextReader(size_t maxLines, Utf8Scan scan = WidestUtf8Scan()) : FMaxLines(maxLines), FEvidence(scan)
    {
    }
    // Takes the next piece of the text. False once no more is wanted: the
    // text has ended at a NUL, or a line past the last one taken has begun.
    bool Add(std::string_view piece);
    // The lines taken, as items.
    ListLines Finish();

private:
    // How the lines of each form of text are found and kept (ListText.cpp).
    class Bytes;
    class Utf16Units;
    // Cuts [p, end) into lines of `form`; returns where it stopped.
    template <class Form>
    const char* CutLines(const char* p, const char* end, Form& form);
    // A piece of the text, once its form is known.
    bool AddText(std::string_view piece);
    // A UTF-16 text's units, as whole units.
    bool AddUtf16(std::string_view piece);
    // Appends bytes of the open line, up to `most` in all.
    void Keep(const char* p, size_t length, size_t most);
    // Cuts each UTF-16 line where its UTF-8's room ends.
    void CutUtf16ToRoom();
    // Until the first two bytes are known, whether a UTF-16 mark starts
    // the text is open; a first piece of one byte waits here.
    bool FFormDecided = false;
    std::string FFirstByte;

    // UTF-16: its byte order, and a byte of a unit cut by the end of the
    // last piece.
    bool FUtf16 = false;
    bool FBigEndian = false;
    std::optional<char> FOddByte;

    size_t FMaxLines;
    // The lines' bytes as they stand in the text, each cut to what an item
    // can use in either encoding.
    ListItems FItems;
    bool FLineOpen = false;  // the last line has had no break yet
    bool FAfterCr = false;   // the last piece ended in CR: an LF next is its pair
    bool FEnded = false;
    bool FMoreLines = false;
    bool FNonAscii = false;  // a byte past ASCII in the lines
    Utf8Evidence FEvidence;
};

ListLines SplitListText(std::string_view text, size_t maxLines);

// Whether a text starts with a UTF-16 byte-order mark (its first two bytes).
bool StartsWithUtf16Mark(std::string_view start);
// How many bytes of a text its first `maxLines` items can use at the most:
// a byte-order mark, lines of all a line keeps (MaxLineBytes characters of
// up to four bytes of UTF-8, and one unit more in UTF-16) with CR LF, and
// the byte that shows one more line; in UTF-16, two bytes for each of those.
uint64_t MostUsefulBytes(size_t maxLines, bool utf16);

}  // namespace vcl
