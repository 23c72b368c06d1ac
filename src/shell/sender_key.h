// The key that marks a message as sent by the window's own bridge. Any frame of the
// page can post to the message channel, but only the top frame's bridge holds the key,
// in its closure; the game page reaches the host by borrowing that bridge.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tovrik::shell {

// 32 random bytes from the system as 64 lowercase hex digits, made once per process
// on first use.
std::expected<std::string, std::string> sender_key();

// Whether `candidate` is exactly `key`, in a time that does not depend on where they
// differ.
bool same_key(std::string_view candidate, std::string_view key);

}  // namespace tovrik::shell
