// glibc's CP932 converter driven the way the layer converted before it had
// tables of its own: the yardstick its tables must match byte for byte.
// Decoding replaces each byte the converter refuses (or finds cut at the
// end) with U+FFFD and goes on after it; encoding replaces a character it
// lacks, or a malformed UTF-8 sequence, with '?' and goes on after the
// sequence (MalformedUtf8Length).
#pragma once

#include "platform/Utf8.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <string_view>

namespace testing_support {

class GlibcConverter {
public:
    GlibcConverter(const char* to, const char* from) : FCd(iconv_open(to, from))
    {
        if (FCd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("no converter from ") + from + " to " + to);
    }
    GlibcConverter(const GlibcConverter&) = delete;
    GlibcConverter& operator=(const GlibcConverter&) = delete;
    ~GlibcConverter() { iconv_close(FCd); }

    // `in` converted; at a sequence the converter cannot take, `replacement`
    // stands for `skip(rest, end)` bytes of it.
    template <class Skip>
    std::string Run(std::string_view in, std::string_view replacement, Skip skip) const
    {
        std::string out;
        auto* src = const_cast<char*>(in.data());
        size_t left = in.size();
        iconv(FCd, nullptr, nullptr, nullptr, nullptr);
        while (left > 0) {
            char buffer[256];
            char* put = buffer;
            size_t room = sizeof buffer;
            const size_t done = iconv(FCd, &src, &left, &put, &room);
            out.append(buffer, static_cast<size_t>(put - buffer));
            if (done != static_cast<size_t>(-1) || errno == E2BIG)
                continue;
            const size_t skipped = skip(src, src + left);
            out += replacement;
            src += skipped;
            left -= skipped;
            iconv(FCd, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t FCd;
};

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
