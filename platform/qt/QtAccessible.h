// What screen readers hear of a form beyond Qt's own reading of its
// widgets: an alert window is an alert, named by its message, and each
// change of the message is announced on it as a live change; a form off
// the screen (hidden, minimised) is reported so, not showing; an open
// pop-up menu is one of the application's windows.
#pragma once

class QLabel;
class QWidget;

namespace vcl {

// Reads the application and every form window (FormWidget) through this
// backend's interfaces; once, before the first form is made.
void InstallAccessibility();

// `window` is an alert whose message is `message`'s text.
void MarkAlert(QWidget* window, QWidget* message);

// The label's text changed: if it is its window's alert message, the
// alert's name changes with it.
void MessageChanged(QLabel* label);

}  // namespace vcl
