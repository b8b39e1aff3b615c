// The icon reader on any bytes: a file is read or refused with
// EInvalidGraphic, and every image read has the size it says.
#include "platform/IconFile.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const auto images = vcl::ReadIconFile(std::string_view(reinterpret_cast<const char*>(data), size));
        if (images.size() > vcl::MaxIconImages)
            std::abort();
        for (const auto& image : images)
            if (image.Width < 1 || image.Width > 256 || image.Height < 1 || image.Height > 256 ||
                image.Argb.size() != static_cast<std::size_t>(image.Width) * image.Height)
                std::abort();
    } catch (const vcl::EInvalidGraphic&) {
    }
    return 0;
}
