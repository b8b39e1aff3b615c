// The backend checks, on Qt (offscreen): the person's input synthesised on
// the widgets themselves.
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtInstance.h"
#include "tests/platform/qt/QtTestWidgets.h"
#include "tests/platform/BackendConformance.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QWindow>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace {

class QtHarness {
public:
    vcl::Backend& Backend() { return B; }

    bool Click(const std::string& name)
    {
        auto* button = Find<QPushButton>(name);
        if (button)
            button->click();
        return button;
    }
    bool Type(const std::string& name, const std::string& utf8)
    {
        auto* combo = Find<QComboBox>(name);
        if (!combo || !combo->lineEdit())
            return false;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromStdString(utf8));
        QApplication::sendEvent(combo->lineEdit(), &press);
        return true;
    }
    // As Qt's list reports a pick: the item made current, then activated.
    bool Choose(const std::string& name, int index)
    {
        auto* combo = Find<QComboBox>(name);
        if (!combo || index < 0 || index >= combo->count())
            return false;
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        return true;
    }
    bool Close(const std::string& name)
    {
        auto* form = Find<QWidget>(name);
        if (form)
            form->close();
        return form;
    }
    std::string Text(const std::string& name)
    {
        QWidget* widget = Find<QWidget>(name);
        if (auto* label = qobject_cast<QLabel*>(widget))
            return vcl::ShownText(label).toStdString();
        return widget->windowTitle().toStdString();
    }
    bool Shown(const std::string& name) { return Find<QWidget>(name)->isVisible(); }
    bool Enabled(const std::string& name) { return Find<QWidget>(name)->isEnabled(); }
    // Qt's device-independent pixels at the screen's device pixel ratio
    // (QT_SCALE_FACTOR, the display's scale).
    vcl::TRect Pixels(const std::string& name)
    {
        QWidget* widget = Find<QWidget>(name);
        const QRect r = widget->isWindow() ? QRect(QPoint(), widget->size()) : widget->geometry();
        const qreal ratio = widget->devicePixelRatioF();
        const auto at = [ratio](int v) { return static_cast<int>(v * ratio + 0.5); };
        return {at(r.x()), at(r.y()), at(r.width()), at(r.height())};
    }
    double PixelsPerUnit(const std::string& name) { return Find<QWidget>(name)->devicePixelRatioF(); }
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
        for (QWindow* owner = over->windowHandle()->transientParent(); owner; owner = owner->transientParent())
            if (owner == under->windowHandle())
                return true;
        const auto onTop = [](QWidget* w) { return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint); };
        return onTop(over) && !onTop(under);
    }
    // The window system's own state change, as a window manager's reaches
    // Qt.
    bool Minimize(const std::string& name) { return SetWindowState(name, Qt::WindowMinimized); }
    bool Restore(const std::string& name) { return SetWindowState(name, Qt::WindowNoState); }
    // The exported menu's actions, as Qt hands them to D-Bus.
    std::vector<std::string> TrayMenu() { return Items(Find<QMenu>("TrayMenu")); }
    bool ChooseTrayMenuItem(int index)
    {
        auto* menu = Find<QMenu>("TrayMenu");
        if (!menu || index < 0 || index >= menu->actions().size() || !menu->actions()[index]->isEnabled())
            return false;
        menu->actions()[index]->trigger();
        return true;
    }

    // Qt's activations, as its tray icon reports a host's clicks: over
    // XEmbed a double-click is a click (Trigger) and then DoubleClick.
    bool ClickTrayIcon(conformance::TrayClick click)
    {
        auto* icon = qApp->findChild<QSystemTrayIcon*>(QStringLiteral("TrayIcon"));
        if (!icon || !icon->isVisible())
            return false;
        switch (click) {
        case conformance::TrayClick::Left: emit icon->activated(QSystemTrayIcon::Trigger); break;
        case conformance::TrayClick::Double:
            emit icon->activated(QSystemTrayIcon::Trigger);
            emit icon->activated(QSystemTrayIcon::DoubleClick);
            break;
        case conformance::TrayClick::Right: emit icon->activated(QSystemTrayIcon::Context); break;
        }
        return true;
    }
    std::vector<std::string> TrayIcons()
    {
        std::vector<std::string> tips;
        for (const QSystemTrayIcon* icon : qApp->findChildren<QSystemTrayIcon*>(QStringLiteral("TrayIcon")))
            if (icon->isVisible())
                tips.push_back(icon->toolTip().toStdString());
        return tips;
    }
    // A host needs a desktop: an X server's selection owner, or a
    // StatusNotifierWatcher on a session bus.
    bool SetTrayHost(bool) { return false; }
    std::vector<std::string> Menu() { return Items(OpenMenu()); }
    // A click on the item where the menu draws it; -1: Escape.
    bool ChooseMenuItem(int index)
    {
        QMenu* menu = OpenMenu();
        if (!menu || index >= menu->actions().size())
            return false;
        if (index < 0) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(menu, &escape);
            return true;
        }
        const QPoint at = menu->actionGeometry(menu->actions()[index]).center();
        // The pointer comes to the item, then presses and lets go.
        for (QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent mouse(type, at, menu->mapToGlobal(at), button,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(menu, &mouse);
        }
        return true;
    }
    std::vector<std::string> MessageBox()
    {
        QMessageBox* box = OpenMessageBox();
        if (!box)
            return {};
        return {box->windowTitle().toStdString(), box->text().toStdString()};
    }
    bool DismissMessageBox()
    {
        QMessageBox* box = OpenMessageBox();
        if (box)
            box->button(QMessageBox::Ok)->click();
        return box;
    }
    // As a window manager does: raised and activated.
    bool Activate(const std::string& name)
    {
        QWidget* form = Find<QWidget>(name);
        if (!form)
            return false;
        form->raise();
        form->activateWindow();
        for (int round = 0; round < 100 && QApplication::activeWindow() != form; ++round)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        return QApplication::activeWindow() == form;
    }
    bool EndSession() { return std::raise(SIGTERM) == 0; }
    // Another start in the current folder, played by another claim from
    // this process, which ends at once.
    bool StartAgain() { return !vcl::QtFolderInstance(FRuntime.Path, [](const std::string&) {}).Take(); }
    bool HoldFolderElsewhere()
    {
        FElsewhere = std::make_unique<vcl::QtFolderInstance>(FRuntime.Path, [](const std::string&) {});
        return FElsewhere->Take();
    }

