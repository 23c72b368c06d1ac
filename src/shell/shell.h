// The desktop web-view shell as the host sees it: a builder that carries the command
// handler, and build-and-run, which creates the window from the application context,
// serves the pages and runs the event loop. Nothing here names a GTK or WebKit type.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "context.h"

namespace tovrik::shell {

// The argument record of a page's call, as JSON text (an object of camelCase keys,
// "{}" when the call gave none), or raw bytes.
struct JsonPayload {
  std::string text;
};
struct BytesPayload {
  std::vector<std::uint8_t> bytes;
};
using Payload = std::variant<JsonPayload, BytesPayload>;

// Answers one command message, exactly once.
class Responder {
 public:
  virtual ~Responder() = default;
  // The page's promise resolves with this JSON value.
  virtual void resolve(std::string json) = 0;
  // The page's promise rejects with this plain message string.
  virtual void reject(std::string message) = 0;
};

struct CommandMessage {
  std::string_view name;
  const Payload& payload;
  Responder& responder;
};

// Called for every page command that is not one of the shell's own. Returns whether it
// answered the message; when it did not, the shell rejects with "Command X not found".
using CommandHandler = bool (*)(CommandMessage& message);

struct Builder {
  CommandHandler handler = nullptr;  // none: every program command is "not found"

  Builder& invoke_handler(CommandHandler h) {
    handler = h;
    return *this;
  }
};

Builder default_builder();

// Creates the window of the context, runs the event loop until it closes and then
// ends the process with status 0; comes back only with the reason it could not. When
// the display goes away while the window runs, the loop cannot come back: it ends
// the process through fail_running.
std::expected<void, std::string> build_and_run(Builder builder, ApplicationContext context);

// Ends the process because running the application failed: a report that says so,
// with `error`, on standard error, and exit status 101.
[[noreturn]] void fail_running(std::string_view error);

}  // namespace tovrik::shell
