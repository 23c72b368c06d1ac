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

std::string not_utf8_message(const std::string& path) {
  return unreadable(path, "stream did not contain valid UTF-8").error();
}

std::expected<void, std::string> read_bytes_into(const std::string& path, std::uint64_t limit,
                                                 std::size_t spare, std::string& text) {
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
  // A regular file is read as any blocking read would read it.
  if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

  // Read to the end of the file but never beyond the limit: a file that grew after its
  // size was taken cannot fill the memory. One byte more than expected is asked for so
  // that growth shows. The bytes go straight into the string, which is not cleared first.
  const std::size_t cap = limit >= SIZE_MAX - spare - 1 ? SIZE_MAX - spare - 1
                                                        : static_cast<std::size_t>(limit) + 1;
  const std::size_t before = text.size();
  std::size_t size = static_cast<std::size_t>(st.st_size) + 1;
  if (text.capacity() < before + size + spare) text.reserve(before + size + spare);
  std::size_t filled = 0;
  int err = 0;
  bool at_end = false;
  bool too_long = false;
  for (;;) {
    text.resize_and_overwrite(before + size, [&](char* p, std::size_t n) {
      while (before + filled < n) {
        ssize_t got = ::read(fd, p + before + filled, n - before - filled);
        if (got < 0) {
          if (errno == EINTR) continue;
          err = errno;
          break;
        }
        if (got == 0) {
          at_end = true;
          break;
        }
        filled += static_cast<std::size_t>(got);
      }
      return before + filled;
    });
    if (err != 0 || at_end) break;
    if (filled >= cap) {
      too_long = true;
      break;
    }
    size = std::min(cap, std::max<std::size_t>(2 * filled, 4096));
  }
  ::close(fd);
  auto failed = [&](std::unexpected<std::string> why) {
    text.resize(before);
    return why;
  };
  if (err != 0) return failed(unreadable(path, system_error_text(err)));
  if (too_long) return failed(bad_form_or_size(path));
  if (text.capacity() < before + filled + spare) text.reserve(before + filled + spare);
  return {};
}

std::expected<std::string, std::string> read_text_limited(const std::string& path,
                                                          std::uint64_t limit) {
  std::string text;
  if (auto read = read_bytes_into(path, limit, 0, text); !read) return std::unexpected(read.error());
  if (!simdjson::validate_utf8(text.data(), text.size())) return std::unexpected(not_utf8_message(path));
  return text;
}

}  // namespace tovrik
