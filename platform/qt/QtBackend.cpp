#include "platform/qt/QtBackend.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <canberra.h>

#include <unordered_set>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <span>

namespace vcl {
namespace {

// Qt keeps argc and argv for the application's lifetime and reads options
// such as -platform from them. It gets a fixed name and nothing else, so
// the program's own command line never changes how Qt behaves.
int gArgc = 1;
char gArg0[] = "tokotoko-bell";
char* gArgv[] = {gArg0, nullptr};

QString Decode(const AnsiString& text) { return QString::fromStdString(text.ToUtf8()); }

// A colour as the platform writes it: 0x00BBGGRR.
QColor ToQColor(TColor color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

// The Windows Japanese UI fonts the forms ask for, mapped to installed
// ones in the constructor.
const QStringList WindowsJapaneseFonts = {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS UI Gothic")};
// The installed gothics set text about 8% wider than the fonts the forms
// were laid out with, which would cut "現在07:45です" in its fixed-width
// label; condensed to this stretch they take the room the layouts give.
constexpr int WindowsFontStretch = 92;

QFont MakeFont(const FontSpec& requested)
{
    QFont font(Decode(requested.Name));
    font.setPixelSize(std::max(1, requested.PixelHeight));
    if (WindowsJapaneseFonts.contains(font.family()))
        font.setStretch(WindowsFontStretch);
    font.setBold(requested.Bold);
    font.setItalic(requested.Italic);
    font.setUnderline(requested.Underline);
    font.setStrikeOut(requested.StrikeOut);
    return font;
}

void AppendEscaped(std::string& html, std::string_view text)
{
    for (char c : text) {
        switch (c) {
        case '<': html += "&lt;"; break;
        case '>': html += "&gt;"; break;
        case '&': html += "&amp;"; break;
        case '\n': html += "<br>"; break;
        case '\r': break;
        default: html += c;
        }
    }
}

// A label's caption as rich text: "&&" shows one '&', "&x" shows x
// underlined as the accelerator, everything else literally, runs of
// spaces included.
QString LabelHtml(const AnsiString& caption)
{
    const std::string text = caption.ToUtf8();
    std::string html = "<span style=\"white-space:pre\">";
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&' || i + 1 == text.size()) {
            AppendEscaped(html, std::string_view(text).substr(i, 1));
            continue;
        }
        ++i;
        if (text[i] == '&') {
            html += "&amp;";
            continue;
        }
        // The underlined character is a whole UTF-8 sequence.
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        html += "<u>";
        AppendEscaped(html, std::string_view(text).substr(i, length));
        html += "</u>";
        i += length - 1;
    }
    html += "</span>";
    return QString::fromStdString(html);
}

// A top-level form. Closing it is the layer's decision: the request is
// reported and the window stays.
class FormWidget final : public QWidget {
public:
    explicit FormWidget(std::function<void()> onClose) : FOnClose(std::move(onClose)) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        FOnClose();
    }

private:
    std::function<void()> FOnClose;
};

// Swallows the input addressed to forms that a modal loop has disabled.
// Disabling the QWidget itself would grey every control on it; a window
// behind a modal one keeps its look and only stops taking input.
class InputBlocker final : public QObject {
public:
    std::unordered_set<const QWidget*> Forms;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && Forms.contains(widget->window()))
                return true;
            break;
        default:
            break;
        }
        return false;
    }
};

// Sets a text colour in the active and inactive groups only, so that a
// disabled control still greys out.
void SetTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive})
        for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            palette.setColor(group, role, color);
    widget->setPalette(palette);
}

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

