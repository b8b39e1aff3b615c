// Reading icon files: the program's own, every depth, and broken ones.
#include "platform/EmbeddedFiles.h"
#include "platform/IconFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace vcl;

namespace {

constexpr std::uint32_t Lime = 0xFF00FF00;
constexpr std::uint32_t Silver = 0xFFC0C0C0;

std::string Embedded(std::string_view name)
{
    const std::string* file = FindEmbeddedFile(name);
    return file ? *file : std::string();
}

// The message of the EInvalidGraphic the bytes raise, or "" when they read.
// They are read from a buffer of exactly their size, so that the address
// sanitizer sees a read past its end.
std::string ErrorOf(std::string_view bytes)
{
    const auto buffer = std::make_unique<char[]>(bytes.size());
    std::memcpy(buffer.get(), bytes.data(), bytes.size());
    try {
        ReadIconFile(std::string_view(buffer.get(), bytes.size()));
    } catch (const EInvalidGraphic& e) {
        return e.Message().Bytes();
    }
    return "";
}

// The test files are written here from the file format alone, apart from
// tools/IconMaker, so that the reader and the maker share no mistake.

std::string LittleEndian(std::uint32_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> 8 * i & 0xFF);
    return out;
}

// An image to write into a test file, top row first.
struct TestImage {
    int Width = 0, Height = 0, BitCount = 0;
    std::vector<std::uint32_t> Palette;  // 0xRRGGBB
    std::vector<std::uint32_t> Pixels;   // palette indexes, or 0xAARRGGBB at 24 and 32 bits
    std::vector<bool> Transparent;       // the mask; empty for none set
};

// Writes the bitmap the plain way: header, palette (its colour count given
// only when it is short), colour rows bottom-up, mask rows bottom-up, each
// row padded to 4 bytes.
std::string BitmapOf(const TestImage& image)
{
    const bool fullPalette = image.BitCount <= 8 && image.Palette.size() == 1u << image.BitCount;
    std::string out = LittleEndian(40, 4) + LittleEndian(image.Width, 4) + LittleEndian(2 * image.Height, 4) +
                      LittleEndian(1, 2) + LittleEndian(image.BitCount, 2) +
                      std::string(16, '\0') +  // compression, image size, pixels per metre across and down
                      LittleEndian(fullPalette ? 0 : image.Palette.size(), 4) + LittleEndian(0, 4);
    for (std::uint32_t rgb : image.Palette)
        out += LittleEndian(rgb, 4);

    for (int y = image.Height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < image.Width; ++x) {
            const std::uint32_t pixel = image.Pixels[y * image.Width + x];
            if (image.BitCount >= 24) {
                for (int byte = 0; byte < image.BitCount / 8; ++byte)
                    row += static_cast<char>(pixel >> 8 * byte & 0xFF);
                continue;
            }
            const int bit = x * image.BitCount;
            if (bit % 8 == 0)
                row += '\0';
            row.back() = static_cast<char>(row.back() | pixel << (8 - image.BitCount - bit % 8));
        }
        out += row + std::string((4 - row.size() % 4) % 4, '\0');
    }
    const std::size_t maskStride = (image.Width + 31) / 32 * 4;
    for (int y = image.Height - 1; y >= 0; --y) {
        std::string row(maskStride, '\0');
        for (int x = 0; x < image.Width; ++x)
            if (!image.Transparent.empty() && image.Transparent[y * image.Width + x])
                row[x / 8] = static_cast<char>(row[x / 8] | 0x80 >> x % 8);
        out += row;
    }
    return out;
}

// An icon file of the given images' bitmaps, then of ready-made data (a
// PNG).
std::string IconFileOf(const std::vector<TestImage>& images, const std::vector<std::string>& pngs = {})
{
    struct Entry {
        int Width, Height;
        std::string Data;
    };
    std::vector<Entry> entries;
    for (const TestImage& image : images)
        entries.push_back({image.Width, image.Height, BitmapOf(image)});
    for (const std::string& png : pngs)
        entries.push_back({32, 32, png});

    std::string out = LittleEndian(0, 2) + LittleEndian(1, 2) + LittleEndian(entries.size(), 2);
    std::uint32_t offset = 6 + 16 * entries.size();
    for (const Entry& entry : entries) {
        out += LittleEndian(entry.Width, 1) + LittleEndian(entry.Height, 1);  // 256 is 0
        out += std::string(6, '\0') + LittleEndian(entry.Data.size(), 4) + LittleEndian(offset, 4);
        offset += entry.Data.size();
    }
    for (const Entry& entry : entries)
        out += entry.Data;
    return out;
}

// The pixels a test image should read as.
std::vector<std::uint32_t> ExpectedArgb(const TestImage& image, bool alphaChannel)
{
    std::vector<std::uint32_t> argb;
    for (std::size_t i = 0; i < image.Pixels.size(); ++i) {
        const std::uint32_t pixel = image.BitCount <= 8 ? image.Palette[image.Pixels[i]] : image.Pixels[i];
        if (alphaChannel)
            argb.push_back(pixel);
        else
            argb.push_back(!image.Transparent.empty() && image.Transparent[i] ? 0 : pixel | 0xFF000000);
    }
    return argb;
}

