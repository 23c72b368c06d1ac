// Where the system's input method is told the caret lies. WebKit tells the caret of a
// field inside a frame in that frame's coordinates, and only once the page has laid out
// after the focus came, or when the selection moves; a composition whose input method
// hides its cursor moves none. Meanwhile the input method would place its candidate
// window wherever it last heard of, or at the window's corner. So every focus-in asks
// the page where the focused frame lies and where a caret in the focused field would
// be; that caret stands until WebKit tells one of its own, and WebKit's caret waits for
// the frame's offset. Nothing here names a GTK or WebKit type.
#pragma once

#include <optional>
#include <string_view>

namespace tovrik::shell {

struct CaretArea {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const CaretArea&) const = default;
};

struct CaretState {
  std::optional<CaretArea> told;  // WebKit's caret, in widget pixels of the focused frame
  bool told_since_focus = false;  // ... told since the latest focus-in
  // The focused field's caret as the page measured it, in CSS pixels of its frame.
  std::optional<CaretArea> field;
  int offset_x = 0, offset_y = 0;  // of the focused frame within the view, in CSS pixels
  bool offset_known = false;       // the page has answered the latest focus-in
  unsigned questions = 0;          // focus-ins asked about
};

// A focus-in: the page is to be asked anew. Answers the question's number.
unsigned caret_focus_in(CaretState& state);

// WebKit tells its caret.
void caret_told(CaretState& state, CaretArea area);

// The page's answer to question `number`: the text of the focus query (see
// focused_frame_offset_script), or nothing when the page gave none (one being replaced).
// Only the latest question counts; answers whether this one did.
bool caret_answer(CaretState& state, unsigned number, std::optional<std::string_view> text);

// The caret to give the input method, in the view's widget pixels, with `zoom` the
// factor from CSS pixels to widget pixels; nothing while there is none to give.
std::optional<CaretArea> caret_to_place(const CaretState& state, double zoom);

}  // namespace tovrik::shell
