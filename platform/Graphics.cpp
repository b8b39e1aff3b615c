/*
 * Gives icon pictures handles that can be looked up, resolves colours against the desktop's
 * scheme, and converts font sizes between points and pixels. An icon enters the shared table when
 * its handle is first requested and leaves it when its picture changes or it is destroyed.
 */
#include "platform/Graphics.h"

#include <unordered_map>

namespace vcl {

namespace {

// The icons that have handles, by handle. Handles are never reused.
struct IconHandles {
    std::unordered_map<HICON, const TIcon*> Icons;
    // Incremented before use, so the first handle is 1 and 0 can mean none.
    HICON Last = 0;
};

IconHandles& Handles()
{
    static IconHandles handles;
    return handles;
}

}  // namespace

TIcon::~TIcon() { ReleaseHandle(); }

void TIcon::ReleaseHandle()
{
    if (FHandle)
        Handles().Icons.erase(FHandle);
    FHandle = 0;
}

void TIcon::SetData(std::string data)
{
    ReleaseHandle();
    FData = std::move(data);
}

HICON TIcon::Handle()
{
    if (!FHandle && !FData.empty()) {
        IconHandles& handles = Handles();
        FHandle = ++handles.Last;
        handles.Icons[FHandle] = this;
    }
    return FHandle;
}

void TIcon::Assign(const TIcon* source) { SetData(source ? source->FData : std::string()); }

// The result points into the icon itself and holds only until that icon is given a new picture or
// destroyed.
const std::string* IconData(HICON icon)
{
    const auto& icons = Handles().Icons;
    auto it = icons.find(icon);
    return it == icons.end() ? nullptr : &it->second->Data();
}

TColor ColorToRGB(TColor color, const TSystemColors& scheme)
{
    if (!(color & clSystemColor))
        return color & 0xFFFFFF;
    switch (color) {
    case clBtnFace:
        return scheme.BtnFace;
    case clBtnText:
        return scheme.BtnText;
    case clWindow:
        return scheme.Window;
    default:
        return scheme.WindowText;
    }
}

int TFont::PixelHeight() const { return FHeight < 0 ? -FHeight : FHeight; }

// Adding half the divisor rounds to the nearest point: a height of -12 gives (864 + 48) / 96 = 9,
// and SetSize(9) gives 900 / 72 = 12, stored as -12.
int TFont::Size() const { return (PixelHeight() * 72 + ScreenPixelsPerInch / 2) / ScreenPixelsPerInch; }

void TFont::SetSize(int points) { SetHeight(-((points * ScreenPixelsPerInch + 36) / 72)); }

void TFont::Assign(const TFont& other)
{
    const bool same = FName == other.FName && FHeight == other.FHeight && FColor == other.FColor &&
                      FStyle == other.FStyle && FCharset == other.FCharset;
    if (same)
        return;
    // Fields are written directly because each setter would call OnChange by itself.
    FName = other.FName;
    FHeight = other.FHeight;
    FColor = other.FColor;
    FStyle = other.FStyle;
    FCharset = other.FCharset;
    if (OnChange)
        OnChange();
}

}  // namespace vcl
