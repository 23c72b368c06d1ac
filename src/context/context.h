// The application context: the build-time description of the program that the
// desktop shell runs. `generated_context()` assembles it from constants compiled into
// the executable; nothing in it changes while the program runs.
//
// What a shell takes from it:
//   - the window to create:        context.main_window()
//   - the window's icon:           context.default_window_icon (32 x 32 RGBA)
//   - every page request:          serve_asset(context.assets, request_path)
//   - scripts for the window page: context.bridge_scripts, in order, at document start
//                                  of the top frame, before the page's own scripts
//   - the permission check:        context.permissions.allows(window_label, origin, key)
//                                  for every page-to-shell command before dispatching it
//                                  (the program's own commands are not in the list; the
//                                  shell always lets them through to the command handler)
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik {

// ---- embedded page assets --------------------------------------------------

// One page file as compiled into the executable.
struct AssetRecord {
  std::string_view key;                 // "/" + its path below the page folder, e.g. "/index.html"
  std::span<const std::uint8_t> stream;  // one Brotli stream in read-only data
  std::size_t plain_size = 0;           // bytes after decompression
};

// Finds the record for a key in constant time, or null.
using AssetFinder = const AssetRecord* (*)(std::string_view key);

// Every file of the page folder, each stored as one Brotli stream. A cheap value that
// refers to constant data; copies share it, nothing owns or frees it, and lookups
// need no lock.
class EmbeddedAssetTable {
 public:
  EmbeddedAssetTable(std::span<const AssetRecord> records, AssetFinder find,
                     std::span<const std::string_view> script_digests);

  // The file's bytes in a new buffer, or nullopt when the key is not in the table or
  // its stream does not decompress. Keys are compared byte for byte (case matters).
  std::optional<std::vector<std::uint8_t>> lookup(std::string_view key) const;

  bool contains(std::string_view key) const;

  // The record of exactly this key, or null.
  const AssetRecord* record(std::string_view key) const;

  // The file's bytes in place, inside the stream, when the stream holds them as one
  // uncompressed meta-block (as the build stores the pictures, sounds, music and fonts
  // that Brotli cannot shrink); nullopt for a compressed, damaged or missing entry.
  // They stay valid for the whole run: the table is constant data.
  std::optional<std::span<const std::uint8_t>> stored_bytes(std::string_view key) const;

  // Every record, in the order of a walk that visits each folder's entries by name.
  std::span<const AssetRecord> records() const { return records_; }

  // "'sha256-" + Base64 of SHA-256 + "'" of every ".js" file, in walk order. Only a
  // content security policy would need them, and the pages have none.
  std::span<const std::string_view> script_digests() const { return script_digests_; }

 private:
  std::span<const AssetRecord> records_;
  AssetFinder find_;
  std::span<const std::string_view> script_digests_;
};

// What a page request is answered with.
struct ServedAsset {
  std::string key;  // the entry that answered, e.g. "/index.html" for an unknown path
  std::vector<std::uint8_t> bytes;  // the contents, unless they are served in place
  std::string_view content_type;
  // With `StoredEntries::in_place`, the contents of an entry stored uncompressed, in
  // the table's constant data (`bytes` is then empty).
  std::span<const std::uint8_t> in_place;
  // The entry's stream in the table's constant data: once the contents have been
  // read, its pages are no longer needed in memory.
  std::span<const std::uint8_t> stream;

  std::span<const std::uint8_t> contents() const { return in_place.data() != nullptr ? in_place : bytes; }
};

// Whether an entry stored uncompressed is copied into `bytes` or handed out in place.
enum class StoredEntries { copy, in_place };

// The serving rule for application pages. `request_path` is the path of the request
// address (no query or fragment), still percent-encoded. It is decoded as UTF-8
// (invalid sequences become U+FFFD), one leading "/" is dropped and an empty path
// means "index.html"; then "/" + path, path + ".html", path + "/index.html" and
// finally "index.html" are tried. nullopt means "not found".
std::optional<ServedAsset> serve_asset(const EmbeddedAssetTable& table, std::string_view request_path,
                                       StoredEntries stored = StoredEntries::copy);

// Percent-decoding of a request path, read as UTF-8 with invalid sequences replaced.
std::string percent_decode_path(std::string_view encoded);

// The content type for a file name by its extension; "application/octet-stream"
// when the extension is unknown.
std::string_view content_type_for(std::string_view path);

// ---- identity, window and security ----------------------------------------

struct SemanticVersion {
  std::uint32_t major = 0, minor = 0, patch = 0;
};

struct Identity {
  std::string product_name;
  SemanticVersion version;
  std::string version_text;
  std::string identifier;
  std::string description;
  std::string authors;
};

// Settings the build uses; the running program does not.
struct BuildSettings {
  std::string page_folder;                   // relative to the configuration
  std::vector<std::string> packaging_icons;  // in order; the window icon comes from the .ico
};

struct LogicalSize {
  double width = 0, height = 0;
};

// One window the shell creates. Unset optionals mean "the web view's or the system's
// default".
struct WindowConfig {
  std::string label;
  std::string page;  // served from the asset table under "/" + page
  std::string title;
  bool create_at_start = true;
  LogicalSize inner_size, min_inner_size, max_inner_size;
  std::optional<LogicalSize> position;  // none: the system places the window
  bool centered = false;
  bool resizable = false;
  bool maximizable = false;
  bool minimizable = true;
  bool closable = true;
  bool decorations = false;  // the system frame and title bar
  bool shadow = true;
  bool visible = true;
  bool focused = true;
  bool focusable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool on_all_workspaces = false;
  bool skip_taskbar = false;
  bool content_protected = false;
  bool file_drop_enabled = true;
  std::optional<std::string> user_agent;
  std::optional<std::string> background_color;
  std::optional<std::string> theme;
  std::optional<std::string> window_effects;
  std::optional<bool> developer_tools;  // none: the shell's release default
  bool zoom_hotkeys = false;
  bool browser_extensions = false;
  bool private_browsing = false;  // off, so the web view keeps its local storage
  bool secure_scheme = false;     // pages under the local origin with the plain scheme
  bool scripts_enabled = true;
  bool link_preview = true;
  std::optional<std::string> parent_window;
  std::optional<std::string> window_class_name;
  std::optional<std::string> proxy;
  std::optional<std::string> extra_browser_arguments;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> background_throttling;
};

struct SecuritySettings {
  std::optional<std::string> content_security_policy;      // none: no policy, no nonces
  std::optional<std::string> dev_content_security_policy;  // none
  bool freeze_prototypes = false;
  bool local_file_protocol = false;
  std::vector<std::string> local_file_scope;  // empty
  std::optional<bool> keep_policy_unmodified;  // not set
  bool isolated_messages = false;  // pages talk to the host bridge directly
  std::map<std::string, std::string> extra_headers;  // none
  std::vector<std::string> capabilities;  // empty: every capability of the build applies
  bool global_bridge = true;  // the window page gets the host bridge as a global object
};

struct AppConfig {
  Identity identity;
  BuildSettings build;
  std::vector<WindowConfig> windows;  // exactly one: "main"
  SecuritySettings security;
  std::map<std::string, std::string> plugin_config;  // empty
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string program_name;
};

// 8-bit RGBA, rows from the top, width * height * 4 bytes of constant data.
struct WindowIcon {
  std::uint32_t width = 0, height = 0;
  std::span<const std::uint8_t> rgba;
};

// ---- permissions -------------------------------------------------------------

// Where a command message comes from: a page of the application's own origin, or
// anything else.
enum class CommandOrigin { local, remote };

// One way a command may be called.
struct AllowedCommand {
  std::string window;                  // the window label that may call it
  std::optional<std::string> webview;  // none: any web view of that window
  bool local_only = true;              // only pages of the local origin
};

// What the build grants: the windows it holds for and the permission names it grants.
struct Capability {
  std::string identifier;
  std::vector<std::string> windows;
  bool local_only = true;
  std::vector<std::string> permissions;
};

struct Permissions {
  Capability capability;
  // "plugin:" + group + "|" + command -> who may call it, keys sorted.
  std::map<std::string, std::vector<AllowedCommand>, std::less<>> allowed;

  // Whether the page of `window_label` at `origin` may call the shell command `key`
  // ("plugin:window|close"). A key outside the list is refused.
  bool allows(std::string_view window_label, CommandOrigin origin, std::string_view key) const;
};

// ---- the record ----------------------------------------------------------------

struct ApplicationContext {
  AppConfig config;
  PackageInfo package;
  WindowIcon default_window_icon;
  Permissions permissions;
  EmbeddedAssetTable assets;
  // The core bridge first (it defines the global `TovrikHost`), then the five small
  // scripts that add the clipboard, dialog, file-system, notification and opener
  // objects to it. Run in this order in the window page before its own scripts.
  std::vector<std::string_view> bridge_scripts;

  // The window entry "main".
  const WindowConfig& main_window() const { return config.windows.front(); }
};

ApplicationContext generated_context();

}  // namespace tovrik
