// The desktop's services on Qt: the screen, text measures, sound, the
// application window.
#pragma once

#include "platform/Backend.h"

#include <memory>

namespace vcl {

class QtDesktop final : public DesktopServices {
public:
    QtDesktop();
    ~QtDesktop() override;
    QtDesktop(const QtDesktop&) = delete;
    QtDesktop& operator=(const QtDesktop&) = delete;

    TSize ScreenSize() override;
    TSize TextExtent(const FontSpec& font, const AnsiString& text) override;
    void Beep(BeepKind kind) override;
    void SetApplicationWindow(HWND window) override { FApplicationWindow = window; }
    HWND ApplicationWindow() const { return FApplicationWindow; }
    TPoint CursorPos() override;
    // The colours of the application's palette: the desktop's theme, or
    // the style and palette the user gave Qt.
    TSystemColors SystemColors() override;

private:
    HWND FApplicationWindow = 0;
    struct SoundLibrary;
    std::unique_ptr<SoundLibrary> FSound;  // opened at the first beep
    bool FSoundOff = false;                // no sound could be played
};

}  // namespace vcl