// 9 × 2 pixels: a mask row spans two bytes, and no depth fills its rows
// without padding. The 1- and 4-bit palettes are full, the 8-bit one is
// short.
TestImage Sample(int bitCount)
{
    TestImage image{9, 2, bitCount, {}, {}, {}};
    for (int i = 0; i < 18; ++i)
        image.Transparent.push_back(i % 4 == 0 || i == 8);
    if (bitCount <= 8) {
        const std::uint32_t colors = bitCount == 1 ? 2 : 16;
        for (std::uint32_t i = 0; i < colors; ++i)
            image.Palette.push_back(0x010203 * i ^ 0x804020 * (i % 3));
        for (int i = 0; i < 18; ++i)
            image.Pixels.push_back((i * 7 + 3) % colors);
    } else {
        for (std::uint32_t i = 0; i < 18; ++i)
            image.Pixels.push_back((bitCount == 32 ? 0x10000000 * (i % 16) : 0) | 0x0E1D2C * i);
    }
    return image;
}

TEST(ReadIconFile, TheProgramsIcons)
{
    const std::vector<IconImage> main = ReadIconFile(Embedded("mainicon.ico"));
    const std::vector<IconImage> about = ReadIconFile(Embedded("abouticon.ico"));
    ASSERT_EQ(main.size(), 1u);
    ASSERT_EQ(about.size(), 1u);
    for (const IconImage& image : {main[0], about[0]}) {
        EXPECT_EQ(image.Width, 16);
        EXPECT_EQ(image.Height, 16);
        ASSERT_EQ(image.Argb.size(), 256u);
    }
    const auto at = [](const IconImage& image, int x, int y) { return image.Argb[y * 16 + x]; };
    // The walker's head, top row first; the ground in the corner.
    EXPECT_EQ(at(main[0], 7, 1), Lime);
    EXPECT_EQ(at(about[0], 7, 1), Lime);
    EXPECT_EQ(at(main[0], 7, 0), 0u);
    EXPECT_EQ(at(about[0], 7, 0), Silver);
    // The same figure: silver in the about icon exactly where the main
    // icon is transparent, and nothing else transparent.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(about[0].Argb[i], main[0].Argb[i] == 0 ? Silver : main[0].Argb[i]) << "pixel " << i;
}

TEST(ReadIconFile, EveryDepth)
{
    for (int bitCount : {1, 4, 8, 24, 32}) {
        const TestImage image = Sample(bitCount);
        const std::vector<IconImage> read = ReadIconFile(IconFileOf({image}));
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].Width, 9);
        EXPECT_EQ(read[0].Height, 2);
        EXPECT_EQ(read[0].Argb, ExpectedArgb(image, bitCount == 32)) << bitCount << " bits";
    }
}

TEST(ReadIconFile, AlphaChannelOrMask)
{
    // A 32-bit image whose alpha bytes are all zero takes the mask.
    TestImage image = Sample(32);
    for (std::uint32_t& pixel : image.Pixels)
        pixel &= 0xFFFFFF;
    EXPECT_EQ(ReadIconFile(IconFileOf({image}))[0].Argb, ExpectedArgb(image, false));
    // One alpha byte is enough to take the alpha channel, mask or not.
    image.Pixels[17] |= 0x01000000;
    EXPECT_EQ(ReadIconFile(IconFileOf({image}))[0].Argb, ExpectedArgb(image, true));
}

TEST(ReadIconFile, AColourPastAShortPaletteIsRefused)
{
    TestImage image = Sample(8);
    image.Pixels[5] = 16;
    EXPECT_EQ(ErrorOf(IconFileOf({image})), "Invalid icon: image 1: colour 16 past the palette of 16");
}

TEST(ReadIconFile, SeveralImagesInOrderPngSkipped)
{
    TestImage large{256, 256, 1, {0x000000, 0xFFFFFF}, std::vector<std::uint32_t>(256 * 256), {}};
    large.Pixels[255 * 256 + 255] = 1;  // bottom right
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of a PNG";
    const std::vector<IconImage> read = ReadIconFile(IconFileOf({Sample(4), large}, {png}));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].Width, 9);
    EXPECT_EQ(read[1].Width, 256);  // 0 in the directory
    EXPECT_EQ(read[1].Height, 256);
    EXPECT_EQ(read[1].Argb.front(), 0xFF000000);
    EXPECT_EQ(read[1].Argb.back(), 0xFFFFFFFF);

    EXPECT_EQ(ErrorOf(IconFileOf({}, {png})), "Invalid icon: only PNG images, which are not read");
}

