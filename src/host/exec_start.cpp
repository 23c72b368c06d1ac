// The open command: the target goes to the system's opener as its one argument through
// posix_spawnp, so no shell ever reads it and blanks or &|<>^% stay part of it. The
// command waits for the launcher alone, never for the program it opens.
//
// The launcher is `gio open`: it looks the program up in the associations that the
// desktops' settings write (mimeapps.list), starts it and ends, whether or not a desktop
// environment is named. xdg-open serves only where no gio is installed: it hands
// the target to the opener of a desktop it recognises, but under a bare window manager it
// runs the associated program itself and waits for it, which would freeze the window.
//
// What the launcher starts inherits its standard streams and may write to them for hours,
// after the launcher and after the game have ended. Its standard error is /dev/null from
// the start, as its bytes are discarded anyway. Its standard output is a pipe, because the
// launcher's own bytes make the answer's line; once the launcher has ended, a pipe that
// still has writers goes to a detached drain (detached_drain.h) that reads it to its end.
// That costs one sleeping process while the opened program keeps the pipe, and no memory
// or disk however much it writes, where a file or memory file read back later would grow
// with every byte for as long as the program runs.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "detached_drain.h"
#include "host.h"
#include "system_error.h"

extern char** environ;

namespace tovrik {
namespace {

// The launchers in the order they are tried, each found on PATH by its name.
struct Launcher {
  const char* file;
  const char* verb;  // nullptr: the target comes first
};
constexpr Launcher kLaunchers[] = {{"gio", "open"}, {"xdg-open", nullptr}};

std::unexpected<std::string> failure(int code) {
  return std::unexpected("Command failed with error: " + system_error_text(code));
}

// Closes whatever it holds when the command returns, on every path.
struct Fd {
  int fd = -1;
  Fd() = default;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

struct Pipe {
  Fd read, write;
};

int open_pipe(Pipe& p) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  p.read.fd = fds[0];
  p.write.fd = fds[1];
  return 0;
}

// Reads what is there now from a non-blocking pipe; closes it at its end.
int read_available(Fd& fd, std::string& keep) {
  char buffer[4096];
  while (fd.fd >= 0) {
    const ssize_t n = ::read(fd.fd, buffer, sizeof buffer);
    if (n > 0) {
      keep.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      fd.reset();
    } else if (errno == EAGAIN) {
      return 0;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

// Whether the launcher has ended (it is not reaped here).
std::expected<bool, int> has_ended(pid_t pid) {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    if (errno == EINTR) return false;
    return std::unexpected(errno);
  }
  return info.si_pid == pid;
}

// Collects the launcher's output until the launcher itself has ended. Whatever it
// started may inherit the pipe and keep it open for as long as it runs, so its end is
// never waited for: once the launcher is gone, only what is already in it is read. The
// pipe is read as data comes, so a launcher that fills it cannot stall.
int collect_until_exit(pid_t pid, Fd& out, std::string& out_bytes) {
  Fd ended;
  ended.fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));  // a kernel without it is polled
  for (;;) {
    pollfd fds[2] = {{out.fd, POLLIN, 0}, {ended.fd, POLLIN, 0}};
    if (::poll(fds, 2, ended.fd >= 0 ? -1 : 10) < 0 && errno != EINTR) return errno;
    if (const int code = read_available(out, out_bytes); code != 0) return code;
    const auto gone = has_ended(pid);
    if (!gone) return gone.error();
    if (*gone) break;
  }
  // What the launcher wrote just before it ended.
  return read_available(out, out_bytes);
}

// Whether anything the launcher started still holds the pipe's write end.
bool has_writers(const Fd& fd) {
  if (fd.fd < 0) return false;
  pollfd probe = {fd.fd, POLLIN, 0};
  while (::poll(&probe, 1, 0) < 0) {
    if (errno != EINTR) return true;  // not known: the drain costs little
  }
  return (probe.revents & POLLHUP) == 0;
}

int make_nonblocking(const Fd& fd) {
  const int flags = ::fcntl(fd.fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd.fd, F_SETFL, flags | O_NONBLOCK) != 0) return errno;
  return 0;
}

// The launcher gets an empty input, the pipe as its output, /dev/null as its error, and
// no other descriptor of the host's.
int set_up_streams(posix_spawn_file_actions_t& actions, const Pipe& out) {
  if (const int code = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0)) return code;
  if (const int code = posix_spawn_file_actions_adddup2(&actions, out.write.fd, STDOUT_FILENO)) return code;
  if (const int code = posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0)) return code;
  return posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
}

