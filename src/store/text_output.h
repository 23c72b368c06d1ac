// Appends text to a string through a bare cursor, for writers of megabytes: room is made
// in large steps and never filled before it is written, so that a byte costs a store.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace tovrik {

class TextOutput {
 public:
  // Writes behind what `out` holds, or from `from` on over what stands there. Until
  // finish() the string is used only through this, and its length is unspecified.
  explicit TextOutput(std::string& out) : TextOutput(out, out.size()) {}
  TextOutput(std::string& out, std::size_t from);
  ~TextOutput() { finish(); }
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  // Makes room for `n` more bytes; the cursor stays valid until the next call.
  void room(std::size_t n) {
    if (static_cast<std::size_t>(end_ - cursor_) < n) grow(n);
  }
  char*& cursor() { return cursor_; }  // within the room made
  void put(char c) { *cursor_++ = c; }
  void put(std::string_view s) {
    std::memcpy(cursor_, s.data(), s.size());
    cursor_ += s.size();
  }
  // Writes `s` as a JSON string, quoted, with only the quotation mark, the backslash and
  // the control characters escaped; makes its own room.
  void json_string(std::string_view s);
  // Cuts the string to what was written.
  void finish();

 private:
  void grow(std::size_t n);

  std::string& out_;
  char* cursor_;
  char* end_;
};

}  // namespace tovrik
