// The Qt peers: one class per kind of native object, each owning its
// widget. A peer reports the user's input to the event source with the
// handle the layer gave it; it decides nothing about whether that input
// is wanted.
#pragma once

#include "platform/Backend.h"
#include "platform/qt/QtBackdrop.h"
#include "platform/qt/QtEvents.h"
#include "platform/qt/QtText.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <unordered_set>

namespace vcl {

// Keeps input from the forms the layer has disabled. Disabling the
// QWidget itself would grey every control on it; a window behind a modal
// one keeps its look and only stops taking input.
class InputBlocker final : public QObject {
public:
    std::unordered_set<const QWidget*> Forms;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// What the peers share: the event source and the input blocker.
struct QtPeerContext {
    QtEventSource& Events;
    InputBlocker& Blocker;
};

// Any peer of this backend: it has a widget.
class QtWidgetPeer {
public:
    virtual QWidget* NativeWidget() const = 0;

protected:
    ~QtWidgetPeer() = default;
};

// The parts of WindowPeer every widget does the same way.
template <class Base, class W>
class QtWindowPeer : public Base, public QtWidgetPeer {
public:
    QtWindowPeer(W* widget, HWND handle, QtPeerContext context) : FWidget(widget), FHandle(handle), FContext(context)
    {
    }
    ~QtWindowPeer() override { delete FWidget.data(); }

    W* Widget() const { return FWidget.data(); }
    QWidget* NativeWidget() const override { return FWidget.data(); }

    void SetBounds(const TRect& r) override { FWidget->setGeometry(r.Left, r.Top, r.Width, r.Height); }
    void SetVisible(bool visible) override { FWidget->setVisible(visible); }
    void SetEnabled(bool enabled) override { FWidget->setEnabled(enabled); }
    void SetFocus() override { FWidget->setFocus(Qt::OtherFocusReason); }
    void SetFont(const FontSpec& font, bool parentFont) override
    {
        // A control that takes its parent's font has it already, and
        // follows the parent's changes, by Qt's own inheritance; setting it
        // again would only have the control lay itself out once more.
        const bool inherits = parentFont && !FWidget->testAttribute(Qt::WA_SetFont);
        const QFont made = MakeFont(font);
        if (!inherits || FWidget->font() != made)
            FWidget->setFont(made);
        SetTextColor(FWidget, ToQColor(font.Color), inherits);
    }
    void SetHint(const AnsiString& hint) override { FWidget->setToolTip(Decode(hint)); }

protected:
    void Report(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0, AnsiString text = {})
    {
        FContext.Events.Report(FHandle, msg, wParam, lParam, std::move(text));
    }

    QPointer<W> FWidget;
    HWND FHandle;
    QtPeerContext FContext;
};

// A form's window: it paints its own background, and reports what the
// window manager did to it (a close request, a minimise or restore of its
// own, an activation) through `report`. A shown form that changes its
// colour does so on X through a backdrop (QtBackdrop.h) from then on,
// repainting only what its controls cover.
class FormWidget final : public QWidget {
public:
    explicit FormWidget(std::function<void(UINT msg, WPARAM wParam)> report);
    ~FormWidget() override;
    void SetBackground(const QColor& color);
    const QColor& Background() const { return FBackground; }
    // Shows the window at `screen` above the others, and full screen as
    // soon as the window manager has mapped it (X11): xfwm4 keeps a
    // full-screen window that has not the keyboard in the layer it was in
    // before it went full screen, which is the above one only when that
    // was in effect first (mapped with both, it is the normal one, under
    // the panels).
    void ShowFullScreenAbove(const QRect& screen);

protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void FillBackdrop();

    std::function<void(UINT, WPARAM)> FReport;
    QColor FBackground = Qt::white;
    std::unique_ptr<XBackdrop> FBackdrop;
    bool FBackdropFilled = true;  // with FBackground
    bool FFullScreenDue = false;  // at the window's first exposure
};

// A top-level form. Closing it is the layer's decision: the request is
// reported and the window stays. The window manager places it; only its
// client size is the layer's.
class QtFormPeer final : public QtWindowPeer<FormPeer, FormWidget> {
public:
    QtFormPeer(HWND handle, const std::string& name, QtPeerContext context);
    ~QtFormPeer() override;

