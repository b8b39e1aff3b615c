// A simulated window system with a virtual clock, for tests.
//
// Windows are records of what a person would see: text, bounds, colour,
// font, visibility, enabled state, items. The clock stands still while the
// program works and jumps when the program waits: to the next due timer
// or to the next scripted step, whichever comes first, so hours of a day
// play in milliseconds and always the same way.
//
// A script is a list of steps at virtual times. A step runs between two
// messages of whatever loop is running (nested ones included); it may look
// at the windows and give input (Click, Choose, Type, Close, Dismiss),
// which the program then receives as from a person. Input to a window
// that is disabled or hidden is refused, as a real desktop would.
// Reaching the stop time ends the run by throwing SimStop through the
// program's loops.
#pragma once

#include "platform/Backend.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vcl {

struct SimStop {};

class SimBackend : public Backend {
public:
    struct Window {
        WindowId Id = NoWindow;
        WindowKind Kind = WindowKind::Form;
        WindowId Parent = NoWindow;
        std::string Name;
        AnsiString Text;
        TRect Bounds;
        TColor Color = 0;
        FontSpec Font;
        bool Visible = false;
        bool Enabled = true;
        AnsiString Hint;
        FormStyle Style;
        bool Editable = false;
        std::vector<AnsiString> Items;
        int ItemIndex = -1;
        bool IsMessageBox = false;
        AnsiString Caption;  // a message box's title
        BeepKind Icon = BeepKind::Default;
        int ColorChanges = 0;
        std::string TextUtf8() const { return Text.ToUtf8(); }
    };

    // The clock starts at `start`; the primary screen has `screen` pixels.
    explicit SimBackend(TDateTime start, TSize screen = {1024, 768});

    // --- script ---
    void At(TDateTime when, std::function<void()> step);
    void StopAt(TDateTime when) { FStop = when.LocalMs() - FStart; }
    // A time on the start's day (dayOffset days later).
    TDateTime Time(int hour, int minute, int second = 0, int ms = 0, int dayOffset = 0) const;

    // Input, delivered in order once the program next waits. Each returns
    // false, and gives nothing, when a person could not do it now.
    bool Click(const std::string& name);
    bool Choose(const std::string& name, int index);
    bool Type(const std::string& name, const std::string& utf8);
    bool Close(const std::string& name);
    bool Dismiss();  // answers the newest open message box

    // --- what is on the screen ---
    const Window* Find(const std::string& name) const;  // null if no such window exists now
    const Window& Get(const std::string& name) const;    // throws if none
    std::string Text(const std::string& name) const { return Get(name).TextUtf8(); }
    std::vector<const Window*> MessageBoxes() const;
    // Whether input could reach the window now.
    bool Usable(const Window& w) const;
    TDateTime Clock() const { return TDateTime(FStart + FNow); }
    // Effects in order, each "hh:mm:ss.zzz what".
    const std::vector<std::string>& Log() const { return FLog; }
    int BeepCount() const { return FBeeps; }

    // --- Backend ---
    TDateTime LocalNow() override { return Clock(); }
    std::int64_t MonotonicMs() override { return FNow; }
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
    TSize ScreenSize() override { return FScreen; }
    void Beep(BeepKind kind) override;
    void SetApplicationTitle(const AnsiString& title) override;
    WindowId ShowMessageBox(const AnsiString& text, const AnsiString& caption, BeepKind icon) override;

    // The focus order of a form's controls, as last set.
    const std::vector<WindowId>& TabOrder() const { return FTabOrder; }
    WindowId Focused() const { return FFocus; }

private:
    Window* Lookup(WindowId id);
    bool Post(const std::string& name, BackendEvent event, bool (*allowed)(const Window&));
    void Record(const std::string& what);

    std::int64_t FStart;
    std::int64_t FNow = 0;
    std::int64_t FStop = -1;
    TSize FScreen;
    WindowId FNextId = 1;
    std::map<WindowId, Window> FWindows;
    std::multimap<std::pair<std::int64_t, std::uint64_t>, std::function<void()>> FScript;
    std::uint64_t FStepOrder = 0;
    std::deque<BackendEvent> FInput;
    std::vector<std::string> FLog;
    std::vector<WindowId> FTabOrder;
    WindowId FFocus = NoWindow;
    int FBeeps = 0;
};

}  // namespace vcl
