// The embedded asset table against the page folder it was built from, and the
// serving rule the shell answers page requests with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "context.h"

namespace fs = std::filesystem;
using tovrik::AssetRecord;
using tovrik::EmbeddedAssetTable;

namespace {

const fs::path kDist = fs::u8path(TOVRIK_DIST_DIR);

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

const EmbeddedAssetTable& table() {
  static const tovrik::ApplicationContext context = tovrik::generated_context();
  return context.assets;
}

fs::path file_of(std::string_view key) { return kDist / fs::path(std::string(key.substr(1))); }

// Percent-encodes every byte outside the unreserved set and "/", as a browser sends a path.
std::string percent_encode(std::string_view path) {
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char esc[4];
      std::snprintf(esc, sizeof esc, "%%%02X", c);
      out += esc;
    }
  }
  return out;
}

}  // namespace

TEST(EmbeddedAssets, EveryEntryDecompressesToTheFileBytes) {
  ASSERT_FALSE(table().records().empty());
  for (const AssetRecord& record : table().records()) {
    const auto bytes = table().lookup(record.key);
    ASSERT_TRUE(bytes.has_value()) << record.key;
    EXPECT_TRUE(*bytes == read_file(file_of(record.key))) << record.key << " differs from the page folder";
  }
}

TEST(EmbeddedAssets, EveryPageFileHasAnEntry) {
  for (const auto& entry : fs::recursive_directory_iterator(kDist)) {
    if (!entry.is_regular_file()) continue;
    const std::string key = "/" + fs::relative(entry.path(), kDist).generic_string();
    EXPECT_TRUE(table().contains(key)) << key << " is in the page folder but not in the table";
  }
}

TEST(EmbeddedAssets, RecordsFollowAWalkOfEachFolderSortedByName) {
  // Compared folder name by folder name, "/Lib-JS/x" comes before "/Lib-JS-Ext/x",
  // although a plain comparison of the whole keys would put it after.
  const auto components = [](std::string_view key) {
    std::vector<std::string> parts;
    for (std::size_t start = 1; start <= key.size();) {
      const std::size_t slash = std::min(key.find('/', start), key.size());
      parts.emplace_back(key.substr(start, slash - start));
      start = slash + 1;
    }
    return parts;
  };
  const auto records = table().records();
  for (std::size_t i = 1; i < records.size(); ++i) {
    EXPECT_LT(components(records[i - 1].key), components(records[i].key))
        << records[i - 1].key << " before " << records[i].key;
  }
}

TEST(EmbeddedAssets, ScriptDigestsCoverEveryScriptInWalkOrder) {
  std::vector<std::string_view> scripts;
  for (const AssetRecord& record : table().records()) {
    if (record.key.ends_with(".js")) scripts.push_back(record.key);
  }
  const auto digests = table().script_digests();
  ASSERT_EQ(digests.size(), scripts.size());

  // sha256sum gives the reference digest in hex; the table holds it in Base64.
  const auto base64_of_hex = [](const std::string& hex) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<unsigned> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(std::stoul(hex.substr(i, 2), nullptr, 16));
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
      const unsigned n = (bytes[i] << 16) | ((i + 1 < bytes.size() ? bytes[i + 1] : 0) << 8) |
                         (i + 2 < bytes.size() ? bytes[i + 2] : 0);
      out += kAlphabet[(n >> 18) & 63];
      out += kAlphabet[(n >> 12) & 63];
      out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
      out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    return out;
  };
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    const std::string command = "sha256sum '" + file_of(scripts[i]).string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char hex[65] = {};
    ASSERT_EQ(std::fread(hex, 1, 64, pipe), 64u) << scripts[i];
    pclose(pipe);
    EXPECT_EQ(digests[i], "'sha256-" + base64_of_hex(hex) + "'") << scripts[i];
    EXPECT_EQ(digests[i].size(), 53u) << scripts[i];
  }
}

TEST(EmbeddedAssets, KeysAreComparedByteForByte) {
  ASSERT_TRUE(table().contains("/Src-Icon/icon.ico"));
  for (const char* key : {"/Src-Icon/ICON.ico", "/src-icon/icon.ico", "Src-Icon/icon.ico", "/Src-Icon/icon.ico/"})
    EXPECT_FALSE(table().lookup(key).has_value()) << key;
  if (table().contains("/Src-Icon/Icon.png"))
    EXPECT_NE(*table().lookup("/Src-Icon/Icon.png"), *table().lookup("/Src-Icon/icon.ico"));
}

