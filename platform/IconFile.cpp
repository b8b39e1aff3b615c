/*
 * Decodes the bytes of an icon file into images of 0xAARRGGBB pixels, top row first. ReadIconFile
 * checks the file header and directory, then hands each entry's slice of the file to ReadBitmap,
 * which checks the bitmap header, locates palette, colour rows and mask rows, and converts them.
 * The byte readers check no bounds themselves, so every size test has to come before the reads it
 * covers. Any failed check throws EInvalidGraphic and no images are returned; PNG entries are
 * skipped, and are an error only when nothing else is left.
 */
#include "platform/IconFile.h"

#include <string>

namespace vcl {
namespace {

constexpr std::size_t FileHeaderBytes = 6;
constexpr std::size_t EntryBytes = 16;
constexpr std::size_t BitmapHeaderBytes = 40;
constexpr std::uint32_t UncompressedRgb = 0;
constexpr std::string_view PngSignature("\x89PNG\r\n\x1a\n", 8);

[[noreturn]] void Fail(const std::string& what)
{
    throw EInvalidGraphic(AnsiString("Invalid icon: " + what));
}

// A byte and little-endian numbers, at an offset the caller has checked.
unsigned ByteAt(std::string_view bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]);
}

unsigned Read16(std::string_view bytes, std::size_t at)
{
    return ByteAt(bytes, at) | ByteAt(bytes, at + 1) << 8;
}

std::uint32_t Read32(std::string_view bytes, std::size_t at)
{
    return Read16(bytes, at) | static_cast<std::uint32_t>(Read16(bytes, at + 2)) << 16;
}

// The bytes of a row of pixels given top row first, from a block of rows
// stored bottom-up.
std::string_view RowFromTop(std::string_view block, std::uint64_t stride, int height, int y)
{
    // Row 0 of a 32-pixel-high image is the last one stored, at 31 * stride.
    return block.substr(static_cast<std::uint64_t>(height - 1 - y) * stride, stride);
}

