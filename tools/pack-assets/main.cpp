// pack-assets: turns the page folder into the embedded asset table of the executable.
//
//   pack-assets --dist <page folder> --out <folder> --gperf <gperf program> [--icon <file.ico>]
//
// Writes into <out>: assets.blob (every distinct Brotli stream), assets.S (embeds the
// blob), assets_generated.cpp (the table record with its gperf lookup), and keeps
// its stream cache in <out>/stream-cache.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

#include "brotli_streams.h"
#include "generated_sources.h"
#include "page_files.h"
#include "sha256.h"
#include "window_icon.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Options {
  fs::path dist, out, gperf, icon;
};

std::expected<Options, std::string> parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    if (flag == "--dist") o.dist = argv[i + 1];
    else if (flag == "--out") o.out = argv[i + 1];
    else if (flag == "--gperf") o.gperf = argv[i + 1];
    else if (flag == "--icon") o.icon = argv[i + 1];
    else return std::unexpected("unknown option " + std::string(flag));
  }
  if (argc % 2 == 0 || o.dist.empty() || o.out.empty() || o.gperf.empty())
    return std::unexpected("usage: pack-assets --dist <folder> --out <folder> --gperf <program> [--icon <file.ico>]");
  return o;
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Runs gperf directly, without a shell, so no path can be read as a command. It reads
// the keys from standard input and writes to standard output under the bare name
// "gperf": its output then names no file and no folder (its command-line comment
// holds only that name, and without an input file it writes no #line directives), so
// builds in different folders generate the same source.
std::expected<std::string, std::string> run_gperf(const fs::path& gperf, const fs::path& input, const fs::path& output) {
  std::string prog = gperf.string(), name = "gperf";
  char* argv[] = {name.data(), nullptr};
  posix_spawn_file_actions_t actions;
  if (int rc = posix_spawn_file_actions_init(&actions); rc != 0)
    return std::unexpected("cannot start gperf: " + std::string(std::strerror(rc)));
  int rc = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
  if (rc == 0)
    rc = posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  if (rc == 0) rc = posix_spawn(&pid, prog.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::unexpected("cannot start gperf: " + std::string(std::strerror(rc)));
  int status = 0;
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::unexpected("gperf failed on " + input.string());
  auto text = pack::read_whole_file(output);
  if (!text) return std::unexpected(text.error());
  return std::string(text->begin(), text->end());
}

// Compresses each distinct content once, on all cores; the result is indexed like `contents`.
std::expected<std::vector<std::vector<std::uint8_t>>, std::string> compress_all(
    pack::StreamCache& cache, const std::vector<const pack::PageFile*>& contents) {
  std::vector<std::vector<std::uint8_t>> streams(contents.size());
  std::vector<std::string> errors(contents.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next++) < contents.size();) {
      auto s = cache.stream_for(contents[i]->bytes, pack::quality_for(contents[i]->key));
      if (s) streams[i] = std::move(*s);
      else errors[i] = contents[i]->key + ": " + s.error();
    }
  };
  {
    std::vector<std::jthread> workers;
    const unsigned n = std::max(1u, std::min(std::thread::hardware_concurrency(), 16u));
    for (unsigned t = 0; t < n; ++t) workers.emplace_back(work);
  }
  for (const auto& e : errors) {
    if (!e.empty()) return std::unexpected(e);
  }
  return streams;
}

std::expected<std::vector<std::uint8_t>, std::string> window_icon(const fs::path& icon) {
  if (icon.empty() || !fs::exists(icon)) {
    std::fprintf(stderr, "pack-assets: warning: no icon file%s%s; the window icon stays transparent\n",
                 icon.empty() ? "" : " at ", icon.string().c_str());
    return std::vector<std::uint8_t>(32 * 32 * 4, 0);
  }
  auto bytes = pack::read_whole_file(icon);
  if (!bytes) return std::unexpected(bytes.error());
  auto image = pack::decode_first_icon_image(*bytes);
  if (!image) return std::unexpected(icon.string() + ": " + image.error());
  if (image->width != 32 || image->height != 32)
    return std::unexpected(icon.string() + ": the first image must be 32 x 32 pixels");
  return std::move(image->pixels);
}

