#include "platform/AnsiString.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace vcl {
namespace {

// One converter per direction, opened on first use. glibc's CP932 is the
// Windows code page (0x8160 is a wave dash, 0x8740 a circled one), which
// its SHIFT_JIS is not.
class Converter {
public:
    Converter(const char* to, const char* from) : FCd(iconv_open(to, from))
    {
        if (FCd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() { iconv_close(FCd); }

    // Converts `in`; at a sequence it cannot take, skips `skip(rest)` bytes
    // of input and writes `replacement` instead.
    template <class Skip>
    std::string Run(std::string_view in, std::string_view replacement, Skip skip) const
    {
        std::string out;
        out.reserve(in.size() * 2);
        char buf[256];
        auto* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        iconv(FCd, nullptr, nullptr, nullptr, nullptr);
        while (srcLeft > 0) {
            char* dst = buf;
            size_t dstLeft = sizeof buf;
            size_t r = iconv(FCd, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, dst - buf);
            if (r != static_cast<size_t>(-1))
                continue;
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL (cut at the end): replace and resynchronise.
            size_t n = skip(std::string_view(src, srcLeft));
            out.append(replacement);
            src += n;
            srcLeft -= n;
            iconv(FCd, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t FCd;
};

// Length of the UTF-8 sequence that starts `s`, at least 1.
size_t Utf8SequenceLength(std::string_view s)
{
    auto b = static_cast<unsigned char>(s[0]);
    size_t n = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF8 ? 4 : 1;
    size_t i = 1;
    while (i < n && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}

}  // namespace

AnsiString AnsiString::FromUtf8(std::string_view utf8)
{
    static const Converter toCp932("CP932", "UTF-8");
    return AnsiString(toCp932.Run(utf8, "?", Utf8SequenceLength));
}

std::string AnsiString::ToUtf8() const
{
    bool ascii = true;
    for (char c : FBytes)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        return FBytes;
    static const Converter toUtf8("UTF-8", "CP932");
    return toUtf8.Run(FBytes, "\xEF\xBF\xBD", [](std::string_view) { return size_t{1}; });
}

std::string_view Cp932Prefix(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    size_t i = 0;
    while (i < maxBytes) {
        const size_t width = IsCp932LeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
        if (i + width > maxBytes)
            break;
        i += width;
    }
    return text.substr(0, i);
}

bool IsValidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        size_t n;
        unsigned cp;
        if (b >= 0xC2 && b <= 0xDF) {
            n = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            n = 3;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 4;
            cp = b & 0x07;
        } else {
            return false;
        }
        if (i + n > s.size())
            return false;
        for (size_t k = 1; k < n; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n;
    }
    return true;
}

}  // namespace vcl
