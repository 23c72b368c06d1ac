// The web view's input-method context: the system's input method (GTK's multicontext)
// as WebKit sees it, with the caret placed where the player sees it and the
// composition's segments marked.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

namespace tovrik::shell {

// Gives `view` its input-method context; call once, before the view is shown.
void attach_input_method(WebKitWebView* view);

// WebKit reports the caret of an editable element inside a frame in that frame's own
// coordinates, while the input method needs them in the view's. This script, run in
// the top frame, answers "x,y": the offset of the content box of the frame that holds
// the focus, through every frame it can reach ("0,0" when the top frame holds it).
inline constexpr std::string_view focused_frame_offset_script = R"JS((() => {
  let x = 0, y = 0, doc = document;
  for (let depth = 0; depth < 16; depth++) {
    const active = doc.activeElement;
    if (!active || (active.tagName !== 'IFRAME' && active.tagName !== 'FRAME')) break;
    const box = active.getBoundingClientRect();
    const style = doc.defaultView.getComputedStyle(active);
    x += box.left + active.clientLeft + parseFloat(style.paddingLeft);
    y += box.top + active.clientTop + parseFloat(style.paddingTop);
    let inner = null;
    try { inner = active.contentDocument; } catch (error) { inner = null; }
    if (!inner) break;
    doc = inner;
  }
  return Math.round(x) + ',' + Math.round(y);
})())JS";

}  // namespace tovrik::shell
