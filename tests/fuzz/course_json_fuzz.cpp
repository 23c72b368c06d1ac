// Fuzzes the course reader and writer: the written text must read again and come out of
// a second round unchanged, and the careful path must agree with the fast one on every
// text (same output, or the same refusal).
#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "json_careful_reader.h"
#include "json_reader.h"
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

  // Read where it stands behind other text and written in its place, as the answer
  // writes its courses.
  const std::string before = "[0,";
  std::string first = before + std::string(text);
  auto refused = reader.read_in_place(first, before.size(), before.size());
  if (refused && refused->not_utf8) fail("valid UTF-8 taken for other bytes", text, first);
  std::optional<std::string> fault;
  if (refused) fault = refused->text;
  if (fault ? first != before : !first.starts_with(before)) fail("the text in front changed", before, first);
  first.erase(0, before.size());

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

  std::string second = first;
  if (auto again_fault = reader.read_in_place(second, 0, 0)) {
    fail("written text does not read again", first, again_fault->text);
  }
  if (second != first) fail("second round changed the text", first, second);
  return 0;
}
