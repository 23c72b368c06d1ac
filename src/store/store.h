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
// existing entry is never replaced, whatever it holds. A default file that cannot be
// written whole leaves no file of its name, and the files behind it are not attempted.
std::expected<void, std::string> ensure_default_files(const std::string& dir);

// The whole file as UTF-8 text, unchanged, if it is no folder and at most `limit` bytes.
std::expected<std::string, std::string> read_text_limited(const std::string& path,
                                                          std::uint64_t limit);

// The native check of a settings text; answers the first fault's message.
std::expected<void, std::string> validate_settings_text(std::string_view text);

// Where a course's value stands in LoadedData::written.
struct CourseText {
  std::size_t begin = 0;
  std::size_t size = 0;
};

struct CourseEntry {
  std::string file;
  CourseText course;
};

// The answer of typing_load_data as it is gathered. Each course is written as compact
// JSON once, as it is read, straight into `written`, which holds the answer from its
// start up to the settings text ({"course":…,"courses":[…]); to_json only closes it.
struct LoadedData {
  std::string written;
  CourseText course;  // the value of courses[0], written once more in front
  std::vector<CourseEntry> courses;
  std::string settingsText;

  std::string_view text(CourseText course_text) const {
    return std::string_view(written).substr(course_text.begin, course_text.size);
  }
};

// The answer of the command typing_load_data as compact JSON text. The second form takes
// the written courses over instead of copying them.
std::string to_json(const LoadedData& data);
std::string to_json(LoadedData&& data);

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
