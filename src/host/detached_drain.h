// A pipe whose writers outlive whoever started them, read to its end by a process of its own.
#pragma once

namespace tovrik {

// Hands `fd`, the read end of a pipe, to a process in a session of its own that reads the
// pipe until its last writer has closed it and throws every byte away, so that the
// writers never meet a broken or a full pipe, however long they run and though the
// caller ends first. That process is no child of the caller's: nothing has to reap it.
// The caller's copy of `fd` stays open and is the caller's to close. Answers 0 or the
// errno of what failed.
int drain_detached(int fd);

}  // namespace tovrik
