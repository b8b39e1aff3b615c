// Icon files (.ico): the pictures they hold, as 32-bit pixels.
//
// An icon file is a directory of images: a 6-byte header (0, type 1, the
// number of images), a 16-byte entry per image (its width and height, 0
// meaning 256, and where its bytes lie in the file), then the images. Each
// is a bitmap without a file header: a BITMAPINFOHEADER, the palette, the
// colour (XOR) pixels, then the transparency (AND) mask, one bit a pixel,
// set where the picture is transparent. Rows run bottom-up, each padded to
// a multiple of 4 bytes; the bitmap's height counts both the colour rows
// and the mask rows, so it is twice the image's.
//
// ReadIconFile reads 1, 4 and 8 bits per pixel with a palette, and 24 and
// 32 bits uncompressed (BI_RGB). A 32-bit image takes its transparency
// from its alpha channel; one whose alpha bytes are all zero was made
// before icons had alpha, and takes it from the mask, as every other depth
// does. The entry's colour count, planes and bit count are not used: the
// bitmap header is what counts, and its width and height must agree with
// the entry. An entry that holds a PNG image is skipped; a file of nothing
// else is refused.
//
// Any bytes are safe to read: every count, size and offset is checked
// before it is used, and whatever does not fit raises EInvalidGraphic,
// whose message says what is wrong ("Invalid icon: image 1: data past the
// end of the file"). An image is at most 256 × 256 pixels and a file holds
// at most MaxIconImages of them, which bounds the memory any file costs.
#pragma once

#include "platform/SysUtils.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace vcl {

// A picture file that cannot be read.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

constexpr int MaxIconImages = 64;

struct IconImage {
    int Width = 0;
    int Height = 0;
    // Width × Height pixels, top row first, each 0xAARRGGBB with straight
    // (not premultiplied) alpha; a transparent pixel of a masked image is 0.
    std::vector<std::uint32_t> Argb;
};

// Every image of the file but the PNG ones, in the directory's order.
std::vector<IconImage> ReadIconFile(std::string_view bytes);

}  // namespace vcl
