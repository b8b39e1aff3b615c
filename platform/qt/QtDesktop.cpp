#include "platform/qt/QtDesktop.h"

#include "platform/qt/QtText.h"
#include "platform/qt/QtWayland.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

#include <canberra.h>
#include <dlfcn.h>

#include <span>

namespace vcl {

// The sound library, loaded at the first beep: most runs never beep, and
// it would cost every start its own load and those of its codecs.
struct QtDesktop::SoundLibrary {
    static std::unique_ptr<SoundLibrary> Open()
    {
        void* handle = dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return nullptr;
        auto library = std::unique_ptr<SoundLibrary>(new SoundLibrary{handle});
        library->Create = reinterpret_cast<decltype(&ca_context_create)>(dlsym(handle, "ca_context_create"));
        library->Play = reinterpret_cast<decltype(&ca_context_play)>(dlsym(handle, "ca_context_play"));
        library->Destroy = reinterpret_cast<decltype(&ca_context_destroy)>(dlsym(handle, "ca_context_destroy"));
        if (!library->Create || !library->Play || !library->Destroy ||
            library->Create(&library->Context) != CA_SUCCESS)
            return nullptr;
        return library;
    }
    ~SoundLibrary()
    {
        if (Context)
            Destroy(Context);
        dlclose(Handle);
    }

    void* Handle;
    decltype(&ca_context_create) Create = nullptr;
    decltype(&ca_context_play) Play = nullptr;
    decltype(&ca_context_destroy) Destroy = nullptr;
    ca_context* Context = nullptr;
};

QtDesktop::QtDesktop() = default;
QtDesktop::~QtDesktop() = default;

TSize QtDesktop::ScreenSize()
{
    const QSize size = QGuiApplication::primaryScreen()->geometry().size();
    return {size.width(), size.height()};
}

TPoint QtDesktop::CursorPos()
{
    const QPoint at = QCursor::pos();
    return {at.x(), at.y()};
}


TSystemColors QtDesktop::SystemColors()
{
    const QPalette palette = QGuiApplication::palette();
    const auto color = [&](QPalette::ColorRole role) { return FromQColor(palette.color(QPalette::Active, role)); };
    return {color(QPalette::Window), color(QPalette::ButtonText), color(QPalette::Base), color(QPalette::WindowText)};
}

TSize QtDesktop::TextExtent(const FontSpec& font, const AnsiString& text)
{
    const QFontMetrics metrics(MakeFont(font));
    return {metrics.horizontalAdvance(Decode(text)), metrics.height()};
}

void QtDesktop::Beep(BeepKind kind)
{
    // Sound themes differ in what they have; each kind falls back to a
    // plainer sound, and a desktop with no sound device stays silent.
    static constexpr const char* question[] = {"dialog-question", "window-question", "bell"};
    static constexpr const char* error[] = {"dialog-error", "dialog-warning", "bell"};
    static constexpr const char* plain[] = {"bell"};
    std::span<const char* const> names = plain;
    if (kind == BeepKind::Question)
        names = question;
    else if (kind == BeepKind::Error)
        names = error;
    if (FSoundOff)
        return;
    if (!FSound && !(FSound = SoundLibrary::Open())) {
        FSoundOff = true;
        return;
    }
    for (const char* name : names)
        if (FSound->Play(FSound->Context, 0, CA_PROP_EVENT_ID, name, nullptr) != CA_ERROR_NOTFOUND)
            return;
    // Nothing could be played. ALSA reports a missing sound device as a
    // missing sound too, and complains on stderr at every try: give up for
    // the rest of the run.
    FSoundOff = true;
}

}  // namespace vcl
