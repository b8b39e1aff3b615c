/*
 * Converts the layer's texts, font requests and icon files into what the W functions and GDI take,
 * and window text back. A font request is looked up in the cache first; only a miss searches for
 * an installed face and creates the font. The cache's map is the only state kept between calls.
 * Its fonts stay the cache's to delete, while an icon passes to the caller.
 */
#include "platform/win32/Win32Text.h"

#include "platform/IconFile.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace vcl {

std::wstring Wide(const AnsiString& text)
{
    std::wstring wide(static_cast<size_t>(text.Length()), L'\0');
    // Cut to the count ToUtf16 returns, so units left unused do not stay as trailing nulls.
    wide.resize(text.ToUtf16(reinterpret_cast<char16_t*>(wide.data())));
    return wide;
}

AnsiString Narrow(const wchar_t* text, size_t length)
{
    return AnsiString::FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

AnsiString WindowText(::HWND window)
{
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    // GetWindowTextW needs room for its closing null but does not count it, so the extra unit goes
    // again here.
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return Narrow(text.data(), text.size());
}

std::wstring AmpersandText(const AcceleratedText& caption)
{
    const std::string& shown = caption.Shown.Bytes();
    std::string marked;
    marked.reserve(shown.size() + 2);
    // AcceleratorAt counts bytes, and '&' is never the second byte of a CP932 character, so bytes
    // can be compared singly. "A&B" with index 2 becomes "A&&&B"; an index outside the text, such
    // as -1, marks nothing.
    for (size_t i = 0; i < shown.size(); ++i) {
        if (static_cast<int>(i) == caption.AcceleratorAt)
            marked += '&';
        if (shown[i] == '&')
            marked += '&';
        marked += shown[i];
    }
    return Wide(AnsiString(std::move(marked)));
}

int DpiOf(::HWND window)
{
    const UINT dpi = window ? GetDpiForWindow(window) : 0;
    return dpi ? static_cast<int>(dpi) : SystemDpi();
}

int SystemDpi()
{
    const UINT dpi = GetDpiForSystem();
    return dpi ? static_cast<int>(dpi) : 96;
}

COLORREF ToColorRef(TColor color) { return static_cast<COLORREF>(color & 0xFFFFFF); }

FontCache::~FontCache()
{
    // No control may still be using these handles. The stock font of Get's last fallback may be
    // among them; deleting a stock object does no harm.
    for (auto& [key, font] : FFonts)
        DeleteObject(font);
}

namespace {

bool Installed(const std::wstring& face)
{
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    // copy() writes no null: the zeroed structure supplies it, and a longer name is cut at 31
    // characters.
    face.copy(wanted.lfFaceName, LF_FACESIZE - 1);
    HDC dc = GetDC(nullptr);
    bool found = false;
    EnumFontFamiliesExW(
        dc, &wanted, [](const LOGFONTW*, const TEXTMETRICW*, ::DWORD, LPARAM seen) -> int {
            *reinterpret_cast<bool*>(seen) = true;
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
}

// A face to ask for, and whether it is a stand-in to condense.
struct Face {
    std::wstring Name;
    bool Condensed = false;
};

// The face to ask for: the one named where it is installed, else Windows'
// own Japanese gothic of the same kind, else a stand-in that is (a system
// without Windows' Japanese fonts, such as wine with the IPA fonts),
// proportional where the name says so ("Ｐ").
Face FaceFor(const std::wstring& name)
{
    if (name.empty() || Installed(name))
        return {name};
    const bool proportional = name.find(L'Ｐ') != std::wstring::npos || name.find(L"UI") != std::wstring::npos;
    const std::wstring windows = proportional ? L"MS PGothic" : L"MS Gothic";
    if (Installed(windows))
        return {windows};
    for (const char* standIn : proportional ? ProportionalStandInGothics : FixedStandInGothics) {
        const std::wstring face(standIn, standIn + std::char_traits<char>::length(standIn));
        if (Installed(face))
            return {face, proportional};
    }
    // No candidate is installed: the name goes on as it is, and GDI's font mapper chooses.
    return {name};
}

// The average character width of a font at its own proportions.
int AverageWidth(HFONT font)
{
    HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return metrics.tmAveCharWidth;
}

}  // namespace

HFONT FontCache::Get(const FontSpec& font, int dpi)
{
    // The colour is left out, since an HFONT has none: requests differing only in colour share one
    // font.
    const Key key{font.Name.Bytes(), font.PixelHeight, font.Bold, font.Italic, font.Underline, font.StrikeOut, dpi};
    if (auto found = FFonts.find(key); found != FFonts.end())
        return found->second;
    const Face face = FaceFor(Wide(font.Name));
    // A negative height is the character's height, without the leading; a
    // width of 0 keeps the face's own proportions.
    const auto make = [&](int width) {
        return CreateFontW(-ToDevice(font.PixelHeight, dpi), width, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, font.Italic,
                           font.Underline, font.StrikeOut, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.Name.c_str());
    };
    HFONT made = nullptr;
    if (face.Condensed) {
        // Condensed at 96 pixels per inch, and that width scaled, so a
        // text keeps its proportions at every scale.
        int width = 0;
        if (dpi == 96) {
            if (HFONT natural = make(0)) {
                // The stretch is a percentage and the 50 rounds to the nearest pixel: an average
                // of 7 at a stretch of 90 would give 680 / 100 = 6.
                width = (AverageWidth(natural) * StandInGothicStretch + 50) / 100;
                DeleteObject(natural);
            }
        } else if (LOGFONTW atUnits{}; GetObjectW(Get(font), sizeof atUnits, &atUnits)) {
            // Get(font) asks for 96 dpi, so the recursion is one level deep and leaves that font
            // cached too. A width of 6 there becomes 9 at 144 dpi; 0 leads to the natural width
            // below.
            width = ToDevice(atUnits.lfWidth, dpi);
        }
        made = width > 0 ? make(width) : nullptr;
    }
    if (!made)
        made = make(0);
    if (!made)
        made = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    FFonts.emplace(key, made);
    return made;
}

FontSpec MessageFont()
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    FontSpec font;
    font.Name = AnsiString::FromUtf8("ＭＳ Ｐゴシック");
    // lfHeight is negative when it gives the character height, hence labs. If the call fails, the
    // zeroed metrics give 12; -15 gives 15.
    font.PixelHeight = std::max(12L, std::labs(metrics.lfMessageFont.lfHeight));
    return font;
}

::HICON MakeIcon(const std::string& icoFile, int size, int scale)
{
    std::vector<IconImage> images;
    try {
        images = ReadIconFile(icoFile);
    } catch (const EInvalidGraphic&) {
        return nullptr;
    }
    if (images.empty())
        return nullptr;
    const IconImage* best = &images.front();
    // Only a strictly closer width replaces the choice, so a tie keeps the earlier image: for size
    // 24, a 16 listed before a 32 stays.
    for (const IconImage& image : images)
        if (size > 0 && std::abs(image.Width - size) < std::abs(best->Width - size))
            best = &image;
    const int width = best->Width * scale, height = best->Height * scale;

    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = width;
    header.bV5Height = -height;  // top row first
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP color = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!color)
        return nullptr;
    auto* pixels = static_cast<std::uint32_t*>(bits);
    // Integer division repeats each source pixel in a block of scale by scale: at scale 2 and
    // source width 16, x 5, y 3 reads index 1 * 16 + 2 = 18.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[y * width + x] = best->Argb[static_cast<size_t>((y / scale) * best->Width + x / scale)];
    // The alpha channel decides; the mask only has to be there.
    const std::vector<std::uint8_t> clear(static_cast<size_t>((width + 15) / 16 * 2 * height), 0);
    // CreateBitmap expects rows padded to 16 bits: a width of 20 takes 4 bytes a row.
    HBITMAP mask = CreateBitmap(width, height, 1, 1, clear.data());
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = color;
    info.hbmMask = mask;
    ::HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so they go whether or not it succeeded; the caller
    // destroys the icon.
    DeleteObject(color);
    DeleteObject(mask);
    return icon;
}

}  // namespace vcl
