#include "platform/ListLookup.h"

#include "platform/Cp932Table.h"
#include "platform/Utf8.h"

#include <bitset>
#include <cstring>
#include <memory>

namespace vcl {
namespace {

using TextForm = ListItems::TextForm;

// The codes that more than one character of the Basic Multilingual Plane
// encodes to, and '?', which a character past the plane, a malformed
// sequence and a lone surrogate become besides (a tag character becomes
// nothing). No character encodes to a single byte that is a lead byte, so
// a converted text read code by code gives back the characters' codes.
const std::bitset<0x10000>& SharedCodes()
{
    static const std::unique_ptr<const std::bitset<0x10000>> shared = [] {
        auto seen = std::make_unique<std::bitset<0x10000>>(), several = std::make_unique<std::bitset<0x10000>>();
        for (char32_t c = 0; c < 0x10000; ++c) {
            const uint16_t code = cp932::CodeOf(c);
            (seen->test(code) ? *several : *seen).set(code);
        }
        several->set('?');
        return std::unique_ptr<const std::bitset<0x10000>>(std::move(several));
    }();
    return *shared;
}

// What an item's held bytes must start with to convert to a text: the
// text's leading characters in the list's form, as far as each of its
// codes has one character that encodes to it; and whether that is the
// whole text.
struct Sought {
    std::string Start;
    bool Whole;
};

Sought SoughtBytes(std::string_view text, TextForm form)
{
    const std::bitset<0x10000>& shared = SharedCodes();
    Sought sought{{}, false};
    size_t at = 0;
    while (at < text.size()) {
        const size_t length = IsCp932LeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
        const auto code = static_cast<uint16_t>(length == 2 ? static_cast<unsigned char>(text[at]) << 8 |
                                                                  static_cast<unsigned char>(text[at + 1])
                                                            : static_cast<unsigned char>(text[at]));
        char16_t c[2];
        if (shared.test(code) || Cp932ToUtf16(text.substr(at, length), c) != 1 || cp932::CodeOf(c[0]) != code)
            break;
        if (form == TextForm::Utf8) {
            char encoded[4];
            sought.Start.append(encoded, EncodeUtf8(c[0], encoded));
        } else {
            const auto high = static_cast<char>(c[0] >> 8), low = static_cast<char>(c[0] & 0xFF);
            sought.Start += form == TextForm::Utf16BigEndian ? std::string{high, low} : std::string{low, high};
        }
        at += length;
    }
    sought.Whole = at == text.size();
    return sought;
}

// How many bytes two texts have alike from their start, up to `length`;
// eight compared at a time (the first byte of a word, in memory order,
// where their difference has a bit set is the first that differs).
size_t AlikeLength(const char* one, const char* other, size_t length)
{
    size_t at = 0;
    for (uint64_t first, second; length - at >= 8; at += 8) {
        std::memcpy(&first, one + at, 8);
        std::memcpy(&second, other + at, 8);
        if (first != second)
            return at + FirstMarkedByte(first ^ second);
    }
    while (at < length && one[at] == other[at])
        ++at;
    return at;
}

// Whether a tag character starts at `at` of an item's held bytes.
bool TagAt(std::string_view bytes, size_t at, TextForm form)
{
    if (bytes.size() - at < 4)
        return false;
    if (form == TextForm::Utf8)
        return Utf8LengthOf(static_cast<unsigned char>(bytes[at])) == 4 &&
               cp932::IsTagCharacter(DecodeUtf8(bytes.data() + at, 4));
    const bool bigEndian = form == TextForm::Utf16BigEndian;
    const char16_t high = Utf16UnitAt(bytes.data() + at, bigEndian), low = Utf16UnitAt(bytes.data() + at + 2, bigEndian);
    return high == 0xDB40 && low >= 0xDC00 && low <= 0xDC7F;
}

}  // namespace

int FindListItem(const ListItems& items, const AnsiString& text)
{
    const std::string& wanted = text.Bytes();
    const TextForm form = items.Form();
    if (form == TextForm::Cp932) {
        for (size_t i = 0; i < items.Count(); ++i)
            if (items.HeldBytes(i) == wanted)
                return static_cast<int>(i);
        return -1;
    }
    const Sought sought = SoughtBytes(wanted, form);
    const std::string_view start = sought.Start;
    // The whole text is sought, and no conversion was cut to it (one past
    // MaxLineBytes is cut to MaxLineBytes - 1 bytes or MaxLineBytes).
    const bool exact = sought.Whole && wanted.size() + 1 < MaxLineBytes;
    for (size_t i = 0; i < items.Count(); ++i) {
        const std::string_view held = items.HeldBytes(i);
        // An item that converts to the text holds the characters sought in
        // order, maybe with tag characters (four bytes each in either
        // form) among and after them; when exact, with nothing else.
        if (held.size() < start.size() || (exact && (held.size() - start.size()) % 4 != 0))
            continue;
        // Where its bytes part from those sought, a tag starts (a whole
        // unit, in UTF-16).
        size_t parted = AlikeLength(start.data(), held.data(), start.size());
        if (form != TextForm::Utf8)
            parted &= ~size_t{1};
        if ((parted < start.size() || (exact && held.size() > start.size())) && !TagAt(held, parted, form))
            continue;
        if (items.Item(i).Bytes() == wanted)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace vcl
