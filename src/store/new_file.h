// A file that must not exist yet, put in place whole or not at all.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tovrik {

enum class NewFile {
  placed,   // the file now holds `content`
  existed,  // an entry of that name stood there; it is left as it is
};

// Creates the file `path` holding `content`, unless an entry of that name exists; the test
// and the creation are one step, so an entry that comes into being meanwhile is never
// replaced. Answers the errno of the step that failed otherwise, and then no entry of that
// name is left behind. The content is written to a file beside it first and flushed, so
// that a process killed meanwhile leaves that file at worst, not a cut one under `path`;
// only where the file system offers neither hard links nor a rename that keeps an
// existing name is the content written in place.
std::expected<NewFile, int> place_new_file(const std::string& path, std::string_view content);

// The last resort of place_new_file: the content written under its own name, created only
// if no entry of that name exists, and removed again unless it is written whole. A process
// killed meanwhile leaves it cut.
std::expected<NewFile, int> write_new_file_in_place(const std::string& path, std::string_view content);

}  // namespace tovrik