TEST(ReadIconFile, BrokenFilesSayWhatIsWrong)
{
    // Offsets into mainicon.ico: the directory entry, then the bitmap header.
    const std::string good = Embedded("mainicon.ico");
    ASSERT_EQ(good.size(), 318u);
    constexpr std::size_t count = 4, entrySize = 14, entryOffset = 18;
    constexpr std::size_t headerSize = 22, width = 26, height = 30, planes = 34, bitCount = 36, compression = 38,
                          colorsUsed = 54;
    const auto patched = [&](std::size_t at, std::uint32_t value, int bytes = 4) {
        return std::string(good).replace(at, bytes, LittleEndian(value, bytes));
    };
    const std::string image = "Invalid icon: image 1: ";
    struct Case {
        std::string bytes, error;
    } cases[] = {
        {"", "Invalid icon: file shorter than its header"},
        {patched(2, 2, 2), "Invalid icon: not an icon file"},  // a cursor
        {patched(0, 1, 2), "Invalid icon: not an icon file"},
        {patched(count, 0, 2), "Invalid icon: no images"},
        {patched(count, 65, 2), "Invalid icon: 65 images, at most 64 read"},
        {patched(count, 0xFFFF, 2), "Invalid icon: 65535 images, at most 64 read"},
        {patched(count, 20, 2), "Invalid icon: directory past the end of the file"},
        // The second entry would be the bitmap header's bytes.
        {patched(count, 2, 2), "Invalid icon: image 2: data past the end of the file"},
        {patched(entryOffset, 318), image + "data past the end of the file"},
        {patched(entryOffset, 0xFFFFFFFF), image + "data past the end of the file"},
        {patched(entrySize, 297), image + "data past the end of the file"},
        {patched(entrySize, 0xFFFFFFFF), image + "data past the end of the file"},
        {patched(entrySize, 39), image + "header past the end of its data"},
        {patched(headerSize, 12), image + "header of 12 bytes, at least 40 expected"},
        {patched(headerSize, 297), image + "header past the end of its data"},
        {patched(headerSize, 0xFFFFFFFF), image + "header past the end of its data"},
        {patched(width, 0), image + "bitmap of 0 x 32 pixels, 16 x 32 expected"},
        {patched(width, 0x7FFFFFFF),
         image + "bitmap of 2147483647 x 32 pixels, 16 x 32 expected"},
        {patched(height, 16), image + "bitmap of 16 x 16 pixels, 16 x 32 expected"},
        {patched(height, 0xFFFFFFE0),
         image + "bitmap of 16 x -32 pixels, 16 x 32 expected"},
        {patched(height, 0x80000000),
         image + "bitmap of 16 x -2147483648 pixels, 16 x 32 expected"},
        // 0 in the directory is 256.
        {patched(6, 0, 1), image + "bitmap of 16 x 32 pixels, 256 x 32 expected"},
        {patched(planes, 0, 2), image + "0 planes, 1 expected"},
        {patched(bitCount, 0, 2), image + "0 bits per pixel, not 1, 4, 8, 24 or 32"},
        {patched(bitCount, 16, 2), image + "16 bits per pixel, not 1, 4, 8, 24 or 32"},
        {patched(compression, 2), image + "compression 2, only uncompressed images are read"},  // run-length
        {patched(compression, 3), image + "compression 3, only uncompressed images are read"},  // bit fields
        {patched(colorsUsed, 17), image + "palette of 17 colours, at most 16 possible"},
        {patched(colorsUsed, 0xFFFFFFFF), image + "palette of 4294967295 colours, at most 16 possible"},
        // 8 bits a pixel need twice the pixel bytes, 24 bits six times.
        {patched(bitCount, 8, 2), image + "pixels past the end of its data"},
        {patched(bitCount, 24, 2), image + "pixels past the end of its data"},
        // The header grown by a byte pushes the mask's last byte out.
        {patched(headerSize, 41), image + "pixels past the end of its data"},
        {good.substr(0, 22) + "\x89PNG", image + "data past the end of the file"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf(c.bytes), c.error) << testing::PrintToString(c.bytes.substr(0, 64));
}

TEST(ReadIconFile, EveryTruncationIsRefusedWithoutReadingPastIt)
{
    for (const char* name : {"mainicon.ico", "abouticon.ico"}) {
        const std::string file = Embedded(name);
        ASSERT_FALSE(file.empty()) << name;
        for (std::size_t length = 0; length < file.size(); ++length)
            EXPECT_NE(ErrorOf(file.substr(0, length)), "") << name << " cut to " << length;
    }
}

TEST(ReadIconFile, AnyBytesAreReadSafely)
{
    // Every byte value in every position of a file of each depth either
    // reads or raises EInvalidGraphic; nothing else happens.
    for (int bitCount : {1, 4, 8, 24, 32}) {
        const std::string base = IconFileOf({Sample(bitCount)});
        for (std::size_t at = 0; at < base.size(); ++at)
            for (int value = 0; value < 256; ++value) {
                std::string file = base;
                file[at] = static_cast<char>(value);
                ErrorOf(file);
            }
    }
}

}  // namespace