TEST(EmbeddedAssets, ADamagedStreamCountsAsMissing) {
  const auto good = table().lookup("/index.html");
  ASSERT_TRUE(good.has_value());
  const AssetRecord& real = *std::find_if(table().records().begin(), table().records().end(),
                                          [](const AssetRecord& r) { return r.key == "/index.html"; });
  static const std::vector<std::uint8_t> garbage = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc};
  static std::vector<AssetRecord> records;
  records = {
      {"/garbage", garbage, 100},
      {"/truncated", real.stream.first(real.stream.size() / 2), real.plain_size},
      {"/too-short-size", real.stream, real.plain_size - 1},
      {"/too-long-size", real.stream, real.plain_size + 1},
      {"/index.html", real.stream, real.plain_size},
  };
  const auto find = [](std::string_view key) -> const AssetRecord* {
    for (const auto& r : records) {
      if (r.key == key) return &r;
    }
    return nullptr;
  };
  const EmbeddedAssetTable damaged(records, find, {});
  for (const char* key : {"/garbage", "/truncated", "/too-short-size", "/too-long-size"})
    EXPECT_FALSE(damaged.lookup(key).has_value()) << key;
  EXPECT_EQ(damaged.lookup("/index.html"), good);
  // An entry that fails to decompress is served like an unknown path.
  EXPECT_EQ(tovrik::serve_asset(damaged, "/garbage")->key, "/index.html");
}

TEST(AssetServing, FallBacksOfTheServingRule) {
  struct Case {
    const char* request;
    const char* served;
  };
  const Case cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index", "/index.html"},
      {"/index.html", "/index.html"},
      {"index.html", "/index.html"},
      {"/Src-Icon/no-such-icon.svg", "/index.html"},
      {"/no/such/folder/", "/index.html"},
      {"/Src-Icon/icon.ico", "/Src-Icon/icon.ico"},
      {"/Src-Icon/ICON.ICO", "/index.html"},
      {"/style%2Ecss", "/style.css"},
      {"/App-Typing/typing-core.js", "/App-Typing/typing-core.js"},
  };
  for (const Case& c : cases) {
    const auto served = tovrik::serve_asset(table(), c.request);
    ASSERT_TRUE(served.has_value()) << c.request;
    EXPECT_EQ(served->key, c.served) << c.request;
    EXPECT_TRUE(served->bytes == read_file(file_of(c.served))) << c.request;
  }
}

TEST(AssetServing, NotFoundOnlyWithoutAGamePage) {
  const EmbeddedAssetTable empty({}, [](std::string_view) -> const AssetRecord* { return nullptr; }, {});
  for (const char* request : {"/", "/index", "/Src-Icon/icon.ico"})
    EXPECT_FALSE(tovrik::serve_asset(empty, request).has_value()) << request;
}

TEST(AssetServing, FontPathFromTheStyleSheetResolvesWhenPercentEncoded) {
  const auto css = table().lookup("/Lib-CSS/wk-font.css");
  ASSERT_TRUE(css.has_value());
  const std::string text = text_of(*css);
  const std::regex url_pattern(R"re(url\(\s*["']?([^"')]+)["']?\s*\))re");
  int fonts = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), url_pattern); it != std::sregex_iterator(); ++it) {
    const std::string ref = (*it)[1];
    ASSERT_TRUE(ref.starts_with("../")) << ref;
    // What the web view asks for: the reference resolved against /Lib-CSS/, percent-encoded.
    const std::string key = "/" + ref.substr(3);
    const std::string request = percent_encode(key);
    EXPECT_NE(request, key) << "the folder name should need encoding: " << key;
    const auto served = tovrik::serve_asset(table(), request);
    ASSERT_TRUE(served.has_value()) << request;
    EXPECT_EQ(served->key, key) << request;
    EXPECT_EQ(served->content_type, "font/woff2") << request;
    ++fonts;
  }
  EXPECT_EQ(fonts, 2);
}

