#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host.h"

namespace tovrik {
namespace {

// A stand-in for a launcher placed first on PATH, or alone on it: it records its
// arguments (NUL separated) and writes a fixed text to its standard output and a line to
// its error. Alone, it runs nothing but what the shell has built in.
class FakeOpener {
 public:
  enum class Path { kFirst, kAlone };
  // `more` is further shell text run after the fixed part.
  explicit FakeOpener(const std::string& stdout_text, const std::string& more = "", const std::string& name = "gio",
                      Path path = Path::kFirst) {
    char pattern[] = "/tmp/tovrik-opener-XXXXXX";
    dir_ = mkdtemp(pattern);
    record_ = dir_ / "argv";
    const auto script = dir_ / name;
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << record_.string() << "'\nprintf '"
                          << stdout_text << "'\necho ignored >&2\n" << more;
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const char* old = std::getenv("PATH");
    old_path_ = old == nullptr ? "" : old;
    setenv("PATH", path == Path::kAlone ? dir_.c_str() : (dir_.string() + ":" + old_path_).c_str(), 1);
  }
  ~FakeOpener() {
    setenv("PATH", old_path_.c_str(), 1);
    std::filesystem::remove_all(dir_);
  }

  std::vector<std::string> recorded_argv() const {
    std::ifstream in(record_, std::ios::binary);
    std::vector<std::string> args;
    std::string arg;
    while (std::getline(in, arg, '\0')) args.push_back(arg);
    return args;
  }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_, record_;
  std::string old_path_;
};

// What the default launcher gets for one target.
std::vector<std::string> gio_open(const std::string& operand) { return {"open", operand}; }

TEST(ExecStart, HandsTheTargetOverAsOneUnparsedArgument) {
  FakeOpener opener("");
  const std::string canary = (opener.dir() / "canary").string();
  const std::vector<std::string> targets = {
      "/tmp/a folder/with blanks.txt",
      "https://example.com/?a=1&b=2",
      "x & touch " + canary,
      "x | touch " + canary,
      "x ; touch " + canary + " # $(touch " + canary + ") `touch " + canary + "`",
      "<in >out ^caret %PATH% \"quoted\" 'single'",
      "/no/such/file/at/all",
  };
  for (const std::string& target : targets) {
    testing::internal::CaptureStdout();
    const auto result = exec_start(target);
    const std::string line = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(result.has_value()) << target << ": " << result.error();
    EXPECT_EQ(opener.recorded_argv(), gio_open(target)) << target;
    EXPECT_EQ(line, "Command executed with stdout: []\n") << target;
    EXPECT_FALSE(std::filesystem::exists(canary)) << "a further command ran for " << target;
  }
}

TEST(ExecStart, WritesTheOpenersStdoutAsAByteList) {
  FakeOpener opener("A\\n\\377");  // "A", a line feed and the byte 255
  testing::internal::CaptureStdout();
  ASSERT_TRUE(exec_start("file.txt").has_value());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Command executed with stdout: [65, 10, 255]\n");
}

// Bounded waits for a busy machine: a probe that fails is "not yet".
bool wait_until(const std::function<bool()>& probe, std::chrono::seconds bound = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (probe()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    ::usleep(10'000);
  }
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The children of this process, zombies included.
std::vector<pid_t> children() {
  std::vector<pid_t> pids;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream in(task.path() / "children");
    for (pid_t pid; in >> pid;) pids.push_back(pid);
  }
  return pids;
}

// What follows ")" in /proc/PID/stat: state, parent, process group, session, ...
std::vector<std::string> stat_fields(const std::string& stat) {
  std::istringstream in(stat.substr(stat.rfind(')') + 1));
  return {std::istream_iterator<std::string>(in), {}};
}

// Whatever the launcher leaves behind is adopted by the test, so that the test can watch
// it, reap it and end it. On its way out it ends every process still there.
class AdoptedProcesses {
 public:
  AdoptedProcesses() { EXPECT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0) << std::strerror(errno); }
  AdoptedProcesses(const AdoptedProcesses&) = delete;
  AdoptedProcesses& operator=(const AdoptedProcesses&) = delete;
  ~AdoptedProcesses() {
    // What an ended process started is adopted in its turn.
    for (int round = 0; round < 100; ++round) {
      const std::vector<pid_t> left = children();
      if (left.empty()) break;
      for (const pid_t pid : left) ::kill(pid, SIGKILL);
      for (const pid_t pid : left) ::waitpid(pid, nullptr, 0);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  }

  // Reaps whatever ends; the processes still there after the bound.
  std::vector<pid_t> reap_all(std::chrono::seconds bound = std::chrono::seconds(60)) {
    wait_until([] {
      while (::waitpid(-1, nullptr, WNOHANG) > 0) {
      }
      return children().empty();
    }, bound);
    return children();
  }
};

// The opened program runs on after the launcher: what it inherited must not tie the
// command to it.
TEST(ExecStart, AnswersWhenTheLauncherEndsThoughItsChildHoldsTheOutput) {
  AdoptedProcesses adopted;
  FakeOpener opener("early", "sleep 15 &\necho $! > \"$(dirname \"$0\")/holder\"\n");
  testing::internal::CaptureStdout();
  const auto start = std::chrono::steady_clock::now();
  const auto result = exec_start("file.txt");
  const auto took = std::chrono::steady_clock::now() - start;
  const std::string line = testing::internal::GetCapturedStdout();
  pid_t holder = 0;
  std::ifstream(opener.dir() / "holder") >> holder;
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_LT(took, std::chrono::seconds(10)) << "the command waited for the opened program";
  EXPECT_EQ(line, "Command executed with stdout: [101, 97, 114, 108, 121]\n");

  // The holder still runs, as the opened program would; once it is ended, nothing the
  // command started may stay behind it.
  ASSERT_GT(holder, 0) << "the fake opener did not say which process holds its output";
  ASSERT_EQ(::kill(holder, SIGKILL), 0) << "the holder " << holder << " was not running";
  ASSERT_EQ(::waitpid(holder, nullptr, 0), holder) << "the holder was not adopted by the test";
  EXPECT_EQ(adopted.reap_all(), std::vector<pid_t>{}) << "processes the test started are still there";
}

// The children of the launcher meet broken pipes as a program started from a desktop
// would: by being killed.
class DefaultSigpipe {
 public:
  DefaultSigpipe() {
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &plain, &saved_);
  }
  ~DefaultSigpipe() { ::sigaction(SIGPIPE, &saved_, nullptr); }

 private:
  struct sigaction saved_ {};
};

// Who calls exec_start: the test itself, or a process of its own that ends after the
// call, by itself or by a hang-up sent to its whole process group.
enum class Caller { kThisProcess, kProcessThatExits, kProcessGroupHungUp };

struct OpenedProgramCase {
  std::string name;
  std::string launcher_prints;  // printf text the launcher writes itself
  std::string writes;           // shell text the opened program runs once the launcher has ended
  Caller caller;
  std::string line;
};

// The opened program, started in the background by the fake launcher: it notes its
// process group and session, waits until the test says the launcher has ended, writes,
// and last leaves a mark that it is still alive.
std::string opened_program(const std::string& writes) {
  return "dir=$(dirname \"$0\")\n"
         "(\n"
         "  cat /proc/self/stat > \"$dir/ids\"\n"
         "  i=0\n"
         "  while [ ! -e \"$dir/go\" ]; do\n"
         "    i=$((i + 1)); if [ $i -gt 2400 ]; then exit 3; fi\n"
         "    sleep 0.05\n"
         "  done\n" +
         writes +
         "\n  echo alive > \"$dir/alive\"\n"
         ") &\n"
         "echo $! > \"$dir/opened\"\n";
}

std::string how_it_ended(int status) {
  if (WIFSIGNALED(status)) {
    return "was killed by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  }
  return "ended with status " + std::to_string(WEXITSTATUS(status));
}

// Runs exec_start in a process of its own whose standard output goes to `line_file`.
pid_t start_caller(Caller caller, const std::filesystem::path& line_file) {
  const pid_t pid = ::fork();
  if (pid != 0) {
    if (pid > 0 && caller == Caller::kProcessGroupHungUp) ::setpgid(pid, pid);
    return pid;
  }
  if (caller == Caller::kProcessGroupHungUp) ::setpgid(0, 0);
  const int fd = ::open(line_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) ::_exit(2);
  const bool ok = exec_start("file.txt").has_value();
  if (caller == Caller::kProcessGroupHungUp) {
    ::alarm(300);  // the test hangs the group up long before
    for (;;) ::pause();
  }
  ::_exit(ok ? 0 : 1);
}

void open_and_outlive(const OpenedProgramCase& c) {
  SCOPED_TRACE(c.name);
  DefaultSigpipe sigpipe;
  AdoptedProcesses adopted;
  FakeOpener opener(c.launcher_prints, opened_program(c.writes));
  const auto& dir = opener.dir();
  std::string line;
  pid_t caller_group = ::getpgrp();
  if (c.caller == Caller::kThisProcess) {
    testing::internal::CaptureStdout();
    const auto result = exec_start("file.txt");
    line = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(result.has_value()) << result.error();
    for (const pid_t pid : children()) {
      const auto fields = stat_fields(file_text("/proc/" + std::to_string(pid) + "/stat"));
      EXPECT_FALSE(!fields.empty() && fields[0] == "Z") << "the command left the zombie " << pid;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}), 1)
        << "the command left a thread behind";
  } else {
    const pid_t caller = start_caller(c.caller, dir / "line");
    ASSERT_GT(caller, 0) << std::strerror(errno);
    int status = 0;
    const auto ended = [&] { return ::waitpid(caller, &status, WNOHANG) == caller; };
    if (c.caller == Caller::kProcessGroupHungUp) {
      caller_group = caller;
      const bool answered = wait_until([&] { return !file_text(dir / "line").empty(); });
      ::kill(-caller, SIGHUP);
      ASSERT_TRUE(wait_until(ended)) << "the caller outlived its hang-up";
      ASSERT_TRUE(answered) << "the caller never got an answer";
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << "the caller " << how_it_ended(status);
    } else {
      ASSERT_TRUE(wait_until(ended)) << "the caller never ended";
      EXPECT_EQ(status, 0) << "the caller " << how_it_ended(status);
    }
    line = file_text(dir / "line");
  }
  EXPECT_EQ(line, c.line);

