// Texts, fonts, colours and icons at the Windows edge. CP932 becomes
// UTF-16 here, through the layer's own tables, and goes to the W
// functions; the A functions and the system's code page are never used,
// so Japanese shows the same under any locale.
#pragma once

#include <windows.h>

#include "platform/Backend.h"

#include <map>
#include <string>
#include <tuple>

namespace vcl {

std::wstring Wide(const AnsiString& text);
AnsiString Narrow(const wchar_t* text, size_t length);
// A window's text, read back.
AnsiString WindowText(::HWND window);

// A caption in the system's own form: '&' doubled, one '&' before the
// accelerator.
std::wstring AmpersandText(const AcceleratedText& caption);

// The layer's units are the pixels of a 96-dpi screen; a window shows
// them at its own screen's pixels per inch.
int DpiOf(::HWND window);
int SystemDpi();
inline int ToDevice(int units, int dpi) { return MulDiv(units, dpi, 96); }
inline int FromDevice(int pixels, int dpi) { return MulDiv(pixels, 96, dpi); }

// A colour as the layer sends it (0x00BBGGRR, system colours resolved) is
// a COLORREF already.
COLORREF ToColorRef(TColor color);

// The fonts asked for, made once each and kept for the backend's life.
// "ＭＳ Ｐゴシック" and the other Windows names are the system's own; the
// character set is Shift-JIS, so a system without the font picks a
// Japanese one (wine: IPAGothic).
class FontCache {
public:
    FontCache() = default;
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;
    // The font at a screen of `dpi` pixels per inch (its height in the
    // layer's units, or the MessageFont's pixels at 96): set at any scale
    // as it is at 96, condensed by the same proportion, so a text takes
    // the room the layout gives it at every scale.
    HFONT Get(const FontSpec& font, int dpi = 96);

private:
    using Key = std::tuple<std::string, int, bool, bool, bool, bool, int>;
    std::map<Key, HFONT> FFonts;
};

// The font of the system's own texts (message boxes, tooltips) at their
// size, in the Japanese gothic of the forms: the system's may have no
// Japanese (wine's, in a locale other than Japanese).
FontSpec MessageFont();

// An icon from the bytes of an .ico file: the image closest to `size`
// pixels (0: the file's first), drawn `scale` times as large pixel for pixel. Null when the file
// holds none the layer can read.
::HICON MakeIcon(const std::string& icoFile, int size, int scale = 1);

}  // namespace vcl
