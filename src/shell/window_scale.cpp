#include "window_scale.h"

#include <algorithm>
#include <cmath>

namespace tovrik::shell {
namespace {

// Zooms in steps of 1/1024 are exact in WebKit's floats, so a viewport that comes out
// whole in these figures comes out whole in WebKit's.
constexpr double steps = 1024;

// Whole pixels of `length` CSS pixels at `zoom`: the fewest that cover it.
int covering(double length, double zoom) { return static_cast<int>(std::ceil(length * zoom - 1e-9)); }

// The CSS pixels by which `pixels` at `zoom` exceed `length` lie in [low, high).
bool within(int pixels, double length, double zoom, double low, double high) {
  const double over = pixels / zoom - length;
  return over >= low && over < high;
}

}  // namespace

WindowScale scale_window(double text_zoom, LogicalSize size, LogicalSize work_area) {
  const double fits = std::min(work_area.width / size.width, work_area.height / size.height);
  const double target = std::min(text_zoom, std::max(fits, 1.0));
  // A few steps down always find one; further down the window would be visibly smaller.
  const int first = static_cast<int>(std::floor(target * steps + 1e-9));
  for (int step = first; step > 1 && step >= first * 0.97; --step) {
    const double zoom = step / steps;
    const int width = covering(size.width, zoom);
    const int height = covering(size.height, zoom);
    // A zoom level other than 1 multiplies in WebKit, one rounding more: an exact fit
    // is then too close to trust, unless the product is 1, which WebKit reaches exactly.
    const double low = zoom == text_zoom || zoom == 1 ? 0 : 0.02;
    if (!within(width, size.width, zoom, low, 0.9) || !within(height, size.height, zoom, low, 0.45)) continue;
    if (zoom > 1 && (width > work_area.width || height > work_area.height)) continue;
    return {width, height, zoom, zoom / text_zoom};
  }
  return {covering(size.width, text_zoom), covering(size.height, text_zoom), text_zoom, 1};
}

}  // namespace tovrik::shell
