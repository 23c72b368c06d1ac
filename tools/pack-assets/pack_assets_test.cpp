// Checks of the packer: digests, the icon's PNG decoding against ImageMagick, and
// runs over a small page folder.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "brotli_streams.h"
#include "page_files.h"
#include "sha256.h"
#include "window_icon.h"

namespace fs = std::filesystem;

namespace {

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

struct Outcome {
  int status = -1;
  std::string out;
};

Outcome run(const std::string& command) {
  Outcome r;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

void write_file(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

fs::path scratch(const std::string& name) {
  const fs::path dir = fs::path(PACK_ASSETS_SCRATCH) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The packer's command line; every path quoted, since the build folder may hold a blank.
std::string pack_command(const fs::path& dist, const fs::path& out) {
  return "'" + std::string(PACK_ASSETS_PROGRAM) + "' --dist '" + dist.string() + "' --out '" + out.string() +
         "' --gperf '" + PACK_ASSETS_GPERF + "'";
}

std::string read_text(const fs::path& path) {
  auto bytes = pack::read_whole_file(path);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

}  // namespace

TEST(PackDigests, Sha256KnownAnswers) {
  struct Case {
    std::string input;
    const char* hex;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) EXPECT_EQ(pack::hex(pack::sha256(bytes_of(c.input))), c.hex) << c.input.size() << " bytes";
}

TEST(PackDigests, Sha256AroundTheBlockBoundaries) {
  // Lengths where the padding spills into a second block are where a fault hides.
  const fs::path dir = scratch("sha");
  for (std::size_t n : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 127u, 128u}) {
    const std::string input(n, 'x');
    write_file(dir / "in", input);
    const Outcome r = run("sha256sum '" + (dir / "in").string() + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(pack::hex(pack::sha256(bytes_of(input))), r.out.substr(0, 64)) << n << " bytes";
  }
}

TEST(PackDigests, Base64AndScriptDigestForm) {
  const std::pair<const char*, const char*> cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(pack::base64(bytes_of(in)), out) << in;
  EXPECT_EQ(pack::script_digest(bytes_of("abc")), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
}

TEST(PackIcon, PngDecodingMatchesImageMagick) {
  const fs::path dir = scratch("png");
  const std::string source = (dir / "source.png").string();
  // A picture with colour, grey and alpha steps, so every channel is exercised.
  Outcome r = run("convert -size 9x7 gradient:'#ff000080-#0033ff' \\( -size 9x7 gradient:white-black -rotate 90 \\) "
              "-compose copy-opacity -composite '" + source + "'");
  if (r.status == 127) GTEST_SKIP() << "ImageMagick is not installed";
  ASSERT_EQ(r.status, 0) << r.out;

  const std::pair<const char*, const char*> variants[] = {
      {"rgba8", "PNG32:"},
      {"rgb8", "-alpha off PNG24:"},
      {"palette", "-alpha off -colors 12 PNG8:"},
      {"palette-alpha", "-colors 12 PNG8:"},
      {"grey8", "-colorspace gray -alpha off -define png:color-type=0 -define png:bit-depth=8 PNG:"},
      {"grey-alpha8", "-colorspace gray -define png:color-type=4 -define png:bit-depth=8 PNG:"},
      {"grey1", "-colorspace gray -alpha off -threshold 50% -define png:color-type=0 -define png:bit-depth=1 PNG:"},
      {"grey4", "-colorspace gray -alpha off -depth 4 -define png:color-type=0 -define png:bit-depth=4 PNG:"},
      {"rgba16", "-depth 16 PNG64:"},
      {"rgb16", "-alpha off -depth 16 PNG48:"},
  };
  for (const auto& [name, options] : variants) {
    const std::string file = (dir / (std::string(name) + ".png")).string();
    const std::string options_str = options;
    const std::size_t colon = options_str.rfind(' ');
    const std::string flags = colon == std::string::npos ? "" : options_str.substr(0, colon);
    const std::string format = colon == std::string::npos ? options_str : options_str.substr(colon + 1);
    r = run("convert '" + source + "' " + flags + " " + format + "'" + file + "'");
    ASSERT_EQ(r.status, 0) << name << ": " << r.out;
    const std::string expected = (dir / (std::string(name) + ".rgba")).string();
    r = run("convert '" + file + "' -depth 8 'rgba:" + expected + "'");
    ASSERT_EQ(r.status, 0) << name << ": " << r.out;

    auto png = pack::read_whole_file(file);
    ASSERT_TRUE(png.has_value()) << name;
    auto image = pack::decode_png(*png);
    ASSERT_TRUE(image.has_value()) << name << ": " << image.error();
    EXPECT_EQ(image->width, 9u) << name;
    EXPECT_EQ(image->height, 7u) << name;
    // Reducing 16 bits to 8 has more than one rounding convention; allow one step there.
    const int tolerance = std::string_view(name).find("16") != std::string_view::npos ? 1 : 0;
    const auto reference = *pack::read_whole_file(expected);
    ASSERT_EQ(image->pixels.size(), reference.size()) << name;
    int worst = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) worst = std::max(worst, std::abs(image->pixels[i] - reference[i]));
    EXPECT_LE(worst, tolerance) << name << " differs from ImageMagick";
  }
}

TEST(PackIcon, EveryRowFilterIsUndone) {
  // Encoders pick filters by content, so a fixture of noise with a forced filter per
  // row is the only way to be sure all five are met.
  const fs::path dir = scratch("filters");
  const std::string script = R"py(
import random, struct, sys, zlib
random.seed(7)
w, h, bpp = 13, 10, 4
rows = [bytes(random.randrange(256) for _ in range(w * bpp)) for _ in range(h)]
def paeth(a, b, c):
    p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)
raw = b''
for y, row in enumerate(rows):
    f = y % 5; up = rows[y - 1] if y else bytes(len(row)); out = bytearray([f])
    for x, v in enumerate(row):
        a = row[x - bpp] if x >= bpp else 0; b = up[x]; c = up[x - bpp] if x >= bpp else 0
        pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][f]
        out.append((v - pred) & 255)
    raw += bytes(out)
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')
open(sys.argv[1] + '/filters.png', 'wb').write(png)
open(sys.argv[1] + '/filters.rgba', 'wb').write(b''.join(rows))
)py";
  write_file(dir / "make.py", script);
  const Outcome r = run("/usr/bin/python3 '" + (dir / "make.py").string() + "' '" + dir.string() + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  auto image = pack::decode_png(*pack::read_whole_file(dir / "filters.png"));
  ASSERT_TRUE(image.has_value()) << image.error();
  EXPECT_TRUE(image->pixels == *pack::read_whole_file(dir / "filters.rgba"));
}

TEST(PackIcon, DamagedFilesAreRefusedWithAReason) {
  const std::string png_header = "\x89PNG\r\n\x1a\n";
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"not an icon", "GIF89a..........................."},
      {"icon entry past the end", std::string("\0\0\1\0\1\0 \0\0\0\1\0 \0\xff\xff\0\0\x16\0\0\0", 22)},
  };
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(pack::decode_first_icon_image(bytes_of(bytes)).has_value()) << name;
  EXPECT_FALSE(pack::decode_png(bytes_of(png_header)).has_value()) << "signature alone";
  EXPECT_FALSE(pack::decode_png(bytes_of("plain text")).has_value()) << "no signature";
}

