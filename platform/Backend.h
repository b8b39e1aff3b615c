// The backend: the one boundary between the layer and a window system.
//
// The layer owns everything with rules in it -- handles, the component
// tree, the timers, the loops and their nesting, guards, modality, whether
// input may reach a window, the accelerator rule. A backend only does what
// a window system must, in three parts:
//   - the event source: a clock, and "run the window system until the
//     user has done something or a deadline has come"; what the user did
//     goes into the layer's one queue, which the layer's loops take from
//     one event at a time, so every handler runs from a loop of the layer's;
//   - one peer per native object, made by the backend's factory and
//     destroyed by deleting it: a peer carries out the layer's orders for
//     its object, and reports the user's input into the event source's
//     queue with the handle the layer gave it. A parent is destroyed only
//     after its children;
//   - the desktop's services: screen, text measures, sound, the cursor,
//     the shell's notification area (the tray), and word of the program
//     started again in the same list folder;
//   - the list folder: its files, read, and the one copy of the program
//     that may run there.
// A backend never calls into the layer and keeps no rules of its own: it
// reports everything the user did, and the layer refuses what it must.
// Texts cross the boundary as CP932 AnsiStrings; a backend decodes them at
// its own edge. Coordinates and sizes (bounds, a font's pixel height, the
// screen, text extents, the cursor, a menu's point) are in the units of a
// 96-dpi screen, as the forms are described: a backend maps them to the
// pixels of the screen each window is on (Qt's device-independent pixels
// do it; on Windows the window's DPI), and again when a window moves to a
// screen of another scale.
//
// Every call returns at once: the only place a backend waits is Wait. A
// window system whose menus, message boxes or window moves run modal loops
// of their own (Windows: TrackPopupMenu, MessageBox, a title bar dragged)
// keeps them inside Wait all the same, so the layer's timers and the tray
// stay live while they run: it dispatches its native messages on a
// context of its own (a fiber, or a thread that owns the windows), which
// may block in such a loop; Wait switches to that context and is switched
// back to when an event for the layer is ready or the native timer set for
// the deadline fires, and returns; the next Wait resumes the native loop
// where it was. A Popup or a message box is then only begun by its call,
// and runs on that context.
#pragma once

#include "platform/AnsiString.h"
#include "platform/Graphics.h"
#include "platform/ListText.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vcl {

struct TRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    friend bool operator==(const TRect&, const TRect&) = default;
};

struct TSize {
    int Width = 0, Height = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

// A caption with its accelerator found: the text as shown, and the byte
// offset in it of the character to underline, or -1.
struct AcceleratedText {
    AnsiString Shown;
    int AcceleratorAt = -1;
    friend bool operator==(const AcceleratedText&, const AcceleratedText&) = default;
};

// An item of a menu: its caption, and whether it can be chosen.
struct MenuItemData {
    AcceleratedText Caption;
    bool Enabled = true;
    friend bool operator==(const MenuItemData&, const MenuItemData&) = default;
};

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
    bool Dialog = false;        // a dialog's frame: no minimise or maximise
    bool SystemMenu = true;     // close button and window menu
    bool MinimizeButton = true;
    bool MaximizeButton = true;
    bool Maximized = false;     // shown maximised; with no border it covers the screen
    bool CenterOnScreen = false;  // otherwise the window system picks the place
    bool StayOnTop = false;     // above every window that is not
    friend bool operator==(const FormStyle&, const FormStyle&) = default;
};

enum class BeepKind { Default, Question, Error };

// What the user did: a message for the receiver `Target`. Text carries an
// edit field's new text (CN_EDITED). The session asking the program to
// end (a signal such as SIGTERM, SIGINT or SIGHUP) is WM_QUIT for no
// window (Target 0); the backend reports it and the layer ends the loops.
struct InputEvent {
    HWND Target = 0;
    UINT Msg = WM_NULL;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    AnsiString Text;
};

// ---------------------------------------------------------------- events

// The event source: the clock, the one queue of what the user did, and the
// window system run until something is in it.
//
// The queue is the layer's: every peer reports into it (Report), in the
// order the window system heard of it, and the layer's loop takes it out
// (Next), input already waiting before a due deadline, as a window system
// favours input over timers. A backend holds no queue and decides no
// order: its Wait only runs the native system.
class EventSource {
public:
    virtual ~EventSource() = default;
    // The clock, in milliseconds since 1970-01-01 00:00 UTC.
    virtual std::int64_t UtcMs() = 0;
    // The local zone's wall clock minus UTC at the instant `utcMs`, in
    // milliseconds: its offset then, summer time included.
    virtual std::int64_t UtcOffsetMs(std::int64_t utcMs) = 0;
    // The local wall clock, in milliseconds since 1970-01-01 00:00 local.
    std::int64_t LocalMs()
    {
        const std::int64_t utc = UtcMs();
        return utc + UtcOffsetMs(utc);
    }
    // Milliseconds on a clock that never goes back; deadlines are on it.
    virtual std::int64_t MonotonicMs() = 0;
    // Runs the window system until something has been reported or
    // `deadline` (a MonotonicMs value) has come. With a deadline that has
    // come, it runs only what the system already holds, without waiting.
    virtual void Wait(std::optional<std::int64_t> deadline) = 0;

