// The list reader's encoding rules written the plain way, a character at a
// time, as yardsticks for the reader's fast paths: whether a text shows
// itself to be UTF-8, and what UTF-16 reads as.
#pragma once

#include "platform/Utf8.h"

#include <string>
#include <string_view>

namespace testing_support {

// Well-formed UTF-8 with a character of three or four bytes and none of
// two or more that is a C1 control or private use.
inline bool IsUtf8ByTheRule(std::string_view text)
{
    bool wide = false;
    for (size_t i = 0; i < text.size();) {
        const size_t length = vcl::Utf8LengthOf(static_cast<unsigned char>(text[i]));
        if (length == 0 || length > text.size() - i)
            return false;
        const char32_t c = vcl::DecodeUtf8(text.data() + i, length);
        if (c == vcl::NotAUtf8Character || (c >= 0x80 && c <= 0x9F) || (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000)
            return false;
        wide = wide || length >= 3;
        i += length;
    }
    return wide;
}

// The UTF-8 of a UTF-16 text (its mark included) in the byte order its
// mark gives: a lone surrogate, or an odd last byte, is U+FFFD (one for a
// high surrogate and the odd byte after it).
inline std::string Utf8OfUtf16(std::string_view text)
{
    const bool bigEndian = text.starts_with("\xFE\xFF");
    const auto unitAt = [&](size_t i) {
        const auto first = static_cast<unsigned char>(text[i]), second = static_cast<unsigned char>(text[i + 1]);
        return static_cast<char32_t>(bigEndian ? first << 8 | second : second << 8 | first);
    };
    std::string out;
    for (size_t i = 0; i < text.size(); i += 2) {
        char32_t c = i + 1 < text.size() ? unitAt(i) : 0xFFFD;
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < text.size() && unitAt(i + 2) >= 0xDC00 && unitAt(i + 2) <= 0xDFFF) {
            c = 0x10000 + (c - 0xD800) * 0x400 + (unitAt(i + 2) - 0xDC00);
            i += 2;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            if (c <= 0xDBFF && i + 3 == text.size())
                ++i;
            c = 0xFFFD;
        }
        out += vcl::EncodeUtf8(c);
    }
    return out;
}

}  // namespace testing_support
