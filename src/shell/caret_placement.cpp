#include "caret_placement.h"

#include <charconv>
#include <cmath>

namespace tovrik::shell {
namespace {

// Reads "x,y" or "x,y,left,top,width,height", whole numbers only; how many it read: 2,
// 6 or 0 for anything else.
int read_numbers(std::string_view text, int (&numbers)[6]) {
  const char* at = text.data();
  const char* const end = at + text.size();
  int count = 0;
  while (count < 6) {
    const auto [next, error] = std::from_chars(at, end, numbers[count]);
    if (error != std::errc()) return 0;
    ++count;
    at = next;
    if (at == end) break;
    if (*at != ',') return 0;
    ++at;
  }
  return at == end && (count == 2 || count == 6) ? count : 0;
}

int zoomed(int css_pixels, double zoom) { return static_cast<int>(std::lround(css_pixels * zoom)); }

}  // namespace

unsigned caret_focus_in(CaretState& state) {
  state.told_since_focus = false;
  state.offset_known = false;
  return ++state.questions;
}

void caret_told(CaretState& state, CaretArea area) {
  state.told = area;
  state.told_since_focus = true;
}

bool caret_answer(CaretState& state, unsigned number, std::optional<std::string_view> text) {
  if (number != state.questions) return false;
  int numbers[6] = {};
  const int read = text ? read_numbers(*text, numbers) : 0;
  if (read == 6) {
    const CaretArea field{numbers[2], numbers[3], numbers[4], numbers[5]};
    // WebKit tells no caret again when the focus comes back to a field whose selection
    // has not moved: a caret it told before this focus is still the field's when the
    // field lies where it lay then, and belongs to another place otherwise.
    const bool same_field =
        state.field == field && state.offset_x == numbers[0] && state.offset_y == numbers[1];
    if (!same_field && !state.told_since_focus) state.told.reset();
    state.field = field;
  } else {
    state.field.reset();
  }
  // Without an answer WebKit's caret stands with the offset that was last known; a page
  // being replaced answers nothing, and its successor is asked again at its focus.
  if (read != 0) {
    state.offset_x = numbers[0];
    state.offset_y = numbers[1];
  }
  state.offset_known = true;
  return true;
}

std::optional<CaretArea> caret_to_place(const CaretState& state, double zoom) {
  // WebKit's caret alone would stand as far from the field as the frame lies from the
  // view's corner.
  if (!state.offset_known) return std::nullopt;
  if (state.told) {
    const CaretArea& told = *state.told;
    return CaretArea{told.x + zoomed(state.offset_x, zoom), told.y + zoomed(state.offset_y, zoom),
                     told.width, told.height};
  }
  if (state.field) {
    const CaretArea& field = *state.field;
    return CaretArea{zoomed(state.offset_x + field.x, zoom), zoomed(state.offset_y + field.y, zoom),
                     zoomed(field.width, zoom), zoomed(field.height, zoom)};
  }
  return std::nullopt;
}

}  // namespace tovrik::shell
