// What the desktop says of its look -- its dark or light preference and
// its interface font -- read without starting another toolkit: from the
// settings portal (org.freedesktop.portal.Settings on the session bus,
// served by GNOME's, KDE's and other desktops' portals), never started for
// the question. Qt's own GTK theme would initialise GTK 3 and with it the
// GL stack for the same few values; KDE's are read by Qt from its files.
#pragma once

#include <QFont>

#include <optional>

namespace vcl {

enum class ColorScheme { Unknown, Dark, Light };

// The desktop's preference (the portal's org.freedesktop.appearance
// color-scheme: 1 dark, 2 light); Unknown when it states none or no portal
// runs.
ColorScheme DesktopColorScheme();

// The font GNOME-like desktops name for the interface
// (org.gnome.desktop.interface font-name, such as "Cantarell 11"), when
// the portal tells it.
std::optional<QFont> DesktopInterfaceFont();

// Whether the desktop is one Qt would dress with its GTK 3 theme (GNOME,
// XFCE, Cinnamon, MATE, Unity, LXDE in XDG_CURRENT_DESKTOP).
bool GtkBasedDesktop();

}  // namespace vcl
