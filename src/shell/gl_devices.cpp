/*
 * Lists the GL devices that EGL knows of, using only the device-enumeration extension, which needs
 * no display. The client extension string decides whether the device queries exist, and their
 * entry points are then looked up by name. A first call counts the devices and a second fills
 * their handles. Each device keeps its extension string, its renderer name when it can give one,
 * and whether it has a render node when it can say so; any failure comes back as a message instead
 * of a list.
 */
#include "gl_devices.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>


namespace tovrik::shell {
namespace {

std::string text_or_empty(const char* text) { return text == nullptr ? std::string() : std::string(text); }

}  // namespace

GlDevices list_gl_devices() {
  // The extensions of no display: those of EGL itself, which loads no driver for them.
  const std::string client = text_or_empty(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS));
  if (!has_extension(client, "EGL_EXT_device_enumeration") && !has_extension(client, "EGL_EXT_device_base")) {
    return std::unexpected(std::string("EGL cannot list its devices"));
  }
  auto query_devices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  auto query_string = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
  if (query_devices == nullptr || query_string == nullptr) {
    return std::unexpected(std::string("EGL has no device queries"));
  }
  EGLint count = 0;
  // A call with no array and a size of 0 only counts; a negative count is treated as a failure.
  if (query_devices(0, nullptr, &count) != EGL_TRUE || count < 0) {
    return std::unexpected(std::string("EGL could not count its devices"));
  }
  std::vector<EGLDeviceEXT> handles(static_cast<std::size_t>(count));
  if (count > 0 && query_devices(count, handles.data(), &count) != EGL_TRUE) {
    return std::unexpected(std::string("EGL could not list its devices"));
  }
  // The second call answers how many handles it wrote, and the list is cut to that number.
  handles.resize(static_cast<std::size_t>(count));
  std::vector<GlDevice> devices;
  for (EGLDeviceEXT handle : handles) {
    // render_node stays nullopt when the device cannot say; true or false only when it answered.
    GlDevice device{.extensions = text_or_empty(query_string(handle, EGL_EXTENSIONS)), .renderer = {},
                    .render_node = std::nullopt};
    if (has_extension(device.extensions, "EGL_EXT_device_query_name")) {
      device.renderer = text_or_empty(query_string(handle, EGL_RENDERER_EXT));
    }
    // A device that can name its render node answers none for a display-only one.
    if (has_extension(device.extensions, "EGL_EXT_device_drm_render_node")) {
      device.render_node = query_string(handle, EGL_DRM_RENDER_NODE_FILE_EXT) != nullptr;
    }
    devices.push_back(std::move(device));
  }
  return devices;
}

}  // namespace tovrik::shell
