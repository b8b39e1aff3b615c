// The program's icons, made from a picture drawn in text.
//
// The picture (PicturePath) is 16 lines of 16 characters, top row first,
// one character a pixel: '.' is transparent, a hexadecimal digit 0-f is
// that colour of the standard 16-colour palette. Empty lines and lines
// that start with '#' are left out.
//
// Each icon file holds one 16 × 16 image of 4 bits per pixel, 318 bytes:
// the header, one directory entry, a BITMAPINFOHEADER, the palette, the
// colour rows and the mask rows, bottom-up. A transparent pixel is colour
// 0 under a set mask bit; on a ground, it is the ground's colour and the
// mask is clear. The SVG draws each colour as one path of pixel squares.
//
// A PNG of the icon theme is the picture scaled up by a whole number, each
// pixel a square of them, in 8-bit RGBA (a transparent pixel is 0, 0, 0,
// 0), compressed by nothing: its zlib stream holds "stored" deflate blocks.
//
// The Windows program's icon holds each size of WindowsIconSides.
//
// `make_icons <source tree>` writes every file MakeProgramIcons lists (the
// build's `icons` target runs it on this tree); a test checks that the
// committed files are exactly what the picture makes. `make_icons <source
// tree> <theme dir>` writes the PNGs MakeThemeIcons lists; the build makes
// them for installing, and the install test compares them with the picture.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace icons {

constexpr int IconSide = 16;
constexpr int Transparent = -1;

// Palette indexes, or Transparent; top row first.
using Picture = std::array<std::array<int, IconSide>, IconSide>;

// The standard 16 colours, 0xRRGGBB, in the palette's order: black,
// maroon, green, olive, navy, purple, teal, silver, grey, red, lime,
// yellow, blue, fuchsia, aqua, white.
extern const std::array<std::uint32_t, 16> StandardPalette;

constexpr std::string_view PicturePath = "data/icons/tokotoko-bell.txt";

// A picture that is not 16 lines of 16 known characters raises
// std::runtime_error naming the line.
Picture ReadPicture(std::string_view text);

// An icon file of the picture; on a ground (a palette index), nothing is
// transparent.
std::string MakeIconFile(const Picture& picture, std::optional<int> ground = std::nullopt);

// The Windows program's icon: the picture in every size a scaled screen
// asks for (WindowsIconSides), each pixel a square; the small ones 32-bit
// bitmaps with alpha and the matching mask, 256 a PNG image, as Windows
// keeps its large icons.
constexpr int WindowsIconSides[] = {16, 32, 48, 256};
std::string MakeWindowsIconFile(const Picture& picture);

struct GeneratedFile {
    std::string Path;  // relative to the source tree
    std::string Bytes;
};

// The files made from the program's picture and kept in the source tree.
std::vector<GeneratedFile> MakeProgramIcons(const Picture& picture);

// The icon theme's sizes ("hicolor", which also takes the committed SVG),
// each a PNG at <side>x<side>/apps/tokotoko-bell.png.
constexpr int ThemeIconSides[] = {16, 32, 48, 64, 128, 256};
std::vector<GeneratedFile> MakeThemeIcons(const Picture& picture);

}  // namespace icons
