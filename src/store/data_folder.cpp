// The data folder beside the executable and its default files.
#include <cerrno>
#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "store.h"
#include "system_error.h"
#include "new_file.h"

namespace tovrik {
namespace {

// mkdir with its parents; answers 0 or the errno of the step that failed.
int make_folders(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  int err = errno;
  if (err == ENOENT) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return err;
    std::string parent = path.substr(0, slash);
    if (int parent_err = make_folders(parent); parent_err != 0) return parent_err;
    if (::mkdir(path.c_str(), 0777) == 0) return 0;
    err = errno;
  }
  if (err == EEXIST) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  }
  return err;
}

}  // namespace

std::expected<std::string, std::string> data_dir() {
  std::string exe(PATH_MAX, '\0');
  ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
  if (n < 0) {
    return std::unexpected("exeの場所を確認できません: " + system_error_text(errno));
  }
  if (static_cast<std::size_t>(n) >= exe.size()) {
    return std::unexpected("exeの場所を確認できません: " + system_error_text(ENAMETOOLONG));
  }
  exe.resize(static_cast<std::size_t>(n));
  auto slash = exe.find_last_of('/');
  if (slash == std::string::npos) return std::unexpected(std::string("exeの親フォルダがありません"));
  std::string folder = slash == 0 ? std::string("/") : exe.substr(0, slash);
  if (folder.back() != '/') folder += '/';
  return folder + "data";
}

std::expected<void, std::string> ensure_default_files(const std::string& dir) {
  if (int err = make_folders(dir); err != 0) {
    return std::unexpected("dataフォルダを作成できません: " + system_error_text(err));
  }
  for (const DefaultFile& file : default_files) {
    const std::string path = dir + "/" + std::string(file.name);
    // Most commands find every file in place, and looking spares them writing one; the
    // look decides nothing, as the placing takes the name only while it is still free.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) continue;
    if (auto placed = place_new_file(path, file.content); !placed) {
      return std::unexpected(std::string(file.name) + "を配置できません: " + system_error_text(placed.error()));
    }
  }
  return {};
}

}  // namespace tovrik