  // The launcher has ended, and in the cases of a caller of its own, so has the caller.
  pid_t opened = 0;
  std::ifstream(dir / "opened") >> opened;
  ASSERT_GT(opened, 0) << "the fake opener did not say which program it started";
  std::ofstream(dir / "go") << "go";
  int status = 0;
  bool gone = false;
  ASSERT_TRUE(wait_until([&] {
    if (std::filesystem::exists(dir / "alive")) return true;
    const pid_t reaped = ::waitpid(opened, &status, WNOHANG);
    gone = reaped == opened || (reaped < 0 && errno == ECHILD);
    return gone;
  })) << "the opened program neither finished its writes nor ended";
  if (gone && !std::filesystem::exists(dir / "alive")) {
    ADD_FAILURE() << "the opened program " << how_it_ended(status) << " before it finished its writes";
  }

  const auto ids = stat_fields(file_text(dir / "ids"));
  ASSERT_GE(ids.size(), 4u) << "the opened program noted no process group and session";
  EXPECT_NE(ids[2], std::to_string(caller_group)) << "the opened program is in the caller's process group";
  EXPECT_NE(ids[3], std::to_string(::getsid(0))) << "the opened program is in the caller's session";

  EXPECT_TRUE(gone || wait_until([&] { return ::waitpid(opened, nullptr, WNOHANG) != 0; }))
      << "the opened program did not end after its mark";
  EXPECT_EQ(adopted.reap_all(), std::vector<pid_t>{})
      << "processes are still there after the opened program has ended";
}

TEST(ExecStart, WhatTheLauncherOpensKeepsItsOutputAndRunsOnItsOwn) {
  const std::string both = "echo still writing\necho still writing >&2";
  const std::string mebibyte =
      "l=$(printf '%01023d' 0)\n"
      "i=0\n"
      "while [ $i -lt 1100 ]; do printf '%s\\n' \"$l\"; printf '%s\\n' \"$l\" >&2; i=$((i + 1)); done";
  const std::string empty = "Command executed with stdout: []\n";
  const std::vector<OpenedProgramCase> cases = {
      {"a line to standard error after the launcher has ended", "", "echo still writing >&2", Caller::kThisProcess,
       empty},
      {"a line to standard output after the launcher has ended", "", "echo still writing", Caller::kThisProcess,
       empty},
      {"1.1 MiB to each stream after the launcher has ended", "", mebibyte, Caller::kThisProcess, empty},
      {"writes after the calling process has ended", "", both, Caller::kProcessThatExits, empty},
      {"the launcher's own output besides", "opened\\n", both, Caller::kThisProcess,
       "Command executed with stdout: [111, 112, 101, 110, 101, 100, 10]\n"},
      {"writes after a hang-up of the caller's process group", "", both, Caller::kProcessGroupHungUp, empty},
  };
  for (const OpenedProgramCase& c : cases) open_and_outlive(c);
}

TEST(ExecStart, TheLauncherInheritsOnlyItsThreeStandardStreams) {
  // A descriptor of the host's own that is not marked close-on-exec.
  const int kept = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(kept, 0);
  FakeOpener opener("", "ls /proc/$$/fd > \"$(dirname \"$0\")/fds\"\n");
  testing::internal::CaptureStdout();
  const auto result = exec_start("file.txt");
  testing::internal::GetCapturedStdout();
  ::close(kept);
  ASSERT_TRUE(result.has_value()) << result.error();
  std::ifstream in(opener.dir() / "fds");
  std::vector<std::string> fds;
  for (std::string fd; in >> fd;) fds.push_back(fd);
  // dash, running the fake, keeps its script open at 10 and up.
  std::erase_if(fds, [](const std::string& fd) { return fd == "10" || fd == "11"; });
  EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2"}));
}

TEST(ExecStart, ATargetThatLooksLikeAnOptionStillNamesTheSameFile) {
  FakeOpener opener("");
  for (const auto& [target, passed] : std::vector<std::pair<std::string, std::string>>{
           {"-h", "./-h"}, {"--version", "./--version"}, {"-", "./-"}, {"a-b", "a-b"}, {"/tmp/-x", "/tmp/-x"}}) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(exec_start(target).has_value()) << target;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(opener.recorded_argv(), gio_open(passed)) << target;
  }
}

