#include "text_file.h"

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <simdjson.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store.h"
#include "system_error.h"

namespace tovrik {
namespace {

std::unexpected<std::string> unreadable(const std::string& path, const std::string& why) {
  return std::unexpected(path + "を読めません: " + why);
}

std::unexpected<std::string> bad_form_or_size(const std::string& path) {
  return std::unexpected(path + "のファイル形式・サイズが不正です");
}

}  // namespace

std::expected<std::string, std::string> read_text_with_spare(const std::string& path,
                                                             std::uint64_t limit,
                                                             std::size_t spare) {
  // Only a regular file has a length to check and an end that comes: a FIFO would block
  // the open until a writer came, and a device may never end. What the path names is
  // judged before the open, so that no device is opened, and again on the opened
  // descriptor, which may be another file by then; the open does not wait for a writer.
  auto refused = [limit](const struct stat& st) {
    return !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > limit;
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return unreadable(path, system_error_text(errno));
  if (refused(st)) return bad_form_or_size(path);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return unreadable(path, system_error_text(errno));
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return unreadable(path, system_error_text(err));
  }
  if (refused(st)) {
    ::close(fd);
    return bad_form_or_size(path);
  }

  // Read to the end of the file but never beyond the limit: a file that grew after its
  // size was taken, or a device that reports none, cannot fill the memory. One byte more
  // than expected is asked for so that growth shows.
  const std::size_t cap = limit >= SIZE_MAX - spare - 1 ? SIZE_MAX - spare - 1
                                                        : static_cast<std::size_t>(limit) + 1;
  std::string text;
  text.reserve(static_cast<std::size_t>(st.st_size) + 1 + spare);
  text.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t filled = 0;
  int err = 0;
  bool too_long = false;
  for (;;) {
    if (filled == text.size()) {
      if (filled >= cap) {
        too_long = true;
        break;
      }
      text.resize(std::min(cap, std::max<std::size_t>(2 * filled, 4096)));
    }
    ssize_t n = ::read(fd, text.data() + filled, text.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (err != 0) return unreadable(path, system_error_text(err));
  if (too_long) return bad_form_or_size(path);
  text.resize(filled);
  if (text.capacity() < filled + spare) text.reserve(filled + spare);
  if (!simdjson::validate_utf8(text.data(), text.size())) {
    return unreadable(path, "stream did not contain valid UTF-8");
  }
  return text;
}

std::expected<std::string, std::string> read_text_limited(const std::string& path,
                                                          std::uint64_t limit) {
  return read_text_with_spare(path, limit, 0);
}

}  // namespace tovrik
