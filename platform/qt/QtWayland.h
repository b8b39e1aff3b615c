// What the Qt backend does differently on a Wayland compositor.
//
// A Wayland client cannot bring its own minimised window back, raise
// itself, keep itself above other windows or pick its place: the
// compositor decides. So there minimising a form unmaps it and showing it
// maps it anew (which puts it in front), a modal form is made the child
// (transient) of the form it is shown over, and a form that is to come to
// the front asks the compositor to activate it and, where that is not
// granted, is marked as wanting the user's attention.
#pragma once

class QWidget;

namespace vcl {

// Whether Qt runs on Wayland (not on X11, nor offscreen).
bool OnWayland();

// After `parent` has been mapped anew: maps its shown transient children
// anew too, so that they are above it again.
void RemapTransientChildren(QWidget* parent);

// Asks the compositor to activate `window`; if it is still not the active
// window a moment later, marks it as wanting the user's attention.
void RequestActivation(QWidget* window);

}  // namespace vcl
