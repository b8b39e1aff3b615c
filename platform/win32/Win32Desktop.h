// The desktop's services on Windows: the screen, text measures, sound, the
// cursor, and the application window -- a hidden top-level window that
// owns every form, titled with the application's title. The taskbar's
// button is the main form's own (WS_EX_APPWINDOW), as the layer decides;
// the owned forms have none.
#pragma once

#include <windows.h>

#include "platform/Backend.h"
#include "platform/win32/Win32Text.h"

namespace vcl {

class Win32Desktop final : public DesktopServices {
public:
    explicit Win32Desktop(FontCache& fonts);
    ~Win32Desktop() override;
    Win32Desktop(const Win32Desktop&) = delete;
    Win32Desktop& operator=(const Win32Desktop&) = delete;

    TSize ScreenSize() override;
    TSize TextExtent(const FontSpec& font, const AnsiString& text) override;
    void Beep(BeepKind kind) override;
    void SetApplicationTitle(const AnsiString& title) override;
    void SetApplicationWindow(HWND window) override { FApplicationWindow = window; }
    TPoint CursorPos() override;
    // The taskbar leads back to a minimised window.
    // The colours of the visual style the user chose.
    TSystemColors SystemColors() override;

    HWND ApplicationWindow() const { return FApplicationWindow; }
    ::HWND OwnerWindow() const { return FOwner; }

private:
    FontCache& FFonts;
    HWND FApplicationWindow = 0;
    ::HWND FOwner = nullptr;
};

}  // namespace vcl
