// The table-driven UTF-8 -> CP932 conversion of whole texts gives what
// FromUtf8's converter gives, character by character and on any bytes.
#include "platform/AnsiString.h"

#include <gtest/gtest.h>

#include <random>

using namespace vcl;

namespace {

std::string Converted(std::string text)
{
    ConvertUtf8ToCp932(text);
    return text;
}

TEST(ConvertUtf8ToCp932, AgreesWithFromUtf8OnEveryCharacter)
{
    // The whole Basic Multilingual Plane, the tag characters and their
    // edges, and a sample of the rest of the planes above.
    const auto agrees = [](char32_t c) {
        const std::string text = EncodeUtf8(c);
        ASSERT_EQ(Converted(text), AnsiString::FromUtf8(text).Bytes()) << "U+" << std::hex << static_cast<uint32_t>(c);
    };
    for (char32_t c = 0; c < 0x10000; ++c)
        if (c < 0xD800 || c > 0xDFFF)
            agrees(c);
    for (char32_t c = 0xDFFFF; c <= 0xE0080; ++c)
        agrees(c);
    for (char32_t c = 0x10000; c <= 0x10FFFF; c += 97)
        agrees(c);
}

TEST(ConvertUtf8ToCp932, AgreesWithFromUtf8OnMalformedBytes)
{
    for (int first = 0; first < 256; ++first)
        for (int second = 0; second < 256; ++second) {
            const std::string text{static_cast<char>(first), static_cast<char>(second)};
            ASSERT_EQ(Converted(text), AnsiString::FromUtf8(text).Bytes()) << testing::PrintToString(text);
        }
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
        ASSERT_EQ(Converted(text), AnsiString::FromUtf8(text).Bytes()) << testing::PrintToString(text);
    }
}

TEST(ConvertUtf8ToCp932, AgreesWithFromUtf8OnLongMixedText)
{
    // Japanese text as editors save it: runs of kana and kanji, which
    // shrink as they are converted, then ASCII runs of every length, with
    // characters of two and four bytes and a dropped one between, so that
    // ASCII is copied at every distance behind where it is read.
    const char32_t others[] = {0xE9, 0x3B1, 0x2211, 0xFF76, 0xE000, 0x1F600, 0xE0041, 0xFFFD};
    std::mt19937 generator(11);
    for (int i = 0; i < 2000; ++i) {
        std::string text;
        for (int piece = 0; piece < 40; ++piece) {
            for (size_t n = generator() % 12; n > 0; --n)
                text += EncodeUtf8(0x3041 + generator() % 0x60 + (generator() % 2) * 0x1B00);  // kana, kanji
            text += std::string(generator() % 19, static_cast<char>('a' + piece % 26));
            if (generator() % 4 == 0)
                text += EncodeUtf8(others[generator() % std::size(others)]);
        }
        ASSERT_EQ(Converted(text), AnsiString::FromUtf8(text).Bytes()) << testing::PrintToString(text);
    }
}

}  // namespace
