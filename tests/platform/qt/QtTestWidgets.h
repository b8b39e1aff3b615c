// For the Qt backend's tests: a widget found by its object name, which is
// the window's name the layer gave ("Form1.Button1"), and the text a label
// shows.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QTextDocument>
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

inline QString ShownText(const QLabel* label)
{
    if (label->textFormat() == Qt::PlainText)
        return label->text();
    QTextDocument shown;
    shown.setHtml(label->text());
    return shown.toPlainText();
}

}  // namespace vcl