TEST(PackStreams, CompressedStreamsRoundTripAndLevelsFollowTheKind) {
  const std::string text(20000, 'k');
  for (int quality : {5, 11}) {
    auto stream = pack::brotli_compress(bytes_of(text), quality);
    ASSERT_TRUE(stream.has_value());
    EXPECT_TRUE(pack::brotli_round_trips(*stream, bytes_of(text))) << quality;
    EXPECT_FALSE(pack::brotli_round_trips(*stream, bytes_of(text.substr(1)))) << quality;
  }
  EXPECT_EQ(pack::quality_for("/Src-Music/a.mp3"), 5);
  EXPECT_EQ(pack::quality_for("/Src-Font/x/a.WOFF2"), 5);
  EXPECT_EQ(pack::quality_for("/Src-Sound/system_cancel.wav"), 11);
  EXPECT_EQ(pack::quality_for("/index.html"), 11);
}

TEST(PackStreams, StoredFormDecodesAtEveryLengthBoundary) {
  // Lengths whose MLEN - 1 needs four, five or six nibbles, and more than one meta-block.
  for (std::size_t n : {0u, 1u, 100u, 65536u, 65537u, 1048576u, 1048577u, 16777216u, 16777219u}) {
    std::vector<std::uint8_t> plain(n);
    for (std::size_t i = 0; i < n; ++i) plain[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    EXPECT_TRUE(pack::brotli_round_trips(pack::brotli_stored(plain), plain)) << n << " bytes";
  }
}

TEST(PackStreams, MediaThatBarelyShrinkAreStored) {
  std::vector<std::uint8_t> noise(200000);
  std::uint32_t x = 1;
  for (auto& b : noise) b = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
  const auto media = pack::table_stream(noise, pack::quality_for("/Src-Music/a.mp3"));
  ASSERT_TRUE(media.has_value());
  EXPECT_EQ(*media, pack::brotli_stored(noise));

  const std::string text(200000, 'k');
  const auto as_media = pack::table_stream(bytes_of(text), 5);
  const auto as_text = pack::table_stream(bytes_of(text), 11);
  ASSERT_TRUE(as_media && as_text);
  EXPECT_LT(as_media->size(), text.size() / 10) << "a file that compresses well keeps its Brotli stream";
  EXPECT_LT(as_text->size(), text.size() / 10);
}

TEST(PackRun, SmallPageFolder) {
  const fs::path root = scratch("run");
  const fs::path dist = root / "dist", out = root / "out";
  write_file(dist / "index.html", "<!doctype html><title>t</title>");
  write_file(dist / "script.js", "1;");
  write_file(dist / "Lib-JS" / "a.js", "2;");
  write_file(dist / "Lib-JS-Ext" / "b.js", "3;");
  write_file(dist / "Src-Icon" / "volume-on.svg", "<svg/>");
  write_file(dist / "Src-Icon" / "volume_on.svg", "<svg/>");
  write_file(dist / "源ノ明朝" / "f.txt", "");
  const std::string command = pack_command(dist, out);

  Outcome r = run(command);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("7 files in 6 streams"), std::string::npos) << r.out;
  const std::string source = read_text(out / "assets_generated.cpp");
  EXPECT_NE(source.find("\"/\\346\\272\\220\\343\\203\\216\\346\\230\\216\\346\\234\\235/f.txt\""), std::string::npos)
      << "the Japanese folder name, byte for byte";
  // Digest order: a walk of each folder by name, so Lib-JS before Lib-JS-Ext, root scripts last.
  const auto digest_of = [](std::string_view s) { return pack::script_digest(bytes_of(s)); };
  const std::size_t a = source.find(digest_of("2;")), b = source.find(digest_of("3;")), c = source.find(digest_of("1;"));
  ASSERT_NE(a, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_NE(read_text(out / "assets.S").find(".incbin"), std::string::npos);

  // An unchanged folder rewrites nothing, so nothing downstream rebuilds.
  const auto stamp = fs::last_write_time(out / "assets_generated.cpp");
  const auto blob_stamp = fs::last_write_time(out / "assets.blob");
  r = run(command);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(fs::last_write_time(out / "assets_generated.cpp"), stamp);
  EXPECT_EQ(fs::last_write_time(out / "assets.blob"), blob_stamp);

  // A damaged icon stops the build with the file named.
  write_file(root / "bad.ico", "not an icon");
  r = run(command + " --icon '" + (root / "bad.ico").string() + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("bad.ico"), std::string::npos) << r.out;

  r = run(pack_command(root / "missing", out));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("page folder not found"), std::string::npos) << r.out;
}

