// For the Qt backend's tests: a widget found by its object name, which is
// the window's name the layer gave ("Form1.Button1").
#pragma once

#include <QApplication>
#include <QWidget>

namespace vcl {

template <class W>
W* FindWidget(const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == name)
            return qobject_cast<W*>(top);
        if (auto* child = top->findChild<W*>(name))
            return child;
    }
    return nullptr;
}

}  // namespace vcl
