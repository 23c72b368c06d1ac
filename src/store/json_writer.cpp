#include "json_writer.h"

#include <algorithm>
#include <charconv>

#include "shortest_numeral.h"

namespace tovrik {

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain = 0;  // start of the run not yet copied
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0xF];
    }
  }
  out.append(s.data() + plain, s.size() - plain);
  out += '"';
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
