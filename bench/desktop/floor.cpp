// The floor of the start-up benchmark: the least a WebKitGTK program can do to show a
// page from the same custom scheme in a window of the same size. One static page, no
// bridge, no other request. Its dark background is what the monitor waits for, as it
// waits for the dark title bar of the program's window page.
#include <cstring>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

constexpr const char* kPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>floor</title>"
    "<style>html,body{margin:0;height:100%;background:#202020;color:#fff;font:16px sans-serif}"
    "input{margin:60px 40px;width:600px;font-size:20px}</style></head>"
    "<body><input id=\"floor_input\" autofocus autocomplete=\"off\" "
    "data-guide=\"thequickbrownfoxjumpsoverthelazydog\"></body></html>";

void on_request(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, static_cast<gssize>(std::strlen(kPage)), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(kPage)), "text/html");
  g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "tovrik", on_request, nullptr, nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "floor");
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), 720, 542);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_widget_set_size_request(view, 720, 542);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "tovrik://localhost/floor.html");
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
  gtk_main();
  return 0;
}