std::expected<void, std::string> run(const Options& o) {
  auto files = pack::read_page_folder(o.dist);
  if (!files) return std::unexpected(files.error());

  pack::PackedTable table;
  for (const auto& f : *files) {
    if (ends_with(f.key, ".js")) table.script_digests.push_back(pack::script_digest(f.bytes));
  }

  // Identical files share one stream.
  std::map<pack::Sha256Digest, std::size_t> content_index;
  std::vector<const pack::PageFile*> contents;
  std::vector<std::size_t> content_of;
  for (const auto& f : *files) {
    auto [it, fresh] = content_index.try_emplace(pack::sha256(f.bytes), contents.size());
    if (fresh) contents.push_back(&f);
    content_of.push_back(it->second);
  }

  pack::StreamCache cache(o.out / "stream-cache");
  auto streams = compress_all(cache, contents);
  if (!streams) return std::unexpected(streams.error());

  std::vector<std::size_t> offsets;
  std::vector<std::string> cache_names;
  for (std::size_t i = 0; i < streams->size(); ++i) {
    offsets.push_back(table.blob.size());
    table.blob.insert(table.blob.end(), (*streams)[i].begin(), (*streams)[i].end());
    cache_names.push_back(pack::StreamCache::name_for(contents[i]->bytes, pack::quality_for(contents[i]->key)));
  }
  std::size_t plain_total = 0, stored_total = 0;
  for (std::size_t i = 0; i < files->size(); ++i) {
    const std::size_t c = content_of[i];
    table.entries.push_back({(*files)[i].key, offsets[c], (*streams)[c].size(), (*files)[i].bytes.size()});
    plain_total += (*files)[i].bytes.size();
    stored_total += (*streams)[c].size();
  }

  auto icon = window_icon(o.icon);
  if (!icon) return std::unexpected(icon.error());
  table.window_icon = std::move(*icon);

  std::error_code ec;
  fs::create_directories(o.out, ec);
  const std::string gperf_in = pack::gperf_input(table);
  std::string gperf_out;
  if (!table.entries.empty()) {
    if (auto r = pack::write_if_changed(o.out / "asset_keys.gperf", std::span(reinterpret_cast<const std::uint8_t*>(gperf_in.data()), gperf_in.size())); !r)
      return r;
    auto generated = run_gperf(o.gperf, o.out / "asset_keys.gperf", o.out / "asset_keys.gperf.inc");
    if (!generated) return std::unexpected(generated.error());
    gperf_out = std::move(*generated);
  }

  const fs::path blob_path = o.out / "assets.blob";
  const std::string assembly = pack::assembly_source(table, blob_path.filename().string());
  const std::string source = pack::table_source(table, gperf_out);
  auto as_bytes = [](const std::string& s) { return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); };
  if (auto r = pack::write_if_changed(blob_path, table.blob); !r) return r;
  if (auto r = pack::write_if_changed(o.out / "assets.S", as_bytes(assembly)); !r) return r;
  if (auto r = pack::write_if_changed(o.out / "assets_generated.cpp", as_bytes(source)); !r) return r;
  cache.prune(cache_names);

  std::printf("pack-assets: %zu files in %zu streams: %zu bytes stored, %zu bytes plain, %zu script digests\n",
              files->size(), contents.size(), stored_total, plain_total, table.script_digests.size());
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  auto options = parse_options(argc, argv);
  if (!options) {
    std::fprintf(stderr, "pack-assets: %s\n", options.error().c_str());
    return 2;
  }
  if (auto r = run(*options); !r) {
    std::fprintf(stderr, "pack-assets: %s\n", r.error().c_str());
    return 1;
  }
  return 0;
}
