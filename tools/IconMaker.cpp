#include "tools/IconMaker.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace icons {

// The position is what counts: picture digits, ICO nibbles and the SVG colour loop all index this
// array, so reordering it recolours the icons. The digit 'c' is index 12, 0x0000FF.
const std::array<std::uint32_t, 16> StandardPalette{
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

namespace {

// Index of 0xC0C0C0 in StandardPalette.
constexpr int Silver = 7;
constexpr std::uint32_t BitmapHeaderBytes = 40;
constexpr std::uint32_t ColorRowBytes = IconSide / 2;  // two pixels a byte
// For 16 pixels this is 47 / 32 * 4 = 4 bytes, of which two carry bits. A colour row is 8 bytes,
// already a multiple of 4, so it needs no padding.
constexpr std::uint32_t MaskRowBytes = (IconSide + 31) / 32 * 4;  // a bit a pixel, padded to 4 bytes
// (8 + 4) * 16 = 192 bytes.
constexpr std::uint32_t PixelBytes = (ColorRowBytes + MaskRowBytes) * IconSide;
constexpr std::uint32_t ImageOffset = 6 + 16;  // after the header and the one directory entry
// 40 + 64 + 192 = 296 bytes; the 22 bytes in front of them bring the file to 318. MakeIconFile
// writes this number before the data, so it has to agree with what is appended there.
constexpr std::uint32_t ImageBytes = BitmapHeaderBytes + 4 * StandardPalette.size() + PixelBytes;

// Low byte first, whatever the host's byte order: 0x1234 becomes 34 12. Bits above the sixteenth
// are dropped.
void Put16(std::string& out, unsigned value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}

void Put32(std::string& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// An icon image's BITMAPINFOHEADER, uncompressed: its height counts the
// colour rows and the mask rows; no pixels per metre, every colour
// important.
void PutBitmapHeader(std::string& out, std::uint32_t side, unsigned bitsPerPixel, std::uint32_t pixelBytes,
                     std::uint32_t coloursUsed)
{
    Put32(out, BitmapHeaderBytes);
    Put32(out, side);
    Put32(out, 2 * side);
    Put16(out, 1);  // planes
    Put16(out, bitsPerPixel);
    Put32(out, 0);  // uncompressed
    Put32(out, pixelBytes);
    Put32(out, 0);  // pixels per metre, across
    Put32(out, 0);  // and down
    Put32(out, coloursUsed);
    Put32(out, 0);  // colours important: all
}

// PNG and zlib numbers are big-endian.
void PutBig32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>(value >> shift & 0xFF);
}

// The CRC-32 that PNG uses, worked bit by bit without a table. The register starts as all ones and
// is inverted at the end.
std::uint32_t Crc32(std::string_view bytes)
{
    std::uint32_t crc = 0xFFFFFFFF;
    // The bytes must be unsigned: a negative char would be sign-extended and flip the register's
    // upper 24 bits.
    for (const unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc >> 1 ^ (crc & 1 ? 0xEDB88320 : 0);
    }
    return ~crc;
}

// Two running sums, each reduced at every step, so both stay below 65536 and fit side by side in
// the result. For the single byte 97, low and high both become 98 and the sum is 0x00620062.
std::uint32_t Adler32(std::string_view bytes)
{
    constexpr std::uint32_t modulus = 65521;
    std::uint32_t low = 1, high = 0;
    for (const unsigned char byte : bytes) {
        low = (low + byte) % modulus;
        high = (high + low) % modulus;
    }
    return high << 16 | low;
}

// A zlib stream of the bytes as they are: "stored" deflate blocks, each
// at most 65535 bytes.
std::string ZlibStored(std::string_view bytes)
{
    constexpr std::size_t blockBytes = 0xFFFF;
    std::string out = "\x78\x01";  // deflate with a 32 KiB window; no dictionary, level "fastest"
    // Taken before the loop, which eats `bytes` from the front.
    const std::uint32_t check = Adler32(bytes);
    // The body runs at least once, so empty input still gets the final block a deflate stream
    // needs. A 256-pixel PNG has 256 * 1025 = 262400 bytes of rows: four full blocks and a last
    // one of 260.
    do {
        const std::string_view block = bytes.substr(0, blockBytes);
        // Removed before the flag is written, because the flag asks whether anything is left.
        bytes.remove_prefix(block.size());
        out += static_cast<char>(bytes.empty() ? 1 : 0);  // the last block's flag, type 00: stored
        Put16(out, block.size());
        // The length again with its bits inverted, as a stored block requires: 260 is 0x0104, then
        // 0xFEFB.
        Put16(out, ~block.size() & 0xFFFF);
        out += block;
    } while (!bytes.empty());
    PutBig32(out, check);
    return out;
}

void PutChunk(std::string& out, std::string_view type, std::string_view data)
{
    // The length counts the data alone, while the checksum below covers the type as well.
    PutBig32(out, data.size());
    const std::string checked = std::string(type) + std::string(data);
    out += checked;
    PutBig32(out, Crc32(checked));
}

// The pixel a character draws: a palette index or Transparent.
std::optional<int> PixelOf(char c)
{
    // Capital letters are not accepted; 'c' gives 12.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c == '.')
        return Transparent;
    return std::nullopt;
}

std::string Hex(std::uint32_t rgb)
{
    // Room for '#', six digits and the closing zero, which is enough for values up to 0xFFFFFF.
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb));
    return text;
}

