#include "lib/rules/card_shape.h"

#include <gtest/gtest.h>

namespace orlimo {
namespace {

bool covers(const std::vector<PixelRect>& bands, std::int32_t x, std::int32_t y) {
  for (const PixelRect& b : bands)
    if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) return true;
  return false;
}

TEST(CardShape, DrawnBoxIsTheWindowLessThePagesPadding) {
  struct Case {
    std::int32_t w, h;
    bool pill;
    RoundedBox want;
  };
  const Case cases[] = {
      {400, 520, false, {{14, 8, 372, 490}, 14}},
      {40, 40, true, {{6, 6, 28, 28}, 9}},
      // Smaller than the padding: nothing is drawn.
      {28, 300, false, {}},
      {400, 30, false, {}},
      {12, 40, true, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(drawn_box(c.w, c.h, c.pill), c.want) << c.w << "x" << c.h << " " << c.pill;
}

// A 6 x 5 box with 2 px corners at (10, 20): the corner pixels that the curve only partly covers go.
TEST(CardShape, RoundedPixelsKeepOnlyWhollyCoveredPixels) {
  const std::vector<PixelRect> want{
      {12, 20, 2, 1}, {11, 21, 4, 1}, {10, 22, 6, 1}, {11, 23, 4, 1}, {12, 24, 2, 1},
  };
  EXPECT_EQ(rounded_pixels({{10, 20, 6, 5}, 2}), want);
  // No radius: the box itself. A radius over half the shorter side is cut down to it.
  EXPECT_EQ(rounded_pixels({{1, 2, 3, 4}, 0}), (std::vector<PixelRect>{{1, 2, 3, 4}}));
  EXPECT_EQ(rounded_pixels({{10, 20, 6, 5}, 40}), rounded_pixels({{10, 20, 6, 5}, 2}));
  EXPECT_TRUE(rounded_pixels({}).empty());
}

TEST(CardShape, CardWindowCornersAreCutAndItsEdgesKept) {
  const auto bands = rounded_pixels(drawn_box(400, 520, false));
  // The window's own corners and the padding lie outside.
  for (auto [x, y] : {std::pair{0, 0}, {399, 0}, {0, 519}, {399, 519}, {13, 100}, {200, 7}, {200, 498}})
    EXPECT_FALSE(covers(bands, x, y)) << x << "," << y;
  // The card's rounded corners lie outside; its straight edges, inside.
  for (auto [x, y] : {std::pair{14, 8}, {385, 8}, {14, 497}, {385, 497}, {16, 10}})
    EXPECT_FALSE(covers(bands, x, y)) << x << "," << y;
  for (auto [x, y] : {std::pair{28, 8}, {371, 8}, {14, 22}, {385, 483}, {200, 497}, {200, 300}})
    EXPECT_TRUE(covers(bands, x, y)) << x << "," << y;
}

}  // namespace
}  // namespace orlimo
