// The form peer: a top-level window and the window manager's side of it --
// frame and caption buttons, placement, full screen, stacking, the input
// a modal loop keeps away, the window icon.
#include "platform/qt/QtPeers.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QScreen>
#include <QStyle>

#include <functional>

namespace vcl {
namespace {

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

}  // namespace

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
    : QtWindowPeer(new FormWidget([this] { Report(WM_CLOSE); }), handle, context)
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

void QtFormPeer::Show()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    if (FStyle.Maximized) {
        FWidget->move(screen.topLeft());
        if (FStyle.Border)
            FWidget->showMaximized();
        else
            FWidget->showFullScreen();
    } else {
        if (FStyle.CenterOnScreen && !FWidget->isVisible())
            FWidget->move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, FWidget->size(), screen).topLeft());
        FWidget->showNormal();
    }
    FWidget->raise();
    FWidget->activateWindow();
}

void QtFormPeer::SetVisible(bool visible)
{
    if (visible)
        Show();
    else
        FWidget->hide();
}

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
    FWidget->activateWindow();
}

void QtFormPeer::SetColor(TColor color)
{
    QPalette palette = FWidget->palette();
    palette.setColor(QPalette::Window, ToQColor(color));
    FWidget->setPalette(palette);
    FWidget->setAutoFillBackground(true);
}

void QtFormPeer::SetCaption(const AnsiString& caption)
{
    FWidget->setWindowTitle(Decode(caption));
    FWidget->setAccessibleName(Decode(caption));
}

void QtFormPeer::SetStyle(const FormStyle& style)
{
    FStyle = style;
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
    const bool shown = FWidget->isVisible();
    // Changing the flags recreates the native window, hidden.
    if (flags != FWidget->windowFlags())
        FWidget->setWindowFlags(flags);
    ApplyGeometry();
    if (shown)
        Show();
}

void QtFormPeer::SetIcon(const std::string& icoFile)
{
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

}  // namespace vcl
