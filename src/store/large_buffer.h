// A hint for buffers of megabytes that are written from start to end once.
#pragma once

#include <cstddef>

namespace tovrik {

// Asks the system to back the whole pages of [data, data + size) with huge pages where it
// can, so that writing the buffer takes a page fault every 2 MiB instead of every 4 KiB.
// Only a hint: nothing else changes if the system declines, and a small buffer is left
// alone.
void advise_large_buffer(void* data, std::size_t size);

}  // namespace tovrik
