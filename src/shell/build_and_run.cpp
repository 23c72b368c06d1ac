#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

#include <gdk/gdkx.h>
#include <X11/Xlib.h>

#include "error_relay.h"
#include "shell_window.h"

namespace tovrik::shell {
namespace {

std::string display_name(GdkDisplay* display) {
  const char* name = display == nullptr ? nullptr : gdk_display_get_name(display);
  return name == nullptr ? std::string() : std::string(" ") + name;
}

void on_display_closed(GdkDisplay* display, gboolean is_error, gpointer) {
  if (is_error) fail_running("the connection to the display" + display_name(display) + " was lost");
}

// Xlib calls this when the X server goes away and ends the process itself should it
// return, so the report has to be written here.
int on_x_connection_lost(Display*) {
  fail_running("the connection to the display" + display_name(gdk_display_get_default()) + " was lost");
}

// A lost display is a failure of the running application, reported as such, not the
// toolkit's own silent exit.
void watch_display() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return;
  g_signal_connect(display, "closed", G_CALLBACK(on_display_closed), nullptr);
  if (GDK_IS_X11_DISPLAY(display)) XSetIOErrorHandler(on_x_connection_lost);
}

}  // namespace

Builder default_builder() { return Builder{}; }

void fail_running(std::string_view error) {
  std::fflush(stdout);
  stop_error_relay();
  std::fprintf(stderr, "error while running the application: %.*s\n", static_cast<int>(error.size()), error.data());
  std::fflush(stderr);
  // Without the toolkit's exit handlers, which may need the display that is gone.
  ::_exit(101);
}

std::expected<void, std::string> build_and_run(Builder builder, ApplicationContext context) {
  if (auto display = open_display(); !display) return display;
  watch_display();
  // Before the window, whose web processes inherit standard error.
  if (auto relayed = start_error_relay(); !relayed) return relayed;
  // The shell keeps the context for the rest of the process.
  static std::unique_ptr<ApplicationContext> kept;
  kept = std::make_unique<ApplicationContext>(std::move(context));
  auto window = open_main_window(builder, *kept);
  if (!window) return std::unexpected(window.error());
  gtk_main();
  stop_error_relay();
  std::exit(0);
}

}  // namespace tovrik::shell
