#include "platform/qt/QtDesktop.h"

#include "platform/qt/QtText.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <canberra.h>

#include <span>

namespace vcl {

QtDesktop::~QtDesktop()
{
    if (FSound)
        ca_context_destroy(FSound);
}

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
    if (FSoundOff || (!FSound && ca_context_create(&FSound) != CA_SUCCESS))
        return;
    for (const char* name : names)
        if (ca_context_play(FSound, 0, CA_PROP_EVENT_ID, name, nullptr) != CA_ERROR_NOTFOUND)
            return;
    // Nothing could be played. ALSA reports a missing sound device as a
    // missing sound too, and complains on stderr at every try: give up for
    // the rest of the run.
    FSoundOff = true;
}

}  // namespace vcl
