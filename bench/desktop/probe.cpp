// A GTK module that the start-up benchmark loads into the program it measures
// (GTK_MODULES=/path/libtovrik-probe.so). The program itself is left as shipped: the
// module finds the web view when it is realised, adds a page script and a message
// channel of its own to the view's content manager, and appends one line per event to
// the file named by TOVRIK_PROBE_OUT. Every time is wall-clock milliseconds, the clock
// the page's performance.timeOrigin is on, so the monitor can put both on one line.
//
//   ui map-event T          the top-level window got its map event
//   ui committed URI T      the web view committed a load
//   ui finished URI T       the web view finished a load
//   page ...                what the page script posts (see kPageScript); among it
//   page frames PHASE N MS  the game page's animation frames so far in PHASE: N frame
//                           intervals in MS milliseconds (start wipe, countdown, the
//                           question's clock before the first key, typing, the
//                           explanation slide)
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

FILE* out = nullptr;

double now_ms() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return tv.tv_sec * 1000.0 + tv.tv_usec / 1000.0;
}

void write_line(const std::string& line) {
  if (out == nullptr) return;
  std::fputs(line.c_str(), out);
  std::fputc('\n', out);
  std::fflush(out);
}

std::string stamp() {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", now_ms());
  return text;
}

// Runs in every frame of the view. In the game page it reports the load event, the
// title, the answer field and, once a question can be typed, its guide and where the
// guide is drawn; then each key press's time from keydown to the next frame after the
// input event (as the Chromium benchmark does), with the wall times of both. The
// floor's page has no game: its text field stands for both the answer field and the
// guide.
constexpr const char* kPageScript = R"js((function () {
  'use strict';
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tovrikProbe;
  if (!channel) return;
  const post = (text) => channel.postMessage(text);
  const wall = () => performance.timeOrigin + performance.now();
  const path = location.pathname;
  window.addEventListener('load', () => {
    post('load ' + path + ' ' + wall().toFixed(3));
    // Where the page's time went: each request from its start to its last byte.
    for (const r of performance.getEntriesByType('resource')) {
      post('resource ' + path + ' ' + r.startTime.toFixed(0) + ' ' + r.responseEnd.toFixed(0) + ' ' + r.name);
    }
    const n = performance.getEntriesByType('navigation')[0];
    if (n) post('navigation ' + path + ' response ' + n.responseEnd.toFixed(0) + ' interactive ' +
      n.domInteractive.toFixed(0) + ' loaded ' + n.domContentLoadedEventEnd.toFixed(0) +
      ' origin ' + performance.timeOrigin.toFixed(0));
  });

  function rect(element) {
    let r = element.getBoundingClientRect();
    let x = r.left, y = r.top;
    // Inner frames add their offset in the parent, up to the top frame.
    for (let w = window; w !== w.parent && w.frameElement; w = w.parent) {
      const f = w.frameElement.getBoundingClientRect();
      x += f.left;
      y += f.top;
    }
    return [x, y, r.width, r.height].map((v) => Math.round(v)).join(' ');
  }

  let down = 0;
  function measureKeys(field) {
    document.addEventListener('keydown', () => { down = performance.now(); }, true);
    // On the window, so it runs after the page's own handlers on the field.
    window.addEventListener('input', (event) => {
      if (event.target !== field || down === 0) return;
      const start = down;
      requestAnimationFrame(() => post('key ' + (performance.now() - start).toFixed(3) + ' ' +
        (performance.timeOrigin + start).toFixed(3) + ' ' + wall().toFixed(3)));
    });
  }

  // Frames per phase of a game, from the first step away from the title on.
  const totals = {};
  let phase = '', segmentFrom = 0, segmentLast = 0, segmentFrames = 0, preparingSince = 0;
  function phaseOf(app) {
    if (app.state === 'preparing') {
      if (performance.now() - preparingSince < 4500) return 'wipe';
      const signal = document.getElementById('game_ready_signal_area');
      return signal && signal.classList.contains('show') ? 'countdown' : 'preparing';
    }
    if (app.state === 'playing') return down === 0 ? 'question' : 'typing';
    if (app.state === 'info') return 'explanation';
    return app.state;
  }
  function countFrames(time) {
    const app = window.TovrikApp;
    const now = phaseOf(app);
    if (now !== phase) {
      if (phase !== '' && segmentFrames > 1) {
        const total = totals[phase] || (totals[phase] = { frames: 0, ms: 0 });
        total.frames += segmentFrames - 1;
        total.ms += segmentLast - segmentFrom;
        post('frames ' + phase + ' ' + total.frames + ' ' + total.ms.toFixed(1));
      }
      phase = now;
      segmentFrom = time;
      segmentFrames = 0;
    }
    segmentFrames += 1;
    segmentLast = time;
    requestAnimationFrame(countFrames);
  }

  const sent = new Set();
  function once(name, text) {
    if (sent.has(name)) return;
    sent.add(name);
    post(text);
  }

  function watchGame() {
    const app = window.TovrikApp;
    if (app && app.state === 'title' && !sent.has('title')) {
      const field = document.getElementById('title_inputForm');
      once('title', 'title ' + wall().toFixed(3));
      if (field) post('rect field ' + rect(field));
    }
    if (app && app.state === 'preparing' && !sent.has('preparing')) {
      sent.add('preparing');
      preparingSince = performance.now();
      requestAnimationFrame(countFrames);
    }
    if (app && app.state === 'playing' && app.session && !sent.has('playing')) {
      const guide = document.getElementById('game_typing_topic_text02');
      const field = document.getElementById('title_inputForm');
      measureKeys(field);
      post('rect guide ' + rect(guide));
      once('playing', 'guide ' + window.TypingCore.matcher(app.session.lesson).guide);
    }
    if (!sent.has('playing')) requestAnimationFrame(watchGame);
  }

  window.addEventListener('load', () => {
    const floorField = document.getElementById('floor_input');
    if (floorField) {
      measureKeys(floorField);
      post('rect field ' + rect(floorField));
      post('rect guide ' + rect(floorField));
      post('guide ' + floorField.dataset.guide);
    } else if (path.endsWith('/index.html')) {
      requestAnimationFrame(watchGame);
    }
  });
})();)js";

