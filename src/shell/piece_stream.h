// A GInputStream over one GBytes that hands its bytes out in pieces of at most a given
// size, each read (also the asynchronous one) answered at once from memory.
#pragma once

#include <gio/gio.h>

namespace tovrik::shell {

// Takes a reference to `bytes`; the stream drops it when it is finalised.
GInputStream* piece_stream_new(GBytes* bytes, gsize piece);

}  // namespace tovrik::shell
