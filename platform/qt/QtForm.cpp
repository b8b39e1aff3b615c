// The form peer: a top-level window and the window manager's side of it --
// frame and caption buttons, placement, full screen, stacking, the input
// a modal loop keeps away, the window icon.
#include "platform/qt/QtPeers.h"

#include "platform/qt/QtAccessible.h"
#include "platform/qt/QtIcon.h"
#include "platform/qt/QtWayland.h"
#include "platform/qt/QtX11.h"

#include <QChildEvent>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <utility>

namespace vcl {

FormWidget::FormWidget(std::function<void(UINT, WPARAM)> report) : FReport(std::move(report))
{
    // The form paints all of its background itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

FormWidget::~FormWidget() = default;

void FormWidget::SetBackground(const QColor& color)
{
    if (color == FBackground)
        return;
    FBackground = color;
    if (FBackdrop && !FBackdrop->Within())
        FBackdrop.reset();
    if (!FBackdrop && isVisible()) {
        FBackdrop = XBackdrop::Under(this, color);
        FBackdropFilled = true;
    } else {
        FBackdropFilled = false;
    }
    if (!FBackdrop) {
        update();
        return;
    }
    // Where the controls show through, the form's own picture is seen:
    // the controls are painted again over the new colour, and the backdrop
    // is filled in the same pass, just before they are painted.
    const QRegion controls = childrenRegion();
    FBackdrop->Cut(controls);
    if (controls.isEmpty())
        FillBackdrop();
    else
        update(controls);
}

void FormWidget::FillBackdrop()
{
    if (FBackdrop && !FBackdropFilled)
        FBackdrop->Fill(FBackground);
    FBackdropFilled = true;
}

bool FormWidget::event(QEvent* event)
{
    if (event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType())
            child->installEventFilter(this);
    } else if (event->type() == QEvent::UpdateRequest) {
        // The fill goes out just before the painting of what is due,
        // however little of the form itself that is.
        FillBackdrop();
    } else if (event->type() == QEvent::ApplicationPaletteChange) {
        FReport(CN_SYSCOLORCHANGE, 0);
    }
    return QWidget::event(event);
}

void FormWidget::ShowFullScreenAbove(const QRect& screen)
{
    setGeometry(screen);
    showNormal();
    FFullScreenDue = true;
    windowHandle()->installEventFilter(this);
}

bool FormWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle()) {
        if (event->type() == QEvent::Expose && FFullScreenDue && windowHandle()->isExposed()) {
            FFullScreenDue = false;
            windowHandle()->removeEventFilter(this);
            showFullScreen();
        }
        return false;
    }
    // The holes in the backdrop follow the controls.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (FBackdrop)
            FBackdrop->Cut(childrenRegion());
        break;
    default:
        break;
    }
    return false;
}

void FormWidget::closeEvent(QCloseEvent* event)
{
    event->ignore();
    FReport(WM_CLOSE, 0);
}

// Every change of the minimised state and of the activation, the peer's
// own showMinimized(), showNormal() and activateWindow() included.
void FormWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const bool wasMinimized = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
        if (isMinimized() != wasMinimized)
            FReport(WM_SYSCOMMAND, isMinimized() ? SC_MINIMIZE : SC_RESTORE);
    } else if (event->type() == QEvent::ActivationChange) {
        FReport(WM_ACTIVATE, isActiveWindow() ? WA_ACTIVE : WA_INACTIVE);
    }
    QWidget::changeEvent(event);
}

void FormWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), FBackground);
}

bool InputBlocker::eventFilter(QObject* watched, QEvent* event)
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

QtFormPeer::QtFormPeer(HWND handle, const std::string& name, QtPeerContext context)
    : QtWindowPeer(new FormWidget([this](UINT msg, WPARAM wParam) { Report(msg, wParam); }), handle, context)
{
    FWidget->setObjectName(QString::fromStdString(name));
}

QtFormPeer::~QtFormPeer() { FContext.Blocker.Forms.erase(FWidget.data()); }

void QtFormPeer::ApplyGeometry()
{
    const QSize size(FBounds.Width, FBounds.Height);
    if (FStyle.Border && !FStyle.Sizeable && !FStyle.Maximized) {
        FWidget->setFixedSize(size);
    } else {
        FWidget->setMinimumSize(0, 0);
        FWidget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        FWidget->resize(size);
    }
}

void QtFormPeer::SetBounds(const TRect& r)
{
    FBounds = r;
    ApplyGeometry();
}

// On X11 a dialog is a Qt dialog only while it has an owner (see
// DialogsNeedOwners): the kind is settled as it is shown.
Qt::WindowFlags QtFormPeer::Flags() const
{
    const bool dialog = FStyle.Dialog && (FOwner || !DialogsNeedOwners());
    Qt::WindowFlags flags = dialog ? Qt::Dialog : Qt::Window;
    if (!FStyle.Border) {
        flags |= Qt::FramelessWindowHint;
    } else if (!FStyle.SystemMenu || !FStyle.MinimizeButton || !FStyle.MaximizeButton) {
        // The caption's buttons exist only with the window menu.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (FStyle.SystemMenu) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (FStyle.MinimizeButton)
                flags |= Qt::WindowMinimizeButtonHint;
            if (FStyle.MaximizeButton)
                flags |= Qt::WindowMaximizeButtonHint;
        }
    }
    if (FStyle.StayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

// Changing the flags makes the native window anew, hidden, with none of
// the states set on the old one.
bool QtFormPeer::ApplyFlags()
{
    const Qt::WindowFlags flags = Flags();
    if (flags == FWidget->windowFlags())
        return false;
    FWidget->setWindowFlags(flags);
    FSkipTaskbarSet = false;
    return true;
}

void QtFormPeer::Show()
{
    if (!FWidget->isVisible()) {
        if (ApplyFlags())
            ApplyGeometry();
        if (FStyle.Dialog && !FOwner && DialogsNeedOwners())
            MarkAsDialog(FWidget);
        SetTransientOwner(FWidget, FOwner);
        // A Wayland compositor's hint lives with the native window, which
        // a change of the window's flags makes anew.
        if (FSkipTaskbarSet == FInTaskbar || OnWayland())
            ApplyTaskbar();
    }
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    if (FStyle.Maximized) {
        FWidget->move(screen.topLeft());
        if (FStyle.Border)
            FWidget->showMaximized();
        else if (FStyle.StayOnTop && !FWidget->isVisible() && QGuiApplication::platformName() == QLatin1String("xcb"))
            FWidget->ShowFullScreenAbove(screen);
        else
            FWidget->showFullScreen();
    } else {
        if (FStyle.CenterOnScreen && !FWidget->isVisible())
            FWidget->move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, FWidget->size(), screen).topLeft());
        FWidget->showNormal();
    }
}

