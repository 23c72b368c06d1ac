// The window's size under a desktop text scaling. WebKitGTK zooms every page by the
// font DPI over 96; the window grows by the same factor, so that its pages lay out in
// the size they were made for, in CSS pixels, at every scaling. Nothing here names a
// GTK or WebKit type.
#pragma once

#include "context.h"

namespace tovrik::shell {

struct WindowScale {
  int width = 0, height = 0;  // the window's inner size, in logical pixels
  double page_zoom = 1;       // the zoom the pages are drawn with
  double zoom_level = 1;      // the web view's own zoom level: page_zoom over the text zoom
};

// The size for a window of `size` CSS pixels under `text_zoom` (the font DPI over 96,
// above 0) on a work area of `work_area` logical pixels. A window that would not fit
// grows only as far as it fits, and never below `size` itself for that reason.
//
// WebKit gives the page a viewport of the window's pixels over the zoom, cut to whole
// CSS pixels, and gives a frame the pixels its box is snapped to; so the zoom is taken
// a little below the target, where both come out whole with room for rounding: the
// width by less than 0.9 px over, the height (whose frame is the tighter) by less than
// 0.45 px.
WindowScale scale_window(double text_zoom, LogicalSize size, LogicalSize work_area);

}  // namespace tovrik::shell
