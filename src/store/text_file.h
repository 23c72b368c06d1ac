// Whole reads of the data folder's text files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

namespace tovrik {

// read_text_limited, the text appended to `text`, whose memory is used again, with at
// least `spare` bytes of capacity left behind it, so that a parser that reads ahead in
// blocks can take the string as it is. On a failure `text` keeps what it held.
std::expected<void, std::string> read_text_into(const std::string& path, std::uint64_t limit,
                                                std::size_t spare, std::string& text);

}  // namespace tovrik