TEST(PackRun, OutputIsTheSameWhereverTheFoldersLie) {
  // Two checkouts built in folders of different names and depths must generate the
  // same files, or no two builds of one commit can be compared.
  const fs::path root = scratch("folders");
  const fs::path places[] = {root / "a", root / "a much longer folder name" / "build" / "deeper"};
  for (const fs::path& place : places) {
    write_file(place / "dist" / "index.html", "<!doctype html><title>t</title>");
    write_file(place / "dist" / "script.js", "1;");
    write_file(place / "dist" / "Src-Icon" / "Icon.png", "png");
    write_file(place / "dist" / "Src-Icon" / "icon.ico", "ico");
    write_file(place / "dist" / "源ノ明朝" / "f.txt", "");
    const Outcome r = run(pack_command(place / "dist", place / "out"));
    ASSERT_EQ(r.status, 0) << place << ": " << r.out;
  }

  const auto listing = [](const fs::path& folder) {
    std::vector<fs::path> names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
      if (e.is_regular_file()) names.push_back(fs::relative(e.path(), folder));
    std::ranges::sort(names);
    return names;
  };
  const fs::path first = places[0] / "out", second = places[1] / "out";
  const std::vector<fs::path> names = listing(first);
  ASSERT_EQ(names, listing(second));
  for (const char* expected : {"assets.S", "assets_generated.cpp", "assets.blob"})
    EXPECT_NE(std::ranges::find(names, fs::path(expected)), names.end()) << expected;
  for (const fs::path& name : names) {
    const std::string a = read_text(first / name), b = read_text(second / name);
    if (a == b) continue;
    // Name the first line that differs; that is where the folder crept in.
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const std::size_t line_start = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
    ADD_FAILURE() << name << " differs: " << a.substr(line_start, a.find('\n', at) - line_start);
  }
}
