#include "error_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tovrik::shell {
namespace {

constexpr unsigned char kC1Lead = 0xC2;

char* escape(unsigned code, char* out) {
  static constexpr char digits[] = "0123456789abcdef";
  *out++ = '\\';
  *out++ = 'u';
  *out++ = '0';
  *out++ = '0';
  *out++ = digits[(code >> 4) & 15];
  *out++ = digits[code & 15];
  return out;
}

bool is_c0_or_del(unsigned char byte) { return (byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F; }

// The relay's ends, set once by start_error_relay. They are read from a signal handler,
// so they are plain integers.
struct Relay {
  int terminal = -1;  // the standard error of the start
  int source = -1;    // the pipe's read end, non-blocking
  int stop = -1;      // an event that tells the thread to write what is left and end
  pthread_t thread{};
  volatile std::sig_atomic_t running = 0;
};
Relay relay;

// Small enough for the stack of any thread, a signal handler's included.
constexpr std::size_t kPiece = 1024;

void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // a standard error that takes nothing more: the text goes nowhere, as it would have
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Writes what the pipe holds now in the visible form; answers false at the pipe's end.
// Only calls that a signal handler may make.
bool relay_available(VisibleControls& controls) {
  char in[kPiece];
  char out[VisibleControls::kWidest * kPiece + 1];
  for (;;) {
    const ssize_t n = ::read(relay.source, in, sizeof in);
    if (n > 0) {
      const char* end = controls.write(in, static_cast<std::size_t>(n), out);
      write_all(relay.terminal, out, static_cast<std::size_t>(end - out));
    } else if (n == 0) {
      return false;
    } else if (errno != EINTR) {
      return errno == EAGAIN;
    }
  }
}

void finish(VisibleControls& controls) {
  char out[VisibleControls::kWidest + 1];
  const char* end = controls.finish(out);
  write_all(relay.terminal, out, static_cast<std::size_t>(end - out));
}

void* run_relay(void*) {
  VisibleControls controls;
  for (;;) {
    pollfd fds[2] = {{relay.source, POLLIN, 0}, {relay.stop, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (!relay_available(controls)) break;
    if ((fds[1].revents & POLLIN) != 0) break;
  }
  finish(controls);
  return nullptr;
}

// An abort (a failed check, an unhandled exception) ends the process before the thread
// could write the last lines, which tell why; they are written here first.
void on_abort(int) {
  if (!relay.running) return;
  const int saved = errno;
  VisibleControls controls;
  relay_available(controls);
  finish(controls);
  errno = saved;
}

std::unexpected<std::string> failure(const char* what, int code) {
  return std::unexpected(std::string("cannot relay standard error: ") + what + ": " + std::strerror(code));
}

}  // namespace

char* VisibleControls::write(const char* in, std::size_t size, char* out) {
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(in[i]);
    if (lead_held_) {
      lead_held_ = false;
      if (byte >= 0x80 && byte <= 0x9F) {
        out = escape(byte, out);
        continue;
      }
      *out++ = static_cast<char>(kC1Lead);
    }
    if (byte == kC1Lead) {
      lead_held_ = true;
    } else if (is_c0_or_del(byte)) {
      out = escape(byte, out);
    } else {
      *out++ = static_cast<char>(byte);
    }
  }
  return out;
}

char* VisibleControls::finish(char* out) {
  if (lead_held_) *out++ = static_cast<char>(kC1Lead);
  lead_held_ = false;
  return out;
}

std::expected<void, std::string> start_error_relay() {
  if (relay.running || ::fcntl(STDERR_FILENO, F_GETFD) < 0) return {};
  const int terminal = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (terminal < 0) return failure("dup", errno);
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    const int code = errno;
    ::close(terminal);
    return failure("pipe", code);
  }
  const int stop = ::eventfd(0, EFD_CLOEXEC);
  if (stop < 0 || ::fcntl(ends[0], F_SETFL, O_NONBLOCK) != 0) {
    const int code = errno;
    for (const int fd : {terminal, ends[0], ends[1], stop}) {
      if (fd >= 0) ::close(fd);
    }
    return failure("pipe", code);
  }
  relay.terminal = terminal;
  relay.source = ends[0];
  relay.stop = stop;

  // The thread takes no signal: they stay the main thread's.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  const int created = ::pthread_create(&relay.thread, nullptr, run_relay, nullptr);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (created != 0) {
    for (const int fd : {terminal, ends[0], ends[1], stop}) ::close(fd);
    relay = Relay{};
    return failure("thread", created);
  }
  relay.running = 1;

  // Standard error is the pipe from here on, and so for every process started later. The
  // write end stays open only as descriptor 2, so the pipe ends with its last writer.
  std::fflush(stderr);
  ::dup2(ends[1], STDERR_FILENO);
  ::close(ends[1]);

  struct sigaction action {};
  action.sa_handler = on_abort;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGABRT, &action, nullptr);
  return {};
}

void stop_error_relay() {
  if (!relay.running) return;
  std::fflush(stderr);
  // The program's own end of the pipe goes; processes it started may still hold theirs,
  // so the thread does not wait for the pipe's end: it writes what is there and ends.
  ::dup2(relay.terminal, STDERR_FILENO);
  const std::uint64_t one = 1;
  write_all(relay.stop, reinterpret_cast<const char*>(&one), sizeof one);
  ::pthread_join(relay.thread, nullptr);
  relay.running = 0;
}

}  // namespace tovrik::shell
