/*
 * Tests rounding a double to int32, with halves away from zero, out-of-range values and infinities
 * clamped to the limits and NaN giving 0, and a point-in-rectangle test.
 */
#include "lib/rules/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orlimo {
namespace {

TEST(RoundToI32, HalvesAwayFromZeroClampedAndNaNIsZero) {
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  const std::pair<double, std::int32_t> cases[] = {
      {486, 486},
      {1.5, 2},
      {-1.5, -2},
      {2.5, 3},
      {-2.5, -3},
      {0.4, 0},
      {1e12, kMax},
      {-1e12, kMin},
      {std::nan(""), 0},
      {std::numeric_limits<double>::infinity(), kMax},
      {-std::numeric_limits<double>::infinity(), kMin},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(round_to_i32(in), want) << in;
}

TEST(RectContains, EdgesHalfOpen) {
  // This rectangle holds x from 10 to 109 and y from 20 to 69: left and top edges are inside,
  // right and bottom ones are not.
  const Rect r{10, 20, 100, 50};
  EXPECT_TRUE(rect_contains(r, 10, 20));
  EXPECT_TRUE(rect_contains(r, 109, 69));
  EXPECT_FALSE(rect_contains(r, 110, 30));
  EXPECT_FALSE(rect_contains(r, 50, 70));
  EXPECT_FALSE(rect_contains(r, 9, 30));
}

}  // namespace
}  // namespace orlimo
