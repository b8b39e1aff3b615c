/*
 * Gives screen readers what Qt's own accessible objects leave out: a form showing a message
 * reports itself as an alert named by that message, and open pop-up menus count among the
 * application's children. Once InstallAccessibility has registered the factory, Qt asks it for the
 * interfaces of objects. MarkAlert ties a window to its label through a dynamic property, which is
 * read afresh at each query; MessageChanged has an effect only after that.
 */
#include "platform/qt/QtAccessible.h"

#include "platform/qt/QtPeers.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTextDocumentFragment>

namespace vcl {
namespace {

constexpr const char* AlertMessage = "tokotokoAlertMessage";

QLabel* MessageOf(const QWidget* window)
{
    // Null for a window never marked, or marked with a widget that is not a QLabel.
    return qobject_cast<QLabel*>(window->property(AlertMessage).value<QObject*>());
}

class FormAccessible final : public QAccessibleWidget {
public:
    explicit FormAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Window) {}

    QAccessible::Role role() const override
    {
        return MessageOf(widget()) ? QAccessible::AlertMessage : QAccessibleWidget::role();
    }
    QString text(QAccessible::Text t) const override
    {
        // Markup is stripped, so "<b>Stop</b>" is read as "Stop"; plain text passes untouched,
        // keeping any '<' in it.
        if (const QLabel* message = MessageOf(widget()); message && t == QAccessible::Name)
            return message->textFormat() == Qt::PlainText ? message->text()
                                                          : QTextDocumentFragment::fromHtml(message->text()).toPlainText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Qt still counts a minimized window as visible, hence the second test.
        if (!widget()->isVisible() || widget()->isMinimized())
            state.invisible = true;
        return state;
    }
};

// The application with its open pop-up menus among its windows: Qt
// leaves pop-ups out, so a reader walking the program's windows would not
// find its menu.
class ApplicationAccessible final : public QAccessibleApplication {
public:
    // Menus are numbered after the windows: with two windows, the first menu is child 2. child and
    // indexOfChild must keep to the same order.
    int childCount() const override { return QAccessibleApplication::childCount() + int(OpenMenus().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows)
            return QAccessibleApplication::child(index);
        const QList<QMenu*> menus = OpenMenus();
        // The list is rebuilt at each call, so a menu may have closed since the children were
        // counted; its index then gives null.
        return index - windows < menus.size() ? QAccessible::queryAccessibleInterface(menus[index - windows])
                                              : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const int found = OpenMenus().indexOf(qobject_cast<QMenu*>(child ? child->object() : nullptr));
        return found >= 0 ? QAccessibleApplication::childCount() + found : QAccessibleApplication::indexOfChild(child);
    }

private:
    static QList<QMenu*> OpenMenus()
    {
        QList<QMenu*> menus;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(window); menu && menu->isVisible())
                menus.append(menu);
        return menus;
    }
};

QAccessibleInterface* Interface(const QString&, QObject* object)
{
    if (object == qApp)
        return new ApplicationAccessible;
    auto* form = dynamic_cast<FormWidget*>(object);
    // Null leaves the object to Qt's other factories.
    return form ? new FormAccessible(form) : nullptr;
}

}  // namespace

void InstallAccessibility()
{
    static const bool installed = (QAccessible::installFactory(Interface), true);
    (void)installed;
}

void MarkAlert(QWidget* window, QWidget* message)
{
    // Set before the event goes out, since a reader answering it may ask for the role and name at
    // once.
    window->setProperty(AlertMessage, QVariant::fromValue<QObject*>(message));
    QAccessibleEvent shown(window, QAccessible::Alert);
    QAccessible::updateAccessibility(&shown);
}

void MessageChanged(QLabel* label)
{
    QWidget* window = label->window();
    if (MessageOf(window) != label)
        return;
    QAccessibleEvent renamed(window, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
}

}  // namespace vcl
