#include "page_messages.h"

#include <memory>
#include <optional>

#include "command_route.h"
#include "message_decoding.h"

namespace tovrik::shell {
namespace {

class ReplyResponder final : public Responder {
 public:
  ReplyResponder(WebKitScriptMessageReply* reply, JSCContext* js) : reply_(reply), js_(js) {}

  void resolve(std::string json) override {
    if (answered_) return;
    answered_ = true;
    JSCValue* value = jsc_value_new_string(js_, json.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }
  void reject(std::string message) override {
    if (answered_) return;
    answered_ = true;
    // WebKit takes the message as a C string; a NUL in it (from a command name, say)
    // is written out so that the rest of the message is not lost.
    std::string text;
    for (const char c : message) {
      if (c == '\0') {
        text += "\\u0000";
      } else {
        text += c;
      }
    }
    webkit_script_message_reply_return_error_message(reply_, text.c_str());
  }
  bool answered() const { return answered_; }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* js_;
  bool answered_ = false;
};

std::string shell_version() {
  return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

gboolean close_window(gpointer data) {
  gtk_window_close(static_cast<GtkWindow*>(data));
  g_object_unref(data);
  return G_SOURCE_REMOVE;
}

void run_window_operation(WindowState& state, WindowOperation operation) {
  GtkWindow* window = state.shell.window;
  switch (operation) {
    case WindowOperation::start_dragging:
      if (state.press.held && state.press.button == 1) {
        gtk_window_begin_move_drag(window, static_cast<gint>(state.press.button),
                                   static_cast<gint>(state.press.x_root), static_cast<gint>(state.press.y_root),
                                   state.press.time);
        state.press.held = false;
      }
      break;
    case WindowOperation::minimize:
      gtk_window_iconify(window);
      break;
    case WindowOperation::close:
      // After the answer has gone out, so the page's call settles before the view goes.
      g_idle_add(close_window, g_object_ref(window));
      break;
  }
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto& state = *static_cast<WindowState*>(data);
  ReplyResponder responder(reply, jsc_value_get_context(message));
  const Decoded decoded = decode(message, state.key);
  if (!decoded.name) {
    responder.reject("invalid command message");
    return TRUE;
  }
  const std::string& name = *decoded.name;
  // Not sent through the window's bridge: refused like a command the page may not use.
  if (!decoded.keyed) {
    responder.reject("Command " + name + " not allowed by ACL");
    return TRUE;
  }
  if (!decoded.payload) {
    responder.reject("invalid command message");
    return TRUE;
  }
  const Payload& payload = *decoded.payload;
  // A message names no sender frame: the key says it came through the top frame's
  // bridge, and the view's address that the top frame shows one of our pages.
  const char* uri = webkit_web_view_get_uri(state.shell.view);
  const CommandOrigin origin = uri != nullptr && is_app_address(uri) ? CommandOrigin::local : CommandOrigin::remote;

  const Route route = route_command(*state.context, state.label, origin, name, shell_version());
  if (const auto* reject = std::get_if<Reject>(&route)) {
    responder.reject(reject->message);
  } else if (const auto* answer = std::get_if<Answer>(&route)) {
    responder.resolve(answer->json);
  } else if (const auto* window = std::get_if<ToWindow>(&route)) {
    responder.resolve("null");
    run_window_operation(state, window->operation);
  } else {
    CommandMessage command{name, payload, responder};
    const bool handled = state.builder.handler != nullptr && state.builder.handler(command);
    if (!handled) responder.reject("Command " + name + " not found");
    if (!responder.answered()) responder.reject("Command " + name + " gave no answer");
  }
  return TRUE;
}

}  // namespace

void connect_page_messages(WebKitUserContentManager* manager, WindowState& state) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, message_channel, nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + message_channel;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), &state);
}

}  // namespace tovrik::shell
