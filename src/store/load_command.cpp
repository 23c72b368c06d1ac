// The command typing_load_data.
#include <simdjson.h>

#include "json_document.h"
#include "json_writer.h"
#include "large_buffer.h"
#include "store.h"
#include "text_file.h"

namespace tovrik {
namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

}  // namespace

std::expected<LoadedData, std::string> load_data_from(const std::string& dir) {
  if (auto ensured = ensure_default_files(dir); !ensured) return std::unexpected(ensured.error());

  LoadedData data;
  data.courses.reserve(course_file_names.size());
  JsonReader reader;
  std::string text;  // one buffer for every course file: the parsed values keep no text
  for (std::string_view name : course_file_names) {
    // The text is read with room behind it so that the parser can take it in place.
    auto read = read_text_into(dir + "/" + std::string(name), course_size_limit,
                               simdjson::SIMDJSON_PADDING, text);
    if (!read) return std::unexpected(read.error());
    std::string_view json = text;
    while (json.starts_with(byte_order_mark)) json.remove_prefix(byte_order_mark.size());
    const std::size_t capacity = text.capacity() - (json.data() - text.data());

    std::shared_ptr<const JsonDocument> course;
    if (auto fault = reader.read(json, capacity, course)) {
      return std::unexpected("data/" + std::string(name) + "が不正です: " + *fault);
    }
    data.courses.push_back({std::string(name), std::move(course)});
  }
  data.course = data.courses.front().course;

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

std::string to_json(const LoadedData& data) {
  auto text_size = [](const std::shared_ptr<const JsonDocument>& course) {
    return course ? course->text_size() : 4;
  };
  auto write = [](const std::shared_ptr<const JsonDocument>& course, std::string& out) {
    if (course) {
      course->write(out);
    } else {
      out += "null";
    }
  };
  // Room for everything, so that the answer is written in place from its first byte on.
  std::size_t size = 64 + text_size(data.course) + json_string_size(data.settingsText);
  for (const CourseEntry& entry : data.courses) size += 32 + entry.file.size() + text_size(entry.course);
  std::string out;
  out.reserve(size);
  advise_large_buffer(out.data(), out.capacity());

  out += "{\"course\":";
  const std::size_t course_begin = out.size();
  write(data.course, out);
  const std::size_t course_size = out.size() - course_begin;
  out += ",\"courses\":[";
  for (std::size_t i = 0; i < data.courses.size(); ++i) {
    if (i != 0) out += ',';
    out += "{\"file\":";
    append_json_string(out, data.courses[i].file);
    out += ",\"course\":";
    if (data.courses[i].course == data.course && data.course) {
      out.append(out, course_begin, course_size);  // the same value: its text once more
    } else {
      write(data.courses[i].course, out);
    }
    out += '}';
  }
  out += "],\"settingsText\":";
  append_json_string(out, data.settingsText);
  out += '}';
  return out;
}

}  // namespace tovrik
