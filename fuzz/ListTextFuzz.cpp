// The list reader on any bytes: cut into pieces as a file is read, the
// text must give the same items as whole, and every item must keep the
// item rules (at most MaxLineBytes bytes, no CP932 lead byte left alone at
// its end, no line break inside), and be found by the lookup as by
// converting every item. The UTF-8 evidence, taken in blocks by every scan
// the processor has, must find what a character-by-character reading
// finds, and the reader read the same with each; and the same bytes as
// UTF-16 (after a mark) must read as their UTF-8 would.
#include "fuzz/FuzzInput.h"
#include "platform/ListLookup.h"
#include "platform/ListText.h"
#include "tests/support/TextRules.h"

#include <cstdlib>

using namespace vcl;

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void RequireSame(const ListLines& one, const ListLines& other)
{
    Require(one.MoreLines == other.MoreLines);
    Require(one.Items.Count() == other.Items.Count());
    for (std::size_t i = 0; i < one.Items.Count(); ++i)
        Require(one.Items.Item(i) == other.Items.Item(i));
}

void CheckItem(const AnsiString& item)
{
    const std::string& bytes = item.Bytes();
    Require(bytes.size() <= MaxLineBytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        Require(b != '\r' && b != '\n' && b != 0);
        if (IsCp932LeadByte(b)) {
            Require(i + 1 < bytes.size());
            ++i;
        }
    }
}

// The first item whose CP932 is `text`, each converted in turn; or -1.
int FirstConverted(const ListItems& items, const AnsiString& text)
{
    for (std::size_t i = 0; i < items.Count(); ++i)
        if (items.Item(i) == text)
            return static_cast<int>(i);
    return -1;
}

// Each item keeps the rules, shows as its CP932 decodes, and is found by
// the lookup where converting every item in turn finds it.
void CheckItems(const ListItems& items)
{
    for (std::size_t i = 0; i < items.Count(); ++i) {
        const AnsiString item = items.Item(i);
        CheckItem(item);
        std::u16string shown(items.ShownRoom(i), u'\0');
        shown.resize(items.ShownText(i, shown.data()));
        Require(shown == item.ToUtf16());
        Require(FindListItem(items, item) == FirstConverted(items, item));
        const AnsiString half(Cp932Prefix(item.Bytes(), item.Bytes().size() / 2));
        Require(FindListItem(items, half) == FirstConverted(items, half));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    const std::size_t maxLines = 1 + input.Take<std::uint8_t>() % 64;
    const std::size_t pieceLength = 1 + input.Take<std::uint16_t>() % 4096;
    const std::string_view text = input.Rest();

    const ListLines whole = SplitListText(text, maxLines);
    Require(whole.Items.Count() <= maxLines);
    CheckItems(whole.Items);

    ListTextReader reader(maxLines);
    for (std::size_t at = 0; at < text.size(); at += pieceLength)
        if (!reader.Add(text.substr(at, pieceLength)))
            break;
    RequireSame(reader.Finish(), whole);

    const bool utf8 = testing_support::IsUtf8ByTheRule(text);
    ListTextReader plainReader(maxLines, Utf8Scan::Characters);
    plainReader.Add(text);
    const ListLines plain = plainReader.Finish();
    for (auto scan = Utf8Scan::Characters; scan <= WidestUtf8Scan(); scan = static_cast<Utf8Scan>(static_cast<int>(scan) + 1)) {
        Utf8Evidence evidence(scan);
        for (std::size_t at = 0; at < text.size(); at += pieceLength)
            evidence.Add(text.substr(at, pieceLength));
        Require(evidence.IsUtf8() == utf8);
        ListTextReader scanReader(maxLines, scan);
        scanReader.Add(text);
        RequireSame(scanReader.Finish(), plain);
    }

    const std::string utf16 = (maxLines % 2 == 0 ? "\xFE\xFF" : "\xFF\xFE") + std::string(text);
    const ListLines wholeUtf16 = SplitListText(utf16, maxLines);
    CheckItems(wholeUtf16.Items);
    RequireSame(wholeUtf16, SplitListText(testing_support::Utf8OfUtf16(utf16), maxLines));
    ListTextReader utf16Reader(maxLines);
    for (std::size_t at = 0; at < utf16.size(); at += pieceLength)
        if (!utf16Reader.Add(std::string_view(utf16).substr(at, pieceLength)))
            break;
    RequireSame(utf16Reader.Finish(), wholeUtf16);
    return 0;
}
