// The drain runs `cat` into /dev/null: a small program of its own, because a forked copy
// of the caller that read the pipe itself would keep the caller's whole memory mapped
// for as long as the writers run. Between fork and exec only async-signal-safe calls are
// made, as the caller has threads.
#include "detached_drain.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tovrik {
namespace {

[[noreturn]] void become_drain(int fd) {
  // The caller's handlers are no business of the drain's, and cat starts as any program.
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &plain, nullptr);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (fd != STDIN_FILENO) {
    ::dup2(fd, STDIN_FILENO);
  } else {
    ::fcntl(fd, F_SETFD, 0);
  }
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) {
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
  }
  ::close_range(STDERR_FILENO + 1, ~0U, 0);
  char name[] = "cat";
  char* argv[] = {name, nullptr};
  ::execve("/bin/cat", argv, environ);
  ::execve("/usr/bin/cat", argv, environ);
  // No cat on this system: the copy drains the pipe itself.
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EINTR)) ::_exit(0);
  }
}

}  // namespace

int drain_detached(int fd) {
  // The drain blocks in its reads; the flag belongs to the pipe, not to one descriptor.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
  // A short-lived middle process starts the drain and ends at once, so the drain is
  // adopted by init (or the nearest subreaper) and no zombie of it waits on the caller.
  // No handler of the caller's runs in the copies: every signal waits until the drain
  // has cleared its mask for cat.
  sigset_t all, saved;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &saved);
  const pid_t middle = ::_Fork();
  if (middle == 0) {
    ::setsid();  // neither the caller's terminal nor its process group reaches the drain
    const pid_t drain = ::_Fork();
    if (drain == 0) become_drain(fd);
    ::_exit(drain < 0 ? errno : 0);
  }
  const int fork_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  if (middle < 0) return fork_error;
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  if (!WIFEXITED(status)) return ECHILD;
  return WEXITSTATUS(status);
}

}  // namespace tovrik