// An argument cannot carry a NUL: the opener would get the text before it, another
// target than the one asked for.
TEST(ExecStart, ATargetWithANulIsRefusedAndNothingStarts) {
  FakeOpener opener("");
  for (const std::string target : {std::string("safe.txt\0; evil", 15), std::string("-\0x", 3),
                                   std::string("\0", 1), std::string("end\0", 4)}) {
    const std::string shown = testing::PrintToString(target);
    testing::internal::CaptureStdout();
    const auto result = exec_start(target);
    const std::string line = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(result.has_value()) << shown << " was handed over as " << testing::PrintToString(opener.recorded_argv());
    EXPECT_EQ(result.error(), "Command failed with error: the target holds a NUL character") << shown;
    EXPECT_EQ(line, "") << shown;
    EXPECT_FALSE(std::filesystem::exists(opener.dir() / "argv")) << "the opener ran for " << shown;
  }
}

// Where gio is not there to be run, xdg-open is the launcher, the target its one argument.
TEST(ExecStart, WithoutARunnableGioXdgOpenIsTheLauncher) {
  for (const bool gio_not_runnable : {false, true}) {
    SCOPED_TRACE(gio_not_runnable ? "a gio that cannot be run" : "no gio on PATH");
    FakeOpener opener("via xdg-open", "", "xdg-open", FakeOpener::Path::kAlone);
    if (gio_not_runnable) {
      std::ofstream(opener.dir() / "gio") << "#!/bin/sh\nprintf ran > '" << (opener.dir() / "gio-ran").string() << "'\n";
      std::filesystem::permissions(opener.dir() / "gio", std::filesystem::perms::owner_read);
    }
    testing::internal::CaptureStdout();
    const auto result = exec_start("-a b&c.txt");
    const std::string line = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(opener.recorded_argv(), std::vector<std::string>{"./-a b&c.txt"});
    EXPECT_EQ(line, "Command executed with stdout: [118, 105, 97, 32, 120, 100, 103, 45, 111, 112, 101, 110]\n");
    EXPECT_FALSE(std::filesystem::exists(opener.dir() / "gio-ran"));
  }
}

