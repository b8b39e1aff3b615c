// A simulated window system with a virtual clock, for tests.
//
// Implements: the whole contract, every capability (a way back to a
// minimised window unless SetMinimizedWindowsReachable(false) says the
// desktop has none); the tray host draws the menus handed to it.
// Lacks: pixels, fonts (text is measured by a fixed rule) and sound (a beep
// is counted).
//
// The clock counts UTC and shows it in a zone of the test's choosing
// (SimZone: UTC itself unless given), summer time and its changes
// included; scripted times are local times of that zone, each read at its
// first showing.
//
// Windows are records of what a person would see: text as shown (with the
// underlined accelerator), bounds, colour, font, visibility, enabled state,
// items. The clock stands still while the program works and jumps when the
// program waits: to the next due timer or to the next scripted step,
// whichever comes first, so hours of a day play in milliseconds and always
// the same way.
//
// A script is a list of steps at virtual times. A step runs between two
// messages of whatever loop is running (nested ones included); it may look
// at the windows and give input (Click, Choose, Type, Close, Dismiss, the
// tray's clicks, StartAgain), which the program then receives as from a
// person. The simulator keeps no rules about who may take input: it
// reports whatever the person did to a window that exists, and the layer
// refuses what it must.
//
// Top-level windows are stacked as a window manager stacks them: the
// stay-on-top ones above the others, a window above the one it belongs to
// (its owner) and in that one's band at least, and a window shown,
// restored, activated or brought to the front on top of its band with the
// windows it owns above it. Every minimise, restore and change of the
// active window is reported to the program, the program's own included, as
// a window manager reports them; the window manager's own moves (Minimize,
// Restore, Activate, DropKeyboard, KeyboardToAnotherProgram) change the screen at once. Reaching the stop time ends the run by throwing
// SimStop through the program's loops; steps still waiting then were never
// run, which a test should treat as a failure (UnrunSteps).
#pragma once

#include "platform/Backend.h"
#include "platform/SysUtils.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vcl {

struct SimStop {};

// A time zone of fixed rules: an offset, and the offsets it changes to,
// each from an instant of UTC on (in order).
class SimZone final : public TTimeZone {
public:
    struct Change {
        TDateTime From;  // UTC
        std::int64_t OffsetMs;
    };
    explicit SimZone(std::int64_t offsetMs = 0, std::vector<Change> changes = {})
        : FOffsetMs(offsetMs), FChanges(std::move(changes))
    {
    }
    std::int64_t GetUtcOffsetMs(TDateTime universal) const override;

private:
    std::int64_t FOffsetMs;
    std::vector<Change> FChanges;
};

class SimBackend final : public Backend, public EventSource, public DesktopServices {
public:
    enum class Kind { Form, Label, Button, ComboBox, Image, MessageBox, PopupMenu };
    enum class Mouse { Left, Right, Middle };

    struct Window {
        HWND Handle = 0;
        Kind What = Kind::Form;
        HWND Parent = 0;
        std::string Name;
        AnsiString Text;          // as shown: accelerators resolved
        int AcceleratorAt = -1;   // byte offset of the underlined character
        TRect Bounds;
        TColor Color = 0;  // as shown: no system colour reaches a window
        FontSpec Font;
        bool Visible = false;
        bool Enabled = true;
        AnsiString Hint;
        FormStyle Style;
        bool Editable = false;
        TextList Items;  // a combo box's: the layer's list itself, held once
        size_t ItemCount() const { return Items ? Items->Count() : 0; }
        int ItemIndex = -1;
        AnsiString Caption;  // a message box's title
        BeepKind Icon = BeepKind::Default;
        int ColorChanges = 0;
        bool InTaskbar = false;  // a form's own taskbar button
        bool Minimized = false;
        HWND Owner = 0;  // a top-level window's: the window it belongs to
        int Activations = 0;  // a form's: how often the program activated it
        int AttentionRequests = 0;  // a form's: how often it asked for the user's attention
        HWND AlertMessage = 0;      // an alert's: the control whose text is its message
        HWND FocusControl = 0;      // a label's: the control it names
        std::string Picture;  // an image's picture or a form's icon: .ico bytes
        std::vector<MenuItemData> MenuItems;  // an open pop-up menu's
        TPoint MenuAt;
        std::string TextUtf8() const { return Text.ToUtf8(); }
        // On the screen for a person to see.
        bool Showing() const { return Visible && !Minimized; }
    };

