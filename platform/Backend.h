// The backend: the one boundary between the layer and a window system.
//
// The layer owns everything with rules in it -- the component tree, the
// timers, the loops and their nesting, guards, modality, the error box's
// behaviour. A backend only does what a window system must: it keeps a
// clock, waits for the next piece of user input, and creates, changes and
// destroys native windows on the layer's orders. It never calls into the
// layer; what the user did comes back from Wait() as a BackendEvent, one
// at a time, so every handler runs from a loop of the layer's.
//
// Windows are named by WindowId, which the backend hands out and never
// reuses. Texts cross the boundary as CP932 AnsiStrings; a backend decodes
// them at its own edge.
#pragma once

#include "platform/AnsiString.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vcl {

using WindowId = std::uint32_t;
constexpr WindowId NoWindow = 0;

struct TRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    friend bool operator==(const TRect&, const TRect&) = default;
};

struct TSize {
    int Width = 0, Height = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

enum class WindowKind { Form, Label, Button, ComboBox };

// What a native window looks like; the layer sends it whole on change.
struct FontSpec {
    AnsiString Name;
    int PixelHeight = 15;  // character height in pixels
    TColor Color = 0;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

struct FormStyle {
    bool Border = true;         // false: no caption bar, no frame
    bool Sizeable = false;      // the user may resize the frame
    bool SystemMenu = true;     // close button and window menu
    bool MinimizeButton = true;
    bool MaximizeButton = true;
    bool Maximized = false;     // shown maximised; with no border it covers the screen
    bool CenterOnScreen = false;  // otherwise the window system picks the place
    friend bool operator==(const FormStyle&, const FormStyle&) = default;
};

enum class BeepKind { Default, Question, Error };

// User input, reported by Wait().
struct BackendEvent {
    enum class Kind {
        Click,    // a button was pressed
        Choose,   // a list item was picked (Index)
        Edit,     // the edit text of a combo box changed (Text)
        Close,    // the user asked a form to close
        Dismiss,  // a message box was answered
    };
    Kind What = Kind::Click;
    WindowId Target = NoWindow;
    int Index = -1;
    AnsiString Text;
};

class Backend {
public:
    virtual ~Backend() = default;

    // --- clock and loop ---
    virtual TDateTime LocalNow() = 0;
    // Milliseconds on a clock that never goes back; timers are due on it.
    virtual std::int64_t MonotonicMs() = 0;
    // Waits for the next input. Returns it, or nothing once `deadline`
    // (a MonotonicMs value) has come. Input already waiting is returned
    // before a due deadline, as a window system favours input over timers.
    virtual std::optional<BackendEvent> Wait(std::optional<std::int64_t> deadline) = 0;

    // --- native windows ---
    // `parent` is NoWindow for a top-level window. `name` identifies the
    // window in logs and tests ("Form1.ComboBox1").
    virtual WindowId CreateWindow(WindowKind kind, WindowId parent, const std::string& name) = 0;
    virtual void DestroyWindow(WindowId id) = 0;
    virtual void SetText(WindowId id, const AnsiString& text) = 0;  // '&' marks an accelerator
    virtual void SetBounds(WindowId id, const TRect& r) = 0;  // a form's client area; a control within its parent
    virtual void SetColor(WindowId id, TColor color) = 0;
    virtual void SetFont(WindowId id, const FontSpec& font) = 0;
    virtual void SetVisible(WindowId id, bool visible) = 0;
    virtual void SetEnabled(WindowId id, bool enabled) = 0;
    virtual void SetFocus(WindowId id) = 0;  // a form: activate it; a control: give it the keyboard
    virtual void SetHint(WindowId id, const AnsiString& hint) = 0;  // empty: no tooltip
    virtual void SetTabOrder(const std::vector<WindowId>& order) = 0;
    virtual void SetFormStyle(WindowId id, const FormStyle& style) = 0;
    virtual void SetIcon(WindowId id, const std::string& icoFile) = 0;
    virtual void SetComboStyle(WindowId id, bool editable, int maxLength) = 0;
    virtual void SetItems(WindowId id, const std::vector<AnsiString>& items) = 0;
    virtual void SetItemIndex(WindowId id, int index) = 0;

    // --- the rest of the desktop ---
    virtual TSize TextExtent(const FontSpec& font, const AnsiString& text) = 0;
    virtual TSize ScreenSize() = 0;
    virtual void Beep(BeepKind kind) = 0;
    virtual void SetApplicationTitle(const AnsiString& title) = 0;
    // Opens a message box; answering it comes back as a Dismiss event.
    // The box is closed by DestroyWindow.
    virtual WindowId ShowMessageBox(const AnsiString& text, const AnsiString& caption, BeepKind icon) = 0;
};

// The backend the program runs on; set once by whoever starts the layer.
Backend& CurrentBackend();
void SetCurrentBackend(Backend* backend);

}  // namespace vcl