TEST(ExecStart, AnOpenerThatCannotStartIsTheOneFailure) {
  const char* old = std::getenv("PATH");
  const std::string saved = old == nullptr ? "" : old;
  setenv("PATH", "/nonexistent-tovrik-path", 1);
  testing::internal::CaptureStdout();
  const auto result = exec_start("file.txt");
  const std::string line = testing::internal::GetCapturedStdout();
  setenv("PATH", saved.c_str(), 1);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "Command failed with error: " + std::string(std::strerror(ENOENT)) + " (os error 2)");
  EXPECT_EQ(line, "");
}

// Sets environment variables for one scope and gives each its old value back after.
class EnvironmentChange {
 public:
  EnvironmentChange() = default;
  EnvironmentChange(const EnvironmentChange&) = delete;
  EnvironmentChange& operator=(const EnvironmentChange&) = delete;
  ~EnvironmentChange() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }
  void set(const std::string& name, const std::string& value) {
    save(name);
    setenv(name.c_str(), value.c_str(), 1);
  }
  void unset(const std::string& name) {
    save(name);
    unsetenv(name.c_str());
  }

 private:
  void save(const std::string& name) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old == nullptr ? std::nullopt : std::optional<std::string>(old));
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The session of a bare window manager: a display, but no desktop environment named by
// any variable and no session bus. A home of the test's own holds a program associated
// with plain text, folders and https addresses; the machine's real openers read it. The
// program records its arguments and its process id, then stays alive far longer than any
// test waits, until the test ends it.
class BareDesktop {
 public:
  BareDesktop() {
    char pattern[] = "/tmp/tovrik-desktop-XXXXXX";
    dir_ = mkdtemp(pattern);
    const auto program = dir_ / "viewer";
    std::ofstream(program) << "#!/bin/sh\n"
                           << "printf '%s\\0' \"$@\" > '" << (dir_ / "argv.part").string() << "'\n"
                           << "mv '" << (dir_ / "argv.part").string() << "' '" << (dir_ / "argv").string() << "'\n"
                           << "echo $$ > '" << (dir_ / "pid.part").string() << "'\n"
                           << "mv '" << (dir_ / "pid.part").string() << "' '" << (dir_ / "pid").string() << "'\n"
                           << "exec sleep 300\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const auto applications = dir_ / "data" / "applications";
    std::filesystem::create_directories(applications);
    std::filesystem::create_directories(dir_ / "config");
    // A viewer takes a path, a browser an address: the field codes such programs use.
    std::ofstream(applications / "tovrik-test-viewer.desktop")
        << "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" << program.string()
        << " %f\nMimeType=text/plain;inode/directory;\n";
    std::ofstream(applications / "tovrik-test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Browser\nExec=" << program.string()
        << " %u\nMimeType=x-scheme-handler/https;\n";
    std::ofstream(dir_ / "config" / "mimeapps.list") << "[Default Applications]\n"
                                                        "text/plain=tovrik-test-viewer.desktop\n"
                                                        "inode/directory=tovrik-test-viewer.desktop\n"
                                                        "x-scheme-handler/https=tovrik-test-browser.desktop\n";
    environment_.set("HOME", dir_.string());
    environment_.set("XDG_DATA_HOME", (dir_ / "data").string());
    environment_.set("XDG_CONFIG_HOME", (dir_ / "config").string());
    environment_.set("XDG_CACHE_HOME", (dir_ / "cache").string());
    // An X display by name only: nothing here draws, and no desktop is found on it.
    environment_.set("DISPLAY", ":tovrik-none");
    environment_.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir_ / "no-bus").string());
    for (const char* name : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID",
                             "KDE_FULL_SESSION", "KDE_SESSION_VERSION", "MATE_DESKTOP_SESSION_ID",
                             "LXQT_SESSION_CONFIG", "DESKTOP", "WAYLAND_DISPLAY", "BROWSER"}) {
      environment_.unset(name);
    }
  }
  ~BareDesktop() { std::filesystem::remove_all(dir_); }

  const std::filesystem::path& dir() const { return dir_; }
  // The opened program's process id, 0 while it has not said it.
  pid_t program() const {
    pid_t pid = 0;
    std::ifstream(dir_ / "pid") >> pid;
    return pid;
  }
  std::vector<std::string> program_argv() const {
    std::ifstream in(dir_ / "argv", std::ios::binary);
    std::vector<std::string> args;
    for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
    return args;
  }

 private:
  std::filesystem::path dir_;
  EnvironmentChange environment_;
};

