#include "platform/Graphics.h"

namespace vcl {

int TFont::PixelHeight() const { return FHeight < 0 ? -FHeight : FHeight; }

int TFont::Size() const { return (PixelHeight() * 72 + ScreenPixelsPerInch / 2) / ScreenPixelsPerInch; }

void TFont::SetSize(int points) { SetHeight(-((points * ScreenPixelsPerInch + 36) / 72)); }

void TFont::Assign(const TFont& other)
{
    const bool same = FName == other.FName && FHeight == other.FHeight && FColor == other.FColor &&
                      FStyle == other.FStyle && FCharset == other.FCharset;
    if (same)
        return;
    FName = other.FName;
    FHeight = other.FHeight;
    FColor = other.FColor;
    FStyle = other.FStyle;
    FCharset = other.FCharset;
    if (OnChange)
        OnChange();
}

}  // namespace vcl
