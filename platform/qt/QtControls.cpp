// The control peers: label, button, combo box, image, and the message box.
#include "platform/qt/QtAccessible.h"
#include "platform/qt/QtIcon.h"
#include "platform/qt/QtPeers.h"
#include "platform/qt/QtPictures.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <limits>

namespace vcl {
namespace {

// A control's widget, left for the layer to show once it has its place:
// a widget shown before it is placed is first sized to its contents.
template <class W>
W* Child(QWidget* parent, const std::string& name)
{
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromStdString(name));
    return widget;
}

// What a combo box lists: the layer's list itself, each item decoded when
// Qt asks for it, so the items are held once, as the layer's bytes.
class TextListModel final : public QAbstractListModel {
public:
    explicit TextListModel(QObject* parent) : QAbstractListModel(parent) {}
    void SetItems(TextList items)
    {
        beginResetModel();
        FItems = std::move(items);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() || !FItems ? 0 : static_cast<int>(FItems->Count());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if ((role != Qt::DisplayRole && role != Qt::EditRole) || index.parent().isValid() || index.row() < 0 ||
            index.row() >= rowCount({}))
            return {};
        const auto row = static_cast<size_t>(index.row());
        QString shown(static_cast<qsizetype>(FItems->ShownRoom(row)), Qt::Uninitialized);
        shown.truncate(static_cast<qsizetype>(FItems->ShownText(row, reinterpret_cast<char16_t*>(shown.data()))));
        return shown;
    }

private:
    TextList FItems;
};

// Runs a change of a combo box's list that must leave the text in its
// edit field, and the cursor in it, as they were. (Qt empties the field
// when no item is current.)
template <class Change>
void KeepingEditText(QComboBox* combo, Change change)
{
    QLineEdit* edit = combo->lineEdit();
    const QString text = edit ? edit->text() : QString();
    const int cursor = edit ? edit->cursorPosition() : 0;
    change();
    if (edit && edit->text() != text) {
        edit->setText(text);
        edit->setCursorPosition(cursor);
    }
}

}  // namespace

// A label shows its form's colour under its text (QtPictures.h).
QtLabelPeer::QtLabelPeer(QWidget* parent, HWND handle, const std::string& name, QtPeerContext context)
    : QtWindowPeer(Child<PicturedLabel>(parent, name), handle, context)
{
    FWidget->setWordWrap(false);
    FWidget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void QtLabelPeer::SetCaption(const AcceleratedText& caption)
{
    const LabelContent content = LabelText(caption);
    FWidget->setTextFormat(content.Format);
    FWidget->setText(content.Text);
    MessageChanged(FWidget);
}

// Qt names a list by its label's text only on Windows; on Linux a screen
// reader follows the label's relation to it, which its buddy makes.
void QtLabelPeer::SetFocusControl(WindowPeer& control) { FWidget->setBuddy(WidgetOf(control)); }

namespace {

// Shows a widget's events to someone before the widget has them.
class EventWatcher final : public QObject {
public:
    EventWatcher(QObject* watched, std::function<void(const QEvent&)> seen) : QObject(watched), FSeen(std::move(seen))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        FSeen(*event);
        return false;
    }

private:
    std::function<void(const QEvent&)> FSeen;
};

}  // namespace

QtButtonPeer::QtButtonPeer(QWidget* parent, HWND handle, const std::string& name, QtPeerContext context)
    : QtWindowPeer(Child<PicturedButton>(parent, name), handle, context)
{
    // Enter on the focused button presses it, as Space does.
    FWidget->setAutoDefault(true);
    new EventWatcher(FWidget, [this](const QEvent& event) { Seen(event); });
    QObject::connect(FWidget, &QPushButton::clicked, FWidget, [this] {
        Report(CN_CLICKED, FPressedBy, static_cast<LPARAM>(FKeyDownAt));
        FPressedBy = ClickByPointer;
    });
}

void QtButtonPeer::Seen(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress: {
        const auto& key = static_cast<const QKeyEvent&>(event);
        if (key.key() != Qt::Key_Space && key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
            break;
        // A key already held when the button got the keyboard repeats
        // without ever having gone down here.
        if (!key.isAutoRepeat())
            FKeyDownAt = FContext.Events.MonotonicMs();
        else if (FPressedBy != ClickByKey)
            FKeyDownAt = std::numeric_limits<std::int64_t>::min();
        FPressedBy = ClickByKey;
        break;
    }
    case QEvent::Shortcut:  // the accelerator
        FKeyDownAt = FContext.Events.MonotonicMs();
        FPressedBy = ClickByKey;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        FPressedBy = ClickByPointer;
        break;
    default:
        break;
    }
}

