// What the Qt backend does differently on a Wayland compositor.
//
// A Wayland client cannot bring its own minimised window back, raise
// itself, keep itself above other windows or pick its place: the
// compositor decides. So there minimising a form unmaps it and showing it
// maps it anew (which puts it in front), a modal form is made the child
// (transient) of the form it is shown over, and a form that is to come to
// the front asks the compositor to activate it and, where that is not
// granted, is marked as wanting the user's attention (or, while another of
// the program's windows has the keyboard, is mapped anew, which gives it
// the keyboard where a token would not: Mutter's rule).
//
// Activation goes through xdg_activation_v1, spoken here on Qt's own
// connection (Qt 6.4 has no call for it): a window is activated with a
// token, which the compositor grants to a program the user just started
// or clicked. The launcher's token (XDG_ACTIVATION_TOKEN) goes with the
// first activation, which ends the launch feedback; a later start of the
// program hands its token (the launcher's, or one the compositor gives
// it) to the running copy, which activates its window with it, ending that
// start's feedback in turn; without a token the
// compositor is asked for one for the window itself, and may then only
// mark the window as wanting attention. KWin grants one only to the window
// that has the keyboard: so a window kept on top, which may have to ask
// for the keyboard back, keeps a token asked each time it gets it.
//
// Whether a window is in the task manager is the compositor's to decide
// too; KWin takes a hint for it (org_kde_plasma_shell), spoken here the
// same way, so a form the layer keeps out of the taskbar (any but the
// main form, and that one while it lives in the tray) stays out there as
// it does on X11.
#pragma once

#include <functional>
#include <memory>
#include <string>

class QObject;
class QWidget;

namespace vcl {

// Whether Qt runs on Wayland (not on X11, nor offscreen).
bool OnWayland();

// Keeps `window` out of the desktop's task manager, or lets it in, where
// the compositor takes KDE's hint for it (org_kde_plasma_shell, KWin);
// other compositors decide alone. The hint stays with the native window
// across its unmaps and maps, until a change of its flags makes it anew.
void SetSkipTaskbarOnWayland(QWidget* window, bool skip);

// After `parent` has been mapped anew: maps its shown transient children
// anew too, so that they are above it again.
void RemapTransientChildren(QWidget* parent);

// Asks the compositor to activate `window`, with the token handed over
// last if there is one, else (for a window kept on top) the one it kept;
// if it is still not the active window a moment later, maps it anew where
// another of the program's windows has the keyboard (a compositor gives a
// window it maps the keyboard), and asks for the user's attention
// elsewhere.
void RequestActivation(QWidget* window);

// The token a later start hands to the copy that runs: the one its
// launcher gave it (XDG_ACTIVATION_TOKEN), else one the compositor grants
// it; empty where there is neither (not on Wayland, or no
// xdg_activation_v1).
std::string ActivationTokenForRunningCopy();

// Keeps a token a later start handed over for the next activation.
void HandActivationToken(std::string token);

// Calls `keyboardGone` each time the keyboard leaves the program's windows
// for none of them (not from one of them to another): a Wayland compositor
// names no other window, so the keyboard is taken as given to another
// program. Watches while the object lives; nothing off Wayland.
std::unique_ptr<QObject> WatchKeyboardLeaving(std::function<void()> keyboardGone);

}  // namespace vcl