void QtFormPeer::SetInTaskbar(bool inTaskbar)
{
    if (inTaskbar == FInTaskbar)
        return;
    FInTaskbar = inTaskbar;
    if (FWidget->isVisible())
        ApplyTaskbar();
}

void QtFormPeer::ApplyTaskbar()
{
    if (OnWayland())
        SetSkipTaskbarOnWayland(FWidget, !FInTaskbar);
    else
        SetSkipTaskbar(FWidget, !FInTaskbar);
    FSkipTaskbarSet = !FInTaskbar;
}

void QtFormPeer::SetMinimized(bool minimized)
{
    if (minimized && OnWayland()) {
        FUnmapped = FUnmapped || FWidget->isVisible();
        FWidget->hide();
    } else if (minimized) {
        FWidget->showMinimized();
    } else if (std::exchange(FUnmapped, false)) {
        Show();
        RemapTransientChildren(FWidget);
    } else if (FWidget->isVisible()) {
        Show();
    }
}

void QtFormPeer::SetVisible(bool visible)
{
    FUnmapped = false;
    if (visible) {
        Show();
        return;
    }
    if (std::exchange(FUrgent, false))
        SetUrgency(FWidget, false);
    FWidget->hide();
}

// X11: the urgency hint, kept while the window is shown (the alert wants
// an answer, not a look); Wayland: an activation request, which a
// compositor that refuses it shows as a wish for attention.
void QtFormPeer::RequestAttention()
{
    if (OnWayland()) {
        RequestActivation(FWidget);
        return;
    }
    FUrgent = true;
    SetUrgency(FWidget, true);
}

void QtFormPeer::SetAlertMessage(WindowPeer& message) { MarkAlert(FWidget, WidgetOf(message)); }

void QtFormPeer::SetEnabled(bool enabled)
{
    if (enabled)
        FContext.Blocker.Forms.erase(FWidget.data());
    else
        FContext.Blocker.Forms.insert(FWidget.data());
}

void QtFormPeer::SetFocus()
{
    FWidget->raise();
    if (OnWayland())
        RequestActivation(FWidget);
    else
        FWidget->activateWindow();
}

// Painted by the form, not set through the palette: a palette change
// would reach every control on it and make Qt cache their pictures anew
// at every flash of the alert. Nor filled by the X server (the window's
// background colour): Qt would then show its backing store's old colour
// wherever the window is uncovered, until the next flash.
void QtFormPeer::SetColor(TColor color) { FWidget->SetBackground(ToQColor(color)); }

void QtFormPeer::SetFont(const FontSpec& font, bool parentFont)
{
    AdoptFormFont(MakeFont(font));
    QtWindowPeer::SetFont(font, parentFont);
}

void QtFormPeer::SetCaption(const AnsiString& caption)
{
    FWidget->setWindowTitle(Decode(caption));
    FWidget->setAccessibleName(Decode(caption));
}

void QtFormPeer::SetStyle(const FormStyle& style)
{
    FStyle = style;
    const bool shown = FWidget->isVisible();
    ApplyFlags();
    ApplyGeometry();
    if (shown)
        Show();
}

void QtFormPeer::SetOwner(FormPeer* owner)
{
    FOwner = owner ? WidgetOf(*owner) : nullptr;
    SetTransientOwner(FWidget, FOwner);
    if (FWidget->isVisible() && FStyle.Dialog && FWidget->windowType() == Qt::Window)
        SetTransientFor(FWidget, FOwner);
}

void QtFormPeer::BringToFront() { FWidget->raise(); }

void QtFormPeer::SetIcon(const std::string& icoFile)
{
    // Every size in the file, so the window manager can pick the one it
    // draws best.
    const QIcon icon = IconFromFile(icoFile);
    if (!icon.isNull())
        FWidget->setWindowIcon(icon);
}

void QtFormPeer::SetTabOrder(const std::vector<WindowPeer*>& order)
{
    QWidget* previous = nullptr;
    for (WindowPeer* peer : order) {
        QWidget* widget = WidgetOf(*peer);
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

QWidget* WidgetOf(WindowPeer& peer) { return dynamic_cast<QtWidgetPeer&>(peer).NativeWidget(); }

// Qt keeps the owner on the native window, which a change of the window's
// flags makes anew: a form sets it again before each show.
void SetTransientOwner(QWidget* window, QWidget* owner)
{
    window->winId();
    if (owner)
        owner->winId();
    window->windowHandle()->setTransientParent(owner ? owner->windowHandle() : nullptr);
}

}  // namespace vcl
