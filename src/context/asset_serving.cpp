/*
 * Turns a request path into a served embedded asset. The path is percent-decoded, then every
 * invalid UTF-8 run becomes one U+FFFD. Candidate keys are tried in order, ending with
 * /index.html. For each hit, the bytes are either borrowed in place from a stored stream, when the
 * caller allows it and the stream permits, or decompressed from the table. The content type comes
 * from the key's extension.
 */
#include <algorithm>
#include <array>
#include <utility>

#include "context.h"

namespace tovrik {
namespace {

// Gives -1 for a non-hex character, so the caller keeps that '%' as a literal.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at s[i], or 0 with `bad` set to the length of
// the maximal invalid prefix (at least 1) that one U+FFFD replaces.
std::size_t utf8_sequence(std::string_view s, std::size_t i, std::size_t& bad) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = at(i);
  if (b < 0x80) return 1;
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  // These ranges follow the UTF-8 standard. E0 and F0 raise the second byte's floor to reject
  // overlong forms, ED caps it at 9F to reject surrogates, and F4 caps it at 8F to stay at or
  // below U+10FFFF. C0, C1, F5 and above, and stray continuation bytes fall to the else branch.
  if (b >= 0xC2 && b <= 0xDF) need = 1;
  else if (b == 0xE0) need = 2, lo = 0xA0;
  else if (b == 0xED) need = 2, hi = 0x9F;
  else if (b >= 0xE1 && b <= 0xEF) need = 2;
  else if (b == 0xF0) need = 3, lo = 0x90;
  else if (b == 0xF4) need = 3, hi = 0x8F;
  else if (b >= 0xF1 && b <= 0xF3) need = 3;
  else {
    bad = 1;
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    // For example, E3 81 at the end of the input fails at k=2, so bad=2 and both bytes become one
    // replacement.
    const bool ok = i + k < s.size() && at(i + k) >= (k == 1 ? lo : 0x80) && at(i + k) <= (k == 1 ? hi : 0xBF);
    if (!ok) {
      bad = k;
      return 0;
    }
  }
  return need + 1;
}

}  // namespace

std::string percent_decode_path(std::string_view encoded) {
  std::string bytes;
  bytes.reserve(encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    // "%41" becomes 'A'; "%zz" or a '%' near the end is copied unchanged.
    if (encoded[i] == '%' && i + 2 < encoded.size()) {
      const int hi = hex_value(encoded[i + 1]), lo = hex_value(encoded[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    bytes += encoded[i];
  }

  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t bad = 0;
    // Validation runs after decoding, so invalid bytes that arrived percent-encoded are also
    // replaced.
    if (const std::size_t n = utf8_sequence(bytes, i, bad); n > 0) {
      text.append(bytes, i, n);
      i += n;
    } else {
      text += kReplacement;
      i += bad;
    }
  }
  return text;
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kTypes = {{
      {"html", "text/html"},
      {"htm", "text/html"},
      {"css", "text/css"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"svg", "image/svg+xml"},
      {"ico", "image/vnd.microsoft.icon"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"mp3", "audio/mpeg"},
      {"wav", "audio/wav"},
      {"ogg", "audio/ogg"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
      {"ttf", "font/ttf"},
      {"txt", "text/plain"},
  }};
  // Only the last segment's extension counts, and it is matched case-insensitively, so "IMG.PNG"
  // gives image/png.
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string ext(name.substr(dot + 1));
  std::ranges::transform(ext, ext.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  for (const auto& [e, type] : kTypes) {
    if (e == ext) return type;
  }
  return "application/octet-stream";
}

std::optional<ServedAsset> serve_asset(const EmbeddedAssetTable& table, std::string_view request_path,
                                       StoredEntries stored) {
  std::string path = percent_decode_path(request_path);
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.empty()) path = "index.html";

  // The final /index.html catches any unknown path. A candidate whose bytes cannot be produced is
  // skipped in favour of the next.
  const std::array<std::string, 4> candidates = {"/" + path, "/" + path + ".html", "/" + path + "/index.html",
                                                 std::string("/index.html")};
  for (const std::string& key : candidates) {
    const AssetRecord* record = table.record(key);
    if (record == nullptr) continue;
    // Falls through to decompression when the stream is not a single stored block.
    if (stored == StoredEntries::in_place) {
      if (auto in_place = table.stored_bytes(key))
        return ServedAsset{key, {}, content_type_for(key), *in_place, record->stream};
    }
    if (auto bytes = table.lookup(key))
      return ServedAsset{key, std::move(*bytes), content_type_for(key), {}, record->stream};
  }
  return std::nullopt;
}

}  // namespace tovrik
