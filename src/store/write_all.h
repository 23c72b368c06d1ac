// Whole writes to an open file descriptor.
#pragma once

#include <string_view>

namespace tovrik {

// Writes all of `bytes`, retrying short and interrupted writes; answers 0 or the errno
// of the write that failed.
int write_all(int fd, std::string_view bytes);

// Writes all of `bytes`, flushes them to the storage device and closes `fd`, which is
// closed whatever fails; answers 0 or the errno of the first step that failed.
int write_flush_close(int fd, std::string_view bytes);

}  // namespace tovrik