QtBackend::QtBackend()
    : FApp(std::make_unique<QApplication>(gArgc, gArgv)), FWake(std::make_unique<QTimer>())
{
    // The program ends when its main form says so, not when Qt sees no
    // visible window (the alert hides every form for a while).
    QApplication::setQuitOnLastWindowClosed(false);
    FInputBlocker = std::make_unique<InputBlocker>();
    FApp->installEventFilter(FInputBlocker.get());
    FWake->setSingleShot(true);
    FWake->setTimerType(Qt::PreciseTimer);
    // The forms ask for Windows' Japanese UI fonts, which no Linux desktop
    // has; without a mapping fontconfig picks a font without kana.
    const QStringList japanese = {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")};
    for (const QString& family : WindowsJapaneseFonts)
        QFont::insertSubstitutions(family, japanese);
}

QtBackend::~QtBackend()
{
    std::vector<QWidget*> topLevels;
    for (const auto& [id, window] : FWindows)
        if (!window.Widget->parentWidget())
            topLevels.push_back(window.Widget);
    FWindows.clear();
    for (QWidget* widget : topLevels)
        delete widget;
    if (FSound)
        ca_context_destroy(FSound);
}

bool QtBackend::DisplayAvailable()
{
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

TDateTime QtBackend::LocalNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return TDateTime::Encode(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                             local.tm_sec, static_cast<int>(now.tv_nsec / 1000000));
}

std::int64_t QtBackend::MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

std::optional<BackendEvent> QtBackend::Wait(std::optional<std::int64_t> deadline)
{
    for (;;) {
        if (!FEvents.empty()) {
            BackendEvent event = std::move(FEvents.front());
            FEvents.pop_front();
            return event;
        }
        const std::int64_t now = MonotonicMs();
        if (deadline && now >= *deadline) {
            // Input that has already arrived still goes before the timer.
            QCoreApplication::processEvents();
            if (FEvents.empty())
                return std::nullopt;
            continue;
        }
        if (deadline)
            FWake->start(std::chrono::milliseconds(std::min<std::int64_t>(*deadline - now, INT_MAX)));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

QtBackend::Window* QtBackend::Find(WindowId id)
{
    auto it = FWindows.find(id);
    return it == FWindows.end() ? nullptr : &it->second;
}

void QtBackend::Push(BackendEvent::Kind what, WindowId target, int index, AnsiString text)
{
    BackendEvent event;
    event.What = what;
    event.Target = target;
    event.Index = index;
    event.Text = std::move(text);
    FEvents.push_back(std::move(event));
}

WindowId QtBackend::CreateWindow(WindowKind kind, WindowId parent, const std::string& name)
{
    using Kind = BackendEvent::Kind;
    const WindowId id = FNextId++;
    // Forms are always top-level; a control without a known parent has no
    // place to appear and stays hidden.
    QWidget* parentWidget = nullptr;
    if (Window* p = kind == WindowKind::Form ? nullptr : Find(parent))
        parentWidget = p->Widget;
    QWidget* widget = nullptr;
    switch (kind) {
    case WindowKind::Form:
        widget = new FormWidget([this, id] { Push(Kind::Close, id); });
        break;
    case WindowKind::Label: {
        // A label never fills its background: it shows its parent's, so a
        // colour change of the form repaints under it with no flicker.
        auto* label = new QLabel(parentWidget);
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(false);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget = label;
        break;
    }
    case WindowKind::Button: {
        auto* button = new QPushButton(parentWidget);
        // Enter on the focused button presses it, as Space does.
        button->setAutoDefault(true);
        QObject::connect(button, &QPushButton::clicked, button, [this, id] { Push(Kind::Click, id); });
        widget = button;
        break;
    }
    case WindowKind::ComboBox: {
        auto* combo = new QComboBox(parentWidget);
        // Typed text stays in the edit field; the list is the layer's.
        combo->setInsertPolicy(QComboBox::NoInsert);
        QObject::connect(combo, &QComboBox::activated, combo,
                         [this, id](int index) { Push(Kind::Choose, id, index); });
        widget = combo;
        break;
    }
    }
    widget->setObjectName(QString::fromStdString(name));
    if (parentWidget)
        widget->show();
    FWindows[id].Widget = widget;
    return id;
}

void QtBackend::DestroyWindow(WindowId id)
{
    Window* window = Find(id);
    if (!window)
        return;
    QWidget* widget = window->Widget;
    std::vector<WindowId> gone;
    for (const auto& [other, w] : FWindows)
        if (w.Widget == widget || widget->isAncestorOf(w.Widget))
            gone.push_back(other);
    std::erase_if(FEvents, [&](const BackendEvent& e) { return std::ranges::find(gone, e.Target) != gone.end(); });
    for (WindowId g : gone)
        FWindows.erase(g);
    static_cast<InputBlocker*>(FInputBlocker.get())->Forms.erase(widget);
    delete widget;
}

void QtBackend::SetText(WindowId id, const AnsiString& text)
{
    Window* window = Find(id);
    if (!window)
        return;
    QWidget* widget = window->Widget;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(LabelHtml(text));
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        button->setText(Decode(text));
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        if (combo->isEditable())
            combo->setEditText(Decode(text));
    } else if (widget->isWindow()) {
        widget->setWindowTitle(Decode(text));
        widget->setAccessibleName(Decode(text));
    }
}

void QtBackend::ApplyGeometry(Window& window)
{
    QWidget* widget = window.Widget;
    const TRect& r = window.Bounds;
    if (widget->isWindow()) {
        // The window manager places forms; only the client size is ours.
        const QSize size(r.Width, r.Height);
        const FormStyle& s = window.Style;
        if (s.Border && !s.Sizeable && !s.Maximized) {
            widget->setFixedSize(size);
        } else {
            widget->setMinimumSize(0, 0);
            widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            widget->resize(size);
        }
        return;
    }
    widget->setGeometry(r.Left, r.Top, r.Width, r.Height);
}

void QtBackend::SetBounds(WindowId id, const TRect& r)
{
    if (Window* window = Find(id)) {
        window->Bounds = r;
        ApplyGeometry(*window);
    }
}

void QtBackend::SetColor(WindowId id, TColor color)
{
    Window* window = Find(id);
    if (!window)
        return;
    QWidget* widget = window->Widget;
    QPalette palette = widget->palette();
    if (widget->isWindow()) {
        palette.setColor(QPalette::Window, ToQColor(color));
        widget->setPalette(palette);
        widget->setAutoFillBackground(true);
    } else if (qobject_cast<QComboBox*>(widget)) {
        for (auto group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::Base, ToQColor(color));
        widget->setPalette(palette);
    }
    // Labels show their parent's background, and buttons keep the
    // desktop's face, as on the platform the program was written for.
}

void QtBackend::SetFont(WindowId id, const FontSpec& font)
{
    Window* window = Find(id);
    if (!window)
        return;
    window->Widget->setFont(MakeFont(font));
    SetTextColor(window->Widget, ToQColor(font.Color));
}

void QtBackend::ShowForm(Window& window)
{
    QWidget* widget = window.Widget;
    const FormStyle& s = window.Style;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    if (s.Maximized) {
        widget->move(screen.topLeft());
        if (s.Border)
            widget->showMaximized();
        else
            widget->showFullScreen();
    } else {
        if (s.CenterOnScreen && !widget->isVisible())
            widget->move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, widget->size(), screen).topLeft());
        widget->showNormal();
    }
    widget->raise();
    widget->activateWindow();
}

