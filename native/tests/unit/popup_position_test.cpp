#include "lib/rules/popup_position.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

namespace orlimo {
namespace {

TEST(PopupPosition, OpensBelowAnIconInTheUpperHalfAndAboveOneInTheLowerHalf) {
  struct Case {
    const char* name;
    Rect icon;
    std::optional<double> w, h, midline;
    PixelPoint want;
  };
  const Case cases[] = {
      // No monitor found: the midline is 1000; a top-bar icon at y 20 opens below it.
      {"top bar, no monitor", {1500, 20, 24, 24}, 380, 600, std::nullopt, {1322, 50}},
      // The bottom of a 1080-pixel monitor: the popup's bottom edge lands 6 pixels above the icon.
      {"bottom panel", {1500, 1050, 24, 24}, 380, 600, 540, {1322, 1050 - 600 - 6}},
      // Near the left edge X never goes below 8.
      {"left edge", {2, 20, 24, 24}, 380, 600, 540, {8, 50}},
      // A monitor below another (top 1080, height 1080): M = 1620.
      {"lower monitor, upper part", {500, 1100, 24, 24}, 380, 600, 1620, {322, 1130}},
      {"lower monitor, lower part", {500, 2130, 24, 24}, 380, 600, 1620, {322, 2130 - 606}},
      // The size could not be read: W/2 = 190, H = 600.
      {"unknown size", {1500, 1050, 24, 24}, std::nullopt, std::nullopt, 540, {1322, 444}},
      // Halves round away from zero.
      {"halves", {100.5, 20.5, 0, 0}, 381, 600, 540, {8, 27}},
      {"halves up", {1000, 20.5, 1, 0}, 380, 600, 540, {811, 27}},
  };
  for (const auto& c : cases) {
    PixelPoint p = popup_position(c.icon, c.w, c.h, c.midline);
    EXPECT_EQ(p.x, c.want.x) << c.name;
    EXPECT_EQ(p.y, c.want.y) << c.name;
  }
}

TEST(PopupPosition, StaysTheMarginInsideTheMonitorsRightEdgeWhenItIsKnown) {
  const std::tuple<const char*, Rect, std::optional<double>, PixelPoint> cases[] = {
      // A top-right tray on a 1280-pixel monitor: centred under the icon the popup would reach 1457.
      {"top-right tray", {1255, 1, 24, 26}, 1280, {892, 33}},
      {"no monitor: the rule alone", {1255, 1, 24, 26}, std::nullopt, {1077, 33}},
      {"fits already", {600, 1, 24, 26}, 1280, {422, 33}},
      // A second monitor to the right: its own right edge counts.
      {"right monitor", {3830, 1, 20, 20}, 3840, {3452, 27}},
      // Narrower than the popup: the left margin wins.
      {"narrow monitor", {100, 1, 20, 20}, 300, {8, 27}},
  };
  for (const auto& [name, icon, right, want] : cases)
    EXPECT_EQ(popup_position(icon, 380, 600, 540, right), want) << name;
}

TEST(PopupPosition, CoordinatesThatAreNotNumbersStayOnScreenIntegers) {
  PixelPoint p = popup_position({std::nan(""), 1e300, 0, 0}, 380, 600, 540);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, std::numeric_limits<std::int32_t>::max());
}

TEST(PopupPosition, PhysicalToLogicalRoundsOnEverySideOfThePrimaryMonitor) {
  const std::tuple<PixelPoint, int, PixelPoint> cases[] = {
      {{1322, 50}, 1, {1322, 50}}, {{1323, 51}, 2, {662, 26}},   {{-3, -1081}, 2, {-2, -541}},
      {{-1, 0}, 2, {-1, 0}},       {{-1920, -7}, 3, {-640, -2}}, {{10, 10}, 0, {10, 10}},
  };
  for (const auto& [physical, scale, want] : cases) {
    EXPECT_EQ(to_logical(physical, scale), want) << physical.x << "," << physical.y << " at " << scale;
  }
}

}  // namespace
}  // namespace orlimo