TEST(AssetServing, PercentDecodingReplacesInvalidUtf8) {
  struct Case {
    const char* encoded;
    const char* decoded;
  };
  const Case cases[] = {
      {"/Src-Font/%E6%BA%90%E3%83%8E%E6%98%8E%E6%9C%9D/a", "/Src-Font/源ノ明朝/a"},
      {"/a%2Fb%20c", "/a/b c"},
      {"/%7e%7E", "/~~"},
      {"/%zz/%4", "/%zz/%4"},
      {"/100%", "/100%"},
      {"/%FF", "/\uFFFD"},
      {"/%E6%BA", "/\uFFFD"},
      {"/%E6%BAx", "/\uFFFDx"},
      {"/%C0%AF", "/\uFFFD\uFFFD"},
      {"/%ED%A0%80", "/\uFFFD\uFFFD\uFFFD"},
      {"/%F4%90%80%80", "/\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"/%F0%9F%98%80", "/\U0001F600"},
      {"/源", "/源"},
  };
  for (const Case& c : cases) EXPECT_EQ(tovrik::percent_decode_path(c.encoded), c.decoded) << c.encoded;
}

TEST(AssetServing, ContentTypesByExtension) {
  struct Case {
    const char* path;
    const char* type;
  };
  const Case cases[] = {
      {"/index.html", "text/html"},
      {"/style.css", "text/css"},
      {"/script.js", "text/javascript"},
      {"/data/list_it.json", "application/json"},
      {"/Src-Icon/go.svg", "image/svg+xml"},
      {"/Src-Icon/icon.ico", "image/vnd.microsoft.icon"},
      {"/Src-Icon/Icon.PNG", "image/png"},
      {"/Src-Music/Factorial.mp3", "audio/mpeg"},
      {"/Src-Sound/system_cancel.wav", "audio/wav"},
      {"/Src-Font/源ノ明朝/SourceHanSerifJP-Bold.woff2", "font/woff2"},
      {"/data/setting.ini", "application/octet-stream"},
      {"/LICENSE", "application/octet-stream"},
      {"/folder.v2/README", "application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(tovrik::content_type_for(c.path), c.type) << c.path;
}

TEST(AssetServing, IncompressibleEntriesAreServedInPlace) {
  int in_place = 0;
  for (const AssetRecord& record : table().records()) {
    const auto served = tovrik::serve_asset(table(), record.key, tovrik::StoredEntries::in_place);
    ASSERT_TRUE(served.has_value()) << record.key;
    ASSERT_EQ(served->key, record.key);
    const auto contents = served->contents();
    const auto file = read_file(file_of(record.key));
    EXPECT_TRUE(std::equal(contents.begin(), contents.end(), file.begin(), file.end())) << record.key;
    if (served->in_place.data() != nullptr) {
      ++in_place;
      EXPECT_TRUE(served->bytes.empty()) << record.key;
      // No copy: the bytes lie inside the entry's stream.
      EXPECT_GE(served->in_place.data(), record.stream.data()) << record.key;
      EXPECT_LE(served->in_place.data() + served->in_place.size(), record.stream.data() + record.stream.size())
          << record.key;
    }
  }
  EXPECT_GT(in_place, 0);
  for (const char* key : {"/Src-Font/源ノ明朝/SourceHanSerifJP-Bold.woff2", "/Src-Font/源ノ明朝/SourceHanSerifJP-Heavy.woff2"})
    EXPECT_TRUE(table().stored_bytes(key).has_value()) << key;
  EXPECT_FALSE(table().stored_bytes("/index.html").has_value());
  EXPECT_EQ(tovrik::serve_asset(table(), "/index.html", tovrik::StoredEntries::in_place)->in_place.data(), nullptr);
}

namespace {

// A Brotli stream written bit by bit, least significant bit first.
struct Bits {
  std::vector<std::uint8_t> out;
  int used = 0;
  Bits& put(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      if (used == 0) out.push_back(0);
      out.back() |= static_cast<std::uint8_t>(((value >> i) & 1u) << used);
      used = (used + 1) % 8;
    }
    return *this;
  }
  Bits& bytes(std::string_view text) {
    used = 0;
    out.insert(out.end(), text.begin(), text.end());
    return *this;
  }
};

}  // namespace

TEST(AssetServing, OnlyAWellFormedStoredStreamIsTakenInPlace) {
  const std::string_view text = "stored bytes";
  const auto stored = [&](std::uint32_t uncompressed, std::size_t length, std::uint32_t last_empty) {
    Bits b;
    b.put(1, 1).put(5, 3);  // a window of 2^22 bytes
    b.put(0, 1).put(0, 2).put(static_cast<std::uint32_t>(length - 1), 16).put(uncompressed, 1);
    b.bytes(text.substr(0, std::min(length, text.size())));
    b.put(1, 1).put(last_empty, 1);
    return b.out;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> stream;
    std::size_t plain_size;
    bool in_place;
  };
  auto trailing = stored(1, text.size(), 1);
  trailing.push_back(0);
  auto padded = stored(1, text.size(), 1);
  padded.back() |= 0x80;
  auto large_window = stored(1, text.size(), 1);
  // Window bits 1, then 0, then 1: the mark of the large-window format.
  large_window[0] = static_cast<std::uint8_t>((large_window[0] & ~0x7Fu) | 0x11u);
  std::vector<Case> cases = {
      {"well formed", stored(1, text.size(), 1), text.size(), true},
      {"a compressed meta-block", stored(0, text.size(), 1), text.size(), false},
      {"a length other than the plain size", stored(1, text.size(), 1), text.size() + 1, false},
      {"data cut short", stored(1, text.size() + 4, 1), text.size() + 4, false},
      {"no empty last meta-block", stored(1, text.size(), 0), text.size(), false},
      {"a byte after the end", trailing, text.size(), false},
      {"padding bits set", padded, text.size(), false},
      {"the large-window format", large_window, text.size(), false},
  };
  for (const Case& c : cases) {
    const std::vector<AssetRecord> records = {{"/x", c.stream, c.plain_size}};
    static const std::vector<AssetRecord>* current = nullptr;
    current = &records;
    const EmbeddedAssetTable one(records, [](std::string_view) { return &current->front(); }, {});
    const auto in_place = one.stored_bytes("/x");
    EXPECT_EQ(in_place.has_value(), c.in_place) << c.name;
    // Whatever is taken in place is what the decoder itself makes of the stream.
    if (in_place) {
      const auto decoded = one.lookup("/x");
      ASSERT_TRUE(decoded.has_value()) << c.name;
      EXPECT_TRUE(std::equal(in_place->begin(), in_place->end(), decoded->begin(), decoded->end())) << c.name;
    }
  }
}
