// Finding a list text's line ends and taking the evidence of whether it is
// UTF-8, as the list reader does (platform/ListText.h has the rules). Each
// way has a plain version beside the wide one: the evidence taken a
// character at a time (Utf8Scan::Characters) is the reference that the
// SSE2 and AVX2 scans must agree with wherever a text is cut into pieces,
// which the tests and the list reader's fuzz target check; the line-end
// searches go sixteen or thirty-two bytes a step with SSE2 and a byte or a
// unit at a time elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vcl {

// The first CR, LF or NUL in [p, end), or end. The high bits of the bytes
// before the one found (and maybe a few after it) are or-ed into `seen`:
// it stays 0 on ASCII.
const char* FindLineEnd(const char* p, const char* end, uint64_t& seen);
// The first UTF-16 unit CR, LF or NUL in [p, end) (whole units), or end.
const char* FindUnitLineEnd(const char* p, const char* end, bool bigEndian);

// How the UTF-8 evidence goes over the bytes: a character at a time (runs
// of ASCII a word at a time); sixteen bytes at a time with SSE2 (always
// there on x86-64); or thirty-two at a time with AVX2, each byte checked by
// three table look-ups (on the lead byte before it, split in its two
// halves, and on its own high half), in the same pass that looks for the
// line's end. The order is from the narrowest up.
enum class Utf8Scan : uint8_t { Characters, Sse2, Avx2 };
// The widest scan this processor has (decided once, at the first call).
Utf8Scan WidestUtf8Scan();

// What a text seen piece by piece shows of being UTF-8, by the rule of
// platform/ListText.h.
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

}  // namespace vcl
