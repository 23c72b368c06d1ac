// The window entry "main": a fixed, frameless GTK window holding one web view whose
// pages come from the application scheme and whose local storage persists per user.
// Its size in logical pixels grows with the desktop's text scaling (text_scaling.h).
#include <memory>

#include "command_route.h"
#include "gl_devices.h"
#include "input_method.h"
#include "page_messages.h"
#include "prompt_paint.h"
#include "sender_key.h"
#include "text_scaling.h"

namespace tovrik::shell {
namespace {

// Where WebKit keeps local storage and caches for this program, under the user's
// XDG data and cache homes.
WebKitWebsiteDataManager* persistent_data_manager(const ApplicationContext& context) {
  const std::string& id = context.config.identity.identifier;
  gchar* data = g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr);
  gchar* cache = g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr);
  WebKitWebsiteDataManager* manager =
      webkit_website_data_manager_new("base-data-directory", data, "base-cache-directory", cache, nullptr);
  g_free(data);
  g_free(cache);
  return manager;
}

WebKitWebContext* shared_web_context(const ApplicationContext& context) {
  static WebKitWebContext* web_context = nullptr;
  if (web_context == nullptr) {
    WebKitWebsiteDataManager* manager = persistent_data_manager(context);
    web_context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    register_app_scheme(web_context, context);
  }
  return web_context;
}

bool allowed_address(const char* uri) {
  if (uri == nullptr) return false;
  const std::string_view address(uri);
  return is_app_address(address) || address == "about:blank" || address == "about:srcdoc";
}

// Foreign content never enters the window: no other origin, no new windows.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    if (!allowed_address(webkit_uri_request_get_uri(request))) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

// The top frame shows only the application's pages. A frame's own attempts to send it
// elsewhere are stopped by the frame's sandbox (a javascript: address never reaches the
// policy above); the policy cannot tell the top frame's about:blank from an inner
// frame's, so should one commit in the top frame, the window page is loaded again.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  if (uri != nullptr && is_app_address(uri)) return;
  const auto& state = *static_cast<WindowState*>(data);
  const std::string address = std::string(app_origin) + "/" + state.context->main_window().page;
  webkit_web_view_load_uri(view, address.c_str());
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto& press = static_cast<WindowState*>(data)->press;
  if (event->type == GDK_BUTTON_PRESS) {
    press = {event->button, event->x_root, event->y_root, event->time, true};
  }
  return FALSE;
}

gboolean on_button_release(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto& press = static_cast<WindowState*>(data)->press;
  if (event->button == press.button) press.held = false;
  return FALSE;
}

// The bridge of the top frame hands the event on to the callbacks pages subscribed.
void deliver_event(WindowState& state, const char* name) {
  const std::string script = std::string("(function(){var d=globalThis[Symbol.for('tovrik.host.deliver')];"
                                         "if(typeof d==='function')d('") +
                             name + "');})();";
  webkit_web_view_evaluate_javascript(state.shell.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  deliver_event(*static_cast<WindowState*>(data), "focus");
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  deliver_event(*static_cast<WindowState*>(data), "blur");
  return FALSE;
}

// The first script is the host bridge; it gets the sender key as the parameter of a
// function around it, so the key is in no global and in no source a page can read.
void add_bridge_scripts(WebKitUserContentManager* manager, const ApplicationContext& context, const std::string& key) {
  const std::string pattern = std::string(app_origin) + "/*";
  const gchar* allow[] = {pattern.c_str(), nullptr};
  bool first = true;
  for (const std::string_view text : context.bridge_scripts) {
    const std::string source =
        first ? "(function (hostKey) {\n" + std::string(text) + "\n})('" + key + "');" : std::string(text);
    first = false;
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  }
}

void set_icon(GtkWindow* window, const WindowIcon& icon) {
  if (icon.width == 0 || icon.rgba.size() < std::size_t{icon.width} * icon.height * 4) return;
  // The pixels are constant data of the executable, so the picture can borrow them.
  GdkPixbuf* picture = gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                static_cast<int>(icon.width), static_cast<int>(icon.height),
                                                static_cast<int>(icon.width * 4), nullptr, nullptr);
  gtk_window_set_icon(window, picture);
  g_object_unref(picture);
}

