// Whether the web view composites its pages through GL. Where GL renders in software
// (Mesa's llvmpipe and its kin), WebKit's compositing costs a busy thread per core on
// every frame, and the pages look the same without it; there the view runs without
// it. Nothing here names a GTK, WebKit or EGL type, so the choice can be checked
// against any machine's answers.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik::shell {

// One GL device as the machine's EGL lists it: its extension string, where EGL can
// name it its renderer ("" when it cannot), and where EGL can tell, whether it has a
// render node (nothing when EGL cannot tell).
struct GlDevice {
  std::string extensions;
  std::string renderer;
  std::optional<bool> render_node;
};

// The GL devices of the machine, or why they could not be listed.
using GlDevices = std::expected<std::vector<GlDevice>, std::string>;

// The player's own environment, as far as it speaks of compositing or of GL (null:
// not set).
struct GlEnvironment {
  const char* disable_compositing = nullptr;  // WEBKIT_DISABLE_COMPOSITING_MODE
  const char* force_compositing = nullptr;    // WEBKIT_FORCE_COMPOSITING_MODE
  const char* always_software = nullptr;      // LIBGL_ALWAYS_SOFTWARE
};

enum class Compositing {
  webkit_choice,  // the view keeps WebKit's own policy
  never,          // the view draws its pages without GL (hardware acceleration NEVER)
};

// The choice the player's environment makes, if it makes one: WebKit's own variables
// (read as WebKit reads them) leave the matter to WebKit; Mesa's variable for software
// rendering (read as Mesa reads it) means GL runs on the CPU.
std::optional<Compositing> environment_choice(const GlEnvironment& environment);

// Whether the space-separated list `extensions` holds `name`.
bool has_extension(std::string_view extensions, std::string_view name);

// Whether GL on `device` renders on the CPU: Mesa's software device, a software
// rasteriser by name, or a device with no render node (a plain display adapter, such as
// a virtual machine's or the boot's framebuffer, on which Mesa draws in software).
bool renders_in_software(const GlDevice& device);

// The choice for a machine whose EGL lists `devices`. WebKit's web process renders on
// the first device its GL driver can use, so any device that is not a software one
// keeps WebKit's choice; so does a listing that failed, since nothing is known then.
// Only software devices, or none at all, mean that GL would run on the CPU or not at
// all: there the view runs without it.
Compositing choose_compositing(const GlDevices& devices);

}  // namespace tovrik::shell