// Each colour as one path, a rectangle per run of its pixels in a row.
std::string MakeSvg(const Picture& picture)
{
    const std::string side = std::to_string(IconSide);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + side + "\" height=\"" + side +
                      "\" viewBox=\"0 0 " + side + " " + side + "\" shape-rendering=\"crispEdges\">\n";
    // Transparent is -1 and so never equals a colour here: those pixels get no path.
    for (int color = 0; color < static_cast<int>(StandardPalette.size()); ++color) {
        std::string path;
        for (int y = 0; y < IconSide; ++y) {
            int x = 0;
            // Steps over whole runs of equal pixels, whatever their colour, and draws those of the
            // current one. A run over x = 3 to 5 in row 2 gives "M3 2h3v1h-3z".
            while (x < IconSide) {
                int end = x + 1;
                while (end < IconSide && picture[y][end] == picture[y][x])
                    ++end;
                const std::string run = std::to_string(end - x);
                if (picture[y][x] == color)
                    path += "M" + std::to_string(x) + " " + std::to_string(y) + "h" + run + "v1h-" + run + "z";
                x = end;
            }
        }
        if (!path.empty())
            svg += "  <path fill=\"" + Hex(StandardPalette[color]) + "\" d=\"" + path + "\"/>\n";
    }
    return svg + "</svg>\n";
}

// A PNG of the picture, `scale` pixels a side for each of its pixels.
std::string MakePng(const Picture& picture, int scale)
{
    const int side = IconSide * scale;
    std::string rows;
    for (int y = 0; y < side; ++y) {
        rows += '\0';  // the row's filter: none
        for (int x = 0; x < side; ++x) {
            // Integer division repeats each pixel `scale` times both ways: at scale 3, output
            // columns 0 to 2 all read picture column 0.
            const int color = picture[y / scale][x / scale];
            // Moves the colour up a byte and puts full opacity below it: 0xC0C0C0 becomes
            // 0xC0C0C0FF, which big-endian order writes as red, green, blue, alpha.
            PutBig32(rows, color == Transparent ? 0 : StandardPalette[color] << 8 | 0xFF);
        }
    }
    std::string header;
    PutBig32(header, side);
    PutBig32(header, side);
    // The explicit length keeps the zero bytes; a plain literal would end at the first of them.
    header += std::string_view("\x08\x06\x00\x00\x00", 5);  // 8 bits a sample, RGBA; deflate, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", ZlibStored(rows));
    PutChunk(png, "IEND", "");
    return png;
}

}  // namespace

Picture ReadPicture(std::string_view text)
{
    Picture picture{};
    int rows = 0;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a newline must be handled apart: npos + 1 wraps to 0, nothing would
        // be removed and the loop would never end.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Skipped lines are counted too, so the number matches what an editor shows.
        const std::string where = "line " + std::to_string(++lineNumber) + ": ";
        if (line.empty() || line.front() == '#')
            continue;
        // Checked before the row is stored, since picture[rows] would lie outside the array.
        if (rows == IconSide)
            throw std::runtime_error(where + "more than " + std::to_string(IconSide) + " rows of pixels");
        // A carriage return counts as a character, so a row ending in CR LF is refused as 17
        // pixels.
        if (line.size() != IconSide)
            throw std::runtime_error(where + std::to_string(line.size()) + " pixels, " + std::to_string(IconSide) +
                                     " expected");
        for (int x = 0; x < IconSide; ++x) {
            const std::optional<int> pixel = PixelOf(line[x]);
            if (!pixel)
                throw std::runtime_error(where + "'" + line[x] + "' is neither '.' nor a colour 0-f");
            picture[rows][x] = *pixel;
        }
        ++rows;
    }
    // Too few rows can be known only at the end of the text; empty text ends up here with 0.
    if (rows != IconSide)
        throw std::runtime_error(std::to_string(rows) + " rows of pixels, " + std::to_string(IconSide) + " expected");
    return picture;
}

