// The Qt 6 backend: the layer's windows as Qt widgets on X11 or Wayland.
//
// Qt never runs the program: there is no QApplication::exec(). Widgets'
// signals (a button clicked, an item picked, a key typed into a combo box,
// a form's close request, a message box answered) only append a
// BackendEvent to a queue. Wait() hands out that queue's front; when the
// queue is empty it drives Qt's event loop one round at a time, woken by a
// single-shot timer at the layer's deadline, until some input is queued or
// the deadline has come. So every handler of the layer runs from the
// layer's own loop, and Qt's loop never nests the layer's code.
//
// This header names Qt's classes only by forward declaration, so that the
// program's other files never see a Qt header.
#pragma once

#include "platform/Backend.h"

#include <deque>
#include <memory>
#include <unordered_map>

class QApplication;
class QObject;
class QTimer;
class QWidget;
struct ca_context;

namespace vcl {

class QtBackend final : public Backend {
public:
    QtBackend();
    ~QtBackend() override;
    QtBackend(const QtBackend&) = delete;
    QtBackend& operator=(const QtBackend&) = delete;

    // Whether there is a display to open: Qt aborts the process when there
    // is none, so the program asks first and explains.
    static bool DisplayAvailable();

    TDateTime LocalNow() override;
    std::int64_t MonotonicMs() override;
    std::optional<BackendEvent> Wait(std::optional<std::int64_t> deadline) override;

    WindowId CreateWindow(WindowKind kind, WindowId parent, const std::string& name) override;
    void DestroyWindow(WindowId id) override;
    void SetText(WindowId id, const AnsiString& text) override;
    void SetBounds(WindowId id, const TRect& r) override;
    void SetColor(WindowId id, TColor color) override;
    void SetFont(WindowId id, const FontSpec& font) override;
    void SetVisible(WindowId id, bool visible) override;
    void SetEnabled(WindowId id, bool enabled) override;
    void SetFocus(WindowId id) override;
    void SetHint(WindowId id, const AnsiString& hint) override;
    void SetTabOrder(const std::vector<WindowId>& order) override;
    void SetFormStyle(WindowId id, const FormStyle& style) override;
    void SetIcon(WindowId id, const std::string& icoFile) override;
    void SetComboStyle(WindowId id, bool editable, int maxLength) override;
    void SetItems(WindowId id, const std::vector<AnsiString>& items) override;
    void SetItemIndex(WindowId id, int index) override;

    TSize TextExtent(const FontSpec& font, const AnsiString& text) override;
    TSize ScreenSize() override;
    void Beep(BeepKind kind) override;
    void SetApplicationTitle(const AnsiString& title) override;
    WindowId ShowMessageBox(const AnsiString& text, const AnsiString& caption, BeepKind icon) override;

private:
    // A native window, with the layer's last size and style for it, which
    // are applied together.
    struct Window {
        QWidget* Widget = nullptr;
        TRect Bounds;
        FormStyle Style;
    };

    Window* Find(WindowId id);
    void Push(BackendEvent::Kind what, WindowId target, int index = -1, AnsiString text = {});
    void ApplyGeometry(Window& w);
    void ShowForm(Window& w);

    std::unique_ptr<QApplication> FApp;
    std::unique_ptr<QObject> FInputBlocker;  // keeps input from disabled forms
    std::unique_ptr<QTimer> FWake;  // ends a wait at its deadline
    std::unordered_map<WindowId, Window> FWindows;
    WindowId FNextId = 1;
    std::deque<BackendEvent> FEvents;
    AnsiString FTitle;
    ca_context* FSound = nullptr;  // opened at the first beep
    bool FSoundOff = false;        // no sound could be played
};

}  // namespace vcl