void QtButtonPeer::SetCaption(const AcceleratedText& caption) { FWidget->setText(MnemonicText(caption)); }

QtComboBoxPeer::QtComboBoxPeer(QWidget* parent, HWND handle, const std::string& name, QtPeerContext context)
    : QtWindowPeer(Child<QComboBox>(parent, name), handle, context)
{
    // Typed text stays in the edit field; the list is the layer's.
    FWidget->setInsertPolicy(QComboBox::NoInsert);
    FWidget->setModel(new TextListModel(FWidget));
    QObject::connect(FWidget, &QComboBox::activated, FWidget,
                     [this](int index) { Report(CN_SELECT, static_cast<WPARAM>(index)); });
}

// The field and the list in the control's colour. A list without an edit
// field is drawn as a button by Qt's styles: its face takes the colour
// too.
void QtComboBoxPeer::SetColor(TColor color)
{
    QPalette palette = FWidget->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, ToQColor(color));
        palette.setColor(group, QPalette::Button, ToQColor(color));
    }
    FWidget->setPalette(palette);
}
void QtComboBoxPeer::SetStyle(bool editable, int maxLength)
{
    if (editable != FWidget->isEditable()) {
        FWidget->setEditable(editable);
        if (editable) {
            // The layer sees exactly what the user typed, with no inline
            // completion mixed in.
            FWidget->setCompleter(nullptr);
            QObject::connect(FWidget->lineEdit(), &QLineEdit::textEdited, FWidget, [this](const QString& text) {
                Report(CN_EDITED, 0, 0, AnsiString::FromUtf8(text.toStdString()));
            });
        }
    }
    if (editable)
        FWidget->lineEdit()->setMaxLength(maxLength > 0 ? maxLength : 32767);
}

// Qt emits `activated` and `textEdited` only for the user's own actions,
// so the programmatic changes below report nothing to the layer.
void QtComboBoxPeer::SetItems(TextList items)
{
    KeepingEditText(FWidget, [&] {
        static_cast<TextListModel*>(FWidget->model())->SetItems(std::move(items));
        FWidget->setCurrentIndex(-1);
    });
}

void QtComboBoxPeer::SetItemIndex(int index)
{
    // Choosing an item shows its text in the edit field; choosing none
    // leaves the text the user is typing alone.
    if (index >= 0)
        FWidget->setCurrentIndex(index);
    else
        KeepingEditText(FWidget, [&] { FWidget->setCurrentIndex(-1); });
}

void QtComboBoxPeer::SetEditText(const AnsiString& text)
{
    if (FWidget->isEditable())
        FWidget->setEditText(Decode(text));
}

QtImagePeer::QtImagePeer(QWidget* parent, HWND handle, const std::string& name, QtPeerContext context)
    : QtWindowPeer(Child<QLabel>(parent, name), handle, context)
{
    FWidget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void QtImagePeer::SetPicture(const std::string& icoFile)
{
    const QIcon icon = IconFromFile(icoFile);
    if (icon.isNull()) {
        FWidget->clear();
        return;
    }
    // The file's first size, doubled pixel for pixel so it stays crisp.
    const QSize size = icon.availableSizes().value(0, QSize(16, 16));
    FWidget->setPixmap(icon.pixmap(size).scaled(size * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

QtMessageBoxPeer::QtMessageBoxPeer(HWND handle, const AnsiString& text, const QString& caption, BeepKind icon,
                                   FormPeer* owner, bool stayOnTop, QtPeerContext context)
{
    const QMessageBox::Icon qtIcon = icon == BeepKind::Error      ? QMessageBox::Critical
                                     : icon == BeepKind::Question ? QMessageBox::Question
                                                                  : QMessageBox::Information;
    FBox = new QMessageBox(qtIcon, caption, Decode(text), QMessageBox::Ok);
    FBox->setObjectName(QStringLiteral("MessageBox"));
    FBox->setTextFormat(Qt::PlainText);
    // A message box has a close button only, as the platform draws it.
    FBox->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | (stayOnTop ? Qt::WindowStaysOnTopHint : Qt::WindowFlags()));
    SetTransientOwner(FBox, owner ? WidgetOf(*owner) : nullptr);
    // Not application-modal: that would also swallow clicks on the tray
    // icon. The layer disables the other windows itself.
    FBox->setModal(false);
    QtEventSource& events = context.Events;
    QObject::connect(FBox, &QMessageBox::finished, FBox, [&events, handle] { events.Report(handle, CN_DISMISSED); });
    FBox->show();
    FBox->raise();
    FBox->activateWindow();
}

QtMessageBoxPeer::~QtMessageBoxPeer() { delete FBox.data(); }

}  // namespace vcl
