#include "json_reader.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#include "json_careful_reader.h"
#include "json_text.h"
#include "json_writer.h"
#include "large_buffer.h"
#include "shortest_numeral.h"
#include "text_output.h"

namespace tovrik {
namespace {

// Writes a parsed value straight from the parser's tape: one 64-bit word per token, its
// kind in the top byte; a container's opening word holds the index behind its closing
// one, a string's word the offset of its length and bytes in the string buffer, and a
// number's value stands in the word after it. The reader has checked the nesting.
class TapeWriter {
 public:
  TapeWriter(const simdjson::dom::document& parsed, TextOutput& out)
      : tape_(parsed.tape.get()), strings_(parsed.string_buf.get()), out_(out) {}

  // Writes the value at `index`; answers the index behind it.
  std::size_t value(std::size_t index) {
    const std::uint64_t word = tape_[index];
    switch (static_cast<char>(word >> 56)) {
      case '[': return array(index);
      case '{': return object(index);
      case '"':
        out_.json_string(string_at(word));
        return index + 1;
      case 'l': {
        out_.room(24);
        const auto n = static_cast<std::int64_t>(tape_[index + 1]);
        out_.cursor() = std::to_chars(out_.cursor(), out_.cursor() + 24, n).ptr;
        return index + 2;
      }
      case 'u': {
        out_.room(24);
        out_.cursor() = std::to_chars(out_.cursor(), out_.cursor() + 24, tape_[index + 1]).ptr;
        return index + 2;
      }
      case 'd': {
        double d;
        std::memcpy(&d, &tape_[index + 1], sizeof d);
        out_.room(shortest_numeral_max_size);
        out_.cursor() = write_shortest_numeral(out_.cursor(), d);
        return index + 2;
      }
      case 't': return literal("true", index);
      case 'f': return literal("false", index);
      default: return literal("null", index);
    }
  }

 private:
  struct Member {
    const char* key;
    std::uint32_t key_size;
    std::uint32_t value;  // the tape index of its value
  };

  static bool key_less(const Member& a, const Member& b) {
    const std::uint32_t common = std::min(a.key_size, b.key_size);
    for (std::uint32_t i = 0; i < common; ++i) {
      if (a.key[i] != b.key[i]) return static_cast<unsigned char>(a.key[i]) < static_cast<unsigned char>(b.key[i]);
    }
    return a.key_size < b.key_size;
  }
  static bool key_equal(const Member& a, const Member& b) {
    return a.key_size == b.key_size && std::memcmp(a.key, b.key, a.key_size) == 0;
  }

  std::string_view string_at(std::uint64_t word) const {
    const std::uint8_t* at = strings_ + (word & simdjson::internal::JSON_VALUE_MASK);
    std::uint32_t size;
    std::memcpy(&size, at, sizeof size);
    return {reinterpret_cast<const char*>(at + sizeof size), size};
  }

  // The index behind the value at `index`.
  std::size_t after(std::size_t index) const {
    const std::uint64_t word = tape_[index];
    switch (static_cast<char>(word >> 56)) {
      case '[':
      case '{': return static_cast<std::uint32_t>(word);
      case 'l':
      case 'u':
      case 'd': return index + 2;
      default: return index + 1;
    }
  }

  std::size_t literal(std::string_view text, std::size_t index) {
    out_.room(text.size());
    out_.put(text);
    return index + 1;
  }

  std::size_t array(std::size_t index) {
    const std::size_t end = static_cast<std::uint32_t>(tape_[index]) - 1;  // the ']'
    out_.room(2);
    out_.put('[');
    for (std::size_t i = index + 1; i < end;) {
      if (i != index + 1) {
        out_.room(1);
        out_.put(',');
      }
      i = value(i);
    }
    out_.room(1);
    out_.put(']');
    return end + 1;
  }

