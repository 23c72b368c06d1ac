// Painting a window's changes as soon as the event loop is idle, instead of at the next
// tick of GDK's frame clock. Includes GTK.
#pragma once

#include <gtk/gtk.h>

namespace tovrik::shell {

// From the window's realisation on, whatever is invalidated in it is painted once the
// loop is idle. A web view that draws without GL compositing paces its frames to the
// display by itself; GDK's frame clock, ticking on its own beat, would hold each of them
// back for up to one more frame. Only for an X11 window: there nothing on the way to the
// screen waits for a frame clock, whereas a Wayland compositor asks for frames itself.
void paint_changes_promptly(GtkWindow* window);

}  // namespace tovrik::shell