    void SetInTaskbar(bool inTaskbar) override;
    void SetMinimized(bool minimized) override;
    void SetBounds(const TRect& r) override;
    void SetVisible(bool visible) override;
    void SetEnabled(bool enabled) override;
    void SetFocus() override;
    void SetFont(const FontSpec& font, bool parentFont) override;
    void SetColor(TColor color) override;
    void SetCaption(const AnsiString& caption) override;
    void SetStyle(const FormStyle& style) override;
    void SetOwner(FormPeer* owner) override;
    void BringToFront() override;
    void SetIcon(const std::string& icoFile) override;
    void SetTabOrder(const std::vector<WindowPeer*>& order) override;
    void RequestAttention() override;
    void SetAlertMessage(WindowPeer& message) override;

private:
    Qt::WindowFlags Flags() const;
    bool ApplyFlags();
    void ApplyGeometry();
    void Show();
    void ApplyTaskbar();

    // Minimised on Wayland: unmapped, to be mapped anew when shown.
    bool FUnmapped = false;

    TRect FBounds;
    QPointer<QWidget> FOwner;
    FormStyle FStyle;
    bool FInTaskbar = true;
    // What the X window says: a hidden one is told at its next show, so a
    // form that never shows makes no request.
    bool FSkipTaskbarSet = false;
    // The urgency hint is set: cleared when the window is hidden.
    bool FUrgent = false;
};

class QtLabelPeer final : public QtWindowPeer<LabelPeer, QLabel> {
public:
    QtLabelPeer(QWidget* parent, HWND handle, const std::string& name, QtPeerContext context);
    void SetCaption(const AcceleratedText& caption) override;
    void SetFocusControl(WindowPeer& control) override;
};

class QtButtonPeer final : public QtWindowPeer<ButtonPeer, QPushButton> {
public:
    QtButtonPeer(QWidget* parent, HWND handle, const std::string& name, QtPeerContext context);
    void SetCaption(const AcceleratedText& caption) override;

private:
    // What pressed the button last: the pointer (or an assistive tool), or
    // a key that went down at FKeyDownAt.
    void Seen(const QEvent& event);
    WPARAM FPressedBy = ClickByPointer;
    std::int64_t FKeyDownAt = 0;
};

class QtComboBoxPeer final : public QtWindowPeer<ComboBoxPeer, QComboBox> {
public:
    QtComboBoxPeer(QWidget* parent, HWND handle, const std::string& name, QtPeerContext context);
    void SetColor(TColor color) override;
    void SetStyle(bool editable, int maxLength) override;
    void SetItems(TextList items) override;
    void SetItemIndex(int index) override;
    void SetEditText(const AnsiString& text) override;
};

class QtImagePeer final : public QtWindowPeer<ImagePeer, QLabel> {
public:
    QtImagePeer(QWidget* parent, HWND handle, const std::string& name, QtPeerContext context);
    void SetPicture(const std::string& icoFile) override;
};

class QtMessageBoxPeer final : public MessageBoxPeer {
public:
    QtMessageBoxPeer(HWND handle, const AnsiString& text, const QString& caption, BeepKind icon, FormPeer* owner,
                     bool stayOnTop, QtPeerContext context);
    ~QtMessageBoxPeer() override;

private:
    QPointer<QMessageBox> FBox;
};

class QtPopupMenuPeer final : public PopupMenuPeer {
public:
    QtPopupMenuPeer(HWND handle, QtEventSource& events);
    ~QtPopupMenuPeer() override;
    void Popup(TPoint at, const std::vector<MenuItemData>& items) override;

private:
    QPointer<QMenu> FMenu;
    int FChosen = -1;
};

// Makes the menu's actions show the items, in order: the actions there are
// changed in place, so that a menu exported over D-Bus keeps its items'
// ids and only tells what changed.
void SetMenuItems(QMenu& menu, const std::vector<MenuItemData>& items);

// The widget behind a peer of this backend.
QWidget* WidgetOf(WindowPeer& peer);
// Makes `window`'s native window belong to `owner`'s (null: to none), as
// the window manager's transient for it.
void SetTransientOwner(QWidget* window, QWidget* owner);

}  // namespace vcl