// A session of its own, so a hang-up of the game's terminal or a signal to the game's
// process group does not reach what the launcher opens.
int set_up_session(posix_spawnattr_t& attributes) {
  return posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
}

// A launcher reads a leading "-" as an option; "./" in front names the same file.
std::string as_operand(std::string_view target) {
  std::string operand;
  if (target.starts_with('-')) operand = "./";
  operand += target;
  return operand;
}

// Starts the first launcher there is. One that is not on PATH, or not runnable, gives way
// to the next; any other failure is the command's. The last failure is the answer when
// none starts.
int spawn_launcher(const posix_spawn_file_actions_t& actions, const posix_spawnattr_t& attributes,
                   std::string& operand, pid_t& pid) {
  int code = ENOENT;
  for (const Launcher& launcher : kLaunchers) {
    char* argv[4] = {};
    std::size_t n = 0;
    argv[n++] = const_cast<char*>(launcher.file);
    if (launcher.verb != nullptr) argv[n++] = const_cast<char*>(launcher.verb);
    argv[n] = operand.data();
    code = posix_spawnp(&pid, launcher.file, &actions, &attributes, argv, environ);
    if (code != ENOENT && code != EACCES) return code;
  }
  return code;
}

std::string byte_list(std::string_view bytes) {
  std::string text = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) text += ", ";
    text += std::to_string(static_cast<unsigned char>(bytes[i]));
  }
  text += ']';
  return text;
}

void write_answer_line(std::string_view launcher_stdout) {
  const std::string line = "Command executed with stdout: " + byte_list(launcher_stdout) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

std::expected<void, std::string> exec_start(std::string_view target) {
  // An argument ends at its first NUL, so the opener would get a shorter target than the
  // one asked for: another file, perhaps. Nothing starts then.
  if (target.find('\0') != std::string_view::npos) {
    return std::unexpected(std::string("Command failed with error: the target holds a NUL character"));
  }
  // An empty target names nothing, so it answers as a path that does not exist does: success,
  // with nothing opened. gio would take the empty argument for its working folder and
  // open that, a target the page never named; so no launcher starts and none writes.
  if (target.empty()) {
    write_answer_line({});
    return {};
  }
  Pipe out;
  if (const int code = open_pipe(out); code != 0) return failure(code);
  if (const int code = make_nonblocking(out.read); code != 0) return failure(code);

  posix_spawn_file_actions_t actions;
  if (const int code = posix_spawn_file_actions_init(&actions); code != 0) return failure(code);
  posix_spawnattr_t attributes;
  if (const int code = posix_spawnattr_init(&attributes); code != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return failure(code);
  }
  int spawned = set_up_streams(actions, out);
  if (spawned == 0) spawned = set_up_session(attributes);

  std::string operand = as_operand(target);
  pid_t pid = 0;
  if (spawned == 0) spawned = spawn_launcher(actions, attributes, operand, pid);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return failure(spawned);

  // The host's copy of the write end goes, so the pipe ends when its last writer does.
  out.write.reset();
  std::string stdout_bytes;
  const int read_error = collect_until_exit(pid, out.read, stdout_bytes);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return failure(errno);
  }
  if (read_error != 0) return failure(read_error);
  // The target has been handed over: a drain that cannot start is no failure of the
  // command, only the opened program's output then breaks as it would without one.
  if (has_writers(out.read)) drain_detached(out.read.fd);

  write_answer_line(stdout_bytes);
  return {};
}

}  // namespace tovrik