    // What the user did, for the window `target`. May come from anywhere
    // in the backend, inside Wait or inside one of the layer's calls.
    void Report(HWND target, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0, AnsiString text = {});
    // Whether something reported waits to be taken.
    bool Reported() const { return !FInput.empty(); }
    // The next input, waiting for it: nothing once `deadline` has come and
    // the window system holds no input that came before it.
    std::optional<InputEvent> Next(std::optional<std::int64_t> deadline);

protected:
    // Told of each report as it is made: a backend whose native loop runs
    // on a context of its own switches back to the layer's here.
    virtual void Reporting() {}

private:
    std::deque<InputEvent> FInput;
};

// ----------------------------------------------------------------- peers

// What every native window does. Bounds are a form's client area, or a
// control's place within its parent.
class WindowPeer {
public:
    virtual ~WindowPeer() = default;
    virtual void SetBounds(const TRect& r) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    // A form: activate it; a control: give it the keyboard.
    virtual void SetFocus() = 0;
    // `parentFont`: a control that takes its parent's font, now and when the
    // parent's changes. (A window system whose children inherit fonts may
    // leave it to the parent; it is told of each change anyway.)
    virtual void SetFont(const FontSpec& font, bool parentFont) = 0;
    // The tooltip; empty: none. A window system without tooltips needs none.
    virtual void SetHint(const AnsiString& /*hint*/) {}
};

// A top-level window. It stays until it is destroyed, and reports what
// happened to it as it happened, whoever did it -- the user, the window
// manager (title-bar buttons, a taskbar, a pager, its keys) or the layer's
// own orders: WM_CLOSE when asked to close it; WM_SYSCOMMAND with
// SC_MINIMIZE or SC_RESTORE when it was minimised or restored (a window
// system that tells the window manager's moves alone may report only
// those); WM_ACTIVATE with WA_ACTIVE when it became the active window, and
// with WA_INACTIVE when it stopped being it. It filters none of them: the
// layer knows what it asked for and what it disabled, and decides.
//
// Windows stand in two bands, the stay-on-top ones above the others; a
// window shown, restored or activated comes to the top of its band.
class FormPeer : public WindowPeer {
public:
    // Whether the window has a button of its own in the taskbar.
    virtual void SetInTaskbar(bool inTaskbar) = 0;
    // Minimised: off the screen until shown normal again. SetVisible(true)
    // shows it normal.
    virtual void SetMinimized(bool minimized) = 0;
    virtual void SetCaption(const AnsiString& caption) = 0;
    // The colour the window is filled with.
    virtual void SetColor(TColor color) = 0;
    virtual void SetStyle(const FormStyle& style) = 0;
    // The window this one was opened over (null: none). It stands above
    // that one, in that one's band at least, as a window manager keeps a
    // transient window above the window it belongs to; also where no
    // program may raise a window itself (Wayland).
    virtual void SetOwner(FormPeer* owner) = 0;
    // To the top of its band, with the windows it owns above it; the
    // keyboard stays where it is.
    virtual void BringToFront() = 0;
    virtual void SetIcon(const std::string& icoFile) = 0;
    // The focus order of the form's controls. A window system that moves
    // the keyboard in the order the controls were made needs none.
    virtual void SetTabOrder(const std::vector<WindowPeer*>& /*order*/) {}

    // -- attention and screen readers; a backend without them keeps these
    // Asks for the user's attention for the shown window the way the
    // desktop marks a window that wants it (a taskbar button, a dock), in
    // case the desktop keeps the window back (another program full screen,
    // do not disturb); no notification bubble.
    virtual void RequestAttention() {}
    // The window is an alert whose message is the text of `message`, one
    // of its controls: screen readers announce it as an alert named by
    // that text, and each change of the text as a live change.
    virtual void SetAlertMessage(WindowPeer& /*message*/) {}
};

class LabelPeer : public WindowPeer {
public:
    virtual void SetCaption(const AcceleratedText& caption) = 0;
    // -- screen readers; a backend without them keeps this
    // The control this label names (its buddy): screen readers hear the
    // control labelled by this label's text.
    virtual void SetFocusControl(WindowPeer& /*control*/) {}
};

