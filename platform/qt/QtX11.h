// What the Qt backend asks of an X server itself, where Qt has no call for
// it: the taskbar state of a window, and whether an XEmbed tray manager is
// there. On any other window system (Wayland, offscreen) each is a no-op,
// and no XEmbed tray manager is present.
#pragma once

class QWidget;

namespace vcl {

// Keeps the window out of the taskbar and pagers (_NET_WM_STATE_SKIP_TASKBAR),
// or lets it in. Qt never sets the state: a window the window manager
// manages is asked through the root window; an unmapped one gets the
// property, beside the states Qt keeps there itself.
void SetSkipTaskbar(QWidget* widget, bool skip);

// Sets or clears the urgency hint of the window's WM_HINTS (ICCCM), which
// taskbars and docks mark; Qt keeps the rest of the hints. Qt's own alert
// would clear it at once for a window that is active, or becomes so.
void SetUrgency(QWidget* widget, bool urgent);

// Whether an XEmbed tray manager owns the selection _NET_SYSTEM_TRAY_S<n>
// of the screen DISPLAY names.
bool XEmbedHostPresent();

}  // namespace vcl
