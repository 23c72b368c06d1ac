#include "compositing_choice.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace tovrik::shell {
namespace {

bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool contains_letters(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
    if (same_letters(text.substr(at, part.size()), part)) return true;
  }
  return false;
}

// WebKit takes a variable of its own as set whatever its value, "0" alone excepted.
bool webkit_reads_as_set(const char* value) { return value != nullptr && std::string_view(value) != "0"; }

// Mesa takes these words for yes, case aside; anything else is its default, no.
bool mesa_reads_as_yes(const char* value) {
  if (value == nullptr) return false;
  for (const std::string_view yes : {"1", "true", "y", "yes"}) {
    if (same_letters(value, yes)) return true;
  }
  return false;
}

// Rasterisers that run on the CPU, as their renderer strings name them.
constexpr std::array<std::string_view, 6> software_renderers{"llvmpipe", "softpipe", "swrast", "lavapipe",
                                                             "SwiftShader", "Basic Render Driver"};

}  // namespace

bool has_extension(std::string_view extensions, std::string_view name) {
  while (!extensions.empty()) {
    const std::size_t end = std::min(extensions.find(' '), extensions.size());
    if (extensions.substr(0, end) == name) return true;
    extensions.remove_prefix(std::min(end + 1, extensions.size()));
  }
  return false;
}

std::optional<Compositing> environment_choice(const GlEnvironment& environment) {
  if (webkit_reads_as_set(environment.disable_compositing) || webkit_reads_as_set(environment.force_compositing)) {
    return Compositing::webkit_choice;
  }
  if (mesa_reads_as_yes(environment.always_software)) return Compositing::never;
  return std::nullopt;
}

bool renders_in_software(const GlDevice& device) {
  if (has_extension(device.extensions, "EGL_MESA_device_software")) return true;
  if (device.render_node == false) return true;
  return std::any_of(software_renderers.begin(), software_renderers.end(),
                     [&](std::string_view name) { return contains_letters(device.renderer, name); });
}

Compositing choose_compositing(const GlDevices& devices) {
  if (!devices) return Compositing::webkit_choice;
  const bool gpu = std::any_of(devices->begin(), devices->end(), [](const GlDevice& d) { return !renders_in_software(d); });
  return gpu ? Compositing::webkit_choice : Compositing::never;
}

}  // namespace tovrik::shell
