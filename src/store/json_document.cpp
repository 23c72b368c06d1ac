#include "json_document.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "json_careful_reader.h"
#include "json_text.h"
#include "json_writer.h"
#include "large_buffer.h"
#include "shortest_numeral.h"

namespace tovrik {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// Writes a parsed value; the reader has checked its nesting. Members of an object are put
// in order before anything of it is written, so that no written text is moved again.
class TreeWriter {
 public:
  explicit TreeWriter(std::string& out) : out_(out) {}

  void value(element v) {
    switch (v.type()) {
      case element_type::ARRAY: {
        simdjson::dom::array items;
        if (v.get(items) != simdjson::SUCCESS) return;  // the type says it is one
        out_ += '[';
        bool first = true;
        for (element item : items) {
          if (!first) out_ += ',';
          first = false;
          value(item);
        }
        out_ += ']';
        return;
      }
      case element_type::OBJECT: {
        simdjson::dom::object members;
        if (v.get(members) != simdjson::SUCCESS) return;
        object(members);
        return;
      }
      case element_type::INT64: integer(v.get_int64().value_unsafe()); return;
      case element_type::UINT64: integer(v.get_uint64().value_unsafe()); return;
      case element_type::DOUBLE: append_shortest_numeral(out_, v.get_double().value_unsafe()); return;
      case element_type::STRING: append_json_string(out_, v.get_string().value_unsafe()); return;
      case element_type::BOOL: out_ += v.get_bool().value_unsafe() ? "true" : "false"; return;
      case element_type::NULL_VALUE: out_ += "null"; return;
    }
  }

 private:
  struct Member {
    std::string_view key;
    element value;
  };

  template <typename Integer>
  void integer(Integer n) {
    char text[24];
    out_.append(text, std::to_chars(text, text + sizeof text, n).ptr);
  }

  void object(simdjson::dom::object members) {
    // The members of every open object stand at the end of members_, innermost last.
    const std::size_t first = members_.size();
    bool in_order = true;
    for (simdjson::dom::key_value_pair member : members) {
      if (members_.size() > first && !(members_.back().key < member.key)) in_order = false;
      members_.push_back({member.key, member.value});
    }
    const std::size_t end = members_.size();
    if (!in_order) {
      // Stable, so that of equal keys the last one written stays last.
      auto by_key = [](const Member& a, const Member& b) { return a.key < b.key; };
      if (end - first <= 16) {
        for (std::size_t i = first + 1; i < end; ++i) {
          Member m = members_[i];
          std::size_t j = i;
          for (; j > first && by_key(m, members_[j - 1]); --j) members_[j] = members_[j - 1];
          members_[j] = m;
        }
      } else {
        std::stable_sort(members_.begin() + first, members_.begin() + end, by_key);
      }
    }
    out_ += '{';
    bool written = false;
    for (std::size_t i = first; i < end; ++i) {
      // Of a repeated key only the last value is kept.
      if (!in_order && i + 1 < end && members_[i].key == members_[i + 1].key) continue;
      if (written) out_ += ',';
      written = true;
      const Member m = members_[i];  // the inner objects' members may move the vector
      append_json_string(out_, m.key);
      out_ += ':';
      value(m.value);
    }
    out_ += '}';
    members_.resize(first);
  }

  std::string& out_;
  std::vector<Member> members_;
};

}  // namespace

JsonDocument::JsonDocument() = default;
JsonDocument::~JsonDocument() = default;

void JsonDocument::write(std::string& out) const {
  if (!parsed_) {
    out += written_;
    return;
  }
  TreeWriter writer(out);
  writer.value(parsed_->root());
}

JsonReader::JsonReader() : parser_(std::make_unique<simdjson::dom::parser>()) {}
JsonReader::~JsonReader() = default;

std::optional<std::string> JsonReader::read(std::string_view text, std::size_t capacity,
                                            std::shared_ptr<const JsonDocument>& document) {
  auto read = std::make_shared<JsonDocument>();
  read->text_size_ = text.size();
  // The parser refuses json_max_depth non-empty arrays and objects nested in each other,
  // and does not count an empty one, so what it takes nests at most json_max_depth deep;
  // what it refuses at the limit itself is the careful reader's to take.
  constexpr std::size_t parser_depth = json_max_depth;
  bool parsed = false;
  if ((parser_->capacity() >= text.size() && parser_->max_depth() == parser_depth) ||
      parser_->allocate(std::max<std::size_t>(text.size(), 4096), parser_depth) == simdjson::SUCCESS) {
    const char* data = text.data();
    if (capacity < text.size() + simdjson::SIMDJSON_PADDING) {
      padded_.reserve(text.size() + simdjson::SIMDJSON_PADDING);
      padded_.assign(text);
      data = padded_.data();
    }
    auto tree = std::make_unique<simdjson::dom::document>();
    // The tree of a large text takes megabytes of fresh memory; the parser allocates at
    // least these many bytes for its tape and its strings.
    if (tree->allocate(text.size()) == simdjson::SUCCESS) {
      advise_large_buffer(tree->tape.get(), text.size() * sizeof(std::uint64_t));
      advise_large_buffer(tree->string_buf.get(), text.size() / 3 * 5);
    }
    if (parser_->parse_into_document(*tree, data, text.size(), false).error() == simdjson::SUCCESS) {
      read->parsed_ = std::move(tree);
      parsed = true;
    }
  }
  if (!parsed) {
    // The fast parser refused the text (or it nests too deep): the careful reader takes
    // integers beyond 64 bits, which that parser refuses, and otherwise finds the fault.
    JsonWriter writer(read->written_);
    if (auto fault = read_json_carefully(text, writer)) return fault;
  }
  document = std::move(read);
  return std::nullopt;
}

}  // namespace tovrik
