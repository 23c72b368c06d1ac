// Writes JSON values as compact text: object members in ascending byte order of their
// keys with only the last of a repeated key kept, strings with only the quotation mark,
// the backslash and the control characters escaped, numbers in their shortest form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik {

// Appends `s` as a JSON string.
void append_json_string(std::string& out, std::string_view s);
// The number of bytes append_json_string appends for `s`.
std::size_t json_string_size(std::string_view s);

class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void null_value() { out_ += "null"; }
  void boolean(bool value) { out_ += value ? "true" : "false"; }
  void integer(std::int64_t value);
  void unsigned_integer(std::uint64_t value);
  void number(double value);  // finite
  void string(std::string_view value) { append_json_string(out_, value); }

  void begin_array() { out_ += '['; }
  void separator() { out_ += ','; }
  void end_array() { out_ += ']'; }

  struct ObjectMark {
    std::size_t content_begin;
    std::size_t first_member;
  };
  ObjectMark begin_object();
  // Starts a member; its value is written next. `key` must stay valid until end_object.
  void key(const ObjectMark& mark, std::string_view key);
  void end_object(const ObjectMark& mark);

 private:
  struct Member {
    std::string_view key;
    std::size_t begin;  // where the member's quoted key starts in the output
  };
  std::string& out_;
  std::vector<Member> members_;  // of every open object, innermost last
  std::vector<std::size_t> order_;
  std::string scratch_;
};

}  // namespace tovrik
