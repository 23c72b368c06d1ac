// The page-to-host message channel of one window: decoding a message, routing it and
// answering it through WebKit's reply.
#pragma once

#include <string>

#include "shell_window.h"

namespace tovrik::shell {

// The name of the script message handler the bridge posts to.
inline constexpr const char* message_channel = "tovrikHost";

// The last primary press on the web view; a move drag can only start from a press,
// and GTK has no current event inside a message handler.
struct LastPress {
  guint button = 0;
  double x_root = 0, y_root = 0;
  guint32 time = 0;
  bool held = false;
};

struct WindowState {
  const ApplicationContext* context = nullptr;
  Builder builder;
  std::string label;
  std::string key;  // the sender key its bridge sends with every message
  ShellWindow shell;
  LastPress press;
};

// Connects the channel of the window's user content manager to its state.
void connect_page_messages(WebKitUserContentManager* manager, WindowState& state);

}  // namespace tovrik::shell
