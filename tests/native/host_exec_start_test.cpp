#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host.h"

namespace tovrik {
namespace {

// A stand-in for xdg-open placed first on PATH: it records its arguments (NUL
// separated) and writes a fixed text to its standard output and a line to its error.
class FakeOpener {
 public:
  // `more` is further shell text run after the fixed part.
  explicit FakeOpener(const std::string& stdout_text, const std::string& more = "") {
    char pattern[] = "/tmp/tovrik-opener-XXXXXX";
    dir_ = mkdtemp(pattern);
    record_ = dir_ / "argv";
    const auto script = dir_ / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << record_.string() << "'\nprintf '"
                          << stdout_text << "'\necho ignored >&2\n" << more;
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const char* old = std::getenv("PATH");
    old_path_ = old == nullptr ? "" : old;
    setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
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
      "",
      "/no/such/file/at/all",
  };
  for (const std::string& target : targets) {
    testing::internal::CaptureStdout();
    const auto result = exec_start(target);
    const std::string line = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(result.has_value()) << target << ": " << result.error();
    EXPECT_EQ(opener.recorded_argv(), std::vector<std::string>{target}) << target;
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

// The opened program runs on after the launcher: what it inherited must not tie the
// command to it. The test adopts what the launcher leaves behind, so that it can end it
// and show that nothing it started outlives it.
TEST(ExecStart, AnswersWhenTheLauncherEndsThoughItsChildHoldsTheOutput) {
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0) << std::strerror(errno);
  FakeOpener opener("early", "sleep 15 &\necho $! > \"$(dirname \"$0\")/holder\"\n");
  struct Adopted {
    pid_t pid = 0;
    ~Adopted() {
      if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
      ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
  } holder;
  testing::internal::CaptureStdout();
  const auto start = std::chrono::steady_clock::now();
  const auto result = exec_start("file.txt");
  const auto took = std::chrono::steady_clock::now() - start;
  const std::string line = testing::internal::GetCapturedStdout();
  std::ifstream(opener.dir() / "holder") >> holder.pid;
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_LT(took, std::chrono::seconds(10)) << "the command waited for the opened program";
  EXPECT_EQ(line, "Command executed with stdout: [101, 97, 114, 108, 121]\n");

  // The holder still runs, as the opened program would; ended here, it is the last
  // process the test started.
  ASSERT_GT(holder.pid, 0) << "the fake opener did not say which process holds its output";
  ASSERT_EQ(::kill(holder.pid, SIGKILL), 0) << "the holder " << holder.pid << " was not running";
  ASSERT_EQ(::waitpid(holder.pid, nullptr, 0), holder.pid) << "the holder was not adopted by the test";
  holder.pid = 0;
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a process the test started is still there";
  EXPECT_EQ(errno, ECHILD);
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
    EXPECT_EQ(opener.recorded_argv(), std::vector<std::string>{passed}) << target;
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
  EXPECT_EQ(opener.recorded_argv(), std::vector<std::string>{"C:\\My Files\\a&b.txt"});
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
