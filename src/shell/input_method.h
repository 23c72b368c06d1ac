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
// When a text field in that frame holds the focus, it adds ",x,y,width,height", a caret
// for the field in its frame's CSS pixels until WebKit tells one (caret_placement.h):
// the field's middle over its whole height. That is all the game's fields need: they
// centre their text, so a composition in an empty one starts at the middle and spreads
// both ways, and in one that holds text a window at the middle still starts within the
// field, under its text; a caret as tall as the field puts the window's top at the
// field's lower edge.
inline constexpr std::string_view focused_frame_offset_script = R"JS((() => {
  let x = 0, y = 0, doc = document, active = null;
  for (let depth = 0; depth < 16; depth++) {
    active = doc.activeElement;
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
  let caret = '';
  if (active && (active.tagName === 'INPUT' || active.tagName === 'TEXTAREA')) {
    const box = active.getBoundingClientRect();
    caret = ',' + Math.round(box.left + box.width / 2) + ',' + Math.round(box.top) + ',0,' + Math.round(box.height);
  }
  return Math.round(x) + ',' + Math.round(y) + caret;
})())JS";

}  // namespace tovrik::shell
