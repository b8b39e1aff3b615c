// What the Qt backend asks of an X server itself, where Qt has no call for
// it: the taskbar state of a window, whether a window of the program has
// the keyboard, the end of a later start's launch feedback, and whether
// an XEmbed tray manager is there. On any other window system
// (Wayland, offscreen) each is a no-op, and no XEmbed tray manager is
// present.
#pragma once

#include <functional>
#include <memory>
#include <string>

class QObject;
class QWidget;

namespace vcl {

// Keeps the window out of the taskbar and pagers (_NET_WM_STATE_SKIP_TASKBAR),
// or lets it in. Qt never sets the state: a window the window manager
// manages is asked through the root window; an unmapped one gets the
// property, beside the states Qt keeps there itself.
void SetSkipTaskbar(QWidget* widget, bool skip);

// A dialog that belongs to no window: Qt marks a dialog without a transient
// parent transient for the program's client leader, which window managers
// read as a dialog of every window of the program (a group transient), and
// kwin_x11 opens one minimised while those are minimised. So on X11
// (`DialogsNeedOwners`) such a form is a plain window to Qt, which
// `MarkAsDialog` marks a dialog for the window manager
// (_NET_WM_WINDOW_TYPE_DIALOG) before its first map.
bool DialogsNeedOwners();
void MarkAsDialog(QWidget* widget);

// The window a shown dialog that Qt took for a plain window belongs to
// (WM_TRANSIENT_FOR), or none: Qt writes it only as it maps a dialog.
void SetTransientFor(QWidget* widget, QWidget* owner);

// Sets or clears the urgency hint of the window's WM_HINTS (ICCCM), which
// taskbars and docks mark; Qt keeps the rest of the hints. Qt's own alert
// would clear it at once for a window that is active, or becomes so.
void SetUrgency(QWidget* widget, bool urgent);

// Runs `noActiveWindow` whenever, after the window manager changed its word
// on the active window or its list of windows (_NET_ACTIVE_WINDOW,
// _NET_CLIENT_LIST on the root window), the keyboard is with no window of
// this program: with false when it is with none, the root window or the
// window manager's own, as when a window manager falls back to none as the
// window that had the keyboard closes (openbox may even go on naming the
// closed window active); with true when it is with another program's
// window, which the window manager names active. Watches while the object
// lives; nothing off X.
std::unique_ptr<QObject> WatchNoActiveWindow(std::function<void(bool toAnotherProgram)> noActiveWindow);

// The startup-notification id the launcher gave this start
// (DESKTOP_STARTUP_ID, which Qt takes out of the environment and ends as
// the first window shows); empty where there is none, or off X.
std::string LaunchStartupId();

// Ends a later start's launch feedback, as that start opens no window of
// its own: the id's launch time (its "_TIME<n>") becomes the time of the
// program's next activation request, which a window manager's
// focus-stealing rules then take as the user's, and the sequence is
// removed (the freedesktop startup-notification "remove" message to the
// root window). Nothing off X, nor for an empty id.
void EndLaterStartSequence(const std::string& id);

// Whether an XEmbed tray manager owns the selection _NET_SYSTEM_TRAY_S<n>
// of the screen DISPLAY names.
bool XEmbedHostPresent();

// The XEmbed tray manager, watched by the X server's events, not asked
// again: the owner's window going (DestroyNotify, asked for on that
// window) and a new owner announcing itself (the MANAGER client message on
// the root window). `changed` runs with whether one is there now.
class XEmbedHostWatch {
public:
    explicit XEmbedHostWatch(std::function<void(bool present)> changed);
    ~XEmbedHostWatch();
    XEmbedHostWatch(const XEmbedHostWatch&) = delete;
    XEmbedHostWatch& operator=(const XEmbedHostWatch&) = delete;
    bool Present() const;

private:
    struct Filter;
    std::unique_ptr<Filter> FFilter;
};

}  // namespace vcl
