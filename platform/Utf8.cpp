/*
 * Wraps the header's UTF-8 routines for whole strings.
 */
#include "platform/Utf8.h"

namespace vcl {

std::string EncodeUtf8(char32_t c)
{
    char bytes[4];
    return std::string(bytes, EncodeUtf8(c, bytes));
}

bool IsValidUtf8(std::string_view bytes)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while ((p = SkipAscii(p, end)) < end) {
        const size_t length = Utf8LengthOf(static_cast<unsigned char>(*p));
        // The length is checked against the bytes left before decoding, because DecodeUtf8 reads
        // that many without a bound.
        if (length == 0 || length > static_cast<size_t>(end - p) || DecodeUtf8(p, length) == NotAUtf8Character)
            return false;
        p += length;
    }
    return true;
}

}  // namespace vcl