  std::size_t object(std::size_t index) {
    const std::size_t end = static_cast<std::uint32_t>(tape_[index]) - 1;  // the '}'
    // The members of every open object stand at the end of members_, innermost last: an
    // index into the tape, so that the members are written in key order where they are.
    const std::size_t first = members_.size();
    bool in_order = true;
    for (std::size_t i = index + 1; i < end;) {
      const std::string_view key = string_at(tape_[i]);
      const Member m{key.data(), static_cast<std::uint32_t>(key.size()), static_cast<std::uint32_t>(i + 1)};
      if (in_order && members_.size() > first && !key_less(members_.back(), m)) in_order = false;
      members_.push_back(m);
      i = after(i + 1);
    }
    const std::size_t last = members_.size();
    if (!in_order) {
      // Stable, so that of equal keys the last one written stays last.
      if (last - first <= 16) {
        for (std::size_t i = first + 1; i < last; ++i) {
          const Member m = members_[i];
          std::size_t j = i;
          for (; j > first && key_less(m, members_[j - 1]); --j) members_[j] = members_[j - 1];
          members_[j] = m;
        }
      } else {
        std::stable_sort(members_.begin() + first, members_.begin() + last, key_less);
      }
    }
    out_.room(2);
    out_.put('{');
    bool written = false;
    for (std::size_t i = first; i < last; ++i) {
      // Of a repeated key only the last value is kept.
      if (!in_order && i + 1 < last && key_equal(members_[i], members_[i + 1])) continue;
      const Member m = members_[i];  // the inner objects' members may move the vector
      if (written) {
        out_.room(1);
        out_.put(',');
      }
      written = true;
      out_.json_string({m.key, m.key_size});
      out_.room(1);
      out_.put(':');
      value(m.value);
    }
    out_.room(1);
    out_.put('}');
    members_.resize(first);
    return end + 1;
  }

  const std::uint64_t* tape_;
  const std::uint8_t* strings_;
  TextOutput& out_;
  std::vector<Member> members_;
};

}  // namespace

JsonReader::JsonReader()
    : parser_(std::make_unique<simdjson::dom::parser>()), tree_(std::make_unique<simdjson::dom::document>()) {}
JsonReader::~JsonReader() = default;

std::optional<JsonFault> JsonReader::read_in_place(std::string& out, std::size_t write_begin,
                                                     std::size_t text_begin) {
  if (out.capacity() - out.size() < simdjson::SIMDJSON_PADDING) out.reserve(out.size() + simdjson::SIMDJSON_PADDING);
  // The parser reads ahead into the padding; what it finds there decides nothing, but
  // bytes never written would still be read, which memory checkers rightly report.
  const std::size_t end = out.size();
  out.append(simdjson::SIMDJSON_PADDING, '\0');
  out.resize(end);  // within the capacity: the zeros stay behind the text
  const std::string_view text = std::string_view(out).substr(text_begin);
  // The parser refuses json_max_depth non-empty arrays and objects nested in each other,
  // and does not count an empty one, so what it takes nests at most json_max_depth deep;
  // what it refuses at the limit itself is the careful reader's to take.
  constexpr std::size_t parser_depth = json_max_depth;
  bool parsed = false;
  const std::size_t size = std::max<std::size_t>(text.size(), simdjson::dom::MINIMAL_DOCUMENT_CAPACITY);
  if (tree_->capacity() < size && tree_->allocate(size) == simdjson::SUCCESS) {
    // The tree of a large text takes megabytes of fresh memory; the parser allocates at
    // least these many bytes for its tape and its strings.
    advise_large_buffer(tree_->tape.get(), size * sizeof(std::uint64_t));
    advise_large_buffer(tree_->string_buf.get(), size / 3 * 5);
  }
  if ((parser_->capacity() >= size && parser_->max_depth() == parser_depth) ||
      parser_->allocate(size, parser_depth) == simdjson::SUCCESS) {
    parsed = parser_->parse_into_document(*tree_, text.data(), text.size(), false).error() == simdjson::SUCCESS;
  }
  if (parsed) {
    // The tree holds all of the value now, so the text may be written over.
    TextOutput output(out, write_begin);
    TapeWriter(*tree_, output).value(1);  // behind the root word
    return std::nullopt;
  }
  // The fast parser refused the text (or it nests too deep): the careful reader takes
  // integers beyond 64 bits, which that parser refuses, and otherwise finds the fault.
  // It takes bytes that are not UTF-8 inside strings, so those are refused first. It
  // writes as it reads, so it reads a copy.
  if (!simdjson::validate_utf8(text.data(), text.size())) {
    out.resize(write_begin);
    return JsonFault{true, {}};
  }
  careful_text_.assign(text);
  out.resize(write_begin);
  JsonWriter writer(out);
  if (auto fault = read_json_carefully(careful_text_, writer)) {
    out.resize(write_begin);
    return JsonFault{false, std::move(*fault)};
  }
  return std::nullopt;
}

}  // namespace tovrik