// Reports CN_CLICKED when pressed.
class ButtonPeer : public WindowPeer {
public:
    virtual void SetCaption(const AcceleratedText& caption) = 0;
};

// Reports CN_SELECT when the user picks an item, CN_EDITED when the user
// types. The layer's own changes report nothing.
class ComboBoxPeer : public WindowPeer {
public:
    virtual void SetStyle(bool editable, int maxLength) = 0;
    // The colour of the edit field and the list.
    virtual void SetColor(TColor color) = 0;
    // The list is the layer's own, shared and never changed: a changed
    // list comes as a new one.
    virtual void SetItems(TextList items) = 0;
    // A list made for this peer alone.
    void SetItems(const std::vector<AnsiString>& items) { SetItems(std::make_shared<const ListItems>(items)); }
    virtual void SetItemIndex(int index) = 0;  // -1: none, the edit text stays
    virtual void SetEditText(const AnsiString& text) = 0;
};

// A picture, drawn at twice its size from its top left corner, as the
// screens the forms were drawn for showed a small icon in a 32-pixel box.
class ImagePeer : public WindowPeer {
public:
    virtual void SetPicture(const std::string& icoFile) = 0;
};

// A message box, shown while the peer lives, above the window it was
// opened over (its owner); reports CN_DISMISSED when answered.
class MessageBoxPeer {
public:
    virtual ~MessageBoxPeer() = default;
};

// A pop-up menu. Popup shows the items at a screen point and returns at
// once; when the menu closes it reports CN_MENUCLOSED with WParam the
// chosen item's index + 1, or 0 when none was chosen.
class PopupMenuPeer {
public:
    virtual ~PopupMenuPeer() = default;
    virtual void Popup(TPoint at, const std::vector<MenuItemData>& items) = 0;
};

// ---------------------------------------------------------------- desktop

// One icon in the shell's notification area, named by its window and id.
struct TrayIconData {
    HWND Window = 0;
    UINT Id = 0;
    UINT CallbackMessage = 0;
    std::string IconFile;  // the bytes of an .ico file
    AnsiString Tip;
    friend bool operator==(const TrayIconData&, const TrayIconData&) = default;
};

enum class TrayCommand { Add, Modify, Delete };

// The shell's notification area, as the shell keeps it: it refuses to add
// an icon that is there and to modify or delete one that is not. The
// user's clicks on an icon are reported to its Window as CallbackMessage,
// WParam the icon's Id and LParam the mouse message, in the order a
// Windows shell sends them: a click as press and release, a double-click
// as press, release, double-click, release.
class NotificationArea {
public:
    virtual ~NotificationArea() = default;
    // False when the shell refuses the call.
    virtual bool Notify(TrayCommand command, const TrayIconData& icon) = 0;
    // Whether a tray host is there to show the icons. When one comes or
    // goes, CN_TRAYHOSTCHANGED is reported to the application window; the
    // icons added stay, and a host that comes shows them.
    virtual bool HostPresent() = 0;
    // The menu of the icon (window, id) for a tray host that draws an
    // icon's menu itself (a StatusNotifierItem panel reads it over D-Bus);
    // empty: none. Handed again whenever the items change, and kept while
    // the icon comes and goes. The user's choice in it is reported to
    // `window` as CN_TRAYMENUCHOICE, WParam the icon's id and LParam the
    // item's index. A host that asks the program to open its own menu
    // instead reports a right click, as any other host. A backend whose
    // hosts never draw one (Capability::TrayHostsDrawMenus) needs none.
    virtual void SetMenu(HWND /*window*/, UINT /*id*/, const std::vector<MenuItemData>& /*items*/) {}
};

class DesktopServices {
public:
    virtual ~DesktopServices() = default;
    virtual TSize ScreenSize() = 0;
    virtual TSize TextExtent(const FontSpec& font, const AnsiString& text) = 0;
    virtual void Beep(BeepKind kind) = 0;
    // The application's title, for a window system that shows the
    // application apart from its windows (a taskbar button of its own);
    // any other needs none.
    virtual void SetApplicationTitle(const AnsiString& /*title*/) {}
    // The application window, which hears what concerns the program as a
    // whole: another start of it in the same list folder is reported there
    // as CN_ACTIVATEREQUEST; the keyboard given to no window (a window
    // manager that falls back to none when the window that had it closes)
    // or to another program's window as CN_NOACTIVEWINDOW, each time the
    // window system says so (a backend that cannot tell reports neither).
    // 0: none (such input is dropped).
    virtual void SetApplicationWindow(HWND window) = 0;
    // Where the mouse pointer is, in screen coordinates.
    virtual TPoint CursorPos() = 0;

