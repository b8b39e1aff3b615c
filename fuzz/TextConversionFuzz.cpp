// The text conversions both ways on any bytes, against glibc's CP932
// converter that the layer's tables were made from: both must give the
// same bytes. Besides, CP932 to Unicode always gives valid UTF-8 and the
// same characters in UTF-16; Unicode to CP932 gives bytes that come back
// unchanged through UTF-8, so a text once converted is stable however
// often it crosses the backend's edge; and what a toolkit shows of a text
// converted and cut is what those bytes decode to.
#include "platform/AnsiString.h"
#include "platform/Utf8.h"
#include "tests/support/GlibcCp932.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

using vcl::AnsiString;

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const AnsiString cp932{std::string(bytes)};
    const std::string utf8 = cp932.ToUtf8();
    Require(utf8 == testing_support::GlibcCp932ToUtf8(bytes));
    Require(vcl::IsValidUtf8(utf8));
    Require(cp932.ToUtf16() == testing_support::Utf16Of(utf8));

    const AnsiString fromUtf8 = AnsiString::FromUtf8(bytes);
    Require(fromUtf8.Bytes() == testing_support::GlibcUtf8ToCp932(bytes));
    Require(AnsiString::FromUtf8(fromUtf8.ToUtf8()).Bytes() == fromUtf8.Bytes());

    // The walk to CP932 writes the bytes or the text they decode to, cut
    // on a character edge, from UTF-8 and from UTF-16 in either order.
    const size_t maxBytes = size > 0 && data[0] < 0xF0 ? data[0] : std::string::npos;
    std::string cut(bytes);
    vcl::ConvertUtf8ToCp932(cut, maxBytes);
    Require(cut == vcl::Cp932Prefix(fromUtf8.Bytes(), maxBytes));
    std::u16string shown(std::min(size, maxBytes), u'\0');
    shown.resize(vcl::ShowUtf8AsCp932(bytes, maxBytes, shown.data()));
    Require(shown == AnsiString(cut).ToUtf16());
    for (bool bigEndian : {false, true}) {
        const std::string whole = vcl::Utf16ToCp932(bytes, bigEndian, std::string::npos);
        const std::string cp932 = vcl::Utf16ToCp932(bytes, bigEndian, maxBytes);
        Require(cp932 == vcl::Cp932Prefix(whole, maxBytes));
        shown.assign(std::min(size / 2, maxBytes), u'\0');
        shown.resize(vcl::ShowUtf16AsCp932(bytes, bigEndian, maxBytes, shown.data()));
        Require(shown == AnsiString(cp932).ToUtf16());
    }
    return 0;
}
