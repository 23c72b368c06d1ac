// The course reader: a JSON text in, its compact form (see json_writer.h for the rules)
// out, written in the answer where the text stood, so that a course is written once,
// where the answer needs it.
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

struct JsonFault {
  bool not_utf8 = false;  // the bytes are no UTF-8 text, which the file's reader reports
  std::string text;       // else the reader's error text
};

class JsonReader {
 public:
  JsonReader();
  ~JsonReader();
  JsonReader(const JsonReader&) = delete;
  JsonReader& operator=(const JsonReader&) = delete;

  // Reads the text that `out` holds from `text_begin` to its end as exactly one JSON
  // value with only JSON white space around it, nested at most json_max_depth deep, and
  // puts the value's compact JSON text in its place, from `write_begin` (at most
  // text_begin) on; simdjson::SIMDJSON_PADDING bytes of capacity must follow the text.
  // The fast parser checks the bytes as UTF-8 as it goes, so they need no check before.
  // On a fault answers it and cuts `out` at write_begin. So the text is read where it will
  // be written, and its memory serves the written form. (The fuzz targets' compiler has no
  // std::expected, hence the fault as the answer.)
  std::optional<JsonFault> read_in_place(std::string& out, std::size_t write_begin,
                                         std::size_t text_begin);

 private:
  // Their buffers serve every text read.
  std::unique_ptr<simdjson::dom::parser> parser_;
  std::unique_ptr<simdjson::dom::document> tree_;
  std::string careful_text_;  // the text apart from the output, for the careful reader
};

}  // namespace tovrik
