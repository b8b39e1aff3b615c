// The layer's CP932 tables against glibc's converter, which they were made
// from: decoding every byte, every pair of bytes and long texts of every
// kind of byte; encoding every Unicode scalar value, malformed UTF-8 and
// long mixed texts. And the few codes where glibc's CP932 and Windows' own
// part, pinned, so that tables made from another converter cannot pass.
// Windows has no glibc: a Windows build keeps only the pinned codes.
#include "platform/AnsiString.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>

#ifndef _WIN32
#include "tests/support/GlibcCp932.h"

#include <random>

using testing_support::GlibcCp932ToUtf8;
using testing_support::GlibcUtf8ToCp932;
using testing_support::Utf16Of;
#endif

using namespace vcl;

namespace {

#ifndef _WIN32

// Both decodings of `text` against the converter's.
void ExpectDecodedAsByGlibc(const std::string& text)
{
    const std::string expected = GlibcCp932ToUtf8(text);
    ASSERT_EQ(AnsiString(text).ToUtf8(), expected) << testing::PrintToString(text);
    ASSERT_EQ(AnsiString(text).ToUtf16(), Utf16Of(expected)) << testing::PrintToString(text);
}

void ExpectEncodedAsByGlibc(const std::string& text)
{
    ASSERT_EQ(AnsiString::FromUtf8(text).Bytes(), GlibcUtf8ToCp932(text)) << testing::PrintToString(text);
}

TEST(Cp932Decoding, EveryByteAndPairAsByGlibc)
{
    for (int first = 0; first < 256; ++first) {
        ASSERT_NO_FATAL_FAILURE(ExpectDecodedAsByGlibc({static_cast<char>(first)}));
        for (int second = 0; second < 256; ++second)
            ASSERT_NO_FATAL_FAILURE(ExpectDecodedAsByGlibc({static_cast<char>(first), static_cast<char>(second)}));
    }
}

TEST(Cp932Decoding, LongTextsOfEveryKindOfByteAsByGlibc)
{
    // Lead bytes, trail bytes, half-width katakana, bytes no character
    // starts with, lead bytes in a row, and ASCII runs long enough to be
    // passed over in words and in blocks of sixteen.
    std::mt19937 generator(5);
    const auto pick = [&](int low, int high) { return static_cast<char>(low + generator() % (high - low + 1)); };
    for (int i = 0; i < 5000; ++i) {
        std::string text;
        for (int piece = 0; piece < 30; ++piece) {
            switch (generator() % 6) {
            case 0: text += std::string(generator() % 40, 'a'); break;
            case 1: text += {pick(0x81, 0x9F), pick(0x40, 0xFC)}; break;
            case 2: text += {pick(0xE0, 0xFC), pick(0x40, 0xFC)}; break;
            case 3: text += pick(0xA1, 0xDF); break;
            case 4: text += {pick(0x81, 0x9F), pick(0xE0, 0xFC), pick(0x00, 0x40)}; break;
            default: text += pick(0x80, 0xFF); break;
            }
        }
        ASSERT_NO_FATAL_FAILURE(ExpectDecodedAsByGlibc(text));
    }
}

TEST(Cp932Encoding, EveryScalarValueAsByGlibc)
{
    for (char32_t c = 0; c <= 0x10FFFF; c = c == 0xD7FF ? 0xE000 : c + 1)
        ASSERT_NO_FATAL_FAILURE(ExpectEncodedAsByGlibc(EncodeUtf8(c)));
}

TEST(Cp932Encoding, MalformedUtf8AsByGlibc)
{
    for (int first = 0; first < 256; ++first)
        for (int second = 0; second < 256; ++second)
            ASSERT_NO_FATAL_FAILURE(ExpectEncodedAsByGlibc({static_cast<char>(first), static_cast<char>(second)}));
    // Runs of the bytes UTF-8 is made of, and of those at its edges, around
    // ASCII long enough to be passed over a word at a time.
    const unsigned char pieces[] = {'a',  0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                    0xDF, 0xE0, 0xE3, 0xED, 0xEE, 0xEF, 0xF0, 0xF3, 0xF4, 0xF5, 0xFF};
    std::mt19937 generator(7);
    for (int i = 0; i < 50000; ++i) {
        std::string text(generator() % 20, 'a');
        for (size_t n = 1 + generator() % 12; n > 0; --n)
            text += static_cast<char>(pieces[generator() % std::size(pieces)]);
        text += std::string(generator() % 10, 'b');
        ASSERT_NO_FATAL_FAILURE(ExpectEncodedAsByGlibc(text));
    }
}

TEST(Cp932Encoding, LongMixedTextsAsByGlibc)
{
    // Japanese text as editors save it: runs of kana and kanji, which
    // shrink as they are converted, then ASCII runs of every length, with
    // characters of two and four bytes and a dropped one between, so that
    // ASCII is copied at every distance behind where it is read.
    const char32_t others[] = {0xE9, 0x3B1, 0x2211, 0xFF76, 0xE000, 0x1F600, 0xE0041, 0xFFFD, 0x301C};
    std::mt19937 generator(11);
    for (int i = 0; i < 2000; ++i) {
        std::string text;
        for (int piece = 0; piece < 40; ++piece) {
            for (size_t n = generator() % 12; n > 0; --n)
                text += EncodeUtf8(0x3041 + generator() % 0x60 + (generator() % 2) * 0x1B00);  // kana, kanji
            text += std::string(generator() % 40, static_cast<char>('a' + piece % 26));
            if (generator() % 4 == 0)
                text += EncodeUtf8(others[generator() % std::size(others)]);
        }
        ASSERT_NO_FATAL_FAILURE(ExpectEncodedAsByGlibc(text));
    }
}

#endif

TEST(Cp932Encoding, Utf16AsItsUtf8)
{
    for (char32_t c = 0; c <= 0x10FFFF; c = c == 0xD7FF ? 0xE000 : c + 1) {
        std::u16string utf16;
        if (c < 0x10000)
            utf16 = {static_cast<char16_t>(c)};
        else
            utf16 = {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
                     static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
        ASSERT_EQ(AnsiString::FromUtf16(utf16), AnsiString::FromUtf8(EncodeUtf8(c))) << static_cast<uint32_t>(c);
    }
    // Surrogates out of their pairs.
    const struct {
        std::u16string utf16;
        std::string cp932;
    } lone[] = {
        {u"\xD800" u"a", "?a"}, {u"a\xDC00", "a?"}, {u"\xDBFF", "?"}, {u"\xDC00\xD800", "??"}, {u"\xD800\xD800\xDC00", "??"},
    };
    for (const auto& l : lone)
        EXPECT_EQ(AnsiString::FromUtf16(l.utf16).Bytes(), l.cp932);
}

// Unicode to CP932 is one walk that writes the bytes or the UTF-16 they
// decode to: both, from UTF-8 and from UTF-16 in either byte order, cut
// at every length, must be the whole text's CP932 cut on a character
// edge, and its decoding. The text has runs of kana and kanji and of ASCII
// long enough to be taken sixteen bytes (or eight units) at a time, and
// characters of one byte, of none, and that CP932 lacks between them.
TEST(Cp932Encoding, BytesAndShownTextAgreeWhereverCut)
{
    const std::u16string utf16 = u"バス電車駅のりば 07:45 éｶ¥€\U000E0041\U0001F68C〜 to the station, platform 2 電車電車電車電車電車電車ｶﾅ！";
    std::string utf8;
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (c >= 0xD800 && c <= 0xDBFF)
            c = 0x10000 + (c - 0xD800) * 0x400 + (utf16[++i] - 0xDC00);
        utf8 += EncodeUtf8(c);
    }
    const std::string whole = AnsiString::FromUtf8(utf8).Bytes();
    ASSERT_EQ(AnsiString::FromUtf16(utf16).Bytes(), whole);
    std::string units[2];
    for (char16_t unit : utf16)
        for (bool bigEndian : {false, true}) {
            units[bigEndian] += static_cast<char>(bigEndian ? unit >> 8 : unit & 0xFF);
            units[bigEndian] += static_cast<char>(bigEndian ? unit & 0xFF : unit >> 8);
        }
    for (size_t maxBytes = 0; maxBytes <= whole.size() + 1; ++maxBytes) {
        const std::string expected(Cp932Prefix(whole, maxBytes));
        const std::u16string shown = AnsiString(expected).ToUtf16();
        std::string converted = utf8;
        ConvertUtf8ToCp932(converted, maxBytes);
        ASSERT_EQ(converted, expected) << maxBytes;
        std::u16string out(std::min(utf8.size(), maxBytes), u'\0');
        out.resize(ShowUtf8AsCp932(utf8, maxBytes, out.data()));
        ASSERT_EQ(out, shown) << maxBytes;
        for (bool bigEndian : {false, true}) {
            ASSERT_EQ(Utf16ToCp932(units[bigEndian], bigEndian, maxBytes), expected) << maxBytes;
            out.assign(std::min(utf16.size(), maxBytes), u'\0');
            out.resize(ShowUtf16AsCp932(units[bigEndian], bigEndian, maxBytes, out.data()));
            ASSERT_EQ(out, shown) << maxBytes << (bigEndian ? " big-endian" : "");
        }
    }
}

TEST(Cp932, GlibcsChoicesWhereWindowsPartsAreKept)
{
    struct Encoded {
        const char* utf8;
        std::string cp932;
    } encoded[] = {
        {"\u301C", "\x81\x60"},  // wave dash
        {"\uFF5E", "\x81\x60"},  // full-width tilde
        {"\u2014", "\x81\x5C"},  // em dash
        {"\u2212", "\x81\x7C"},  // minus sign
        {"\u00A5", "\x5C"},      // yen sign
        {"\u203E", "\x7E"},      // overline
        {"\uF8F0\uF8F3", "??"},
        {"\u2252", "\x81\xE0"},  // NEC row 13 duplicate: the JIS code
        {"\u2170", "\xFA\x40"},  // small roman one: IBM's code, not NEC's selection
        {"\u7E8A", "\xFA\x5C"},
        {"\uE000\uE757\uE758", "\xF0\x40\xF9\xFC?"},  // the user-defined area
    };
    for (const Encoded& e : encoded)
        EXPECT_EQ(AnsiString::FromUtf8(e.utf8).Bytes(), e.cp932) << e.utf8;
    struct Decoded {
        std::string cp932;
        const char* utf8;
    } decoded[] = {
        {"\x80\xA0\xFD\xFE\xFF", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\x81\x5C\x81\x60\x81\x7C", "\u2015\uFF5E\uFF0D"},
        {"\x87\x90\xED\x40\xEE\xF9", "\u2252\u7E8A\uFFE2"},
        {"\xF0\x40\xF9\xFC", "\uE000\uE757"},
    };
    for (const Decoded& d : decoded)
        EXPECT_EQ(AnsiString(d.cp932).ToUtf8(), d.utf8) << testing::PrintToString(d.cp932);
}

}  // namespace