void QtBackend::SetVisible(WindowId id, bool visible)
{
    Window* window = Find(id);
    if (!window)
        return;
    if (!window->Widget->isWindow())
        window->Widget->setVisible(visible);
    else if (visible)
        ShowForm(*window);
    else
        window->Widget->hide();
}

void QtBackend::SetEnabled(WindowId id, bool enabled)
{
    Window* window = Find(id);
    if (!window)
        return;
    if (!window->Widget->isWindow()) {
        window->Widget->setEnabled(enabled);
        return;
    }
    auto& blocked = static_cast<InputBlocker*>(FInputBlocker.get())->Forms;
    if (enabled)
        blocked.erase(window->Widget);
    else
        blocked.insert(window->Widget);
}

void QtBackend::SetFocus(WindowId id)
{
    Window* window = Find(id);
    if (!window)
        return;
    QWidget* widget = window->Widget;
    if (widget->isWindow()) {
        widget->raise();
        widget->activateWindow();
    } else {
        widget->setFocus(Qt::OtherFocusReason);
    }
}

void QtBackend::SetHint(WindowId id, const AnsiString& hint)
{
    if (Window* window = Find(id))
        window->Widget->setToolTip(Decode(hint));
}

void QtBackend::SetTabOrder(const std::vector<WindowId>& order)
{
    QWidget* previous = nullptr;
    for (WindowId id : order) {
        Window* window = Find(id);
        if (!window)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, window->Widget);
        previous = window->Widget;
    }
}

void QtBackend::SetFormStyle(WindowId id, const FormStyle& style)
{
    Window* window = Find(id);
    if (!window || !window->Widget->isWindow())
        return;
    QWidget* widget = window->Widget;
    window->Style = style;
    Qt::WindowFlags flags = Qt::Window;
    if (!style.Border) {
        flags |= Qt::FramelessWindowHint;
    } else if (!style.SystemMenu || !style.MinimizeButton || !style.MaximizeButton) {
        // The caption's buttons exist only with the window menu.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (style.SystemMenu) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (style.MinimizeButton)
                flags |= Qt::WindowMinimizeButtonHint;
            if (style.MaximizeButton)
                flags |= Qt::WindowMaximizeButtonHint;
        }
    }
    // A borderless maximised form is the full-screen alert: it stays above
    // everything else.
    if (style.Maximized && !style.Border)
        flags |= Qt::WindowStaysOnTopHint;
    const bool shown = widget->isVisible();
    // Changing the flags recreates the native window, hidden.
    if (flags != widget->windowFlags())
        widget->setWindowFlags(flags);
    ApplyGeometry(*window);
    if (shown)
        ShowForm(*window);
}

