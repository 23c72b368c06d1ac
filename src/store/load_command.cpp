// The command typing_load_data.
#include <simdjson.h>

#include "json_reader.h"
#include "json_writer.h"
#include "large_buffer.h"
#include "store.h"
#include "text_file.h"

namespace tovrik {
namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// Room for the largest answer the size limits let through, the first course twice and a
// settings text of nothing but escapes, so that the answer is written in place from its
// first byte on; only what is written takes memory. Numbers that grow when written may
// still outgrow it, which only moves the text once.
constexpr std::size_t answer_capacity = 5 * course_size_limit + 6 * settings_size_limit + 512;

}  // namespace

std::expected<LoadedData, std::string> load_data_from(const std::string& dir) {
  if (auto ensured = ensure_default_files(dir); !ensured) return std::unexpected(ensured.error());

  LoadedData data;
  std::string& out = data.written;
  out.reserve(answer_capacity);
  advise_large_buffer(out.data(), out.capacity());
  data.courses.reserve(course_file_names.size());
  out += "{\"course\":";
  JsonReader reader;
  for (std::string_view name : course_file_names) {
    const bool first = data.courses.empty();
    auto entry_head = [&] {
      out += "{\"file\":";
      append_json_string(out, name);
      out += ",\"course\":";
    };
    if (!first) {
      out += ',';
      entry_head();
    }
    // The text is read where its value will be written, with room behind it so that the
    // parser can take it in place: the pages it takes are those of the answer.
    CourseText course{out.size(), 0};
    const std::string path = dir + "/" + std::string(name);
    auto read = read_bytes_into(path, course_size_limit, simdjson::SIMDJSON_PADDING, out);
    if (!read) return std::unexpected(read.error());
    std::size_t json = course.begin;
    while (std::string_view(out).substr(json).starts_with(byte_order_mark)) json += byte_order_mark.size();
    if (auto fault = reader.read_in_place(out, course.begin, json)) {
      if (fault->not_utf8) return std::unexpected(not_utf8_message(path));
      return std::unexpected("data/" + std::string(name) + "が不正です: " + fault->text);
    }
    course.size = out.size() - course.begin;
    if (first) {
      // The value of the first file stands twice: as "course" and in its entry.
      data.course = course;
      out += ",\"courses\":[";
      entry_head();
      course.begin = out.size();
      out.append(out, data.course.begin, data.course.size);
    }
    data.courses.push_back({std::string(name), course});
    out += '}';
  }
  out += ']';

  auto settings = read_text_limited(dir + "/" + std::string(settings_file_name), settings_size_limit);
  if (!settings) return std::unexpected(settings.error());
  data.settingsText = std::move(*settings);
  return data;
}

std::expected<LoadedData, std::string> typing_load_data() {
  auto dir = data_dir();
  if (!dir) return std::unexpected(dir.error());
  return load_data_from(*dir);
}

namespace {

void close_answer(const LoadedData& data, std::string& out) {
  out += ",\"settingsText\":";
  append_json_string(out, data.settingsText);
  out += '}';
}

}  // namespace

std::string to_json(const LoadedData& data) {
  std::string out;
  out.reserve(data.written.size() + 32 + json_string_size(data.settingsText));
  advise_large_buffer(out.data(), out.capacity());
  out += data.written;
  close_answer(data, out);
  return out;
}

std::string to_json(LoadedData&& data) {
  close_answer(data, data.written);
  return std::move(data.written);
}

}  // namespace tovrik
