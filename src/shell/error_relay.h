// Standard error of the program and of the web processes it starts, which inherit it:
// the pages' console lines go there, with text from the page and from the player's data
// files in them. Control characters in that text would be commands to a terminal (a
// title, colours, a cleared screen), so everything written there passes through a pipe
// whose reader writes those characters visibly. No GTK here.
#pragma once

#include <cstddef>
#include <expected>
#include <string>

namespace tovrik::shell {

// The visible form of a byte stream in UTF-8: every C0 control but the line feed and the
// tab, DEL and every C1 control (the two bytes C2 80 to C2 9F) become "\u" and four hex
// digits ("\u001b"); all else stays as it is. A C2 at the end of one piece of the stream
// is held back until the next piece says what it starts.
class VisibleControls {
 public:
  // The most that `write` makes of one byte.
  static constexpr std::size_t kWidest = 6;

  // Writes the visible form of [in, in + size) to `out`, which has room for
  // kWidest * size + 1 bytes; answers the end of what was written.
  char* write(const char* in, std::size_t size, char* out);
  // Writes what is held back, at the end of the stream; room for kWidest + 1 bytes.
  char* finish(char* out);

 private:
  bool lead_held_ = false;
};

// From now on standard error is a pipe that a thread of its own empties into the standard
// error of the start, in the visible form. Does nothing when standard error is closed or
// the relay runs already.
std::expected<void, std::string> start_error_relay();

// Writes what the pipe holds now and gives standard error back, so that what is written
// from then on goes there directly; for the process's last words. Does nothing when the
// relay does not run.
void stop_error_relay();

}  // namespace tovrik::shell
