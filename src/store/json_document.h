// Course files as parsed JSON values, and their reader. A value is held as parsed until
// the answer is written, so that its text is written once, where the answer needs it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace simdjson::dom {
class document;
class parser;
}  // namespace simdjson::dom

namespace tovrik {

class JsonDocument {
 public:
  JsonDocument();
  ~JsonDocument();
  JsonDocument(const JsonDocument&) = delete;
  JsonDocument& operator=(const JsonDocument&) = delete;

  // Appends the value as compact JSON text (see json_writer.h for the rules).
  void write(std::string& out) const;
  // The size of the text it was read from, by which the answer reserves its room: the
  // written form is seldom longer, as the blanks between the tokens go.
  std::size_t text_size() const { return text_size_; }

 private:
  friend class JsonReader;
  std::unique_ptr<simdjson::dom::document> parsed_;  // from the fast parser, or
  std::string written_;                              // what the careful reader wrote
  std::size_t text_size_ = 0;
};

class JsonReader {
 public:
  JsonReader();
  ~JsonReader();
  JsonReader(const JsonReader&) = delete;
  JsonReader& operator=(const JsonReader&) = delete;

  // Reads `text` as exactly one JSON value with only JSON white space around it, nested
  // at most json_max_depth deep, into `document`, or answers the reader's error text.
  // `capacity` is how many bytes from text.data() may be read; with enough to spare
  // behind the text it is parsed in place, else it is copied first. (The fuzz targets'
  // compiler has no std::expected, hence the fault as the answer.)
  std::optional<std::string> read(std::string_view text, std::size_t capacity,
                                  std::shared_ptr<const JsonDocument>& document);

 private:
  std::unique_ptr<simdjson::dom::parser> parser_;  // its buffers serve every text read
  std::string padded_;
};

}  // namespace tovrik