std::string MakeIconFile(const Picture& picture, std::optional<int> ground)
{
    std::string out;
    // The header: reserved, an icon, one image. Its directory entry.
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, 1);
    out += static_cast<char>(IconSide);
    out += static_cast<char>(IconSide);
    out += static_cast<char>(StandardPalette.size());
    out += '\0';
    Put16(out, 1);  // planes
    Put16(out, 4);  // bits per pixel
    Put32(out, ImageBytes);
    Put32(out, ImageOffset);

    PutBitmapHeader(out, IconSide, 4, PixelBytes, StandardPalette.size());

    for (std::uint32_t rgb : StandardPalette)
        Put32(out, rgb);  // blue, green, red, 0: the bytes of 0x00RRGGBB, little-endian

    const auto colorAt = [&](int x, int y) { return picture[y][x] == Transparent ? ground.value_or(0) : picture[y][x]; };
    for (int y = IconSide - 1; y >= 0; --y)
        for (int x = 0; x < IconSide; x += 2)
            out += static_cast<char>(colorAt(x, y) << 4 | colorAt(x + 1, y));
    for (int y = IconSide - 1; y >= 0; --y) {
        std::string row(MaskRowBytes, '\0');
        for (int x = 0; x < IconSide; ++x)
            if (picture[y][x] == Transparent && !ground)
                row[x / 8] = static_cast<char>(row[x / 8] | 0x80 >> x % 8);
        out += row;
    }
    return out;
}

namespace {

// A 32-bit bitmap of the picture scaled up: BITMAPINFOHEADER, blue, green,
// red and alpha rows, the mask rows, bottom-up.
std::string MakeBitmap(const Picture& picture, int scale)
{
    const int side = IconSide * scale;
    const std::uint32_t maskRow = (side + 31) / 32 * 4;
    std::string out;
    PutBitmapHeader(out, side, 32, (side * 4 + maskRow) * side, 0);
    for (int y = side - 1; y >= 0; --y)
        for (int x = 0; x < side; ++x) {
            const int color = picture[y / scale][x / scale];
            Put32(out, color == Transparent ? 0 : 0xFF000000 | StandardPalette[color]);
        }
    for (int y = side - 1; y >= 0; --y) {
        std::string row(maskRow, '\0');
        for (int x = 0; x < side; ++x)
            if (picture[y / scale][x / scale] == Transparent)
                row[x / 8] = static_cast<char>(row[x / 8] | 0x80 >> x % 8);
        out += row;
    }
    return out;
}

}  // namespace

std::string MakeWindowsIconFile(const Picture& picture)
{
    std::vector<std::string> images;
    for (const int side : WindowsIconSides)
        images.push_back(side < 256 ? MakeBitmap(picture, side / IconSide) : MakePng(picture, side / IconSide));
    std::string out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, static_cast<unsigned>(images.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int side = WindowsIconSides[i];
        out += static_cast<char>(side % 256);  // 0 is 256
        out += static_cast<char>(side % 256);
        out += '\0';  // no palette
        out += '\0';
        Put16(out, 1);   // planes
        Put16(out, 32);  // bits per pixel
        Put32(out, static_cast<std::uint32_t>(images[i].size()));
        Put32(out, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const std::string& image : images)
        out += image;
    return out;
}

std::vector<GeneratedFile> MakeProgramIcons(const Picture& picture)
{
    return {
        {"forms/mainicon.ico", MakeIconFile(picture)},
        {"forms/abouticon.ico", MakeIconFile(picture, Silver)},
        {"data/icons/tokotoko-bell.svg", MakeSvg(picture)},
        {"data/icons/tokotoko-bell.ico", MakeWindowsIconFile(picture)},
    };
}

// MakeThemeIcons divides these sides by IconSide. A side of 40 would give scale 2 and so a
// 32-pixel image under a 40x40 path; this stops the build instead.
static_assert(std::ranges::all_of(ThemeIconSides, [](int side) { return side % IconSide == 0; }));

std::vector<GeneratedFile> MakeThemeIcons(const Picture& picture)
{
    std::vector<GeneratedFile> files;
    for (const int side : ThemeIconSides) {
        const std::string size = std::to_string(side);
        files.push_back({size + "x" + size + "/apps/tokotoko-bell.png", MakePng(picture, side / IconSide)});
    }
    return files;
}

}  // namespace icons
