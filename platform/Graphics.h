// Colours and fonts.
//
// A colour is 0x00BBGGRR, the platform's own layout, with the named
// colours below, or a system colour: clSystemColor with the index of a part
// of the desktop's scheme (the button face, the window, their texts), as
// on Windows. A system colour is no colour of its own: the layer resolves
// every one from the desktop's scheme as a whole (ColorToRGB) before it
// reaches a window, so a dark desktop gives dark faces with light texts
// everywhere, and a named colour is shown exactly as it is. A
// font's Height is negative for a character height in pixels, as
// descriptions store it; Size is in points at the screen's 96 pixels per
// inch. A TFont reports every change to its owner, which passes it on to
// the screen.
#pragma once

#include "platform/AnsiString.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vcl {

using TColor = std::int32_t;

enum : TColor {
    clBlack = 0x000000,
    clMaroon = 0x000080,
    clGreen = 0x008000,
    clNavy = 0x800000,
    clGray = 0x808080,
    clSilver = 0xC0C0C0,
    clRed = 0x0000FF,
    clLime = 0x00FF00,
    clYellow = 0x00FFFF,
    clBlue = 0xFF0000,
    clWhite = 0xFFFFFF,
};

// The system colours, by their indexes on Windows (COLOR_WINDOW and so on).
inline constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);
enum : TColor {
    clWindow = clSystemColor | 5,
    clWindowText = clSystemColor | 8,
    clBtnFace = clSystemColor | 15,
    clBtnText = clSystemColor | 18,
};

// The desktop's scheme: the colour of each system colour, taken from one
// palette, so faces and the texts on them always belong together.
struct TSystemColors {
    TColor BtnFace = 0xF0F0F0;
    TColor BtnText = 0x000000;
    TColor Window = 0xFFFFFF;
    TColor WindowText = 0x000000;
    friend bool operator==(const TSystemColors&, const TSystemColors&) = default;
};

// The colour a window shows for `color` under `scheme`: a named colour
// itself, a system colour the scheme's (an index the scheme lacks: the
// window's text).
TColor ColorToRGB(TColor color, const TSystemColors& scheme);

constexpr int ScreenPixelsPerInch = 96;

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

class TFont {
public:
    AnsiString Name() const { return FName; }
    void SetName(const AnsiString& name) { Change(FName, name); }
    int Height() const { return FHeight; }
    void SetHeight(int height) { Change(FHeight, height); }
    // Points, rounded to the nearest pixel on the way to a height.
    int Size() const;
    void SetSize(int points);
    TColor Color() const { return FColor; }
    void SetColor(TColor color) { Change(FColor, color); }
    int Style() const { return FStyle; }
    void SetStyle(int style) { Change(FStyle, style); }
    int Charset() const { return FCharset; }
    void SetCharset(int charset) { Change(FCharset, charset); }

    // Copies every attribute, reporting one change.
    void Assign(const TFont& other);
    int PixelHeight() const;

    std::function<void()> OnChange;

private:
    template <class T>
    void Change(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        if (OnChange)
            OnChange();
    }
    AnsiString FName{"MS UI Gothic"};
    int FHeight = -12;
    TColor FColor = clWindowText;
    int FStyle = 0;
    int FCharset = 1;
};

// Off Windows, Windows' Japanese gothics are missing; the first installed
// of these gothics stands in for them, proportional or fixed as the name
// asks. The proportional ones set text about 8% wider than the fonts the
// forms were laid out with, which would cut the text of a label of fixed
// width ("現在07:45です", "for" in the about box): a backend condenses them
// to this width, in percent, so they take the room the layouts give.
inline constexpr const char* ProportionalStandInGothics[] = {"IPAPGothic", "Noto Sans CJK JP"};
inline constexpr const char* FixedStandInGothics[] = {"IPAGothic", "Noto Sans Mono CJK JP"};
inline constexpr int StandInGothicStretch = 92;

// An icon picture: the bytes of an .ico file, empty when there is none.
// Its handle, made on first request, names the picture to the window
// system's calls (the tray's record); a new picture gets a new handle.
class TIcon {
public:
    TIcon() = default;
    TIcon(const TIcon&) = delete;
    TIcon& operator=(const TIcon&) = delete;
    ~TIcon();

    const std::string& Data() const { return FData; }
    void SetData(std::string data);
    // True while it holds neither a handle nor a picture.
    bool Empty() const { return FData.empty() && FHandle == 0; }
    HICON Handle();
    // Takes over another icon's picture; a null source makes it empty.
    void Assign(const TIcon* source);

private:
    void ReleaseHandle();
    std::string FData;
    HICON FHandle = 0;
};

// The picture behind an icon handle; null for a handle that names none.
const std::string* IconData(HICON icon);

}  // namespace vcl
