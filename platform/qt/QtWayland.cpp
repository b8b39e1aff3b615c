#include "platform/qt/QtWayland.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace vcl {
namespace {

constexpr int AttentionDelayMs = 500;

}  // namespace

bool OnWayland()
{
    static const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    return wayland;
}

void RemapTransientChildren(QWidget* parent)
{
    QWindow* parentWindow = parent->windowHandle();
    if (!parentWindow)
        return;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != parent && window->isVisible() && window->windowHandle() &&
            window->windowHandle()->transientParent() == parentWindow) {
            window->hide();
            window->show();
            RemapTransientChildren(window);
        }
    }
}

void RequestActivation(QWidget* window)
{
    window->activateWindow();
    // A window just mapped is usually given the keyboard at once; one the
    // compositor leaves inactive asks for the user's attention instead.
    QTimer::singleShot(AttentionDelayMs, window, [window] {
        if (window->isVisible() && !window->isActiveWindow())
            QApplication::alert(window);
    });
}

}  // namespace vcl
