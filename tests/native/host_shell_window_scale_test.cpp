#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "window_scale.h"

namespace tovrik::shell {
namespace {

constexpr LogicalSize window{720, 542};
constexpr LogicalSize large{1920, 1200};

std::string describe(const WindowScale& scale) {
  return std::to_string(scale.width) + " x " + std::to_string(scale.height) + " at " + std::to_string(scale.page_zoom);
}

// The viewport WebKit gives the page: the window's pixels over the zoom, cut to whole
// CSS pixels; it must be the window's own with room for a rounding on either side.
void expect_whole_viewport(const std::string& label, const WindowScale& scale) {
  const double width = scale.width / scale.page_zoom, height = scale.height / scale.page_zoom;
  EXPECT_TRUE(width >= 720 && width < 720.9) << label << ": " << describe(scale) << " gives a width of " << width;
  EXPECT_TRUE(height >= 542 && height < 542.45) << label << ": " << describe(scale) << " gives a height of " << height;
}

TEST(ShellWindowScale, EveryTextZoomGivesTheWholeViewportAndAWindowThatGrowsWithIt) {
  for (int percent = 50; percent <= 300; ++percent) {
    const double text_zoom = percent / 100.0;
    const std::string label = "text zoom " + std::to_string(percent) + " %";
    const WindowScale scale = scale_window(text_zoom, window, {4000, 4000});
    expect_whole_viewport(label, scale);
    EXPECT_NEAR(scale.page_zoom, text_zoom, 0.03 * text_zoom) << label << ": " << describe(scale);
    EXPECT_DOUBLE_EQ(scale.zoom_level * text_zoom, scale.page_zoom) << label;
  }
}

TEST(ShellWindowScale, TheCommonScalingsKeepTheirExactSizeAndTheViewsZoomLevel) {
  struct Row {
    double text_zoom;
    int width, height;
  };
  for (const Row row : {Row{1, 720, 542}, Row{1.25, 900, 678}, Row{1.5, 1080, 813}, Row{2, 1440, 1084}}) {
    const WindowScale scale = scale_window(row.text_zoom, window, large);
    EXPECT_EQ(describe(scale), describe({row.width, row.height, row.text_zoom, 1})) << "text zoom " << row.text_zoom;
    EXPECT_EQ(scale.zoom_level, 1) << "text zoom " << row.text_zoom;
  }
}

TEST(ShellWindowScale, AWindowLargerThanTheWorkAreaGrowsAsFarAsItFitsButNotBelowItsOwnSize) {
  struct Row {
    const char* label;
    double text_zoom;
    LogicalSize area;
  };
  for (const Row row : {Row{"3 on 1920 x 1200", 3, large}, Row{"1.5 on 1280 x 800", 1.5, {1280, 800}},
                        Row{"1.5 on 1280 x 770 (a panel)", 1.5, {1280, 770}}, Row{"2 on 1000 x 2000", 2, {1000, 2000}}}) {
    const WindowScale scale = scale_window(row.text_zoom, window, row.area);
    expect_whole_viewport(row.label, scale);
    EXPECT_TRUE(scale.width <= row.area.width && scale.height <= row.area.height) << row.label << ": " << describe(scale);
    EXPECT_TRUE(scale.width > row.area.width - 12 || scale.height > row.area.height - 12) << row.label << ": " << describe(scale);
    EXPECT_NEAR(scale.zoom_level * row.text_zoom, scale.page_zoom, 1e-12) << row.label;
  }
  const WindowScale small = scale_window(1.5, window, {640, 400});
  EXPECT_EQ(describe(small), describe({720, 542, 1, 1 / 1.5})) << "1.5 on a screen of 640 x 400";
}

}  // namespace
}  // namespace tovrik::shell
