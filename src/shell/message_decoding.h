// Reading one message of the page-to-host channel: the sender key first, then the
// command name, then its payload, each bounded before its text is taken, so that a
// message that lies about its size costs no more than a short one.
#pragma once

#include <optional>
#include <string>

#include <jsc/jsc.h>

#include "shell.h"

namespace tovrik::shell {

// The bridge posts [name, "json", argument text, key] or [name, "bytes", [byte, ...],
// key]. The key is read first, and only as long as a key is; the name next, cut to its
// bound; the payload only from a message that carries the key.
struct Decoded {
  std::optional<std::string> name;  // none: the message is no command message
  bool keyed = false;
  std::optional<Payload> payload;   // none: the payload is malformed
};

Decoded decode(JSCValue* message, const std::string& key);

}  // namespace tovrik::shell