// Ends the opened program if the command has not answered by the bound, so that a
// command that waits for the program fails the test instead of holding it for the
// program's whole life.
class Watchdog {
 public:
  Watchdog(const BareDesktop& desktop, std::chrono::seconds bound)
      : thread_([this, &desktop, bound] {
          std::unique_lock lock(mutex_);
          if (answered_changed_.wait_for(lock, bound, [this] { return answered_; })) return;
          fired_ = true;
          if (const pid_t pid = desktop.program(); pid > 0) ::kill(pid, SIGKILL);
        }) {}
  ~Watchdog() { answered(); }

  // Whether the watchdog had to end the program.
  bool answered() {
    {
      std::lock_guard lock(mutex_);
      answered_ = true;
    }
    answered_changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    return fired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable answered_changed_;
  bool answered_ = false;
  bool fired_ = false;
  std::thread thread_;
};

TEST(ExecStart, UnderABareWindowManagerTheRealOpenerHandsOverAndTheProgramRunsOnItsOwn) {
  constexpr auto kBound = std::chrono::seconds(30);  // the program lives for 300 s
  for (const bool is_file : {true, false}) {
    AdoptedProcesses adopted;
    BareDesktop desktop;
    const std::string target = is_file ? (desktop.dir() / "my notes & lists.txt").string()
                                       : "https://example.com/search?q=a b&lang=ja&n=%41";
    SCOPED_TRACE(target);
    if (is_file) std::ofstream(target) << "plain text\n";

    testing::internal::CaptureStdout();
    const auto start = std::chrono::steady_clock::now();
    Watchdog watchdog(desktop, kBound);
    const auto result = exec_start(target);
    const bool waited_out = watchdog.answered();
    const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string line = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_FALSE(waited_out) << "the command waited for the opened program: it answered after " << took
                             << " s, once the program had been ended";
    EXPECT_EQ(line, "Command executed with stdout: []\n");

    ASSERT_TRUE(wait_until([&] { return desktop.program() > 0; })) << "the associated program never started";
    const pid_t program = desktop.program();
    EXPECT_EQ(desktop.program_argv(), std::vector<std::string>{target}) << "the program got another target";
    const auto fields = stat_fields(file_text("/proc/" + std::to_string(program) + "/stat"));
    if (!waited_out) {
      ASSERT_GE(fields.size(), 4u) << "the opened program " << program << " is gone";
      EXPECT_NE(fields[0], "Z") << "the opened program did not run on after the command";
      EXPECT_NE(fields[3], std::to_string(::getsid(0))) << "the opened program is in the caller's session";
    }
    if (!waited_out) ::kill(program, SIGKILL);
    EXPECT_EQ(adopted.reap_all(), std::vector<pid_t>{}) << "processes are still there after the program has ended";
  }
}

// An empty argument names no target: success, as for a path that does not exist, and
// nothing opens. gio would take it for the working folder and open that.
TEST(ExecStart, AnEmptyTargetAnswersSuccessAndNothingOpens) {
  AdoptedProcesses adopted;
  BareDesktop desktop;
  testing::internal::CaptureStdout();
  const auto result = exec_start("");
  const std::string line = testing::internal::GetCapturedStdout();
  EXPECT_EQ(adopted.reap_all(), std::vector<pid_t>{}) << "something started for the empty target";
  EXPECT_EQ(desktop.program_argv(), std::vector<std::string>{}) << "a program opened the empty target";
  EXPECT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(line, "Command executed with stdout: []\n");
}

// The opener ends with its error, which is not the command's: the command answers success.
TEST(ExecStart, UnderABareWindowManagerATargetNothingIsAssociatedWithStillAnswersSuccess) {
  AdoptedProcesses adopted;
  BareDesktop desktop;
  const std::string unknown = (desktop.dir() / "data.tovrik-unknown").string();
  std::ofstream(unknown, std::ios::binary) << std::string("\0\1\2\3\xff\xfe", 6);
  for (const std::string& target : {std::string("tovrik-unassociated:a?b=c"), unknown}) {
    testing::internal::CaptureStdout();
    const auto result = exec_start(target);
    const std::string line = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(result.has_value()) << target << ": " << result.error();
    EXPECT_EQ(line, "Command executed with stdout: []\n") << target;
    EXPECT_EQ(adopted.reap_all(), std::vector<pid_t>{}) << "something started for " << target;
    EXPECT_EQ(desktop.program(), 0) << "the associated program of another type opened " << target;
  }
}

}  // namespace
}  // namespace tovrik