void QtBackend::SetIcon(WindowId id, const std::string& icoFile)
{
    Window* window = Find(id);
    if (!window)
        return;
    // Every size in the file, so the window manager can pick the one it
    // draws best.
    QByteArray bytes = QByteArray::fromRawData(icoFile.data(), static_cast<qsizetype>(icoFile.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ICO");
    QIcon icon;
    for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i)
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    if (!icon.isNull())
        window->Widget->setWindowIcon(icon);
}

void QtBackend::SetComboStyle(WindowId id, bool editable, int maxLength)
{
    Window* window = Find(id);
    auto* combo = window ? qobject_cast<QComboBox*>(window->Widget) : nullptr;
    if (!combo)
        return;
    if (editable != combo->isEditable()) {
        combo->setEditable(editable);
        if (editable) {
            // The layer sees exactly what the user typed, with no inline
            // completion mixed in.
            combo->setCompleter(nullptr);
            QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo, [this, id](const QString& text) {
                Push(BackendEvent::Kind::Edit, id, -1, AnsiString::FromUtf8(text.toStdString()));
            });
        }
    }
    if (editable)
        combo->lineEdit()->setMaxLength(maxLength > 0 ? maxLength : 32767);
}

// Qt emits `activated` and `textEdited` only for the user's own actions,
// so the programmatic changes below report nothing to the layer.
void QtBackend::SetItems(WindowId id, const std::vector<AnsiString>& items)
{
    Window* window = Find(id);
    auto* combo = window ? qobject_cast<QComboBox*>(window->Widget) : nullptr;
    if (!combo)
        return;
    KeepingEditText(combo, [&] {
        combo->clear();
        for (const AnsiString& item : items)
            combo->addItem(Decode(item));
        combo->setCurrentIndex(-1);
    });
}

void QtBackend::SetItemIndex(WindowId id, int index)
{
    Window* window = Find(id);
    auto* combo = window ? qobject_cast<QComboBox*>(window->Widget) : nullptr;
    if (!combo)
        return;
    // Choosing an item shows its text in the edit field; choosing none
    // leaves the text the user is typing alone.
    if (index >= 0)
        combo->setCurrentIndex(index);
    else
        KeepingEditText(combo, [&] { combo->setCurrentIndex(-1); });
}

TSize QtBackend::TextExtent(const FontSpec& font, const AnsiString& text)
{
    const QFontMetrics metrics(MakeFont(font));
    return {metrics.horizontalAdvance(Decode(text)), metrics.height()};
}

TSize QtBackend::ScreenSize()
{
    const QSize size = QGuiApplication::primaryScreen()->geometry().size();
    return {size.width(), size.height()};
}

void QtBackend::Beep(BeepKind kind)
{
    // Sound themes differ in what they have; each kind falls back to a
    // plainer sound, and a desktop with no sound device stays silent.
    static constexpr const char* question[] = {"dialog-question", "window-question", "bell"};
    static constexpr const char* error[] = {"dialog-error", "dialog-warning", "bell"};
    static constexpr const char* plain[] = {"bell"};
    std::span<const char* const> names = plain;
    if (kind == BeepKind::Question)
        names = question;
    else if (kind == BeepKind::Error)
        names = error;
    if (FSoundOff || (!FSound && ca_context_create(&FSound) != CA_SUCCESS))
        return;
    for (const char* name : names)
        if (ca_context_play(FSound, 0, CA_PROP_EVENT_ID, name, nullptr) != CA_ERROR_NOTFOUND)
            return;
    // Nothing could be played. ALSA reports a missing sound device as a
    // missing sound too, and complains on stderr at every try: give up for
    // the rest of the run.
    FSoundOff = true;
}

void QtBackend::SetApplicationTitle(const AnsiString& title) { FTitle = title; }

WindowId QtBackend::ShowMessageBox(const AnsiString& text, const AnsiString& caption, BeepKind icon)
{
    const QMessageBox::Icon qtIcon = icon == BeepKind::Error      ? QMessageBox::Critical
                                     : icon == BeepKind::Question ? QMessageBox::Question
                                                                  : QMessageBox::Information;
    auto* box = new QMessageBox(qtIcon, Decode(caption.IsEmpty() ? FTitle : caption), Decode(text), QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    // A message box has a close button only, as the platform draws it.
    box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint);
    // Not application-modal: that would also swallow clicks on the tray
    // icon. The layer disables the other windows itself.
    box->setModal(false);
    const WindowId id = FNextId++;
    FWindows[id].Widget = box;
    QObject::connect(box, &QMessageBox::finished, box, [this, id] { Push(BackendEvent::Kind::Dismiss, id); });
    box->show();
    box->raise();
    box->activateWindow();
    Beep(icon);
    return id;
}

}  // namespace vcl
