// The program's icons: made from their picture, read back by the layer.
#include "platform/IconFile.h"
#include "tools/IconMaker.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace icons;

namespace {

std::string SourceFile(std::string_view path)
{
    // Binary mode keeps line-end bytes unchanged, which a comparison byte for byte needs. A file
    // that cannot be opened reads as empty.
    std::ifstream file(std::string(TOKOTOKO_SOURCE_DIR) + "/" + std::string(path), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

TEST(IconMaker, CommittedFilesAreWhatThePictureMakes)
{
    // Comparing inside EXPECT_TRUE keeps the icons' raw bytes out of the failure message.
    for (const GeneratedFile& file : MakeProgramIcons(ReadPicture(SourceFile(PicturePath))))
        EXPECT_TRUE(SourceFile(file.Path) == file.Bytes)
            << file.Path << " differs from what " << PicturePath << " makes: build the target 'icons'";
}

TEST(IconMaker, ReadsBackAsDrawn)
{
    // Every colour and transparency, in every column.
    Picture picture;
    // The values run from -1 to 15 and start over: x + y = 16 gives 15, and 17 gives -1 again.
    // Neighbours differ, so a row shifted by one pixel would be noticed.
    for (int y = 0; y < IconSide; ++y)
        for (int x = 0; x < IconSide; ++x)
            picture[y][x] = (x + y) % 17 - 1;
    constexpr int silver = 7;
    // Without a ground, transparent pixels stay transparent; with one, they must come back in its
    // colour.
    for (std::optional<int> ground : {std::optional<int>(), std::optional<int>(silver)}) {
        const std::string file = MakeIconFile(picture, ground);
        // The parts are a 6-byte header, a 16-byte entry, a 40-byte bitmap header, 64 bytes of
        // palette, 128 of pixels at four bits each and 64 of mask, 318 in all.
        EXPECT_EQ(file.size(), 318u);
        const std::vector<vcl::IconImage> images = vcl::ReadIconFile(file);
        // These assertions end the test at once, since the loops below index the image and its
        // pixels.
        ASSERT_EQ(images.size(), 1u);
        ASSERT_EQ(images[0].Argb.size(), 256u);
        for (int y = 0; y < IconSide; ++y)
            for (int x = 0; x < IconSide; ++x) {
                const int color = picture[y][x] == Transparent ? ground.value_or(Transparent) : picture[y][x];
                const std::uint32_t expected = color == Transparent ? 0 : 0xFF000000 | StandardPalette[color];
                EXPECT_EQ(images[0].Argb[y * IconSide + x], expected) << x << ", " << y;
            }
    }
}

// The Windows program's icon: each size the same picture, every pixel a
// square of the picture's; its 256-pixel PNG is skipped by the reader.
TEST(IconMaker, TheWindowsIconHoldsEverySizeOfThePicture)
{
    const Picture picture = ReadPicture(SourceFile(PicturePath));
    const std::string file = MakeWindowsIconFile(picture);
    const std::vector<vcl::IconImage> images = vcl::ReadIconFile(file);
    ASSERT_EQ(images.size(), 3u);
    for (const vcl::IconImage& image : images) {
        SCOPED_TRACE(image.Width);
        ASSERT_EQ(image.Width, image.Height);
        ASSERT_EQ(image.Width % IconSide, 0);
        // At width 48 the scale is 3, so columns 45 to 47 all show the picture's column 15.
        const int scale = image.Width / IconSide;
        for (int y = 0; y < image.Height; ++y)
            for (int x = 0; x < image.Width; ++x) {
                const int color = picture[y / scale][x / scale];
                ASSERT_EQ(image.Argb[y * image.Width + x], color == Transparent ? 0 : 0xFF000000 | StandardPalette[color])
                    << x << ", " << y;
            }
    }
    EXPECT_EQ((std::vector<int>{images[0].Width, images[1].Width, images[2].Width}), (std::vector<int>{16, 32, 48}));
    // The last entry is the PNG of 256 (written 0).
    EXPECT_EQ(file[6 + 3 * 16], '\0');
    EXPECT_NE(file.find("\x89PNG"), std::string::npos);
}

TEST(IconMaker, PictureErrorsNameTheLine)
{
    const std::string row = std::string(IconSide, '.') + "\n";
    std::string rows;
    for (int i = 0; i < IconSide; ++i)
        rows += row;
    struct Case {
        std::string text, error;
    } cases[] = {
        {"# a comment\n\n" + rows.substr(row.size()) + "...\n", "line 18: 3 pixels, 16 expected"},
        {"......aaa......g\n" + rows, "line 1: 'g' is neither '.' nor a colour 0-f"},
        {"......aaa......A\n" + rows, "line 1: 'A' is neither '.' nor a colour 0-f"},
        {rows + row, "line 17: more than 16 rows of pixels"},
        {rows.substr(row.size()), "15 rows of pixels, 16 expected"},
        {"", "0 rows of pixels, 16 expected"},
    };
    for (const Case& c : cases) {
        try {
            // Returning normally is the failure here; the message of the exception is what gets
            // compared.
            ReadPicture(c.text);
            ADD_FAILURE() << "read: " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.error) << c.text;
        }
    }
    // The comment line takes no row, so the first pixel is still at row 0.
    EXPECT_EQ(ReadPicture("# comment\n" + rows)[0][0], Transparent);
}

}  // namespace