private:
    // A runtime folder of the test's own, for the lock and the socket of
    // the folder's one copy.
    struct ScratchRuntime {
        ScratchRuntime()
        {
            const char* before = std::getenv("XDG_RUNTIME_DIR");
            if (before)
                Before = before;
            char pattern[] = "/tmp/tokotoko-conformance-XXXXXX";
            if (!mkdtemp(pattern))
                throw std::runtime_error("cannot make a scratch runtime folder");
            Path = pattern;
            setenv("XDG_RUNTIME_DIR", Path.c_str(), 1);
        }
        ~ScratchRuntime()
        {
            std::filesystem::remove_all(Path);
            if (Before)
                setenv("XDG_RUNTIME_DIR", Before->c_str(), 1);
            else
                unsetenv("XDG_RUNTIME_DIR");
        }
        std::string Path;
        std::optional<std::string> Before;
    };

    static std::vector<std::string> Items(const QMenu* menu)
    {
        std::vector<std::string> items;
        if (menu)
            for (const QAction* action : menu->actions())
                items.push_back(action->text().replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1")).toStdString() +
                                (action->isEnabled() ? "" : " disabled"));
        return items;
    }
    QMenu* OpenMenu()
    {
        auto* menu = Find<QMenu>("PopupMenu");
        return menu && menu->isVisible() ? menu : nullptr;
    }
    QMessageBox* OpenMessageBox()
    {
        auto* box = Find<QMessageBox>("MessageBox");
        return box && box->isVisible() ? box : nullptr;
    }
    bool SetWindowState(const std::string& name, Qt::WindowState state)
    {
        QWidget* form = Find<QWidget>(name);
        if (!form || !form->windowHandle())
            return false;
        form->windowHandle()->setWindowStates(state);
        return true;
    }
    template <class W>
    W* Find(const std::string& name)
    {
        return vcl::FindWidget<W>(QString::fromStdString(name));
    }

    ScratchRuntime FRuntime;
    vcl::QtBackend B;
    std::unique_ptr<vcl::QtFolderInstance> FElsewhere;
};

}  // namespace

namespace conformance {
INSTANTIATE_TYPED_TEST_SUITE_P(Qt, BackendConformance, QtHarness);
}