    // One call of the shell's notification area, and the shell's answer.
    struct TrayCall {
        TrayCommand Command;
        TrayIconData Icon;
        bool Accepted;
    };

    // The clock starts at `start`, a local time of `zone`; the primary
    // screen has `screen` pixels.
    explicit SimBackend(TDateTime start, TSize screen = {1024, 768}, SimZone zone = SimZone());

    // --- script ---
    void At(TDateTime when, std::function<void()> step);
    // A step at an instant of UTC: also in an hour the local clock repeats.
    void AtUniversal(TDateTime when, std::function<void()> step);
    void StopAt(TDateTime when) { FStop = FZone.ToUniversalTime(when).LocalMs() - FStart; }
    // A time on the start's day (dayOffset days later).
    TDateTime Time(int hour, int minute, int second = 0, int ms = 0, int dayOffset = 0) const;
    // The wall clock jumps `ms` forward while the monotonic clock stands
    // still, as across a suspend or when the clock is set forward: timers
    // keep their pace, and steps and the stop time already scripted keep
    // their place on the monotonic clock.
    void JumpClock(std::int64_t ms) { FStart += ms; }
    // The times of scripted steps that have not run ("hh:mm:ss.zzz").
    std::vector<std::string> UnrunSteps() const;

    // Input, delivered in order once the program next waits. Each returns
    // false, and gives nothing, when there is no such window or it is not
    // of a kind that takes this input.
    bool Click(const std::string& name);
    // Space, Enter or the accelerator pressed now on a button with the
    // keyboard.
    bool PressKey(const std::string& name);
    bool Choose(const std::string& name, int index);
    bool Type(const std::string& name, const std::string& utf8);
    bool Close(const std::string& name);
    // The window manager's moves on a form: minimising it (its title-bar
    // button, a pager, xdotool), restoring it (its taskbar button), and
    // activating it (a click on it, Alt+Tab).
    bool Minimize(const std::string& name);
    bool Restore(const std::string& name);
    bool Activate(const std::string& name);
    // The window manager gives the keyboard to no window, as one that
    // falls back to none when the window that had it closes, and says so.
    void DropKeyboard();
    // Another program's window, opened now, takes the keyboard (it stands
    // nowhere in the stacking: a window manager may put it under ours).
    void KeyboardToAnotherProgram();
    bool Dismiss();  // answers the newest open message box
    // The session asks the program to end (logout, a signal).
    void EndSession();
    // The tray icon's mouse messages, in the order the shell sends them:
    // a click is press and release, a double-click press, release,
    // double-click, release. False when no icon is in the tray.
    bool ClickTrayIcon(Mouse button = Mouse::Left);
    bool DoubleClickTrayIcon(Mouse button = Mouse::Left);
    // Chooses an item of the open pop-up menu, or closes it with none (-1).
    bool ChooseMenuItem(int index);
    // Chooses an item of the tray icon's menu as a host that draws it
    // itself does: false when no icon is in the tray or its menu has no
    // such item. The host lets only enabled items be chosen; `anyItem`
    // chooses a disabled one too, as a host that is slow to redraw may.
    bool ChooseTrayMenuItem(int index, bool anyItem = false);
    // The program started again in the same list folder, as the shell
    // reports it to the application window. False when the layer named no
    // application window.
    bool StartAgain();
    // Another copy of the program holds the list folder: a start tells it
    // and ends.
    void SetFolderHeldElsewhere(bool held) { FFolderHeldElsewhere = held; }
    void SetCursor(TPoint at) { FCursor = at; }
    // Whether a tray host shows icons (a desktop without one: false). A
    // change is reported to the application window, as a host that dies or
    // starts is; the icons added stay in the shell either way.
    void SetTrayHost(bool present);
    // Whether the desktop lists minimised windows (Wayland: false).
    void SetMinimizedWindowsReachable(bool reachable) { FMinimizedWindowsReachable = reachable; }
    // The desktop's palette (a dark theme, a light one); a change is
    // reported to every form, as a desktop tells its windows.
    void SetSystemColors(const TSystemColors& colors);
    // The list folder's files, held in memory: a file of that name with
    // those bytes, or none. A file held by another program cannot be
    // opened.
    void SetFile(const std::string& name, std::string bytes) { FFolder.Files[name] = {std::move(bytes), false}; }
    void RemoveFile(const std::string& name) { FFolder.Files.erase(name); }
    void HoldFile(const std::string& name) { FFolder.Files.at(name).Held = true; }

