#include "sender_key.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace tovrik::shell {
namespace {

std::expected<std::string, std::string> make_key() {
  unsigned char random[32];
  std::size_t filled = 0;
  while (filled < sizeof random) {
    const ssize_t n = ::getrandom(random + filled, sizeof random - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string("cannot make the bridge's key: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(n);
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string key;
  for (const unsigned char byte : random) {
    key += digits[byte >> 4];
    key += digits[byte & 15];
  }
  return key;
}

}  // namespace

std::expected<std::string, std::string> sender_key() {
  static const std::expected<std::string, std::string> key = make_key();
  return key;
}

bool same_key(std::string_view candidate, std::string_view key) {
  if (candidate.size() != key.size() || key.empty()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < key.size(); ++i) {
    difference |= static_cast<unsigned char>(candidate[i] ^ key[i]);
  }
  return difference == 0;
}

}  // namespace tovrik::shell
