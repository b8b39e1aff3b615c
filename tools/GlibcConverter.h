// glibc's iconv, for the CP932 tables' maker and for the tests that hold
// the tables to it. Nothing the program runs converts with it.
#pragma once

#include <iconv.h>

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

class GlibcConverter {
public:
    GlibcConverter(const char* to, const char* from) : FCd(iconv_open(to, from))
    {
        if (FCd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    GlibcConverter(const GlibcConverter&) = delete;
    GlibcConverter& operator=(const GlibcConverter&) = delete;
    ~GlibcConverter() { iconv_close(FCd); }

    // `in` converted; at a sequence the converter refuses or finds cut,
    // `replacement` stands for `skip(rest, end)` bytes of it.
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

    // The whole of `in` converted, or nothing when the converter refuses any
    // of it or finds it cut.
    std::optional<std::string> Convert(std::string_view in) const
    {
        bool whole = true;
        std::string out = Run(in, "", [&](const char* rest, const char* end) {
            whole = false;
            return static_cast<size_t>(end - rest);
        });
        return whole ? std::optional<std::string>(std::move(out)) : std::nullopt;
    }

private:
    iconv_t FCd;
};
