// Whole reads of the data folder's text files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

namespace tovrik {

// read_text_limited without its UTF-8 check, for a reader that checks as it goes: the
// bytes appended to `bytes`, whose memory is used again, with at least `spare` bytes of
// capacity left behind them, so that a parser that reads ahead in blocks can take the
// string as it is. On a failure `bytes` keeps what it held.
std::expected<void, std::string> read_bytes_into(const std::string& path, std::uint64_t limit,
                                                 std::size_t spare, std::string& bytes);

// read_text_limited's message for a file that is not valid UTF-8.
std::string not_utf8_message(const std::string& path);

}  // namespace tovrik
