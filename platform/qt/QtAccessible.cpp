#include "platform/qt/QtAccessible.h"

#include "platform/qt/QtPeers.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPointer>
#include <QTextDocumentFragment>

namespace vcl {
namespace {

constexpr const char* AlertMessage = "tokotokoAlertMessage";

QLabel* MessageOf(const QWidget* window)
{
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
        if (const QLabel* message = MessageOf(widget()); message && t == QAccessible::Name)
            return message->textFormat() == Qt::PlainText ? message->text()
                                                          : QTextDocumentFragment::fromHtml(message->text()).toPlainText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (!widget()->isVisible() || widget()->isMinimized())
            state.invisible = true;
        return state;
    }
};

QAccessibleInterface* FormInterface(const QString&, QObject* object)
{
    auto* form = dynamic_cast<FormWidget*>(object);
    return form ? new FormAccessible(form) : nullptr;
}

}  // namespace

void InstallFormAccessibility()
{
    static const bool installed = (QAccessible::installFactory(FormInterface), true);
    (void)installed;
}

void MarkAlert(QWidget* window, QWidget* message)
{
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
