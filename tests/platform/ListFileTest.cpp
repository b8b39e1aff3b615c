// List texts cut into items: line breaks, the encoding decision, the cut on
// a character edge, the line limit, texts in pieces; then list files of
// every kind a user may leave where the program starts.
#include "platform/Application.h"
#include "platform/Classes.h"
#include "platform/ListFile.h"
#include "platform/Cp932Table.h"
#include "platform/ListLookup.h"
#include "platform/SysUtils.h"
#include "tests/support/SimProgram.h"
#include "tests/support/TextRules.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <random>
#include <thread>

// The cases on real files read them through the POSIX backends' file
// system, and hold them with POSIX calls: POSIX systems only.
#ifndef _WIN32
#include "platform/posix/PosixFiles.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace vcl;

namespace {

constexpr size_t MaxLines = TStrings::MaxItems;
using L = std::vector<std::string>;

// What reading gave: the items' bytes, and whether a line was left over.
struct Outcome {
    L Items;
    bool MoreLines = false;
    friend bool operator==(const Outcome&, const Outcome&) = default;
    friend void PrintTo(const Outcome& o, std::ostream* out)
    {
        *out << testing::PrintToString(o.Items) << (o.MoreLines ? " and more lines" : "");
    }
};

Outcome OutcomeOf(const ListLines& lines)
{
    Outcome o{{}, lines.MoreLines};
    for (size_t i = 0; i < lines.Items.Count(); ++i)
        o.Items.push_back(lines.Items.Item(i).Bytes());
    return o;
}

Outcome Split(std::string_view bytes, size_t maxLines = MaxLines) { return OutcomeOf(SplitListText(bytes, maxLines)); }
L Lines(std::string_view bytes) { return Split(bytes).Items; }

std::string Repeat(std::string_view s, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += s;
    return out;
}

// Bytes of every value but NUL, with line breaks and CP932 lead bytes more
// often than by chance, and lines from empty to longer than an item.
std::string Noise(size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string out;
    while (out.size() < size) {
        const size_t line = std::uniform_int_distribution<size_t>(0, 6000)(generator) >> (generator() % 12);
        for (size_t i = 0; i < line; ++i)
            out += static_cast<char>(generator() % 4 == 0 ? 0x81 + generator() % 0x1F : 1 + generator() % 255);
        out += "\r\n\r"[generator() % 3];
    }
    return out;
}

TEST(SplitListText, LineBreakRules)
{
    struct Case {
        std::string bytes;
        L lines;
    } cases[] = {
        {"07:45\r\n08:10\r\n", {"07:45", "08:10"}},
        {"07:45\n08:10\n", {"07:45", "08:10"}},
        {"07:45\r08:10\r", {"07:45", "08:10"}},
        {"07:45\r\n08:10", {"07:45", "08:10"}},
        {"07:45\n\r08:10", {"07:45", "", "08:10"}},
        {"07:45\r\n08:10\r\n\r\n", {"07:45", "08:10", ""}},
        {std::string("07:45\0" "08:10\r\n", 13), {"07:45"}},
        {std::string("07:45\n\0" "08:10\r\n", 14), {"07:45"}},
        {std::string("\0" "07:45", 6), {}},
        {"", {}},
        {"\r\n", {""}},
        {"\n", {""}},
        {"07:45 \t\r\n", {"07:45 \t"}},
        {"\t\x0B\x0C\x0E\x01\r", {"\t\x0B\x0C\x0E\x01"}},
        {"0123456789abcdef0123456789\r\n", {"0123456789abcdef0123456789"}},
        // Controls below CR in long lines: not line breaks.
        {std::string(40, 'a') + "\t" + std::string(40, 'b') + "\x0B\x0C\x01" + std::string(70, 'c') + "\n\t",
         {std::string(40, 'a') + "\t" + std::string(40, 'b') + "\x0B\x0C\x01" + std::string(70, 'c'), "\t"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lines(c.bytes), c.lines) << testing::PrintToString(c.bytes);
}

// バス and 電車 in CP932 and in UTF-8.
const std::string Bus = "\x83\x6F\x83\x58";
const std::string Train = "\x93\x64\x8E\xD4";
const std::string BusUtf8 = "バス";
const std::string TrainUtf8 = "電車";
const std::string Mark = "\xEF\xBB\xBF";

std::u16string Repeat16(std::u16string_view s, size_t times)
{
    std::u16string out;
    for (size_t i = 0; i < times; ++i)
        out += s;
    return out;
}

// UTF-16 as Windows Notepad saves "Unicode": little-endian, or big-endian,
// each with its mark unless told otherwise.
std::string Utf16(std::u16string_view text, bool bigEndian = false, bool marked = true)
{
    std::string out = marked ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
    for (char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

struct EncodingCase {
    const char* Name;
    std::string Bytes;
    L Items;
};

const EncodingCase EncodingCases[] = {
    // Half-width katakana in CP932 that pass for two-byte UTF-8.
    {"HalfWidthKatakanaValidAsUtf8", "\xCA\xB2\xD4\xB0\r\nJR\r\n", {"\xCA\xB2\xD4\xB0", "JR"}},
    {"Utf8BeforeANulAndNoise", BusUtf8 + "\r\n" + std::string("\0\xFF", 2), {Bus}},
    {"Utf8MarkBeforeATime", Mark + "07:45\r\n", {"07:45"}},
    {"Utf8KanaAndKanji", BusUtf8 + "\r\n" + TrainUtf8 + "\r\n", {Bus, Train}},
    {"Utf8KanaAndKanjiMarked", Mark + BusUtf8 + "\r\n" + TrainUtf8, {Bus, Train}},
    {"Utf8HalfWidthKatakana", "ﾊｲﾔｰ\n", {"\xCA\xB2\xD4\xB0"}},
    {"Utf8MixedWithAscii", "07:45 " + BusUtf8 + " JR\n", {"07:45 " + Bus + " JR"}},
    {"Utf8CharacterCp932Lacks", "🚌" + BusUtf8, {"?" + Bus}},
    // With the mark, two-byte UTF-8 is UTF-8 too.
    {"Utf8MarkedTwoByteOnly", Mark + "caf\xC3\xA9", {"caf?"}},
    {"Utf8MarkAlone", Mark, {}},
    {"Utf8MarkAloneOnALine", Mark + "\r\n", {""}},
    {"ShiftJisKanji", Train + "\r\n", {Train}},
    {"ShiftJisKatakana", Bus + "\r\n\x83\x5C\x83\x74\x83\x67\r\n", {Bus, "\x83\x5C\x83\x74\x83\x67"}},
    {"ShiftJisHalfWidthKatakana", "\xCA\xDE\xBD\r\n", {"\xCA\xDE\xBD"}},
    {"ShiftJisMixedWithAscii", "07:45 " + Bus + " JR\r\n", {"07:45 " + Bus + " JR"}},
    // Without the mark, two-byte UTF-8 alone stays CP932.
    {"TwoByteUtf8Only", "caf\xC3\xA9\n", {"caf\xC3\xA9"}},
    // Well-formed UTF-8 that would read as a C1 control or a private-use
    // character: CP932 that happens to be UTF-8.
    {"Utf8WithAControl", "\xC2\x85" + BusUtf8, {"\xC2\x85" + BusUtf8}},
    {"Utf8WithPrivateUse", "\xEE\x80\x80" + BusUtf8, {"\xEE\x80\x80" + BusUtf8}},
    {"Utf8WithAPrivatePlane", "\xF3\xB0\x80\x80" + BusUtf8, {"\xF3\xB0\x80\x80" + BusUtf8}},
    // 縺僉, two level-2 kanji in CP932, are also the UTF-8 of "す@": the
    // bytes cannot tell, and the rule reads UTF-8.
    {"ShiftJisLevel2KanjiValidAsUtf8", "\xE3\x81\x99\x40\r\n", {"\x82\xB7@"}},
    // UTF-16 with its mark, either byte order, reads as its UTF-8 would.
    {"Utf16LittleEndianMarked", Utf16(u"07:45\r\n08:10\r\n"), {"07:45", "08:10"}},
    {"Utf16BigEndianMarked", Utf16(u"07:45\r\n08:10", true), {"07:45", "08:10"}},
    {"Utf16KanaAndKanji", Utf16(u"バス\r\n電車\r\n"), {Bus, Train}},
    {"Utf16BigEndianKanaAndKanji", Utf16(u"バス\n電車", true), {Bus, Train}},
    {"Utf16TwoByteOnly", Utf16(u"café\r\n"), {"caf?"}},
    {"Utf16SurrogatePair", Utf16(u"🚌バス"), {"?" + Bus}},
    {"Utf16LoneSurrogates", Utf16(u"\xD83D" u"バ\r\n\xDE8C" u"ス"), {"?\x83\x6F", "?\x83\x58"}},
    {"Utf16LoneHighSurrogateAtTheEnd", Utf16(u"バ\xD83D"), {"\x83\x6F?"}},
    {"Utf16OddByteAtTheEnd", Utf16(u"バ") + "x", {"\x83\x6F?"}},
    {"Utf16NulEndsIt", Utf16(std::u16string_view(u"バス\r\n\0電車", 7)) + "\xFF", {Bus}},
    {"Utf16MarkAlone", Utf16(u""), {}},
    {"Utf16MarkAloneBigEndian", Utf16(u"", true), {}},
    {"Utf16TwoMarks", Utf16(u"\xFEFF" u"07:45"), {"?07:45"}},
    // Without the mark it stays CP932: its first NUL ends it.
    {"Utf16LittleEndian", Utf16(u"07\r\n", false, false), {"0"}},
    {"Utf16BigEndian", Utf16(u"07", true, false), {}},
    // A text that only starts like a mark.
    {"OneByteOfAMark", "\xFF", {"\xFF"}},
    {"ShiftJisAfterFE", "\xFE" + Bus, {"\xFE" + Bus}},
};

TEST(SplitListText, EncodingIsDecidedOnTheTextBeforeTheNul)
{
    for (const EncodingCase& c : EncodingCases)
        EXPECT_EQ(Lines(c.Bytes), c.Items) << c.Name;
}

TEST(SplitListText, ItemsEndOnACharacterEdge)
{
    struct Case {
        std::string bytes;
        L lines;
    } cases[] = {
        {std::string(5000, 'a') + "\nb", {std::string(MaxLineBytes, 'a'), "b"}},
        // 4094 ASCII bytes, then a two-byte character that would end at 4096.
        {std::string(4094, 'a') + Bus + "x", {std::string(4094, 'a')}},
        // A lead byte that ends a line has lost its second byte.
        {"07:45\x83\r\n08:10\x9F", {"07:45", "08:10"}},
        {"\x81\n", {""}},
        {std::string("07:45\xE0\0", 7), {"07:45"}},
        // Trail bytes in the lead range: whole characters, kept.
        {"\x83\x83\r\n\x83\x83\x83\r\n", {"\x83\x83", "\x83\x83"}},
        {"a\x83\x83\x83\x83", {"a\x83\x83\x83\x83"}},
        // UTF-8 is cut after the conversion: 2047 kana are 6141 bytes of
        // UTF-8 and 4094 of CP932.
        {Repeat("バ", 2047) + "\n", {Repeat(Bus.substr(0, 2), 2047)}},
        {Repeat("バ", 3000), {Repeat(Bus.substr(0, 2), 2047)}},
        {Repeat("ｰ", 5000), {std::string(MaxLineBytes, '\xB0')}},
        {Repeat("🚌", 5000) + "バ", {std::string(MaxLineBytes, '?')}},
        {Mark + Repeat("🚌", 4094) + "ab" + Repeat("🚌", 10), {std::string(4094, '?') + "a"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lines(c.bytes), c.lines) << testing::PrintToString(c.bytes.substr(0, 40));
}

TEST(SplitListText, TakesTheLinesAskedForAndNotesOneMore)
{
    struct Case {
        std::string bytes;
        Outcome outcome;
    } cases[] = {
        {"a\nb\nc", {{"a", "b", "c"}, false}},
        {"a\nb\nc\r\n", {{"a", "b", "c"}, false}},
        {"a\nb\nc\r", {{"a", "b", "c"}, false}},
        {"a\nb\nc\r\nd", {{"a", "b", "c"}, true}},
        {"a\nb\nc\n\n", {{"a", "b", "c"}, true}},
        {std::string("a\nb\nc\n\0d", 8), {{"a", "b", "c"}, false}},
        // The line past the last one taken has no say in the encoding.
        {"バ\nス\n電\n\xFF", {{"\x83\x6F", "\x83\x58", "\x93\x64"}, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.bytes, 3), c.outcome) << testing::PrintToString(c.bytes);
}

TEST(ListTextReader, ATextInPiecesOfAnySizeReadsAsAWhole)
{
    const std::string texts[] = {
        "07:45\r\n08:10\r\n\r\n\n\r" + BusUtf8 + "\r\n" + TrainUtf8,
        Mark + "\r" + BusUtf8 + "\n" + Repeat("🚌", 4200) + "\r\n" + BusUtf8,
        Mark,
        "ab\x83\r\n\xCA\xB2\xD4\xB0\r\n" + std::string(5000, 'x') + "\r\n\x83\x83\x83",
        "\xC2\x85\t\x0E\x0D\x0E" + BusUtf8 + std::string("\n\0\n", 3) + "more",
        Noise(40000, 1),
        Noise(40000, 2) + Repeat("バ\r\n", 100),
        Utf16(u"07:45\r\nバス\r🚌\n\xD83D電車\r\n\r\n" + std::u16string(5000, u'x')),
        Utf16(u"バス\r\n電車\xDE8C", true) + "y",
        "\xFF",
    };
    for (const std::string& text : texts) {
        for (size_t maxLines : {size_t{2}, MaxLines}) {
            const Outcome whole = Split(text, maxLines);
            for (size_t piece : {1, 2, 3, 5, 8, 13, 4096}) {
                ListTextReader reader(maxLines);
                for (size_t at = 0; at < text.size() && reader.Add(text.substr(at, piece)); at += piece) {
                }
                EXPECT_EQ(OutcomeOf(reader.Finish()), whole)
                    << "pieces of " << piece << ", " << maxLines << " lines, " << testing::PrintToString(text.substr(0, 30));
            }
        }
    }
}

// Characters at the edges of the UTF-8 rule, and broken ones: ranges of
// second bytes, overlong forms, surrogates, controls, private use, bytes
// that start nothing, sequences cut short.
const std::string Utf8Edges[] = {
    "\xC2\x80", "\xC2\x9F", "\xC2\xA0", "\xDF\xBF", "\xE0\xA0\x80", "\xE0\x9F\xBF", "\xED\x9F\xBF",
    "\xED\xA0\x80", "\xEE\x80\x80", "\xEE\xBF\xBF", "\xEF\x80\x80", "\xEF\x9F\xBF", "\xEF\xA0\x80",
    "\xEF\xA3\xBF", "\xEF\xA4\x80", "\xEF\xBB\xBF", "\xEF\xBF\xBF", "\xE1\x80\x80", "\xF0\x90\x80\x80",
    "\xF0\x8F\xBF\xBF", "\xF1\x80\x80\x80", "\xF3\xAF\xBF\xBF", "\xF3\xB0\x80\x80", "\xF4\x80\x80\x80",
    "\xF4\x90\x80\x80", "\xF5\x80", "\xF8\x80\x80\x80", "\xFF", "\xC0\x80", "\xC1\xBF", "\x80", "\xBF",
    "\xE3\x81", "\xF0\x9F\x9A", "\xE3\x81\x81\x81", "\xC3\xA9\xBF",
};

// A text of ASCII runs, kana and edges, each at any distance from the
// edges of the blocks a scan takes, with `breaks` (line breaks, a NUL)
// between some.
std::string Utf8EdgesText(std::mt19937& generator, std::string_view breaks)
{
    std::string text;
    for (size_t n = 1 + generator() % 6; n > 0; --n) {
        text += std::string(generator() % 34, 'a');
        text += generator() % 3 != 0 ? BusUtf8 : Utf8Edges[generator() % std::size(Utf8Edges)];
        if (!breaks.empty() && generator() % 3 == 0)
            text += breaks[generator() % breaks.size()];
    }
    return text + std::string(generator() % 20, 'b');
}

// Every scan of the evidence must find what a character-by-character
// reading finds, with the text in pieces of any size.
TEST(Utf8Evidence, EveryScanFindsWhatTheRuleFinds)
{
    std::mt19937 generator(3);
    int utf8 = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string text = Utf8EdgesText(generator, i % 2 == 0 ? "" : std::string_view("\r\n\0", 3));
        const bool expected = testing_support::IsUtf8ByTheRule(text);
        utf8 += expected;
        const size_t piece = 1 + generator() % 40;
        for (auto scan = Utf8Scan::Characters; scan <= WidestUtf8Scan(); scan = static_cast<Utf8Scan>(static_cast<int>(scan) + 1)) {
            for (size_t length : {text.size(), piece}) {
                Utf8Evidence evidence(scan);
                for (size_t at = 0; at < text.size(); at += length)
                    evidence.Add(std::string_view(text).substr(at, length));
                ASSERT_EQ(evidence.IsUtf8(), expected)
                    << "scan " << static_cast<int>(scan) << ", pieces of " << length << ", " << testing::PrintToString(text);
            }
        }
    }
    // Both ways, many times.
    EXPECT_GT(utf8, 4000);
    EXPECT_LT(utf8, 16000);
}

// The reader takes the evidence in the pass that finds each line's end:
// every scan must read a text as a character-by-character reading does,
// the lines past the last one taken having no say, whole and in pieces.
TEST(ListTextReader, EveryScanReadsAsACharacterAtATime)
{
    const auto read = [](std::string_view text, size_t maxLines, Utf8Scan scan, size_t piece) {
        ListTextReader reader(maxLines, scan);
        for (size_t at = 0; at < text.size() && reader.Add(text.substr(at, piece)); at += piece) {
        }
        return OutcomeOf(reader.Finish());
    };
    std::mt19937 generator(5);
    for (int i = 0; i < 5000; ++i) {
        // Lines of kana first, so that a scan meets the edges in a line's
        // pass; now and then a mark, or a long line.
        std::string text = i % 7 == 0 ? Mark : "";
        for (size_t n = 1 + generator() % 4; n > 0; --n)
            text += Repeat(BusUtf8, generator() % 12) + Utf8EdgesText(generator, std::string_view("\r\n\r\n\0", 5)) +
                    (generator() % 2 == 0 ? "\r\n" : "\n");
        if (i % 11 == 0)
            text += Repeat(BusUtf8 + "a", 2000);
        const size_t maxLines = 1 + generator() % 8;
        const size_t piece = 1 + generator() % 100;
        const Outcome expected = read(text, maxLines, Utf8Scan::Characters, text.size());
        for (auto scan = Utf8Scan::Sse2; scan <= WidestUtf8Scan(); scan = static_cast<Utf8Scan>(static_cast<int>(scan) + 1)) {
            ASSERT_EQ(read(text, maxLines, scan, text.size()), expected)
                << "scan " << static_cast<int>(scan) << ", " << maxLines << " lines, " << testing::PrintToString(text);
            ASSERT_EQ(read(text, maxLines, scan, piece), expected)
                << "scan " << static_cast<int>(scan) << ", pieces of " << piece << ", " << testing::PrintToString(text);
        }
    }
}

// UTF-16 is converted to CP932 directly, as its lines are cut: it must
// give what its UTF-8 gives. Units of every kind, runs of ASCII of any
// length, lines that reach the bytes their UTF-8 may take (a tag character
// takes four of them and makes no CP932) with a character cut there;
// either byte order, an odd last byte, whole and in pieces.
// A list read in UTF-8 or UTF-16 is held so and converted when asked: what
// a toolkit shows of an item must be its CP932 item decoded, for every
// character there is, malformed sequences, and lines cut at MaxLineBytes.
TEST(ListItems, ShowEachItemAsItsCp932Decodes)
{
    std::u16string units;
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (c == '\r' || c == '\n' || (c >= 0xD800 && c <= 0xDFFF))
            continue;
        units += static_cast<char16_t>(c);
        if (c % 997 == 0)
            units += u"\r\n";
    }
    // Past the plane: a tag character, one CP932 lacks; lone surrogates;
    // kana and ASCII past what an item keeps.
    units += u"\U000E0041\U0001F68C\xD800x\xDC00\r\n" + Repeat16(u"バス", 3000) + u"\r\n" + std::u16string(5000, u'a');
    std::string utf8 = Mark;
    for (size_t i = 0; i < units.size(); ++i) {
        const bool pair = units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                          units[i + 1] <= 0xDFFF;
        const char32_t c = pair ? 0x10000 + (char32_t{units[i]} - 0xD800) * 0x400 + (units[i + 1] - 0xDC00) : units[i];
        utf8 += c >= 0xD800 && c <= 0xDFFF ? std::string("\xED\xA0") : EncodeUtf8(c);
        i += pair ? 1 : 0;
    }
    utf8 += "\r\n\xE3\x81\xC0\xF0\x9F\x9A\xFF\xC2";
    for (const std::string& text : {utf8, Utf16(units), Utf16(units, true)}) {
        const ListItems items = SplitListText(text, MaxLines).Items;
        ASSERT_GT(items.Count(), 60u);
        for (size_t i = 0; i < items.Count(); ++i) {
            std::u16string shown(items.ShownRoom(i), u'\0');
            shown.resize(items.ShownText(i, shown.data()));
            ASSERT_EQ(shown, items.Item(i).ToUtf16()) << i;
            const int found = FindListItem(items, items.Item(i));
            ASSERT_TRUE(found >= 0 && found <= static_cast<int>(i) && items.Item(static_cast<size_t>(found)) == items.Item(i)) << i;
        }
    }
}

// Looking an item up converts only the items whose held bytes could
// become the text, and must find what converting every item in turn finds:
// for items where different bytes convert to the same CP932 (characters
// CP932 lacks, malformed UTF-8 and lone surrogates all '?'; characters that
// share a code; tag characters, which become nothing; conversions cut at
// MaxLineBytes) and texts with such codes, in UTF-8 and UTF-16 lists.
TEST(ListItems, LookingUpFindsWhatConvertingEveryItemFinds)
{
    const std::u16string longKana = Repeat16(u"あ", 2047);
    const std::u16string lines[] = {
        u"バス", u"バス停", u"バス", u"07:45", u"", u"ｶﾀｶﾅ",
        // 0x81CA, 0x8160, 0x815C, 0x817C, 0x5C and 0x7E have two characters each.
        u"\u00AC", u"\uFFE2", u"\u301C", u"\uFF5E", u"\u2014", u"\u2015", u"\u2212", u"\uFF0D",
        u"\u00A5", u"\\", u"\u203E", u"~",
        // NEC's and IBM's codes for one character: it encodes to one of them.
        u"\u2252", u"\u2170", u"\uFFE4", u"\u2235",
        // '?' of a character CP932 lacks, one past the plane, a lone surrogate.
        u"?", u"a?b", u"caf\u00E9", u"a\U0001F68Cb", u"a\xD800" u"b", u"\xDC00",
        // Tag characters, before, among and after others, alone.
        u"バ\U000E0001ス", u"\U000E0041バス", u"バス\U000E0041", u"\U000E0041", u"a\U000E0041\U000E007F",
        u"\U000E0041\uFF40", u"a\U000E0041\uFF40",  // in UTF-16LE, U+FF40 and the tag start alike
        // Cut to 4095 bytes, and to 4094 on a character's edge.
        std::u16string(4096, u'a'), std::u16string(4095, u'a'), std::u16string(4094, u'a'),
        longKana + u"あ", longKana + u"\U000E0041あい", longKana + u"a", longKana,
    };
    std::u16string units;
    for (const std::u16string& line : lines)
        units += line + u"\r\n";
    // Besides, after the mark, malformed UTF-8: a byte that starts nothing,
    // a cut sequence, a surrogate, an overlong form.
    const std::string utf8 = testing_support::Utf8OfUtf16(Utf16(units)) + "\xFF\r\na\xE3\x81\r\n\xED\xA0\x80\r\n\xC0\xAF";
    std::vector<std::string> texts = {"", "?", "??", "a?", "\\", "~", "\x81\xCA", "\x81\x60", "\x87\x90", "\x81\xE0",
                                      "\xEE\xEF", "\xFA\x40", "\x83", "\x83\x6F\x83", "\x83\x20", std::string("a\0b", 3), "\x81\x4D",
                                      std::string(4095, 'a'), std::string(4094, 'a'), std::string(4093, 'a')};
    for (const std::string& text : {utf8, Utf16(units), Utf16(units, true)}) {
        const ListItems items = SplitListText(text, MaxLines).Items;
        ASSERT_NE(items.Form(), ListItems::TextForm::Cp932);
        std::vector<std::string> sought = texts;
        for (size_t i = 0; i < items.Count(); ++i) {
            const std::string item = items.Item(i).Bytes();
            sought.push_back(item);
            sought.push_back(std::string(Cp932Prefix(item, item.size() / 2)));
            sought.push_back(std::string(Cp932Prefix(item, item.size() - 1)));
        }
        for (const std::string& wanted : sought) {
            int first = 0;
            while (first < static_cast<int>(items.Count()) && items.Item(static_cast<size_t>(first)).Bytes() != wanted)
                ++first;
            ASSERT_EQ(FindListItem(items, wanted), first == static_cast<int>(items.Count()) ? -1 : first)
                << testing::PrintToString(wanted) << " in " << static_cast<int>(items.Form());
        }
    }
    // The lookup reads a converted item code by code: no character becomes
    // a single byte that would lead a pair.
    for (char32_t c = 0; c < 0x10000; ++c) {
        const uint16_t code = cp932::CodeOf(c);
        ASSERT_EQ(IsCp932LeadByte(static_cast<unsigned char>(code > 0xFF ? code >> 8 : code)), code > 0xFF) << static_cast<uint32_t>(c);
    }
}

TEST(SplitListText, Utf16ReadsAsItsUtf8Would)
{
    const std::u16string units[] = {u"\r", u"\n", u"\r\n", u"\n\r", u"バ", u"電", u"é", u"α", u"ｶ", u"\u20AC",
                                    u"\uFEFF", u"\uFFFD", u"\U0001F68C", u"\U000E0041", u"\xD83D", u"\xDE8C"};
    std::mt19937 generator(9);
    for (int i = 0; i < 600; ++i) {
        std::u16string text;
        for (size_t n = generator() % 12; n > 0; --n) {
            text += std::u16string(generator() % 40, u'a');
            text += units[generator() % std::size(units)];
            if (generator() % 8 == 0) {
                // Up to where the line's UTF-8 is full, give or take.
                const std::u16string fill = generator() % 2 ? u"\U000E0041" : u"バ";
                text += std::u16string(generator() % 4, u'x');
                for (size_t k = (fill.size() == 2 ? 4093 : 5458) + generator() % 4; k > 0; --k)
                    text += fill;
                text += units[generator() % std::size(units)];
            }
            if (generator() % 50 == 0)
                text += u'\0';
        }
        for (bool bigEndian : {false, true}) {
            const std::string bytes = Utf16(text, bigEndian) + (generator() % 4 == 0 ? "x" : "");
            for (size_t maxLines : {size_t{3}, MaxLines}) {
                const Outcome expected = Split(testing_support::Utf8OfUtf16(bytes), maxLines);
                ASSERT_EQ(Split(bytes, maxLines), expected) << i << (bigEndian ? " big-endian" : "");
                const size_t piece = 1 + generator() % 50;
                ListTextReader reader(maxLines);
                for (size_t at = 0; at < bytes.size() && reader.Add(std::string_view(bytes).substr(at, piece)); at += piece) {
                }
                ASSERT_EQ(OutcomeOf(reader.Finish()), expected) << i << ", pieces of " << piece;
            }
        }
    }
}

TEST(ListFile, AListThatIsFullKeepsTheItemsBeforeAndSaysSo)
{
    SimBackend sim(testing_support::At(0, 0));
    PlatformSession session(sim);
    std::vector<AnsiString> items;
    for (size_t i = 0; i <= MaxLines; ++i)
        items.emplace_back(std::to_string(i));
    std::string lines;
    for (const AnsiString& item : items)
        lines += item.Bytes() + "\r\n";
    sim.SetFile("list.dat", lines);
    const std::function<void(TStrings&)> fillings[] = {
        [&](TStrings& list) { list.Assign(items); },
        [](TStrings& list) { list.LoadFromFile("list.dat"); },
    };
    for (const auto& fill : fillings) {
        TStrings list;
        list.Add("old");
        int changes = 0;
        list.OnChange = [&] { ++changes; };
        EXPECT_THROW(fill(list), EStringListError);
        EXPECT_EQ(list.Count(), TStrings::MaxItems);
        EXPECT_EQ(list.Strings(0).Bytes(), "0");
        EXPECT_EQ(list.Strings(TStrings::MaxItems - 1).Bytes(), std::to_string(MaxLines - 1));
        EXPECT_EQ(changes, 1);
    }
}

// Exactly as many items as a list holds: all of them, and no complaint,
// whatever ends the last line (the end of the file, its break, a NUL with
// more after it) and in any encoding; a break after the last line adds no
// empty item, but an empty line after it is one item too many. Then the
// list is full: one more Add is refused and changes nothing.
TEST(ListFile, AListOfExactlyTheMostItemsIsTakenWhole)
{
    SimBackend sim(testing_support::At(0, 0));
    PlatformSession session(sim);
    // "0", "1バス", "2", "3バス" ... in each encoding, CR LF between them.
    std::vector<AnsiString> items;
    std::string cp932, utf8;
    std::u16string utf16;
    for (size_t i = 0; i < MaxLines; ++i) {
        const std::string number = std::to_string(i);
        const bool bus = i % 2 == 1;
        items.emplace_back(number + (bus ? Bus : ""));
        cp932 += (i == 0 ? "" : "\r\n") + items.back().Bytes();
        utf8 += (i == 0 ? "" : "\r\n") + number + (bus ? BusUtf8 : "");
        utf16 += (i == 0 ? u"" : u"\r\n") + std::u16string(number.begin(), number.end()) + (bus ? u"バス" : u"");
    }
    const struct {
        const char* Name;
        std::string Text;
        bool Full;
    } files[] = {
        {"CP932, no break at the end", cp932, false},
        {"CP932, CR LF at the end", cp932 + "\r\n", false},
        {"CP932, LF at the end", cp932 + "\n", false},
        {"CP932, a NUL and more after it", cp932 + '\0' + "\r\nmore\r\n", false},
        {"CP932, an empty line after it", cp932 + "\r\n\r\n", true},
        {"CP932, one more line", cp932 + "\r\nmore", true},
        {"UTF-8", utf8 + "\r\n", false},
        {"UTF-8, one more line", utf8 + "\r\nmore", true},
        {"UTF-16", Utf16(utf16 + u"\r\n"), false},
        {"UTF-16, one more line", Utf16(utf16 + u"\r\nmore"), true},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.Name);
        sim.SetFile("list.dat", file.Text);
        TStrings list;
        if (file.Full) {
            EXPECT_THROW(list.LoadFromFile("list.dat"), EStringListError);
        } else {
            EXPECT_NO_THROW(list.LoadFromFile("list.dat"));
        }
        ASSERT_EQ(list.Count(), TStrings::MaxItems);
        EXPECT_EQ(list.Strings(0).Bytes(), items.front().Bytes());
        EXPECT_EQ(list.Strings(TStrings::MaxItems - 1).Bytes(), items.back().Bytes());
        EXPECT_THROW(list.Add("more"), EStringListError);
        EXPECT_EQ(list.Count(), TStrings::MaxItems);
    }
    TStrings assigned;
    EXPECT_NO_THROW(assigned.Assign(items));
    EXPECT_EQ(assigned.Count(), TStrings::MaxItems);
}

#ifndef _WIN32
// A scratch folder as the current directory, whose files are read as the
// desktop program reads them.
class ListFiles : public testing::Test {
public:
    ListFiles() : FPrevious(std::filesystem::current_path())
    {
        char pattern[] = "/tmp/tokotoko-test-XXXXXX";
        if (!mkdtemp(pattern))
            throw std::runtime_error("cannot make a scratch directory");
        FFolder = pattern;
        std::filesystem::current_path(FFolder);
    }
    ~ListFiles() override
    {
        for (int fd : FHeld)
            close(fd);
        std::filesystem::current_path(FPrevious);
        std::filesystem::remove_all(FFolder);
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    // Keeps a descriptor open until the test ends.
    void Hold(int fd) { FHeld.push_back(fd); }

private:
    std::filesystem::path FPrevious, FFolder;
    std::vector<int> FHeld;
};

PosixFileSystem PosixFiles;

// The outcome of reading a file, or nothing when it cannot be opened.
std::optional<Outcome> Read(const char* name)
{
    try {
        return OutcomeOf(ReadListFile(PosixFiles, name, MaxLines));
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message().ToUtf8(), std::string("ﾌｧｲﾙ ") + name + " は開けません");
        return std::nullopt;
    }
}

const std::optional<Outcome> OpenError;

struct BadFile {
    std::string Name;
    // Makes list.dat.
    std::function<void(ListFiles&)> Make;
    std::optional<Outcome> Expected;
    friend void PrintTo(const BadFile& file, std::ostream* out) { *out << file.Name; }
};

std::function<void(ListFiles&)> Holding(std::string bytes)
{
    return [bytes](ListFiles& files) { files.Write("list.dat", bytes); };
}

// A list.dat that another open file description holds with flock.
std::function<void(ListFiles&)> Flocked(int operation)
{
    return [operation](ListFiles& files) {
        files.Write("list.dat", "07:45\n");
        const int fd = open("list.dat", O_RDONLY | O_CLOEXEC);
        flock(fd, operation);
        files.Hold(fd);
    };
}

std::vector<BadFile> BadFiles()
{
    L numbers;
    std::string hundredThousand;
    for (int i = 0; i < 100000; ++i) {
        hundredThousand += std::to_string(i) + "\r\n";
        if (numbers.size() < MaxLines)
            numbers.push_back(std::to_string(i));
    }
    const std::string full = Repeat("07:45\n", MaxLines);
    const std::string noise = Noise(600000, 3);
    std::vector<BadFile> files = {
        {"Empty", Holding(""), Outcome{}},
        {"OnlyANul", Holding(std::string(1, '\0')), Outcome{}},
        {"Missing", [](ListFiles&) {}, OpenError},
        {"ADirectory", [](ListFiles&) { mkdir("list.dat", 0700); }, OpenError},
        {"AFifo", [](ListFiles&) { mkfifo("list.dat", 0600); }, OpenError},
        {"ADanglingSymlink", [](ListFiles&) { symlink("gone.dat", "list.dat"); }, OpenError},
        {"ASymlinkLoop", [](ListFiles&) { symlink("list.dat", "list.dat"); }, OpenError},
        {"ASymlinkToAList",
         [](ListFiles& files) {
             files.Write("real.dat", "07:45\r\n");
             symlink("real.dat", "list.dat");
         },
         Outcome{{"07:45"}}},
        {"ASymlinkToDevZero", [](ListFiles&) { symlink("/dev/zero", "list.dat"); }, OpenError},
        {"LockedByAnotherOpen", Flocked(LOCK_EX), OpenError},
        {"SharedWithAReader", Flocked(LOCK_SH), Outcome{{"07:45"}}},
        {"BinaryNoise", Holding(noise), Split(noise)},
        {"LeadBytesAtLineEnds", Holding("07:45\x83\r\n\xFC\r\n08:10\x9F"), Outcome{{"07:45", "", "08:10"}}},
        {"A5000ByteLine", Holding(std::string(5000, '7') + "\r\n07:45"), Outcome{{std::string(MaxLineBytes, '7'), "07:45"}}},
        {"HundredThousandLines", Holding(hundredThousand), Outcome{numbers, true}},
        {"AFullListAndANul", Holding(full + std::string("\0" "07:45", 6)), Outcome{L(MaxLines, "07:45")}},
    };
    for (const EncodingCase& c : EncodingCases)
        files.push_back({c.Name, Holding(c.Bytes), Outcome{c.Items}});
    return files;
}

class BadListFiles : public ListFiles, public testing::WithParamInterface<BadFile> {};

TEST_P(BadListFiles, ReadAsListed)
{
    GetParam().Make(*this);
    EXPECT_EQ(Read("list.dat"), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, BadListFiles, testing::ValuesIn(BadFiles()),
                         [](const testing::TestParamInfo<BadFile>& info) { return info.param.Name; });

TEST_F(ListFiles, TheReadEndsWhereTheListCanUseNoMore)
{
    // Two items at the most: after a mark, two lines of all a line keeps
    // (MaxLineBytes characters of four bytes of UTF-8) with CR LF, and one
    // byte that shows a third line are read, and no more.
    const std::string full = std::string(MaxLineBytes, 'a') + "\r\n";
    const L twoFull(2, std::string(MaxLineBytes, 'a'));
    // Half-width katakana: three bytes of UTF-8 for each byte of CP932.
    const std::string fullKana = Repeat("ｰ", MaxLineBytes) + "\r\n";
    const L twoFullKana(2, std::string(MaxLineBytes, '\xB0'));
    struct Case {
        std::string bytes;
        Outcome outcome;
    } cases[] = {
        {full + full + "b", {twoFull, true}},
        {Mark + full + full + "b", {twoFull, true}},
        {Mark + full + full, {twoFull, false}},
        // UTF-16 takes twice the bytes.
        {Utf16(std::u16string(MaxLineBytes, u'a') + u"\r\n" + std::u16string(MaxLineBytes, u'a') + u"\r\nb"),
         {twoFull, true}},
        // Full lines of UTF-8, and of UTF-16, are read whole, with what
        // shows one more.
        {fullKana + fullKana + "b", {twoFullKana, true}},
        {Utf16(u"\U0001F68C\r\n" + std::u16string(4 * MaxLineBytes, u'a') + u"\r\nb"), {{"?", std::string(MaxLineBytes, 'a')}, true}},
        // A line longer than all that: the read stops inside it.
        {std::string(MostUsefulBytes(2, false), 'a') + "\nb", {{std::string(MaxLineBytes, 'a')}, false}},
    };
    for (const Case& c : cases) {
        Write("list.dat", c.bytes);
        EXPECT_EQ(OutcomeOf(ReadListFile(PosixFiles, "list.dat", 2)), c.outcome) << c.bytes.size() << " bytes";
    }
}

TEST_F(ListFiles, AFileWithoutReadPermissionCannotBeOpened)
{
    Write("list.dat", "07:45\n");
    Write("open.dat", "07:45\n");
    chmod("list.dat", 0);
    chmod("open.dat", 0644);
    chmod(".", 0711);
    // Root may read any file: the reading is done by a child that has
    // become an ordinary user.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const gid_t nobody = 65534;
        if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(2);
        const bool refused = !Read("list.dat");
        const bool opened = Read("open.dat").has_value();
        _exit(refused && opened ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the mode did not keep the reader out; 2: could not become nobody";
}

TEST_F(ListFiles, AFileGrowingWhileReadIsReadAsItWasOpened)
{
    // Many reads' worth, so that the writer is at work while they go on.
    const std::string line = std::string(3998, 'a') + "\r\n";
    const size_t lines = 1000;
    Write("list.dat", Repeat(line, lines));
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(inotify_add_watch(watch, "list.dat", IN_ACCESS), 0);

    std::atomic<bool> done = false;
    std::thread writer([&] {
        // Starts at the reader's first read, after the open.
        pollfd first{watch, POLLIN, 0};
        poll(&first, 1, 10000);
        const int fd = open("list.dat", O_WRONLY | O_APPEND | O_CLOEXEC);
        const std::string more = Repeat("more\r\n", 10000);
        int writes = 0;
        do {
            if (write(fd, more.data(), more.size()) < 0)
                break;
        } while (!done && ++writes < 1000);
        close(fd);
    });
    const ListLines read = ReadListFile(PosixFiles, "list.dat", MaxLines);
    done = true;
    writer.join();
    close(watch);

    struct stat st {};
    stat("list.dat", &st);
    EXPECT_GT(static_cast<size_t>(st.st_size), line.size() * lines);
    EXPECT_EQ(OutcomeOf(read), (Outcome{L(lines, line.substr(0, 3998))}));
}

#endif

}  // namespace
