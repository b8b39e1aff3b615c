// glibc's CP932 converter driven the way the layer converted before it had
// tables of its own: the yardstick its tables must match byte for byte.
// Decoding replaces each byte the converter refuses (or finds cut at the
// end) with U+FFFD and goes on after it; encoding replaces a character it
// lacks, or a malformed UTF-8 sequence, with '?' and goes on after the
// sequence (MalformedUtf8Length).
#pragma once

#include "platform/Utf8.h"
#include "tools/GlibcConverter.h"

#include <string>
#include <string_view>

namespace testing_support {

inline std::string GlibcCp932ToUtf8(std::string_view cp932)
{
    static const GlibcConverter converter("UTF-8", "CP932");
    return converter.Run(cp932, "\uFFFD", [](const char*, const char*) { return size_t{1}; });
}

inline std::string GlibcUtf8ToCp932(std::string_view utf8)
{
    static const GlibcConverter converter("CP932", "UTF-8");
    return converter.Run(utf8, "?", vcl::MalformedUtf8Length);
}

// A well-formed UTF-8 text as UTF-16.
inline std::u16string Utf16Of(std::string_view utf8)
{
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const size_t length = vcl::Utf8LengthOf(static_cast<unsigned char>(utf8[i]));
        const char32_t c = vcl::DecodeUtf8(utf8.data() + i, length);
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        i += length;
    }
    return out;
}

}  // namespace testing_support
