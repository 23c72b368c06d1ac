/*
 * Checks how the shell decides whether WebKit may composite with GL: the player's environment
 * variables first, then the EGL devices the machine lists, judged by their extensions, whether
 * they have a render node, and their renderer name. Table rows pair an input with the expected
 * Compositing and compare names, so a failing row prints its label. The last test lists the
 * machine's real devices twice and checks that no file descriptor stays open.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "compositing_choice.h"
#include "gl_devices.h"

namespace tovrik::shell {
namespace {

// Any value other than never reads as WebKit's choice, so rows compare only that distinction.
const char* name_of(Compositing choice) { return choice == Compositing::never ? "never" : "WebKit's choice"; }

// Mesa's software device as Mesa 22 to 25 list it, hardware devices of Mesa and of
// NVIDIA's own driver (whose older versions cannot name a render node), and a plain
// display adapter with no render node (a virtual machine's VGA, the boot framebuffer).
const GlDevice mesa_software{"EGL_MESA_device_software EGL_EXT_device_drm_render_node", "", false};
const GlDevice mesa_gpu{"EGL_EXT_device_drm EGL_EXT_device_drm_render_node", "", true};
const GlDevice nvidia_gpu{"EGL_NV_device_cuda EGL_EXT_device_drm EGL_EXT_device_drm_render_node", "", true};
// The third field says whether the device has a render node; this driver cannot say, and the rows
// count that unknown as a GPU.
const GlDevice older_nvidia_gpu{"EGL_NV_device_cuda EGL_EXT_device_drm", "", std::nullopt};
// The render-node extension is there but no node is, so this adapter does not count as a GPU.
const GlDevice display_only{"EGL_EXT_device_drm EGL_EXT_device_drm_render_node", "", false};
// Devices known only by renderer name, with the render node left unknown, so the choice rests on
// the name.
GlDevice named(const std::string& renderer) { return {"EGL_EXT_device_drm EGL_EXT_device_query_name", renderer, {}}; }

TEST(ShellCompositingChoice, SoftwareDevicesOrNoneMeanNeverAndAnyGpuKeepsWebKitsChoice) {
  struct Row {
    std::string what;
    GlDevices devices;
    Compositing expected;
  };
  // Only software devices, or none at all, mean never; one GPU anywhere in the list, in any order,
  // keeps WebKit's choice, and so does a listing that failed. A software renderer named inside a
  // layered driver's name counts as software, while a virtual GPU that names the host's card does
  // not.
  const Row rows[] = {
      {"only Mesa's software device", std::vector{mesa_software}, Compositing::never},
      {"no device at all: no GL to be had", std::vector<GlDevice>{}, Compositing::never},
      {"a Mesa GPU beside the software device", std::vector{mesa_gpu, mesa_software}, Compositing::webkit_choice},
      {"the software device listed first", std::vector{mesa_software, mesa_gpu}, Compositing::webkit_choice},
      {"NVIDIA's own driver", std::vector{nvidia_gpu}, Compositing::webkit_choice},
      {"an older NVIDIA driver that names no render node", std::vector{older_nvidia_gpu}, Compositing::webkit_choice},
      {"a display adapter without a render node beside the software device", std::vector{display_only, mesa_software},
       Compositing::never},
      {"a display adapter without a render node beside a GPU", std::vector{display_only, mesa_gpu, mesa_software},
       Compositing::webkit_choice},
      {"a listing that failed", std::unexpected(std::string("EGL cannot list its devices")), Compositing::webkit_choice},
      {"llvmpipe by name", std::vector{named("llvmpipe (LLVM 15.0.6, 256 bits)")}, Compositing::never},
      {"lavapipe under zink by name", std::vector{named("zink (lavapipe (LLVM 19.1.7, 256 bits))")}, Compositing::never},
      {"softpipe by name", std::vector{named("softpipe")}, Compositing::never},
      {"WARP through D3D12 by name", std::vector{named("D3D12 (Microsoft Basic Render Driver)")}, Compositing::never},
      {"SwiftShader by name", std::vector{named("Google SwiftShader")}, Compositing::never},
      {"an Intel GPU by name", std::vector{named("Mesa Intel(R) UHD Graphics 620 (KBL GT2)")}, Compositing::webkit_choice},
      {"an AMD GPU by name", std::vector{named("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)")},
       Compositing::webkit_choice},
      {"an NVIDIA GPU by name", std::vector{named("NVIDIA GeForce RTX 3060/PCIe/SSE2")}, Compositing::webkit_choice},
      {"a virtual GPU of the host by name", std::vector{named("virgl (AMD Radeon RX 6600)")}, Compositing::webkit_choice},
      {"a software name beside a GPU", std::vector{named("llvmpipe (LLVM 15.0.6, 256 bits)"), named("AMD Radeon RX 6600")},
       Compositing::webkit_choice},
  };
  for (const Row& row : rows) {
    EXPECT_STREQ(name_of(choose_compositing(row.devices)), name_of(row.expected)) << row.what;
  }
}

TEST(ShellCompositingChoice, ThePlayersEnvironmentDecidesBeforeTheDevicesAreAsked) {
  struct Row {
    std::string what;
    GlEnvironment environment;
    std::optional<Compositing> expected;
  };
  // An empty optional means the environment settles nothing and the devices are asked next.
  const auto none = std::optional<Compositing>();
  // Disabling set to anything but "0", even empty, or forcing set to "1", leaves WebKit's choice;
  // a software request reading as true ("1", "TRUE", "yes") means never; forcing beats that
  // request.
  const Row rows[] = {
      {"nothing set", {}, none},
      {"WEBKIT_DISABLE_COMPOSITING_MODE=1", {.disable_compositing = "1"}, Compositing::webkit_choice},
      {"WEBKIT_DISABLE_COMPOSITING_MODE empty", {.disable_compositing = ""}, Compositing::webkit_choice},
      {"WEBKIT_DISABLE_COMPOSITING_MODE=0", {.disable_compositing = "0"}, none},
      {"WEBKIT_FORCE_COMPOSITING_MODE=1", {.force_compositing = "1"}, Compositing::webkit_choice},
      {"WEBKIT_FORCE_COMPOSITING_MODE=0", {.force_compositing = "0"}, none},
      {"LIBGL_ALWAYS_SOFTWARE=1", {.always_software = "1"}, Compositing::never},
      {"LIBGL_ALWAYS_SOFTWARE=TRUE", {.always_software = "TRUE"}, Compositing::never},
      {"LIBGL_ALWAYS_SOFTWARE=yes", {.always_software = "yes"}, Compositing::never},
      {"LIBGL_ALWAYS_SOFTWARE=0", {.always_software = "0"}, none},
      {"LIBGL_ALWAYS_SOFTWARE=false", {.always_software = "false"}, none},
      {"LIBGL_ALWAYS_SOFTWARE empty", {.always_software = ""}, none},
      {"LIBGL_ALWAYS_SOFTWARE=1 with WEBKIT_FORCE_COMPOSITING_MODE=1",
       {.force_compositing = "1", .always_software = "1"}, Compositing::webkit_choice},
  };
  for (const Row& row : rows) {
    const auto choice = environment_choice(row.environment);
    EXPECT_EQ(choice ? name_of(*choice) : "none", row.expected ? name_of(*row.expected) : "none") << row.what;
  }
}

// Extensions match only as whole space-separated names: a longer name that merely begins or ends
// with the software device's name does not count.
TEST(ShellCompositingChoice, ExtensionsAreWholeNames) {
  EXPECT_TRUE(renders_in_software({"EGL_EXT_device_drm EGL_MESA_device_software", ""}));
  EXPECT_FALSE(renders_in_software({"EGL_MESA_device_softwarex EGL_EXT_device_drm", ""}));
  EXPECT_FALSE(renders_in_software({"XEGL_MESA_device_software", ""}));
}

// The machine's own EGL, without a display: the listing answers and leaves no file open.
TEST(ShellGlDevices, ListingTheMachinesDevicesLeavesNothingOpen) {
  // Counts this process's descriptors through /proc/self/fd; the iterator's own descriptor is
  // counted in every call, so the counts stay comparable.
  const auto open_files = [] {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
  };
  const int before = open_files();
  const GlDevices first = list_gl_devices();  // loads EGL's vendor libraries, as a start does
  EXPECT_EQ(open_files(), before) << "after the first listing";
  // A second listing shows that repeated listings do not pile up descriptors once the libraries
  // are loaded.
  const GlDevices devices = list_gl_devices();
  EXPECT_EQ(open_files(), before) << "after the second listing";
  // Only the second listing's result is checked for devices; the first serves to load the
  // libraries and to count descriptors.
  ASSERT_TRUE(devices.has_value()) << devices.error();
  EXPECT_FALSE(devices->empty()) << "Mesa lists its software device on every machine";
}

}  // namespace
}  // namespace tovrik::shell
