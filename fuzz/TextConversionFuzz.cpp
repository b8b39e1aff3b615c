// The text conversions both ways on any bytes. CP932 to Unicode always
// gives valid UTF-8 and the same characters in UTF-16; Unicode to CP932
// gives bytes that come back unchanged through UTF-8, so a text once
// converted is stable however often it crosses the backend's edge.
#include "platform/AnsiString.h"
#include "platform/Utf8.h"

#include <cstdlib>
#include <string_view>

using vcl::AnsiString;

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// The UTF-16 form of a UTF-8 text, written out independently.
std::u16string Utf16Of(const std::string& utf8)
{
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t length = vcl::Utf8LengthOf(static_cast<unsigned char>(utf8[i]));
        const char32_t c = vcl::DecodeUtf8(utf8.data() + i, length);
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        i += length;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const AnsiString cp932{std::string(bytes)};
    const std::string utf8 = cp932.ToUtf8();
    Require(vcl::IsValidUtf8(utf8));
    Require(cp932.ToUtf16() == Utf16Of(utf8));

    const AnsiString fromUtf8 = AnsiString::FromUtf8(bytes);
    Require(AnsiString::FromUtf8(fromUtf8.ToUtf8()).Bytes() == fromUtf8.Bytes());
    return 0;
}
