// Standard error as a terminal receives it: control characters of the text written
// there, by the program or by a process it started, arrive in their visible form.
#include <gtest/gtest.h>

#include <spawn.h>

#include "error_relay.h"
#include "store_test_support.h"

extern char** environ;

namespace tovrik::shell {
namespace {

// The visible form of a stream written in the given pieces.
std::string visible(const std::vector<std::string>& pieces) {
  VisibleControls controls;
  std::string out;
  for (const std::string& piece : pieces) {
    std::string room(VisibleControls::kWidest * piece.size() + 1, '\0');
    room.resize(static_cast<std::size_t>(controls.write(piece.data(), piece.size(), room.data()) - room.data()));
    out += room;
  }
  std::string rest(VisibleControls::kWidest + 1, '\0');
  rest.resize(static_cast<std::size_t>(controls.finish(rest.data()) - rest.data()));
  return out + rest;
}

TEST(ShellErrorRelay, ControlCharactersBecomeVisible) {
  struct Row {
    std::vector<std::string> pieces;
    std::string shown;
  };
  for (const Row& row : {
           Row{{"plain text, \xE3\x81\x82 and \xC2\xA0\n"}, "plain text, \xE3\x81\x82 and \xC2\xA0\n"},
           Row{{"tab\tand line feed\n"}, "tab\tand line feed\n"},
           Row{{"\x1b]0;OWNED\x07\x1b[31mRED=1\n"}, "\\u001b]0;OWNED\\u0007\\u001b[31mRED=1\n"},
           Row{{std::string("\0\x01\x08\x0b\x0c\r\x1f\x7f", 8)}, "\\u0000\\u0001\\u0008\\u000b\\u000c\\u000d\\u001f\\u007f"},
           // C1 controls, U+0080 to U+009F; U+00A0 on is text.
           Row{{"\xC2\x80\xC2\x85\xC2\x9B" "2J\xC2\x9F\xC2\xA0"}, "\\u0080\\u0085\\u009b2J\\u009f\xC2\xA0"},
           // A C1 control split between two pieces of the stream.
           Row{{"a\xC2", "\x9B" "b"}, "a\\u009bb"},
           Row{{"a\xC2", "\xA9" "b"}, "a\xC2\xA9" "b"},
           Row{{"\xC2", "\xC2", "\x9B"}, "\xC2\\u009b"},
           Row{{"end\xC2"}, "end\xC2"},
       }) {
    std::string input;
    for (const std::string& piece : row.pieces) input += testing::PrintToString(piece) + " ";
    EXPECT_EQ(visible(row.pieces), row.shown) << "pieces: " << input;
  }
}

// The real standard error of a child process is a file; what the child writes there
// while the relay runs, and what a process it starts writes, arrive visibly; once the
// relay has stopped, standard error is the file itself again.
TEST(ShellErrorRelay, WhatTheProgramAndItsProcessesWriteArrivesVisibly) {
  store_test::TempFolder tmp;
  const std::string file = tmp / "stderr";
  const std::string outcome = store_test::in_child(store_test::watchdog(20), [&]() -> std::string {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) return "no file for standard error";
    ::close(fd);
    if (auto started = start_error_relay(); !started) return started.error();
    std::fputs("own \x1b[2J line\n", stderr);
    const char* argv[] = {"/bin/sh", "-c", "printf 'child \\033]0;T\\007 \\302\\233 line\\n' >&2", nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return "no child";
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::fputs("last \a line\n", stderr);
    stop_error_relay();
    std::fputs("after \x1b\n", stderr);
    return "ran";
  });
  ASSERT_EQ(outcome, "ran");
  EXPECT_EQ(store_test::read_file(file),
            "own \\u001b[2J line\n"
            "child \\u001b]0;T\\u0007 \\u009b line\n"
            "last \\u0007 line\n"
            "after \x1b\n");
}

}  // namespace
}  // namespace tovrik::shell
