// The command typing_save_settings.
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

#include "settings_check.h"
#include "store.h"
#include "system_error.h"
#include "write_all.h"

namespace tovrik {
namespace {

// Numbers the temporary files of this process; never reset.
std::atomic<std::uint64_t> temp_file_counter{0};

}  // namespace

std::expected<void, std::string> save_settings_to(const std::string& dir,
                                                  std::string_view settings_text) {
  if (auto fault = find_settings_fault(settings_text)) return std::unexpected(std::move(*fault));
  if (auto ensured = ensure_default_files(dir); !ensured) return std::unexpected(ensured.error());

  const std::uint64_t number = temp_file_counter.fetch_add(1);
  const std::string target = dir + "/" + std::string(settings_file_name);
  const std::string temp = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(number);
  auto give_up = [&](std::string message) {
    ::unlink(temp.c_str());  // whether or not it exists; the message is what counts
    return std::unexpected(std::move(message));
  };

  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return give_up("設定の一時ファイルを作成できません: " + system_error_text(errno));
  if (int err = write_flush_close(fd, settings_text); err != 0) {
    return give_up("設定を書き込めません: " + system_error_text(err));
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    return give_up("設定を保存できません: " + system_error_text(errno));
  }
  return {};
}

std::expected<void, std::string> typing_save_settings(std::string_view settings_text) {
  auto dir = data_dir();
  if (!dir) return std::unexpected(dir.error());
  return save_settings_to(*dir, settings_text);
}

}  // namespace tovrik