    // -- the desktop's look; a backend without one of its own keeps these
    // The colours of the desktop's palette, read as a whole each time.
    // When they change, CN_SYSCOLORCHANGE is reported to each form.
    virtual TSystemColors SystemColors() { return {}; }
};

// ------------------------------------------------------------------ files

// A file opened for reading only.
class InputFile {
public:
    virtual ~InputFile() = default;
    // The size it had when it was opened.
    virtual std::uint64_t Size() = 0;
    // Reads up to `count` bytes from `offset` into `into`: how many were
    // read, 0 past the end, nothing when the read failed.
    virtual std::optional<std::size_t> ReadAt(std::uint64_t offset, char* into, std::size_t count) = 0;
};

// The files of the list folder, the current directory.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Opens a file by a name relative to the current directory for reading
    // only, sharing it with other readers alone. Null when it is missing,
    // unreadable, not a regular file (a folder, a device, a FIFO: the open
    // never waits for a writer), or held by a program that keeps others
    // out (a lock; on Windows, an open that shares no reading).
    virtual std::unique_ptr<InputFile> OpenForReading(const AnsiString& name) = 0;
};

// ---------------------------------------------------------------- backend

// What a window system may have or lack, asked of the backend as a whole.
// A backend answers true only for what it has.
enum class Capability {
    // The desktop itself leads the user back to a minimised window (a
    // taskbar, a window list). Not on Wayland, where a program cannot bring
    // its own minimised window back and many desktops list none: there the
    // layer minimises nothing unless a tray icon leads back.
    MinimizedWindowsReachable,
    // A tray host may draw an icon's menu itself from the items handed to
    // NotificationArea::SetMenu (a StatusNotifierItem panel). A Windows
    // shell never does: it reports the right click, and the program opens
    // its own menu.
    TrayHostsDrawMenus,
};

// The contract in full: the parts above, made and handed out here. A
// duty with a body (a hint, the tab order, the application title, a menu
// for the tray host) is one a window system may do without.
class Backend {
public:
    virtual ~Backend() = default;
    // Whether the window system has it; none unless the backend says so.
    virtual bool HasCapability(Capability /*capability*/) const { return false; }
    virtual EventSource& Events() = 0;
    virtual DesktopServices& Desktop() = 0;
    virtual NotificationArea& Tray() = 0;
    virtual FileSystem& Files() = 0;

    // `name` identifies the window in logs and tests ("Form1.ComboBox1").
    virtual std::unique_ptr<FormPeer> CreateForm(HWND handle, const std::string& name) = 0;
    virtual std::unique_ptr<LabelPeer> CreateLabel(WindowPeer& parent, HWND handle, const std::string& name) = 0;
    virtual std::unique_ptr<ButtonPeer> CreateButton(WindowPeer& parent, HWND handle, const std::string& name) = 0;
    virtual std::unique_ptr<ComboBoxPeer> CreateComboBox(WindowPeer& parent, HWND handle, const std::string& name) = 0;
    virtual std::unique_ptr<ImagePeer> CreateImage(WindowPeer& parent, HWND handle, const std::string& name) = 0;
    // `owner`: the window the box is opened over, or null; `stayOnTop`: the
    // box stands with the stay-on-top windows.
    virtual std::unique_ptr<MessageBoxPeer> ShowMessageBox(HWND handle, const AnsiString& text,
                                                           const AnsiString& caption, BeepKind icon,
                                                           FormPeer* owner, bool stayOnTop) = 0;
    virtual std::unique_ptr<PopupMenuPeer> CreatePopupMenu(HWND handle) = 0;

    // Makes this process the one copy of the program for its list folder,
    // the current directory, as the program starts: true when it is, and
    // a later start there is reported to the application window as
    // CN_ACTIVATEREQUEST once that start has ended; false when another copy
    // is, and has been told of this start. True also when it cannot be
    // found out: the reminder matters more than the one-copy rule.
    virtual bool TakeListFolder() = 0;
};

// A backend's TakeListFolder through the object that holds its folder:
// its Take() answers as TakeListFolder does, or throws std::runtime_error
// when that cannot be found out. Then the object goes and the program runs
// on its own, saying so: the reminder matters more than the one-copy rule.
void SayRunningWithoutOneCopy(const std::runtime_error& why);
template <class Folder>
bool TakeListFolderWith(std::unique_ptr<Folder>& folder)
{
    try {
        return folder->Take();
    } catch (const std::runtime_error& e) {
        folder.reset();
        SayRunningWithoutOneCopy(e);
        return true;
    }
}

// The backend the program runs on; set once by whoever starts the layer.
Backend& CurrentBackend();
void SetCurrentBackend(Backend* backend);

}  // namespace vcl
