// Fuzzes the course reader and writer: the written text must read again and come out of
// a second round unchanged, and the careful path must agree with the fast one on every
// text (same output, or the same refusal).
#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json_careful_reader.h"
#include "json_document.h"
#include "json_writer.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view a, std::string_view b) {
  std::fprintf(stderr, "%s\n--- first\n%.*s\n--- second\n%.*s\n", what, int(a.size()), a.data(),
               int(b.size()), b.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // The load reads only valid UTF-8.
  if (!simdjson::validate_utf8(text.data(), text.size())) return 0;
  static tovrik::JsonReader reader;

  std::string first;
  std::shared_ptr<const tovrik::JsonDocument> document;
  auto fault = reader.read(text, text.size(), document);
  if (!fault) document->write(first);

  std::string careful;
  tovrik::JsonWriter writer(careful);
  auto careful_fault = tovrik::read_json_carefully(text, writer);
  if (fault.has_value() != careful_fault.has_value()) {
    fail("fast and careful path disagree on acceptance", fault.value_or("accepted"),
         careful_fault.value_or("accepted"));
  }
  if (fault) {
    if (*fault != *careful_fault) fail("different fault texts", *fault, *careful_fault);
    return 0;
  }
  if (first != careful) fail("fast and careful path write differently", first, careful);

  std::shared_ptr<const tovrik::JsonDocument> again;
  if (auto again_fault = reader.read(first, first.size(), again)) {
    fail("written text does not read again", first, *again_fault);
  }
  std::string second;
  again->write(second);
  if (second != first) fail("second round changed the text", first, second);
  return 0;
}
