#include "json_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "shortest_numeral.h"
#include "text_output.h"

namespace tovrik {

namespace {

// True if any of the eight bytes is a control character, '"' or '\\'. A byte from 0x80 up
// (part of a UTF-8 sequence) never counts.
bool needs_escape(std::uint64_t eight) {
  constexpr std::uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
  auto zero_byte = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
  const std::uint64_t control = (eight - 0x20 * ones) & ~eight & highs;
  return (control | zero_byte(eight ^ ('"' * ones)) | zero_byte(eight ^ ('\\' * ones))) != 0;
}

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// The length of the run from `from` on that needs no escape.
std::size_t plain_run(std::string_view s, std::size_t from) {
  std::size_t i = from;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, s.data() + i, 8);
    if (needs_escape(eight)) break;
  }
  while (i < s.size() && !needs_escape(static_cast<unsigned char>(s[i]))) ++i;
  return i - from;
}

}  // namespace

void append_json_string(std::string& out, std::string_view s) {
  TextOutput output(out);
  output.json_string(s);
}

std::size_t json_string_size(std::string_view s) {
  std::size_t size = 2;
  for (std::size_t i = 0;;) {
    const std::size_t run = plain_run(s, i);
    size += run;
    i += run;
    if (i == s.size()) return size;
    const unsigned char c = static_cast<unsigned char>(s[i++]);
    const bool short_form = c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' ||
                            c == '\r' || c == '\t';
    size += short_form ? 2 : 6;
  }
}

void JsonWriter::integer(std::int64_t value) {
  char buffer[24];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out_.append(buffer, end);
}

void JsonWriter::unsigned_integer(std::uint64_t value) {
  char buffer[24];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out_.append(buffer, end);
}

void JsonWriter::number(double value) { append_shortest_numeral(out_, value); }

JsonWriter::ObjectMark JsonWriter::begin_object() {
  out_ += '{';
  return {out_.size(), members_.size()};
}

void JsonWriter::key(const ObjectMark& mark, std::string_view key) {
  if (members_.size() > mark.first_member) out_ += ',';
  members_.push_back({key, out_.size()});
  append_json_string(out_, key);
  out_ += ':';
}

void JsonWriter::end_object(const ObjectMark& mark) {
  const std::size_t first = mark.first_member;
  const std::size_t count = members_.size() - first;
  bool in_order = true;
  for (std::size_t i = first + 1; i < members_.size() && in_order; ++i) {
    in_order = members_[i - 1].key < members_[i].key;
  }
  if (!in_order) {
    // Member i runs from its key to the comma before member i + 1 (or the end).
    auto member_end = [&](std::size_t i) {
      return i + 1 < members_.size() ? members_[i + 1].begin - 1 : out_.size();
    };
    order_.resize(count);
    for (std::size_t i = 0; i < count; ++i) order_[i] = first + i;
    std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
      return members_[a].key < members_[b].key;
    });
    scratch_.clear();
    for (std::size_t k = 0; k < count; ++k) {
      // Of equal keys the stable order puts the last one written last; keep only that.
      if (k + 1 < count && members_[order_[k]].key == members_[order_[k + 1]].key) continue;
      if (!scratch_.empty()) scratch_ += ',';
      std::size_t i = order_[k];
      scratch_.append(out_, members_[i].begin, member_end(i) - members_[i].begin);
    }
    out_.resize(mark.content_begin);
    out_ += scratch_;
  }
  members_.resize(first);
  out_ += '}';
}

}  // namespace tovrik