// Bytes per row: `bits` per pixel, padded to a multiple of 4 bytes.
std::uint64_t Stride(int width, unsigned bits)
{
    // A 48-pixel mask row at 1 bit gives (48 + 31) / 32 = 2 units of 4 bytes, so 8 bytes although
    // 6 would hold the pixels.
    return (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
}

// 0x00RRGGBB from the blue, green and red bytes at `at`.
std::uint32_t RgbAt(std::string_view bytes, std::size_t at)
{
    return ByteAt(bytes, at + 2) << 16 | ByteAt(bytes, at + 1) << 8 | ByteAt(bytes, at);
}

// A side as the directory gives it: 0 is 256.
int Side(unsigned directoryByte)
{
    return directoryByte != 0 ? static_cast<int>(directoryByte) : 256;
}

// One image's bitmap: `data` is its bytes, within the file; the size comes
// from its directory entry. `where` starts each message.
IconImage ReadBitmap(std::string_view data, int width, int height, const std::string& where)
{
    // This comes before any field is read: all the fields used below lie within the first 40
    // bytes.
    if (data.size() < BitmapHeaderBytes)
        Fail(where + "header past the end of its data");
    const std::uint32_t headerSize = Read32(data, 0);
    if (headerSize < BitmapHeaderBytes)
        Fail(where + "header of " + std::to_string(headerSize) + " bytes, at least " +
             std::to_string(BitmapHeaderBytes) + " expected");
    if (headerSize > data.size())
        Fail(where + "header past the end of its data");

    const auto bitmapWidth = static_cast<std::int32_t>(Read32(data, 4));
    const auto bitmapHeight = static_cast<std::int32_t>(Read32(data, 8));
    // The bitmap's height counts the colour rows and the mask rows together, so a 32 x 32 image
    // declares 32 x 64. A negative height, which marks top-down rows, fails here too.
    if (bitmapWidth != width || bitmapHeight != 2 * static_cast<std::int64_t>(height))
        Fail(where + "bitmap of " + std::to_string(bitmapWidth) + " x " + std::to_string(bitmapHeight) +
             " pixels, " + std::to_string(width) + " x " + std::to_string(2 * height) + " expected");
    if (Read16(data, 12) != 1)
        Fail(where + std::to_string(Read16(data, 12)) + " planes, 1 expected");
    const unsigned bitCount = Read16(data, 14);
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        Fail(where + std::to_string(bitCount) + " bits per pixel, not 1, 4, 8, 24 or 32");
    if (Read32(data, 16) != UncompressedRgb)
        Fail(where + "compression " + std::to_string(Read32(data, 16)) + ", only uncompressed images are read");

    // The palette: as many colours as the header says, or else all the
    // depth can index; a 24- or 32-bit image may carry one it never uses.
    const std::uint32_t colorsUsed = Read32(data, 32);
    const std::uint32_t colorsIndexable = bitCount <= 8 ? 1u << bitCount : 256;
    if (colorsUsed > colorsIndexable)
        Fail(where + "palette of " + std::to_string(colorsUsed) + " colours, at most " +
             std::to_string(colorsIndexable) + " possible");
    // At 8 bits or fewer a count of 0 means the full palette, for example 16 colours at 4 bits; at
    // 24 or 32 bits it means there is none.
    const std::uint32_t paletteColors = colorsUsed != 0 || bitCount > 8 ? colorsUsed : colorsIndexable;

    const std::uint64_t colorStride = Stride(width, bitCount);
    const std::uint64_t maskStride = Stride(width, 1);
    // The palette starts after the header's declared size, not after a fixed 40 bytes, so a longer
    // header is stepped over. The offsets are 64-bit so that the sums cannot wrap before they are
    // compared with the data size.
    const std::uint64_t colorAt = headerSize + std::uint64_t{paletteColors} * 4;
    const std::uint64_t maskAt = colorAt + colorStride * height;
    // The mask comes last, so this one test covers the palette, the colour rows and the mask, and
    // the three slices below are complete.
    if (maskAt + maskStride * height > data.size())
        Fail(where + "pixels past the end of its data");
    const std::string_view palette = data.substr(headerSize, paletteColors * 4);
    const std::string_view colorRows = data.substr(colorAt, colorStride * height);
    const std::string_view maskRows = data.substr(maskAt, maskStride * height);

    IconImage image{width, height, {}};
    image.Argb.reserve(static_cast<std::size_t>(width) * height);
    bool alphaChannel = false;
    for (int y = 0; y < height; ++y) {
        const std::string_view row = RowFromTop(colorRows, colorStride, height, y);
        for (int x = 0; x < width; ++x) {
            if (bitCount <= 8) {
                const std::size_t bit = static_cast<std::size_t>(x) * bitCount;
                // The leftmost pixel sits in the highest bits. At 4 bits per pixel, x = 0 shifts
                // by 4 and takes the upper half of byte 0; x = 1 shifts by 0 and the mask of 15
                // keeps the lower half.
                const unsigned index = ByteAt(row, bit / 8) >> (8 - bitCount - bit % 8) & (colorsIndexable - 1);
                // A palette may be shorter than the depth can index, so a pixel can name a colour
                // that is not there; reading it would run past the palette slice.
                if (index >= paletteColors)
                    Fail(where + "colour " + std::to_string(index) + " past the palette of " +
                         std::to_string(paletteColors));
                image.Argb.push_back(0xFF000000 | RgbAt(palette, index * 4));
            } else {
                const std::size_t at = static_cast<std::size_t>(x) * (bitCount / 8);
                const std::uint32_t alpha = bitCount == 32 ? ByteAt(row, at + 3) : 0xFF;
                // One nonzero alpha byte anywhere makes the whole image use its own alpha.
                alphaChannel = alphaChannel || (bitCount == 32 && alpha != 0);
                image.Argb.push_back(alpha << 24 | RgbAt(row, at));
            }
        }
    }
    // With real alpha the mask is ignored. A 32-bit image whose alpha bytes are all 0 goes on to
    // the mask instead, or it would come out wholly invisible.
    if (alphaChannel)
        return image;

    for (int y = 0; y < height; ++y) {
        const std::string_view row = RowFromTop(maskRows, maskStride, height, y);
        for (int x = 0; x < width; ++x) {
            std::uint32_t& pixel = image.Argb[static_cast<std::size_t>(y) * width + x];
            const bool transparent = ByteAt(row, x / 8) >> (7 - x % 8) & 1;
            // A set mask bit clears the pixel, colour included. The others are forced opaque,
            // which matters for 32-bit images that arrive here with alpha 0.
            pixel = transparent ? 0 : pixel | 0xFF000000;
        }
    }
    return image;
}

}  // namespace

std::vector<IconImage> ReadIconFile(std::string_view bytes)
{
    if (bytes.size() < FileHeaderBytes)
        Fail("file shorter than its header");
    if (Read16(bytes, 0) != 0 || Read16(bytes, 2) != 1)
        Fail("not an icon file");
    const unsigned count = Read16(bytes, 4);
    if (count == 0)
        Fail("no images");
    if (count > MaxIconImages)
        Fail(std::to_string(count) + " images, at most " + std::to_string(MaxIconImages) + " read");
    // The whole directory is checked once here, so the loop can read its entries without further
    // tests.
    if (bytes.size() < FileHeaderBytes + EntryBytes * count)
        Fail("directory past the end of the file");

    std::vector<IconImage> images;
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t entryAt = FileHeaderBytes + EntryBytes * i;
        const std::string where = "image " + std::to_string(i + 1) + ": ";
        const std::uint32_t size = Read32(bytes, entryAt + 8);
        const std::uint32_t offset = Read32(bytes, entryAt + 12);
        // The offset is tested first so that the subtraction cannot go below zero; adding offset
        // and size as 32-bit numbers could wrap and pass.
        if (offset > bytes.size() || size > bytes.size() - offset)
            Fail(where + "data past the end of the file");
        const std::string_view data = bytes.substr(offset, size);
        // Skipped entries still count in the numbering, so messages give an image's place in the
        // directory, not in the result.
        if (data.starts_with(PngSignature))
            continue;
        images.push_back(ReadBitmap(data, Side(ByteAt(bytes, entryAt)), Side(ByteAt(bytes, entryAt + 1)), where));
    }
    // The count was not 0 and a bad bitmap would have thrown, so an empty result means every entry
    // was PNG.
    if (images.empty())
        Fail("only PNG images, which are not read");
    return images;
}

}  // namespace vcl
