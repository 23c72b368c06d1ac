#include "text_scaling.h"

#include <cmath>
#include <vector>

#include "window_scale.h"

namespace tovrik::shell {
namespace {

constexpr double standard_dpi = 96;

double font_dpi() {
  GdkScreen* screen = gdk_screen_get_default();
  const double dpi = screen == nullptr ? standard_dpi : gdk_screen_get_resolution(screen);
  return std::isfinite(dpi) && dpi > 0 ? dpi : standard_dpi;
}

void settle_font_dpi() {
  GdkScreen* screen = gdk_screen_get_default();
  if (screen == nullptr) return;
  const double dpi = gdk_screen_get_resolution(screen);
  if (!std::isfinite(dpi) || dpi <= 0) gdk_screen_set_resolution(screen, standard_dpi);
}

struct FittedWindow {
  GtkWindow* window;
  WebKitWebView* view;
  LogicalSize size;
};

// The windows that follow the scaling; the signal handlers below are the process's.
std::vector<FittedWindow>& fitted_windows() {
  static std::vector<FittedWindow> windows;
  return windows;
}

// The work area of the monitor that shows the window, or of the one it will open on.
LogicalSize work_area_for(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  GdkMonitor* monitor = surface != nullptr ? gdk_display_get_monitor_at_window(display, surface) : nullptr;
  if (monitor == nullptr) monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return {1e9, 1e9};
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  if (area.width <= 0 || area.height <= 0) return {1e9, 1e9};
  return {static_cast<double>(area.width), static_cast<double>(area.height)};
}

void fit(const FittedWindow& fitted) {
  const WindowScale scale = scale_window(font_dpi() / standard_dpi, fitted.size, work_area_for(fitted.window));
  webkit_web_view_set_zoom_level(fitted.view, scale.zoom_level);
  gtk_widget_set_size_request(GTK_WIDGET(fitted.view), scale.width, scale.height);
  GdkGeometry geometry{};
  geometry.min_width = geometry.max_width = scale.width;
  geometry.min_height = geometry.max_height = scale.height;
  gtk_window_set_geometry_hints(fitted.window, nullptr, &geometry,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  gtk_window_set_default_size(fitted.window, scale.width, scale.height);
  gtk_window_resize(fitted.window, scale.width, scale.height);
}

void on_dpi_changed(GObject*, GParamSpec*, gpointer) {
  settle_font_dpi();
  for (const FittedWindow& fitted : fitted_windows()) fit(fitted);
}

void on_window_destroyed(GtkWidget* window, gpointer) {
  auto& windows = fitted_windows();
  std::erase_if(windows, [window](const FittedWindow& fitted) { return GTK_WIDGET(fitted.window) == window; });
}

}  // namespace

void watch_text_scaling() {
  static bool watching = false;
  settle_font_dpi();
  if (watching) return;
  watching = true;
  if (GtkSettings* settings = gtk_settings_get_default(); settings != nullptr) {
    g_signal_connect(settings, "notify::gtk-xft-dpi", G_CALLBACK(on_dpi_changed), nullptr);
  }
  if (GdkScreen* screen = gdk_screen_get_default(); screen != nullptr) {
    g_signal_connect(screen, "notify::resolution", G_CALLBACK(on_dpi_changed), nullptr);
  }
}

void fit_window_to_text_scaling(GtkWindow* window, WebKitWebView* view, LogicalSize size) {
  fitted_windows().push_back({window, view, size});
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroyed), nullptr);
  fit(fitted_windows().back());
}

double page_zoom(WebKitWebView* view) { return webkit_web_view_get_zoom_level(view) * font_dpi() / standard_dpi; }

}  // namespace tovrik::shell
