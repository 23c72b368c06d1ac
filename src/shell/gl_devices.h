// The machine's GL devices as its EGL lists them. Nothing here names an EGL type.
#pragma once

#include "compositing_choice.h"

namespace tovrik::shell {

// Lists the devices without opening a display or loading a GL driver: a matter of a
// few milliseconds that leaves nothing open. Fails with a message where EGL cannot
// list its devices.
GlDevices list_gl_devices();

}  // namespace tovrik::shell