void on_page_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  write_line(std::string("page ") + text);
  g_free(text);
}

gboolean on_map_event(GtkWidget*, GdkEvent*, gpointer) {
  write_line("ui map-event " + stamp());
  return FALSE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  const char* uri = webkit_web_view_get_uri(view);
  const std::string where = uri == nullptr ? "-" : uri;
  if (event == WEBKIT_LOAD_COMMITTED) write_line("ui committed " + where + " " + stamp());
  if (event == WEBKIT_LOAD_FINISHED) write_line("ui finished " + where + " " + stamp());
}

void attach(WebKitWebView* view) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  WebKitUserScript* script = webkit_user_script_new(kPageScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler(manager, "tovrikProbe");
  g_signal_connect(manager, "script-message-received::tovrikProbe", G_CALLBACK(on_page_message), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (GTK_IS_WINDOW(top)) g_signal_connect(top, "map-event", G_CALLBACK(on_map_event), nullptr);
}

// Realise comes before the window is mapped and before the view's first document.
gboolean on_realize(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
  GObject* object = static_cast<GObject*>(g_value_get_object(&values[0]));
  if (WEBKIT_IS_WEB_VIEW(object) && g_object_get_data(object, "tovrik-probe") == nullptr) {
    g_object_set_data(object, "tovrik-probe", GINT_TO_POINTER(1));
    attach(WEBKIT_WEB_VIEW(object));
  }
  return TRUE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***) {
  const char* path = std::getenv("TOVRIK_PROBE_OUT");
  if (path == nullptr || *path == '\0') return;
  out = std::fopen(path, "a");
  if (out == nullptr) return;
  write_line("ui module " + stamp());
  // The widget class is not set up yet while GTK loads its modules.
  g_type_class_ref(GTK_TYPE_WIDGET);
  const guint realize = g_signal_lookup("realize", GTK_TYPE_WIDGET);
  if (realize != 0) g_signal_add_emission_hook(realize, 0, on_realize, nullptr, nullptr);
}
