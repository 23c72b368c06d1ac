#include "new_file.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "write_all.h"

namespace tovrik {
namespace {

// Numbers the part files of this process; never reset.
std::atomic<std::uint64_t> part_file_counter{0};

// Names already taken by part files that earlier processes of the same id left behind
// are passed over, up to this many.
constexpr int part_name_attempts = 100;

// What link answers on file systems without hard links (FAT, exFAT, some FUSE ones).
bool lacks_hard_links(int err) { return err == EPERM || err == EOPNOTSUPP || err == ENOSYS; }

// What renameat2 answers where it cannot keep an existing name.
bool lacks_noreplace_rename(int err) { return err == EINVAL || err == EOPNOTSUPP || err == ENOSYS; }

int create_new(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

// Opens a new file beside `path` for its content and names it in `part`.
std::expected<int, int> create_part_file(const std::string& path, std::string& part) {
  for (int attempt = 1;; ++attempt) {
    part = path + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(part_file_counter.fetch_add(1));
    const int fd = create_new(part);
    if (fd >= 0) return fd;
    if (errno != EEXIST || attempt == part_name_attempts) return std::unexpected(errno);
  }
}

}  // namespace

std::expected<NewFile, int> write_new_file_in_place(const std::string& path, std::string_view content) {
  const int fd = create_new(path);
  if (fd < 0) {
    if (errno == EEXIST) return NewFile::existed;
    return std::unexpected(errno);
  }
  if (int err = write_flush_close(fd, content); err != 0) {
    ::unlink(path.c_str());
    return std::unexpected(err);
  }
  return NewFile::placed;
}

std::expected<NewFile, int> place_new_file(const std::string& path, std::string_view content) {
  std::string part;
  auto fd = create_part_file(path, part);
  if (!fd) return std::unexpected(fd.error());
  if (int err = write_flush_close(*fd, content); err != 0) {
    ::unlink(part.c_str());
    return std::unexpected(err);
  }
  // A hard link takes the name only while it is free; the part file's name goes after it.
  if (::link(part.c_str(), path.c_str()) == 0) {
    ::unlink(part.c_str());
    return NewFile::placed;
  }
  int err = errno;
  // Without hard links, a rename that keeps an existing name does the same in one step.
  if (lacks_hard_links(err)) {
    if (::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return NewFile::placed;
    err = errno;
    if (lacks_noreplace_rename(err)) {
      ::unlink(part.c_str());
      return write_new_file_in_place(path, content);
    }
  }
  ::unlink(part.c_str());
  if (err == EEXIST) return NewFile::existed;
  return std::unexpected(err);
}

}  // namespace tovrik
