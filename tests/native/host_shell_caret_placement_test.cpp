/*
 * Replays the shell's caret sequence: a focus yields a numbered question, the page answers with
 * the frame's offset and the focused field's caret, and WebKit may separately tell its own caret.
 * Each test compares caret_to_place at given zooms. A field's caret is offset and then scaled
 * whole by the zoom, while WebKit's caret keeps its told values and only gains the zoomed frame
 * offset.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "caret_placement.h"

namespace tovrik::shell {
namespace {

// Shows "nothing" for an empty optional, so a failing row prints both sides readably.
std::string describe(const std::optional<CaretArea>& area) {
  if (!area) return "nothing";
  return std::to_string(area->x) + "," + std::to_string(area->y) + " " +
         std::to_string(area->width) + "x" + std::to_string(area->height);
}

// The game's frame lies 30 CSS pixels under the view's top (the title bar); its field
// from 208 to 428 across and from 345 to 380 down.
constexpr const char* field_answer = "0,30,318,345,0,35";
// Its y of 347 is within the frame; at zoom 1 the 30-pixel offset makes it 392,377.
constexpr CaretArea webkit_caret{392, 347, 2, 30};

TEST(ShellCaretPlacement, BeforeWebKitTellsACaretTheFieldsOwnStandsAtEveryZoom) {
  struct Row {
    double zoom;
    const char* expected;
  };
  // At zoom 1 the field gives 318 across and 345+30=375 down, 35 tall with no width; at 1.5 those
  // become 477, 562.5 rounded to 563, and 52.5 rounded to 53.
  for (const Row row : {Row{1, "318,375 0x35"}, Row{1.5, "477,563 0x53"}, Row{2, "636,750 0x70"}}) {
    CaretState state;
    ASSERT_TRUE(caret_answer(state, caret_focus_in(state), field_answer));
    EXPECT_EQ(describe(caret_to_place(state, row.zoom)), row.expected) << "zoom " << row.zoom;
  }
}

TEST(ShellCaretPlacement, WebKitsCaretWaitsForTheFramesOffsetAndThenWinsOverTheFields) {
  CaretState state;
  const unsigned question = caret_focus_in(state);
  caret_told(state, webkit_caret);
  EXPECT_EQ(describe(caret_to_place(state, 1)), "nothing")
      << "WebKit's caret before the offset is known";
  caret_answer(state, question, field_answer);
  EXPECT_EQ(describe(caret_to_place(state, 1)), "392,377 2x30");
  // Only the offset doubles, 347+60=407; x, width and height stay as told.
  EXPECT_EQ(describe(caret_to_place(state, 2)), "392,407 2x30")
      << "the offset zoomed, WebKit's caret as told";
  caret_told(state, {400, 347, 2, 30});
  EXPECT_EQ(describe(caret_to_place(state, 1)), "400,377 2x30") << "a caret told after the answer";
}

TEST(ShellCaretPlacement, AnEarlierCaretStandsOnlyWhenTheFocusReturnsToTheFieldWhereItWas) {
  struct Row {
    const char* label;
    const char* answer;
    const char* expected;
  };
  // After a second focus WebKit's caret stays only if the answer repeats the frame offset and
  // field, or names no field at all; a moved field or frame falls back to the field's own caret.
  for (const Row row : {Row{"the same field", field_answer, "392,377 2x30"},
                        Row{"the field moved", "0,30,360,345,0,35", "360,375 0x35"},
                        Row{"its frame moved", "0,40,318,345,0,35", "318,385 0x35"},
                        Row{"no text field in focus", "0,30", "392,377 2x30"}}) {
    CaretState state;
    caret_answer(state, caret_focus_in(state), field_answer);
    caret_told(state, webkit_caret);
    caret_answer(state, caret_focus_in(state), row.answer);
    EXPECT_EQ(describe(caret_to_place(state, 1)), row.expected) << row.label;
  }
}

TEST(ShellCaretPlacement, OnlyTheLatestFocusIsAnswered) {
  CaretState state;
  const unsigned first = caret_focus_in(state);
  const unsigned second = caret_focus_in(state);
  // Each caret_focus_in starts a new question, and an answer to any earlier one returns false and
  // changes nothing.
  EXPECT_FALSE(caret_answer(state, first, "0,0,10,10,0,20"));
  EXPECT_EQ(describe(caret_to_place(state, 1)), "nothing")
      << "after the answer to an earlier focus";
  EXPECT_TRUE(caret_answer(state, second, field_answer));
  EXPECT_EQ(describe(caret_to_place(state, 1)), "318,375 0x35");
}

TEST(ShellCaretPlacement, AnAnswerThatSaysNothingLeavesWebKitsCaretWithTheLastOffset) {
  // Each of these answers is accepted for the latest question but carries no field, so WebKit's
  // caret returns with the offset of 30 from the first answer.
  for (const std::optional<std::string_view> answer :
       {std::optional<std::string_view>(), std::optional<std::string_view>(""),
        std::optional<std::string_view>("undefined"), std::optional<std::string_view>("0,30,1"),
        std::optional<std::string_view>("0,30,318,345,0,35,9"),
        std::optional<std::string_view>("0,30,")}) {
    const std::string label = answer ? "\"" + std::string(*answer) + "\"" : "no answer";
    CaretState state;
    caret_answer(state, caret_focus_in(state), field_answer);
    caret_told(state, webkit_caret);
    const unsigned question = caret_focus_in(state);
    EXPECT_EQ(describe(caret_to_place(state, 1)), "nothing") << label << ", before it came";
    EXPECT_TRUE(caret_answer(state, question, answer)) << label;
    EXPECT_EQ(describe(caret_to_place(state, 1)), "392,377 2x30") << label;
  }
}

TEST(ShellCaretPlacement, NothingIsPlacedBeforeAnyCaretIsKnown) {
  CaretState state;
  EXPECT_EQ(describe(caret_to_place(state, 1)), "nothing") << "before any focus";
  // An answer with only the offset names no field, and with no WebKit caret there is still nothing
  // to place.
  caret_answer(state, caret_focus_in(state), "0,30");
  EXPECT_EQ(describe(caret_to_place(state, 1)), "nothing") << "a focus outside any text field";
}

}  // namespace
}  // namespace tovrik::shell
