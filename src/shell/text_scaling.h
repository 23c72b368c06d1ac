// The desktop's text scaling and the window: WebKitGTK zooms every page by the font
// DPI over 96 (GdkScreen's resolution), so the window grows by that zoom, as far as
// the monitor's work area allows, and the web view's zoom level cancels what is left;
// the pages keep the size in CSS pixels they were made for. Followed while the
// program runs.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "context.h"

namespace tovrik::shell {

// Takes a font DPI that GTK does not know (-1, 0) as 96, so that WebKit never zooms by
// a factor of 0 or below. Call before the first web view or web context is made:
// WebKit reads the DPI when its view is made and again whenever gtk-xft-dpi changes,
// and the handler for such a change that this connects then runs before WebKit's.
void watch_text_scaling();

// Sizes `window` for `view` at `size` CSS pixels under the text zoom in force, and
// again whenever the font DPI changes, until the window is destroyed.
void fit_window_to_text_scaling(GtkWindow* window, WebKitWebView* view, LogicalSize size);

// The factor from the top frame's CSS pixels to the view's widget pixels.
double page_zoom(WebKitWebView* view);

}  // namespace tovrik::shell
