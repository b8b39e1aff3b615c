/*
 * Holds the hidden application window and answers the layer's questions about the screen, the
 * system colours, text sizes and the cursor. The window is made in the constructor and lives as
 * long as the object; it carries the application's title. Screen size and cursor position are
 * converted from device pixels with the same system dpi, so the two can be compared. Text is
 * measured with fonts from a cache that this class borrows and must not outlive.
 */
#include "platform/win32/Win32Desktop.h"

#include <stdexcept>

namespace vcl {

Win32Desktop::Win32Desktop(FontCache& fonts) : FFonts(fonts)
{
    // The class name can be registered once per process, so a second desktop uses the same
    // registration. If it failed, making the window fails as well and the constructor throws.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"TokotokoBellApplication";
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
    FOwner = CreateWindowExW(WS_EX_TOOLWINDOW, L"TokotokoBellApplication", L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!FOwner)
        throw std::runtime_error("cannot make the application window");
}

// Windows destroys owned windows together with their owner, so windows still owned by this one go
// with it.
Win32Desktop::~Win32Desktop() { DestroyWindow(FOwner); }

TSystemColors Win32Desktop::SystemColors()
{
    const auto color = [](int index) { return static_cast<TColor>(GetSysColor(index)); };
    return {color(COLOR_BTNFACE), color(COLOR_BTNTEXT), color(COLOR_WINDOW), color(COLOR_WINDOWTEXT)};
}

TSize Win32Desktop::ScreenSize()
{
    const int dpi = SystemDpi();
    return {FromDevice(GetSystemMetrics(SM_CXSCREEN), dpi), FromDevice(GetSystemMetrics(SM_CYSCREEN), dpi)};
}

TSize Win32Desktop::TextExtent(const FontSpec& font, const AnsiString& text)
{
    const std::wstring wide = Wide(text);
    HDC dc = GetDC(nullptr);
    // The screen's DC is borrowed: the font it had is put back before the release, and the
    // measuring font stays the cache's and is not deleted.
    HGDIOBJ previous = SelectObject(dc, FFonts.Get(font));
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    if (wide.empty()) {
        // An empty text is a line high all the same.
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        size.cy = metrics.tmHeight;
    }
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    return {size.cx, size.cy};
}

void Win32Desktop::Beep(BeepKind kind)
{
    switch (kind) {
    case BeepKind::Default: MessageBeep(MB_OK); break;
    case BeepKind::Question: MessageBeep(MB_ICONQUESTION); break;
    case BeepKind::Error: MessageBeep(MB_ICONHAND); break;
    }
}

void Win32Desktop::SetApplicationTitle(const AnsiString& title) { SetWindowTextW(FOwner, Wide(title).c_str()); }

TPoint Win32Desktop::CursorPos()
{
    // Starts at zero, so a failed GetCursorPos gives the top left corner instead of chance values.
    POINT at{};
    GetCursorPos(&at);
    const int dpi = SystemDpi();
    return {FromDevice(at.x, dpi), FromDevice(at.y, dpi)};
}

}  // namespace vcl