    // --- what is on the screen ---
    const Window* Find(const std::string& name) const;  // null if no such window exists now
    const Window& Get(const std::string& name) const;    // throws if none
    std::string Text(const std::string& name) const { return Get(name).TextUtf8(); }
    std::vector<const Window*> MessageBoxes() const;
    // Every window that exists, controls, message boxes and menus included.
    std::size_t WindowCount() const { return FWindows.size(); }
    TDateTime Clock() const { return FZone.ToLocalTime(TDateTime(FStart + FNow)); }
    // Effects in order, each "hh:mm:ss.zzz what".
    const std::vector<std::string>& Log() const { return FLog; }
    int BeepCount() const { return FBeeps; }
    // Every call of the notification area, and the icons in it now.
    const std::vector<TrayCall>& TrayCalls() const { return FTrayCalls; }
    const std::map<std::pair<HWND, UINT>, TrayIconData>& TrayIcons() const { return FTrayIcons; }
    // The menus handed for tray hosts that draw them, by icon.
    const std::map<std::pair<HWND, UINT>, std::vector<MenuItemData>>& TrayMenus() const { return FTrayMenus; }
    // The open pop-up menu, or null.
    const Window* OpenMenu() const;
    // The focus order of a form's controls, as last set.
    const std::vector<HWND>& TabOrder() const { return FTabOrder; }
    HWND Focused() const { return FFocus; }
    // The top-level window that has the keyboard, or null.
    const Window* ActiveWindow() const;
    // The names of the top-level windows on the screen, bottom to top.
    std::vector<std::string> Stacking() const;

    // --- Backend ---
    bool HasCapability(Capability capability) const override
    {
        return capability == Capability::TrayHostsDrawMenus || FMinimizedWindowsReachable;
    }
    EventSource& Events() override { return *this; }
    DesktopServices& Desktop() override { return *this; }
    std::unique_ptr<FormPeer> CreateForm(HWND handle, const std::string& name) override;
    std::unique_ptr<LabelPeer> CreateLabel(WindowPeer& parent, HWND handle, const std::string& name) override;
    std::unique_ptr<ButtonPeer> CreateButton(WindowPeer& parent, HWND handle, const std::string& name) override;
    std::unique_ptr<ComboBoxPeer> CreateComboBox(WindowPeer& parent, HWND handle, const std::string& name) override;
    std::unique_ptr<ImagePeer> CreateImage(WindowPeer& parent, HWND handle, const std::string& name) override;
    std::unique_ptr<MessageBoxPeer> ShowMessageBox(HWND handle, const AnsiString& text, const AnsiString& caption,
                                                   BeepKind icon, FormPeer* owner, bool stayOnTop) override;
    std::unique_ptr<PopupMenuPeer> CreatePopupMenu(HWND handle) override;
    NotificationArea& Tray() override { return FTray; }
    FileSystem& Files() override { return FFolder; }
    bool TakeListFolder() override;

