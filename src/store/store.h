// The course and settings store: the data folder beside the executable, its built-in
// default files, the settings check and the two data commands the page calls.
//
// Every operation answers its result or one complete message (Japanese, ending in the
// system error text where the system reported a fault); none throws.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "course_file_names.h"

namespace tovrik {

struct DefaultFile {
  std::string_view name;
  std::string_view content;  // the exact bytes of the shipped file
};

// The five shipped files in table order: four course files, then "setting.ini".
extern const std::array<DefaultFile, 5> default_files;

// course_file_names: the first four names of default_files, in the same order.

inline constexpr std::string_view settings_file_name = "setting.ini";
inline constexpr std::uint64_t course_size_limit = 2'097'152;
inline constexpr std::uint64_t settings_size_limit = 65'536;

// The folder "data" beside the running executable, worked out afresh at every call.
std::expected<std::string, std::string> data_dir();

// Creates the folder (with its parents) and every default file that is missing; an
// existing entry is never replaced, whatever it holds.
std::expected<void, std::string> ensure_default_files(const std::string& dir);

// The whole file as UTF-8 text, unchanged, if it is no folder and at most `limit` bytes.
std::expected<std::string, std::string> read_text_limited(const std::string& path,
                                                          std::uint64_t limit);

// The native check of a settings text; answers the first fault's message.
std::expected<void, std::string> validate_settings_text(std::string_view text);

class JsonDocument;  // a parsed JSON value (json_document.h)

struct CourseEntry {
  std::string file;
  std::shared_ptr<const JsonDocument> course;  // the file's value as parsed
};

struct LoadedData {
  std::shared_ptr<const JsonDocument> course;  // the value of courses[0], shared
  std::vector<CourseEntry> courses;
  std::string settingsText;
};

// The answer of the command typing_load_data as compact JSON text. Each course is written
// once, straight into the answer.
std::string to_json(const LoadedData& data);

// The command typing_load_data: all course files and the settings text of data_dir().
std::expected<LoadedData, std::string> typing_load_data();

// The command typing_save_settings: checks the text and replaces "setting.ini" of
// data_dir() through a temporary file. Success is the command's null answer.
std::expected<void, std::string> typing_save_settings(std::string_view settings_text);

// The two commands on a data folder the caller has already found.
std::expected<LoadedData, std::string> load_data_from(const std::string& dir);
std::expected<void, std::string> save_settings_to(const std::string& dir,
                                                  std::string_view settings_text);

}  // namespace tovrik
