// The backend checks, on Qt (offscreen): the person's input synthesised on
// the widgets themselves.
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtTestWidgets.h"
#include "tests/platform/BackendConformance.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QPushButton>
#include <QWindow>

namespace {

// Gives the shared checks a person's hands and eyes on Qt: windows are named as they were created,
// input goes to the widgets, and state is read back from them. The actions return false when their
// target is missing; Text, Shown, Enabled, Focused, Minimized and Above need windows that exist.
class QtHarness {
public:
    vcl::Backend& Backend() { return B; }

    bool Click(const std::string& name)
    {
        auto* button = Find<QPushButton>(name);
        if (button)
            button->click();
        // True means the button was found, not that it reacted: click() does nothing on a disabled
        // one.
        return button;
    }
    // The whole string goes in as the text of a single key press. A combo that cannot be typed
    // into has no line edit, and gives false.
    bool Type(const std::string& name, const std::string& utf8)
    {
        auto* combo = Find<QComboBox>(name);
        if (!combo || !combo->lineEdit())
            return false;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromStdString(utf8));
        QApplication::sendEvent(combo->lineEdit(), &press);
        return true;
    }
    bool Close(const std::string& name)
    {
        auto* form = Find<QWidget>(name);
        if (form)
            form->close();
        // True even if the form refused to close.
        return form;
    }
    std::string Text(const std::string& name)
    {
        QWidget* widget = Find<QWidget>(name);
        if (auto* label = qobject_cast<QLabel*>(widget))
            return vcl::ShownText(label).toStdString();
        // For anything but a label this is the window title, so it is meaningful for forms.
        return widget->windowTitle().toStdString();
    }
    // Qt counts ancestors here, so a control on a hidden form is not shown.
    bool Shown(const std::string& name) { return Find<QWidget>(name)->isVisible(); }
    bool Enabled(const std::string& name) { return Find<QWidget>(name)->isEnabled(); }
    bool Focused(const std::string& name) { return Find<QWidget>(name)->hasFocus(); }
    bool Minimized(const std::string& name) { return Find<QWidget>(name)->isMinimized(); }
    bool Active(const std::string& name) { return QApplication::activeWindow() == Find<QWidget>(name); }
    // What the window manager is told: a window kept above another by
    // belonging to it, or by standing with the stay-on-top windows while
    // the other does not. (The offscreen platform keeps no order of its
    // own to read.)
    bool Above(const std::string& upper, const std::string& lower)
    {
        QWidget* over = Find<QWidget>(upper);
        QWidget* under = Find<QWidget>(lower);
        // Follows the whole chain, so a window owned by one that `lower` owns counts as above it.
        // Both forms need their native windows by now.
        for (QWindow* owner = over->windowHandle()->transientParent(); owner; owner = owner->transientParent())
            if (owner == under->windowHandle())
                return true;
        const auto onTop = [](QWidget* w) { return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint); };
        // Two stay-on-top windows have no order between them by this rule.
        return onTop(over) && !onTop(under);
    }
    // The window system's own state change, as a window manager's reaches
    // Qt.
    bool Minimize(const std::string& name) { return SetWindowState(name, Qt::WindowMinimized); }
    bool Restore(const std::string& name) { return SetWindowState(name, Qt::WindowNoState); }
    // The exported menu's actions, as Qt hands them to D-Bus.
    std::vector<std::string> TrayMenu()
    {
        // The accelerator mark is taken out: "(&S)" reads "(S)" and "&&" reads "&". A greyed item
        // gets " disabled" after its text. Without a menu the list is empty.
        std::vector<std::string> items;
        if (auto* menu = Find<QMenu>("TrayMenu"))
            for (const QAction* action : menu->actions())
                items.push_back(action->text().replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1")).toStdString() +
                                (action->isEnabled() ? "" : " disabled"));
        return items;
    }
    // `index` counts from 0 in the order TrayMenu lists the items.
    bool ChooseTrayMenuItem(int index)
    {
        auto* menu = Find<QMenu>("TrayMenu");
        if (!menu || index < 0 || index >= menu->actions().size() || !menu->actions()[index]->isEnabled())
            return false;
        menu->actions()[index]->trigger();
        return true;
    }

private:
    bool SetWindowState(const std::string& name, Qt::WindowState state)
    {
        QWidget* form = Find<QWidget>(name);
        if (!form || !form->windowHandle())
            return false;
        // Set on the native window rather than the widget, so the widget learns of it through the
        // state change event, as it would from a window manager.
        form->windowHandle()->setWindowStates(state);
        return true;
    }
    template <class W>
    W* Find(const std::string& name)
    {
        return vcl::FindWidget<W>(QString::fromStdString(name));
    }

    vcl::QtBackend B;
};

}  // namespace

namespace conformance {
// GoogleTest finds a registered suite by names made in the suite's own namespace, so the
// instantiation has to stand in that namespace too.
INSTANTIATE_TYPED_TEST_SUITE_P(Qt, BackendConformance, QtHarness);
}
