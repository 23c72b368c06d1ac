#include "prompt_paint.h"

#include <gdk/gdkx.h>

namespace tovrik::shell {
namespace {

// Set on the window while a paint is waiting for the idle loop, so that the many
// invalidations of one frame make one paint.
constexpr const char* kPending = "tovrik-paint-pending";

gboolean paint_pending(gpointer data) {
  auto* window = static_cast<GdkWindow*>(data);
  g_object_set_data(G_OBJECT(window), kPending, nullptr);
  // The one call that paints a window's invalid region at once rather than through the
  // frame clock; GTK 3 keeps it working.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_process_updates(window, TRUE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  return G_SOURCE_REMOVE;
}

void on_invalidate(GdkWindow* window, cairo_region_t*) {
  GdkWindow* top = gdk_window_get_toplevel(window);
  if (g_object_get_data(G_OBJECT(top), kPending) != nullptr) return;
  g_object_set_data(G_OBJECT(top), kPending, GINT_TO_POINTER(1));
  // Above the frame clock's own paint (GDK_PRIORITY_REDRAW), below every event and
  // message, so that a frame that arrives in pieces is painted whole.
  g_idle_add_full(G_PRIORITY_HIGH_IDLE + 10, paint_pending, g_object_ref(top), g_object_unref);
}

void on_realize(GtkWidget* widget, gpointer) {
  gdk_window_set_invalidate_handler(gtk_widget_get_window(widget), on_invalidate);
}

}  // namespace

void paint_changes_promptly(GtkWindow* window) {
  if (!GDK_IS_X11_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window)))) return;
  if (gtk_widget_get_realized(GTK_WIDGET(window))) on_realize(GTK_WIDGET(window), nullptr);
  else g_signal_connect(window, "realize", G_CALLBACK(on_realize), nullptr);
}

}  // namespace tovrik::shell
