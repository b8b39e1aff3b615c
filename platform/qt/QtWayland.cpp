#include "platform/qt/QtWayland.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace vcl {

bool OnWayland()
{
    static const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    return wayland;
}

void SetTransientParent(QWidget* window, QWidget* parent)
{
    if (!OnWayland())
        return;
    window->winId();
    QWindow* parentWindow = nullptr;
    if (parent) {
        parent->winId();
        parentWindow = parent->windowHandle();
    }
    window->windowHandle()->setTransientParent(parentWindow);
}

void RequestActivation(QWidget* window)
{
    window->activateWindow();
    QApplication::alert(window);
}

}  // namespace vcl