    // --- EventSource ---
    std::int64_t UtcMs() override { return FStart + FNow; }
    std::int64_t UtcOffsetMs(std::int64_t utcMs) override { return FZone.GetUtcOffsetMs(TDateTime(utcMs)); }
    std::int64_t MonotonicMs() override { return FNow; }
    void Wait(std::optional<std::int64_t> deadline) override;

    // --- DesktopServices ---
    TSize ScreenSize() override { return FScreen; }
    TSize TextExtent(const FontSpec& font, const AnsiString& text) override;
    void Beep(BeepKind kind) override;
    void SetApplicationTitle(const AnsiString& title) override;
    void SetApplicationWindow(HWND window) override { FApplicationWindow = window; }
    TPoint CursorPos() override { return FCursor; }
    TSystemColors SystemColors() override { return FSystemColors; }

    // For the peers.
    Window& Record(HWND handle) { return FWindows.at(handle); }
    Window& Add(Kind kind, HWND handle, HWND parent, const std::string& name);
    void Remove(HWND handle);
    void Note(const std::string& what);
    // The keyboard to a control, or to a top-level window, which hands it
    // to the control that had it last there, as window systems do.
    void Focus(HWND handle);
    // To the top of its band, the windows it owns above it.
    void Raise(HWND handle);
    void SetTabOrder(std::vector<HWND> order) { FTabOrder = std::move(order); }

private:
    class Shell final : public NotificationArea {
    public:
        explicit Shell(SimBackend& sim) : FSim(sim) {}
        bool Notify(TrayCommand command, const TrayIconData& icon) override;
        bool HostPresent() override { return FSim.FTrayHost; }
        void SetMenu(HWND window, UINT id, const std::vector<MenuItemData>& items) override;

    private:
        SimBackend& FSim;
    };

    class Folder final : public FileSystem {
    public:
        struct File {
            std::string Bytes;
            bool Held = false;
        };
        std::unique_ptr<InputFile> OpenForReading(const AnsiString& name) override;
        std::map<std::string, File, std::less<>> Files;
    };

    // Reports `event` for the window of that name if it takes it: that
    // window, or null.
    Window* Push(const std::string& name, InputEvent event, bool (*takes)(const Window&));
    bool StaysOnTop(const Window& w) const;
    void SetActive(HWND top);
    // No window of the program has the keyboard: CN_NOACTIVEWINDOW with
    // `where` as WParam.
    void KeyboardAway(WPARAM where, const std::string& note);
    HWND TopLevelOf(HWND handle) const;
    bool PushTray(std::initializer_list<UINT> mouseMessages);

    SimZone FZone;
    std::int64_t FStart;  // UTC when the monotonic clock read 0
    std::int64_t FStartDay;  // the local midnight before the start
    std::int64_t FNow = 0;
    std::int64_t FStop = -1;
    TSize FScreen;
    std::map<HWND, Window> FWindows;
    std::multimap<std::pair<std::int64_t, std::uint64_t>, std::function<void()>> FScript;
    std::uint64_t FStepOrder = 0;
    std::vector<std::string> FLog;
    std::vector<HWND> FTabOrder;
    std::vector<HWND> FStack;  // top-level windows, bottom to top
    HWND FFocus = 0;
    std::map<HWND, HWND> FLastFocus;  // each top-level window's last focused control
    int FBeeps = 0;
    Shell FTray{*this};
    Folder FFolder;
    bool FTrayHost = true;
    bool FMinimizedWindowsReachable = true;
    TSystemColors FSystemColors;
    bool FFolderHeldElsewhere = false;
    std::vector<TrayCall> FTrayCalls;
    std::map<std::pair<HWND, UINT>, TrayIconData> FTrayIcons;
    std::map<std::pair<HWND, UINT>, std::vector<MenuItemData>> FTrayMenus;
    TPoint FCursor;
    HWND FApplicationWindow = 0;
};

}  // namespace vcl
