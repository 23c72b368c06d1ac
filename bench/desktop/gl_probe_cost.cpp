// What the program's choice of compositing costs its start: the listing of the
// machine's GL devices, timed in a fresh process (the first call, which loads EGL's
// vendor libraries, is what a start pays) and then again, with the choice it gives.
//
//   tovrik-gl-probe-cost [CALLS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "compositing_choice.h"
#include "gl_devices.h"

namespace {

double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  const double start = now_ms();
  const auto first = tovrik::shell::list_gl_devices();
  const double first_ms = now_ms() - start;
  std::vector<double> again;
  for (int i = 0; i < calls; ++i) {
    const double from = now_ms();
    tovrik::shell::list_gl_devices();
    again.push_back(now_ms() - from);
  }
  std::sort(again.begin(), again.end());
  const auto choice = tovrik::shell::choose_compositing(first);
  std::printf("GL device listing: first call %.2f ms, then median %.3f ms of %d calls; %s; choice: %s\n", first_ms,
              again[again.size() / 2], calls,
              first ? (std::to_string(first->size()) + " device(s)").c_str() : first.error().c_str(),
              choice == tovrik::shell::Compositing::never ? "no GL compositing" : "WebKit's own");
  for (const auto& device : first.value_or(std::vector<tovrik::shell::GlDevice>{})) {
    std::printf("  device: %s%s%s\n", device.extensions.c_str(), device.renderer.empty() ? "" : ", renderer ",
                device.renderer.c_str());
  }
  return 0;
}