void configure_window(GtkWindow* window, const WindowConfig& config) {
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
  gtk_window_set_keep_above(window, config.always_on_top);
  gtk_window_set_accept_focus(window, config.focusable);
  gtk_window_set_deletable(window, config.closable);
  // The size (fixed: minimum and maximum are the inner size) follows the text scaling.
  if (config.position) gtk_window_move(window, static_cast<int>(config.position->width),
                                       static_cast<int>(config.position->height));
  if (config.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
}

// Decided once for the process, before the first view is made: the player's own
// environment first, else the machine's GL devices (listing them opens no display,
// so it does not matter what WebKit has opened by then).
Compositing view_compositing() {
  static const Compositing choice = [] {
    const GlEnvironment environment{.disable_compositing = g_getenv("WEBKIT_DISABLE_COMPOSITING_MODE"),
                                    .force_compositing = g_getenv("WEBKIT_FORCE_COMPOSITING_MODE"),
                                    .always_software = g_getenv("LIBGL_ALWAYS_SOFTWARE")};
    if (const auto chosen = environment_choice(environment)) return *chosen;
    return choose_compositing(list_gl_devices());
  }();
  return choice;
}

WebKitWebView* create_view(WebKitWebContext* web_context, WebKitUserContentManager* manager,
                           const WindowConfig& config) {
  // The view is made with its policy, so that it never starts a compositor it would
  // then have to leave.
  WebKitSettings* settings = webkit_settings_new();
  if (view_compositing() == Compositing::never) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  // Sound starts from the page's own load, without waiting for a gesture.
  WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                            manager, "website-policies", policies, "settings", settings, nullptr));
  g_object_unref(policies);
  webkit_settings_set_enable_javascript(settings, config.scripts_enabled);
  webkit_settings_set_enable_developer_extras(settings, config.developer_tools.value_or(false));
  // The pages' console is the only place where a failed boot says why (a course file
  // that was refused, say); WebKit writes it to standard error, whatever the name says.
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  if (config.user_agent) webkit_settings_set_user_agent(settings, config.user_agent->c_str());
  g_object_unref(settings);
  attach_input_method(view);
  return view;
}

}  // namespace

std::expected<void, std::string> open_display() {
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* name = g_getenv("DISPLAY");
    return std::unexpected(std::string("cannot open the display") +
                           (name != nullptr && *name != '\0' ? std::string(" ") + name : std::string()));
  }
  return {};
}

std::expected<ShellWindow, std::string> open_main_window(const Builder& builder, const ApplicationContext& context) {
  if (context.config.windows.empty()) return std::unexpected(std::string("the application has no window"));
  const WindowConfig& config = context.main_window();
  // Before WebKit reads the font DPI for the first time.
  watch_text_scaling();

  auto key = sender_key();
  if (!key) return std::unexpected(key.error());

  // Lives with the window; freed when the window is destroyed.
  auto* state = new WindowState{
      .context = &context, .builder = builder, .label = config.label, .key = *key, .shell = {}, .press = {}};

  // One content manager per window: a message names its window by the manager.
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  add_bridge_scripts(manager, context, state->key);
  connect_page_messages(manager, *state);
  WebKitWebView* view = create_view(shared_web_context(context), manager, config);
  g_object_unref(manager);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  state->shell = {GTK_WINDOW(window), view};
  configure_window(GTK_WINDOW(window), config);
  set_icon(GTK_WINDOW(window), context.default_window_icon);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  fit_window_to_text_scaling(GTK_WINDOW(window), view, config.inner_size);
  if (view_compositing() == Compositing::never) paint_changes_promptly(GTK_WINDOW(window));

  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), state);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), state);
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_button_release), state);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), state);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_out), state);
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     delete static_cast<WindowState*>(data);
                     gtk_main_quit();
                   }),
                   state);

  const std::string address = std::string(app_origin) + "/" + config.page;
  webkit_web_view_load_uri(view, address.c_str());
  if (config.visible) {
    gtk_widget_show_all(window);
    if (config.focused) gtk_window_present(GTK_WINDOW(window));
  }
  return state->shell;
}

}  // namespace tovrik::shell
