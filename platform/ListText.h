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
// The items are held as the lines' bytes, as they stand
// (platform/ListItems.h): a UTF-8 or UTF-16 line keeps what its item can
// use in either form; a UTF-16 line that would run out of its UTF-8's room
// has its units cut where that room ends (with a '?' where a character
// only partly fitted), once, when the text is finished. The line ends and
// the UTF-8 evidence are found by platform/LineScan.h.
#pragma once

#include "platform/LineScan.h"
#include "platform/ListItems.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vcl {

// The lines of a text, cut: list items.
struct ListLines {
    ListItems Items;
    // The text holds a line past the last one taken.
    bool MoreLines = false;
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
