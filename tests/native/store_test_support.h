// Temporary folders, whole-file helpers and isolated child processes for the store tests.
#pragma once

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace store_test {

namespace fs = std::filesystem;

// A fresh folder under /tmp, removed with everything in it at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "tovrik-store-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    // Readable by everyone, so that tests that drop their rights can still reach it.
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  }
  ~TempFolder() {
    std::error_code ec;
    restore_rights(path_);
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  static void restore_rights(const fs::path& p) {
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(p, ec))) {
      fs::permissions(p, fs::perms::owner_all, fs::perm_options::add, ec);
      for (const auto& entry : fs::directory_iterator(p, ec)) restore_rights(entry.path());
    }
  }
  std::string path_;
};

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The names in a folder, sorted.
inline std::vector<std::string> list_folder(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs `body` in a forked child and answers the text it returned. `setup` runs in the
// child first (to drop rights or set limits).
inline std::string in_child(const std::function<void()>& setup,
                            const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "<pipe failed>";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    setup();
    std::string answer = body();
    const char* p = answer.data();
    std::size_t left = answer.size();
    while (left > 0) {
      ssize_t n = ::write(pipe_fds[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string answer;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) answer.append(buffer, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) answer += "<child ended by signal " + std::to_string(WTERMSIG(status)) + ">";
  return answer;
}

// A `setup` for in_child that ends a child still running after `seconds`, so that a body
// that would block for ever fails its test instead of hanging the suite.
inline std::function<void()> watchdog(unsigned seconds) {
  return [seconds] { ::alarm(seconds); };
}

// Takes away the right to write where the owner of a folder has not granted it: as root
// (who may write anywhere) by becoming the user nobody.
inline void drop_rights() {
  if (::geteuid() == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    uid_t uid = nobody ? nobody->pw_uid : 65534;
    gid_t gid = nobody ? nobody->pw_gid : 65534;
    if (::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(3);
  }
}

// A folder nobody but root may write to; tests that need it refused also call
// drop_rights in a child.
inline void make_read_only(const std::string& dir) {
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
}

// Makes writes beyond `bytes` in any one file fail with EFBIG, as on a full disk; or, with
// `killed`, ends the process with SIGXFSZ at the first such write, in the midst of it.
inline void limit_file_size(rlim_t bytes, bool killed = false) {
  std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
  rlimit limit{bytes, bytes};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

struct RefusedCall {
  long number;  // a system call number, __NR_…
  int error;    // the errno it answers
};

// Makes the given system calls fail at once in this process and its children, standing
// for a file system that does not offer them; answers false if the filter was refused.
// The test runs natively, so the call numbers are those of the running architecture.
inline bool refuse_system_calls(std::initializer_list<RefusedCall> calls) {
  std::vector<sock_filter> program{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
  for (const RefusedCall& call : calls) {
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call.number), 0, 1));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (call.error & SECCOMP_RET_DATA)));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// Copies the running test executable into `dir` and runs its copy in the child mode
// `mode` (see store_child_mode.cpp), answering what the child wrote to its result file.
inline std::string run_copy(const std::string& dir, const std::string& mode) {
  std::string exe = dir + "/tovrik_store_child";
  // A hard link is quicker than a copy and is what the system then names as the
  // executable; across file systems only a copy will do.
  std::error_code ec;
  fs::create_hard_link(fs::read_symlink("/proc/self/exe"), exe, ec);
  if (ec) fs::copy_file("/proc/self/exe", exe, fs::copy_options::overwrite_existing);
  std::string out = dir + "/child-result.txt";
  std::string command = "TOVRIK_STORE_CHILD=" + mode + " TOVRIK_STORE_CHILD_OUT='" + out + "' '" +
                        exe + "' >/dev/null 2>&1";
  int rc = std::system(command.c_str());
  std::string answer = read_file(out);
  fs::remove(out);
  fs::remove(exe);
  return rc == 0 ? answer : "<child failed: " + std::to_string(rc) + "> " + answer;
}

}  // namespace store_test
