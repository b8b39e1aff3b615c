// CP932 -> UTF-8 and UTF-16 through the table give what glibc's converter
// gives when each byte it refuses becomes U+FFFD: on every byte and pair of
// bytes, and on long texts of every kind of byte.
#include "platform/AnsiString.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <random>
#include <stdexcept>

using namespace vcl;

namespace {

// The converter, driven directly.
std::string ByConverter(const std::string& cp932)
{
    static const iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("no CP932 converter");
    std::string out;
    auto* in = const_cast<char*>(cp932.data());
    size_t left = cp932.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (left > 0) {
        char buffer[64];
        char* put = buffer;
        size_t room = sizeof buffer;
        const size_t done = iconv(cd, &in, &left, &put, &room);
        out.append(buffer, static_cast<size_t>(put - buffer));
        if (done == static_cast<size_t>(-1) && errno != E2BIG) {
            out += "\uFFFD";
            ++in;
            --left;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

// The converter's UTF-8 as UTF-16 (CP932 has only characters of the
// Basic Multilingual Plane).
std::u16string Utf16Of(const std::string& utf8)
{
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const size_t length = Utf8LengthOf(static_cast<unsigned char>(utf8[i]));
        out += static_cast<char16_t>(DecodeUtf8(utf8.data() + i, length));
        i += length;
    }
    return out;
}

// Both decodings of `text` against the converter's.
void ExpectAgreement(const std::string& text)
{
    const std::string expected = ByConverter(text);
    ASSERT_EQ(AnsiString(text).ToUtf8(), expected) << testing::PrintToString(text);
    ASSERT_EQ(AnsiString(text).ToUtf16(), Utf16Of(expected)) << testing::PrintToString(text);
}

TEST(Cp932ToUtf8, AgreesWithTheConverterOnEveryByteAndPair)
{
    for (int first = 0; first < 256; ++first) {
        ASSERT_NO_FATAL_FAILURE(ExpectAgreement({static_cast<char>(first)}));
        for (int second = 0; second < 256; ++second)
            ASSERT_NO_FATAL_FAILURE(ExpectAgreement({static_cast<char>(first), static_cast<char>(second)}));
    }
}

TEST(Cp932ToUtf8, AgreesWithTheConverterOnLongTexts)
{
    // Lead bytes, trail bytes, half-width katakana, bytes no character
    // starts with, and ASCII runs long enough to be passed over in words.
    std::mt19937 generator(5);
    const auto pick = [&](int low, int high) { return static_cast<char>(low + generator() % (high - low + 1)); };
    for (int i = 0; i < 5000; ++i) {
        std::string text;
        for (int piece = 0; piece < 30; ++piece) {
            switch (generator() % 5) {
            case 0: text += std::string(generator() % 20, 'a'); break;
            case 1: text += {pick(0x81, 0x9F), pick(0x40, 0xFC)}; break;
            case 2: text += {pick(0xE0, 0xFC), pick(0x40, 0xFC)}; break;
            case 3: text += pick(0xA1, 0xDF); break;
            default: text += pick(0x80, 0xFF); break;
            }
        }
        ASSERT_NO_FATAL_FAILURE(ExpectAgreement(text));
    }
}

}  // namespace