namespace tovrik {
namespace {

struct Recorded : shell::Responder {
  std::string resolved, rejected;
  int answers = 0;
  void resolve(std::string json) override { resolved = std::move(json), ++answers; }
  void reject(std::string message) override { rejected = std::move(message), ++answers; }
};

TEST(ExecStart, ThroughTheDispatcherFurtherKeysAreIgnored) {
  FakeOpener opener("");
  const shell::Payload payload = shell::JsonPayload{R"({"other":1,"filePath":"C:\\My Files\\a&b.txt"})"};
  Recorded answer;
  shell::CommandMessage message{"exec_start", payload, answer};
  testing::internal::CaptureStdout();
  ASSERT_TRUE(command_dispatcher(message));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(answer.answers, 1);
  EXPECT_EQ(answer.resolved, "null");
  EXPECT_EQ(opener.recorded_argv(), gio_open("C:\\My Files\\a&b.txt"));
}

TEST(ExecStart, ThroughTheDispatcherATargetWithANulIsRefused) {
  FakeOpener opener("");
  const shell::Payload payload = shell::JsonPayload{R"({"filePath":"safe.txt\u0000; evil"})"};
  Recorded answer;
  shell::CommandMessage message{"exec_start", payload, answer};
  testing::internal::CaptureStdout();
  ASSERT_TRUE(command_dispatcher(message));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(answer.answers, 1);
  EXPECT_EQ(answer.rejected, "Command failed with error: the target holds a NUL character");
  EXPECT_FALSE(std::filesystem::exists(opener.dir() / "argv")) << "the opener ran";
}

TEST(ExecStart, ThroughTheDispatcherAFailureIsTheRejection) {
  const std::string saved = std::getenv("PATH") == nullptr ? "" : std::getenv("PATH");
  setenv("PATH", "/nonexistent-tovrik-path", 1);
  const shell::Payload payload = shell::JsonPayload{R"({"filePath":"x"})"};
  Recorded answer;
  shell::CommandMessage message{"exec_start", payload, answer};
  const bool handled = command_dispatcher(message);
  setenv("PATH", saved.c_str(), 1);
  EXPECT_TRUE(handled);
  EXPECT_TRUE(answer.rejected.starts_with("Command failed with error: ")) << answer.rejected;
  EXPECT_EQ(answer.resolved, "");
}

}  // namespace
}  // namespace tovrik
